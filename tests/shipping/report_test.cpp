// The report windows: the shipping report formrepenvio and the trip time
// reports formreptime, their filters, their messages and what their layouts
// are fed.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "forms/clock.h"
#include "forms/scripted.h"
#include "query/engine.h"
#include "shipping/report_windows.h"
#include "shipping/shipping_support.h"
#include "shipping/triptimes.h"

using shiptest::day;
using shiptest::Entry;
using stationtest::ReportRecorder;
using shiptest::Station;
using shiptest::Trip;

namespace {

const QString kNothing = QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO");
const QString kPreview = QStringLiteral("DESEA UNA VISTA PRELIMINAR");

Entry entry(const char* numfac, int days, const char* sent, const char* complete, int condic, const char* client,
            int64_t driver = 2) {
  Entry e;
  e.fecha = day(days);
  e.numfac = numfac;
  e.enviada = sent;
  e.completa = complete;
  e.h_sal = sent == std::string("S") ? "10:05 AM" : "";
  e.condic = condic;
  e.nomcli = client;
  e.codchof = driver;
  return e;
}

void scheduled(Station& st) {
  st.drivers({"JUAN PEREZ"});
  st.addEntry(entry("00001001", 0, "N", "N", 1, "ZETA"));
  st.addEntry(entry("00001002", 0, "S", "N", 2, "BETA"));
  st.addEntry(entry("00001003", 0, "S", "S", 1, "ALFA"));
  st.addEntry(entry("00001004", -1, "S", "S", 2, "OMEGA"));
  st.addEntry(entry("00001005", 0, "N", "N", 1, "HUERFANO", 9));  // no CHOFER row
  st.addEntry(entry("00001006", 1, "N", "N", 1, "FUERA"));
}

// The given column of every row of the last report.
std::vector<std::string> column(const ReportRecorder& out, const std::vector<std::string>& values) {
  std::vector<std::string> seen;
  for (const std::string& t : out.last().texts)
    if (std::find(values.begin(), values.end(), t) != values.end()) seen.push_back(t);
  return seen;
}

TEST(ShippingReport, CompleteStateAndConditionChooseTheEntries) {
  Station st;
  scheduled(st);
  const std::vector<std::string> numbers = {"00001001", "00001002", "00001003", "00001004", "00001005", "00001006"};
  struct Case {
    const char* complete;
    const char* condition;
    std::vector<std::string> listed;
    const char* header;
  } cases[] = {
      {"NO", "CONTADO", {"00001001"}, "CONTADO"},  // the unsent ones too
      {"NO", "CREDITO", {"00001002"}, "CREDITO"},
      {"NO", "AMBAS", {"00001002", "00001001"}, "CONTADO/CREDITO"},
      {"SI", "AMBAS", {"00001004", "00001003"}, "CONTADO/CREDITO"},
      {"AMBAS", "CONTADO", {"00001003", "00001001"}, "CONTADO"},
      {"AMBAS", "AMBAS", {"00001004", "00001003", "00001002", "00001001"}, "CONTADO/CREDITO"},
  };
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(9, 0)));
  forms::ScriptedPrompter p;
  shipping::ShippingReport w(st.session);
  ASSERT_TRUE(shiptest::showActive(w));
  w.from()->setDate(day(-1));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.complete) + " " + c.condition);
    ReportRecorder out;
    p.expectQuestion(kPreview, forms::Answer::Yes);
    w.complete()->setCurrentIndex(w.complete()->findText(QString::fromUtf8(c.complete)));
    w.condition()->setCurrentIndex(w.condition()->findText(c.condition));
    w.printButton()->activate();
    shiptest::settle();
    EXPECT_TRUE(p.done());
    ASSERT_EQ(out.printed.size(), 1u);
    EXPECT_TRUE(out.printed[0].previewed());
    EXPECT_EQ(column(out, numbers), c.listed);
    EXPECT_TRUE(out.last().has(std::string("Condición: ") + c.header));
    EXPECT_EQ(st.session.get("vt_nomcondicion")->str(), c.header);
  }
  EXPECT_EQ(st.session.get("vr_desde")->date(), day(-1)) << "the period stays set after printing";
  EXPECT_EQ(st.session.get("vr_hasta")->date(), day(0));
}

TEST(ShippingReport, OpensOnTodayAndOffersPrintingWithoutPreview) {
  Station st;
  scheduled(st);
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(9, 0)));
  forms::ScriptedPrompter p;
  ReportRecorder out;
  shipping::ShippingReport w(st.session);
  EXPECT_EQ(w.from()->date(), day(0));
  EXPECT_EQ(w.to()->date(), day(0));
  EXPECT_EQ(w.complete()->currentText(), "NO");
  EXPECT_EQ(w.condition()->currentText(), "CONTADO");
  p.expectQuestion(kPreview, forms::Answer::No);
  w.print();
  ASSERT_EQ(out.printed.size(), 1u);
  EXPECT_FALSE(out.printed[0].previewed());
  EXPECT_FALSE(out.last().has("10:05 AM")) << "an unsent entry has no departure time";
  EXPECT_TRUE(out.last().has("ZETA"));

  // Nothing found: the message, nothing printed, and the period as it was.
  p.expectError(kNothing);
  w.from()->setDate(day(5));
  w.to()->setDate(day(6));
  w.print();
  EXPECT_EQ(out.printed.size(), 1u);
  EXPECT_EQ(st.session.get("vr_desde")->date(), day(0));
  EXPECT_TRUE(p.done());
}

// Drivers: (NINGUNO) 1, PEDRO 2, ANA 3; vehicles: (NINGUNO) 1, HINO 2, ISUZU 3.
void trips(Station& st) {
  st.drivers({"PEDRO LOPEZ", "ANA MORA"});
  st.vehicles({"HINO 300", "ISUZU NPR"});
  struct T {
    int days;
    int64_t n, car, driver;
    const char* back;
  } rows[] = {
      {0, 5, 2, 2, "11:30 AM"}, {-2, 3, 3, 2, "04:00 PM"}, {0, 6, 3, 3, ""},
      {-1, 4, 2, 3, "09:10 AM"}, {-3, 2, 2, 2, "05:00 PM"}, {0, 7, 9, 2, ""},  // vehicle 9 has no row
  };
  for (const T& r : rows) {
    Trip t;
    t.fecha = day(r.days);
    t.nsalreg = r.n;
    t.codcar = r.car;
    t.codchof = r.driver;
    t.h_reg = r.back;
    t.k_sal = 1000.0 * r.n;
    t.k_reg = *r.back ? 1000.0 * r.n + 42 : 0;
    st.addTrip(t);
  }
}

std::vector<int64_t> numbers(const query::Cursor& c) {
  std::vector<int64_t> out;
  for (size_t r = 0; r < c.rowCount(); ++r) out.push_back(static_cast<int64_t>(c.value(r, "nsalreg").num()));
  return out;
}

TEST(TripTimes, RowsByPeriodAndScope) {
  Station st;
  trips(st);
  query::Engine q(st.session.tables);
  using shipping::TripReport;
  struct Case {
    const char* name;
    TripReport kind;
    int from, to;
    std::optional<int64_t> code;
    std::vector<int64_t> trips;
  } cases[] = {
      {"every driver, by name", TripReport::ByDriver, -2, 0, std::nullopt, {4, 6, 3, 5}},
      {"one driver, by date and number", TripReport::ByDriver, -3, 0, 2, {2, 3, 5}},
      {"every vehicle, by name", TripReport::ByVehicle, -1, 0, std::nullopt, {4, 5, 6}},
      {"one vehicle", TripReport::ByVehicle, -3, 0, 3, {3, 6}},
      {"the placeholder is never on a trip", TripReport::ByDriver, -3, 0, 1, {}},
      {"start after end", TripReport::ByVehicle, 0, -3, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = shipping::tripTimes(q, c.kind, day(c.from), day(c.to), c.code);
    EXPECT_EQ(rows->name(), c.kind == TripReport::ByDriver ? "curenttod" : "curtimecar");
    EXPECT_EQ(numbers(*rows), c.trips);
  }
  // A trip still out has an empty return time and a return odometer of 0.
  auto open = shipping::tripTimes(q, TripReport::ByDriver, day(0), day(0), 3);
  ASSERT_EQ(open->rowCount(), 1u);
  EXPECT_EQ(open->value(0, "h_reg").str(), "");
  EXPECT_EQ(open->value(0, "k_reg").num(), 0);
  EXPECT_EQ(open->value(0, "nomcar").str(), "ISUZU NPR");
  EXPECT_EQ(open->value(0, "nomchof").str(), "ANA MORA");
}

TEST(TripTimes, WindowGroupsAreIndependent) {
  Station st;
  trips(st);
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(9, 0)));
  forms::ScriptedPrompter p;
  shipping::TripTimes w(st.session);
  ASSERT_TRUE(shiptest::showActive(w));
  EXPECT_EQ(w.driverScope()->currentText(), "TODOS");
  EXPECT_FALSE(w.driver()->isEnabled());
  EXPECT_EQ(w.driver()->currentText(), "(NINGUNO)");
  EXPECT_FALSE(w.vehicle()->isEnabled());

  w.driverScope()->setCurrentIndex(1);
  shiptest::settle();
  EXPECT_TRUE(w.driver()->isEnabled());
  EXPECT_TRUE(w.driver()->hasFocus());
  w.driver()->setCurrentIndex(w.driver()->findText("ANA MORA"));
  w.from()->setDate(day(-1));

  ReportRecorder out;
  p.expectQuestion(kPreview, forms::Answer::Yes).expectQuestion(kPreview, forms::Answer::No);
  w.driverButton()->activate();
  shiptest::settle();
  ASSERT_EQ(out.printed.size(), 1u);
  EXPECT_EQ(out.printed[0].layout(), "rptimechof");
  EXPECT_TRUE(out.last().has("ANA MORA"));
  EXPECT_FALSE(out.last().has("PEDRO LOPEZ"));
  // The vehicle group ignores the driver chosen above.
  w.vehicleButton()->activate();
  shiptest::settle();
  ASSERT_EQ(out.printed.size(), 2u);
  EXPECT_EQ(out.printed[1].layout(), "rptimecar");
  EXPECT_FALSE(out.printed[1].previewed());
  EXPECT_TRUE(out.last().has("PEDRO LOPEZ"));
  EXPECT_TRUE(out.last().has("ANA MORA"));
  EXPECT_EQ(st.session.get("vr_desde")->date(), day(-1));

  // Back on TODOS the picker is off again, its choice kept and ignored.
  w.driverScope()->setCurrentIndex(0);
  shiptest::settle();
  EXPECT_FALSE(w.driver()->isEnabled());
  EXPECT_EQ(w.driver()->currentText(), "ANA MORA");

  // "ESPECIFICO" left on the placeholder finds nothing.
  p.expectError(kNothing);
  w.vehicleScope()->setCurrentIndex(1);
  w.vehicleButton()->activate();
  shiptest::settle();
  EXPECT_EQ(out.printed.size(), 2u);
  EXPECT_TRUE(p.done());
}

TEST(TripTimes, TheLayoutShowsBothTimesAndReadings) {
  Station st;
  trips(st);
  forms::ScriptedPrompter p;
  ReportRecorder out;
  shipping::TripTimes w(st.session);
  w.from()->setDate(day(-1));
  w.to()->setDate(day(-1));
  p.expectQuestion(kPreview, forms::Answer::Yes);
  w.printByVehicle();
  ASSERT_EQ(out.printed.size(), 1u);
  for (const char* t : {"HINO 300", "ANA MORA", "08:00 AM", "09:10 AM", "4,000", "4,042", "42", "01:10"})
    EXPECT_TRUE(out.last().has(t)) << t;
  EXPECT_TRUE(p.done());
}

}  // namespace
