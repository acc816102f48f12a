// Pending material by invoice (formpendiente3 and formpend4) and the pending
// orders without any delivery (formdetpednr): the choice by the balance of an
// order's lines, one row per product of an order, the orders a delivery takes
// out, the lines of the current order read afresh, and the printouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "forms/clock.h"
#include "forms/scripted.h"
#include "reports/pending.h"
#include "reports/pending_invoice.h"
#include "reports/pending_support.h"
#include "shell/areas.h"

using forms::Answer;
using pendingtest::Line;
using pendingtest::march;
using pendingtest::Order;
using pendingtest::Station;
using pendingtest::kAccented;
using pendingtest::kInconsistency;
using pendingtest::kNone;
using pendingtest::kNow;
using pendingtest::kPreview;
using pendingtest::rowsOf;
using pendingtest::setPeriod;
using reports::PendingByInvoiceWindow;
using reports::UndeliveredWindow;

namespace {

const QString kBadDate = QStringLiteral("NO SE PUEDE REALIZAR LA CONSULTA...POR FAVOR VERIFIQUE LA FECHA");
const QString kAllDelivered =
    QStringLiteral("NO HAY FACTURAS PENDIENTES POR REGISTRAR EN ENTREGA PARA LA FECHA ESTABLECIDA...");

// In 1..20 March:
//  00000011 (3rd)  pending; CEMENTO on lines 1 and 3, the lines stored 2, 1, 3
//  00000010 (5th)  pending; delivered once
//  00000012 (5th)  +2 and -2 after a transfer: counts as delivered; no delivery
//  00000013 (5th)  all delivered, by a delivery
//  00000014 (8th)  no line, no delivery
// Outside: 00000015 (25 March, pending), 00000009 (1999, pending).
void stock(Station& s) {
  s.add(Order{"00000011", march(3), 1, "ANA ROJAS", "CALLE 1"});
  s.add(Order{"00000010", march(5), 4, "DORA PAZ", "CALLE 4"});
  s.add(Order{"00000012", march(5), 2, "BETO SOTO", "CALLE 2"});
  s.add(Order{"00000013", march(5), 3, "CARLOS DIAZ", "CALLE 3"});
  s.add(Order{"00000014", march(8), 5, "EVA LUNA", "CALLE 5"});
  s.add(Order{"00000015", march(25), 1, "ANA ROJAS", "CALLE 1"});
  s.add(Order{"00000009", xbase::Date::fromYmd(1999, 6, 1), 1, "ANA ROJAS", "CALLE 1"});
  s.add(Line{"00000011", 2, "001-000002", "ARENA", 3, 0, 3, 1, "M3", "M3"});
  s.add(Line{"00000011", 1, "001-000001", "CEMENTO", 6, 1, 5, 1, "SACO", "SACO"});
  s.add(Line{"00000011", 3, "001-000001", "CEMENTO", 7, 7, 0, 1, "SACO", "SACO"});
  s.add(Line{"00000010", 1, "001-000001", "CEMENTO", 1, 0, 1, 1, "SACO", "SACO"});
  s.add(Line{"00000012", 1, "001-000001", "CEMENTO", 4, 2, 2, 1, "SACO", "SACO"});
  s.add(Line{"00000012", 2, "001-000002", "ARENA", 4, 6, -2, 1, "M3", "M3"});
  s.add(Line{"00000013", 1, "001-000002", "ARENA", 9, 9, 0, 1, "M3", "M3"});
  s.add(Line{"00000015", 1, "001-000002", "ARENA", 9, 0, 9, 1, "M3", "M3"});
  s.add(Line{"00000009", 1, "001-000002", "ARENA", 9, 0, 9, 1, "M3", "M3"});
  s.addDelivery("00000010", 1);
  s.addDelivery("00000013", 2);
}

TEST(PendingByInvoice, OpensEmptyOnTodayWithPendingOrdersChosen) {
  Station s;
  forms::ClockScope clock(kNow);
  PendingByInvoiceWindow w(s.session);
  EXPECT_EQ(w.objectName(), "formpendiente3");
  EXPECT_EQ(w.windowTitle(), "Consulta de Material Pendiente");
  EXPECT_EQ(w.fromBox()->date(), march(31));
  EXPECT_EQ(w.toBox()->date(), march(31));
  EXPECT_EQ(w.choice()->value(), 1);
  EXPECT_FALSE(w.toDate()->isChecked());
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
  EXPECT_FALSE(w.printButton()->isEnabled());
  for (const char* v : {"vt_fecha1", "vt_fecha2", "vp_facped", "vp_nomcliente"}) EXPECT_TRUE(s.session.exists(v)) << v;
}

TEST(PendingByInvoice, ChoosesOrdersByTheSumOfTheirLineBalances) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  struct Case {
    const char* what;
    int choice;
    bool toDate;
    std::vector<std::string> rows;  // factura|numcli|nombre, by date then number
  };
  const Case cases[] = {
      {"pending", 1, false, {"00000011|1|ANA ROJAS", "00000010|4|DORA PAZ"}},
      {"delivered: +2 and -2 sum to 0", 3, false, {"00000012|2|BETO SOTO", "00000013|3|CARLOS DIAZ"}},
      {"all: an order without lines is never listed",
       2,
       false,
       {"00000011|1|ANA ROJAS", "00000010|4|DORA PAZ", "00000012|2|BETO SOTO", "00000013|3|CARLOS DIAZ"}},
      {"to date: from 2000", 1, true, {"00000011|1|ANA ROJAS", "00000010|4|DORA PAZ", "00000015|1|ANA ROJAS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PendingByInvoiceWindow w(s.session);
    setPeriod(w, 1, 20);
    w.choice()->setValue(c.choice);
    w.toDate()->setChecked(c.toDate);
    forms::ScriptedPrompter none;
    pendingtest::press(w.searchButton());
    EXPECT_EQ(rowsOf(*w.grid(), {"factura", "numcli", "nombre"}), c.rows);
    EXPECT_TRUE(w.printButton()->isEnabled());
    EXPECT_EQ(s.session.get("vp_facped")->str(), c.rows.front().substr(0, 8));
    EXPECT_EQ(s.session.get("vt_fecha1")->date(), c.toDate ? xbase::Date::fromYmd(2000, 1, 1) : march(1));
  }
}

TEST(PendingByInvoice, NothingFoundAndNewEmptyTheGrid) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  PendingByInvoiceWindow w(s.session);
  ASSERT_TRUE(pendingtest::showActive(w));
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  ASSERT_EQ(w.grid()->source()->rowCount(), 2);
  {
    setPeriod(w, 20, 1);
    forms::ScriptedPrompter p;
    p.expectError(kNone, kAccented);
    pendingtest::press(w.searchButton());
    EXPECT_EQ(w.grid()->source()->rowCount(), 0);
    EXPECT_FALSE(w.printButton()->isEnabled());
  }
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  pendingtest::press(w.newButton());
  pendingtest::settle();
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
  EXPECT_FALSE(w.printButton()->isEnabled());
  EXPECT_TRUE(w.fromBox()->hasFocus());
  pendingtest::press(w.searchButton());
  pendingtest::pressInto(w.toBox());
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
}

TEST(PendingByInvoice, DoubleClickOnTheNumberOpensTheLinesOfThatOrder) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  PendingByInvoiceWindow w(s.session);
  w.resize(900, 600);
  ASSERT_TRUE(pendingtest::showActive(w));
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  forms::ScriptedRunner runner;
  pendingtest::doubleClick(*w.grid(), 1, "nombre");
  EXPECT_TRUE(runner.ran().empty());
  runner.expect("formpend4", [&](QDialog& d) {
    auto& l = static_cast<reports::InvoiceLinesWindow&>(d);
    EXPECT_EQ(l.windowTitle(), "Consulta de Factura");
    EXPECT_EQ(l.invoiceLabel()->text(), "00000011");
    EXPECT_EQ(l.clientLabel()->text(), "ANA ROJAS");
    // CEMENTO once, with the quantities of its first line, ordered by line number.
    EXPECT_EQ(rowsOf(*l.grid(), {"codigo", "desprod", "cantent", "cantpend", "unidad"}),
              (std::vector<std::string>{"001-000001|CEMENTO|1.00|5.00|SACO", "001-000002|ARENA|0.00|3.00|M3"}));
    EXPECT_TRUE(l.printButton()->isEnabled());
    pendingtest::press(l.exitButton());
  });
  pendingtest::doubleClick(*w.grid(), 0, "factura");
  EXPECT_TRUE(runner.done());

  w.grid()->setCurrentRow(1);
  EXPECT_EQ(s.session.get("vp_facped")->str(), "00000010");
  EXPECT_EQ(s.session.get("vp_nomcliente")->str(), "DORA PAZ");
  runner.expect("formpend4", [&](QDialog& d) {
    EXPECT_EQ(static_cast<reports::InvoiceLinesWindow&>(d).invoiceLabel()->text(), "00000010");
    d.reject();
  });
  pendingtest::doubleClick(*w.grid(), -1, "");
  EXPECT_TRUE(runner.done());
}

TEST(PendingByInvoice, LinesOfAnOrderWithoutLinesAreAnInconsistency) {
  Station s;
  stock(s);
  s.session.set("vp_facped", xbase::Value("00000014"));
  s.session.set("vp_nomcliente", xbase::Value("EVA LUNA"));
  forms::ScriptedPrompter p;
  p.expectError(kInconsistency);
  reports::InvoiceLinesWindow w(s.session);
  EXPECT_TRUE(p.done());
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
  EXPECT_FALSE(w.printButton()->isEnabled());
}

TEST(PendingByInvoice, PrintsTheOrdersAndTheLinesOfOne) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  stationtest::ReportRecorder out;
  PendingByInvoiceWindow w(s.session);
  setPeriod(w, 1, 20);
  w.choice()->setValue(3);
  pendingtest::press(w.searchButton());
  {
    forms::ScriptedPrompter p;
    p.expectQuestion(kPreview, Answer::Yes);
    pendingtest::press(w.printButton());
  }
  s.session.set("vp_facped", xbase::Value("00000011"));
  s.session.set("vp_nomcliente", xbase::Value("ANA ROJAS"));
  {
    reports::InvoiceLinesWindow l(s.session);
    forms::ScriptedPrompter p;
    p.expectQuestion(kPreview, Answer::No);
    pendingtest::press(l.printButton());
  }
  ASSERT_EQ(out.printed.size(), 2u);
  EXPECT_EQ(out.printed[0].layout(), "rpmatpend4");
  EXPECT_TRUE(out.printed[0].previewed());
  for (const char* t : {"00000012", "BETO SOTO", "CALLE 2", "00000013", "01/03/2010 al 20/03/2010"})
    EXPECT_TRUE(out.printed[0].has(t)) << t;
  EXPECT_FALSE(out.printed[0].has("00000011"));
  EXPECT_EQ(out.printed[1].layout(), "rpmatpend5");
  EXPECT_FALSE(out.printed[1].previewed());
  for (const char* t : {"00000011", "ANA ROJAS", "CEMENTO", "ARENA", "5.00", "3.00"})
    EXPECT_TRUE(out.printed[1].has(t)) << t;
  for (const auto& sent : out.printed) EXPECT_NE(sent.eject, report::Eject::Before) << sent.layout();
}

TEST(Undelivered, OpensWithoutMakingItsOpenerWait) {
  Station s;
  forms::ClockScope clock(kNow);
  reports::registerPendingAreas();
  QWidget opener;
  ASSERT_TRUE(pendingtest::showActive(opener));
  EXPECT_TRUE(shell::openArea("formdetpednr", s.session, &opener));
  auto* w = opener.findChild<UndeliveredWindow*>();
  ASSERT_NE(w, nullptr);
  QPointer<UndeliveredWindow> alive(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(w->windowTitle(), "Consulta de Pedidos");
  EXPECT_EQ(w->fromBox()->date(), march(31));
  EXPECT_EQ(w->master()->source()->rowCount(), 0);
  EXPECT_EQ(w->detail()->source()->rowCount(), 0);
  pendingtest::press(w->exitButton());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST(Undelivered, ListsTheOrdersNoDeliveryCarriesWithTheLinesOfTheCurrentOne) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  UndeliveredWindow w(s.session);
  ASSERT_TRUE(pendingtest::showActive(w));
  setPeriod(w, 1, 20);
  forms::ScriptedPrompter none;
  pendingtest::press(w.searchButton());
  // 00000012 got goods only through a transfer: it has no delivery.
  EXPECT_EQ(rowsOf(*w.master(), {"fecha", "factura", "numcli", "nombre", "direccion"}),
            (std::vector<std::string>{"03/03/2010|00000011|1|ANA ROJAS|CALLE 1",
                                      "05/03/2010|00000012|2|BETO SOTO|CALLE 2",
                                      "08/03/2010|00000014|5|EVA LUNA|CALLE 5"}));
  EXPECT_TRUE(w.master()->hasFocus());
  // In table order, as stored.
  EXPECT_EQ(rowsOf(*w.detail(), {"codigo", "desprod", "cantidad", "unidad"}),
            (std::vector<std::string>{"001-000002|ARENA|3.00|M3", "001-000001|CEMENTO|6.00|SACO",
                                      "001-000001|CEMENTO|7.00|SACO"}));
  w.master()->setCurrentRow(1);
  EXPECT_EQ(rowsOf(*w.detail(), {"codigo", "cantidad"}),
            (std::vector<std::string>{"001-000001|4.00", "001-000002|4.00"}));
  w.master()->setCurrentRow(2);
  EXPECT_EQ(w.detail()->source()->rowCount(), 0);

  // Another station adds a line: read at the next change of row. Its delivery: at the next search.
  s.add(Line{"00000014", 1, "001-000009", "CAL", 2, 0, 2, 1, "SACO", "SACO"});
  w.master()->setCurrentRow(1);
  w.master()->setCurrentRow(2);
  EXPECT_EQ(rowsOf(*w.detail(), {"codigo"}), (std::vector<std::string>{"001-000009"}));
  s.addDelivery("00000014", 3);
  EXPECT_EQ(w.master()->source()->rowCount(), 3);
  pendingtest::press(w.searchButton());
  EXPECT_EQ(rowsOf(*w.master(), {"factura"}), (std::vector<std::string>{"00000011", "00000012"}));
}

TEST(Undelivered, RefusesAnEmptyDateAndSaysWhenEveryOrderHasADelivery) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  UndeliveredWindow w(s.session);
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  ASSERT_EQ(w.master()->source()->rowCount(), 3);
  for (forms::DateBox* box : {w.fromBox(), w.toBox()}) {
    const xbase::Date kept = box->date();
    box->setDate(xbase::Date{});
    forms::ScriptedPrompter p;
    p.expectError(kBadDate);
    pendingtest::press(w.searchButton());
    EXPECT_TRUE(p.done());
    EXPECT_EQ(w.master()->source()->rowCount(), 3);
    EXPECT_GT(w.detail()->source()->rowCount(), 0);
    box->setDate(kept);
  }
  struct Case {
    const char* what;
    int from, to;
  };
  for (const Case& c : {Case{"every order of the day has a delivery", 5, 5}, Case{"no order at all", 21, 24},
                        Case{"inverted period", 20, 1}}) {
    SCOPED_TRACE(c.what);
    setPeriod(w, 1, 20);
    pendingtest::press(w.searchButton());
    ASSERT_GT(w.detail()->source()->rowCount(), 0);
    setPeriod(w, c.from, c.to);
    forms::ScriptedPrompter p;
    if (c.from == 5) {
      // 00000012 of that day has no delivery; give it one so that none is left.
      s.addDelivery("00000012", 9);
    }
    p.expectError(kAllDelivered);
    pendingtest::press(w.searchButton());
    EXPECT_TRUE(p.done());
    EXPECT_EQ(w.master()->source()->rowCount(), 0);
    EXPECT_EQ(w.detail()->source()->rowCount(), 0);
  }
}

}  // namespace
