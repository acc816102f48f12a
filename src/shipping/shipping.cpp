#include "shipping/shipping.h"

#include <QApplication>
#include <QTimer>

#include "forms/application.h"
#include "shell/areas.h"
#include "shell/session.h"
#include "shipping/list_window.h"
#include "shipping/report_windows.h"
#include "shipping/schedule_windows.h"

namespace shipping {
namespace {

template <class W, class... Args>
void run(QWidget* from, Args&&... args) {
  W w(std::forward<Args>(args)..., from);
  forms::dialogs().run(w);
}

}  // namespace

void openFormsalfac(shell::Session& s, QWidget* from) { run<ScheduleWindow>(from, s); }
void openFormfacenvio(shell::Session& s, QWidget* from) { run<ShippingList>(from, s.tables); }
void openFormrepenvio(shell::Session& s, QWidget* from) { run<ShippingReport>(from, s); }
void openFormreptime(shell::Session& s, QWidget* from) { run<TripTimes>(from, s); }

forms::ShortcutMenu* makeMenucons3(shell::Session& s, QWidget* from) {
  auto* menu = new forms::ShortcutMenu(from);
  menu->setObjectName(QStringLiteral("menucons3"));
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  shell::Session* session = &s;
  // Each window opens once the menu has closed and gone, over the window the menu came from.
  const auto entry = [menu, session, from](const QString& text, void (*open)(shell::Session&, QWidget*)) {
    menu->addItem(text, [session, from, open] {
      QTimer::singleShot(0, qApp, [session, from, open] { forms::guarded([&] { open(*session, from); }); });
    });
  };
  entry(QStringLiteral("\\<1. Programacion de Envio de Facturas"), openFormsalfac);
  menu->addSeparator();
  entry(QStringLiteral("\\<2. Ver lista de Facturas ENVIADAS y NO ENVIADAS"), openFormfacenvio);
  menu->addSeparator();
  entry(QStringLiteral("\\<3. Consulta de Salida de Facturas"), openFormrepenvio);
  return menu;
}

void showMenucons3(shell::Session& s, QWidget* from) { makeMenucons3(s, from)->popupAtMouse(); }

void registerAreas() {
  shell::registerArea("menucons3", showMenucons3);
  shell::registerArea("formsalfac", [](shell::Session& s, QWidget* from) { openFormsalfac(s, from); });
  shell::registerArea("formfacenvio", [](shell::Session& s, QWidget* from) { openFormfacenvio(s, from); });
  shell::registerArea("formrepenvio", [](shell::Session& s, QWidget* from) { openFormrepenvio(s, from); });
  shell::registerArea("formreptime", [](shell::Session& s, QWidget* from) { openFormreptime(s, from); });
}

}  // namespace shipping
