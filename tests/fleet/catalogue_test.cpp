// The catalogue windows formcarro and formchofer on a station's data folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <set>

#include "fleet/catalogue.h"
#include "fleet/fleet_support.h"
#include "fleet/trips.h"
#include "forms/notice.h"
#include "forms/render.h"
#include "forms/scripted.h"

using fleet::CatalogueWindow;
using fleettest::Station;
using Rows = std::vector<std::pair<int64_t, std::string>>;

namespace {

struct Catalogue {
  CatalogueWindow::Kind kind;
  const char* table;
  const char* title;
  const char* name;
};
const Catalogue kCatalogues[] = {{CatalogueWindow::Kind::Vehicles, "CARROS", "VEHICULOS", "formcarro"},
                                 {CatalogueWindow::Kind::Drivers, "CHOFER", "CONDUCTORES", "formchofer"}};

void add(CatalogueWindow& w, const QString& name) {
  w.addButton()->click();
  fleettest::settle();
  w.nameBox()->setText(name);
  w.saveButton()->click();
  fleettest::settle();
}

void rename(CatalogueWindow& w, const QString& name) {
  w.editButton()->click();
  fleettest::settle();
  w.nameBox()->setText(name);
  w.saveButton()->click();
  fleettest::settle();
}

QString selectedName(CatalogueWindow& w) { return w.list()->cellText(w.list()->currentRow(), "NOMBRE"); }

class CatalogueTest : public ::testing::TestWithParam<Catalogue> {};

TEST_P(CatalogueTest, EmptyCatalogueStartsAtOneAndShowsTheNextCodeOnAdding) {
  const Catalogue& c = GetParam();
  Station s;
  forms::ScriptedPrompter noMessages;
  CatalogueWindow w(c.kind, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  EXPECT_EQ(w.windowTitle(), c.title);
  EXPECT_EQ(w.objectName(), c.name);
  EXPECT_EQ(w.modeLabel()->text(), "Explicacion");
  EXPECT_FALSE(w.detail()->isVisible());
  EXPECT_EQ(w.list()->model()->rowCount(), 0);

  w.addButton()->click();
  fleettest::settle();
  EXPECT_EQ(w.mode(), CatalogueWindow::Mode::Adding);
  EXPECT_TRUE(w.detail()->isVisible());
  EXPECT_EQ(w.codeBox()->text(), "1");
  EXPECT_FALSE(w.codeBox()->isEnabled());
  EXPECT_EQ(w.focusWidget(), w.nameBox());
  EXPECT_EQ(w.nameBox()->text(), "");
  EXPECT_EQ(w.modeLabel()->text(), "Añadir Registro");
  EXPECT_FALSE(w.addButton()->isEnabled());
  EXPECT_FALSE(w.editButton()->isEnabled());

  w.nameBox()->setText("(NINGUNO)");
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_EQ(w.mode(), CatalogueWindow::Mode::Browsing);
  EXPECT_FALSE(w.detail()->isVisible());
  EXPECT_TRUE(w.addButton()->isEnabled());
  EXPECT_TRUE(w.editButton()->isEnabled());
  EXPECT_EQ(w.focusWidget(), w.list());
  add(w, "CAMION HINO");
  EXPECT_EQ(s.catalogue(c.table), (Rows{{1, "(NINGUNO)"}, {2, "CAMION HINO"}}));
  ASSERT_EQ(w.list()->model()->rowCount(), 2);
  EXPECT_EQ(w.list()->cellText(1, "CODIGO"), "2");
  EXPECT_EQ(w.list()->cellText(1, "NOMBRE"), "CAMION HINO");
}

TEST_P(CatalogueTest, CodeIsTakenAtTheSaveNotAtAdding) {
  const Catalogue& c = GetParam();
  Station s;
  Station other(s.start);
  fleet::addCatalogueRow(s.session.tables.use(c.table), "(NINGUNO)");
  forms::ScriptedPrompter noMessages;
  CatalogueWindow w(c.kind, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  w.addButton()->click();
  fleettest::settle();
  EXPECT_EQ(w.codeBox()->text(), "2");
  EXPECT_EQ(fleet::addCatalogueRow(other.session.tables.use(c.table), "DE LA OTRA GARITA"), 2);
  w.nameBox()->setText("PROPIO");
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_EQ(s.catalogue(c.table), (Rows{{1, "(NINGUNO)"}, {2, "DE LA OTRA GARITA"}, {3, "PROPIO"}}));
  // The list shows the other station's row as well, and stands on the new one.
  ASSERT_EQ(w.list()->model()->rowCount(), 3);
  EXPECT_EQ(selectedName(w), "PROPIO");
  EXPECT_EQ(w.codeBox()->text(), "3");
}

TEST_P(CatalogueTest, EmptyAndRepeatedNamesAreStored) {
  const Catalogue& c = GetParam();
  Station s;
  forms::ScriptedPrompter noMessages;
  CatalogueWindow w(c.kind, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  add(w, "");
  add(w, "PEREZ");
  add(w, "PEREZ");
  EXPECT_EQ(s.catalogue(c.table), (Rows{{1, ""}, {2, "PEREZ"}, {3, "PEREZ"}}));
  w.list()->setCurrentRow(1);
  rename(w, "");
  EXPECT_EQ(s.catalogue(c.table), (Rows{{1, ""}, {2, ""}, {3, "PEREZ"}}));
}

TEST_P(CatalogueTest, ANameTypedWithWhatTheTableCannotHoldIsStoredWithoutIt) {
  const Catalogue& c = GetParam();
  Station s;
  forms::ScriptedPrompter prompter;
  prompter.expectError(QString::fromUtf8("CARACTER NO VALIDO EN ESTE CAMPO: \u03a9"));
  CatalogueWindow w(c.kind, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  w.addButton()->click();
  fleettest::settle();
  w.nameBox()->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(w.nameBox(), "CAMION ");
  QTest::sendKeyEvent(QTest::Click, w.nameBox(), Qt::Key_unknown, QString::fromUtf8("\u03a9"), Qt::NoModifier);
  QTest::keyClicks(w.nameBox(), "2");
  fleettest::settle();
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_TRUE(prompter.done());
  EXPECT_EQ(prompter.shown().size(), 1u);
  EXPECT_EQ(s.catalogue(c.table), (Rows{{1, "CAMION 2"}}));
}

TEST_P(CatalogueTest, EditRightAfterOpeningRenamesTheOldestRowAndKeepsItsCode) {
  const Catalogue& c = GetParam();
  Station s;
  for (const char* n : {"(NINGUNO)", "ZETA", "BETA"}) fleet::addCatalogueRow(s.session.tables.use(c.table), n);
  forms::ScriptedPrompter noMessages;
  CatalogueWindow w(c.kind, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  EXPECT_EQ(w.list()->currentRow(), 0);
  w.editButton()->click();
  fleettest::settle();
  EXPECT_EQ(w.mode(), CatalogueWindow::Mode::Editing);
  EXPECT_EQ(w.modeLabel()->text(), "Modificar Registro");
  EXPECT_EQ(w.codeBox()->text(), "1");
  EXPECT_FALSE(w.codeBox()->isEnabled());
  EXPECT_EQ(w.nameBox()->text(), "(NINGUNO)");
  EXPECT_EQ(w.focusWidget(), w.nameBox());

  // The list stays usable: choosing another entry makes the rename apply to it.
  w.list()->setCurrentRow(2);
  fleettest::settle();
  EXPECT_EQ(w.codeBox()->text(), "3");
  EXPECT_EQ(w.nameBox()->text(), "BETA");
  w.nameBox()->setText("BETA II");
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_EQ(s.catalogue(c.table), (Rows{{1, "(NINGUNO)"}, {2, "ZETA"}, {3, "BETA II"}}));
  EXPECT_FALSE(s.session.tables.use(c.table).isLocked(3));
}

INSTANTIATE_TEST_SUITE_P(Both, CatalogueTest, ::testing::ValuesIn(kCatalogues),
                         [](const auto& info) { return std::string(info.param.table); });

TEST(Catalogue, UndoWritesNothingAndKeepsTheModeText) {
  Station s;
  s.addVehicle("(NINGUNO)");
  forms::ScriptedPrompter noMessages;
  CatalogueWindow w(CatalogueWindow::Kind::Vehicles, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  w.addButton()->click();
  fleettest::settle();
  w.nameBox()->setText("NO SE GUARDA");
  w.undoButton()->click();
  fleettest::settle();
  EXPECT_FALSE(w.detail()->isVisible());
  EXPECT_TRUE(w.addButton()->isEnabled());
  EXPECT_EQ(w.modeLabel()->text(), "Añadir Registro");
  w.editButton()->click();
  fleettest::settle();
  w.nameBox()->setText("TAMPOCO");
  w.undoButton()->click();
  fleettest::settle();
  EXPECT_EQ(w.modeLabel()->text(), "Modificar Registro");
  EXPECT_EQ(s.catalogue("CARROS"), (Rows{{1, "(NINGUNO)"}}));
}

TEST(Catalogue, LetterButtonsSelectTheFirstNameInOrderOfAddition) {
  Station s;
  for (const char* n : {"(NINGUNO)", "MAZDA", "ÑANDU", "ANA", "ALBERTO", "NISSAN", "ISUZU"}) s.addDriver(n);
  forms::ScriptedPrompter noMessages;
  CatalogueWindow w(CatalogueWindow::Kind::Drivers, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  ASSERT_EQ(fleet::catalogueLetters().size(), 27);
  EXPECT_EQ(fleet::catalogueLetters().indexOf("Ñ"), 14);
  for (const QString& l : fleet::catalogueLetters()) {
    ASSERT_NE(w.letter(l), nullptr) << l.toStdString();
    EXPECT_EQ(w.letter(l)->text(), "&" + l);
  }

  struct Case {
    const char* letter;
    const char* selected;  // the row then selected
  };
  const Case cases[] = {
      {"A", "ANA"},       // before ALBERTO, though ALBERTO sorts first
      {"A", "ANA"},       // pressed again: a fresh search, not the next A
      {"N", "NISSAN"},    // Ñ is a letter of its own
      {"Ñ", "ÑANDU"},
      {"I", "ISUZU"},
      {"Z", "ISUZU"},     // no name begins with it: the selection stays
      {"M", "MAZDA"},
  };
  for (const Case& c : cases) {
    w.letter(QString::fromUtf8(c.letter))->click();
    fleettest::settle();
    EXPECT_EQ(selectedName(w), QString::fromUtf8(c.selected)) << c.letter;
    EXPECT_EQ(w.focusWidget(), w.list()) << c.letter;
    EXPECT_EQ(w.nameBox()->text(), QString::fromUtf8(c.selected)) << c.letter;
  }
  // Letters typed into the list right after add up with the button's letter.
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(60000);  // "right after", however slow the machine
  w.letter("A")->click();
  QTest::keyClicks(w.list(), "L");
  QApplication::setKeyboardInputInterval(interval);
  fleettest::settle();
  EXPECT_EQ(selectedName(w), "ALBERTO");
  // The hot keys do the same as the buttons.
  QTest::keyClick(&w, Qt::Key_Ntilde, Qt::AltModifier);
  fleettest::settle();
  EXPECT_EQ(selectedName(w), "ÑANDU");
  QTest::keyClick(&w, Qt::Key_A, Qt::AltModifier);
  fleettest::settle();
  EXPECT_EQ(selectedName(w), "ANA");
}

TEST(Catalogue, DoubleClickClosesTheWindow) {
  Station s;
  s.addVehicle("(NINGUNO)");
  forms::ScriptedPrompter noMessages;
  CatalogueWindow w(CatalogueWindow::Kind::Vehicles, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  const QRect r = w.list()->visualRect(w.list()->model()->index(0, 0));
  QTest::mousePress(w.list()->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseRelease(w.list()->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(w.list()->viewport(), Qt::LeftButton, {}, r.center());
  fleettest::settle();
  EXPECT_FALSE(w.isVisible());
}

TEST(Catalogue, RenameWaitsForTheRowLockWithItsNotice) {
  Station s;
  s.addVehicle("(NINGUNO)");
  s.addVehicle("CAMION");
  auto held = xbase::Table::open(xbase::Workspace::findFile(s.data, "CARROS"));
  held->setLockRetries(0);
  ASSERT_TRUE(held->lock(2));

  forms::ScriptedPrompter noMessages;
  forms::NoticeRecorder notices;
  CatalogueWindow w(CatalogueWindow::Kind::Vehicles, s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  w.list()->setCurrentRow(1);
  w.editButton()->click();
  fleettest::settle();
  w.nameBox()->setText("CAMION ISUZU");
  QTimer::singleShot(300, [&] { held->unlock(2); });
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_EQ(notices.texts(), QStringList{"Bloqueando Registro..."});
  EXPECT_EQ(s.catalogue("CARROS"), (Rows{{1, "(NINGUNO)"}, {2, "CAMION ISUZU"}}));
  EXPECT_FALSE(s.session.tables.use("CARROS").isLocked(2));
}

// Two stations adding rows at the same moment never store the same code.
TEST(Catalogue, TwoProcessesAddingAtOnceGetDistinctCodes) {
  Station s;
  s.addVehicle("(NINGUNO)");
  constexpr int kEach = 40;
  stationtest::runAtOnce(2, [&](int p) {
    Station station(s.start);
    for (int i = 0; i < kEach; ++i) fleet::addCatalogueRow(station.session.tables.use("CARROS"), "P" + std::to_string(p));
  });
  const Rows rows = s.catalogue("CARROS");
  ASSERT_EQ(rows.size(), size_t(1 + 2 * kEach));
  std::set<int64_t> codes;
  for (size_t i = 0; i < rows.size(); ++i) {
    codes.insert(rows[i].first);
    EXPECT_EQ(rows[i].first, int64_t(i) + 1) << "codes follow the order of addition";
  }
  EXPECT_EQ(codes.size(), rows.size());
}

}  // namespace
