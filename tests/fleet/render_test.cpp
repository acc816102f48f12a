// Every fleet window rendered to a picture for review, with the checks a
// careful desktop window passes: it fits a 1024x768 screen and each label
// stands beside its field.
#include <gtest/gtest.h>

#include <QTest>

#include "fleet/catalogue.h"
#include "fleet/fleet.h"
#include "fleet/fleet_support.h"
#include "fleet/trip_windows.h"
#include "forms/clock.h"
#include "forms/render.h"
#include "forms/scripted.h"

using fleettest::Station;
using stationtest::review;

namespace {

void stocked(Station& s) {
  for (const char* n : {"(NINGUNO)", "TOYOTA HILUX P-1024", "CAMION HINO 300 C-4512", "ISUZU NPR C-7781",
                        "MITSUBISHI CANTER C-9903", "NISSAN FRONTIER P-2210"})
    s.addVehicle(n);
  for (const char* n : {"(NINGUNO)", "PEDRO LOPEZ", "JUAN PEREZ", "MARIO GONZALEZ", "ÑANCO RIVAS"}) s.addDriver(n);
  fleettest::Trip a;
  a.nsalreg = 11;
  a.codcar = 3;
  a.codchof = 2;
  a.h_sal = "08:15 AM";
  a.k_sal = 45210;
  a.cantent = 4;
  a.detent = "00001002, 00001003, 00001005 Y O0000201";
  s.addTrip(a);
  fleettest::Trip b = a;
  b.nsalreg = 12;
  b.codcar = 6;
  b.codchof = 4;
  b.h_sal = "09:40 AM";
  b.k_sal = 128004;
  b.cantent = 2;
  b.detent = "00001007, 00001008";
  s.addTrip(b);
  s.setDepartureCounter(12);
}

TEST(Pictures, Catalogues) {
  Station s;
  stocked(s);
  forms::ScriptedPrompter noMessages;
  {
    fleet::CatalogueWindow w(fleet::CatalogueWindow::Kind::Vehicles, s.session.tables);
    review(w, "formcarro");
    w.addButton()->click();
    fleettest::settle();
    w.nameBox()->setText("FORD RANGER P-3390");
    review(w, "formcarro_anadir");
  }
  {
    fleet::CatalogueWindow w(fleet::CatalogueWindow::Kind::Drivers, s.session.tables);
    w.list()->setCurrentRow(2);
    w.editButton()->click();
    fleettest::settle();
    review(w, "formchofer_editar");
  }
}

TEST(Pictures, Trips) {
  Station s;
  stocked(s);
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(10, 24, 5)));
  forms::ScriptedPrompter noMessages;
  {
    fleet::DepartureWindow w(s.session.tables);
    ASSERT_TRUE(fleettest::showActive(w));
    fleettest::clickRow(*w.list(), 0);
    w.odometer()->setValue(78120);
    w.driver()->setCurrentIndex(2);
    w.count()->setValue(3);
    w.detail()->setText("00001009, 00001010, 00001011");
    review(w, "formsalcarr");
  }
  {
    fleet::ReturnWindow w(s.session.tables);
    ASSERT_TRUE(fleettest::showActive(w));
    fleettest::clickRow(*w.list(), 1);
    w.odometer()->setValue(45388);
    review(w, "formregcarro");
  }
  {
    fleet::AvailabilityWindow w(s.session.tables);
    review(w, "formdispcarr");
  }
}

TEST(Pictures, Menu) {
  Station s;
  QWidget owner;
  owner.resize(420, 300);
  ASSERT_TRUE(fleettest::showActive(owner));
  std::unique_ptr<forms::ShortcutMenu> menu(fleet::makeMenucons2(s.session.tables, &owner));
  menu->popup(owner.mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
  EXPECT_TRUE(forms::renderToPng(*menu, fleettest::picturePath("menucons2")));
  menu->hide();
}

}  // namespace
