// The shipping menu menucons3, the areas the shipping layer registers, and
// the vehicles menu's "6. Consulta y Reportes" opening the trip reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "fleet/fleet.h"
#include "forms/scripted.h"
#include "shell/areas.h"
#include "shipping/shipping.h"
#include "shipping/shipping_support.h"

using shiptest::Station;
using stationtest::leave;

namespace {

TEST(Menu, ThreeEntriesWithDigitHotKeysPartedBySeparators) {
  Station st;
  std::unique_ptr<forms::ShortcutMenu> menu(shipping::makeMenucons3(st.session));
  EXPECT_EQ(menu->objectName(), "menucons3");
  stationtest::expectEntries(*menu, {"&1. Programacion de Envio de Facturas",
                                     "&2. Ver lista de Facturas ENVIADAS y NO ENVIADAS",
                                     "&3. Consulta de Salida de Facturas"});
}

TEST(Menu, EachEntryOpensItsWindowAndSalirClosesIt) {
  Station st;
  st.drivers({"JUAN PEREZ"});
  const char* windows[] = {"formsalfac", "formfacenvio", "formrepenvio"};
  std::unique_ptr<forms::ShortcutMenu> menu(shipping::makeMenucons3(st.session));
  const QList<QAction*> actions = menu->actions();
  for (int i = 0; i < 3; ++i) {
    forms::ScriptedPrompter noMessages;
    forms::ScriptedRunner runner;
    runner.expect(windows[i], leave);
    actions[2 * i]->trigger();
    shiptest::settle();
    EXPECT_TRUE(runner.done()) << windows[i];
  }
}

TEST(Menu, AreasOpenTheWindowsByName) {
  Station st;
  st.drivers({"JUAN PEREZ"});
  st.vehicles({"HINO 300"});
  shipping::registerAreas();
  for (const char* name : {"formsalfac", "formfacenvio", "formrepenvio", "formreptime"}) {
    forms::ScriptedPrompter noMessages;
    forms::ScriptedRunner runner;
    runner.expect(name, leave);
    EXPECT_TRUE(shell::openArea(name, st.session, nullptr)) << name;
    EXPECT_TRUE(runner.done()) << name;
  }
  EXPECT_TRUE(shell::hasArea("menucons3"));
}

TEST(Menu, TheVehiclesMenuOpensTheTripReports) {
  Station st;
  st.drivers({"JUAN PEREZ"});
  st.vehicles({"HINO 300"});
  fleet::registerAreas();
  shipping::registerAreas();
  QWidget owner;
  ASSERT_TRUE(shiptest::showActive(owner));
  forms::ScriptedPrompter noMessages;
  forms::ScriptedRunner runner;
  runner.expect("formreptime", leave);
  ASSERT_TRUE(shell::openArea("menucons2", st.session, &owner));
  shiptest::settle();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_6);
  shiptest::settle();
  EXPECT_TRUE(runner.done());
}

}  // namespace
