#include "fleet/catalogue.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "fleet/trips.h"
#include "common/widgets.h"
#include "forms/application.h"
#include "shell/netok.h"

namespace fleet {
namespace {

QString trimmedRight(const xbase::Value& v) {
  if (v.type() != xbase::Type::Character) return QString();
  QString s = QString::fromStdString(v.str());
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

}  // namespace

const QStringList& catalogueLetters() {
  static const QStringList letters = [] {
    QStringList l;
    for (char c = 'A'; c <= 'Z'; ++c) {
      l << QString(QLatin1Char(c));
      if (c == 'N') l << QStringLiteral("Ñ");
    }
    return l;
  }();
  return letters;
}

CatalogueList::CatalogueList(QWidget* parent) : forms::Grid(parent) {}

void CatalogueList::keyboardSearch(const QString& typed) {
  if (!source() || typed.isEmpty()) return;
  if (!since_.isValid() || since_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
  since_.restart();
  typed_ += typed;
  for (int r = 0; r < source()->rowCount(); ++r) {
    if (trimmedRight(source()->value(r, "NOMBRE")).startsWith(typed_, Qt::CaseInsensitive)) {
      setCurrentRow(r);
      return;
    }
  }
}

CatalogueWindow::CatalogueWindow(Kind kind, xbase::Workspace& ws, QWidget* parent)
    : forms::Window(kind == Kind::Vehicles ? QStringLiteral("VEHICULOS") : QStringLiteral("CONDUCTORES"), {},
                    parent),
      table_(ws.use(kind == Kind::Vehicles ? "CARROS" : "CHOFER")) {
  setObjectName(kind == Kind::Vehicles ? QStringLiteral("formcarro") : QStringLiteral("formchofer"));
  table_.goTop();
  source_ = std::make_unique<forms::TableSource>(table_);
  build();
  list_->setSource(source_.get());
  list_->setCurrentRow(0);
  showSelected();
  list_->setFocus();
}

CatalogueWindow::~CatalogueWindow() { list_->setSource(nullptr); }

void CatalogueWindow::build() {
  list_ = new CatalogueList;
  list_->setObjectName(QStringLiteral("lista"));
  list_->setColumns({{QStringLiteral("Nombre"), "NOMBRE", 0}, {QStringLiteral("Codigo"), "CODIGO", 70}});
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(false);
  list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(440, 340);
  connect(list_, &forms::Grid::currentRowChanged, this, [this](int row) { forms::guarded([this, row] { showSelected(row); }); });
  connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { finish(Accepted); });

  // The letters, one button each, in the order the alphabet gives them.
  auto* lettersBox = new QHBoxLayout;
  lettersBox->setSpacing(2);
  for (const QString& l : catalogueLetters()) {
    auto* b = new forms::Button(QStringLiteral("\\<") + l);
    b->setObjectName(QStringLiteral("letra") + l);
    b->setFixedSize(28, 26);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->onClick([this, l] { pressLetter(l); });
    letters_.push_back(b);
    lettersBox->addWidget(b);
  }
  lettersBox->addStretch();

  // Right column: the detail heading, the mode, the panel and the tip.
  QFont bold = font();
  bold.setBold(true);
  modeLabel_ = new QLabel(QStringLiteral("Explicacion"));
  modeLabel_->setObjectName(QStringLiteral("modo"));

  code_ = new forms::TextBox;
  code_->setLimit(5);
  code_->setEnabled(false);
  code_->setFixedWidth(code_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  code_->setAlignment(Qt::AlignRight);
  name_ = new forms::TextBox;
  name_->setLimit(60);
  name_->setMinimumWidth(name_->fontMetrics().averageCharWidth() * 44);
  save_ = new QPushButton;
  save_->setObjectName(QStringLiteral("grabar"));
  save_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  save_->setIconSize(QSize(24, 24));
  save_->setFixedSize(40, 36);
  save_->setToolTip(QStringLiteral("Grabar"));
  save_->setAutoDefault(false);
  undo_ = new QPushButton;
  undo_->setObjectName(QStringLiteral("deshacer"));
  undo_->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  undo_->setIconSize(QSize(24, 24));
  undo_->setFixedSize(40, 36);
  undo_->setToolTip(QStringLiteral("Deshacer"));
  undo_->setAutoDefault(false);
  forms::onClick(save_, [this] { saveDetail(); });
  forms::onClick(undo_, [this] { hideDetail(); });

  detail_ = new QWidget;
  auto* dg = new QGridLayout(detail_);
  dg->setContentsMargins(0, 6, 0, 0);
  dg->addWidget(common::fieldLabel(QStringLiteral("Codigo"), code_), 0, 0);
  dg->addWidget(code_, 0, 1, Qt::AlignLeft);
  dg->addWidget(common::fieldLabel(QStringLiteral("Nombre"), name_), 1, 0);
  dg->addWidget(name_, 1, 1);
  auto* pictures = new QHBoxLayout;
  pictures->addStretch();
  pictures->addWidget(save_);
  pictures->addWidget(undo_);
  dg->addLayout(pictures, 2, 0, 1, 2);
  dg->setColumnStretch(1, 1);
  QSizePolicy keep = detail_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  detail_->setSizePolicy(keep);
  detail_->hide();

  auto* tip = new QGroupBox;
  tip->setObjectName(QStringLiteral("tip"));
  auto* tl = new QVBoxLayout(tip);
  auto* tipHead = new QLabel(QStringLiteral("TIP"));
  tipHead->setFont(bold);
  tl->addWidget(tipHead);
  tl->addWidget(new QLabel(QStringLiteral("Puede hacer doble \"click\" para")));
  tl->addWidget(new QLabel(QStringLiteral("Seleccionar")));

  auto* detailFrame = new QGroupBox(QStringLiteral("DETALLE"));
  detailFrame->setObjectName(QStringLiteral("detalle"));
  auto* df = new QVBoxLayout(detailFrame);
  df->addWidget(modeLabel_);
  df->addWidget(detail_);
  df->addStretch();

  auto* right = new QVBoxLayout;
  right->addWidget(detailFrame, 1);
  right->addWidget(tip);

  add_ = new forms::Button(QStringLiteral("Añadir"));
  edit_ = new forms::Button(QStringLiteral("Editar"));
  exit_ = new forms::Button(QStringLiteral("Salir"));
  for (auto* b : {add_, edit_, exit_}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
  }
  add_->onClick([this] { startAdd(); });
  edit_->onClick([this] { startEdit(); });
  exit_->onClick([this] { finish(Accepted); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add_);
  buttons->addWidget(edit_);
  buttons->addWidget(exit_);

  auto* top = new QHBoxLayout;
  top->addWidget(list_, 1);
  top->addSpacing(8);
  top->addLayout(right);

  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 1);
  root->addLayout(lettersBox);
  root->addSpacing(4);
  root->addLayout(buttons);
}

forms::Button* CatalogueWindow::letter(const QString& l) const {
  const qsizetype i = catalogueLetters().indexOf(l);
  return i < 0 ? nullptr : letters_[size_t(i)];
}

void CatalogueWindow::showSelected() { showSelected(list_->currentRow()); }

void CatalogueWindow::showSelected(int row) {
  if (row < 0 || row >= source_->rowCount()) return;
  const xbase::Value code = source_->value(row, "CODIGO");
  code_->setText(code.type() == xbase::Type::Numeric ? QString::number(qint64(code.num())) : QString());
  name_->setText(trimmedRight(source_->value(row, "NOMBRE")));
}

void CatalogueWindow::pressLetter(const QString& l) {
  list_->setFocus(Qt::OtherFocusReason);
  list_->clearTyped();
  list_->keyboardSearch(l);
}

void CatalogueWindow::startAdd() {
  mode_ = Mode::Adding;
  code_->setText(QStringLiteral("0"));
  name_->clear();
  detail_->show();
  add_->setEnabled(false);
  edit_->setEnabled(false);
  modeLabel_->setText(QStringLiteral("Añadir Registro"));
  // Shown only: the save works the code out again.
  code_->setText(QString::number(nextCatalogueCode(table_)));
  code_->setEnabled(false);
  name_->setFocus(Qt::OtherFocusReason);
}

void CatalogueWindow::startEdit() {
  mode_ = Mode::Editing;
  showSelected();
  detail_->show();
  add_->setEnabled(false);
  edit_->setEnabled(false);
  code_->setEnabled(false);
  modeLabel_->setText(QStringLiteral("Modificar Registro"));
  name_->setFocus(Qt::OtherFocusReason);
}

void CatalogueWindow::saveDetail() {
  const std::string name = name_->text().toStdString();
  if (mode_ == Mode::Adding) {
    addCatalogueRow(table_, name);
  } else if (mode_ == Mode::Editing) {
    const int row = list_->currentRow();
    if (row >= 0 && row < source_->rowCount()) {
      const uint32_t recno = source_->recno(row);
      table_.go(recno);
      shell::netok(table_);
      struct Unlock {
        xbase::Table& t;
        uint32_t r;
        ~Unlock() { t.unlock(r); }
      } unlock{table_, recno};
      table_.set("NOMBRE", xbase::Value(name));
    }
  }
  hideDetail();
}

void CatalogueWindow::hideDetail() {
  mode_ = Mode::Browsing;
  detail_->hide();
  add_->setEnabled(true);
  edit_->setEnabled(true);
  list_->refresh();
  showSelected();
  list_->setFocus(Qt::OtherFocusReason);
}

}  // namespace fleet
