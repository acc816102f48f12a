// The vehicles menu menucons2: its entries, hot keys and the windows they open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <filesystem>

#include "fleet/fleet.h"
#include "fleet/fleet_support.h"
#include "forms/application.h"
#include "forms/scripted.h"
#include "shell/areas.h"
#include "shell/ctrlerror.h"
#include "shell/session.h"

using fleettest::Station;
using stationtest::leave;

namespace {

// A station where no window opens with a message: vehicles, drivers and a trip out.
void stocked(Station& s) {
  for (const char* n : {"(NINGUNO)", "TOYOTA HILUX", "CAMION HINO"}) s.addVehicle(n);
  for (const char* n : {"(NINGUNO)", "PEDRO LOPEZ"}) s.addDriver(n);
  fleettest::Trip t;
  t.nsalreg = 1;
  t.codcar = 2;
  t.codchof = 2;
  s.addTrip(t);
}

TEST(Menu, SixEntriesWithDigitHotKeysPartedBySeparators) {
  Station s;
  std::unique_ptr<forms::ShortcutMenu> menu(fleet::makeMenucons2(s.session.tables));
  EXPECT_EQ(menu->objectName(), "menucons2");
  stationtest::expectEntries(*menu, {"&1. Crear Vechiculo", "&2. Crear Conductor", "&3. Registrar Salida de Vehiculo",
                                     "&4. Registrar regreso de Vehiculo", "&5. Vehiculos Disponibles y en Entrega",
                                     "&6. Consulta y Reportes"});
}

TEST(Menu, EachEntryOpensItsWindowAndSalirClosesIt) {
  Station s;
  stocked(s);
  const char* windows[] = {"formcarro", "formchofer", "formsalcarr", "formregcarro", "formdispcarr"};
  std::unique_ptr<forms::ShortcutMenu> menu(fleet::makeMenucons2(s.session.tables));
  const QList<QAction*> actions = menu->actions();
  for (int i = 0; i < 5; ++i) {
    forms::ScriptedPrompter noMessages;
    forms::ScriptedRunner runner;
    runner.expect(windows[i], leave);
    actions[2 * i]->trigger();
    fleettest::settle();
    EXPECT_TRUE(runner.done()) << windows[i];
    EXPECT_EQ(runner.ran(), std::vector<QString>{windows[i]});
  }
}

TEST(Menu, TheReportsEntryOpensWhatIsSetForIt) {
  Station s;
  std::unique_ptr<forms::ShortcutMenu> menu(fleet::makeMenucons2(s.session.tables));
  forms::ScriptedPrompter noMessages;
  forms::ScriptedRunner nothingOpens;
  menu->actions()[10]->trigger();
  fleettest::settle();
  EXPECT_TRUE(nothingOpens.ran().empty());

  int opened = 0;
  fleet::setTripReportsOpener([&](xbase::Workspace& ws, QWidget*) {
    EXPECT_EQ(&ws, &s.session.tables);
    ++opened;
  });
  menu->actions()[10]->trigger();
  fleettest::settle();
  fleet::setTripReportsOpener({});
  EXPECT_EQ(opened, 1);
}

TEST(Menu, ADigitChoosesItsEntryAndTheMenuGoesAway) {
  Station s;
  stocked(s);
  forms::ScriptedPrompter noMessages;
  forms::ScriptedRunner runner;
  runner.expect("formsalcarr", leave);
  QPointer<forms::ShortcutMenu> menu = fleet::makeMenucons2(s.session.tables);
  menu->popup(QPoint(120, 80));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QTest::keyClick(menu, Qt::Key_3);
  fleettest::settle();
  EXPECT_TRUE(runner.done());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(menu.isNull());
}

TEST(Menu, ClosingWithoutAChoiceOpensNothing) {
  Station s;
  forms::ScriptedRunner nothingOpens;
  QPointer<forms::ShortcutMenu> menu = fleet::makeMenucons2(s.session.tables);
  menu->popup(QPoint(120, 80));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QTest::keyClick(menu, Qt::Key_Escape);
  fleettest::settle();
  EXPECT_TRUE(nothingOpens.ran().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(menu.isNull());
}

// The shell opens the menu and each window by name on the session's tables.
// Without its trip log the departure window fails in its load: the report names
// that window and its load, not the main window the menu came from.
TEST(Menu, AWindowThatCannotOpenItsTablesIsReportedByItsName) {
  Station s;
  stocked(s);
  s.session.tables.closeAll();
  std::filesystem::remove(xbase::Workspace::findFile(s.data, "MOVCARRO"));
  std::unique_ptr<forms::ShortcutMenu> menu(fleet::makeMenucons2(s.session.tables));
  std::vector<shell::ErrorReport> reports;
  forms::Application::setErrorHandler(
      [&reports](std::exception_ptr e) { reports.push_back(shell::describe(e)); });
  forms::ScriptedPrompter noMessages;
  forms::ScriptedRunner runner;  // the window never opens
  menu->actions()[4]->trigger();
  fleettest::settle();
  forms::Application::setErrorHandler(nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].message.find("MOVCARRO"), std::string::npos) << reports[0].message;
  EXPECT_EQ(reports[0].program, "formsalcarr");
  EXPECT_EQ(reports[0].code, "Load");
  EXPECT_GT(reports[0].line, 0);
}

TEST(Menu, TheShellOpensTheMenuAndTheWindowsByName) {
  Station s;
  stocked(s);
  shell::Session session;
  session.tables.setDefaultFolder(s.data.string());
  fleet::registerAreas();
  for (const char* w : {"formcarro", "formchofer", "formsalcarr", "formregcarro", "formdispcarr"}) {
    SCOPED_TRACE(w);
    forms::ScriptedPrompter noMessages;
    forms::ScriptedRunner runner;
    runner.expect(w, leave);
    EXPECT_TRUE(shell::openArea(w, session, nullptr));
    EXPECT_TRUE(runner.done());
  }
  EXPECT_TRUE(session.tables.isOpen("MOVCARRO"));

  forms::ScriptedPrompter noMessages;
  forms::ScriptedRunner runner;
  runner.expect("formdispcarr", leave);
  ASSERT_TRUE(shell::openArea("menucons2", session, nullptr));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "menucons2");
  QTest::keyClick(menu, Qt::Key_5);
  fleettest::settle();
  EXPECT_TRUE(runner.done());
  for (const char* w : {"menucons2", "formcarro", "formchofer", "formsalcarr", "formregcarro", "formdispcarr"})
    shell::registerArea(w, {});
}

}  // namespace
