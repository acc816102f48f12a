// The delivery reports rpdiario and rpdetalle: which deliveries each report
// lists and in what order, the header values they hand the layouts, the
// preview question and the messages when nothing is found.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <set>

#include "forms/clock.h"
#include "forms/scripted.h"
#include "reports/deliveries.h"
#include "reports_support.h"

using rptest::Row;
using rptest::Station;
using xbase::Date;
using xbase::Value;

namespace {

struct Delivery {
  int nument;
  const char* numfac;
  int day;  // of May 2010: the registration date
  int garita, conductor, vehiculo;
  bool back;  // documents received
};

// Appended out of number order so that the order of a report is its own.
const Delivery kDeliveries[] = {
    {5004, "00001004", 3, 1, 2, 3, false},  // no pending order
    {5001, "00001001", 3, 1, 2, 3, false},
    {5002, "00001002", 4, 2, 3, 2, true},
    {5003, "00001003", 4, 0, 2, 3, false},  // carries no gatehouse
    {5005, "00001001", 10, 1, 2, 3, false}, // after the period
    {5006, "00001003", 5, 1, 9, 3, false},  // no such driver
    {5007, "00001002", 6, 1, 1, 1, false},  // the placeholder driver and vehicle
    {5008, "00001003", 20, 1, 2, 3, true},
};

void stock(Station& s) {
  s.catalogue("CHOFER", 1, "(NINGUNO)");
  s.catalogue("CHOFER", 2, "PEDRO LOPEZ");
  s.catalogue("CHOFER", 3, "ANA DIAZ");
  s.catalogue("CARROS", 1, "(NINGUNO)");
  s.catalogue("CARROS", 2, "ZASTAVA P-1020");
  s.catalogue("CARROS", 3, "CAMION HINO C-4512");
  std::vector<Row> orders;
  for (const char* n : {"00001001", "00001002", "00001003", "00001009"})
    orders.push_back({{"FACTURA", n}, {"NOMBRE", std::string("CLIENTE ") + n}, {"DIRECCION", "CALLE 50"},
                      {"FECHA", Date::fromYmd(2010, 5, 1)}});
  s.append("PEDIDOS", orders);
  std::vector<Row> rows;
  for (const Delivery& d : kDeliveries) {
    Row r = {{"NUMENT", d.nument},       {"NUMFAC", d.numfac},       {"FECHA", Date::fromYmd(2010, 5, d.day)},
             {"HORA", "10:00:00"},      {"GARITA", d.garita},       {"CONDUCTOR", d.conductor},
             {"VEHICULO", d.vehiculo},  {"AYUDANTE", "JOSE MENA"}, {"USUARIO", "CAJERA"}};
    if (d.back) r.push_back({"F_RECIBIDO", xbase::DateTime{Date::fromYmd(2010, 5, d.day + 1).jd, 9 * 3600000}});
    rows.push_back(r);
  }
  s.append("MENTREGA", rows);
}

// The delivery numbers of a printed report, in the order they were laid out.
std::vector<int> numbers(const stationtest::Printed& p) {
  std::set<std::string> known;
  for (const Delivery& d : kDeliveries) known.insert(std::to_string(d.nument));
  std::vector<int> out;
  for (const std::string& t : p.texts)
    if (known.count(t)) out.push_back(std::stoi(t));
  return out;
}

class Reports : public ::testing::Test {
 protected:
  void SetUp() override { stock(station); }
  Station station;
  forms::ClockScope clock{QDateTime(QDate(2010, 5, 7), QTime(9, 30))};
};

// ------------------------------------------------------------------ rpdiario

class Daily : public Reports {
 protected:
  void SetUp() override {
    Reports::SetUp();
    w = std::make_unique<reports::RpdiarioWindow>(station.session);
    ASSERT_TRUE(rptest::showActive(*w));
    w->from()->setDate(Date::fromYmd(2010, 5, 1));
    w->to()->setDate(Date::fromYmd(2010, 5, 8));
  }
  // Presses a report button answering the preview question; the report that went out.
  stationtest::Printed press(forms::Button* b, forms::Answer preview = forms::Answer::Yes) {
    stationtest::ReportRecorder sink;
    forms::ScriptedPrompter p;
    p.expectQuestion("DESEA UNA VISTA PRELIMINAR", preview);
    b->click();
    rptest::settle();
    EXPECT_TRUE(p.done());
    EXPECT_EQ(sink.printed.size(), 1u);
    return sink.printed.empty() ? stationtest::Printed{} : sink.printed.front();
  }
  void pickSpecific(forms::Picker* choice) {
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
    rptest::settle();
  }
  std::unique_ptr<reports::RpdiarioWindow> w;
};

TEST_F(Daily, OpensOnTodayWithTheFirstGatehouseOnEveryStation) {
  for (int garita : {1, 2}) {
    Station other(garita);
    stock(other);
    reports::RpdiarioWindow d(other.session);
    EXPECT_EQ(d.from()->date(), Date::fromYmd(2010, 5, 7));
    EXPECT_EQ(d.to()->date(), Date::fromYmd(2010, 5, 7));
    EXPECT_EQ(d.received()->value(), 3);
    EXPECT_EQ(d.documents()->value(), 1);
    EXPECT_EQ(d.gatehouse()->name(), "GARITA1 (Almacén)");
    EXPECT_EQ(d.byDriver()->name(), "TODOS");
    EXPECT_FALSE(d.driver()->isEnabled());
    EXPECT_FALSE(d.vehicle()->isEnabled());
    EXPECT_EQ(d.driver()->itemText(0), "(NINGUNO)");
    EXPECT_EQ(d.driver()->itemText(1), "ANA DIAZ");
  }
}

TEST_F(Daily, SelectsByRegistrationDateGatehouseReceivedAndDocuments) {
  struct Case {
    int gate, received, documents;
    const char* layout;
    std::vector<int> rows;
    const char* gateName;
  };
  const Case cases[] = {
      {3, 3, 1, "RPDIARIO", {5001, 5004, 5002, 5003, 5006, 5007}, "AMBAS"},
      {1, 3, 1, "RPDIARIO", {5001, 5004, 5006, 5007}, "GARITA1 (Almacén)"},
      {2, 3, 1, "RPDIARIO", {5002}, "GARITA2 (Patio)"},
      {3, 1, 1, "RPDIARIO", {5001, 5004, 5003, 5006, 5007}, "AMBAS"},
      {3, 2, 1, "RPDIARIO", {5002}, "AMBAS"},
      // Without documents a delivery lacking its order, driver or vehicle is left out.
      {3, 3, 2, "rpenttodas", {5001, 5002, 5003, 5007}, "AMBAS"},
      {1, 1, 2, "rpenttodas", {5001, 5007}, "GARITA1 (Almacén)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout + std::string(" ") + c.gateName + " " + std::to_string(c.received));
    w->gatehouse()->setCurrentIndex(c.gate - 1);
    w->received()->setValue(c.received);
    w->documents()->setValue(c.documents);
    const stationtest::Printed p = press(w->reportButton());
    EXPECT_EQ(p.layout(), c.layout);
    EXPECT_EQ(numbers(p), c.rows);
    EXPECT_TRUE(p.has(std::string("Garita: ") + c.gateName));
    EXPECT_TRUE(p.has("del 01/05/2010 al 08/05/2010"));
    EXPECT_EQ(p.eject, report::Eject::Before);
    EXPECT_EQ(station.session.get("vp_nomgarita")->str(), c.gateName);
    EXPECT_FALSE(station.session.exists("vr_desde"));
    EXPECT_FALSE(station.session.exists("vr_hasta"));
  }
  // The joined columns reach the layout.
  w->documents()->setValue(2);
  const stationtest::Printed joined = press(w->reportButton());
  for (const char* t : {"CLIENTE 00001001", "CALLE 50", "PEDRO LOPEZ", "CAMION HINO C-4512", "JOSE MENA", "CAJERA"})
    EXPECT_TRUE(joined.has(t)) << t;
}

TEST_F(Daily, NoAnswersThePrinterAndNothingFoundPrintsNothing) {
  const stationtest::Printed p = press(w->reportButton(), forms::Answer::No);
  EXPECT_EQ(p.out, common::Output::Printer);

  stationtest::ReportRecorder sink;
  forms::ScriptedPrompter prompts;
  // An inverted period selects nothing; the window does not check it.
  w->from()->setDate(Date::fromYmd(2010, 5, 8));
  w->to()->setDate(Date::fromYmd(2010, 5, 1));
  prompts.expectError("NO SE ENCONTRARON ENTREGAS EN EL PERIODO INDICADO");
  w->reportButton()->click();
  rptest::settle();
  EXPECT_EQ(QApplication::focusWidget(), w->from());
  prompts.expectError("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO");
  w->driverButton()->click();
  rptest::settle();
  prompts.expectError("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO");
  w->vehicleButton()->click();
  rptest::settle();
  EXPECT_TRUE(prompts.done());
  EXPECT_TRUE(sink.printed.empty());
}

TEST_F(Daily, DriverAndVehicleReportsIgnoreTheOtherFilters) {
  // Whatever the received and documents filters say.
  w->received()->setValue(2);
  w->documents()->setValue(2);
  w->gatehouse()->setCurrentIndex(2);
  stationtest::Printed p = press(w->driverButton());
  EXPECT_EQ(p.layout(), "rpentxchofer");
  EXPECT_EQ(numbers(p), (std::vector<int>{5007, 5002, 5001, 5003}));
  EXPECT_EQ(p.eject, report::Eject::None);
  p = press(w->vehicleButton());
  EXPECT_EQ(p.layout(), "rpentxvehiculo");
  EXPECT_EQ(numbers(p), (std::vector<int>{5007, 5001, 5003, 5002}));
  EXPECT_EQ(p.eject, report::Eject::None);
  EXPECT_TRUE(p.has("CAMION HINO C-4512"));

  w->gatehouse()->setCurrentIndex(1);
  EXPECT_EQ(numbers(press(w->driverButton())), std::vector<int>{5002});
}

TEST_F(Daily, SpecificDriverOrVehicleStartsOnTheFirstByName) {
  w->gatehouse()->setCurrentIndex(2);
  pickSpecific(w->byDriver());
  EXPECT_TRUE(w->driver()->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), w->driver());
  // The placeholder comes first and is reported as any driver.
  EXPECT_EQ(numbers(press(w->driverButton())), std::vector<int>{5007});
  w->driver()->setCurrentIndex(w->driver()->findText("PEDRO LOPEZ"));
  EXPECT_EQ(numbers(press(w->driverButton())), (std::vector<int>{5001, 5003}));

  pickSpecific(w->byVehicle());
  w->vehicle()->setCurrentIndex(w->vehicle()->findText("ZASTAVA P-1020"));
  EXPECT_EQ(numbers(press(w->vehicleButton())), std::vector<int>{5002});

  w->byDriver()->setFocus();
  QTest::keyClick(w->byDriver(), Qt::Key_Up);
  rptest::settle();
  EXPECT_FALSE(w->driver()->isEnabled());
}

// ----------------------------------------------------------------- rpdetalle

class OneOrder : public Reports {
 protected:
  void SetUp() override {
    Reports::SetUp();
    w = std::make_unique<reports::RpdetalleWindow>(station.session);
    ASSERT_TRUE(rptest::showActive(*w));
  }
  std::unique_ptr<reports::RpdetalleWindow> w;
};

TEST_F(OneOrder, TheNumberMustHaveDeliveries) {
  forms::ScriptedPrompter prompts;
  EXPECT_EQ(QApplication::focusWidget(), w->number());
  QTest::keyClick(w->number(), Qt::Key_Tab);  // empty: stays, no message
  rptest::settle();
  EXPECT_EQ(QApplication::focusWidget(), w->number());
  // Unknown, a pending order never delivered, a part of a number: all refused.
  for (const char* typed : {"00009999", "00001009", "0000100"}) {
    SCOPED_TRACE(typed);
    prompts.expectError("EL PEDIDO INDICADO NO EXISTE");
    rptest::enterText(w->number(), typed);
    EXPECT_EQ(QApplication::focusWidget(), w->number());
  }
  rptest::enterText(w->number(), "00001003");
  EXPECT_EQ(QApplication::focusWidget(), w->allOption());
  EXPECT_TRUE(prompts.done());
}

TEST_F(OneOrder, ReportsTheOrdersDeliveriesOfThePeriodAndFilter) {
  EXPECT_EQ(w->show()->value(), 1);
  EXPECT_EQ(w->received()->value(), 1);
  EXPECT_FALSE(w->from()->isEnabled());
  EXPECT_EQ(w->from()->date(), Date::fromYmd(2010, 5, 7));
  forms::ScriptedPrompter none;
  rptest::enterText(w->number(), "00001003");

  struct Case {
    bool period;
    int fromDay, toDay, received;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {false, 0, 0, 1, {5003, 5006}},
      {false, 0, 0, 2, {5008}},  // whatever the disabled boxes held
      {false, 0, 0, 3, {5003, 5006, 5008}},
      {true, 1, 8, 3, {5003, 5006}},
      {true, 5, 31, 2, {5008}},
      {true, 5, 31, 1, {5006}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromDay) + "-" + std::to_string(c.toDay) + " " + std::to_string(c.received));
    if (c.period) {
      QTest::mouseClick(w->periodOption(), Qt::LeftButton, {}, QPoint(8, w->periodOption()->height() / 2));
      rptest::settle();
      EXPECT_TRUE(w->from()->isEnabled());
      EXPECT_EQ(QApplication::focusWidget(), w->from());
      w->from()->setDate(Date::fromYmd(2010, 5, c.fromDay));
      w->to()->setDate(Date::fromYmd(2010, 5, c.toDay));
    } else {
      QTest::mouseClick(w->allOption(), Qt::LeftButton, {}, QPoint(8, w->allOption()->height() / 2));
      rptest::settle();
      EXPECT_TRUE(w->from()->isBlank());
      EXPECT_FALSE(w->to()->isEnabled());
      EXPECT_EQ(QApplication::focusWidget(), w->acceptButton());
    }
    w->received()->setValue(c.received);
    stationtest::ReportRecorder sink;
    forms::ScriptedPrompter p;
    p.expectQuestion("DESEA UNA VISTA PRELIMINAR", forms::Answer::Yes);
    w->acceptButton()->click();
    rptest::settle();
    ASSERT_EQ(sink.printed.size(), 1u);
    const stationtest::Printed& out = sink.printed.front();
    EXPECT_EQ(out.layout(), "RPDETA");
    EXPECT_EQ(numbers(out), c.rows);
    EXPECT_TRUE(out.has("00001003"));
    EXPECT_TRUE(out.has(c.period ? "DEL PERIODO:" : "TODAS"));
    EXPECT_EQ(out.has("01/05/2010"), c.period && c.fromDay == 1);
    for (const char* v : {"VR_PEDIDO", "vr_desde", "vr_hasta", "vr_muestra"})
      EXPECT_FALSE(station.session.exists(v)) << v;
  }
}

TEST_F(OneOrder, RangeAndEmptyResultMessages) {
  forms::ScriptedPrompter prompts;
  stationtest::ReportRecorder sink;
  rptest::enterText(w->number(), "00001001");
  QTest::mouseClick(w->periodOption(), Qt::LeftButton, {}, QPoint(8, w->periodOption()->height() / 2));
  rptest::settle();
  // "Hasta" entered with "Desde" empty gives "Desde" today.
  w->from()->clear();
  w->to()->setFocus();
  rptest::settle();
  EXPECT_EQ(w->from()->date(), Date::fromYmd(2010, 5, 7));

  w->from()->setDate(Date::fromYmd(2010, 5, 9));
  w->to()->setDate(Date::fromYmd(2010, 5, 2));
  prompts.expectError("EL RANGO DE FECHAS INDICADO ES INCORRECTO");
  w->acceptButton()->click();
  rptest::settle();
  EXPECT_EQ(QApplication::focusWidget(), w->from());

  w->from()->setDate(Date::fromYmd(2010, 5, 4));
  w->to()->setDate(Date::fromYmd(2010, 5, 9));
  prompts.expectError("NO SE ENCONTRARON ENTREGAS EN EL PERIODO INDICADO");
  w->acceptButton()->click();
  rptest::settle();
  EXPECT_EQ(QApplication::focusWidget(), w->from());
  EXPECT_TRUE(prompts.done());
  EXPECT_TRUE(sink.printed.empty());
}

}  // namespace
