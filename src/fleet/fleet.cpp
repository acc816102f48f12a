#include "fleet/fleet.h"

#include <QApplication>
#include <QTimer>

#include "fleet/catalogue.h"
#include "forms/application.h"
#include "shell/areas.h"
#include "shell/session.h"
#include "xbase/place.h"
#include "fleet/trip_windows.h"

namespace fleet {
namespace {

// The window's program name reports an error of its Load, even one met
// before the window has its object name.
template <class W, class... Args>
void run(const char* program, QWidget* from, Args&&... args) {
  xbase::Step step(program, "Load");
  W w(std::forward<Args>(args)..., from);
  forms::dialogs().run(w);
}

std::function<void(xbase::Workspace&, QWidget*)>& tripReports() {
  static std::function<void(xbase::Workspace&, QWidget*)> open;
  return open;
}

}  // namespace

void openFormcarro(xbase::Workspace& ws, QWidget* from) {
  run<CatalogueWindow>("formcarro", from, CatalogueWindow::Kind::Vehicles, ws);
}
void openFormchofer(xbase::Workspace& ws, QWidget* from) {
  run<CatalogueWindow>("formchofer", from, CatalogueWindow::Kind::Drivers, ws);
}
void openFormsalcarr(xbase::Workspace& ws, QWidget* from) { run<DepartureWindow>("formsalcarr", from, ws); }
void openFormregcarro(xbase::Workspace& ws, QWidget* from) { run<ReturnWindow>("formregcarro", from, ws); }
void openFormdispcarr(xbase::Workspace& ws, QWidget* from) { run<AvailabilityWindow>("formdispcarr", from, ws); }

void setTripReportsOpener(std::function<void(xbase::Workspace&, QWidget*)> open) { tripReports() = std::move(open); }

forms::ShortcutMenu* makeMenucons2(xbase::Workspace& ws, QWidget* from, std::function<void()> reports) {
  auto* menu = new forms::ShortcutMenu(from);
  menu->setObjectName(QStringLiteral("menucons2"));
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  xbase::Workspace* w = &ws;
  // Each window opens once the menu has closed and gone, over the window the menu came from.
  const auto later = [](std::function<void()> open) {
    QTimer::singleShot(0, qApp, [open = std::move(open)] { forms::guarded(open); });
  };
  const auto entry = [menu, w, from, later](const QString& text, void (*open)(xbase::Workspace&, QWidget*)) {
    menu->addItem(text, [w, from, open, later] { later([w, from, open] { open(*w, from); }); });
  };
  entry(QStringLiteral("\\<1. Crear Vechiculo"), openFormcarro);
  menu->addSeparator();
  entry(QStringLiteral("\\<2. Crear Conductor"), openFormchofer);
  menu->addSeparator();
  entry(QStringLiteral("\\<3. Registrar Salida de Vehiculo"), openFormsalcarr);
  menu->addSeparator();
  entry(QStringLiteral("\\<4. Registrar regreso de Vehiculo"), openFormregcarro);
  menu->addSeparator();
  entry(QStringLiteral("\\<5. Vehiculos Disponibles y en Entrega"), openFormdispcarr);
  menu->addSeparator();
  menu->addItem(QStringLiteral("\\<6. Consulta y Reportes"), [w, from, later, reports] {
    later([w, from, reports] {
      if (reports) {
        reports();
      } else if (tripReports()) {
        tripReports()(*w, from);
      }
    });
  });
  return menu;
}

void showMenucons2(xbase::Workspace& ws, QWidget* from) { makeMenucons2(ws, from)->popupAtMouse(); }

void registerAreas() {
  const auto area = [](const char* name, void (*open)(xbase::Workspace&, QWidget*)) {
    shell::registerArea(name, [open](shell::Session& s, QWidget* from) { open(s.tables, from); });
  };
  shell::registerArea("menucons2", [](shell::Session& s, QWidget* from) {
    makeMenucons2(s.tables, from, [&s, from] { shell::openArea("formreptime", s, from); })->popupAtMouse();
  });
  area("formcarro", openFormcarro);
  area("formchofer", openFormchofer);
  area("formsalcarr", openFormsalcarr);
  area("formregcarro", openFormregcarro);
  area("formdispcarr", openFormdispcarr);
}

}  // namespace fleet
