#include "returns/transfer.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "forms/rows.h"
#include "model/numbers.h"
#include "common/keyed_rows.h"
#include "common/widgets.h"
#include "query/engine.h"
#include "shell/areas.h"
#include "shell/netok.h"
#include "shell/session.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace returns {
namespace {

const char* const kState[] = {"nreg_p1", "nreg_p2", "nreg_en", "cant_en", "v_cprod", "v_nfac"};

using model::rtrim;

QString text(const xbase::Table& t, const char* field) { return QString::fromStdString(rtrim(t.get(field).str())); }

double number(const shell::Session& s, const char* name) {
  auto v = s.get(name);
  return v && v->type() == xbase::Type::Numeric ? v->num() : 0;
}

std::string textOf(const shell::Session& s, const char* name) {
  auto v = s.get(name);
  return v && v->type() == xbase::Type::Character ? rtrim(v->str()) : std::string();
}

double cents(double v) { return std::round(v * 100) / 100; }

xbase::Table& opened(shell::Session& s, const char* alias) {
  xbase::Table* t = s.tables.find(alias);
  if (!t) throw xbase::Error(xbase::kAliasNotFound, std::string("Table ") + alias + " is not open");
  return *t;
}

void readableWhenDisabled(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
  w->setPalette(p);
}

forms::WindowOptions pickerOptions() {
  forms::WindowOptions o;
  o.closeBox = false;
  return o;
}

forms::WindowOptions windowOptions() {
  forms::WindowOptions o;
  o.placement = forms::WindowOptions::Placement::Maximised;
  return o;
}

// "hh:mm:ss" of the clock.
std::string clockText(xbase::DateTime t) {
  const int secs = t.ms / 1000;
  char b[16];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", secs / 3600 % 24, secs / 60 % 60, secs % 60);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- pickers

LinePicker::LinePicker(shell::Session& s, Kind kind, const std::string& number, QWidget* parent)
    : forms::Window(kind == Kind::Origin ? QStringLiteral("Productos de la Factura Indicada")
                                         : QStringLiteral("Detalle del producto indicado en la factura"),
                    pickerOptions(), parent) {
  setObjectName(kind == Kind::Origin ? QStringLiteral("transfe1") : QStringLiteral("transfe2"));
  rows_ = std::make_unique<common::KeyedRows>(opened(s, "DPEDIDOS").path(), "dpfactura");
  rows_->setKey(number);

  const int ch = fontMetrics().averageCharWidth();
  const QFontMetrics fm = fontMetrics();
  auto fit = [&fm](const QString& sample) { return fm.horizontalAdvance(sample) + 24; };
  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  grid_->setColumns({{QStringLiteral("Producto"), "DESPROD", ch * 46},
                     {QStringLiteral("Codigo"), "CODIGO", fit(QStringLiteral("000-000000"))},
                     {QStringLiteral("Pedido"), "CANTIDAD", fit(QStringLiteral("9,999,999.99"))},
                     {QStringLiteral("Entregado"), "ENTREGADO", fit(QStringLiteral("9,999,999.99"))},
                     {QStringLiteral("Por Entregar"), "PORENTREGA", fit(QStringLiteral("9,999,999.99"))}});
  grid_->setSource(rows_.get());
  grid_->setMinimumHeight(fontMetrics().height() * 12);

  auto* take = common::button(this, "cmdSeleccionar", QStringLiteral("\\<Seleccionar"));
  auto* cancel = common::button(this, "cmdCancelar", QStringLiteral("\\<Cancelar"));
  grid_->setEnterButton(take);
  take->onClick([this] {
    const int row = rows_->currentRow();
    if (row >= 0 && row < rows_->rowCount()) {
      record_ = rows_->recno(row);
      code_ = rtrim(rows_->value(row, "CODIGO").str());
    }
    finish(Accepted);
  });
  cancel->onClick([this] {
    record_ = 0;
    code_.clear();
    finish(Rejected);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(take);
  buttons->addWidget(cancel);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 12, 12, 12);
  v->addWidget(grid_, 1);
  v->addLayout(buttons);
  setTabOrder(grid_, take);
  setTabOrder(take, cancel);
  // Wide enough for every column without scrolling.
  resize(ch * 46 + fit(QStringLiteral("000-000000")) + 3 * fit(QStringLiteral("9,999,999.99")) + 80,
         fontMetrics().height() * 20);
  setFocusProxy(grid_);
}

LinePicker::~LinePicker() { grid_->setSource(nullptr); }

int LinePicker::lineCount() const { return rows_->rowCount(); }

void transfe1(shell::Session& s, QWidget* parent) {
  LinePicker p(s, LinePicker::Kind::Origin, textOf(s, "vt_nfac"), parent);
  s.set("nreg_p1", xbase::Value(0.0));
  if (p.lineCount() == 0) {
    forms::prompter().error(kNoOrderLines);
    return;
  }
  forms::dialogs().run(p);
  s.set("nreg_p1", xbase::Value(double(p.chosenRecord())));
  if (p.chosenRecord()) s.set("v_cprod", xbase::Value(p.chosenCode()));
}

void transfe2(shell::Session& s, QWidget* parent) {
  LinePicker p(s, LinePicker::Kind::Destination, textOf(s, "v_nfac"), parent);
  s.set("nreg_p2", xbase::Value(0.0));
  if (p.lineCount() == 0) {
    forms::prompter().error(kNoOrderLines);
    return;
  }
  forms::dialogs().run(p);
  s.set("nreg_p2", xbase::Value(double(p.chosenRecord())));
}

// ---------------------------------------------------------------- window

Transfer::Transfer(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Transferencia de Entregas"), windowOptions(), parent), s_(s) {
  setObjectName(QStringLiteral("transfer"));
  const auto data = xbase::Workspace::localPath(s_.datapath_);
  for (auto [alias, tag] :
       {std::pair{"PEDIDOS", "pfactura"}, std::pair{"DPEDIDOS", "dpfactura"}, std::pair{"ENTREGAS", ""}}) {
    xbase::Table* t = s_.tables.find(alias);
    if (!t) t = &s_.tables.open(data, alias);
    if (*tag) t->setOrder(tag);
  }
  for (const char* name : kState) s_.set(name, name[0] == 'v' ? xbase::Value("") : xbase::Value(0.0));

  const int ch = fontMetrics().averageCharWidth();
  from_ = makeSide(QStringLiteral("D E:"), "1");
  to_ = makeSide(QStringLiteral("A:"), "2");
  product_ = new forms::TextBox(this);
  product_->setObjectName(QStringLiteral("txtProducto"));
  product_->setFixedWidth(ch * 14);
  common::displayOnly(product_);
  readableWhenDisabled(product_);
  choose_ = common::button(this, "cmdEscojer", QStringLiteral("\\<Escojer"));
  {
    auto* g = static_cast<QGridLayout*>(from_.frame->layout());
    auto* row = new QHBoxLayout;
    row->addWidget(product_);
    row->addWidget(choose_);
    row->addStretch(1);
    auto* l = new QLabel(QStringLiteral("Producto"), from_.frame);
    l->setBuddy(product_);
    g->addWidget(l, 4, 0);
    g->addLayout(row, 4, 1);
  }

  list_ = std::make_unique<forms::MemorySource>(
      std::vector<std::string>{"FECHA", "CANTIDAD", "EXPLICA", "FECHASIS", "HORASIS", "USUARIO", "RECNO"}, false);
  const QFontMetrics fm = fontMetrics();
  auto fit = [&fm](const QString& sample) { return fm.horizontalAdvance(sample) + 24; };
  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("grdEntregas"));
  grid_->setColumns({{QStringLiteral("Fecha"), "FECHA", fit(QStringLiteral("00/00/0000"))},
                     {QStringLiteral("Cant. Entregada"), "CANTIDAD", fit(QStringLiteral("Cant. Entregada")), false,
                      false, 2},
                     {QStringLiteral("Recibido por"), "EXPLICA", ch * 40},
                     {QStringLiteral("Fecha-Registro"), "FECHASIS", fit(QStringLiteral("Fecha-Registro"))},
                     {QStringLiteral("Hora-Registro"), "HORASIS", fit(QStringLiteral("Hora-Registro"))},
                     {QStringLiteral("Usuario"), "USUARIO", ch * 14}});
  grid_->setSource(list_.get());
  select_ = common::button(this, "cmdSeleccionar", QStringLiteral("\\<Seleccionar"));
  undoFrom_ = common::button(this, "cmdDeshacer1", QStringLiteral("\\<Deshacer"));
  grid_->setEnterButton(select_);

  quantity_ = new forms::NumberBox(QStringLiteral("9,999,999.99"), this);
  quantity_->setObjectName(QStringLiteral("txtCantidad"));
  quantity_->setFixedWidth(ch * 16);
  quantity_->setAlignment(Qt::AlignRight);
  save_ = common::button(this, "cmdGrabar", QStringLiteral("\\<Grabar"));
  undoTo_ = common::button(this, "cmdDeshacer2", QStringLiteral("Des\\<hacer"));
  {
    auto* g = static_cast<QGridLayout*>(to_.frame->layout());
    auto* row = new QHBoxLayout;
    row->addWidget(quantity_);
    row->addWidget(save_);
    row->addWidget(undoTo_);
    row->addStretch(1);
    auto* l = new QLabel(QStringLiteral("CANTIDAD"), to_.frame);
    l->setBuddy(quantity_);
    g->addWidget(l, 4, 0);
    g->addLayout(row, 4, 1);
  }
  quit_ = common::button(this, "cmdSalir", QStringLiteral("S\\<ALIR"));

  auto* listFrame = new QGroupBox(QStringLiteral("ENTREGAS EFECTUADAS"), this);
  auto* lv = new QVBoxLayout(listFrame);
  lv->addWidget(grid_, 1);
  auto* lb = new QHBoxLayout;
  lb->addStretch(1);
  lb->addWidget(select_);
  lb->addWidget(undoFrom_);
  lv->addLayout(lb);

  auto* sides = new QHBoxLayout;
  sides->addWidget(from_.frame, 1);
  sides->addWidget(to_.frame, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(quit_);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 10, 10, 10);
  v->setSpacing(8);
  v->addLayout(sides);
  v->addWidget(listFrame, 1);
  v->addLayout(bottom);
  resize(1000, 700);

  QWidget* order[] = {from_.number, choose_, grid_, select_, undoFrom_, to_.number, quantity_, save_, undoTo_, quit_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  from_.number->onEnter([this] { clearWindow(); });
  from_.number->onLeave([this] { return leaveOrigin(); });
  choose_->onClick([this] { choose(); });
  select_->onClick([this] { select(); });
  undoFrom_->onClick([this] { undoOrigin(); });
  to_.number->onEnter([this] { enterDestination(); });
  to_.number->onLeave([this] { return leaveDestination(); });
  forms::onEnter(quantity_, [this] { save_->setEnabled(true); });
  // A mouse click or hot key on "Grabar" is checked as the quantity is left, so a
  // refusal also drops the press; Tab reaches "Grabar" and is checked on its entry.
  quantity_->onLeave([this] {
    if (QApplication::focusWidget() != save_ || quantityFits()) return forms::Leave::proceed();
    return forms::Leave::stay();
  });
  forms::onEnter(save_, [this] { enterSave(); });
  save_->onClick([this] { save(); });
  undoTo_->onClick([this] { undoDestination(); });
  quit_->onClick([this] { finish(Accepted); });
  clearWindow();
  setFocusProxy(from_.number);
}

Transfer::~Transfer() {
  grid_->setSource(nullptr);
  release();
}

Transfer::Side Transfer::makeSide(const QString& title, const char* suffix) {
  const int ch = fontMetrics().averageCharWidth();
  Side side;
  side.frame = new QGroupBox(title, this);
  side.frame->setObjectName(QStringLiteral("fra") + QLatin1String(suffix));
  side.number = common::textBox(side.frame, (std::string("txtFactura") + suffix).c_str(), 8, 12);
  side.number->setFixedWidth(ch * 13);
  side.date = new forms::DateBox(side.frame);
  side.date->setObjectName(QStringLiteral("txtFecha") + QLatin1String(suffix));
  side.date->setFixedWidth(ch * 14);
  side.name = new forms::TextBox(side.frame);
  side.name->setObjectName(QStringLiteral("txtNombre") + QLatin1String(suffix));
  side.deliverTo = new forms::TextBox(side.frame);
  side.deliverTo->setObjectName(QStringLiteral("txtEntregara") + QLatin1String(suffix));
  side.address = new forms::TextBox(side.frame);
  side.address->setObjectName(QStringLiteral("txtDireccion") + QLatin1String(suffix));
  for (QLineEdit* e : {static_cast<QLineEdit*>(side.date), static_cast<QLineEdit*>(side.name),
                       static_cast<QLineEdit*>(side.deliverTo), static_cast<QLineEdit*>(side.address)}) {
    common::displayOnly(e);
    readableWhenDisabled(e);
    e->setEnabled(false);
  }
  auto* g = new QGridLayout(side.frame);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(6);
  auto label = [&](const QString& s, QWidget* buddy, int row) {
    auto* l = new QLabel(s, side.frame);
    l->setBuddy(buddy);
    g->addWidget(l, row, 0);
  };
  label(QStringLiteral("# Factura"), side.number, 0);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(side.number);
  numberRow->addSpacing(ch * 3);
  auto* dl = new QLabel(QStringLiteral("Fecha"), side.frame);
  dl->setBuddy(side.date);
  numberRow->addWidget(dl);
  numberRow->addWidget(side.date);
  numberRow->addStretch(1);
  g->addLayout(numberRow, 0, 1);
  label(QStringLiteral("Cliente/Distrib."), side.name, 1);
  g->addWidget(side.name, 1, 1);
  label(QStringLiteral("Entregar a"), side.deliverTo, 2);
  g->addWidget(side.deliverTo, 2, 1);
  label(QStringLiteral("Dirección"), side.address, 3);
  g->addWidget(side.address, 3, 1);
  g->setColumnMinimumWidth(0, ch * 15);
  g->setColumnStretch(1, 1);
  return side;
}

void Transfer::empty(Side& side) {
  side.date->setDate(xbase::Date{});
  side.name->clear();
  side.deliverTo->clear();
  side.address->clear();
}

void Transfer::fill(Side& side, bool withNumber) {
  const xbase::Table& pedidos = opened(s_, "PEDIDOS");
  if (withNumber) side.number->setText(text(pedidos, "FACTURA"));
  side.date->setDate(pedidos.get("FECHA").date());
  side.name->setText(text(pedidos, "NOMBRE"));
  side.deliverTo->setText(text(pedidos, "ENTREGARA"));
  side.address->setText(text(pedidos, "DIRECCION"));
}

void Transfer::clearWindow(bool keepNumber) {
  if (!keepNumber) from_.number->clear();
  empty(from_);
  empty(to_);
  to_.number->clear();
  product_->clear();
  quantity_->setValue(0);
  list_->clear();
  list_->setCurrentRow(-1);
  grid_->refresh();
  for (QWidget* w : {static_cast<QWidget*>(choose_), static_cast<QWidget*>(product_), static_cast<QWidget*>(grid_),
                     static_cast<QWidget*>(select_), static_cast<QWidget*>(undoFrom_),
                     static_cast<QWidget*>(to_.number), static_cast<QWidget*>(quantity_),
                     static_cast<QWidget*>(save_), static_cast<QWidget*>(undoTo_)})
    w->setEnabled(false);
  from_.number->setEnabled(true);
  for (const char* name : kState) s_.set(name, name[0] == 'v' ? xbase::Value("") : xbase::Value(0.0));
}

forms::Leave Transfer::leaveOrigin() {
  if (QApplication::focusWidget() == quit_) return forms::Leave::proceed();
  const std::string n = model::normalizeDocumentNumber(model::trimBlanks(from_.number->text().toStdString()));
  from_.number->setText(QString::fromStdString(n));
  xbase::Table& pedidos = opened(s_, "PEDIDOS");
  pedidos.setOrder("pfactura");
  if (!pedidos.seek(xbase::Value(n), xbase::SeekMode::Exact)) {
    forms::prompter().error(kOrderMissing);
    clearWindow(true);  // the number not found stays in sight
    return forms::Leave::stay();
  }
  fill(from_, true);
  choose_->setEnabled(true);
  return forms::Leave::to(choose_);
}

void Transfer::choose() {
  s_.set("v_cprod", xbase::Value(""));
  s_.set("vt_nfac", xbase::Value(from_.number->text().toStdString()));
  transfe1(s_, this);
  s_.release("vt_nfac");
  const std::string code = textOf(s_, "v_cprod");
  if (code.empty()) {
    from_.number->setFocus(Qt::OtherFocusReason);
    clearWindow();
    return;
  }
  product_->setText(QString::fromStdString(code));
  listRows();
}

void Transfer::listRows() {
  const std::string code = textOf(s_, "v_cprod");
  if (code.empty()) {
    choose_->setFocus(Qt::OtherFocusReason);
    return;
  }
  choose_->setEnabled(false);
  query::Engine engine(s_.tables);
  const query::Cursor rows = engine.query(
      "SELECT fecha, cantidad, explica, fechasis, horasis, usuario, _recno FROM ENTREGAS "
      "WHERE teq(factura, ?1) AND teq(codigo, ?2) ORDER BY _recno",
      {xbase::Value(from_.number->text().toStdString()), xbase::Value(code)});
  list_->clear();
  for (size_t r = 0; r < rows.rowCount(); ++r) {
    std::vector<xbase::Value> row;
    for (int c = 0; c < 7; ++c) row.push_back(rows.value(r, c));
    list_->append(std::move(row));
  }
  list_->setCurrentRow(list_->rowCount() > 0 ? 0 : -1);
  grid_->refresh();
  if (list_->rowCount() == 0) {
    forms::prompter().error(kNoDeliveries);
    choose_->setEnabled(true);
    choose_->setFocus(Qt::OtherFocusReason);
    return;
  }
  from_.number->setEnabled(false);
  product_->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(select_), static_cast<QWidget*>(undoFrom_)})
    w->setEnabled(true);
  grid_->setFocus(Qt::OtherFocusReason);
}

void Transfer::select() {
  const int row = list_->currentRow();
  if (row < 0 || row >= list_->rowCount()) return;
  s_.set("nreg_en", xbase::Value(list_->value(row, "RECNO").num()));
  s_.set("cant_en", list_->value(row, "CANTIDAD"));
  // A new row starts the destination over, so a save never writes a line chosen for another number.
  s_.set("nreg_p2", xbase::Value(0.0));
  empty(to_);
  save_->setEnabled(false);
  to_.number->clear();
  to_.number->setEnabled(true);
  quantity_->setValue(list_->value(row, "CANTIDAD").num());
  to_.number->setFocus(Qt::OtherFocusReason);
}

void Transfer::enterDestination() {
  quantity_->setEnabled(false);
  save_->setEnabled(false);
  undoTo_->setEnabled(true);
}

forms::Leave Transfer::leaveDestination() {
  QWidget* to = QApplication::focusWidget();
  if (to == quit_ || to == undoTo_ || to == undoFrom_) return forms::Leave::proceed();
  const std::string n = model::normalizeDocumentNumber(model::trimBlanks(to_.number->text().toStdString()));
  to_.number->setText(QString::fromStdString(n));
  xbase::Table& pedidos = opened(s_, "PEDIDOS");
  pedidos.setOrder("pfactura");
  if (!pedidos.seek(xbase::Value(n), xbase::SeekMode::Exact)) {
    forms::prompter().error(kOrderMissing);
    return forms::Leave::stay();
  }
  s_.set("nreg_p2", xbase::Value(0.0));
  s_.set("v_nfac", xbase::Value(n));
  transfe2(s_, this);
  if (number(s_, "nreg_p2") == 0) return forms::Leave::stay();
  pedidos.seek(xbase::Value(n), xbase::SeekMode::Exact);
  fill(to_, false);
  quantity_->setEnabled(true);
  save_->setEnabled(true);  // as the quantity's entry does, should the focus come back without one
  return forms::Leave::to(quantity_);
}

bool Transfer::quantityFits() {
  if (cents(quantity_->value()) > cents(number(s_, "cant_en"))) {
    forms::prompter().error(kTooMuch);
    quantity_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  return true;
}

void Transfer::enterSave() { quantityFits(); }

void Transfer::save() {
  if (!quantityFits()) return;
  const double q = cents(quantity_->value());
  const auto p1 = uint32_t(number(s_, "nreg_p1"));
  const auto p2 = uint32_t(number(s_, "nreg_p2"));
  const auto en = uint32_t(number(s_, "nreg_en"));
  if (!p1 || !p2 || !en) return;
  if (q <= 0) {
    forms::prompter().error(kNothingToMove);
    quantity_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // No balance may go below zero: the chosen row may belong to another line of the
  // origin, and the destination line may have less pending than the quantity.
  xbase::Table& lines = opened(s_, "DPEDIDOS");
  if (p1 != p2) {
    lines.go(p1);
    if (q > cents(lines.get("ENTREGADO").num())) {
      forms::prompter().error(kOriginShort);
      quantity_->setFocus(Qt::OtherFocusReason);
      return;
    }
    lines.go(p2);
    if (q > cents(lines.get("PORENTREGA").num())) {
      forms::prompter().error(kDestinationShort);
      quantity_->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  if (!forms::prompter().ask(kAskSave)) return;

  const std::string origin = from_.number->text().toStdString();
  const std::string destination = to_.number->text().toStdString();
  {
    forms::Notice notice(kSaving);
    auto change = [](xbase::Table& t, uint32_t rec, double deliveredBy) {
      t.go(rec);
      shell::netok(t);
      t.replace({{"ENTREGADO", xbase::Value(cents(t.get("ENTREGADO").num() + deliveredBy))},
                 {"PORENTREGA", xbase::Value(cents(t.get("PORENTREGA").num() - deliveredBy))}});
      t.unlock(rec);
    };
    change(lines, p1, -q);

    xbase::Table& entregas = opened(s_, "ENTREGAS");
    entregas.go(en);
    shell::netok(entregas);
    const double left = cents(entregas.get("CANTIDAD").num() - q);
    if (left == 0)
      entregas.markDeleted();
    else
      entregas.set("CANTIDAD", xbase::Value(left));
    entregas.unlock(en);

    change(lines, p2, q);
    lines.go(p2);
    const xbase::Value link = lines.get("ENLACE");

    const xbase::DateTime now = xbase::now();
    const xbase::Date today{now.jd};
    entregas.append({{"FACTURA", xbase::Value(destination)},
                     {"FECHA", xbase::Value(today)},
                     {"CODIGO", xbase::Value(textOf(s_, "v_cprod"))},
                     {"CANTIDAD", xbase::Value(q)},
                     {"EXPLICA", xbase::Value("TRANSFER. DE " + origin + " A: " + destination)},
                     {"FECHASIS", xbase::Value(today)},
                     {"HORASIS", xbase::Value(clockText(now))},
                     {"USUARIO", xbase::Value(s_.usuario)},
                     {"ENLACE", link}});
  }
  forms::prompter().error(kDone, kDoneTitle);
  from_.number->setEnabled(true);
  from_.number->setFocus(Qt::OtherFocusReason);
  clearWindow();
}

void Transfer::undoOrigin() {
  from_.number->setEnabled(true);
  from_.number->setFocus(Qt::OtherFocusReason);
  clearWindow();
}

void Transfer::undoDestination() {
  to_.number->clear();
  empty(to_);
  quantity_->setValue(0);
  s_.set("nreg_p2", xbase::Value(0.0));
  grid_->setFocus(Qt::OtherFocusReason);
  for (QWidget* w : {static_cast<QWidget*>(to_.number), static_cast<QWidget*>(quantity_),
                     static_cast<QWidget*>(save_), static_cast<QWidget*>(undoTo_)})
    w->setEnabled(false);
}

void Transfer::release() {
  if (released_) return;
  released_ = true;
  for (const char* name : kState) s_.release(name);
  s_.tables.closeAll();
}

void Transfer::done(int r) {
  release();
  forms::Window::done(r);
}

void openTransfer(shell::Session& s, QWidget* from) {
  Transfer w(s, from);
  forms::dialogs().run(w);
}

void registerTransferAreas() { shell::registerArea("transfer", openTransfer); }

}  // namespace returns
