#include "requests/consopedido.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "forms/rows.h"
#include "model/numbers.h"
#include "common/widgets.h"
#include "requests/opedidos.h"
#include "requests/request_print.h"
#include "shell/session.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace requests {
namespace {

using common::label;
using common::text;

using common::button;
using common::displayOnly;
using common::textBox;



forms::DateBox* dateShown(QWidget* parent, const char* name, int ch) {
  auto* d = new forms::DateBox(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setFixedWidth(ch * 14);
  displayOnly(d);
  return d;
}

forms::TextBox* textShown(QWidget* parent, const char* name, int limit, int chars) {
  forms::TextBox* t = textBox(parent, name, limit, chars);
  displayOnly(t);
  return t;
}

}  // namespace

RequestQuery::RequestQuery(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Consulta de Ordenes de Pedido"), {}, parent), s_(s) {
  setObjectName(QStringLiteral("consopedido"));
  table("OPEDIDOS").setOrder("pfactura");
  table("DOPEDIDOS").setOrder("dpfactura");
  rows_ = std::make_unique<forms::MemorySource>(std::vector<std::string>{"DESPROD", "CODIGO", "CANTIDAD", "UNIDAD"},
                                                false);
  build();
  grid_->setSource(rows_.get());
  clearAll();
  setFocusProxy(number_);
}

RequestQuery::~RequestQuery() { grid_->setSource(nullptr); }

xbase::Table& RequestQuery::table(const char* alias) const {
  xbase::Table* t = s_.tables.find(alias);
  if (!t) {
    const auto central = xbase::Workspace::localPath(s_.datacenter_);
    return s_.tables.open(central, alias);
  }
  return *t;
}

void RequestQuery::build() {
  const int ch = fontMetrics().averageCharWidth();
  number_ = textBox(this, "txtFactura", 8, 12);
  number_->setMaximumWidth(ch * 14);
  nop_ = textShown(this, "txtNoped", 8, 12);
  nop_->setMaximumWidth(ch * 14);
  nop_->setStyleSheet(QStringLiteral("font-weight: bold; color: #a01010;"));
  invoiceDate_ = dateShown(this, "txtFecha", ch);
  requestDate_ = dateShown(this, "txtFechaop", ch);
  finishDate_ = dateShown(this, "txtFtermped", ch);
  clientNo_ = new forms::NumberBox(QStringLiteral("99999999"), this);
  clientNo_->setObjectName(QStringLiteral("txtNumcli"));
  clientNo_->setFixedWidth(ch * 12);
  clientNo_->setAlignment(Qt::AlignRight);
  displayOnly(clientNo_);
  clientName_ = textShown(this, "txtNomcli", 50, 40);
  address_ = textShown(this, "txtDireccion", 50, 40);
  deliverTo_ = textShown(this, "txtEntregara", 50, 40);
  remark_ = textShown(this, "txtObserva", 80, 60);
  department_ = textShown(this, "txtDepto", 40, 30);

  auto* head = new QGroupBox(QStringLiteral("Orden de Pedido"), this);
  auto* g = new QGridLayout(head);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(8);
  g->addWidget(label(this, QStringLiteral("# Factura"), number_), 0, 0);
  auto* row0 = new QHBoxLayout;
  row0->addWidget(number_);
  row0->addSpacing(16);
  row0->addWidget(label(this, QStringLiteral("Fecha"), invoiceDate_));
  row0->addWidget(invoiceDate_);
  row0->addStretch(1);
  row0->addWidget(label(this, QStringLiteral("#Orden Pedido"), nop_));
  row0->addWidget(nop_);
  g->addLayout(row0, 0, 1);
  g->addWidget(label(this, QStringLiteral("Fecha:"), requestDate_), 1, 0);
  auto* row1 = new QHBoxLayout;
  row1->addWidget(requestDate_);
  row1->addSpacing(16);
  row1->addWidget(label(this, QStringLiteral("Fecha Term."), finishDate_));
  row1->addWidget(finishDate_);
  row1->addStretch(1);
  row1->addWidget(label(this, QStringLiteral("Departamento"), department_));
  row1->addWidget(department_);
  g->addLayout(row1, 1, 1);
  g->addWidget(label(this, QStringLiteral("Cliente"), clientNo_), 2, 0);
  auto* row2 = new QHBoxLayout;
  row2->addWidget(clientNo_);
  row2->addWidget(clientName_, 1);
  g->addLayout(row2, 2, 1);
  g->addWidget(label(this, QString::fromUtf8("Dirección"), address_), 3, 0);
  g->addWidget(address_, 3, 1);
  g->addWidget(label(this, QStringLiteral("Entregar a"), deliverTo_), 4, 0);
  g->addWidget(deliverTo_, 4, 1);
  g->addWidget(label(this, QString::fromUtf8("Observación"), remark_), 5, 0);
  g->addWidget(remark_, 5, 1);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(0, ch * 14);

  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  grid_->setColumns({{QStringLiteral("DESCRIPCION DEL PRODUCTO"), "DESPROD", ch * 50},
                     {QStringLiteral("CODIGO"), "CODIGO",
                      fontMetrics().horizontalAdvance(QStringLiteral("0000-0000000")) + 12},
                     {QStringLiteral("CANTIDAD"), "CANTIDAD", ch * 15, false, false, 2},
                     {QStringLiteral("UNIDAD"), "UNIDAD", ch * 12}});
  auto* lines = new QGroupBox(QStringLiteral("Detalle de las Ordenes de Pedido de la Factura"), this);
  auto* l = new QVBoxLayout(lines);
  l->addWidget(grid_);

  another_ = button(this, "cmdOtra", QStringLiteral("\\<OTRA FACTURA"));
  print_ = button(this, "cmdImprimir", QStringLiteral("\\<IMPRIMIR"));
  quit_ = button(this, "cmdSalir", QStringLiteral("\\<SALIR"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(another_);
  buttons->addStretch(1);
  buttons->addWidget(print_);
  buttons->addSpacing(16);
  buttons->addWidget(quit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(head);
  layout->addWidget(lines, 1);
  layout->addLayout(buttons);
  resize(ch * 112, 560);

  setTabOrder(number_, another_);
  setTabOrder(another_, grid_);
  setTabOrder(grid_, print_);
  setTabOrder(print_, quit_);

  number_->onEnter([this] { clearAll(); });
  number_->onLeave([this] {
    QWidget* to = QApplication::focusWidget();
    if (to == quit_ || to == another_) return forms::Leave::proceed();
    return search();
  });
  another_->onClick([this] { another(); });
  print_->onClick([this] { print(); });
  quit_->onClick([this] { finish(Accepted); });
}

void RequestQuery::showEvent(QShowEvent* e) {
  forms::Window::showEvent(e);
  if (number_->isEnabled()) number_->setFocus(Qt::OtherFocusReason);
}

void RequestQuery::clearAll() {
  rows_->clear();
  grid_->refresh();
  for (QLineEdit* e : {static_cast<QLineEdit*>(number_), static_cast<QLineEdit*>(nop_),
                       static_cast<QLineEdit*>(clientName_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(deliverTo_), static_cast<QLineEdit*>(remark_),
                       static_cast<QLineEdit*>(department_)})
    e->clear();
  for (forms::DateBox* d : {invoiceDate_, requestDate_, finishDate_}) d->setDate(xbase::Date{});
  ftermped_ = xbase::Date{};
  clientNo_->setValue(0);
}

forms::Leave RequestQuery::search() {
  const std::string number = model::normalizeDocumentNumber(text(number_));
  number_->setText(QString::fromStdString(number));
  xbase::Table& heads = table("OPEDIDOS");
  heads.setOrder("pfactura");
  if (!heads.seek(xbase::Value(number)) || requests::text(heads, "FACTURA") != number) {
    forms::prompter().error(kNoRequest);
    number_->clear();
    return forms::Leave::stay();
  }
  nop_->setText(QString::fromStdString(requests::text(heads, "NOPED")));
  invoiceDate_->setDate(heads.get("FECHA").date());
  requestDate_->setDate(heads.get("FECHAOP").date());
  ftermped_ = heads.get("FTERMPED").date();
  finishDate_->setDate(ftermped_);
  clientNo_->setValue(heads.get("NUMCLI").num());
  clientName_->setText(QString::fromStdString(requests::text(heads, "NOMBRE")));
  deliverTo_->setText(QString::fromStdString(requests::text(heads, "ENTREGARA")));
  address_->setText(QString::fromStdString(requests::text(heads, "DIRECCION")));
  remark_->setText(QString::fromStdString(requests::text(heads, "OBSERVA")));
  for (QLineEdit* e : {static_cast<QLineEdit*>(clientName_), static_cast<QLineEdit*>(deliverTo_),
                       static_cast<QLineEdit*>(address_), static_cast<QLineEdit*>(remark_)})
    e->setCursorPosition(0);

  xbase::Table& deptos = table("DEPTOS");
  deptos.setOrder("DEPTO1");
  if (deptos.seek(heads.get("DEPTO"), xbase::SeekMode::Exact)) {
    department_->setText(QString::fromStdString(requests::text(deptos, "NOMBRE")));
  } else {
    forms::prompter().error(kNoDepartment);
  }

  rows_->clear();
  for (const PrintLine& l : invoiceLines(table("DOPEDIDOS"), number))
    rows_->append({xbase::Value(l.desprod), xbase::Value(l.codigo), xbase::Value(l.cantidad), xbase::Value(l.unidad)});
  grid_->refresh();
  if (rows_->rowCount() == 0) {
    forms::prompter().error(kNoLines);
    return forms::Leave::proceed();
  }
  grid_->setCurrentRow(0);
  number_->setEnabled(false);
  return forms::Leave::to(another_);
}

void RequestQuery::another() {
  number_->clear();
  number_->setEnabled(true);
  number_->setFocus(Qt::OtherFocusReason);
}

void RequestQuery::print() {
  report::Variables header{
      {"vr_fac", xbase::Value(text(number_))},
      {"vr_fec", xbase::Value(invoiceDate_->date())},
      {"vr_fop", xbase::Value(requestDate_->date())},
      {"vr_ftop", xbase::Value(ftermped_)},
      {"vr_nom", xbase::Value(text(clientName_))},
      {"vr_ncl", xbase::Value(clientNo_->value())},
      {"vr_dir", xbase::Value(text(address_))},
      {"vr_ent", xbase::Value(text(deliverTo_))},
      {"vr_obs", xbase::Value(text(remark_))},
      {"vr_dep", xbase::Value(text(department_))},
      {"vr_nop", xbase::Value(text(nop_))},
  };
  printRequestLines(s_, table("DOPEDIDOS"), text(number_), header, QStringLiteral("DESEA UNA VISTA PRELIMINAR"),
                    this);
  if (number_->isEnabled()) number_->setFocus(Qt::OtherFocusReason);
}

void consopedido(shell::Session& s, QWidget* from) {
  RequestQuery w(s, from);
  forms::dialogs().run(w);
}

}  // namespace requests
