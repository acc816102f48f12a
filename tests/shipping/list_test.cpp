// The shipping list formfacenvio: its search, the selection, and the marks
// "Marcar como ENVIADA" and "Marcar como COMPLETA".
#include <gtest/gtest.h>

#include <QItemSelectionModel>

#include <QTest>

#include "forms/clock.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "shipping/list_window.h"
#include "shipping/schedule.h"
#include "shipping/shipping_support.h"

using shiptest::day;
using shiptest::Entry;
using shiptest::Station;

namespace {

const QString kNone = QStringLiteral("NO SE ENCONTRARON REGISTROS PARA LAS OPCIONES SELECCIONADAS");
const QString kAskSent = QStringLiteral("¿DESEA GRABAR EL ENVIO DE LA FACTURA DE ENVIO?...");
const QString kAskComplete = QStringLiteral("¿DESEA MARCAR ESTA FACTURA COMO ENVIADA COMPLETAMENTE?...");
const QString kLost = QStringLiteral(
    "LOS SIENTO...NO SE HA ENCONTRADO EL REGISTRO SELECCIONADO...POR FAVOR VERIFIQUE SUS DATOS");
const QString kConfirmed = QStringLiteral("CONFIRMACION");

constexpr int64_t kNinguno = 1, kJuan = 2, kAna = 3;

Entry entry(const char* numfac, int days, int64_t driver, const char* sent, const char* client,
            const char* complete = "N") {
  Entry e;
  e.fecha = day(days);
  e.numfac = numfac;
  e.codchof = driver;
  e.enviada = sent;
  e.completa = complete;
  e.h_sal = sent == std::string("S") ? "08:10 AM" : "";
  e.nomcli = client;
  return e;
}

// Listed by the default period only when "Desde" goes back a day.
void stocked(Station& st) {
  st.drivers({"JUAN PEREZ", "ANA MORA"});
  st.addEntry(entry("00001001", 0, kJuan, "N", "ZETA"));
  st.addEntry(entry("00001002", 0, kAna, "S", "BETA"));
  st.addEntry(entry("00001003", 0, kJuan, "S", "ALFA", "S"));
  st.addEntry(entry("00001004", -1, kJuan, "N", "OMEGA"));
  st.addEntry(entry("00001005", 0, 9, "N", "SIN CONDUCTOR"));  // no CHOFER row: never listed
  st.addEntry(entry("00001006", 2, kJuan, "N", "FUERA"));
  st.addEntry(entry("00001007", 0, kNinguno, "N", "GAMMA"));
}

// Today is 7 May 2010 while the window lives.
struct Window {
  explicit Window(Station& st, QTime now = QTime(9, 0))
      : clock(QDateTime(QDate(2010, 5, 7), now)), w(st.session.tables) {
    EXPECT_TRUE(shiptest::showActive(w));
  }
  void search() {
    w.searchButton()->activate();
    shiptest::settle();
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (int r = 0; r < w.list()->model()->rowCount(); ++r) out.push_back(w.list()->cellText(r, "numfac").toStdString());
    return out;
  }
  // Clicks the listed row of that number.
  void select(const std::string& numfac) {
    const std::vector<std::string> rows = listed();
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r] == numfac) return shiptest::clickRow(*w.list(), int(r));
    ADD_FAILURE() << numfac << " not listed";
  }
  void press(forms::Button* b) {
    b->activate();
    shiptest::settle();
  }
  forms::ClockScope clock;
  shipping::ShippingList w;
};

TEST(ShippingList, OpensOnTodaysUnsentEntriesOfTheFirstDriver) {
  Station st;
  stocked(st);
  forms::ScriptedPrompter p;
  Window win(st);
  EXPECT_EQ(win.w.list()->model()->rowCount(), 0) << "nothing listed before a search";
  EXPECT_EQ(win.w.kind()->currentText(), "NO ENVIADAS");
  EXPECT_EQ(win.w.searchDriver()->currentText(), "(NINGUNO)");
  EXPECT_FALSE(win.w.allDrivers()->isChecked());
  EXPECT_EQ(win.w.driver()->currentText(), "(NINGUNO)");
  win.search();
  EXPECT_EQ(win.listed(), std::vector<std::string>{"00001007"});
  EXPECT_TRUE(p.done());
}

TEST(ShippingList, SearchBySentStateAndDriver) {
  Station st;
  stocked(st);
  struct Case {
    const char* kind;
    const char* driver;  // nullptr: every driver
    std::vector<std::string> listed;
  } cases[] = {
      {"NO ENVIADAS", "JUAN PEREZ", {"00001004", "00001001"}},
      {"ENVIADAS", "JUAN PEREZ", {"00001003"}},
      {"AMBAS", "JUAN PEREZ", {"00001004", "00001003", "00001001"}},
      {"NO ENVIADAS", nullptr, {"00001004", "00001007", "00001001"}},
      {"ENVIADAS", nullptr, {"00001003", "00001002"}},
      {"AMBAS", nullptr, {"00001004", "00001003", "00001002", "00001007", "00001001"}},
      {"ENVIADAS", "(NINGUNO)", {}},
  };
  forms::ScriptedPrompter p;
  Window win(st);
  win.w.from()->setDate(day(-1));
  win.w.to()->setDate(day(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + (c.driver ? c.driver : "todos"));
    if (c.listed.empty()) p.expectError(kNone);
    win.w.kind()->setCurrentIndex(win.w.kind()->findText(c.kind));
    win.w.allDrivers()->setChecked(c.driver == nullptr);
    if (c.driver) win.w.searchDriver()->setCurrentIndex(win.w.searchDriver()->findText(c.driver));
    win.search();
    EXPECT_EQ(win.listed(), c.listed);
    EXPECT_TRUE(p.done());
  }
}

TEST(ShippingList, MarkSentStoresTheDriverAndTimeOfTheMoment) {
  Station st;
  stocked(st);
  forms::ScriptedPrompter p;
  Window win(st, QTime(13, 45, 10));
  win.w.from()->setDate(day(-1));
  win.w.allDrivers()->setChecked(true);
  win.search();
  win.select("00001001");
  EXPECT_EQ(win.w.refer(), "2010050700001001N");
  EXPECT_EQ(win.w.driver()->currentText(), "JUAN PEREZ") << "the list follows the selected row";
  win.w.driver()->setCurrentIndex(win.w.driver()->findText("ANA MORA"));
  p.expectQuestion(kAskSent, forms::Answer::Yes).expectNotice(QStringLiteral("EL REGISTRO FUE GRABADO SATISFACTORIAMENTE"), kConfirmed);
  win.press(win.w.sentButton());
  EXPECT_TRUE(p.done());

  const Entry e = st.entries()[0];
  EXPECT_EQ(e.enviada, "S");
  EXPECT_EQ(e.h_sal, "01:45 PM");
  EXPECT_EQ(e.codchof, kAna);
  EXPECT_EQ(e.usuario, "CAJERA");
  EXPECT_EQ(e.completa, "N");
  EXPECT_EQ(win.listed(), (std::vector<std::string>{"00001004", "00001007"})) << "searched again";
  EXPECT_EQ(win.w.driver()->currentIndex(), 0);
  EXPECT_EQ(win.w.refer(), "");

  // Nothing is selected until the grid is entered again.
  p.expectError(QStringLiteral("DEBE SELECCIONAR UN REGISTRO PARA GRABAR EL ENVIO...POR FAVOR VERIFIQUE"));
  win.press(win.w.sentButton());
  p.expectError(QStringLiteral("DEBE SELECCIONAR UN REGISTRO...POR FAVOR VERIFIQUE"));
  win.press(win.w.completeButton());
  EXPECT_TRUE(p.done());
}

TEST(ShippingList, MarkSentRefusals) {
  struct Case {
    const char* name;
    const char* row;  // selected, nullptr for none
    const char* driver;
    forms::Answer answer;  // to the question, when it is asked
    const char* message;
  } cases[] = {
      {"nothing selected", nullptr, "ANA MORA", forms::Answer::Ok,
       "DEBE SELECCIONAR UN REGISTRO PARA GRABAR EL ENVIO...POR FAVOR VERIFIQUE"},
      {"already sent", "00001002", "ANA MORA", forms::Answer::Ok,
       "NO SE PUEDE CONTINUAR PORQUE ESTE PEDIDO YA FUE MARCADO COMO ENVIADO"},
      {"scheduled with the placeholder and left on it", "00001007", nullptr, forms::Answer::Ok,
       "DEBE INDICAR EL CONDUCTOR QUE LLEVA EL PEDIDO"},
      {"No to the question", "00001001", "ANA MORA", forms::Answer::No, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station st;
    stocked(st);
    const std::vector<Entry> before = st.entries();
    forms::ScriptedPrompter p;
    Window win(st);
    win.w.kind()->setCurrentIndex(2);
    win.w.allDrivers()->setChecked(true);
    win.search();
    if (!c.row) {
      EXPECT_TRUE(win.w.list()->selectionModel()->selectedRows().isEmpty()) << "a row highlighted, none chosen";
    }
    if (c.row) win.select(c.row);
    if (c.driver) win.w.driver()->setCurrentIndex(win.w.driver()->findText(c.driver));
    if (c.message) {
      p.expectError(QString::fromUtf8(c.message));
    } else {
      p.expectQuestion(kAskSent, c.answer);
    }
    win.press(win.w.sentButton());
    EXPECT_TRUE(p.done());
    const std::vector<Entry> after = st.entries();
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].enviada, before[i].enviada);
      EXPECT_EQ(after[i].codchof, before[i].codchof);
    }
    EXPECT_EQ(win.listed().size(), 4u) << "the grid stays as it was";
  }
}

TEST(ShippingList, AnEntryMarkedElsewhereIsNotFoundAndNotMarkedTwice) {
  Station st;
  stocked(st);
  forms::ScriptedPrompter p;
  Window win(st);
  win.w.allDrivers()->setChecked(true);
  win.search();
  win.select("00001001");
  win.w.driver()->setCurrentIndex(win.w.driver()->findText("ANA MORA"));
  {
    Station other(st.start);
    ASSERT_EQ(shipping::markSent(other.session.tables.use("FACENVIO"), "2010050700001001N", kJuan, "07:00 AM"),
              shipping::Mark::Done);
  }
  p.expectQuestion(kAskSent, forms::Answer::Yes).expectError(kLost);
  win.press(win.w.sentButton());
  EXPECT_TRUE(p.done());
  const Entry e = st.entries()[0];
  EXPECT_EQ(e.h_sal, "07:00 AM");
  EXPECT_EQ(e.codchof, kJuan);
}

TEST(ShippingList, ARowLockedElsewhereIsRefusedWithAMessage) {
  Station st;
  stocked(st);
  forms::ScriptedPrompter p;
  Window win(st);
  win.w.allDrivers()->setChecked(true);
  win.search();
  win.select("00001001");
  win.w.driver()->setCurrentIndex(win.w.driver()->findText("ANA MORA"));
  Station other(st.start);
  xbase::Table& held = other.session.tables.use("FACENVIO");
  ASSERT_TRUE(held.lock(1));
  p.expectQuestion(kAskSent, forms::Answer::Yes)
      .expectError(QStringLiteral("EL REGISTRO ESTA SIENDO MODIFICADO EN OTRA ESTACION...POR FAVOR INTENTE DE NUEVO"));
  win.press(win.w.sentButton());
  EXPECT_TRUE(p.done());
  EXPECT_EQ(st.entries()[0].enviada, "N");
  held.unlockAll();
}

TEST(ShippingList, MarkingTheLastListedEntryLeavesAnEmptyGrid) {
  Station st;
  stocked(st);
  forms::ScriptedPrompter p;
  Window win(st);
  win.w.searchDriver()->setCurrentIndex(win.w.searchDriver()->findText("JUAN PEREZ"));
  win.search();
  ASSERT_EQ(win.listed(), std::vector<std::string>{"00001001"});
  win.select("00001001");
  p.expectQuestion(kAskSent, forms::Answer::Yes)
      .expectNotice(QStringLiteral("EL REGISTRO FUE GRABADO SATISFACTORIAMENTE"), kConfirmed)
      .expectError(kNone);
  win.press(win.w.sentButton());
  EXPECT_TRUE(p.done());
  EXPECT_TRUE(win.listed().empty());
}

TEST(ShippingList, MarkComplete) {
  Station st;
  stocked(st);
  // Two sent entries of one date and number: the mark acts on the first added.
  st.addEntry(entry("00001008", 0, kAna, "S", "DOBLE UNO"));
  st.addEntry(entry("00001008", 0, kAna, "S", "DOBLE DOS"));
  forms::ScriptedPrompter p;
  Window win(st);
  win.w.kind()->setCurrentIndex(2);
  win.w.allDrivers()->setChecked(true);
  win.search();

  p.expectError(QStringLiteral("DEBE SELECCIONAR UN REGISTRO...POR FAVOR VERIFIQUE"));
  win.press(win.w.completeButton());
  win.select("00001001");
  p.expectError(QStringLiteral("NO SE PUEDE CONTINUAR PORQUE ESTE PEDIDO NO HA SIDO ENVIADO...POR FAVOR VERIFIQUE"));
  win.press(win.w.completeButton());
  win.select("00001002");
  p.expectQuestion(kAskComplete, forms::Answer::No);
  win.press(win.w.completeButton());
  EXPECT_TRUE(p.done());
  EXPECT_EQ(st.entries()[1].completa, "N");

  p.expectQuestion(kAskComplete, forms::Answer::Yes)
      .expectNotice(QStringLiteral("LA FACTURA FUE MARCADA SATISFACTORIAMENTE"), kConfirmed);
  win.press(win.w.completeButton());
  EXPECT_TRUE(p.done());
  std::vector<Entry> rows = st.entries();
  EXPECT_EQ(rows[1].completa, "S");
  EXPECT_EQ(rows[1].h_sal, "08:10 AM") << "the sent mark's time and driver stay";
  EXPECT_EQ(rows[1].codchof, kAna);
  EXPECT_EQ(win.w.refer(), "");

  // "DOBLE DOS" is listed first, but the first added of the key is the one marked.
  win.select("00001008");
  ASSERT_EQ(win.w.list()->cellText(win.w.list()->currentRow(), "nomcli"), "DOBLE DOS");
  p.expectQuestion(kAskComplete, forms::Answer::Yes)
      .expectNotice(QStringLiteral("LA FACTURA FUE MARCADA SATISFACTORIAMENTE"), kConfirmed);
  win.press(win.w.completeButton());
  rows = st.entries();
  EXPECT_EQ(rows[7].completa, "S");
  EXPECT_EQ(rows[8].completa, "N");
  win.select("00001008");
  p.expectQuestion(kAskComplete, forms::Answer::Yes)
      .expectError(QStringLiteral("ESTA FACTURA YA FUE MARCADA COMO COMPLETA"));
  win.press(win.w.completeButton());
  EXPECT_TRUE(p.done());
  EXPECT_EQ(st.entries()[8].completa, "N");
}

}  // namespace
