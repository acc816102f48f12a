// The windows of pending material rendered to pictures for review, with the
// checks a careful desktop window passes: it fits a 1024x768 screen and each
// label stands beside its field.
#include <gtest/gtest.h>


#include "forms/clock.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "reports/pending_invoice.h"
#include "reports/pending_product.h"
#include "reports/pending_support.h"

using pendingtest::Line;
using pendingtest::march;
using pendingtest::Order;
using pendingtest::Station;
using stationtest::review;

namespace {

void stocked(Station& s) {
  const char* clients[] = {"FERRETERIA EL MARTILLO", "CONSTRUCTORA DEL NORTE", "MARIA ELENA CASTILLO",
                           "DEPOSITO SAN JOSE", "ÑANDU MATERIALES"};
  struct Product {
    const char* code;
    const char* name;
    const char* unit;
    const char* min;
    double factor;
  };
  const Product products[] = {{"001-000012", "CEMENTO GRIS 42.5 KG", "SACO", "SACO", 1},
                              {"001-000031", "VARILLA CORRUGADA 3/8 X 6 M", "QUINTAL", "UNIDAD", 12},
                              {"002-000004", "PINTURA LATEX BLANCO MATE", "CUBETA", "GALON", 5},
                              {"003-000107", "TUBO PVC 1/2 PULGADA", "PAQUETE", "UNIDAD", 10},
                              {"004-000020", "LAMINA GALVANIZADA CAL. 26", "UNIDAD", "UNIDAD", 1},
                              {"999-000001", "TRANSPORTE A OBRA", "VIAJE", "", 0}};
  for (int i = 0; i < 12; ++i) {
    char f[16];
    std::snprintf(f, sizeof f, "%08d", 1201 + i);
    s.add(Order{f, march(1 + i * 2), double(100 + i % 5), clients[i % 5], "BARRIO EL CENTRO, CALLE " + std::to_string(i + 3)});
    for (int j = 0; j < 3; ++j) {
      const Product& p = products[(i + j * 2) % 6];
      const double cant = 5 + (i * 7 + j * 3) % 20;
      const double ent = (i + j) % 3 == 0 ? cant : (i + j) % 3 == 1 ? 0 : 2;
      s.add(Line{f, j + 1, p.code, p.name, cant, ent, cant - ent, p.factor, p.unit, p.min});
    }
  }
}

TEST(Pictures, PendingByProduct) {
  Station s;
  stocked(s);
  forms::ClockScope clock(QDateTime(QDate(2010, 3, 31), QTime(10, 0, 0)));
  forms::ScriptedPrompter noMessages;
  reports::PendingByProductWindow w(s.session);
  review(w, "formpendiente2_nueva");
  w.fromBox()->setDate(march(1));
  pendingtest::press(w.searchButton());
  review(w, "formpendiente2");

  w.grid()->setCurrentRow(1);
  {
    reports::ProductLinesWindow d(s.session, reports::LineChoice::Pending);
    review(d, "formpend2");
    s.session.set("vt_numcli", xbase::Value(101));
    s.session.set("vt_nomcli", xbase::Value("CONSTRUCTORA DEL NORTE"));
    reports::ClientLinesWindow c(s.session);
    review(c, "formpend3");
  }
}

TEST(Pictures, PendingSummary) {
  Station s;
  stocked(s);
  forms::ClockScope clock(QDateTime(QDate(2010, 3, 31), QTime(10, 0, 0)));
  forms::ScriptedPrompter noMessages;
  reports::PendingSummaryWindow w(s.session);
  review(w, "formpendiente_nueva");
  w.fromBox()->setDate(march(1));
  pendingtest::press(w.searchButton());
  review(w, "formpendiente");
}

TEST(Pictures, PendingByInvoice) {
  Station s;
  stocked(s);
  for (const char* f : {"00001201", "00001204", "00001209"}) s.addDelivery(f, 1);
  forms::ClockScope clock(QDateTime(QDate(2010, 3, 31), QTime(10, 0, 0)));
  forms::ScriptedPrompter noMessages;
  {
    reports::PendingByInvoiceWindow w(s.session);
    w.fromBox()->setDate(march(1));
    w.choice()->setValue(2);
    pendingtest::press(w.searchButton());
    review(w, "formpendiente3");
    w.grid()->setCurrentRow(2);
    reports::InvoiceLinesWindow l(s.session);
    review(l, "formpend4");
  }
  {
    reports::UndeliveredWindow w(s.session);
    w.fromBox()->setDate(march(1));
    pendingtest::press(w.searchButton());
    w.master()->setCurrentRow(1);
    review(w, "formdetpednr");
  }
}

}  // namespace
