// Every reports window rendered to a picture for review, with the checks a
// careful desktop window passes: it fits a 1024x768 screen and each label
// stands beside its field.
#include <gtest/gtest.h>


#include "forms/clock.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "reports/consvta.h"
#include "reports/deliveries.h"
#include "reports/reportes.h"
#include "reports/ventas999.h"
#include "reports_support.h"
using stationtest::review;

namespace {

TEST(Pictures, DeliveryReports) {
  rptest::Station s;
  s.catalogue("CHOFER", 1, "(NINGUNO)");
  s.catalogue("CHOFER", 2, "PEDRO LOPEZ");
  s.catalogue("CARROS", 1, "(NINGUNO)");
  s.catalogue("CARROS", 2, "CAMION HINO 300 C-4512");
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(10, 24, 5)));
  forms::ScriptedPrompter noMessages;
  {
    reports::ReportesWindow w(s.session);
    w.list()->setCurrentRow(1);
    review(w, "reportes");
  }
  {
    reports::RpdiarioWindow w(s.session);
    review(w, "rpdiario");
  }
  {
    reports::RpdetalleWindow w(s.session);
    w.number()->setText("00001003");
    review(w, "rpdetalle");
  }
}

TEST(Pictures, DeliveredQuantities) {
  rptest::Station s;
  s.append("PRODUCTO", {{{"CODIGO", "001-000001"}, {"DESCRIP", "CEMENTO GRIS TIPO I 42.5 KG"}}});
  s.append("CLIENTES", {{{"NUMCLI", 1043}, {"NOMCLI", "FERRETERIA EL MARTILLO, S.A."}}});
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(10, 24, 5)));
  forms::ScriptedPrompter noMessages;
  {
    reports::ConsvtaWindow w(s.session);
    ASSERT_TRUE(rptest::showActive(w));
    rptest::enterText(w.product(), "1-1");
    rptest::enterText(w.client(), "1043");
    w.kind()->setCurrentIndex(1);
    review(w, "consvta");
  }
  {
    reports::Consvta2Window w(s.session);
    review(w, "consvta2");
  }
  QWidget owner;
  owner.resize(420, 200);
  ASSERT_TRUE(rptest::showActive(owner));
  std::unique_ptr<forms::ShortcutMenu> menu(reports::makeMenucons(s.session, &owner));
  menu->popup(owner.mapToGlobal(QPoint(20, 20)));
  rptest::settle();
  EXPECT_TRUE(forms::renderToPng(*menu, rptest::picturePath("menucons")));
  menu->hide();
}

TEST(Pictures, Sales999) {
  rptest::Station s;
  s.append("VENTAS", {{{"NUMFAC", "00002001"}, {"FECHVAL", "03/02/2010"}, {"NUMCLI", 1043},
                       {"NOMCLI", "FERRETERIA EL MARTILLO, S.A."}, {"CODVEN", 7}, {"CONDIC", 2}},
                      {{"NUMFAC", "00002002"}, {"FECHVAL", "05/02/2010"}, {"NUMCLI", 2210},
                       {"NOMCLI", "CONSTRUCTORA ÑANDÚ"}, {"CODVEN", 3}, {"CONDIC", 1}}});
  s.append("DETVENTA", {{{"NUMFAC", "00002001"}, {"CODIGO", "999"}, {"DESCRIP", "SERVICIO DE CORTE A MEDIDA"},
                         {"CANTID", 12}, {"UNIDAD", "UND"}, {"COSTO", 1.5}, {"PRECIO", 2.25}, {"PORUTIL", 50},
                         {"FECHVAL", "03/02/2010"}},
                        {{"NUMFAC", "00002001"}, {"CODIGO", "999"}, {"DESCRIP", "FLETE"}, {"CANTID", 1},
                         {"UNIDAD", "VIAJE"}, {"COSTO", 20}, {"PRECIO", 35}, {"PORUTIL", 75},
                         {"FECHVAL", "03/02/2010"}},
                        {{"NUMFAC", "00002002"}, {"CODIGO", "999"}, {"DESCRIP", "INSTALACION"}, {"CANTID", 1},
                         {"UNIDAD", "UND"}, {"COSTO", 100}, {"PRECIO", 140}, {"PORUTIL", 40},
                         {"FECHVAL", "05/02/2010"}}});
  forms::ClockScope clock(QDateTime(QDate(2010, 2, 12), QTime(10, 24, 5)));
  forms::ScriptedPrompter noMessages;
  reports::Formventa999 w(s.session);
  ASSERT_TRUE(rptest::showActive(w));
  w.from()->setDate(xbase::Date::fromYmd(2010, 2, 1));
  w.searchButton()->click();
  rptest::settle();
  review(w, "formventa999");
}

}  // namespace
