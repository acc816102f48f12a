// The schedule window formsalfac and its order picker: the invoice look-up,
// the save with its duplicate rule and checks, and the picker's hand-back.
#include <gtest/gtest.h>

#include <QTest>

#include "forms/clock.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "shipping/schedule.h"
#include "shipping/schedule_windows.h"
#include "shipping/shipping_support.h"

using shiptest::day;
using shiptest::Doc;
using shiptest::Entry;
using shiptest::Station;

namespace {

const QString kUnsent = QStringLiteral(
    "EL NUMERO DE FACTURA INDICADA YA ESTA REGISTRADA PARA LA FECHA INDICADA Y TODAVIA NO HA SIDO MARCADA COMO "
    "ENVIADA...");
const QString kSentBefore =
    QStringLiteral("EL NUMERO DE FACTURA INDICADA YA ESTA REGISTRADA PARA LA FECHA INDICADA Y HA SIDO ENVIADA.");
const QString kAsk = QStringLiteral("¿DESEA GRABAR LA SALIDA DE DOCUMENTOS DE ENVIO?...");
const QString kSaved = QStringLiteral("LA FACTURA FUE REGISTRADA SATISFACTORIAMENTE");

// Drivers JUAN (3) and ANA (4) sort as ANA, JUAN; the placeholder sorts first.
void stocked(Station& st) {
  st.drivers({"JUAN PEREZ", "ANA MORA"});
  Doc inv;
  inv.numfac = "00001001";
  inv.nomcli = "  FERRETERIA EL CLAVO  ";
  st.addDoc(inv);
  Doc credit = inv;
  credit.numfac = "00001002";
  credit.nomcli = "BAZAR LUNA";
  credit.condic = 2;
  credit.obsgen = "";
  st.addDoc(credit);
  Doc order = inv;
  order.numfac = "O0000015";
  order.nomcli = "PANADERIA SOL";
  order.fecha = day(-1);
  st.addDoc(order);
}

struct Window {
  explicit Window(Station& st) : w(st.session) { EXPECT_TRUE(shiptest::showActive(w)); }
  // Types a number into the invoice field and leaves it with Tab.
  void type(const QString& number) {
    w.invoice()->setFocus();
    shiptest::settle();
    QTest::keyClicks(w.invoice(), number);
    QTest::keyClick(w.invoice(), Qt::Key_Tab);
    shiptest::settle();
  }
  // A driver by name and the sent flag.
  void choose(const QString& driver, const QString& sent) {
    w.driver()->setCurrentIndex(w.driver()->findText(driver));
    w.sent()->setCurrentIndex(w.sent()->findText(sent));
  }
  void save() {
    w.saveButton()->click();
    shiptest::settle();
  }
  shipping::ScheduleWindow w;
};

TEST(Schedule, LookUpNormalisesTheNumberAndShowsTheDocument) {
  Station st;
  stocked(st);
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(9, 0)));
  struct Case {
    const char* typed;
    const char* shown;
    const char* client;
    const char* condition;
    xbase::Date date;
  } cases[] = {
      {"1001", "00001001", "FERRETERIA EL CLAVO", "CONTADO", day(-3)},
      {"1002", "00001002", "BAZAR LUNA", "CREDITO", day(-3)},
      {"o15", "O0000015", "PANADERIA SOL", "CONTADO", day(-1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    forms::ScriptedPrompter p;
    Window win(st);
    win.type(c.typed);
    EXPECT_EQ(win.w.invoice()->text(), c.shown);
    EXPECT_FALSE(win.w.invoice()->isEnabled()) << "locked after the look-up";
    EXPECT_EQ(win.w.clientName()->text(), c.client);
    EXPECT_EQ(win.w.clientNumber()->text(), "00001001");
    EXPECT_EQ(win.w.condition()->text(), c.condition);
    EXPECT_EQ(win.w.invoiceDate()->date(), c.date);
    EXPECT_TRUE(win.w.address()->isEnabled());
    EXPECT_TRUE(win.w.address()->hasFocus());
    EXPECT_FALSE(win.w.phone()->isEnabled());
    EXPECT_TRUE(win.w.saveButton()->isEnabled());
    EXPECT_TRUE(win.w.undoButton()->isEnabled());
    EXPECT_FALSE(st.session.tables.isOpen("VENTAS")) << "closed after a successful look-up";
  }
}

TEST(Schedule, ANumberNotFoundIsEmptiedAndKeepsTheFocus) {
  Station st;
  stocked(st);
  // An empty field is looked up as eight zeros; "15" is an invoice, not the order O0000015.
  for (const char* typed : {"", "15", "9999"}) {
    SCOPED_TRACE(typed);
    forms::ScriptedPrompter p;
    p.expectError(QStringLiteral("LA FACTURA INDICADA NO EXISTE"));
    Window win(st);
    win.type(typed);
    EXPECT_TRUE(p.done());
    EXPECT_EQ(win.w.invoice()->text(), "");
    EXPECT_TRUE(win.w.invoice()->hasFocus());
    EXPECT_FALSE(win.w.saveButton()->isEnabled());
  }
}

TEST(Schedule, SavesTheEntryAsShownAndStartsOverKeepingTheDate) {
  Station st;
  stocked(st);
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(15, 7, 30)));
  struct Case {
    const char* sent;
    const char* h_sal;
  } cases[] = {{"N", ""}, {"S", "03:07 PM"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    forms::ScriptedPrompter p;
    p.expectQuestion(kAsk, forms::Answer::Yes).expectNotice(kSaved, QStringLiteral("CONFIRMACION"));
    Window win(st);
    win.w.date()->setDate(day(n + 1));
    win.type("1001");
    win.w.address()->setText("  otra direccion 5 ");
    // The list's first entry is a driver like any other here.
    win.choose("(NINGUNO)", c.sent);
    win.save();
    EXPECT_TRUE(p.done());
    const std::vector<Entry> rows = st.entries();
    ASSERT_EQ(rows.size(), size_t(++n));
    const Entry& e = rows.back();
    EXPECT_EQ(e.fecha, day(n));
    EXPECT_EQ(e.numfac, "00001001");
    EXPECT_EQ(e.fechfac, day(-3));
    EXPECT_EQ(e.condic, 1);
    EXPECT_EQ(e.numcli, 1001);
    EXPECT_EQ(e.nomcli, "FERRETERIA EL CLAVO");
    EXPECT_EQ(e.dircli, "OTRA DIRECCION 5");
    EXPECT_EQ(e.obsgen, "ENTREGAR EN BODEGA");
    EXPECT_EQ(e.codchof, 1);
    EXPECT_EQ(e.enviada, c.sent);
    EXPECT_EQ(e.h_sal, c.h_sal);
    EXPECT_EQ(e.usuario, "CAJERA");
    EXPECT_EQ(e.completa, "N");
    // Back to waiting for a number, the shipping date kept.
    EXPECT_TRUE(win.w.invoice()->isEnabled());
    EXPECT_TRUE(win.w.invoice()->hasFocus());
    EXPECT_EQ(win.w.clientName()->text(), "");
    EXPECT_EQ(win.w.driver()->currentIndex(), -1);
    EXPECT_EQ(win.w.sent()->currentIndex(), -1);
    EXPECT_FALSE(win.w.saveButton()->isEnabled());
    EXPECT_EQ(win.w.date()->date(), day(n));
    EXPECT_FALSE(st.session.tables.isOpen("FACENVIO"));
  }
}

TEST(Schedule, DuplicateRuleByDateAndNumber) {
  struct Case {
    const char* name;
    const char* earlier;  // enviada of the entry already there, "" for none
    int earlierDay;       // its shipping date
    bool notice, refused;
  } cases[] = {
      {"unsent the same day is refused", "N", 0, false, true},
      {"sent the same day is told and saved", "S", 0, true, false},
      {"another day says nothing", "N", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station st;
    stocked(st);
    Entry old;
    old.fecha = day(c.earlierDay);
    old.enviada = c.earlier;
    old.h_sal = c.earlier == std::string("S") ? "08:00 AM" : "";
    st.addEntry(old);
    forms::ScriptedPrompter p;
    if (c.refused) p.expectError(kUnsent);
    if (c.notice) p.expectNotice(kSentBefore, QStringLiteral("INFORMACION"));
    if (!c.refused) p.expectQuestion(kAsk, forms::Answer::Yes).expectNotice(kSaved, QStringLiteral("CONFIRMACION"));
    Window win(st);
    win.w.date()->setDate(day());
    win.type("1001");
    // A refused duplicate never reaches the checks: no driver is chosen for it.
    if (!c.refused) win.choose("JUAN PEREZ", "N");
    win.save();
    EXPECT_TRUE(p.done());
    EXPECT_EQ(st.entries().size(), c.refused ? 1u : 2u);
    EXPECT_EQ(win.w.saveButton()->isEnabled(), c.refused) << "a refused save leaves the window as it was";
  }
}

TEST(Schedule, ChecksInTheirOrderWriteNothing) {
  Station st;
  stocked(st);
  Doc nameless;
  nameless.numfac = "00001003";
  nameless.nomcli = "";
  st.addDoc(nameless);
  struct Case {
    const char* number;
    bool date;
    const char* driver;
    const char* sent;
    const char* message;
  } cases[] = {
      {"1001", false, "", "", "DEBE INDICAR LA FECHA DEL ENVIO...POR FAVOR VERIFIQUE"},
      {"1003", true, "ANA MORA", "N",
       "NO SE HA INDICADO UN NOMBRE DE CLIENTE...VUELVA A INGRESAR EL NUMERO DE FACTURA PARA BUSCAR SUS DATOS"},
      {"1001", true, "", "S", "DEBE INDICAR EL CONDUCTOR AL CUAL SE ENTREGA LOS DOCUMENTOS"},
      {"1001", true, "ANA MORA", "", "DEBE INDICAR SI LA FACTURA FUE ENVIADA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    forms::ScriptedPrompter p;
    p.expectError(QString::fromUtf8(c.message));
    Window win(st);
    win.type(c.number);
    if (!c.date) win.w.date()->setDate(xbase::Date{});
    win.choose(c.driver, c.sent);
    win.save();
    EXPECT_TRUE(p.done());
    EXPECT_TRUE(st.entries().empty());
    EXPECT_EQ(win.w.clientNumber()->text(), "00001001") << "the window keeps what was entered";
  }
}

TEST(Schedule, NoToTheQuestionAndDeshacerWriteNothing) {
  Station st;
  stocked(st);
  forms::ScriptedPrompter p;
  p.expectQuestion(kAsk, forms::Answer::No);
  Window win(st);
  win.w.date()->setDate(day(2));
  win.type("1002");
  win.choose("ANA MORA", "N");
  win.save();
  EXPECT_TRUE(st.entries().empty());
  EXPECT_TRUE(win.w.saveButton()->isEnabled());

  win.w.undoButton()->click();
  shiptest::settle();
  EXPECT_TRUE(win.w.invoice()->isEnabled());
  EXPECT_TRUE(win.w.invoice()->hasFocus());
  for (forms::TextBox* b : {win.w.clientNumber(), win.w.clientName(), win.w.address(), win.w.condition(),
                            win.w.remark()})
    EXPECT_EQ(b->text(), "") << b->objectName().toStdString();
  EXPECT_TRUE(win.w.invoiceDate()->isBlank());
  EXPECT_FALSE(win.w.saveButton()->isEnabled());
  EXPECT_FALSE(win.w.undoButton()->isEnabled());
  EXPECT_EQ(win.w.date()->date(), day(2));
  EXPECT_TRUE(p.done());
}

// Pending orders of several invoice dates, some to be shipped.
void pending(Station& st) {
  st.addPending("00001001", day(-3), "ZAPATERIA", "ENVIAR");
  st.addPending("00001002", day(-3), "ALMACEN", "ENVIAR   ");
  st.addPending("O0000015", day(-1), "PANADERIA SOL", "ENVIAR");
  st.addPending("00001004", day(-3), "RETIRO", "RETIRA");
  st.addPending("00001005", day(-3), "SIN MARCA", "");
  st.addPending("00001006", day(-9), "VIEJA", "ENVIAR");
}

TEST(OrderPicker, ListsPendingOrdersToShipByInvoiceDate) {
  Station st;
  pending(st);
  forms::ScriptedPrompter p;
  shipping::OrderPicker w(st.session.tables);
  ASSERT_TRUE(shiptest::showActive(w));
  EXPECT_EQ(w.from()->date(), forms::Clock::todayDate());
  EXPECT_EQ(w.list()->model()->rowCount(), 0);
  w.from()->setDate(day(-3));
  w.to()->setDate(day(-1));
  w.searchButton()->click();
  shiptest::settle();
  ASSERT_EQ(w.list()->model()->rowCount(), 3);
  EXPECT_EQ(w.list()->cellText(0, "factura"), "00001002") << "by date, then client name";
  EXPECT_EQ(w.list()->cellText(1, "factura"), "00001001");
  EXPECT_EQ(w.list()->cellText(2, "factura"), "O0000015");
  EXPECT_EQ(w.facsel(), "") << "nothing chosen before the grid is entered";

  shiptest::clickRow(*w.list(), 2);
  EXPECT_EQ(w.facsel(), "O0000015");
  QTest::keyClick(w.list(), Qt::Key_Up);
  shiptest::settle();
  EXPECT_EQ(w.facsel(), "00001001");

  // A search with no rows keeps the choice until the grid is entered again.
  p.expectError(QStringLiteral("NO SE ENCONTRARON REGISTROS PARA LA FECHA INDICADA"));
  w.from()->setDate(day(1));
  w.to()->setDate(day(2));
  w.searchButton()->activate();
  shiptest::settle();
  EXPECT_EQ(w.list()->model()->rowCount(), 0);
  EXPECT_EQ(w.facsel(), "00001001");
  w.list()->setFocus();
  shiptest::settle();
  EXPECT_EQ(w.facsel(), "");
  EXPECT_TRUE(p.done());
}

TEST(OrderPicker, RefusesIncompleteDatesAndAnEmptyChoice) {
  Station st;
  pending(st);
  forms::ScriptedPrompter p;
  shipping::OrderPicker w(st.session.tables);
  ASSERT_TRUE(shiptest::showActive(w));
  p.expectError(QStringLiteral("DEBE INDICAR LA FECHA COMPLETA PARA INICIAR LA BUSQUEDA...POR FAVOR VERIFIQUE"));
  w.to()->setDate(xbase::Date{});
  w.searchButton()->click();
  shiptest::settle();
  EXPECT_TRUE(w.from()->hasFocus());

  p.expectError(QStringLiteral("DEBE SELECCIONAR UNA FACTURA PARA REALIZAR LA OPERACION...POR FAVOR VERIFIQUE"));
  w.chooseButton()->click();
  shiptest::settle();
  EXPECT_TRUE(w.list()->hasFocus());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(p.done());
}

TEST(OrderPicker, TheChosenOrderIsLookedUpInTheScheduleWindow) {
  Station st;
  stocked(st);
  pending(st);
  forms::ScriptedPrompter p;
  forms::ScriptedRunner runner;
  Window win(st);
  win.type("1002");
  ASSERT_EQ(win.w.clientName()->text(), "BAZAR LUNA");

  // Salir hands nothing back: the window stays as it was.
  runner.expect("formfacenvio2", [](QDialog& d) {
    auto& picker = static_cast<shipping::OrderPicker&>(d);
    picker.exitButton()->click();
  });
  win.w.pickButton()->click();
  shiptest::settle();
  EXPECT_EQ(win.w.clientName()->text(), "BAZAR LUNA");

  runner.expect("formfacenvio2", [](QDialog& d) {
    auto& picker = static_cast<shipping::OrderPicker&>(d);
    picker.from()->setDate(day(-1));
    picker.to()->setDate(day(-1));
    picker.searchButton()->click();
    shiptest::settle();
    picker.list()->setFocus();
    shiptest::settle();
    picker.chooseButton()->click();
    shiptest::settle();
  });
  win.w.pickButton()->click();
  shiptest::settle();
  EXPECT_TRUE(runner.done());
  EXPECT_EQ(win.w.invoice()->text(), "O0000015");
  EXPECT_EQ(win.w.clientName()->text(), "PANADERIA SOL");
  EXPECT_TRUE(win.w.saveButton()->isEnabled());
  EXPECT_TRUE(p.done());
}

// Two stations saving the same unsent entry at once store it once.
TEST(Schedule, TwoProcessesNeverBothStoreAnUnsentEntry) {
  Station st;
  stocked(st);
  constexpr int kStations = 4;
  stationtest::runAtOnce(kStations, [&](int i) {
    Station other(st.start);
    xbase::Table& t = other.session.tables.use("FACENVIO");
    shipping::NewEntry e;
    e.fecha = day();
    e.doc = *shipping::findSalesDocument(other.session.tables, "00001001");
    e.codchof = 2;
    e.usuario = "P" + std::to_string(i);
    shipping::insertEntry(t, e);
  });
  EXPECT_EQ(st.entries().size(), 1u);
}

}  // namespace
