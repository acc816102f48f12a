#include "fleet/trip_windows.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "fleet/trips.h"
#include "common/widgets.h"
#include "forms/application.h"
#include "forms/clock.h"
#include "forms/focus.h"
#include "forms/prompter.h"

namespace fleet {
namespace {

const QString kTitle = QStringLiteral("REGISTRO DE TIEMPO DE VEHICULOS");
const QString kConfirmed = QStringLiteral("CONFIRMACION");
const QString kNoVehicles = QStringLiteral("NO HAY VEHICULOS CONFIGURADOS EN LA BASE DE DATOS");
const QString kNoneOut = QStringLiteral("EN ESTOS MOMENTOS NO HAY NINGUN CARRO PENDIENTE DE REGRESO");

QString q(const std::string& s) { return QString::fromStdString(s); }

forms::Grid* readOnlyList(const QString& name, std::vector<forms::Column> columns) {
  auto* g = new forms::Grid;
  g->setObjectName(name);
  g->setColumns(std::move(columns));
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditable(false);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

forms::Button* button(const QString& text) {
  auto* b = new forms::Button(text);
  b->setAutoDefault(false);
  b->setMinimumWidth(96);
  return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* b : buttons) row->addWidget(b);
  return row;
}

// Chooses the list's row on a click, when the focus enters the list, and as
// the keys move it while the list has the focus.
// A reload moves the current row too, but chooses nothing.
template <class Choose>
void chooseOnEntry(forms::Grid* list, QObject* owner, const bool* reloading, Choose choose) {
  QObject::connect(list, &QAbstractItemView::clicked, owner,
                   [=](const QModelIndex& i) { forms::guarded([&] { choose(i.row()); }); });
  QObject::connect(list, &forms::Grid::currentRowChanged, owner, [=](int row) {
    if (list->hasFocus() && !*reloading) forms::guarded([&] { choose(row); });
  });
  forms::onEnter(list, [=] { choose(list->currentRow()); });
}

// The catalogues and the trip log, opened at once so that a missing one is named before anything shows.
xbase::Table& tripLog(xbase::Workspace& ws) {
  ws.use("CARROS");
  ws.use("CHOFER");
  return ws.use("MOVCARRO");
}

}  // namespace

// ---------------------------------------------------------------- departure

DepartureWindow::DepartureWindow(xbase::Workspace& ws, QWidget* parent)
    : forms::Window(kTitle, {}, parent),
      movcarro_(tripLog(ws)),
      numeros_(ws.use("NUMEROS")),
      engine_(ws) {
  setObjectName(QStringLiteral("formsalcarr"));

  list_ = readOnlyList(QStringLiteral("lista"), {{QStringLiteral("CODCAR"), "codcar", 80},
                                                 {QStringLiteral("NOMBRE-VEHICULO"), "nombre", 300}});
  list_->setMinimumSize(420, 220);
  odometer_ = new forms::NumberBox(QStringLiteral("999999999999999"));
  odometer_->setObjectName(QStringLiteral("kilom_salida"));
  time_ = new forms::TextBox;
  time_->setObjectName(QStringLiteral("hora_salida"));
  time_->setReadOnly(true);
  driver_ = new forms::Picker;
  driver_->setObjectName(QStringLiteral("conductor"));
  driver_->setMinimumContentsLength(36);
  count_ = new forms::NumberBox(QStringLiteral("999"));
  count_->setObjectName(QStringLiteral("cant_entregas"));
  detail_ = new forms::TextBox;
  detail_->setObjectName(QStringLiteral("det_entregas"));
  detail_->setLimit(100);
  const int digit = odometer_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  odometer_->setFixedWidth(digit * 17 + 12);
  time_->setFixedWidth(odometer_->fontMetrics().horizontalAdvance(QStringLiteral("00:00 AM")) + 20);
  count_->setFixedWidth(digit * 5 + 12);
  save_ = button(QStringLiteral("Grabar"));
  exit_ = button(QStringLiteral("Salir"));

  auto* inputs = new QGroupBox;
  auto* g = new QGridLayout(inputs);
  g->addWidget(common::fieldLabel(QStringLiteral("Kilom_Salida"), odometer_), 0, 0);
  g->addWidget(odometer_, 0, 1, Qt::AlignLeft);
  g->addWidget(common::fieldLabel(QStringLiteral("Hora_Salida"), time_), 0, 2);
  g->addWidget(time_, 0, 3, Qt::AlignLeft);
  g->addWidget(common::fieldLabel(QStringLiteral("Conductor"), driver_), 1, 0);
  g->addWidget(driver_, 1, 1);
  g->addWidget(common::fieldLabel(QStringLiteral("Cant_entregas"), count_), 1, 2);
  g->addWidget(count_, 1, 3, Qt::AlignLeft);
  g->addWidget(common::fieldLabel(QStringLiteral("Det_entregas"), detail_), 2, 0);
  g->addWidget(detail_, 2, 1, 1, 3);
  g->setColumnStretch(1, 1);

  auto* top = new QHBoxLayout;
  top->addWidget(common::framed(QStringLiteral("LISTA DE VEHICULOS DISPONIBLES"), list_), 1);
  top->addWidget(common::calendarPicture(), 0, Qt::AlignTop);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("REGISTRO DE SALIDA DE VEHICULOS")));
  root->addLayout(top, 1);
  root->addWidget(inputs);
  root->addLayout(buttonRow({save_, exit_}));

  setTabOrder(list_, odometer_);
  setTabOrder(odometer_, driver_);
  setTabOrder(driver_, count_);
  setTabOrder(count_, detail_);
  setTabOrder(detail_, save_);
  setTabOrder(save_, exit_);

  chooseOnEntry(list_, this, &reloading_, [this](int row) { choose(row); });
  save_->onClick([this] { save(); });
  exit_->onClick([this] { finish(Accepted); });

  std::vector<forms::Picker::Entry> drivers;
  for (const Entry& d : byName(engine_, "chofer")) drivers.push_back({xbase::Value(d.code), q(d.name)});
  driver_->fill(drivers);
  list_->setSource(&vehicles_);
  resetInputs();
  loadVehicles();
  save_->setFocus();
}

DepartureWindow::~DepartureWindow() { list_->setSource(nullptr); }

void DepartureWindow::resetInputs() {
  chosen_ = 0;
  odometer_->setValue(0);
  time_->setText(common::tripTime());
  driver_->setCurrentIndex(driver_->count() > 0 ? 0 : -1);
  count_->setValue(0);
  detail_->clear();
  for (QWidget* w : {static_cast<QWidget*>(odometer_), static_cast<QWidget*>(time_),
                     static_cast<QWidget*>(driver_), static_cast<QWidget*>(count_),
                     static_cast<QWidget*>(detail_)})
    w->setEnabled(false);
}

void DepartureWindow::loadVehicles() {
  vehicles_.clear();
  if (!vehiclesConfigured(engine_)) {
    reloading_ = true;
    list_->refresh();
    reloading_ = false;
    forms::prompter().error(kNoVehicles);
    return;
  }
  for (const Entry& v : availableVehicles(engine_)) vehicles_.append({xbase::Value(v.code), xbase::Value(v.name)});
  reloading_ = true;
  list_->refresh();
  reloading_ = false;
}

void DepartureWindow::choose(int row) {
  if (row < 0 || row >= vehicles_.rowCount()) return;
  chosen_ = static_cast<int64_t>(vehicles_.value(row, "codcar").num());
  for (QWidget* w : {static_cast<QWidget*>(odometer_), static_cast<QWidget*>(driver_),
                     static_cast<QWidget*>(count_), static_cast<QWidget*>(detail_)})
    w->setEnabled(true);
  time_->setText(common::tripTime());
}

void DepartureWindow::save() {
  // The number goes first: a refused save leaves it taken and unused.
  const int64_t number = takeDepartureNumber(numeros_);
  auto& p = forms::prompter();
  if (chosen_ == 0) {
    p.error(QStringLiteral("POR FAVOR DEBE INDICAR UN REGISTRO O VEHICULO PARA GRABAR LA SALIDA"));
    return;
  }
  if (number == 0) {
    p.error(QStringLiteral(
        "HAY UN PROBLEMA CON LA ASIGNACION DEL NUMERO DE SALIDA...POR FAVOR CONSULTE CON EL ADMINISTRADOR"));
    return;
  }
  if (driver_->currentIndex() <= 0) {
    p.error(QStringLiteral("DEBE INDICAR EL NOMBRE DEL CONDUCTOR...POR FAVOR VERIFIQUE"));
    driver_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (count_->value() == 0) {
    p.error(QStringLiteral("POR FAVOR DEBE INDICAR LA CANTIDAD DE ENTREGAS A REALIZAR"));
    count_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (detail_->text().trimmed().isEmpty()) {
    p.error(QStringLiteral("POR FAVOR DEBE INDICAR EL DETALLE DE LAS FACTURAS QUE LLEVA EL VEHICULO"));
    detail_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!p.ask(QStringLiteral("¿DESEA GRABAR LA SALIDA DEL VEHICULO?..."))) return;

  Departure d;
  d.fecha = forms::Clock::todayDate();
  d.nsalreg = number;
  d.codcar = chosen_;
  d.h_sal = time_->text().toStdString();
  d.k_sal = odometer_->value();
  d.codchof = static_cast<int64_t>(driver_->code().num());
  d.cantent = static_cast<int64_t>(count_->value());
  d.detent = detail_->text().toStdString();
  appendTrip(movcarro_, d);

  resetInputs();
  p.inform(QStringLiteral("LA SALIDA DE ESTE VEHICULO FUE GRABADA SATISFACTORIAMENTE"), kConfirmed);
  loadVehicles();
}

// ------------------------------------------------------------------- return

ReturnWindow::ReturnWindow(xbase::Workspace& ws, QWidget* parent)
    : forms::Window(kTitle, {}, parent),
      movcarro_(tripLog(ws)),
      engine_(ws) {
  setObjectName(QStringLiteral("formregcarro"));

  list_ = readOnlyList(QStringLiteral("lista"), {{QStringLiteral("CODCAR"), "codcar", 70},
                                                 {QStringLiteral("NOMBRE-VEHICULO"), "nomcar", 240},
                                                 {QStringLiteral("HORA-SALIDA"), "h_sal", 100},
                                                 {QStringLiteral("CONDUCTOR"), "nomchof", 220},
                                                 {QStringLiteral("NUMSAL"), "nsalreg", 70},
                                                 {QStringLiteral("KILOM_SALIDA"), "k_sal", 110}});
  list_->setMinimumSize(840, 240);
  odometer_ = new forms::NumberBox(QStringLiteral("999999999999999"));
  odometer_->setObjectName(QStringLiteral("kilom_regreso"));
  time_ = new forms::TextBox;
  time_->setObjectName(QStringLiteral("hora_regreso"));
  time_->setReadOnly(true);
  time_->setEnabled(false);
  const int digit = odometer_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  odometer_->setFixedWidth(digit * 17 + 12);
  time_->setFixedWidth(odometer_->fontMetrics().horizontalAdvance(QStringLiteral("00:00 AM")) + 20);
  save_ = button(QStringLiteral("Grabar"));
  exit_ = button(QStringLiteral("Salir"));

  auto* inputs = new QGroupBox;
  auto* g = new QGridLayout(inputs);
  g->addWidget(common::fieldLabel(QStringLiteral("Kilometraje de Regreso"), odometer_), 0, 0);
  g->addWidget(odometer_, 0, 1, Qt::AlignLeft);
  g->addWidget(common::fieldLabel(QStringLiteral("Hora de Regreso"), time_), 1, 0);
  g->addWidget(time_, 1, 1, Qt::AlignLeft);
  g->setColumnStretch(2, 1);
  inputs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  // The inputs over the buttons, the calendar beside both.
  auto* left = new QVBoxLayout;
  left->addWidget(inputs);
  left->addStretch();
  left->addLayout(buttonRow({save_, exit_}));
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(left, 1);
  bottom->addWidget(common::calendarPicture(), 0, Qt::AlignBottom);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("REGISTRO DE HORA DE REGRESO")));
  root->addWidget(common::framed(QStringLiteral("Vehiculos Pendientes de Regreso"), list_), 1);
  root->addLayout(bottom);

  setTabOrder(list_, odometer_);
  setTabOrder(odometer_, save_);
  setTabOrder(save_, exit_);

  chooseOnEntry(list_, this, &reloading_, [this](int row) { choose(row); });
  save_->onClick([this] { save(); });
  exit_->onClick([this] { finish(Accepted); });

  list_->setSource(&trips_);
  reset();
  loadTrips();
  save_->setFocus();
}

ReturnWindow::~ReturnWindow() { list_->setSource(nullptr); }

void ReturnWindow::reset() {
  chosen_ = 0;
  odometer_->setValue(0);
  odometer_->setEnabled(false);
  time_->setText(common::tripTime());
}

void ReturnWindow::loadTrips() {
  trips_.clear();
  for (const TripOut& t : vehiclesOut(engine_))
    trips_.append({xbase::Value(t.codcar), xbase::Value(t.vehicle), xbase::Value(t.h_sal), xbase::Value(t.driver),
                   xbase::Value(t.nsalreg), xbase::Value(t.k_sal)});
  reloading_ = true;
  list_->refresh();
  reloading_ = false;
  if (trips_.rowCount() == 0) forms::prompter().error(kNoneOut);
}

void ReturnWindow::choose(int row) {
  if (row < 0 || row >= trips_.rowCount()) return;
  chosen_ = static_cast<int64_t>(trips_.value(row, "nsalreg").num());
  odometer_->setEnabled(true);
  time_->setText(common::tripTime());
}

void ReturnWindow::save() {
  auto& p = forms::prompter();
  if (chosen_ == 0) {
    p.error(QStringLiteral("DEBE INDICAR UN REGISTRO PARA REALIZAR LA GRABACION DEL TIEMPO Y KILOMETRAJE DE REGRESO"));
    return;
  }
  if (!p.ask(QStringLiteral("¿DESEA GRABAR EL REGRESO DEL VEHICULO?..."))) return;
  if (closeTrip(movcarro_, chosen_, odometer_->value(), time_->text().toStdString())) {
    p.inform(QStringLiteral("EL REGRESO DEL VEHICULO FUE REGISTRADO CORRECTAMENTE"), kConfirmed);
  } else {
    p.error(QStringLiteral("REGISTRO NO ENCONTRADO...POR FAVOR VERIFIQUE"));
  }
  reset();
  loadTrips();
}

// ------------------------------------------------------------- availability

AvailabilityWindow::AvailabilityWindow(xbase::Workspace& ws, QWidget* parent)
    : forms::Window(kTitle, {}, parent), engine_(ws) {
  tripLog(ws);
  setObjectName(QStringLiteral("formdispcarr"));

  available_ = readOnlyList(QStringLiteral("disponibles"), {{QStringLiteral("COD"), "codcar", 60},
                                                           {QStringLiteral("NOMBRE-VEHICULO"), "nombre", 300}});
  available_->setMinimumSize(400, 180);
  out_ = readOnlyList(QStringLiteral("enentrega"), {{QStringLiteral("COD"), "codcar", 50},
                                                    {QStringLiteral("NOMBRE-VEHICULO"), "nomcar", 210},
                                                    {QStringLiteral("HORA_SAL"), "h_sal", 80},
                                                    {QStringLiteral("CONDUCTOR"), "nomchof", 180},
                                                    {QStringLiteral("CANTENT"), "cantent", 70},
                                                    {QStringLiteral("DETALLE DE ENTREGA"), "detent", 340}});
  out_->setMinimumSize(950, 200);
  exit_ = button(QStringLiteral("Salir"));
  exit_->onClick([this] { finish(Accepted); });

  auto* top = new QHBoxLayout;
  top->addWidget(common::framed(QStringLiteral("LISTA DE VEHICULOS DISPONIBLES"), available_), 1);
  top->addWidget(common::calendarPicture(), 0, Qt::AlignTop);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("DISPONIBILIDAD DE VEHICULOS")));
  root->addLayout(top, 1);
  root->addWidget(common::framed(QStringLiteral("LISTA DE VEHICULOS LLEVANDO ENTREGAS"), out_), 1);
  root->addLayout(buttonRow({exit_}));

  available_->setSource(&free_);
  out_->setSource(&away_);
  if (!vehiclesConfigured(engine_)) {
    forms::prompter().error(kNoVehicles);
  } else {
    for (const Entry& v : availableVehicles(engine_)) free_.append({xbase::Value(v.code), xbase::Value(v.name)});
  }
  available_->refresh();
  for (const TripOut& t : vehiclesOut(engine_))
    away_.append({xbase::Value(t.codcar), xbase::Value(t.vehicle), xbase::Value(t.h_sal), xbase::Value(t.driver),
                  xbase::Value(t.cantent), xbase::Value(t.detent)});
  out_->refresh();
  if (away_.rowCount() == 0)
    forms::prompter().error(QStringLiteral("EN ESTOS MOMENTOS TODOS LOS VEHICULOS ESTAN DISPONIBLE"));
  exit_->setFocus();
}

AvailabilityWindow::~AvailabilityWindow() {
  available_->setSource(nullptr);
  out_->setSource(nullptr);
}

}  // namespace fleet
