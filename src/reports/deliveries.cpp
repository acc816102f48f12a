#include "reports/deliveries.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/catalogues.h"
#include "common/widgets.h"
#include "forms/clock.h"
#include "forms/prompter.h"
#include "reports/pictures.h"
#include "common/report_print.h"
#include "shell/session.h"

namespace reports {
namespace {

const QString kNoDeliveries = QStringLiteral("NO SE ENCONTRARON ENTREGAS EN EL PERIODO INDICADO");
const QString kNoRows = QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO");
const QString kNotBack = QStringLiteral("Entregas NO recibidas en Envios");
const QString kBack = QStringLiteral("Entregas Recibidas en Envios");
const QString kAll = QStringLiteral("Todas las Entregas del Período");

// The columns of the reports that name the client, driver and vehicle of each delivery.
const char* const kJoined =
    " FROM MENTREGA m JOIN PEDIDOS p ON p.factura = m.numfac"
    " JOIN CHOFER c ON c.codigo = m.conductor JOIN CARROS v ON v.codigo = m.vehiculo";

forms::Button* button(const char* name, const QString& caption) {
  auto* b = new forms::Button(caption);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setMinimumWidth(96);
  return b;
}

forms::Button* pictureButton(const char* name, Picture p, const QString& tip) {
  auto* b = new forms::Button(QString(), tip);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setIcon(picture(p));
  b->setIconSize(QSize(36, 36));
  b->setFixedSize(56, 50);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  return b;
}

forms::DateBox* dateBox(const char* name) {
  auto* d = new forms::DateBox;
  d->setObjectName(QString::fromLatin1(name));
  d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
  return d;
}

forms::Picker* picker(const char* name, const std::vector<QString>& names) {
  auto* p = new forms::Picker;
  p->setObjectName(QString::fromLatin1(name));
  std::vector<forms::Picker::Entry> entries;
  int n = 0;
  for (const QString& t : names) entries.push_back({xbase::Value(++n), t});
  p->fill(entries);
  return p;
}

forms::Picker* catalogue(const char* name, query::Engine& q, const char* table) {
  auto* p = new forms::Picker;
  p->setObjectName(QString::fromLatin1(name));
  p->setMinimumContentsLength(30);
  std::vector<forms::Picker::Entry> entries;
  for (const common::Entry& e : common::byName(q, table))
    entries.push_back({xbase::Value(e.code), QString::fromStdString(e.name)});
  p->fill(entries);
  return p;
}

forms::OptionGroup* optionGroup(const char* name, const QString& title, const std::vector<QString>& texts) {
  auto* g = new forms::OptionGroup(title);
  g->setObjectName(QString::fromLatin1(name));
  for (const QString& t : texts) g->addOption(t);
  return g;
}

// The received filter over m.f_recibido: 1 not back yet, 2 back, 3 all.
std::string receivedFilter(int option) {
  if (option == 1) return " AND m.f_recibido IS NULL";
  if (option == 2) return " AND m.f_recibido IS NOT NULL";
  return "";
}

report::Variables periodVariables(const forms::DateBox* from, const forms::DateBox* to) {
  return {{"vr_desde", xbase::Value(from->date())}, {"vr_hasta", xbase::Value(to->date())}};
}

void setAll(shell::Session& s, const report::Variables& v) {
  for (const auto& [name, value] : v) s.set(name, value);
}

void releaseAll(shell::Session& s, const report::Variables& v) {
  for (const auto& kv : v) s.release(kv.first);
}

}  // namespace

// ------------------------------------------------------------------ rpdiario

RpdiarioWindow::RpdiarioWindow(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Reporte de Entregas"), {}, parent), s_(s), engine_(s.tables) {
  setObjectName(QStringLiteral("rpdiario"));
  openTables();
  // Public: the layouts and later windows read it after this one has closed.
  if (!s_.exists("vp_nomgarita")) s_.set("vp_nomgarita", xbase::Value(""));

  from_ = dateBox("txtDesde");
  to_ = dateBox("txtHasta");
  opg_ = optionGroup("opg", QStringLiteral("Filtro de Entrega"), {kNotBack, kBack, kAll});
  opg2_ = optionGroup("opg2", QStringLiteral("Filtro de Documentos"),
                  {QStringLiteral("Con Documentos"), QStringLiteral("Sin Documentos")});
  garita_ = picker("cmbgarita", {QStringLiteral("GARITA1 (Almacén)"), QStringLiteral("GARITA2 (Patio)"),
                                 QStringLiteral("AMBAS")});
  porChofer_ = picker("cmbporchofer", {QStringLiteral("TODOS"), QStringLiteral("ESPECIFICO")});
  porCarro_ = picker("cmbporcarro", {QStringLiteral("TODOS"), QStringLiteral("ESPECIFICO")});
  chofer_ = catalogue("cmbchofer", engine_, "chofer");
  carro_ = catalogue("cmbcarro", engine_, "carros");
  report_ = pictureButton("cmdAceptar", Picture::Report, QStringLiteral("Reporte de Entregas"));
  driverReport_ = pictureButton("cmdChofer", Picture::Driver, QStringLiteral("Reporte de Entregas por Conductor"));
  vehicleReport_ = pictureButton("cmdCarro", Picture::Vehicle, QStringLiteral("Reporte de Entregas por Vehículo"));
  exit_ = button("cmdSalir", QStringLiteral("Salir"));

  auto* period = new QGroupBox(QStringLiteral("Período"));
  auto* pg = new QHBoxLayout(period);
  pg->addWidget(common::fieldLabel(QStringLiteral("Desde"), from_));
  pg->addWidget(from_);
  pg->addSpacing(16);
  pg->addWidget(common::fieldLabel(QStringLiteral("Hasta"), to_));
  pg->addWidget(to_);
  pg->addStretch();

  auto* daily = new QGroupBox(QStringLiteral("Reporte de Entregas"));
  auto* dg = new QGridLayout(daily);
  dg->addWidget(opg_, 0, 0, 2, 1);
  dg->addWidget(opg2_, 0, 1);
  auto* gate = new QHBoxLayout;
  gate->addWidget(common::fieldLabel(QStringLiteral("Elija la GARITA"), garita_));
  gate->addWidget(garita_, 1);
  dg->addLayout(gate, 1, 1, Qt::AlignBottom);
  dg->addWidget(report_, 0, 2, 2, 1, Qt::AlignCenter);
  dg->setColumnStretch(1, 1);

  auto* grouped = new QGroupBox(QStringLiteral("Reportes por Conductor y por Vehículo"));
  auto* gg = new QGridLayout(grouped);
  gg->addWidget(common::fieldLabel(QStringLiteral("Por Conductor"), porChofer_), 0, 0);
  gg->addWidget(porChofer_, 0, 1);
  gg->addWidget(common::fieldLabel(QStringLiteral("Elija un Chofer"), chofer_), 0, 2);
  gg->addWidget(chofer_, 0, 3);
  gg->addWidget(driverReport_, 0, 4);
  gg->addWidget(common::fieldLabel(QStringLiteral("Por Vehículo"), porCarro_), 1, 0);
  gg->addWidget(porCarro_, 1, 1);
  gg->addWidget(common::fieldLabel(QStringLiteral("Elija un Vehiculo"), carro_), 1, 2);
  gg->addWidget(carro_, 1, 3);
  gg->addWidget(vehicleReport_, 1, 4);
  gg->setColumnStretch(3, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(exit_);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Consulta de Entregas Diarias")));
  root->addWidget(period);
  root->addWidget(daily);
  root->addWidget(grouped);
  root->addLayout(bottom);

  QWidget* order[] = {from_, to_, opg_, opg2_, garita_, report_, porChofer_, chofer_, driverReport_,
                      porCarro_, carro_, vehicleReport_, exit_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  from_->setDate(forms::Clock::todayDate());
  to_->setDate(forms::Clock::todayDate());
  opg_->setValue(3);
  opg2_->setValue(1);
  garita_->setCurrentIndex(0);
  chofer_->setEnabled(false);
  carro_->setEnabled(false);
  const auto follow = [this](forms::Picker* choice, forms::Picker* list) {
    connect(choice, &QComboBox::activated, this, [choice, list](int) {
      const bool specific = choice->currentIndex() == 1;
      list->setEnabled(specific);
      if (specific) list->setFocus(Qt::OtherFocusReason);
    });
  };
  follow(porChofer_, chofer_);
  follow(porCarro_, carro_);

  report_->onClick([this] { generarep(); });
  driverReport_->onClick([this] { driverReport(); });
  vehicleReport_->onClick([this] { vehicleReport(); });
  exit_->onClick([this] { finish(Accepted); });
  from_->setFocus();
}

void RpdiarioWindow::openTables() {
  for (const char* t : {"MENTREGA", "PEDIDOS", "CHOFER", "CARROS"}) s_.tables.use(t);
}

void RpdiarioWindow::setGatehouseName() {
  s_.set("vp_nomgarita", xbase::Value(garita_->name().trimmed().toStdString()));
}

std::string RpdiarioWindow::periodAndGatehouse(query::Params& p) const {
  p.emplace_back(from_->date());
  p.emplace_back(to_->date());
  std::string where = " WHERE m.fecha BETWEEN ?1 AND ?2";
  const int gate = garita_->currentIndex() + 1;
  if (gate == 1 || gate == 2) {
    p.emplace_back(gate);
    where += " AND m.garita = ?3";
  }
  return where;
}

void RpdiarioWindow::generarep() {
  openTables();
  setGatehouseName();
  query::Params p;
  const std::string where = periodAndGatehouse(p) + receivedFilter(opg_->value());
  const bool withDocuments = opg2_->value() != 2;
  const std::string sql =
      withDocuments
          ? "SELECT m.* FROM MENTREGA m" + where + " ORDER BY m.fecha, m.numfac"
          : "SELECT m.nument, m.fecha, m.numfac, p.nombre AS nomcli, p.direccion AS dircli,"
            " c.nombre AS nomconduc, v.nombre AS nomvehi, m.ayudante, m.f_recibido,"
            " m.usuario AS userreg, m.garita" +
                std::string(kJoined) + where + " ORDER BY m.fecha, m.numfac";
  auto cur = engine_.select("curEnt", sql, p);
  if (cur->rowCount() == 0) {
    engine_.closeCursor("curEnt");
    forms::prompter().error(kNoDeliveries);
    from_->setFocus(Qt::OtherFocusReason);
    return;
  }
  const report::Variables header = periodVariables(from_, to_);
  setAll(s_, header);
  report::Variables all = header;
  all["vp_nomgarita"] = *s_.get("vp_nomgarita");
  common::CursorSource source(*cur);
  common::printLayout(s_, withDocuments ? "RPDIARIO" : "rpenttodas", source, all, common::askPreview(), report::Eject::Before,
              this);
  engine_.closeCursor("curEnt");
  releaseAll(s_, header);
}

void RpdiarioWindow::driverReport() { byCatalogue(true); }
void RpdiarioWindow::vehicleReport() { byCatalogue(false); }

void RpdiarioWindow::byCatalogue(bool drivers) {
  openTables();
  setGatehouseName();
  query::Params p;
  std::string where = periodAndGatehouse(p);
  forms::Picker* choice = drivers ? porChofer_ : porCarro_;
  forms::Picker* list = drivers ? chofer_ : carro_;
  const bool specific = choice->currentIndex() == 1;
  if (specific) {
    p.push_back(list->code());
    where += std::string(drivers ? " AND m.conductor = ?" : " AND m.vehiculo = ?") + std::to_string(p.size());
  }
  const std::string name = drivers ? (specific ? "curporchof" : "curenttod") : "curentxvehi";
  const std::string sql =
      "SELECT m.nument, m.fecha, m.numfac, p.nombre AS nomcli, p.direccion AS dircli,"
      " c.nombre AS nomconduc, m.conductor, v.nombre AS nomvehi, m.vehiculo, m.ayudante, m.f_recibido,"
      " m.usuario AS nomuser, m.garita" +
      std::string(kJoined) + where + (drivers ? " ORDER BY c.nombre, m.fecha" : " ORDER BY v.nombre, m.fecha");
  auto cur = engine_.select(name, sql, p);
  if (cur->rowCount() == 0) {
    engine_.closeCursor(name);
    forms::prompter().error(kNoRows);
    return;
  }
  const report::Variables header = periodVariables(from_, to_);
  setAll(s_, header);
  report::Variables all = header;
  all["vp_nomgarita"] = *s_.get("vp_nomgarita");
  common::CursorSource source(*cur);
  common::printLayout(s_, drivers ? "rpentxchofer" : "rpentxvehiculo", source, all, common::askPreview(), report::Eject::None,
              this);
  engine_.closeCursor(name);
  releaseAll(s_, header);
}

// ----------------------------------------------------------------- rpdetalle

RpdetalleWindow::RpdetalleWindow(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Reporte de Entregas por Pedido"), {}, parent), s_(s), engine_(s.tables) {
  setObjectName(QStringLiteral("rpdetalle"));
  s_.tables.use("MENTREGA");

  pedido_ = new forms::TextBox;
  pedido_->setObjectName(QStringLiteral("txtPedido"));
  pedido_->setLimit(8).setCapitals().setSelectOnEntry();
  pedido_->setFixedWidth(pedido_->fontMetrics().horizontalAdvance(QStringLiteral("O0000000")) + 24);
  mostrar_ = new forms::OptionGroup(QStringLiteral("Entregas a Mostrar"));
  mostrar_->setObjectName(QStringLiteral("optMostrar"));
  all_ = mostrar_->addOption(QStringLiteral("Todas"));
  period_ = mostrar_->addOption(QStringLiteral("De un período"));
  filtro_ = optionGroup("opgFiltro", QStringLiteral("Filtro del Reporte"), {kNotBack, kBack, kAll});
  from_ = dateBox("txtDesde");
  to_ = dateBox("txtHasta");
  accept_ = button("cmdAceptar", QStringLiteral("Aceptar"));
  exit_ = button("cmdSalir", QStringLiteral("Salir"));

  auto* number = new QHBoxLayout;
  number->addWidget(common::fieldLabel(QStringLiteral("No.Pedido"), pedido_));
  number->addWidget(pedido_);
  number->addStretch();

  auto* dates = new QGroupBox(QStringLiteral("Período"));
  auto* dg = new QGridLayout(dates);
  dg->addWidget(common::fieldLabel(QStringLiteral("Desde"), from_), 0, 0);
  dg->addWidget(from_, 0, 1);
  dg->addWidget(common::fieldLabel(QStringLiteral("Hasta"), to_), 1, 0);
  dg->addWidget(to_, 1, 1);
  dg->setRowStretch(2, 1);

  auto* middle = new QHBoxLayout;
  middle->addWidget(mostrar_);
  middle->addWidget(dates);
  middle->addWidget(filtro_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(accept_);
  buttons->addWidget(exit_);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Reporte de Entregas por Pedido")));
  root->addLayout(number);
  root->addLayout(middle);
  root->addLayout(buttons);

  QWidget* order[] = {pedido_, all_, period_, from_, to_, filtro_, accept_, exit_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  mostrar_->setValue(1);
  filtro_->setValue(1);
  from_->setDate(forms::Clock::todayDate());
  to_->setDate(forms::Clock::todayDate());
  from_->setEnabled(false);
  to_->setEnabled(false);

  pedido_->onLeave([this] { return leaveNumber(); });
  connect(all_, &QRadioButton::clicked, this, [this] { chooseAll(); });
  connect(period_, &QRadioButton::clicked, this, [this] { choosePeriod(); });
  forms::onEnter(to_, [this] {
    if (mostrar_->value() == 2 && from_->isBlank()) from_->setDate(forms::Clock::todayDate());
  });
  accept_->onClick([this] { generarep(); });
  exit_->onClick([this] { finish(Accepted); });
  pedido_->setFocus();
}

forms::Leave RpdetalleWindow::leaveNumber() {
  // Leaving for "Salir" gives the report up: the window can always be closed.
  if (QApplication::focusWidget() == exit_) return forms::Leave::proceed();
  const std::string typed = pedido_->text().trimmed().toStdString();
  if (typed.empty()) return forms::Leave::stay();
  const query::Cursor found = engine_.query("SELECT 1 FROM MENTREGA WHERE numfac = ?1 LIMIT 1", {xbase::Value(typed)});
  if (found.rowCount() == 0) {
    forms::prompter().error(QStringLiteral("EL PEDIDO INDICADO NO EXISTE"));
    return forms::Leave::stay();
  }
  return forms::Leave::to(all_);
}

void RpdetalleWindow::chooseAll() {
  from_->setDate(xbase::Date{});
  to_->setDate(xbase::Date{});
  from_->setEnabled(false);
  to_->setEnabled(false);
  accept_->setFocus(Qt::OtherFocusReason);
}

void RpdetalleWindow::choosePeriod() {
  from_->setDate(forms::Clock::todayDate());
  to_->setDate(forms::Clock::todayDate());
  from_->setEnabled(true);
  to_->setEnabled(true);
  from_->setFocus(Qt::OtherFocusReason);
}

void RpdetalleWindow::generarep() {
  const bool ofPeriod = mostrar_->value() == 2;
  if (ofPeriod && !from_->isBlank() && !to_->isBlank() && from_->date().jd > to_->date().jd) {
    forms::prompter().error(QStringLiteral("EL RANGO DE FECHAS INDICADO ES INCORRECTO"));
    from_->setFocus(Qt::OtherFocusReason);
    return;
  }
  s_.tables.use("MENTREGA");
  const std::string typed = pedido_->text().trimmed().toStdString();
  query::Params p{xbase::Value(typed)};
  std::string sql = "SELECT m.* FROM MENTREGA m WHERE m.numfac = ?1";
  if (ofPeriod) {
    p.emplace_back(from_->date());
    p.emplace_back(to_->date());
    sql += " AND m.fecha BETWEEN ?2 AND ?3";
  }
  sql += receivedFilter(filtro_->value()) + " ORDER BY m.fecha, m.numfac";
  auto cur = engine_.select("curEnt", sql, p);
  if (cur->rowCount() == 0) {
    engine_.closeCursor("curEnt");
    forms::prompter().error(kNoDeliveries);
    if (from_->isEnabled()) from_->setFocus(Qt::OtherFocusReason);
    return;
  }
  report::Variables header = periodVariables(from_, to_);
  header["VR_PEDIDO"] = xbase::Value(pedido_->text().toStdString());
  header["vr_muestra"] = xbase::Value(ofPeriod ? "DEL PERIODO:" : "TODAS");
  setAll(s_, header);
  common::CursorSource source(*cur);
  common::printLayout(s_, "RPDETA", source, header, common::askPreview(), report::Eject::Before, this);
  engine_.closeCursor("curEnt");
  releaseAll(s_, header);
}

}  // namespace reports
