#include "shipping/report_windows.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/report_print.h"
#include "common/widgets.h"
#include "forms/prompter.h"
#include "shell/session.h"
#include "shipping/schedule.h"
#include "shipping/triptimes.h"
#include "shipping/ui.h"

namespace shipping {
namespace {

// The header values become public variables and stay set after printing.
void printReport(shell::Session& s, QWidget* parent, std::string_view layout, const query::Cursor& rows,
                 std::string_view alias, const report::Variables& header) {
  for (const auto& [name, value] : header) s.set(name, value);
  common::CursorSource source(rows, std::string(alias));
  common::previewOrPrint(s, layout, source, header, parent);
}

const QString kNothing = QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO");

QGroupBox* periodBox(forms::DateBox* from, forms::DateBox* to) {
  auto* period = new QGroupBox(QStringLiteral("Período"));
  auto* g = new QGridLayout(period);
  g->addWidget(common::fieldLabel(QStringLiteral("Desde"), from), 0, 0);
  g->addWidget(from, 0, 1);
  g->addWidget(common::fieldLabel(QStringLiteral("Hasta"), to), 0, 2);
  g->addWidget(to, 0, 3);
  g->setColumnStretch(4, 1);
  return period;
}

}  // namespace

// --------------------------------------------------------- shipping report

ShippingReport::ShippingReport(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Reporte de salida de ENVIOS"), {}, parent), s_(s), engine_(s.tables) {
  s.tables.use("FACENVIO");
  s.tables.use("CHOFER");
  setObjectName(QStringLiteral("formrepenvio"));

  from_ = dateBox(QStringLiteral("desde"));
  to_ = dateBox(QStringLiteral("hasta"));
  complete_ = choices(QStringLiteral("completa"), {"NO", "SI", "AMBAS"});
  condition_ = choices(QStringLiteral("condicion"), {"CONTADO", "CREDITO", "AMBAS"});
  print_ = pictureButton(Picture::Print, QStringLiteral("Imprimir"));
  print_->setObjectName(QStringLiteral("imprimir"));
  exit_ = button(QStringLiteral("Salir"));

  auto* options = new QGroupBox;
  auto* og = new QGridLayout(options);
  og->addWidget(common::fieldLabel(QStringLiteral("¿Entrega Completa?"), complete_), 0, 0);
  og->addWidget(complete_, 0, 1);
  og->addWidget(common::fieldLabel(QStringLiteral("Condición"), condition_), 1, 0);
  og->addWidget(condition_, 1, 1);
  og->setColumnStretch(2, 1);

  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(periodBox(from_, to_));
  left->addWidget(options);
  body->addLayout(left, 1);
  body->addWidget(print_, 0, Qt::AlignVCenter);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Salida de Documentos de Envios ")));
  root->addLayout(body);
  root->addLayout(buttonRow({exit_}));

  setTabOrder(from_, to_);
  setTabOrder(to_, complete_);
  setTabOrder(complete_, condition_);
  setTabOrder(condition_, print_);
  setTabOrder(print_, exit_);

  print_->onClick([this] { print(); });
  exit_->onClick([this] { finish(Accepted); });
  from_->setFocus();
}

void ShippingReport::print() {
  const CompleteFilter complete = complete_->currentIndex() == 1   ? CompleteFilter::Yes
                                  : complete_->currentIndex() == 2 ? CompleteFilter::Both
                                                                   : CompleteFilter::No;
  const ConditionFilter condition = condition_->currentIndex() == 1   ? ConditionFilter::Credit
                                    : condition_->currentIndex() == 2 ? ConditionFilter::Both
                                                                      : ConditionFilter::Cash;
  const xbase::Value name(conditionName(condition));
  s_.set("vt_nomcondicion", name);
  const query::Cursor rows = reportEntries(engine_, {from_->date(), to_->date()}, complete, condition);
  if (rows.rowCount() == 0) {
    forms::prompter().error(kNothing);
    return;
  }
  printReport(s_, this, "rpsalenvio", rows, "cursalenvio",
              {{"vr_desde", xbase::Value(from_->date())},
               {"vr_hasta", xbase::Value(to_->date())},
               {"vt_nomcondicion", name}});
}

// ------------------------------------------------------ trip time reports

TripTimes::TripTimes(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Reporte de Tiempo "), {}, parent), s_(s), engine_(s.tables) {
  s.tables.use("MOVCARRO");
  s.tables.use("CHOFER");
  s.tables.use("CARROS");
  setObjectName(QStringLiteral("formreptime"));

  from_ = dateBox(QStringLiteral("desde"));
  to_ = dateBox(QStringLiteral("hasta"));
  driverScope_ = choices(QStringLiteral("porconductor"), {"TODOS", "ESPECIFICO"});
  vehicleScope_ = choices(QStringLiteral("porvehiculo"), {"TODOS", "ESPECIFICO"});
  driver_ = new forms::Picker;
  driver_->setObjectName(QStringLiteral("chofer"));
  driver_->setMinimumContentsLength(30);
  driver_->fill(catalogueEntries(engine_, "chofer"));
  vehicle_ = new forms::Picker;
  vehicle_->setObjectName(QStringLiteral("vehiculo"));
  vehicle_->setMinimumContentsLength(30);
  vehicle_->fill(catalogueEntries(engine_, "carros"));
  driver_->setEnabled(false);
  vehicle_->setEnabled(false);
  driverReport_ = pictureButton(Picture::Print, QStringLiteral("Reporte por Conductor"));
  driverReport_->setObjectName(QStringLiteral("repconductor"));
  vehicleReport_ = pictureButton(Picture::Print, QStringLiteral("Reporte por Vehículo"));
  vehicleReport_->setObjectName(QStringLiteral("repvehiculo"));
  exit_ = button(QStringLiteral("Salir"));

  const auto group = [](const QString& title, forms::Picker* scope, const QString& label, forms::Picker* pick,
                        forms::Button* report) {
    auto* box = new QGroupBox(title);
    auto* g = new QGridLayout(box);
    g->addWidget(scope, 0, 0, Qt::AlignLeft);
    g->addWidget(common::fieldLabel(label, pick), 0, 1);
    g->addWidget(pick, 0, 2);
    g->addWidget(report, 0, 3);
    g->setColumnStretch(2, 1);
    return box;
  };

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Reportes de Tiempo de Vehículos y Conductores")));
  root->addWidget(periodBox(from_, to_));
  root->addWidget(group(QStringLiteral("Por Conductor"), driverScope_, QStringLiteral("Elija un Chofer"), driver_,
                        driverReport_));
  root->addWidget(group(QStringLiteral("Por Vehículo"), vehicleScope_, QStringLiteral("Elija un Vehiculo"), vehicle_,
                        vehicleReport_));
  root->addLayout(buttonRow({exit_}));

  setTabOrder(from_, to_);
  setTabOrder(to_, driverScope_);
  setTabOrder(driverScope_, driver_);
  setTabOrder(driver_, driverReport_);
  setTabOrder(driverReport_, vehicleScope_);
  setTabOrder(vehicleScope_, vehicle_);
  setTabOrder(vehicle_, vehicleReport_);
  setTabOrder(vehicleReport_, exit_);

  const auto scoped = [this](forms::Picker* scope, forms::Picker* pick) {
    connect(scope, &QComboBox::currentIndexChanged, this, [scope, pick](int) {
      forms::guarded([&] {
        const bool one = scope->currentIndex() == 1;
        pick->setEnabled(one);
        if (one) pick->setFocus(Qt::OtherFocusReason);
      });
    });
  };
  scoped(driverScope_, driver_);
  scoped(vehicleScope_, vehicle_);
  driverReport_->onClick([this] { printByDriver(); });
  vehicleReport_->onClick([this] { printByVehicle(); });
  exit_->onClick([this] { finish(Accepted); });
  from_->setFocus();
}

void TripTimes::printByDriver() { print(true); }
void TripTimes::printByVehicle() { print(false); }

void TripTimes::print(bool byDriver) {
  forms::Picker* scope = byDriver ? driverScope_ : vehicleScope_;
  forms::Picker* pick = byDriver ? driver_ : vehicle_;
  std::optional<int64_t> code;
  if (scope->currentIndex() == 1) {
    const xbase::Value c = pick->code();
    code = c.isNull() ? 0 : static_cast<int64_t>(c.num());
  }
  const auto rows = tripTimes(engine_, byDriver ? TripReport::ByDriver : TripReport::ByVehicle, from_->date(),
                              to_->date(), code);
  if (rows->rowCount() == 0) {
    forms::prompter().error(kNothing);
    return;
  }
  printReport(s_, this, byDriver ? "rptimechof" : "rptimecar", *rows, rows->name(),
              {{"vr_desde", xbase::Value(from_->date())}, {"vr_hasta", xbase::Value(to_->date())}});
}

}  // namespace shipping
