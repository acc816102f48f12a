// The trip windows: departure, return and availability.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTest>
#include <functional>
#include <set>

#include "fleet/fleet_support.h"
#include "fleet/trip_windows.h"
#include "fleet/trips.h"
#include "forms/clock.h"
#include "forms/scripted.h"

using fleet::AvailabilityWindow;
using fleet::DepartureWindow;
using fleet::ReturnWindow;
using fleettest::Station;
using fleettest::Trip;

namespace {

const QString kNoVehicles = "NO HAY VEHICULOS CONFIGURADOS EN LA BASE DE DATOS";
const QString kNoChoice = "POR FAVOR DEBE INDICAR UN REGISTRO O VEHICULO PARA GRABAR LA SALIDA";
const QString kBadNumber =
    "HAY UN PROBLEMA CON LA ASIGNACION DEL NUMERO DE SALIDA...POR FAVOR CONSULTE CON EL ADMINISTRADOR";
const QString kNoDriver = "DEBE INDICAR EL NOMBRE DEL CONDUCTOR...POR FAVOR VERIFIQUE";
const QString kNoCount = "POR FAVOR DEBE INDICAR LA CANTIDAD DE ENTREGAS A REALIZAR";
const QString kNoDetail = "POR FAVOR DEBE INDICAR EL DETALLE DE LAS FACTURAS QUE LLEVA EL VEHICULO";
const QString kAskDeparture = "¿DESEA GRABAR LA SALIDA DEL VEHICULO?...";
const QString kDepartureSaved = "LA SALIDA DE ESTE VEHICULO FUE GRABADA SATISFACTORIAMENTE";
const QString kNoneOut = "EN ESTOS MOMENTOS NO HAY NINGUN CARRO PENDIENTE DE REGRESO";
const QString kNoReturnChoice =
    "DEBE INDICAR UN REGISTRO PARA REALIZAR LA GRABACION DEL TIEMPO Y KILOMETRAJE DE REGRESO";
const QString kAskReturn = "¿DESEA GRABAR EL REGRESO DEL VEHICULO?...";
const QString kReturnSaved = "EL REGRESO DEL VEHICULO FUE REGISTRADO CORRECTAMENTE";
const QString kNotFound = "REGISTRO NO ENCONTRADO...POR FAVOR VERIFIQUE";
const QString kAllFree = "EN ESTOS MOMENTOS TODOS LOS VEHICULOS ESTAN DISPONIBLE";
const QString kConfirmed = "CONFIRMACION";

Trip trip(int64_t nsalreg, int64_t codcar, int64_t codchof, const char* h_sal = "08:00 AM", const char* h_reg = "") {
  Trip t;
  t.nsalreg = nsalreg;
  t.codcar = codcar;
  t.codchof = codchof;
  t.h_sal = h_sal;
  t.h_reg = h_reg;
  return t;
}

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// Vehicles 1 (placeholder) .. 4 and drivers 1 (placeholder) .. 3, each added in this order.
void fleetOf(Station& s) {
  for (const char* n : {"(NINGUNO)", "TOYOTA HILUX", "CAMION HINO", "ISUZU NPR"}) s.addVehicle(n);
  for (const char* n : {"(NINGUNO)", "PEDRO LOPEZ", "JUAN PEREZ"}) s.addDriver(n);
}

QStringList column(forms::Grid* g, const std::string& field) {
  QStringList out;
  for (int r = 0; r < g->model()->rowCount(); ++r) out << g->cellText(r, field);
  return out;
}

QStringList pickerNames(forms::Picker* p) {
  QStringList out;
  for (int i = 0; i < p->count(); ++i) out << p->itemText(i);
  return out;
}

// ---------------------------------------------------------------- departure

TEST(Departure, OpensWithNoVehicleChosenAndTheInputsDisabled) {
  Station s;
  fleetOf(s);
  forms::ClockScope clock(at(2010, 5, 7, 14, 5, 9));
  forms::ScriptedPrompter noMessages;
  DepartureWindow w(s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  EXPECT_EQ(w.windowTitle(), "REGISTRO DE TIEMPO DE VEHICULOS");
  EXPECT_EQ(w.chosen(), 0);
  EXPECT_EQ(w.time()->text(), "02:05 PM");
  for (QWidget* c : {static_cast<QWidget*>(w.odometer()), static_cast<QWidget*>(w.time()),
                     static_cast<QWidget*>(w.driver()), static_cast<QWidget*>(w.count()),
                     static_cast<QWidget*>(w.detail())})
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
  // Sorted by name, the placeholder vehicle left out; drivers by name, the placeholder first.
  EXPECT_EQ(column(w.list(), "nombre"), (QStringList{"CAMION HINO", "ISUZU NPR", "TOYOTA HILUX"}));
  EXPECT_EQ(column(w.list(), "codcar"), (QStringList{"3", "4", "2"}));
  EXPECT_EQ(pickerNames(w.driver()), (QStringList{"(NINGUNO)", "JUAN PEREZ", "PEDRO LOPEZ"}));
  EXPECT_EQ(w.driver()->currentIndex(), 0);

  // Moving the focus into the list chooses the row it stands on.
  forms::ClockScope later(at(2010, 5, 7, 14, 6));
  w.list()->setFocus(Qt::TabFocusReason);
  fleettest::settle();
  EXPECT_EQ(w.chosen(), 3);
  EXPECT_EQ(w.time()->text(), "02:06 PM");
  EXPECT_TRUE(w.odometer()->isEnabled());
  EXPECT_TRUE(w.detail()->isEnabled());
  EXPECT_FALSE(w.time()->isEnabled());
}

struct Refusal {
  const char* name;
  bool choose;
  int driver;  // picker entry
  int count;
  const char* detail;
  QString message;
  bool question;  // the question is asked (and answered No)
  std::function<QWidget*(DepartureWindow&)> focus;
};

TEST(Departure, ARefusedSaveStillAdvancesTheCounterAndWritesNothingElse) {
  const Refusal cases[] = {
      {"no vehicle", false, 0, 0, "", kNoChoice, false, nullptr},
      {"placeholder driver", true, 0, 2, "00001001", kNoDriver, false, [](auto& w) { return (QWidget*)w.driver(); }},
      {"no count", true, 1, 0, "00001001", kNoCount, false, [](auto& w) { return (QWidget*)w.count(); }},
      {"blank detail", true, 1, 2, "   ", kNoDetail, false, [](auto& w) { return (QWidget*)w.detail(); }},
      {"declined", true, 2, 2, "00001001", kAskDeparture, true, nullptr},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Station s;
    fleetOf(s);
    s.setDepartureCounter(41);
    forms::ScriptedPrompter p;
    DepartureWindow w(s.session.tables);
    ASSERT_TRUE(fleettest::showActive(w));
    if (c.choose) fleettest::clickRow(*w.list(), 1);
    w.driver()->setCurrentIndex(c.driver);
    w.count()->setValue(c.count);
    w.detail()->setText(c.detail);
    if (c.question) {
      p.expectQuestion(c.message, forms::Answer::No, forms::Answer::Yes);
    } else {
      p.expectError(c.message);
    }
    w.saveButton()->click();
    fleettest::settle();
    EXPECT_TRUE(p.done());
    EXPECT_EQ(s.departureCounter(), 42);
    EXPECT_TRUE(s.trips().empty());
    if (c.focus) {
      EXPECT_EQ(w.focusWidget(), c.focus(w));
    }
    // The inputs stay as they were.
    EXPECT_EQ(w.chosen(), c.choose ? 4 : 0);
    EXPECT_EQ(w.detail()->text(), c.detail);
    EXPECT_EQ(w.driver()->currentIndex(), c.driver);
    // Pressed again, it takes another number.
    if (c.question) {
      p.expectQuestion(c.message, forms::Answer::No);
    } else {
      p.expectError(c.message);
    }
    w.saveButton()->click();
    fleettest::settle();
    EXPECT_TRUE(p.done());
    EXPECT_EQ(s.departureCounter(), 43);
  }
}

TEST(Departure, NumberZeroIsRefusedAfterTheVehicleCheck) {
  Station s;
  fleetOf(s);
  s.setDepartureCounter(-1);
  forms::ScriptedPrompter p;
  DepartureWindow w(s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  p.expectError(kNoChoice);
  w.saveButton()->click();  // takes 0 and says nothing of it: no vehicle comes first
  fleettest::settle();
  s.setDepartureCounter(-1);
  fleettest::clickRow(*w.list(), 0);
  w.driver()->setCurrentIndex(1);
  w.count()->setValue(1);
  w.detail()->setText("00001001");
  p.expectError(kBadNumber);
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_TRUE(p.done());
  EXPECT_EQ(s.departureCounter(), 0);
  EXPECT_TRUE(s.trips().empty());
}

TEST(Departure, CountersTableWithoutItsRecordGivesNumberZero) {
  Station s;
  fleetOf(s);
  s.session.tables.use("NUMEROS").goTop();
  s.session.tables.use("NUMEROS").markDeleted();
  forms::ScriptedPrompter p;
  DepartureWindow w(s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  fleettest::clickRow(*w.list(), 0);
  w.driver()->setCurrentIndex(1);
  w.count()->setValue(1);
  w.detail()->setText("00001001");
  p.expectError(kBadNumber);
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_TRUE(p.done());
  EXPECT_TRUE(s.trips().empty());
}

TEST(Departure, SavesTheTimeOfTheChoiceAndTheDateOfTheSave) {
  Station s;
  fleetOf(s);
  s.setDepartureCounter(7);
  forms::ScriptedPrompter p;
  forms::ClockScope evening(at(2010, 5, 7, 23, 58, 30));
  DepartureWindow w(s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  fleettest::clickRow(*w.list(), 1);  // ISUZU NPR
  EXPECT_EQ(w.chosen(), 4);
  EXPECT_EQ(w.time()->text(), "11:58 PM");

  forms::Clock::set(at(2010, 5, 8, 0, 1, 0));
  w.odometer()->setValue(123456789012345.0);
  w.driver()->setCurrentIndex(1);  // JUAN PEREZ
  w.count()->setValue(3);
  w.detail()->setText("  00001001, 00001002 Y O0000201  ");
  p.expectQuestion(kAskDeparture, forms::Answer::Yes, forms::Answer::Yes);
  p.expectNotice(kDepartureSaved, kConfirmed);
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_TRUE(p.done());

  const auto trips = s.trips();
  ASSERT_EQ(trips.size(), 1u);
  const Trip& t = trips[0];
  EXPECT_EQ(t.fecha, xbase::Date::fromYmd(2010, 5, 8));
  EXPECT_EQ(t.nsalreg, 8);
  EXPECT_EQ(t.codcar, 4);
  EXPECT_EQ(t.h_sal, "11:58 PM");
  EXPECT_EQ(t.h_reg, "");
  EXPECT_EQ(t.k_sal, 123456789012345.0);
  EXPECT_EQ(t.k_reg, 0);
  EXPECT_EQ(t.codchof, 3);
  EXPECT_EQ(t.cantent, 3);
  EXPECT_EQ(t.detent, "00001001, 00001002 Y O0000201");
  EXPECT_EQ(s.departureCounter(), 8);

  // Back to no choice, the vehicle gone from the list.
  EXPECT_EQ(w.chosen(), 0);
  EXPECT_FALSE(w.detail()->isEnabled());
  EXPECT_EQ(w.detail()->text(), "");
  EXPECT_EQ(w.count()->value(), 0);
  EXPECT_EQ(w.driver()->currentIndex(), 0);
  EXPECT_EQ(w.time()->text(), "00:01 AM");
  EXPECT_EQ(column(w.list(), "nombre"), (QStringList{"CAMION HINO", "TOYOTA HILUX"}));
  p.expectError(kNoChoice);
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_TRUE(p.done());
  EXPECT_EQ(s.departureCounter(), 9);
}

TEST(Departure, EveryVehicleOutGivesAnEmptyListWithoutAMessage) {
  Station s;
  fleetOf(s);
  for (int64_t v : {2, 3, 4}) s.addTrip(trip(v, v, 2));
  forms::ScriptedPrompter p;
  DepartureWindow w(s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  EXPECT_EQ(w.list()->model()->rowCount(), 0);
  EXPECT_TRUE(p.shown().empty());
  w.list()->setFocus(Qt::TabFocusReason);
  fleettest::settle();
  EXPECT_EQ(w.chosen(), 0);
  p.expectError(kNoChoice);
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_TRUE(p.done());
  EXPECT_EQ(s.departureCounter(), 1);
}

// Two stations taking departure numbers at the same moment never get the same one.
TEST(Departure, TwoProcessesTakingNumbersAtOnceGetDistinctOnes) {
  Station s;
  constexpr int kEach = 40;
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  // The numbers taken fit the pipe's buffer, so they are read after both end.
  stationtest::runAtOnce(2, [&](int) {
    close(results[0]);
    Station station(s.start);
    for (int i = 0; i < kEach; ++i) {
      const int64_t n = fleet::takeDepartureNumber(station.session.tables.use("NUMEROS"));
      if (write(results[1], &n, sizeof n) != sizeof n) _exit(4);
    }
  });
  close(results[1]);
  std::multiset<int64_t> taken;
  int64_t n;
  while (read(results[0], &n, sizeof n) == sizeof n) taken.insert(n);
  close(results[0]);
  ASSERT_EQ(taken.size(), size_t(2 * kEach));
  EXPECT_EQ(std::set<int64_t>(taken.begin(), taken.end()).size(), taken.size());
  EXPECT_EQ(*taken.begin(), 1);
  EXPECT_EQ(*taken.rbegin(), 2 * kEach);
  EXPECT_EQ(s.departureCounter(), 2 * kEach);
}

// ----------------------------------------------------- who is available, who is out

TEST(Availability, OnlyThePlaceholderVehicleGivesBothMessagesInOrder) {
  Station s;
  s.addVehicle("(NINGUNO)");
  s.addDriver("(NINGUNO)");
  {
    forms::ScriptedPrompter p;
    p.expectError(kNoVehicles).expectError(kAllFree);
    AvailabilityWindow w(s.session.tables);
    EXPECT_TRUE(p.done());
    EXPECT_EQ(w.windowTitle(), "REGISTRO DE TIEMPO DE VEHICULOS");
    EXPECT_EQ(w.available()->model()->rowCount(), 0);
    EXPECT_EQ(w.out()->model()->rowCount(), 0);
  }
  {
    forms::ScriptedPrompter p;
    p.expectError(kNoVehicles);
    DepartureWindow w(s.session.tables);
    EXPECT_TRUE(p.done());
    EXPECT_EQ(w.list()->model()->rowCount(), 0);
  }
}

TEST(Availability, ThePlaceholderVehicleIsNeverAvailable) {
  Station s;
  fleetOf(s);
  forms::ScriptedPrompter p;
  p.expectError(kAllFree);
  AvailabilityWindow w(s.session.tables);
  EXPECT_TRUE(p.done());
  EXPECT_EQ(column(w.available(), "codcar"), (QStringList{"3", "4", "2"}));
  EXPECT_EQ(column(w.available(), "nombre"), (QStringList{"CAMION HINO", "ISUZU NPR", "TOYOTA HILUX"}));
}

// Vehicle 2 out with driver 2; vehicle 3 out with driver 99, who has no catalogue row;
// vehicle 4 back from an earlier trip.
void tripsOf(Station& s) {
  fleetOf(s);
  s.addTrip(trip(5, 4, 3, "07:10 AM", "09:00 AM"));
  Trip out = trip(6, 2, 2, "08:15 AM");
  out.cantent = 4;
  out.detent = "00001002 00001003";
  out.k_sal = 5400;
  s.addTrip(out);
  s.addTrip(trip(7, 3, 99, "08:30 AM"));
  s.setDepartureCounter(7);
}

TEST(Availability, AnOpenTripKeepsItsVehicleOutOfBothAvailableLists) {
  Station s;
  tripsOf(s);
  {
    forms::ScriptedPrompter p;
    AvailabilityWindow w(s.session.tables);
    EXPECT_TRUE(p.shown().empty());
    EXPECT_EQ(column(w.available(), "nombre"), QStringList{"ISUZU NPR"});
    // The trip whose driver has no catalogue row is missing from the vehicles out.
    EXPECT_EQ(column(w.out(), "nomcar"), QStringList{"TOYOTA HILUX"});
    EXPECT_EQ(column(w.out(), "nomchof"), QStringList{"PEDRO LOPEZ"});
    EXPECT_EQ(column(w.out(), "h_sal"), QStringList{"08:15 AM"});
    EXPECT_EQ(column(w.out(), "cantent"), QStringList{"4"});
    EXPECT_EQ(column(w.out(), "detent"), QStringList{"00001002 00001003"});
  }
  {
    forms::ScriptedPrompter p;
    DepartureWindow w(s.session.tables);
    EXPECT_EQ(column(w.list(), "nombre"), QStringList{"ISUZU NPR"});
  }
  {
    forms::ScriptedPrompter p;
    ReturnWindow w(s.session.tables);
    EXPECT_EQ(column(w.list(), "nomcar"), QStringList{"TOYOTA HILUX"});
    EXPECT_EQ(column(w.list(), "nsalreg"), QStringList{"6"});
    EXPECT_EQ(column(w.list(), "k_sal"), QStringList{"5400"});
  }
}

// ------------------------------------------------------------------- return

TEST(Return, SavesTheTimeOfTheChoiceThenReloadsTheList) {
  Station s;
  tripsOf(s);
  forms::ScriptedPrompter p;
  forms::ClockScope clock(at(2010, 5, 7, 11, 40));
  ReturnWindow w(s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  EXPECT_EQ(w.chosen(), 0);
  EXPECT_FALSE(w.odometer()->isEnabled());
  EXPECT_EQ(w.time()->text(), "11:40 AM");

  p.expectError(kNoReturnChoice);
  w.saveButton()->click();
  fleettest::settle();

  forms::Clock::set(at(2010, 5, 7, 12, 3));
  fleettest::clickRow(*w.list(), 0);
  EXPECT_EQ(w.chosen(), 6);
  EXPECT_TRUE(w.odometer()->isEnabled());
  EXPECT_EQ(w.time()->text(), "12:03 PM");
  w.odometer()->setValue(5480);

  forms::Clock::set(at(2010, 5, 7, 12, 20));
  p.expectQuestion(kAskReturn, forms::Answer::No, forms::Answer::Yes);
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_EQ(w.chosen(), 6);
  EXPECT_EQ(w.odometer()->value(), 5480);
  EXPECT_EQ(s.trips()[1].h_reg, "");

  p.expectQuestion(kAskReturn, forms::Answer::Yes).expectNotice(kReturnSaved, kConfirmed).expectError(kNoneOut);
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_TRUE(p.done());
  const auto trips = s.trips();
  EXPECT_EQ(trips[1].h_reg, "12:03 PM");
  EXPECT_EQ(trips[1].k_reg, 5480);
  EXPECT_EQ(trips[1].h_sal, "08:15 AM");
  EXPECT_EQ(trips[1].fecha, xbase::Date::fromYmd(2010, 5, 7)) << "the departure date stays";
  EXPECT_EQ(trips[2].h_reg, "") << "the trip of the unknown driver stays open";
  EXPECT_EQ(w.chosen(), 0);
  EXPECT_FALSE(w.odometer()->isEnabled());
  EXPECT_EQ(w.odometer()->value(), 0);
  EXPECT_EQ(w.time()->text(), "12:20 PM");
  EXPECT_EQ(w.list()->model()->rowCount(), 0);
}

TEST(Return, ATripGoneSinceTheListWasLoadedIsNotFound) {
  Station s;
  tripsOf(s);
  forms::ScriptedPrompter p;
  ReturnWindow w(s.session.tables);
  ASSERT_TRUE(fleettest::showActive(w));
  fleettest::clickRow(*w.list(), 0);
  {
    Station other(s.start);
    xbase::Table& m = other.session.tables.use("MOVCARRO");
    m.go(2);
    m.markDeleted();
  }
  p.expectQuestion(kAskReturn, forms::Answer::Yes).expectError(kNotFound).expectError(kNoneOut);
  w.saveButton()->click();
  fleettest::settle();
  EXPECT_TRUE(p.done());
  EXPECT_EQ(w.chosen(), 0);
}

TEST(Return, OpeningWithNoTripOutSaysSo) {
  Station s;
  fleetOf(s);
  forms::ScriptedPrompter p;
  p.expectError(kNoneOut);
  ReturnWindow w(s.session.tables);
  EXPECT_TRUE(p.done());
  EXPECT_EQ(w.list()->model()->rowCount(), 0);
}

// ------------------------------------------------------------ the demo

TEST(DemoInstallation, TheVehicleStillOutComesBackAndLeavesAgain) {
  Station s(stationtest::Contents::Demo);
  forms::ScriptedPrompter p;
  {
    AvailabilityWindow w(s.session.tables);
    EXPECT_TRUE(p.shown().empty());
    EXPECT_EQ(column(w.available(), "nombre"),
              (QStringList{"CAMIÓN ISUZU NPR PLACA 452187", "PICK-UP TOYOTA HILUX PLACA 771203"}));
    EXPECT_EQ(column(w.out(), "nomcar"), QStringList{"CAMIÓN HINO 500 PLACA 398821"});
    EXPECT_EQ(column(w.out(), "nomchof"), QStringList{"ÁNGEL CASTAÑEDA RÍOS"});
  }
  {
    ReturnWindow w(s.session.tables);
    ASSERT_TRUE(fleettest::showActive(w));
    EXPECT_EQ(column(w.list(), "nsalreg"), QStringList{"2"});
    fleettest::clickRow(*w.list(), 0);
    w.odometer()->setValue(98390);
    p.expectQuestion(kAskReturn, forms::Answer::Yes).expectNotice(kReturnSaved, kConfirmed).expectError(kNoneOut);
    w.saveButton()->click();
    fleettest::settle();
    EXPECT_TRUE(p.done());
  }
  {
    DepartureWindow w(s.session.tables);
    ASSERT_TRUE(fleettest::showActive(w));
    EXPECT_EQ(column(w.list(), "codcar"), (QStringList{"3", "2", "4"}));
    // Names sort by their characters' codes, as the tables' own order does: accented capitals last.
    EXPECT_EQ(pickerNames(w.driver()), (QStringList{"(NINGUNO)", "JESÚS OLMEDO", "LUIS ALBERTO MUÑOZ",
                                                    "RAMÓN PEÑA SALAZAR", "ÁNGEL CASTAÑEDA RÍOS"}));
    fleettest::clickRow(*w.list(), 0);
    w.driver()->setCurrentIndex(4);
    w.count()->setValue(2);
    w.detail()->setText("00001003 O0000201");
    p.expectQuestion(kAskDeparture, forms::Answer::Yes).expectNotice(kDepartureSaved, kConfirmed);
    w.saveButton()->click();
    fleettest::settle();
    EXPECT_TRUE(p.done());
  }
  const auto trips = s.trips();
  ASSERT_EQ(trips.size(), 3u);
  EXPECT_EQ(trips[1].k_reg, 98390);
  EXPECT_NE(trips[1].h_reg, "");
  EXPECT_EQ(trips[2].nsalreg, 3);
  EXPECT_EQ(trips[2].codcar, 3);
  EXPECT_EQ(trips[2].codchof, 3);
  EXPECT_EQ(s.departureCounter(), 3);
}

}  // namespace
