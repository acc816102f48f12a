// Every shipping and trip report window rendered to a picture for review,
// with the checks a careful desktop window passes: it fits a 1024x768 screen
// and each label stands beside its field. The layouts go to PDF beside them.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>

#include "forms/clock.h"
#include "forms/grid.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "report/output.h"
#include "shipping/list_window.h"
#include "shipping/report_windows.h"
#include "shipping/schedule_windows.h"
#include "shipping/shipping.h"
#include "shipping/shipping_support.h"

using shiptest::day;
using shiptest::Station;
using stationtest::review;

namespace {

void stocked(Station& st) {
  st.drivers({"PEDRO LOPEZ", "JUAN PEREZ", "MARIO GONZALEZ", "ÑANCO RIVAS"});
  st.vehicles({"TOYOTA HILUX P-1024", "CAMION HINO 300 C-4512", "ISUZU NPR C-7781"});
  shiptest::Doc d;
  d.numfac = "00001003";
  d.nomcli = "FERRETERIA EL CLAVO, S.A.";
  d.dircli = "AV. CENTRAL 1250, FRENTE AL PARQUE";
  d.condic = 2;
  st.addDoc(d);
  const char* clients[] = {"FERRETERIA EL CLAVO, S.A.", "BAZAR LA LUNA", "PANADERIA EL SOL", "DEPOSITO SAN JOSE",
                           "MATERIALES DEL NORTE"};
  for (int i = 0; i < 5; ++i) {
    shiptest::Entry e;
    e.numfac = "0000100" + std::to_string(i + 1);
    e.nomcli = clients[i];
    e.dircli = "CALLE " + std::to_string(10 + i) + ", BARRIO ESCALANTE";
    e.codchof = 2 + i % 3;
    e.condic = 1 + i % 2;
    e.enviada = i < 3 ? "S" : "N";
    e.h_sal = i < 3 ? "08:4" + std::to_string(i) + " AM" : "";
    e.completa = i == 0 ? "S" : "N";
    st.addEntry(e);
    st.addPending(e.numfac, day(-2), clients[i], i % 2 ? "ENVIAR" : "ENVIAR");
  }
  for (int i = 0; i < 6; ++i) {
    shiptest::Trip t;
    t.nsalreg = i + 1;
    t.fecha = day(-(i % 3));
    t.codcar = 2 + i % 3;
    t.codchof = 2 + i % 4;
    t.h_sal = "0" + std::to_string(7 + i % 3) + ":15 AM";
    t.h_reg = i == 5 ? "" : "0" + std::to_string(1 + i % 3) + ":30 PM";
    t.k_sal = 45000 + 1000 * i;
    t.k_reg = i == 5 ? 0 : t.k_sal + 35 + i;
    t.cantent = 1 + i % 4;
    t.detent = "00001001, 00001002, O0000201";
    st.addTrip(t);
  }
}

// Writes the last report kept to a PDF and its first page to a picture.
void picture(const stationtest::ReportRecorder& out, const std::string& name) {
  ASSERT_FALSE(out.printed.empty());
  const std::string pdf = shiptest::picturePath(QString::fromStdString(name)).toStdString() + ".pdf";
  report::writePdf(out.last().doc, QString::fromStdString(pdf));
  const std::string png = shiptest::picturePath(QString::fromStdString(name)).toStdString();
  const std::string cmd = "command -v pdftoppm >/dev/null && pdftoppm -png -r 80 -f 1 -l 1 -singlefile '" + pdf +
                          "' '" + png.substr(0, png.size() - 4) + "'";
  [[maybe_unused]] int rc = std::system(cmd.c_str());
}

TEST(Pictures, Schedule) {
  Station st;
  stocked(st);
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(10, 24, 5)));
  forms::ScriptedPrompter noMessages;
  {
    shipping::ScheduleWindow w(st.session);
    review(w, "formsalfac_vacia");
    w.invoice()->setText("1003");
    ASSERT_TRUE(w.lookUp());
    w.driver()->setCurrentIndex(2);
    w.sent()->setCurrentIndex(0);
    review(w, "formsalfac");
  }
  {
    shipping::OrderPicker w(st.session.tables);
    w.from()->setDate(day(-5));
    w.searchButton()->click();
    review(w, "formfacenvio2");
  }
}

TEST(Pictures, ListAndReports) {
  Station st;
  stocked(st);
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(10, 24, 5)));
  forms::ScriptedPrompter p;
  {
    shipping::ShippingList w(st.session.tables);
    w.kind()->setCurrentIndex(2);
    w.allDrivers()->setChecked(true);
    w.search();
    ASSERT_TRUE(shiptest::showActive(w));
    shiptest::clickRow(*w.list(), 1);
    review(w, "formfacenvio");
  }
  stationtest::ReportRecorder out;
  {
    shipping::ShippingReport w(st.session);
    review(w, "formrepenvio");
    w.complete()->setCurrentIndex(2);
    w.condition()->setCurrentIndex(2);
    p.expectQuestion(QStringLiteral("DESEA UNA VISTA PRELIMINAR"), forms::Answer::Yes);
    w.print();
    picture(out, "rpsalenvio");
  }
  {
    shipping::TripTimes w(st.session);
    w.from()->setDate(day(-3));
    w.vehicleScope()->setCurrentIndex(1);
    review(w, "formreptime");
    p.expectQuestion(QStringLiteral("DESEA UNA VISTA PRELIMINAR"), forms::Answer::Yes);
    w.printByDriver();
    picture(out, "rptimechof");
    w.vehicleScope()->setCurrentIndex(0);
    p.expectQuestion(QStringLiteral("DESEA UNA VISTA PRELIMINAR"), forms::Answer::Yes);
    w.printByVehicle();
    picture(out, "rptimecar");
  }
  EXPECT_TRUE(p.done());
}

TEST(Pictures, Menu) {
  Station st;
  QWidget owner;
  owner.resize(420, 300);
  ASSERT_TRUE(shiptest::showActive(owner));
  std::unique_ptr<forms::ShortcutMenu> menu(shipping::makeMenucons3(st.session, &owner));
  menu->popup(owner.mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
  EXPECT_TRUE(forms::renderToPng(*menu, shiptest::picturePath("menucons3")));
  menu->hide();
}

}  // namespace
