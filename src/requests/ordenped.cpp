#include "requests/ordenped.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "forms/table_source.h"
#include "model/numbering.h"
#include "model/numbers.h"
#include "common/line_dialogs.h"
#include "common/sales_documents.h"
#include "common/widgets.h"
#include "report/datasource.h"
#include "requests/consopedido.h"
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



forms::WindowOptions modal() {
  forms::WindowOptions o;
  o.modal = true;
  o.placement = forms::WindowOptions::Placement::Centred;
  return o;
}

}  // namespace

// ---------------------------------------------------------------- entregar2

QuantityDialog::QuantityDialog(const QString& cod, const QString& des, double can, QWidget* parent)
    : forms::Window(QStringLiteral("Corregir Cantidad del Pedido"),
                    [] {
                      forms::WindowOptions o;
                      o.titleBar = false;
                      o.closeBox = false;
                      return o;
                    }(),
                    parent) {
  setObjectName(QStringLiteral("entregar2"));
  const int ch = fontMetrics().averageCharWidth();
  auto* heading = new QLabel(QStringLiteral("Corregir Cantidad del Pedido"), this);
  heading->setObjectName(QStringLiteral("lblTitulo"));
  heading->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold; color: #1f4e9c;"));

  auto* codeBox = new forms::TextBox(this);
  codeBox->setObjectName(QStringLiteral("txtCodigo"));
  codeBox->setMaxLength(10);
  codeBox->setText(cod);
  codeBox->setFixedWidth(ch * 15);
  displayOnly(codeBox);
  auto* descBox = new forms::TextBox(this);
  descBox->setObjectName(QStringLiteral("txtDescrip"));
  descBox->setText(des);
  descBox->setMinimumWidth(ch * 52);
  descBox->setCursorPosition(0);
  displayOnly(descBox);
  quantity_ = new forms::NumberBox(QStringLiteral("9,999,999.99"), this);
  quantity_->setObjectName(QStringLiteral("txtCantidad"));
  quantity_->setSelectOnEntry();
  quantity_->setAlignment(Qt::AlignRight);
  quantity_->setFixedWidth(ch * 15);
  quantity_->setValue(can);
  auto* message = new QLabel(can == 0 ? QStringLiteral("Modificar Cantidad del Pedido") : QStringLiteral("Mensaje"), this);
  message->setObjectName(QStringLiteral("lblMensaje"));
  message->setStyleSheet(QStringLiteral("color: #1f4e9c; font-weight: bold;"));
  auto* accept = button(this, "cmdAceptar", QStringLiteral("\\<Aceptar"));
  auto* cancel = button(this, "cmdCancelar", QStringLiteral("\\<Cancelar"));

  auto* box = new QGroupBox(this);
  auto* g = new QGridLayout(box);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(8);
  g->addWidget(label(this, QString::fromUtf8("Código"), codeBox), 0, 0);
  g->addWidget(codeBox, 0, 1, Qt::AlignLeft);
  g->addWidget(label(this, QString::fromUtf8("Descripción"), descBox), 1, 0);
  g->addWidget(descBox, 1, 1);
  auto* qtyRow = new QHBoxLayout;
  qtyRow->addWidget(quantity_);
  qtyRow->addSpacing(16);
  qtyRow->addWidget(message);
  qtyRow->addStretch(1);
  g->addWidget(label(this, QStringLiteral("Cantidad"), quantity_), 2, 0);
  g->addLayout(qtyRow, 2, 1);
  g->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(heading);
  layout->addWidget(box);
  layout->addLayout(buttons);
  setTabOrder(quantity_, accept);
  setTabOrder(accept, cancel);

  accept->onClick([this] {
    const double q = quantity_->value();
    can_ = q > 0 ? q : 0;
    finish(Accepted);
  });
  cancel->onClick([this] {
    can_ = 0;
    finish(Rejected);
  });
  setFocusProxy(quantity_);
  quantity_->setFocus(Qt::OtherFocusReason);
}

double entregar2(const QString& cod, const QString& des, double can, QWidget* parent) {
  QuantityDialog d(cod, des, can, parent);
  forms::dialogs().run(d);
  return d.p_can();
}

// ---------------------------------------------------------------- ordenped

OrderRequestWindow::OrderRequestWindow(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("ORDEN DE PEDIDO"), modal(), parent), s_(s) {
  setObjectName(QStringLiteral("ordenped"));
  openTables();
  detoped_ = common::makeWorkTable(xbase::Workspace::localPath(s_.tmppath_), common::detpedFields());
  s_.set("detoped", xbase::Value(detoped_.name));
  s_.set("adetoped", xbase::Value(detoped_.name));
  build();
  rows_ = std::make_unique<forms::TableSource>(work());
  grid_->setSource(rows_.get());
  asignanop();
  department_->setCurrentIndex(department_->count() > 0 ? 0 : -1);
  enterNumber();
  setFocusProxy(number_);
}

OrderRequestWindow::~OrderRequestWindow() { grid_->setSource(nullptr); }

void OrderRequestWindow::openTables() {
  xbase::Workspace& ws = s_.tables;
  const auto data = xbase::Workspace::localPath(s_.datapath_);
  const auto central = xbase::Workspace::localPath(s_.datacenter_);
  struct Opening {
    const char* alias;
    const char* tag;
    bool central, reopen;
  };
  static constexpr Opening kOpenings[] = {
      {"VENTAS", "venta1", false, false},     {"NUMEROS", "", false, false},
      {"DETVENTA", "devta4", false, false},   {"ORDEN1", "", false, false},
      {"ORDEN2", "", false, false},           {"OPEDIDOS", "pfactura", true, true},
      {"DOPEDIDOS", "dpfactura", true, true}, {"PRODUCTO", "produ1", true, true},
      {"DEPTOS", "", true, false},
  };
  if (ws.isOpen("MENTREGA")) ws.close("MENTREGA");
  for (const Opening& o : kOpenings) {
    const bool wasOpen = ws.isOpen(o.alias);
    if (wasOpen && !o.reopen) {
      if (*o.tag) ws.find(o.alias)->setOrder(o.tag);
      continue;
    }
    if (wasOpen) ws.close(o.alias);
    xbase::Table& t = ws.open(o.central ? central : data, o.alias);
    if (*o.tag) t.setOrder(o.tag);
  }
}

xbase::Table& OrderRequestWindow::table(const char* alias) const {
  xbase::Table* t = s_.tables.find(alias);
  if (!t) throw xbase::Error(xbase::kAliasNotFound, std::string("Table ") + alias + " is not open");
  return *t;
}

void OrderRequestWindow::build() {
  const int ch = fontMetrics().averageCharWidth();

  nop_ = new forms::NumberBox(QStringLiteral("99999999"), this);
  nop_->setObjectName(QStringLiteral("txtNoped"));
  nop_->setFixedWidth(ch * 12);
  nop_->setAlignment(Qt::AlignRight);
  displayOnly(nop_);
  nop_->setStyleSheet(QStringLiteral("font-weight: bold; color: #a01010;"));
  requestDate_ = new forms::DateBox(this);
  requestDate_->setObjectName(QStringLiteral("txtFechaop"));
  requestDate_->setFixedWidth(ch * 14);
  displayOnly(requestDate_);
  number_ = textBox(this, "txtFactura", 8, 12);
  number_->setMaximumWidth(ch * 14);
  invoiceDate_ = new forms::DateBox(this);
  invoiceDate_->setObjectName(QStringLiteral("txtFecha"));
  invoiceDate_->setFixedWidth(ch * 14);
  displayOnly(invoiceDate_);
  clientNo_ = new forms::NumberBox(QStringLiteral("99999999"), this);
  clientNo_->setObjectName(QStringLiteral("txtNumcli"));
  clientNo_->setFixedWidth(ch * 12);
  clientNo_->setAlignment(Qt::AlignRight);
  displayOnly(clientNo_);
  clientName_ = textBox(this, "txtNomcli", 50, 40);
  displayOnly(clientName_);
  address_ = textBox(this, "txtDireccion", 50, 40);
  displayOnly(address_);
  deliverTo_ = textBox(this, "txtEntregara", 50, 40);
  remark_ = textBox(this, "txtObserva", 80, 60);
  department_ = new forms::Picker(this);
  department_->setObjectName(QStringLiteral("cboDepto"));
  department_->setMinimumWidth(ch * 30);
  {
    std::vector<forms::Picker::Entry> entries;
    for (const Department& d : departments(table("DEPTOS")))
      entries.push_back({xbase::Value(d.codigo), QString::fromStdString(d.nombre)});
    department_->fill(entries);
  }

  // The request's number and date.
  auto* top = new QHBoxLayout;
  top->addWidget(label(this, QStringLiteral("No. Orden de Pedido"), nop_));
  top->addWidget(nop_);
  top->addStretch(1);
  top->addWidget(label(this, QStringLiteral("Fecha:"), requestDate_));
  top->addWidget(requestDate_);

  // The document.
  auto* doc = new QGroupBox(QStringLiteral("Factura"), this);
  auto* d = new QGridLayout(doc);
  d->setHorizontalSpacing(8);
  d->setVerticalSpacing(8);
  d->addWidget(label(this, QStringLiteral("No. Factura"), number_), 0, 0);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(number_);
  numberRow->addSpacing(24);
  numberRow->addWidget(label(this, QStringLiteral("Fecha Fact."), invoiceDate_));
  numberRow->addWidget(invoiceDate_);
  numberRow->addStretch(1);
  d->addLayout(numberRow, 0, 1);
  d->addWidget(label(this, QStringLiteral("Cliente"), clientNo_), 1, 0);
  auto* clientRow = new QHBoxLayout;
  clientRow->addWidget(clientNo_);
  clientRow->addWidget(clientName_, 1);
  d->addLayout(clientRow, 1, 1);
  d->addWidget(label(this, QString::fromUtf8("Dirección"), address_), 2, 0);
  d->addWidget(address_, 2, 1);
  d->setColumnStretch(1, 1);
  d->setColumnMinimumWidth(0, ch * 14);

  // What the department is asked for.
  auto* req = new QGroupBox(QStringLiteral("Orden de Pedido"), this);
  auto* r = new QGridLayout(req);
  r->setHorizontalSpacing(8);
  r->setVerticalSpacing(8);
  r->addWidget(label(this, QString::fromUtf8("Observación"), remark_), 0, 0);
  r->addWidget(remark_, 0, 1, 1, 3);
  r->addWidget(label(this, QStringLiteral("Departamento"), department_), 1, 0);
  r->addWidget(department_, 1, 1);
  r->addWidget(label(this, QStringLiteral("Entregar a:"), deliverTo_), 1, 2);
  r->addWidget(deliverTo_, 1, 3);
  r->setColumnStretch(1, 2);
  r->setColumnStretch(3, 3);
  r->setColumnMinimumWidth(0, ch * 14);

  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  grid_->setColumns({{QStringLiteral("DESCRIPCION DEL PRODUCTO"), "DESCRIP", ch * 50},
                     {QStringLiteral("CODIGO"), "CODIGO",
                      fontMetrics().horizontalAdvance(QStringLiteral("0000-0000000")) + 12},
                     {QStringLiteral("CANTIDAD"), "CANTID", ch * 15},
                     {QStringLiteral("UNIDAD"), "UNIDAD", ch * 12}});

  insert_ = button(this, "cmdInsertar", QStringLiteral("\\<Insertar"));
  delete_ = button(this, "cmdBorrar", QStringLiteral("\\<Borrar"));
  correct_ = button(this, "cmdCorregir", QStringLiteral("\\<Corregir"));
  save_ = button(this, "cmdGrabar", QStringLiteral("\\<Grabar"), QStringLiteral("Grabar Orden de Pedido"));
  undo_ = button(this, "cmdDeshacer", QStringLiteral("\\<Deshacer"));
  print_ = button(this, "cmdImprimir", QStringLiteral("IM\\<PRIMIR"));
  query_ = button(this, "cmdConsultar", QStringLiteral("C\\<onsultar"));
  quit_ = button(this, "cmdSalir", QStringLiteral("\\<Salir"));

  auto* lines = new QGroupBox(QStringLiteral("Detalle de la Orden de Pedido"), this);
  auto* l = new QVBoxLayout(lines);
  l->addWidget(grid_, 1);
  auto* lineButtons = new QHBoxLayout;
  lineButtons->addWidget(insert_);
  lineButtons->addWidget(delete_);
  lineButtons->addWidget(correct_);
  lineButtons->addStretch(1);
  l->addLayout(lineButtons);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save_);
  buttons->addWidget(undo_);
  buttons->addStretch(1);
  buttons->addWidget(print_);
  buttons->addWidget(query_);
  buttons->addSpacing(16);
  buttons->addWidget(quit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addLayout(top);
  layout->addWidget(doc);
  layout->addWidget(req);
  layout->addWidget(lines, 1);
  layout->addLayout(buttons);
  resize(ch * 118, 640);

  QWidget* order[] = {number_, remark_, department_, deliverTo_, insert_, grid_, delete_, correct_,
                      save_,   undo_,   print_,      query_,     quit_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  number_->onEnter([this] { enterNumber(); });
  number_->onLeave([this] { return leaveNumber(); });
  deliverTo_->onLeave([this] {
    // Going back to the remark or the department keeps the clerk there.
    QWidget* to = QApplication::focusWidget();
    if (to == remark_ || to == department_ || to == quit_ || to == undo_ || to == print_ || to == query_ ||
        to == save_)
      return forms::Leave::proceed();
    insert_->setEnabled(true);
    return forms::Leave::to(insert_);
  });
  forms::onEnter(grid_, [this] {
    // Lines can be dropped or corrected only while a document is loaded.
    const bool on = hasLines() && !number_->isEnabled();
    delete_->setEnabled(on);
    correct_->setEnabled(on);
  });
  insert_->onClick([this] { insertLine(); });
  delete_->onClick([this] { deleteLine(); });
  correct_->onClick([this] { correctLine(); });
  save_->onClick([this] { save(); });
  undo_->onClick([this] { undo(); });
  print_->onClick([this] { print(); });
  query_->onClick([this] { consopedido(s_, this); });
  quit_->onClick([this] { finish(Accepted); });
}

void OrderRequestWindow::showEvent(QShowEvent* e) {
  forms::Window::showEvent(e);
  if (number_->isEnabled()) number_->setFocus(Qt::OtherFocusReason);
}

void OrderRequestWindow::changeEvent(QEvent* e) {
  forms::Window::changeEvent(e);
  // Back from a dialog: the grid is bound to the work table again.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && rows_) grid_->refresh();
}

void OrderRequestWindow::asignanop() {
  const int64_t vg_nop = model::peekCounter(table("NUMEROS"), model::Counter::OrderRequest);
  s_.set("vg_nop", xbase::Value(double(vg_nop)));
  nop_->setValue(double(vg_nop));
}

void OrderRequestWindow::enterNumber() {
  const xbase::Date today = forms::Clock::todayDate();
  invoiceDate_->setDate(today);
  requestDate_->setDate(today);
  clientNo_->setValue(0);
  for (QLineEdit* e : {static_cast<QLineEdit*>(clientName_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(deliverTo_), static_cast<QLineEdit*>(remark_)})
    e->clear();
  for (QWidget* w : {static_cast<QWidget*>(invoiceDate_), static_cast<QWidget*>(requestDate_),
                     static_cast<QWidget*>(clientNo_), static_cast<QWidget*>(clientName_),
                     static_cast<QWidget*>(address_), static_cast<QWidget*>(deliverTo_),
                     static_cast<QWidget*>(insert_), static_cast<QWidget*>(delete_),
                     static_cast<QWidget*>(correct_), static_cast<QWidget*>(save_)})
    w->setEnabled(false);
}

forms::Leave OrderRequestWindow::leaveNumber() {
  QWidget* to = QApplication::focusWidget();
  // These buttons act on the box as it stands rather than loading the document.
  if (to == quit_ || to == undo_ || to == query_) return forms::Leave::proceed();
  const std::string number = model::normalizeDocumentNumber(text(number_));
  number_->setText(QString::fromStdString(number));
  if (to == print_) return forms::Leave::proceed();
  return load(number);
}

forms::Leave OrderRequestWindow::load(const std::string& number) {
  const auto doc = common::readHead(table(common::headTable(number)), number);
  if (!doc) {
    forms::prompter().error(QStringLiteral("LA FACTURA INDICADA NO EXISTE"));
    number_->clear();
    return forms::Leave::stay();
  }
  invoiceDate_->setDate(doc->date);
  clientNo_->setValue(doc->numcli);
  clientName_->setText(QString::fromStdString(doc->nomcli));
  clientName_->setCursorPosition(0);
  address_->setText(QString::fromStdString(doc->dircli));
  address_->setCursorPosition(0);
  deliverTo_->clear();

  copyLines(number);
  if (!hasLines()) {
    forms::prompter().error(QStringLiteral("LA FACTURA NO TIENE DETALLE"));
    insert_->setEnabled(true);
    save_->setEnabled(false);
  } else {
    const bool v_sigue = common::cargafac(work(), this);
    if (!v_sigue) {
      common::emptyTable(work());
      showLines();
      enterNumber();
      return forms::Leave::stay();
    }
    save_->setEnabled(hasLines());
    correct_->setEnabled(false);
  }
  showLines();
  deliverTo_->setEnabled(true);
  remark_->setFocus(Qt::OtherFocusReason);
  number_->setEnabled(false);
  return forms::Leave::to(remark_);
}

void OrderRequestWindow::copyLines(const std::string& number) {
  xbase::Table& lines = table(common::linesTable(number));
  const std::string keep = lines.order();
  lines.setOrder(model::isOrderNumber(number) ? "ord21" : "devta1");
  common::copyLines(lines, table("PRODUCTO"), number, work());
  lines.setOrder(keep);
}

void OrderRequestWindow::insertLine() {
  delete_->setEnabled(false);
  const std::string vr_numfac = text(number_);
  s_.set("vr_numfac", xbase::Value(vr_numfac));
  common::insertar(s_, vr_numfac, work(), this);
  const bool any = hasLines();
  save_->setEnabled(any);
  if (!any) delete_->setEnabled(false);
  showLines();
}

void OrderRequestWindow::deleteLine() {
  if (!forms::prompter().ask(QStringLiteral("DESEA ELIMINAR LA LINEA SELECCIONADA"))) return;
  xbase::Table& w = work();
  const int row = rows_->currentRow();
  if (row >= 0 && w.go(rows_->recno(row)) && !w.deleted()) w.markDeleted();
  showLines();
  save_->setEnabled(hasLines());
  insert_->setEnabled(true);
  delete_->setEnabled(false);
  insert_->setFocus(Qt::OtherFocusReason);
}

void OrderRequestWindow::correctLine() {
  const int row = rows_->currentRow();
  if (row < 0) return;
  xbase::Table& w = work();
  const uint32_t recno = rows_->recno(row);
  w.go(recno);
  s_.set("p_can", xbase::Value(0));
  const double p_can = entregar2(QString::fromStdString(text(w, "CODIGO")), QString::fromStdString(text(w, "DESCRIP")),
                                 w.get("CANTID").num(), this);
  s_.set("p_can", xbase::Value(p_can));
  if (p_can > 0) {
    w.go(recno);
    w.set("CANTID", xbase::Value(p_can));
  }
  grid_->refresh();
  grid_->setCurrentRow(row);
  grid_->setFocus(Qt::OtherFocusReason);
}

void OrderRequestWindow::save() {
  if (model::trimBlanks(text(deliverTo_)).empty()) {
    forms::prompter().error(kNoDeliverTo);
    deliverTo_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (rows_->rowCount() > kMaxLines) {
    forms::prompter().error(kTooManyLines);
    return;
  }
  if (!forms::prompter().ask(QStringLiteral("DESEA GRABAR ESTA ORDEN DE PEDIDO"), forms::Answer::No)) return;
  forms::Notice notice(QStringLiteral("Grabando Orden de Pedido..."));
  RequestHeader h;
  h.fechaop = requestDate_->date();
  h.factura = text(number_);
  h.fecha = invoiceDate_->date();
  h.nombre = text(clientName_);
  h.numcli = clientNo_->value();
  h.entregara = text(deliverTo_);
  h.direccion = text(address_);
  const xbase::Value code = department_->code();
  h.depto = code.type() == xbase::Type::Numeric ? code.num() : 0;
  h.observa = text(remark_);
  h.usuario = s_.usuario;
  h.num_emp = s_.vp_nemp;
  const QDateTime now = forms::Clock::now();
  lastSaved_ = saveRequest(table("NUMEROS"), table("OPEDIDOS"), table("DOPEDIDOS"), work(), h,
                           forms::Clock::todayDate(),
                           now.time().toString(QStringLiteral("HH:mm:ss")).toStdString());
  s_.set("vr_nop", xbase::Value(lastSaved_));
  for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(insert_),
                     static_cast<QWidget*>(delete_), static_cast<QWidget*>(correct_)})
    w->setEnabled(false);
  showLines();
}

void OrderRequestWindow::undo() {
  number_->clear();
  number_->setEnabled(true);
  common::emptyTable(work());
  asignanop();
  showLines();
  enterNumber();
  number_->setFocus(Qt::OtherFocusReason);
}

void OrderRequestWindow::print() {
  report::Variables header{
      {"vr_fac", xbase::Value(text(number_))},
      {"vr_fec", xbase::Value(invoiceDate_->date())},
      {"vr_fop", xbase::Value(requestDate_->date())},
      {"vr_ftop", xbase::Value(xbase::Date{})},
      {"vr_nom", xbase::Value(text(clientName_))},
      {"vr_ncl", xbase::Value(clientNo_->value())},
      {"vr_dir", xbase::Value(text(address_))},
      {"vr_ent", xbase::Value(text(deliverTo_))},
      {"vr_obs", xbase::Value(text(remark_))},
      {"vr_dep", xbase::Value(department_->name().toStdString())},
      {"vr_nop", xbase::Value(lastSaved_)},
  };
  printRequestLines(s_, table("DOPEDIDOS"), text(number_), header,
                    QString::fromUtf8("¿DESEA UNA VISTA PRELIMINAR?"), this);
  if (number_->isEnabled()) number_->setFocus(Qt::OtherFocusReason);
}

void OrderRequestWindow::showLines() {
  work().goTop();
  grid_->refresh();
  grid_->setCurrentRow(rows_->rowCount() > 0 ? 0 : -1);
}

bool OrderRequestWindow::hasLines() const { return common::rowCount(work()) > 0; }

void openOrdenped(shell::Session& s, QWidget* from) {
  OrderRequestWindow w(s, from);
  forms::dialogs().run(w);
}

}  // namespace requests
