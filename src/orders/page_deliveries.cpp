#include "orders/page_deliveries.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <cmath>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "forms/table_source.h"
#include "model/numbering.h"
#include "model/numbers.h"
#include "orders/prnent.h"
#include "orders/voucher.h"
#include "common/widgets.h"
#include "query/engine.h"
#include "shell/areas.h"
#include "shell/netok.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace orders {
namespace {

using common::label;
using common::text;

using model::rtrim;
std::string text(const xbase::Table& t, const char* field) { return rtrim(t.get(field).str()); }
std::string trimmed(const QString& s) { return std::string(model::trimBlanks(s.toStdString())); }
double num(const xbase::Table& t, const char* field) { return t.get(field).num(); }

// Quantities carry two decimals: compared in hundredths, so that sums of
// binary fractions never look above or below what the clerk typed.
int64_t cents(double q) { return std::llround(q * 100); }

// A box the page disables while it only shows a value: kept legible.
void legibleWhenDisabled(QLineEdit* e) {
  QPalette p = e->palette();
  p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::WindowText));
  e->setPalette(p);
}


xbase::Date dateOf(const QDate& d) { return xbase::Date::fromYmd(d.year(), d.month(), d.day()); }

constexpr const char* kRegisterTip = "REGISTRAR o MODIFICAR  ENTREGA";

}  // namespace

const std::vector<xbase::FieldSpec>& tmpdpFields() {
  static const std::vector<xbase::FieldSpec> f{
      {"DESPROD", 'C', 50},      {"CANTIDAD", 'N', 10, 2}, {"UNIDAD", 'C', 10},  {"ENTREGADO", 'N', 10, 2},
      {"PORENTREGA", 'N', 10, 2}, {"CODIGO", 'C', 10},     {"ESTAENT", 'N', 10, 2}, {"SALDO", 'N', 10, 2},
      {"ENLACE", 'C', 11},        {"PRECSIN5", 'N', 9, 3}, {"FACTOR", 'N', 10, 4}};
  return f;
}

// ---------------------------------------------------------------- entregar

QuantityDialog::QuantityDialog(const QString& code, const QString& descrip, double porentrega, double estaent,
                               QWidget* parent)
    : forms::Window(QStringLiteral("Registrar / Modificar Entrega"),
                    [] {
                      forms::WindowOptions o;
                      o.closeBox = false;
                      return o;
                    }(),
                    parent),
      pending_(porentrega),
      start_(estaent) {
  setObjectName(QStringLiteral("entregar"));
  const int ch = fontMetrics().averageCharWidth();

  auto* codeBox = new forms::TextBox(this);
  codeBox->setObjectName(QStringLiteral("txtCodigo"));
  codeBox->setText(code);
  codeBox->setFixedWidth(ch * 15);
  common::displayOnly(codeBox);
  auto* descBox = new forms::TextBox(this);
  descBox->setObjectName(QStringLiteral("txtDescrip"));
  descBox->setText(descrip);
  descBox->setMinimumWidth(ch * 52);
  descBox->setCursorPosition(0);
  common::displayOnly(descBox);
  quantity_ = new forms::NumberBox(QStringLiteral("9,999,999.99"), this);
  quantity_->setObjectName(QStringLiteral("txtCantidad"));
  quantity_->setSelectOnEntry();
  quantity_->setAlignment(Qt::AlignRight);
  quantity_->setFixedWidth(ch * 15);
  quantity_->setValue(estaent);
  auto* mode = new QLabel(cents(estaent) == 0 ? QStringLiteral("Registrar Entrega") : QStringLiteral("Modificar Entrega"),
                          this);
  mode->setObjectName(QStringLiteral("lblModo"));
  mode->setStyleSheet(QStringLiteral("color: #1f4e9c; font-weight: bold;"));
  auto* accept = common::button(this, "cmdAceptar", QStringLiteral("\\<Aceptar"), QString());
  auto* cancel = common::button(this, "cmdCancelar", QStringLiteral("\\<Cancelar"), QString());

  auto* box = new QGroupBox(this);
  auto* g = new QGridLayout(box);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(8);
  g->addWidget(label(this, QStringLiteral("Código"), codeBox), 0, 0);
  g->addWidget(codeBox, 0, 1, Qt::AlignLeft);
  g->addWidget(label(this, QStringLiteral("Descripción"), descBox), 1, 0);
  g->addWidget(descBox, 1, 1);
  auto* qtyRow = new QHBoxLayout;
  qtyRow->setSpacing(8);
  qtyRow->addWidget(quantity_);
  qtyRow->addSpacing(16);
  qtyRow->addWidget(mode);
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
  layout->addWidget(box);
  layout->addLayout(buttons);
  setTabOrder(quantity_, accept);
  setTabOrder(accept, cancel);

  accept->onClick([this] { this->accept(); });
  cancel->onClick([this] {
    can_ = 0;
    finish(Rejected);
  });
  setFocusProxy(quantity_);
  quantity_->setFocus(Qt::OtherFocusReason);
}

void QuantityDialog::accept() {
  const double q = quantity_->value();
  if (cents(q) > cents(pending_)) {
    forms::prompter().error(kAboveBalance + QString::number(pending_, 'f', 2));
    quantity_->setValue(start_);
    quantity_->setFocus(Qt::OtherFocusReason);
    return;
  }
  can_ = cents(q) > 0 ? q : 0;
  finish(Accepted);
}

double entregar(const QString& code, const QString& descrip, double porentrega, double estaent, QWidget* parent) {
  QuantityDialog d(code, descrip, porentrega, estaent, parent);
  forms::dialogs().run(d);
  return d.p_can();
}

// ---------------------------------------------------------------- the page

DeliveriesPage::DeliveriesPage(Pedent& frame) : PedentPage(frame) {
  shell::Session& s = this->frame().session();
  engine_ = std::make_unique<query::Engine>(s.tables);
  // The name is chosen once; every load makes the table anew under it.
  tmpdp_ = common::makeWorkTable(xbase::Workspace::localPath(s.tmppath_), tmpdpFields());
  s.set("atmpdp", xbase::Value(tmpdp_.name));
  build();
  rows_ = std::make_unique<forms::TableSource>(*tmpdp_.table);
  grid_->setSource(rows_.get());
  fillPickers();
  enterNumber();
}

DeliveriesPage::~DeliveriesPage() { grid_->setSource(nullptr); }

QWidget* DeliveriesPage::entryField() { return number_; }

void DeliveriesPage::windowClosing() { releaseLocks(); }

void DeliveriesPage::build() {
  const int ch = fontMetrics().averageCharWidth();

  number_ = common::textBox(this, "txtFactura", 8, 12);
  number_->setMaximumWidth(ch * 14);
  date_ = new forms::DateBox(this);
  date_->setObjectName(QStringLiteral("txtFecha"));
  date_->setFixedWidth(ch * 14);
  common::displayOnly(date_);
  clientNo_ = new forms::NumberBox(QStringLiteral("99999999"), this);
  clientNo_->setObjectName(QStringLiteral("txtNumcli"));
  clientNo_->setFixedWidth(ch * 12);
  clientNo_->setAlignment(Qt::AlignRight);
  common::displayOnly(clientNo_);
  clientName_ = common::textBox(this, "txtNomcli", 50, 30);
  common::displayOnly(clientName_);
  deliverTo_ = common::textBox(this, "txtEntregara", 50, 30);
  phone_ = common::textBox(this, "txtEntTel", 50, 20);
  address_ = common::textBox(this, "txtDireccion", 50, 30);
  common::displayOnly(address_);
  nument_ = common::textBox(this, "txtNument", 10, 10);
  nument_->setAlignment(Qt::AlignRight);
  nument_->setFixedWidth(ch * 12);
  common::displayOnly(nument_);
  nument_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  deliveryDate_ = new forms::DateBox(this);
  deliveryDate_->setObjectName(QStringLiteral("txtFechaEnt"));
  deliveryDate_->setFixedWidth(ch * 14);
  receiver_ = common::textBox(this, "txtRecibido", 30, 24);
  for (QLineEdit* e : {static_cast<QLineEdit*>(number_), static_cast<QLineEdit*>(date_),
                       static_cast<QLineEdit*>(clientNo_),
                       static_cast<QLineEdit*>(clientName_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(deliveryDate_)})
    legibleWhenDisabled(e);

  original_ = new forms::CheckBox(QStringLiteral("ORIGINAL"), this);
  original_->setObjectName(QStringLiteral("chkOriginal"));
  copy1_ = new forms::CheckBox(QStringLiteral("COPIA-1"), this);
  copy1_->setObjectName(QStringLiteral("chkCopia1"));
  copy2_ = new forms::CheckBox(QStringLiteral("COPIA-2"), this);
  copy2_->setObjectName(QStringLiteral("chkCopia2"));
  all_ = new forms::CheckBox(QStringLiteral("TODOS"), this);
  all_->setObjectName(QStringLiteral("chkTodos"));
  collects_ = new forms::CheckBox(QStringLiteral("EL CLIENTE RETIRA"), this);
  collects_->setObjectName(QStringLiteral("chkClienteRet"));
  vehicle_ = new forms::Picker(this);
  vehicle_->setObjectName(QStringLiteral("cmbVehiculo"));
  vehicle_->setMinimumContentsLength(22);
  driver_ = new forms::Picker(this);
  driver_->setObjectName(QStringLiteral("cmbConductor"));
  driver_->setMinimumContentsLength(22);
  helper_ = common::textBox(this, "txtAyudante", 50, 24);

  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  const int qty = fontMetrics().horizontalAdvance(QStringLiteral("9,999,999.99")) + 16;
  grid_->setColumns({{QStringLiteral("Producto"), "DESPROD", ch * 40},
                     {QStringLiteral("Unidad"), "UNIDAD", ch * 10},
                     {QStringLiteral("Pedido"), "CANTIDAD", qty},
                     {QStringLiteral("Entregado"), "ENTREGADO", qty},
                     {QStringLiteral("Por Entregar"), "PORENTREGA", qty},
                     {QStringLiteral("ESTA ENTREGA"), "ESTAENT", qty},
                     {QStringLiteral("SALDO"), "SALDO", qty},
                     {QStringLiteral("Código"), "CODIGO",
                      fontMetrics().horizontalAdvance(QStringLiteral("0000-0000000")) + 12}});

  const QString tip = QString::fromLatin1(kRegisterTip);
  register_ = common::button(this, "cmdRegEnt", QStringLiteral("\\<Reg. Entrega"), tip);
  deliverAll_ = common::button(this, "cmdEntTodo", QStringLiteral("\\<Entregar Todo"), tip);
  restoreAll_ = common::button(this, "cmdRestTodo", QStringLiteral("Res\\<taurar Todo"), tip);
  restoreOne_ = common::button(this, "cmdRestProd", QStringLiteral("Restaurar \\<Producto"), tip);
  save_ = common::button(this, "cmdGrabar", QStringLiteral("\\<Grabar"), QStringLiteral("Registrar Entrega"));
  print_ = common::button(this, "cmdImprimir", QStringLiteral("\\<Imprimir"), QStringLiteral("Registrar Entrega"));
  undo_ = common::button(this, "cmdDeshacer", QStringLiteral("\\<Deshacer"), QStringLiteral("Seleccionar Otra Factura"));
  quit_ = common::button(this, "cmdSalir", QStringLiteral("\\<Salir"), QStringLiteral("Salir"));

  // The order.
  auto* order = new QGroupBox(QStringLiteral("Pedido"), this);
  auto* o = new QGridLayout(order);
  o->setHorizontalSpacing(8);
  o->setVerticalSpacing(6);
  o->addWidget(label(this, QStringLiteral("No. Factura"), number_), 0, 0);
  auto* numberRow = new QHBoxLayout;
  numberRow->setSpacing(8);
  numberRow->addWidget(number_);
  numberRow->addSpacing(24);
  numberRow->addWidget(label(this, QStringLiteral("Fecha"), date_));
  numberRow->addWidget(date_);
  numberRow->addStretch(1);
  numberRow->addWidget(label(this, QStringLiteral("Nº de Ent."), nument_));
  numberRow->addWidget(nument_);
  o->addLayout(numberRow, 0, 1, 1, 3);
  o->addWidget(label(this, QStringLiteral("Cliente"), clientNo_), 1, 0);
  auto* clientRow = new QHBoxLayout;
  clientRow->setSpacing(8);
  clientRow->addWidget(clientNo_);
  clientRow->addWidget(clientName_, 1);
  o->addLayout(clientRow, 1, 1, 1, 3);
  o->addWidget(label(this, QStringLiteral("Entregar a"), deliverTo_), 2, 0);
  o->addWidget(deliverTo_, 2, 1);
  o->addWidget(label(this, QStringLiteral("Tel."), phone_), 2, 2);
  o->addWidget(phone_, 2, 3);
  o->addWidget(label(this, QStringLiteral("Dirección"), address_), 3, 0);
  o->addWidget(address_, 3, 1, 1, 3);
  o->setColumnMinimumWidth(0, ch * 13);
  o->setColumnStretch(1, 3);
  o->setColumnStretch(3, 2);

  // Who takes it and how it goes.
  auto* delivery = new QGroupBox(QStringLiteral("Entrega"), this);
  auto* e = new QGridLayout(delivery);
  e->setHorizontalSpacing(8);
  e->setVerticalSpacing(6);
  e->addWidget(label(this, QStringLiteral("Fecha de Entrega"), deliveryDate_), 0, 0);
  auto* receiveRow = new QHBoxLayout;
  receiveRow->setSpacing(8);
  receiveRow->addWidget(deliveryDate_);
  receiveRow->addSpacing(24);
  receiveRow->addWidget(label(this, QStringLiteral("Recibido por"), receiver_));
  receiveRow->addWidget(receiver_, 1);
  e->addLayout(receiveRow, 0, 1);
  e->addWidget(label(this, QStringLiteral("Vehículo"), vehicle_), 1, 0);
  auto* fleetRow = new QHBoxLayout;
  fleetRow->setSpacing(8);
  fleetRow->addWidget(vehicle_, 3);
  fleetRow->addWidget(label(this, QStringLiteral("Conductor"), driver_));
  fleetRow->addWidget(driver_, 2);
  e->addLayout(fleetRow, 1, 1);
  e->addWidget(label(this, QStringLiteral("Ayudante"), helper_), 2, 0);
  e->addWidget(helper_, 2, 1);
  e->setColumnMinimumWidth(0, ch * 13);
  e->setColumnStretch(1, 1);

  auto* docs = new QGroupBox(QStringLiteral("DOCUMENTOS QUE LLEVA EL CONDUCTOR"), this);
  auto* d = new QVBoxLayout(docs);
  d->setSpacing(4);
  for (QWidget* w : {static_cast<QWidget*>(original_), static_cast<QWidget*>(copy1_),
                     static_cast<QWidget*>(copy2_), static_cast<QWidget*>(all_)})
    d->addWidget(w);
  auto* side = new QVBoxLayout;
  side->addWidget(docs);
  auto* pickupBox = new QGroupBox(this);
  auto* pb = new QVBoxLayout(pickupBox);
  pb->addWidget(collects_);
  side->addWidget(pickupBox);
  side->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(delivery, 1);
  middle->addLayout(side);

  auto* lines = new QGroupBox(QStringLiteral("Productos del Pedido"), this);
  auto* l = new QVBoxLayout(lines);
  l->addWidget(grid_, 1);
  auto* lineButtons = new QHBoxLayout;
  for (QWidget* b : {static_cast<QWidget*>(register_), static_cast<QWidget*>(deliverAll_),
                     static_cast<QWidget*>(restoreAll_), static_cast<QWidget*>(restoreOne_)})
    lineButtons->addWidget(b);
  lineButtons->addStretch(1);
  l->addLayout(lineButtons);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save_);
  buttons->addWidget(print_);
  buttons->addWidget(undo_);
  buttons->addSpacing(16);
  buttons->addWidget(quit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(8);
  layout->addWidget(order);
  layout->addLayout(middle);
  layout->addWidget(lines, 1);
  layout->addLayout(buttons);

  QWidget* chain[] = {number_,  deliverTo_, phone_,     deliveryDate_, receiver_,   original_,
                      copy1_,   copy2_,     all_,       collects_,     vehicle_,    driver_,
                      helper_,  grid_,      register_,  deliverAll_,   restoreAll_, restoreOne_,
                      save_,    print_,     undo_,      quit_};
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

  number_->onEnter([this] { enterNumber(); });
  number_->onLeave([this] { return leaveNumber(); });
  auto enablesRegister = [this] {
    if (state_ == State::Entry) register_->setEnabled(true);
    return forms::Leave::proceed();
  };
  receiver_->onLeave(enablesRegister);
  deliveryDate_->onLeave(enablesRegister);
  for (QCheckBox* c : {static_cast<QCheckBox*>(original_), static_cast<QCheckBox*>(copy1_),
                       static_cast<QCheckBox*>(copy2_)})
    connect(c, &QCheckBox::clicked, this, [this] { docClicked(); });
  connect(all_, &QCheckBox::clicked, this, [this](bool on) {
    for (QCheckBox* c : {static_cast<QCheckBox*>(original_), static_cast<QCheckBox*>(copy1_),
                         static_cast<QCheckBox*>(copy2_)})
      c->setChecked(on);
  });
  connect(collects_, &QCheckBox::clicked, this, [this] { pickupClicked(); });

  grid_->setEnterButton(register_);
  forms::onEnter(grid_, [this] { rememberLine(grid_->currentRow()); });
  // The row comes with the signal: a row set from code reaches the table only after it.
  connect(grid_, &forms::Grid::currentRowChanged, this, [this](int row) { rememberLine(row); });
  register_->onClick([this] { registerQuantity(); });
  deliverAll_->onClick([this] { deliverAll(); });
  restoreAll_->onClick([this] { restoreAll(); });
  restoreOne_->onClick([this] { restoreProduct(); });
  save_->onClick([this] { save(); });
  print_->onClick([this] { print(); });
  undo_->onClick([this] { undo(); });
  quit_->onClick([this] { this->frame().exit(); });
}

void DeliveriesPage::fillPickers() {
  // The catalogue names come from this code only, never from the user.
  for (auto [picker, table] : {std::pair{vehicle_, "carros"}, std::pair{driver_, "chofer"}}) {
    query::Cursor c = engine_->query(std::string("SELECT codigo, nombre FROM ") + table + " ORDER BY nombre, codigo");
    std::vector<forms::Picker::Entry> entries;
    for (size_t r = 0; r < c.rowCount(); ++r)
      entries.push_back({c.value(r, 0), QString::fromStdString(c.value(r, 1).str())});
    picker->fill(entries);
  }
}

void DeliveriesPage::remakeWorkTable() {
  grid_->setSource(nullptr);
  rows_.reset();
  const std::filesystem::path file = tmpdp_.table->path();
  tmpdp_.table.reset();
  tmpdp_.table = xbase::Table::create(file, tmpdpFields());
  rows_ = std::make_unique<forms::TableSource>(*tmpdp_.table);
  grid_->setSource(rows_.get());
}

void DeliveriesPage::enterNumber() {
  state_ = State::Idle;
  remembered_.clear();
  common::emptyTable(*tmpdp_.table);
  showLines(-1);
  for (QLineEdit* e : {static_cast<QLineEdit*>(number_), static_cast<QLineEdit*>(date_),
                       static_cast<QLineEdit*>(clientNo_),
                       static_cast<QLineEdit*>(clientName_), static_cast<QLineEdit*>(deliverTo_),
                       static_cast<QLineEdit*>(phone_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(receiver_), static_cast<QLineEdit*>(nument_)})
    e->clear();
  deliveryDate_->setDate(forms::Clock::todayDate());
  for (QCheckBox* c : {static_cast<QCheckBox*>(original_), static_cast<QCheckBox*>(copy1_),
                       static_cast<QCheckBox*>(copy2_), static_cast<QCheckBox*>(all_),
                       static_cast<QCheckBox*>(collects_)})
    c->setChecked(false);
  for (QWidget* w : {static_cast<QWidget*>(date_), static_cast<QWidget*>(clientNo_),
                     static_cast<QWidget*>(clientName_),
                     static_cast<QWidget*>(address_), static_cast<QWidget*>(deliveryDate_),
                     static_cast<QWidget*>(receiver_), static_cast<QWidget*>(register_),
                     static_cast<QWidget*>(save_), static_cast<QWidget*>(print_),
                     static_cast<QWidget*>(deliverAll_), static_cast<QWidget*>(restoreAll_),
                     static_cast<QWidget*>(restoreOne_)})
    w->setEnabled(false);
}

forms::Leave DeliveriesPage::leaveNumber() {
  // Leaving for "Salir" or "Deshacer" gives the number up rather than loading it.
  QWidget* to = QApplication::focusWidget();
  if (to == quit_ || to == undo_) return forms::Leave::proceed();
  const std::string number = model::normalizeDocumentNumber(text(number_));
  number_->setText(QString::fromStdString(number));
  return load(number);
}

forms::Leave DeliveriesPage::load(const std::string& number) {
  Pedent& f = frame();
  xbase::Table& pedidos = f.table("PEDIDOS");
  pedidos.setOrder("pfactura");
  if (!pedidos.seek(xbase::Value(number), xbase::SeekMode::Exact)) {
    forms::prompter().error(kOrderMissing);
    return forms::Leave::stay();
  }
  if (!pedidos.lock()) {
    forms::prompter().error(kOrderInUse);
    return forms::Leave::stay();
  }
  date_->setDate(pedidos.get("FECHA").date());
  clientNo_->setValue(num(pedidos, "NUMCLI"));
  clientName_->setText(QString::fromStdString(text(pedidos, "NOMBRE")));
  clientName_->setCursorPosition(0);
  deliverTo_->setText(QString::fromStdString(text(pedidos, "ENTREGARA")));
  phone_->setText(QString::fromStdString(text(pedidos, "ENT_TEL")));
  address_->setText(QString::fromStdString(text(pedidos, "DIRECCION")));
  address_->setCursorPosition(0);
  deliveryDate_->setDate(forms::Clock::todayDate());
  number_->setEnabled(false);
  state_ = State::Held;

  remakeWorkTable();
  copyLines(number);
  if (common::rowCount(*tmpdp_.table) == 0) {
    forms::prompter().error(kOrderWithoutLines);
    undo_->setFocus(Qt::OtherFocusReason);
    return forms::Leave::to(undo_);
  }
  showLines();
  register_->setEnabled(false);
  f.setRegisterEnabled(false);
  int64_t pending = 0;
  for (tmpdp_.table->goTop(); !tmpdp_.table->eof(); tmpdp_.table->skip())
    pending += cents(num(*tmpdp_.table, "PORENTREGA"));
  showLines();
  if (pending == 0) {
    forms::prompter().error(kNothingPending);
    undo_->setFocus(Qt::OtherFocusReason);
    return forms::Leave::to(undo_);
  }
  vg_nument = model::nextDeliveryNumber(f.table("MENTREGA"));
  nument_->setText(QString::number(vg_nument));
  state_ = State::Entry;
  for (QWidget* w : {static_cast<QWidget*>(receiver_), static_cast<QWidget*>(deliverAll_),
                     static_cast<QWidget*>(restoreAll_), static_cast<QWidget*>(restoreOne_)})
    w->setEnabled(true);
  receiver_->setFocus(Qt::OtherFocusReason);
  return forms::Leave::to(receiver_);
}

void DeliveriesPage::copyLines(const std::string& number) {
  xbase::Table& lines = frame().table("DPEDIDOS");
  lines.setOrder("dpfactura");
  xbase::Table& work = *tmpdp_.table;
  for (bool at = lines.seek(xbase::Value(number), xbase::SeekMode::Exact); at && !lines.eof(); lines.skip()) {
    if (text(lines, "FACTURA") != number) break;
    const xbase::Value pending = lines.get("PORENTREGA");
    work.append({{"DESPROD", lines.get("DESPROD")},
                 {"CANTIDAD", lines.get("CANTIDAD")},
                 {"UNIDAD", lines.get("UNIDAD")},
                 {"ENTREGADO", lines.get("ENTREGADO")},
                 {"PORENTREGA", pending},
                 {"CODIGO", lines.get("CODIGO")},
                 {"ESTAENT", xbase::Value(0)},
                 {"SALDO", pending},
                 {"ENLACE", lines.get("ENLACE")},
                 {"PRECSIN5", lines.get("PRECSIN5")},
                 {"FACTOR", lines.get("FACTOR")}});
  }
  work.goTop();
}

void DeliveriesPage::showLines(int row) {
  tmpdp_.table->goTop();
  grid_->refresh();
  grid_->setCurrentRow(row >= 0 && row < rows_->rowCount() ? row : (row >= 0 && rows_->rowCount() > 0 ? 0 : -1));
}

void DeliveriesPage::rememberLine(int row) {
  if (state_ != State::Entry || row < 0 || row >= rows_->rowCount()) return;
  tmpdp_.table->go(rows_->recno(row));
  remembered_ = tmpdp_.table->get("ENLACE").str();
}

bool DeliveriesPage::pickup() const { return collects_->isChecked(); }

bool DeliveriesPage::checkBeforeQuantity() {
  if (deliveryDate_->isBlank()) {
    forms::prompter().error(QStringLiteral("INDIQUE LA FECHA DE LA ENTREGA POR FAVOR"));
    deliveryDate_->setEnabled(true);
    deliveryDate_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (trimmed(receiver_->text()).empty() && !pickup() && driver_->currentIndex() <= 0) {
    forms::prompter().error(QStringLiteral("INDIQUE QUIEN RECIBE LA ENTREGA POR FAVOR"));
    receiver_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  return true;
}

void DeliveriesPage::setQuantity(double estaent) {
  xbase::Table& t = *tmpdp_.table;
  t.replace({{"ESTAENT", xbase::Value(estaent)}, {"SALDO", xbase::Value(num(t, "PORENTREGA") - estaent)}});
}

void DeliveriesPage::registerQuantity() {
  if (state_ != State::Entry) return;
  if (!checkBeforeQuantity()) return;
  const int row = grid_->currentRow();
  if (row < 0) return;
  xbase::Table& t = *tmpdp_.table;
  t.go(rows_->recno(row));
  const double p_can = entregar(QString::fromStdString(text(t, "CODIGO")), QString::fromStdString(text(t, "DESPROD")),
                                num(t, "PORENTREGA"), num(t, "ESTAENT"), this);
  if (p_can > 0) {
    t.go(rows_->recno(row));
    setQuantity(p_can);
    save_->setEnabled(true);
  }
  showLines(row);
  grid_->setFocus(Qt::OtherFocusReason);
}

void DeliveriesPage::deliverAll() {
  if (state_ != State::Entry) return;
  const int row = grid_->currentRow();
  if (forms::prompter().ask(kAskDeliverAll)) {
    bool any = false;
    xbase::Table& t = *tmpdp_.table;
    for (t.goTop(); !t.eof(); t.skip()) {
      if (cents(num(t, "PORENTREGA")) <= 0) continue;
      setQuantity(num(t, "PORENTREGA"));
      any = true;
    }
    if (any) save_->setEnabled(true);
    else forms::prompter().error(kNoPendingProducts);
  }
  showLines(row);
  grid_->setFocus(Qt::OtherFocusReason);
}

void DeliveriesPage::restoreAll() {
  if (state_ != State::Entry) return;
  const int row = grid_->currentRow();
  if (forms::prompter().ask(kAskRestoreAll)) {
    bool any = false;
    xbase::Table& t = *tmpdp_.table;
    for (t.goTop(); !t.eof(); t.skip()) {
      if (cents(num(t, "PORENTREGA")) <= 0) continue;
      setQuantity(0);
      any = true;
    }
    if (any) save_->setEnabled(true);
    else forms::prompter().error(kNoPendingProducts);
  }
  showLines(row);
  grid_->setFocus(Qt::OtherFocusReason);
}

void DeliveriesPage::restoreProduct() {
  if (state_ != State::Entry) return;
  const int row = grid_->currentRow();
  if (remembered_.empty() || row < 0) {
    forms::prompter().error(kNoProductChosen);
    grid_->setFocus(Qt::OtherFocusReason);
    return;
  }
  xbase::Table& t = *tmpdp_.table;
  t.go(rows_->recno(row));
  if (cents(num(t, "PORENTREGA")) > 0) {
    if (!forms::prompter().ask(kAskRestoreOne)) return;
    t.go(rows_->recno(row));
    setQuantity(0);
  } else {
    forms::prompter().error(kProductNotPending);
  }
  showLines(row);
  remembered_.clear();
  grid_->setFocus(Qt::OtherFocusReason);
}

void DeliveriesPage::save() {
  if (state_ != State::Entry) return;
  xbase::Table& t = *tmpdp_.table;
  // The grid stands on the table's current row: the sum must leave it there.
  const int row = grid_->currentRow();
  int64_t total = 0;
  for (t.goTop(); !t.eof(); t.skip()) total += cents(num(t, "ESTAENT"));
  rows_->setCurrentRow(row);
  if (total == 0) {
    forms::prompter().error(QStringLiteral("NO SE HAN REGISTRADO ENTREGAS"), QStringLiteral("NO SE PUEDE GRABAR"));
    return;
  }
  if (deliveryDate_->isBlank()) {
    forms::prompter().error(QStringLiteral("DEBE INDICAR LA FECHA DE LA ENTREGA"));
    deliveryDate_->setEnabled(true);
    deliveryDate_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (trimmed(receiver_->text()).empty() && !pickup() && driver_->currentIndex() <= 0) {
    forms::prompter().error(QStringLiteral("POR FAVOR INDIQUE QUIEN RECIBE LA ENTREGA"));
    receiver_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!original_->isChecked() && !copy1_->isChecked() && !copy2_->isChecked()) {
    forms::prompter().error(QStringLiteral("DEBE INDICAR LOS DOCUMENTOS QUE LLEVA EL CONDUCTOR"));
    original_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!pickup()) {
    if (vehicle_->currentIndex() <= 0 || driver_->currentIndex() <= 0) {
      forms::prompter().error(QStringLiteral("DEBE INDICAR EL VEHICULO O EL CHOFER DE LA ENTREGA"));
      (vehicle_->currentIndex() <= 0 ? static_cast<QWidget*>(vehicle_) : driver_)->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (trimmed(helper_->text()).empty()) {
      forms::prompter().error(QStringLiteral("DEBE INDICAR EL NOMBRE DEL AYUDANTE"));
      helper_->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  if (!forms::prompter().ask(kAskSave)) return;
  store();
}

void DeliveriesPage::store() {
  Pedent& f = frame();
  shell::Session& s = f.session();
  const std::string number = text(number_);
  const std::string recibido = pickup() ? trimmed(receiver_->text()) : trimmed(driver_->name());
  vp_chof = trimmed(driver_->name());
  vp_car = trimmed(vehicle_->name());
  vp_ayud = trimmed(helper_->text());
  s.set("vp_chof", xbase::Value(vp_chof));
  s.set("vp_car", xbase::Value(vp_car));
  s.set("vp_ayud", xbase::Value(vp_ayud));
  const QDateTime now = forms::Clock::now();
  const xbase::Date today = dateOf(now.date());
  const std::string hora = now.time().toString(QStringLiteral("HH:mm:ss")).toStdString();
  const xbase::Date delivered = deliveryDate_->date();
  auto flag = [](const QCheckBox* c) { return xbase::Value(c->isChecked() ? 1 : 0); };

  // The number is taken and its row written under one lock: two stations never share one.
  vg_nument = model::appendDelivery(f.table("MENTREGA"),
                                    {{"NUMFAC", xbase::Value(number)},
                                     {"FECHA", xbase::Value(today)},
                                     {"HORA", xbase::Value(hora)},
                                     {"RECIBIDO", xbase::Value(recibido)},
                                     {"E_ORIGINAL", flag(original_)},
                                     {"E_COPIA1", flag(copy1_)},
                                     {"E_COPIA2", flag(copy2_)},
                                     {"R_ORIGINAL", xbase::Value(0)},
                                     {"R_COPIA1", xbase::Value(0)},
                                     {"R_COPIA2", xbase::Value(0)},
                                     {"CLIENTRET", flag(collects_)},
                                     {"CONDUCTOR", driver_->code()},
                                     {"VEHICULO", vehicle_->code()},
                                     {"AYUDANTE", xbase::Value(vp_ayud)},
                                     {"ENTREGARA", xbase::Value(trimmed(deliverTo_->text()))},
                                     {"ENT_TEL", xbase::Value(trimmed(phone_->text()))},
                                     {"USUARIO", xbase::Value(s.usuario)},
                                     {"GARITA", xbase::Value(s.vp_garita)}});
  nument_->setText(QString::number(vg_nument));
  s.set("vg_nument", xbase::Value(vg_nument));

  xbase::Table& work = *tmpdp_.table;
  xbase::Table& lines = f.table("DPEDIDOS");
  xbase::Table& entregas = f.table("ENTREGAS");
  tot_linef = 0;
  for (work.goTop(); !work.eof(); work.skip()) {
    ++tot_linef;
    const double estaent = num(work, "ESTAENT");
    if (cents(estaent) == 0) continue;
    const xbase::Value enlace = work.get("ENLACE");
    lines.setOrder("DPENLACE");
    if (!lines.seek(enlace, xbase::SeekMode::Exact)) {
      forms::prompter().error(kOrderLineMissing);
      continue;
    }
    shell::netok(lines);
    lines.replace({{"ENTREGADO", xbase::Value(num(lines, "ENTREGADO") + estaent)},
                   {"PORENTREGA", xbase::Value(num(lines, "PORENTREGA") - estaent)}});
    const xbase::Value linea = lines.get("LINEA");
    lines.unlock(lines.recno());
    entregas.append({{"FECHA", xbase::Value(delivered)},
                     {"FACTURA", xbase::Value(number)},
                     {"LINEA", linea},
                     {"CODIGO", work.get("CODIGO")},
                     {"CANTIDAD", xbase::Value(estaent)},
                     {"ENLACE", enlace},
                     {"FECHASIS", xbase::Value(today)},
                     {"HORASIS", xbase::Value(hora)},
                     {"USUARIO", xbase::Value(s.usuario)},
                     {"EXPLICA", xbase::Value(recibido)},
                     {"NUMENT", xbase::Value(vg_nument)}});
  }
  work.goTop();
  s.set("tot_linef", xbase::Value(tot_linef));
  releaseLocks();
  state_ = State::Saved;
  for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(register_),
                     static_cast<QWidget*>(deliverAll_), static_cast<QWidget*>(restoreAll_),
                     static_cast<QWidget*>(restoreOne_)})
    w->setEnabled(false);
  print_->setEnabled(true);
  showLines();
  if (!pickup() && forms::prompter().ask(kAskDeparture)) shell::openArea("formsalcarr", s, this);
  print_->setFocus(Qt::OtherFocusReason);
}

void DeliveriesPage::print() {
  if (state_ != State::Saved) return;
  shell::Session& s = frame().session();
  VoucherInputs in;
  takeGlobals(in, s);
  in.vg_nument = vg_nument;
  in.tot_linef = tot_linef;
  in.vr_ped = text(number_);
  in.vr_fec = deliveryDate_->date();
  in.vr_cli = text(clientName_);
  in.vr_ent = text(deliverTo_);
  in.vr_enttel = text(phone_);
  in.vr_dir = text(address_);
  in.vr_recpor = pickup() ? trimmed(receiver_->text()) : trimmed(driver_->name());
  in.vp_chof = vp_chof;
  in.vp_car = vp_car;
  in.vp_ayud = vp_ayud;
  // What the layouts and the other windows read by name.
  s.set("vr_ped", xbase::Value(in.vr_ped));
  s.set("vr_fec", xbase::Value(in.vr_fec));
  s.set("vr_cli", xbase::Value(in.vr_cli));
  s.set("vr_ent", xbase::Value(in.vr_ent));
  s.set("vr_enttel", xbase::Value(in.vr_enttel));
  s.set("vr_dir", xbase::Value(in.vr_dir));
  s.set("vr_recpor", xbase::Value(in.vr_recpor));
  imprimir(std::move(in), *tmpdp_.table, this);
  showLines();
  print_->setFocus(Qt::OtherFocusReason);
}

void DeliveriesPage::undo() {
  releaseLocks();
  frame().setRegisterEnabled(true);
  number_->clear();
  number_->setEnabled(true);
  vehicle_->setCurrentIndex(vehicle_->count() > 0 ? 0 : -1);
  driver_->setCurrentIndex(driver_->count() > 0 ? 0 : -1);
  helper_->clear();
  enterNumber();
  number_->setFocus(Qt::OtherFocusReason);
}

void DeliveriesPage::releaseLocks() {
  xbase::Workspace& ws = frame().tables();
  for (const char* alias : {"PEDIDOS", "DPEDIDOS"})
    if (xbase::Table* t = ws.find(alias)) t->unlockAll();
}

void DeliveriesPage::docClicked() {
  all_->setChecked(original_->isChecked() && copy1_->isChecked() && copy2_->isChecked());
}

void DeliveriesPage::pickupClicked() {
  docClicked();
  receiver_->setText(kClientCollects);
}

PedentPage* makeDeliveriesPage(Pedent& frame) { return new DeliveriesPage(frame); }

}  // namespace orders
