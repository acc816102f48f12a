#include "orders/seekent.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "forms/rows.h"
#include "model/numbers.h"
#include "common/widgets.h"
#include "shell/session.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace orders {
namespace {

using model::rtrim;

std::string text(const xbase::Table& t, const char* field) { return rtrim(t.get(field).str()); }

xbase::Table& opened(shell::Session& s, const char* alias) {
  xbase::Table* t = s.tables.find(alias);
  if (!t) throw xbase::Error(xbase::kAliasNotFound, std::string("Table ") + alias + " is not open");
  return *t;
}

// Disabled display boxes still show what was found in the ordinary text colour.
void readableWhenDisabled(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
  w->setPalette(p);
}

}  // namespace

DeliverySearch::DeliverySearch(shell::Session& session, QWidget* parent)
    : forms::Window(QStringLiteral("Buscar Entregas"), forms::WindowOptions{}, parent), session_(session) {
  setObjectName(QStringLiteral("seekent"));
  const int ch = fontMetrics().averageCharWidth();
  auto label = [this](const QString& s, QWidget* buddy) {
    auto* l = new QLabel(s, this);
    l->setBuddy(buddy);
    return l;
  };

  number_ = new forms::TextBox(this);
  number_->setObjectName(QStringLiteral("txtFactura"));
  number_->setLimit(8).setCapitals().setSelectOnEntry();
  number_->setFixedWidth(ch * 13);
  date_ = new forms::DateBox(this);
  date_->setObjectName(QStringLiteral("txtFecha"));
  date_->setFixedWidth(ch * 14);
  clientNo_ = new forms::NumberBox(QStringLiteral("99999999"), this);
  clientNo_->setObjectName(QStringLiteral("txtNumcli"));
  clientNo_->setFixedWidth(ch * 12);
  clientNo_->setAlignment(Qt::AlignRight);
  clientName_ = new forms::TextBox(this);
  clientName_->setObjectName(QStringLiteral("txtNomcli"));
  address_ = new forms::TextBox(this);
  address_->setObjectName(QStringLiteral("txtDircli"));
  deliverTo_ = new forms::TextBox(this);
  deliverTo_->setObjectName(QStringLiteral("txtEntPer"));
  for (QLineEdit* e : {static_cast<QLineEdit*>(date_), static_cast<QLineEdit*>(clientNo_),
                       static_cast<QLineEdit*>(clientName_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(deliverTo_)}) {
    common::displayOnly(e);
    readableWhenDisabled(e);
    e->setEnabled(false);
  }
  clientName_->setMinimumWidth(ch * 42);

  rows_ = std::make_unique<forms::MemorySource>(
      std::vector<std::string>{"NUMENT", "FECHA", "HORA", "RECIBIDO", "OBSERVA"}, false);
  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  const QFontMetrics fm = fontMetrics();
  auto fit = [&fm](const QString& sample) { return fm.horizontalAdvance(sample) + 20; };
  grid_->setColumns({{QStringLiteral("Nº Entrega"), "NUMENT", fit(QStringLiteral("Nº Entrega")), false, false, 0},
                     {QStringLiteral("Fecha"), "FECHA", fit(QStringLiteral("00/00/0000"))},
                     {QStringLiteral("Hora"), "HORA", fit(QStringLiteral("00:00:00"))},
                     {QStringLiteral("Recibido"), "RECIBIDO", ch * 34},
                     {QStringLiteral("Observacion"), "OBSERVA", ch * 32}});
  grid_->setSource(rows_.get());
  grid_->setMinimumHeight(fontMetrics().height() * 10);

  select_ = common::button(this, "cmdSeleccionar", QStringLiteral("\\<Seleccionar"));
  back_ = common::button(this, "cmdRegresar", QStringLiteral("\\<Regresar"));

  auto* doc = new QGroupBox(QStringLiteral("Pedido"), this);
  auto* g = new QGridLayout(doc);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(8);
  g->addWidget(label(QStringLiteral("No. Factura"), number_), 0, 0);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(number_);
  numberRow->addSpacing(24);
  numberRow->addWidget(label(QStringLiteral("Fecha"), date_));
  numberRow->addWidget(date_);
  numberRow->addStretch(1);
  g->addLayout(numberRow, 0, 1);
  g->addWidget(label(QStringLiteral("Cliente"), clientNo_), 1, 0);
  auto* clientRow = new QHBoxLayout;
  clientRow->addWidget(clientNo_);
  clientRow->addWidget(clientName_, 1);
  g->addLayout(clientRow, 1, 1);
  g->addWidget(label(QStringLiteral("Dirección:"), address_), 2, 0);
  g->addWidget(address_, 2, 1);
  g->addWidget(label(QStringLiteral("Entregar a:"), deliverTo_), 3, 0);
  g->addWidget(deliverTo_, 3, 1);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(0, ch * 12);

  auto* list = new QGroupBox(QStringLiteral("Entregas"), this);
  auto* l = new QVBoxLayout(list);
  l->addWidget(grid_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(select_);
  buttons->addWidget(back_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(doc);
  layout->addWidget(list, 1);
  layout->addLayout(buttons);
  setTabOrder(number_, grid_);
  setTabOrder(grid_, select_);
  setTabOrder(select_, back_);
  resize(ch * 128, fontMetrics().height() * 28);

  number_->onEnter([this] { enterNumber(); });
  number_->onLeave([this] { return leaveNumber(); });
  grid_->setEnterButton(select_);
  select_->onClick([this] { choose(true); });
  back_->onClick([this] { choose(false); });
  setFocusProxy(number_);
  // Opens in the number box: the buttons must not take the first keys.
  number_->setFocus(Qt::OtherFocusReason);
}

DeliverySearch::~DeliverySearch() { grid_->setSource(nullptr); }

void DeliverySearch::enterNumber() {
  date_->setDate(xbase::Date{});
  clientNo_->setValue(0);
  for (QLineEdit* e : {static_cast<QLineEdit*>(clientName_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(deliverTo_)})
    e->clear();
  for (QWidget* w : {static_cast<QWidget*>(date_), static_cast<QWidget*>(clientNo_),
                     static_cast<QWidget*>(clientName_), static_cast<QWidget*>(address_),
                     static_cast<QWidget*>(deliverTo_)})
    w->setEnabled(false);
}

forms::Leave DeliverySearch::leaveNumber() {
  // "Regresar" gives the search up; "Seleccionar" with an empty box chooses nothing.
  QWidget* to = QApplication::focusWidget();
  if (to == back_) return forms::Leave::proceed();
  if (to == select_ && model::trimBlanks(number_->text().toStdString()).empty()) return forms::Leave::proceed();

  const std::string number = model::normalizeDocumentNumber(number_->text().toStdString());
  number_->setText(QString::fromStdString(number));
  xbase::Table& pedidos = opened(session_, "PEDIDOS");
  pedidos.setOrder("pfactura");
  if (!pedidos.seek(xbase::Value(number), xbase::SeekMode::Exact)) {
    forms::prompter().error(QStringLiteral("EL NUMERO INDICADO NO EXISTE"));
    return forms::Leave::stay();
  }
  const bool order = model::isOrderNumber(number);
  xbase::Table& head = opened(session_, order ? "ORDEN1" : "VENTAS");
  head.setOrder(order ? "ord11" : "venta1");
  if (!head.seek(xbase::Value(number), xbase::SeekMode::Exact)) {
    forms::prompter().error(QStringLiteral("LA FACTURA INDICADA NO EXISTE"));
    return forms::Leave::stay();
  }
  date_->setDate(xbase::Date::fromDmy(model::trimBlanks(head.get("FECHVAL").str())).value_or(xbase::Date{}));
  clientNo_->setValue(head.get("NUMCLI").num());
  clientName_->setText(QString::fromStdString(text(head, "NOMCLI")));
  address_->setText(QString::fromStdString(text(head, "DIRCLI")));
  deliverTo_->setText(QString::fromStdString(text(head, "ENT_PER")));
  fillList(number);
  return forms::Leave::to(grid_);
}

void DeliverySearch::fillList(const std::string& numfac) {
  xbase::Table& mentrega = opened(session_, "MENTREGA");
  mentrega.setOrder("MENT2");
  std::vector<std::vector<xbase::Value>> found;
  for (bool at = mentrega.seek(xbase::Value(numfac), xbase::SeekMode::Exact); at && !mentrega.eof();
       mentrega.skip()) {
    if (text(mentrega, "NUMFAC") != numfac) break;
    found.push_back({mentrega.get("NUMENT"), mentrega.get("FECHA"), xbase::Value(text(mentrega, "HORA")),
                     xbase::Value(text(mentrega, "RECIBIDO")), xbase::Value(text(mentrega, "OBSERVA"))});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a[0].num() < b[0].num(); });
  rows_->clear();
  for (auto& r : found) rows_->append(std::move(r));
  rows_->setCurrentRow(rows_->rowCount() > 0 ? 0 : -1);
  grid_->refresh();
}

void DeliverySearch::choose(bool select) {
  chosen_ = 0;
  if (select) {
    const int row = rows_->currentRow();
    if (row >= 0 && row < rows_->rowCount()) chosen_ = int64_t(rows_->value(row, "NUMENT").num());
  }
  answered_ = true;
  finish(select ? Accepted : Rejected);
}

int64_t seekent(shell::Session& session, QWidget* parent) {
  DeliverySearch d(session, parent);
  forms::dialogs().run(d);
  if (d.answered()) session.set("vg_nument", xbase::Value(double(d.chosen())));
  const auto v = session.get("vg_nument");
  return v && v->type() == xbase::Type::Numeric ? int64_t(v->num()) : 0;
}

}  // namespace orders
