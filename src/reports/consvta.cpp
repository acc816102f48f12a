#include "reports/consvta.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "common/widgets.h"
#include "forms/application.h"
#include "forms/clock.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "model/numbers.h"
#include "shell/areas.h"
#include "shell/lookups.h"
#include "shell/session.h"
#include "xbase/table.h"

namespace reports {
namespace {

const QString kNothing = QStringLiteral("NO SE ENCONTRO INFORMACION");

forms::WindowOptions noCloseBox() {
  forms::WindowOptions o;
  o.closeBox = false;
  return o;
}

forms::Button* button(const char* name, const QString& caption) {
  auto* b = new forms::Button(caption);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setMinimumWidth(104);
  return b;
}

forms::DateBox* dateBox(const char* name) {
  auto* d = new forms::DateBox;
  d->setObjectName(QString::fromLatin1(name));
  d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
  return d;
}

QLineEdit* shownOnly(const char* name, int chars) {
  auto* e = new QLineEdit;
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('M')) * chars);
  return e;
}

std::string trimmed(const xbase::Value& v) {
  std::string s = v.isNull() ? std::string() : v.str();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The work table's rows as the layout reads them: in the table's order, through its filter.
}  // namespace

// ---------------------------------------------------------------- the menu

forms::ShortcutMenu* makeMenucons(shell::Session& s, QWidget* from) {
  auto* menu = new forms::ShortcutMenu(from);
  menu->setObjectName(QStringLiteral("menucons"));
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  shell::Session* session = &s;
  const auto entry = [menu, session, from](const QString& text, const char* window) {
    menu->addItem(text, [session, from, window] {
      // The window opens once the menu has closed and gone.
      QTimer::singleShot(0, qApp, [session, from, window] {
        forms::guarded([&] { shell::openArea(window, *session, from); });
      });
    });
  };
  entry(QStringLiteral("\\<1. Entregas por Distribuidor o Producto"), "consvta");
  menu->addSeparator();
  entry(QStringLiteral("\\<2. Entregas Diarias"), "consvta2");
  return menu;
}

// ------------------------------------------------------------- both windows

DeliveredWindow::DeliveredWindow(shell::Session& s, const QString& title, const char* name, QWidget* parent)
    : forms::Window(title, noCloseBox(), parent), s_(s), engine_(s.tables) {
  setObjectName(QString::fromLatin1(name));
  for (const char* t : {"PRODUCTO", "CLIENTES", "PEDIDOS", "ENTREGAS"}) s_.tables.use(t);
  folder_ = xbase::Workspace::localPath(s_.tmppath_);
  work_ = shell::uniqueWorkName(folder_);

  from_ = dateBox("txtDesde");
  to_ = dateBox("txtHasta");
  accept_ = button("cmdAceptar", QStringLiteral("Aceptar"));
  preview_ = button("cmdVista", QStringLiteral("Vista Prelim."));
  print_ = button("cmdImprimir", QStringLiteral("Imprimir"));
  again_ = button("cmdOtra", QStringLiteral("Otra Consulta"));
  exit_ = button("cmdSalir", QStringLiteral("Salir"));
  from_->setDate(forms::Clock::todayDate());
  to_->setDate(forms::Clock::todayDate());
}

void DeliveredWindow::connectButtons() {
  accept_->onClick([this] { run(); });
  preview_->onClick([this] { show(common::Output::Preview); });
  print_->onClick([this] { show(common::Output::Printer); });
  again_->onClick([this] {
    lockInputs(false);
    from_->setFocus(Qt::OtherFocusReason);
  });
  exit_->onClick([this] { finish(Accepted); });
}

bool DeliveredWindow::settlePeriod() {
  if (from_->isBlank() && to_->isBlank()) {
    forms::prompter().error(QStringLiteral("INDIQUE EL RANGO"));
    from_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (from_->isBlank()) from_->setDate(to_->date());
  if (to_->isBlank()) to_->setDate(from_->date());
  return true;
}

std::string DeliveredWindow::sourceRows() {
  return " FROM ENTREGAS e JOIN PEDIDOS p ON p.factura = e.factura JOIN PRODUCTO pr ON pr.codigo = e.codigo"
         " WHERE e.fecha BETWEEN ?1 AND ?2";
}

query::Params DeliveredWindow::periodParams() const {
  return {xbase::Value(from_->date()), xbase::Value(to_->date())};
}

xbase::Table& DeliveredWindow::writeWork(const std::string& sql) {
  return engine_.intoTable(sql, periodParams(), folder_, work_);
}

void DeliveredWindow::lockInputs(bool locked) {
  for (QWidget* w : inputs()) w->setEnabled(!locked);
}

report::Variables DeliveredWindow::header() const {
  return {{"vr_fech1", xbase::Value(from_->date())}, {"vr_fech2", xbase::Value(to_->date())}};
}

void DeliveredWindow::show(common::Output out) {
  const auto [layout, order] = layoutAndOrder();
  if (layout.empty() || !present_) {
    forms::prompter().error(QStringLiteral("ESPECIFIQUE LOS DATOS Y ELIJA EL BOTON ACEPTAR"),
                            QStringLiteral("NO HAY INFORMACION PARA MOSTRAR"));
    return;
  }
  xbase::Table& t = s_.tables.use(work_);
  t.setOrder(order);
  const auto rows = common::tableRows(t);
  const report::Variables vars = header();
  for (const auto& [name, value] : vars) s_.set(name, value);
  common::printLayout(s_, layout, *rows, vars, out, report::Eject::None, this);
  for (const auto& kv : vars) s_.release(kv.first);
}

// ------------------------------------------------------------------ consvta

ConsvtaWindow::ConsvtaWindow(shell::Session& s, QWidget* parent)
    : DeliveredWindow(s, QStringLiteral("Consulta de Entregas por Producto y Distribuidor"), "consvta", parent) {
  product_ = new forms::TextBox;
  product_->setObjectName(QStringLiteral("txtProducto"));
  product_->setLimit(10).setCapitals().setSelectOnEntry();
  product_->setFixedWidth(product_->fontMetrics().horizontalAdvance(QStringLiteral("000-0000000")) + 16);
  productName_ = shownOnly("txtDescrip", 30);
  client_ = new forms::NumberBox(QStringLiteral("99999999"));
  client_->setObjectName(QStringLiteral("txtCliente"));
  client_->setSelectOnEntry();
  client_->setFixedWidth(product_->width());
  clientName_ = shownOnly("txtNomcli", 30);
  findProduct_ = button("cmdBusProd", QStringLiteral("Buscar Producto"));
  allProducts_ = button("cmdTodosProd", QStringLiteral("\\<Todos"));
  findClient_ = button("cmdBusCli", QStringLiteral("Buscar Cliente"));
  allClients_ = button("cmdTodosCli", QStringLiteral("To\\<dos"));
  for (forms::Button* b : {findProduct_, findClient_}) b->setMinimumWidth(b->sizeHint().width() + 12);
  presentation_ = new forms::Picker;
  presentation_->setObjectName(QStringLiteral("cmbPresentar"));
  presentation_->fill({{xbase::Value(1), QStringLiteral("DISTRIBUIDOR")}, {xbase::Value(2), QStringLiteral("PRODUCTO")}});
  kind_ = new forms::Picker;
  kind_->setObjectName(QStringLiteral("cmbTipo"));
  kind_->fill({{xbase::Value(1), QStringLiteral("RESUMIDO")}, {xbase::Value(2), QStringLiteral("DETALLADO")}});

  auto* box = new QGroupBox;
  auto* g = new QGridLayout(box);
  g->addWidget(common::fieldLabel(QStringLiteral("Desde:"), from_), 0, 0);
  auto* dates = new QHBoxLayout;
  dates->addWidget(from_);
  dates->addSpacing(16);
  dates->addWidget(common::fieldLabel(QStringLiteral("Hasta:"), to_));
  dates->addWidget(to_);
  dates->addStretch();
  g->addLayout(dates, 0, 1, 1, 4);
  g->addWidget(common::fieldLabel(QStringLiteral("Producto:"), product_), 1, 0);
  g->addWidget(product_, 1, 1);
  g->addWidget(productName_, 1, 2);
  g->addWidget(findProduct_, 1, 3);
  g->addWidget(allProducts_, 1, 4);
  g->addWidget(common::fieldLabel(QStringLiteral("Cliente/Distibuidor"), client_), 2, 0);
  g->addWidget(client_, 2, 1);
  g->addWidget(clientName_, 2, 2);
  g->addWidget(findClient_, 2, 3);
  g->addWidget(allClients_, 2, 4);
  g->addWidget(common::fieldLabel(QStringLiteral("Presentar por:"), presentation_), 3, 0);
  g->addWidget(presentation_, 3, 1, 1, 2, Qt::AlignLeft);
  g->addWidget(common::fieldLabel(QStringLiteral("Tipo de Informe:"), kind_), 4, 0);
  g->addWidget(kind_, 4, 1, 1, 2, Qt::AlignLeft);
  g->setColumnStretch(2, 1);

  auto* buttons = new QHBoxLayout;
  for (QWidget* b : {accept_, preview_, print_, again_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(exit_);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Consulta de Entregas por Producto y Distribuidor")));
  root->addWidget(box);
  root->addLayout(buttons);

  QWidget* order[] = {from_, to_, product_, findProduct_, allProducts_, client_, findClient_, allClients_,
                      presentation_, kind_, accept_, preview_, print_, again_, exit_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  findProduct_->setEnabled(false);
  findClient_->setEnabled(false);
  forms::onEnter(product_, [this] { findProduct_->setEnabled(true); });
  forms::onEnter(client_, [this] { findClient_->setEnabled(true); });
  product_->onLeave([this] { return leaveProduct(); });
  client_->onLeave([this] { return leaveClient(); });
  findProduct_->onClick([this] {
    s_.set("v_cprod", xbase::Value(""));
    const std::string code = shell::seekprod(s_, this);
    if (!code.empty()) product_->setText(QString::fromStdString(code));
    product_->setFocus(Qt::OtherFocusReason);
  });
  findClient_->onClick([this] {
    s_.set("v_ncli", xbase::Value(0));
    client_->setValue(shell::seekcli(s_, this));
    client_->setFocus(Qt::OtherFocusReason);
  });
  allProducts_->onClick([this] {
    product_->clear();
    productName_->clear();
  });
  allClients_->onClick([this] {
    client_->setValue(0);
    client_->clear();
    clientName_->clear();
  });
  connectButtons();
  from_->setFocus();
}

std::vector<QWidget*> ConsvtaWindow::inputs() const {
  return {accept_, presentation_, kind_, product_, client_, findProduct_, findClient_,
          allProducts_, allClients_, from_, to_};
}

forms::Leave ConsvtaWindow::leaveProduct() {
  // Leaving for "Salir" closes the window whatever the box holds.
  if (QApplication::focusWidget() == exit_) return forms::Leave::proceed();
  const std::string typed = product_->text().toStdString();
  if (model::trimBlanks(typed).empty()) {
    // No code: every product, so no description either.
    productName_->clear();
    return forms::Leave::proceed();
  }
  const std::string code = model::padProductCode(typed);
  product_->setText(QString::fromStdString(code));
  xbase::Table& t = s_.tables.use("PRODUCTO");
  t.setOrder("produ1");
  if (!t.seek(xbase::Value(code), xbase::SeekMode::Exact)) {
    forms::prompter().error(QStringLiteral("EL PRODUCTO INDICADO NO EXISTE"));
    findProduct_->setEnabled(true);
    return forms::Leave::to(findProduct_);
  }
  productName_->setText(QString::fromStdString(trimmed(t.get("DESCRIP"))));
  return forms::Leave::proceed();
}

forms::Leave ConsvtaWindow::leaveClient() {
  if (QApplication::focusWidget() == exit_) return forms::Leave::proceed();
  const double number = client_->value();
  if (number == 0) {
    clientName_->clear();
    return forms::Leave::proceed();
  }
  xbase::Table& t = s_.tables.use("CLIENTES");
  t.setOrder("clientes");
  if (!t.seek(xbase::Value(number), xbase::SeekMode::Exact)) {
    forms::prompter().error(QStringLiteral("EL CLIENTE INDICADO NO EXISTE"));
    findClient_->setEnabled(true);
    return forms::Leave::to(findClient_);
  }
  clientName_->setText(QString::fromStdString(trimmed(t.get("NOMCLI"))));
  return forms::Leave::to(presentation_);
}

void ConsvtaWindow::run() {
  present_ = false;
  if (!settlePeriod()) return;
  auto notice = std::make_unique<forms::Notice>(QStringLiteral("PROCESANDO INFORMACION..."));
  const bool summary = kind_->currentIndex() != 1;
  const bool byClient = presentation_->currentIndex() != 1;
  std::string sql;
  if (summary) {
    // The number and code a group carries are those of its last row in record order.
    const std::string groups = byClient ? "p.nombre, pr.descrip" : "pr.descrip, p.nombre";
    sql = "SELECT entregado, numcli, nombre, codigo, descrip FROM (SELECT SUM(e.cantidad) AS entregado,"
          " p.numcli AS numcli, p.nombre AS nombre, pr.codigo AS codigo, pr.descrip AS descrip,"
          " MAX(e._recno) AS lastrow" +
          sourceRows() + " GROUP BY " + groups + ") ORDER BY " + (byClient ? "nombre, descrip" : "descrip, nombre");
  } else {
    sql = "SELECT e.factura, e.fecha, e.codigo, e.cantidad, p.numcli, p.nombre, pr.descrip" + sourceRows() +
          " ORDER BY e._recno";
  }
  xbase::Table& t = writeWork(sql);
  if (t.count() == 0) {
    notice.reset();
    forms::prompter().error(kNothing);
    return;
  }
  const double client = client_->value();
  const std::string product(model::trimBlanks(product_->text().toStdString()));
  if (client != 0 || !product.empty()) {
    const int numcli = t.fieldIndex("NUMCLI"), codigo = t.fieldIndex("CODIGO");
    t.setFilter([=](const xbase::Table& row) {
      if (client != 0 && row.get(numcli).num() != client) return false;
      if (!product.empty() && trimmed(row.get(codigo)) != product) return false;
      return true;
    });
  }
  if (t.count() == 0) {
    notice.reset();
    forms::prompter().error(kNothing);
    return;
  }
  present_ = true;
  summary_ = summary;
  byClient_ = byClient;
  if (!summary) {
    xbase::TagSpec vtac, vtap;
    vtac.name = "vtac";
    vtac.expr = "STR(numcli,8)+codigo";
    vtap.name = "vtap";
    vtap.expr = "codigo+STR(numcli,10)";
    t.addTag(vtac);
    t.addTag(vtap);
  }
  notice.reset();
  lockInputs(true);
  show(common::Output::Preview);
}

std::pair<std::string, std::string> ConsvtaWindow::layoutAndOrder() const {
  if (!present_) return {};
  if (summary_) return {byClient_ ? "RPVentC2" : "RPVentP2", ""};
  return presentation_->currentIndex() != 1 ? std::pair<std::string, std::string>{"RPVentaC", "vtac"}
                                            : std::pair<std::string, std::string>{"RPVentaP", "vtap"};
}

report::Variables ConsvtaWindow::header() const {
  report::Variables v = DeliveredWindow::header();
  v["vr_prod"] = xbase::Value(productName_->text().trimmed().toStdString());
  v["vr_dist"] = xbase::Value(clientName_->text().trimmed().toStdString());
  return v;
}

// ----------------------------------------------------------------- consvta2

Consvta2Window::Consvta2Window(shell::Session& s, QWidget* parent)
    : DeliveredWindow(s, QStringLiteral("Consulta de Entregas Diarias"), "consvta2", parent) {
  auto* box = new QGroupBox;
  auto* g = new QHBoxLayout(box);
  g->addWidget(common::fieldLabel(QStringLiteral("Desde:"), from_));
  g->addWidget(from_);
  g->addSpacing(16);
  g->addWidget(common::fieldLabel(QStringLiteral("Hasta:"), to_));
  g->addWidget(to_);
  g->addStretch();

  auto* buttons = new QHBoxLayout;
  for (QWidget* b : {accept_, preview_, print_, again_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(exit_);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Consulta de Entregas Diarias")));
  root->addWidget(box);
  root->addLayout(buttons);

  QWidget* order[] = {from_, to_, accept_, preview_, print_, again_, exit_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  connectButtons();
  from_->setFocus();
}

std::vector<QWidget*> Consvta2Window::inputs() const { return {accept_, from_, to_}; }

void Consvta2Window::run() {
  present_ = false;
  if (!settlePeriod()) return;
  auto notice = std::make_unique<forms::Notice>(QStringLiteral("PROCESANDO INFORMACION..."));
  xbase::Table& t = writeWork("SELECT e.factura, e.fecha, e.codigo, e.cantidad, p.numcli, p.nombre, pr.descrip" +
                              sourceRows() + " ORDER BY e.fecha, e.factura, e._recno");
  notice.reset();
  if (t.count() == 0) {
    forms::prompter().error(kNothing);
    return;
  }
  present_ = true;
  lockInputs(true);
  show(common::Output::Preview);
}

std::pair<std::string, std::string> Consvta2Window::layoutAndOrder() const {
  if (!present_) return {};
  return {"RPVenta2", ""};
}

}  // namespace reports
