#include "inventory/entry_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>

#include "forms/application.h"
#include "forms/grid.h"
#include "forms/table_source.h"
#include "inventory/widgets.h"
#include "model/numbers.h"
#include "shell/session.h"
#include "xbase/table.h"

namespace inventory {

EntryPage::EntryPage(Creaprod& frame, xbase::Table& table, const char* nameTag, const char* nameField,
                     const QString& listHeader)
    : InventoryPage(frame), table_(table), tag_(nameTag), field_(nameField) {
  list_ = new forms::Grid(this);
  list_->setObjectName(QStringLiteral("lista"));
  list_->setColumns({{listHeader, nameField, 0}});
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_.setOrder(tag_);
  rows_ = std::make_unique<forms::TableSource>(table_);
  list_->setSource(rows_.get());
  connect(list_, &forms::Grid::currentRowChanged, this, [this](int row) {
    forms::guarded([this, row] {
      if (mode_ == Mode::Resting && row >= 0 && row < rows_->rowCount()) fill(row);
    });
  });

  banner_ = banner(this, "txtBanner");
  new_ = button(this, "cmdNuevo", QStringLiteral("\\<Nuevo"));
  find_ = button(this, "cmdBuscar", QStringLiteral("\\<Buscar"));
  change_ = button(this, "cmdModificar", QStringLiteral("\\<Modificar"));
  exit_ = button(this, "cmdSalir", QStringLiteral("\\<Salir"));
  save_ = button(this, "cmdGrabar", QStringLiteral("\\<Grabar"));
  undo_ = button(this, "cmdDeshacer", QStringLiteral("\\<Deshacer"));
  search_ = textBox(this, "txtBusca", 20, 20);
  cancel_ = button(this, "cmdCancelar", QStringLiteral("\\<Cancelar"));
  for (QWidget* w : {static_cast<QWidget*>(search_), static_cast<QWidget*>(cancel_)}) {
    QSizePolicy keep = w->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    w->setSizePolicy(keep);
    w->hide();
  }

  new_->onClick([this] { startNew(); });
  find_->onClick([this] { startSearch(); });
  change_->onClick([this] {
    if (currentRow() != 0) startChange();
  });
  exit_->onClick([this] { this->frame().exit(); });
  save_->onClick([this] { save(); });
  undo_->onClick([this] { undo(); });
  cancel_->onClick([this] { cancelSearch(); });
  search_->onLeave([this] { return leaveSearch(); });
}

EntryPage::~EntryPage() { list_->setSource(nullptr); }

void EntryPage::release() { list_->setSource(nullptr); }

QBoxLayout* EntryPage::buttonRow() {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  for (QWidget* w : {static_cast<QWidget*>(new_), static_cast<QWidget*>(find_),
                     static_cast<QWidget*>(change_), static_cast<QWidget*>(exit_)})
    row->addWidget(w);
  row->addSpacing(24);
  row->addWidget(save_);
  row->addWidget(undo_);
  row->addStretch(1);
  row->addWidget(search_);
  row->addWidget(cancel_);
  return row;
}

void EntryPage::shown() {
  if (mode_ == Mode::Resting) {
    table_.setOrder(tag_);
    list_->refresh();
    change_->setEnabled(rows_->rowCount() > 0);
  }
  if (list_->isEnabled()) list_->setFocus(Qt::OtherFocusReason);
}

uint32_t EntryPage::currentRow() const {
  const int r = list_->currentRow();
  if (r < 0 || r >= rows_->rowCount()) return 0;
  return rows_->recno(r);
}

void EntryPage::enterEntry(Mode m, const QString& bannerText) {
  mode_ = m;
  frame().session().set("gl_Nuevo", xbase::Value(m == Mode::New));
  banner_->setText(bannerText);
  banner_->show();
  for (QWidget* w : {static_cast<QWidget*>(new_), static_cast<QWidget*>(find_),
                     static_cast<QWidget*>(change_), static_cast<QWidget*>(exit_),
                     static_cast<QWidget*>(list_)})
    w->setEnabled(false);
  undo_->setEnabled(true);
}

void EntryPage::rest() {
  mode_ = Mode::Resting;
  setBoxesEnabled(false);
  banner_->clear();
  banner_->hide();
  list_->setEnabled(true);
  save_->setEnabled(false);
  undo_->setEnabled(false);
  new_->setEnabled(true);
  find_->setEnabled(true);
  exit_->setEnabled(true);
  table_.setOrder(tag_);
  list_->refresh();
  change_->setEnabled(rows_->rowCount() > 0);
  list_->setFocus(Qt::OtherFocusReason);
}

void EntryPage::finishEntry() {
  // The row just written is the table's current one: the list stands on it.
  const uint32_t written = table_.recno();
  rest();
  for (int r = 0; r < rows_->rowCount(); ++r)
    if (rows_->recno(r) == written) {
      list_->setCurrentRow(r);
      fill(r);
      break;
    }
}

void EntryPage::undo() {
  clearBoxes();
  mode_ = Mode::Resting;
  setBoxesEnabled(false);
  banner_->clear();
  banner_->hide();
  save_->setEnabled(false);
  undo_->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(new_), static_cast<QWidget*>(find_),
                     static_cast<QWidget*>(exit_), static_cast<QWidget*>(list_)})
    w->setEnabled(true);
  change_->setEnabled(rows_->rowCount() > 0);
  // Nothing is read again: the boxes stay empty until the user moves in the list.
  list_->setFocus(Qt::OtherFocusReason);
}

void EntryPage::startSearch() {
  searching_ = true;
  search_->clear();
  search_->show();
  cancel_->show();
  new_->setEnabled(false);
  find_->setEnabled(false);
  change_->setEnabled(false);
  search_->setFocus(Qt::OtherFocusReason);
}

forms::Leave EntryPage::leaveSearch() {
  if (!searching_) return forms::Leave::proceed();
  searching_ = false;
  const std::string typed(model::trimBlanks(search_->text().toStdString()));
  table_.setOrder(tag_);
  // The first name that begins with the text, else the first that sorts after
  // it; past every name the list stays on the last.
  if (!table_.seek(xbase::Value(typed), xbase::SeekMode::Soft)) {
    if (table_.eof()) table_.goBottom();
  }
  list_->refresh();
  if (list_->currentRow() >= 0) fill(list_->currentRow());
  search_->hide();
  cancel_->hide();
  new_->setEnabled(true);
  find_->setEnabled(true);
  change_->setEnabled(rows_->rowCount() > 0);
  return forms::Leave::to(list_);
}

void EntryPage::cancelSearch() {
  search_->hide();
  cancel_->hide();
  searching_ = false;
  new_->setEnabled(true);
  find_->setEnabled(true);
  change_->setEnabled(rows_->rowCount() > 0);
  exit_->setEnabled(true);
  list_->setFocus(Qt::OtherFocusReason);
}

}  // namespace inventory
