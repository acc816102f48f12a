// Pending material by product: the summary in the minimum unit under each line
// choice and period, its drill-downs to one product's lines and to one
// client's pending lines, the hand-over between them and the printouts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

#include "forms/clock.h"
#include "forms/notice.h"
#include "forms/scripted.h"
#include "reports/pending.h"
#include "reports/pending_product.h"
#include "reports/pending_support.h"
#include "shell/areas.h"
#include "xbase/error.h"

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
using reports::LineChoice;
using reports::PendingByProductWindow;

namespace {

const QString kNoneForCode =
    QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL CODIGO SELECCIONADO...POR FAVOR VERIFIQUE");
const QString kDetailed = QStringLiteral("¿DESEA IMPRIMIRLO DETALLADO POR PRODUCTO?");
const QString kPreviewOrder = QStringLiteral("DESEA UNA VISTAR PRELIMINAR DE LA ORDEN");

// Four invoices: two in 1..20 March, one later in March, one of 1999.
//  CEMENTO  (factor 2 on 00000001, 0.5 on 00000002): pending on both
//  ARENA    delivered on 00000001 (0 pending), over-delivered on 00000002 (-2)
//  TRANSPORTE a line added by hand: factor 0, no minimum unit
//  PINTURA  three pending lines of factor 0.3333: summed, then rounded
void stock(Station& s) {
  s.add(Order{"00000001", march(5), 10, "ANA ROJAS", "CALLE 1"});
  s.add(Order{"00000002", march(10), 20, "BETO SOTO", "CALLE 2"});
  s.add(Order{"00000003", march(25), 10, "ANA ROJAS", "CALLE 1"});
  s.add(Order{"00000004", xbase::Date::fromYmd(1999, 12, 31), 10, "ANA ROJAS", "CALLE 1"});
  s.add(Line{"00000001", 1, "001-000001", "CEMENTO", 10, 4, 6, 2, "SACO", "KG"});
  s.add(Line{"00000001", 2, "001-000002", "ARENA", 5, 5, 0, 1, "M3", "M3"});
  s.add(Line{"00000001", 3, "999-000001", "TRANSPORTE", 3, 0, 3, 0, "VIAJE", ""});
  s.add(Line{"00000002", 1, "001-000001", "CEMENTO", 8, 0, 8, 0.5, "BOLSA", "KG"});
  s.add(Line{"00000002", 2, "001-000002", "ARENA", 4, 6, -2, 1, "M3", "M3"});
  for (int i = 3; i <= 5; ++i) s.add(Line{"00000002", i, "002-000001", "PINTURA", 1, 0, 1, 0.3333, "GALON", "LT"});
  s.add(Line{"00000003", 1, "001-000001", "CEMENTO", 100, 0, 100, 1, "KG", "KG"});
  s.add(Line{"00000004", 1, "001-000001", "CEMENTO", 1000, 0, 1000, 1, "KG", "KG"});
}

TEST(PendingByProduct, OpensEmptyOnTodayWithPendingLinesChosen) {
  Station s;
  forms::ClockScope clock(kNow);
  PendingByProductWindow w(s.session);
  EXPECT_EQ(w.objectName(), "formpendiente2");
  EXPECT_EQ(w.windowTitle(), "Consulta y Reportes");
  EXPECT_EQ(w.fromBox()->date(), march(31));
  EXPECT_EQ(w.toBox()->date(), march(31));
  EXPECT_EQ(w.choice()->value(), 1);
  EXPECT_FALSE(w.toDate()->isChecked());
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
  EXPECT_FALSE(w.printButton()->isEnabled());
  for (const char* v : {"vt_fecha1", "vt_fecha2", "vt_codigo", "vt_descrip"}) EXPECT_TRUE(s.session.exists(v)) << v;
}

TEST(PendingByProduct, SumsInTheMinimumUnitPerChoiceAndPeriod) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  struct Case {
    const char* what;
    int choice;
    bool toDate;
    std::vector<std::string> rows;  // codigo|cantpend|cantent|unimin, in description order
  };
  const Case cases[] = {
      {"pending: factor 0 adds nothing, the delivered part of pending lines only, sums rounded once",
       1,
       false,
       {"001-000001|16.00|8.00|KG", "002-000001|1.00|0.00|LT", "999-000001|0.00|0.00|"}},
      {"delivered: exactly 0 pending, a line below 0 left out", 3, false, {"001-000002|0.00|5.00|M3"}},
      {"all: the line below 0 counted",
       2,
       false,
       {"001-000002|-2.00|11.00|M3", "001-000001|16.00|8.00|KG", "002-000001|1.00|0.00|LT",
        "999-000001|0.00|0.00|"}},
      {"to date: from 2000 to today, whatever the boxes say",
       1,
       true,
       {"001-000001|116.00|8.00|KG", "002-000001|1.00|0.00|LT", "999-000001|0.00|0.00|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PendingByProductWindow w(s.session);
    setPeriod(w, 1, 20);
    if (c.toDate) w.fromBox()->setDate(march(31));
    w.choice()->setValue(c.choice);
    w.toDate()->setChecked(c.toDate);
    forms::ScriptedPrompter none;
    forms::NoticeRecorder notices;
    pendingtest::press(w.searchButton());
    EXPECT_EQ(rowsOf(*w.grid(), {"codigo", "cantpend", "cantent", "unimin"}), c.rows);
    EXPECT_TRUE(w.printButton()->isEnabled());
    EXPECT_TRUE(notices.texts().contains(QStringLiteral("ESPERE UN MOMENTO...BUSCANDO REGISTROS")));
    const xbase::Date from = c.toDate ? xbase::Date::fromYmd(2000, 1, 1) : march(1);
    const xbase::Date to = c.toDate ? march(31) : march(20);
    EXPECT_EQ(s.session.get("vt_fecha1")->date(), from);
    EXPECT_EQ(s.session.get("vt_fecha2")->date(), to);
  }
}

TEST(PendingByProduct, TheOtherColumnsOfAProductComeFromOneOfItsLinesAndItsOrder) {
  Station s;
  s.add(Order{"00000014", xbase::Date::fromYmd(1999, 12, 31), 14, "DIANA LUZ", "PLAZA 14"});
  s.add(Order{"00000013", march(16), 13, "CARLA PAZ", "PASAJE 13"});
  s.add(Order{"00000012", march(9), 12, "BETO SOTO", "AVENIDA 12"});
  s.add(Order{"00000011", march(2), 11, "ANA ROJAS", "CALLE 11"});
  // Three pending lines of one product in three orders, each of its own description,
  // units and quantity; one outside the period and one delivered, neither eligible.
  // No line stands at the record number of its order.
  s.add(Line{"00000012", 2, "002-000001", "PINTURA", 5, 0, 5, 1, "GALON", "LT"});
  s.add(Line{"00000014", 1, "001-000001", "CEMENTO VIEJO", 40, 0, 40, 1, "LATA", "LB"});
  s.add(Line{"00000013", 1, "001-000001", "CEMENTO ENTREGADO", 50, 50, 0, 1, "CAJA", "OZ"});
  s.add(Line{"00000011", 1, "001-000001", "CEMENTO GRIS", 10, 0, 10, 1, "SACO", "KG"});
  s.add(Line{"00000012", 1, "001-000001", "CEMENTO", 20, 0, 20, 1, "BOLSA", "GR"});
  s.add(Line{"00000013", 2, "001-000001", "CEMENTO ÑANDÚ", 30, 0, 30, 1, "KILO", "TN"});
  forms::ClockScope clock(kNow);
  PendingByProductWindow w(s.session);
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  // The summary's rows as the printout gets them, every column.
  const auto& sum = *w.summary();
  std::vector<std::string> rows;
  for (size_t r = 0; r < sum.rowCount(); ++r) {
    std::string row;
    for (const char* f : {"codigo", "cantpend", "desprod", "unimin", "unidad", "cantidad", "factura", "fecha",
                          "numcli", "nombre", "direccion"}) {
      std::string v = sum.value(r, f).toString();
      v.erase(v.find_last_not_of(' ') + 1);
      row += (row.empty() ? "" : "|") + v;
    }
    rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> cemento = {
      "001-000001|60|CEMENTO GRIS|KG|SACO|10|00000011|02/03/2010|11|ANA ROJAS|CALLE 11",
      "001-000001|60|CEMENTO|GR|BOLSA|20|00000012|09/03/2010|12|BETO SOTO|AVENIDA 12",
      "001-000001|60|CEMENTO ÑANDÚ|TN|KILO|30|00000013|16/03/2010|13|CARLA PAZ|PASAJE 13"};
  const std::string pintura = "002-000001|5|PINTURA|LT|GALON|5|00000012|09/03/2010|12|BETO SOTO|AVENIDA 12";
  const bool cementoFirst = rows[0].rfind("001-", 0) == 0;
  const std::string& c = cementoFirst ? rows[0] : rows[1];
  EXPECT_NE(std::find(cemento.begin(), cemento.end(), c), cemento.end()) << c;
  EXPECT_EQ(cementoFirst ? rows[1] : rows[0], pintura);
}

TEST(PendingByProduct, NothingFoundEmptiesTheGridAndDisablesPrinting) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  PendingByProductWindow w(s.session);
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  ASSERT_EQ(w.grid()->source()->rowCount(), 3);
  struct Case {
    const char* what;
    int from, to, choice;
  };
  // An inverted period is not refused: it finds nothing.
  for (const Case& c : {Case{"inverted period", 20, 1, 1}, Case{"no line delivered", 10, 10, 3},
                        Case{"no invoice in the period", 26, 30, 2}}) {
    SCOPED_TRACE(c.what);
    setPeriod(w, c.from, c.to);
    w.choice()->setValue(c.choice);
    forms::ScriptedPrompter p;
    p.expectError(kNone, kAccented);
    pendingtest::press(w.searchButton());
    EXPECT_TRUE(p.done());
    EXPECT_EQ(w.grid()->source()->rowCount(), 0);
    EXPECT_FALSE(w.printButton()->isEnabled());
    setPeriod(w, 1, 20);
    w.choice()->setValue(1);
    pendingtest::press(w.searchButton());
  }
}

TEST(PendingByProduct, NewAndAClickIntoADateEmptyTheGridButAChoiceDoesNot) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  PendingByProductWindow w(s.session);
  ASSERT_TRUE(pendingtest::showActive(w));
  const auto searched = [&] {
    setPeriod(w, 1, 20);
    pendingtest::press(w.searchButton());
    ASSERT_EQ(w.grid()->source()->rowCount(), 3);
  };
  searched();
  w.choice()->setValue(2);
  w.toDate()->setChecked(true);
  EXPECT_EQ(w.grid()->source()->rowCount(), 3);
  EXPECT_TRUE(w.printButton()->isEnabled());
  w.toDate()->setChecked(false);
  w.choice()->setValue(1);

  pendingtest::press(w.newButton());
  pendingtest::settle();
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
  EXPECT_FALSE(w.printButton()->isEnabled());
  EXPECT_TRUE(w.fromBox()->hasFocus());
  EXPECT_EQ(w.fromBox()->date(), march(1));

  for (forms::DateBox* box : {w.fromBox(), w.toBox()}) {
    searched();
    pendingtest::pressInto(box);
    EXPECT_EQ(w.grid()->source()->rowCount(), 0);
    EXPECT_FALSE(w.printButton()->isEnabled());
  }
}

TEST(PendingByProduct, DoubleClickOpensTheDrillDownOfTheChoiceSelectedNow) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  struct Case {
    int choice;
    const char* window;
    std::vector<std::string> rows;  // fecha|factura|porentrega|unidad|numcli|nombre of CEMENTO
  };
  // The search ran under "Todas "; the boxes change after it and are not used.
  const Case cases[] = {
      {1, "formpend2", {"05/03/2010|00000001|6.00|SACO|10|ANA ROJAS", "10/03/2010|00000002|8.00|BOLSA|20|BETO SOTO"}},
      {2, "formpend6", {"05/03/2010|00000001|6.00|SACO|10|ANA ROJAS", "10/03/2010|00000002|8.00|BOLSA|20|BETO SOTO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    PendingByProductWindow w(s.session);
    ASSERT_TRUE(pendingtest::showActive(w));
    setPeriod(w, 1, 20);
    w.choice()->setValue(2);
    pendingtest::press(w.searchButton());
    setPeriod(w, 1, 31);
    w.choice()->setValue(c.choice);
    forms::ScriptedRunner runner;
    runner.expect(c.window, [&](QDialog& d) {
      auto& drill = static_cast<reports::ProductLinesWindow&>(d);
      EXPECT_EQ(drill.windowTitle(), "Consulta y Reportes");
      EXPECT_EQ(drill.codeLabel()->text(), "001-000001");
      EXPECT_EQ(drill.descriptionLabel()->text(), "CEMENTO");
      EXPECT_EQ(rowsOf(*drill.grid(), {"fecha", "factura", "porentrega", "unidad", "numcli", "nombre"}), c.rows);
      EXPECT_TRUE(drill.printButton()->isEnabled());
      pendingtest::press(drill.exitButton());
    });
    pendingtest::doubleClick(*w.grid(), 1, "codigo");  // CEMENTO, second under "Todas "
    EXPECT_TRUE(runner.done());
    EXPECT_EQ(s.session.get("vt_codigo")->str(), "001-000001");
    EXPECT_EQ(s.session.get("vt_fecha2")->date(), march(20));
  }
}

TEST(PendingByProduct, DoubleClickOutsideTheCellsUsesTheCurrentRowAndOtherColumnsDoNothing) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  PendingByProductWindow w(s.session);
  w.resize(900, 600);
  ASSERT_TRUE(pendingtest::showActive(w));
  forms::ScriptedRunner runner;
  pendingtest::doubleClick(*w.grid(), -1, "");  // nothing shown yet: nothing opens
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  w.grid()->setCurrentRow(1);
  EXPECT_EQ(s.session.get("vt_codigo")->str(), "002-000001");
  EXPECT_EQ(s.session.get("vt_descrip")->str(), "PINTURA");
  pendingtest::doubleClick(*w.grid(), 0, "desprod");
  EXPECT_TRUE(runner.ran().empty());
  w.grid()->setCurrentRow(1);
  runner.expect("formpend2", [&](QDialog& d) {
    EXPECT_EQ(static_cast<reports::ProductLinesWindow&>(d).codeLabel()->text(), "002-000001");
    d.reject();
  });
  pendingtest::doubleClick(*w.grid(), -1, "");
  EXPECT_TRUE(runner.done());
}

TEST(PendingByProduct, DrillDownsFilterTheirLinesAndSayWhenNoneIsLeft) {
  Station s;
  stock(s);
  struct Case {
    LineChoice choice;
    const char* codigo;
    std::vector<std::string> rows;  // factura|porentrega
  };
  const Case cases[] = {
      {LineChoice::Pending, "999-000001", {"00000001|3.00"}},  // a factor 0 line is listed with its quantity
      {LineChoice::Delivered, "001-000002", {"00000001|0.00"}},
      {LineChoice::All, "001-000002", {"00000001|0.00", "00000002|-2.00"}},
      {LineChoice::Pending, "001-000002", {}},
      {LineChoice::Delivered, "001-000001", {}},
  };
  s.session.set("vt_fecha1", xbase::Value(march(1)));
  s.session.set("vt_fecha2", xbase::Value(march(20)));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(reports::ProductLinesWindow::windowName(c.choice)) + " " + c.codigo);
    s.session.set("vt_codigo", xbase::Value(c.codigo));
    s.session.set("vt_descrip", xbase::Value("X"));
    forms::ScriptedPrompter p;
    if (c.rows.empty()) p.expectError(kNoneForCode);
    reports::ProductLinesWindow w(s.session, c.choice);
    EXPECT_TRUE(p.done());
    EXPECT_EQ(rowsOf(*w.grid(), {"factura", "porentrega"}), c.rows);
    EXPECT_EQ(w.printButton()->isEnabled(), !c.rows.empty());
    EXPECT_TRUE(s.session.exists("vt_numcli"));
  }
}

TEST(PendingByProduct, ClientWindowListsThePendingLinesOfTheClientInThePeriod) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  s.session.set("vt_fecha1", xbase::Value(march(1)));
  s.session.set("vt_fecha2", xbase::Value(march(20)));
  s.session.set("vt_codigo", xbase::Value("001-000001"));
  s.session.set("vt_descrip", xbase::Value("CEMENTO"));
  reports::ProductLinesWindow w(s.session, LineChoice::Pending);
  w.resize(900, 600);
  ASSERT_TRUE(pendingtest::showActive(w));
  forms::ScriptedRunner runner;
  runner.expect("formpend3", [&](QDialog& d) {
    auto& c = static_cast<reports::ClientLinesWindow&>(d);
    EXPECT_EQ(c.clientLabel()->text(), "        10");
    EXPECT_EQ(c.nameLabel()->text(), "ANA ROJAS");
    // Every pending product of the client; the delivered ARENA line and the later invoice are left out.
    EXPECT_EQ(rowsOf(*c.grid(), {"fecha", "factura", "codigo", "desprod", "porentrega", "unidad"}),
              (std::vector<std::string>{"05/03/2010|00000001|001-000001|CEMENTO|6.00|SACO",
                                        "05/03/2010|00000001|999-000001|TRANSPORTE|3.00|VIAJE"}));
    EXPECT_TRUE(c.printButton()->isEnabled());
    pendingtest::press(c.exitButton());
  });
  pendingtest::doubleClick(*w.grid(), 0, "numcli");
  EXPECT_TRUE(runner.done());
  EXPECT_EQ(s.session.get("vt_numcli")->num(), 10);
  EXPECT_EQ(s.session.get("vt_nomcli")->str(), "ANA ROJAS");
}

TEST(PendingByProduct, ClientWindowOpenedFromDeliveredLinesMayFindNothing) {
  Station s;
  stock(s);
  s.add(Order{"00000005", march(12), 30, "CARLOS DIAZ", "CALLE 3"});
  s.add(Line{"00000005", 1, "001-000002", "ARENA", 2, 2, 0, 1, "M3", "M3"});
  s.session.set("vt_fecha1", xbase::Value(march(1)));
  s.session.set("vt_fecha2", xbase::Value(march(20)));
  s.session.set("vt_codigo", xbase::Value("001-000002"));
  s.session.set("vt_descrip", xbase::Value("ARENA"));
  reports::ProductLinesWindow w(s.session, LineChoice::Delivered);
  w.resize(900, 600);
  ASSERT_TRUE(pendingtest::showActive(w));
  ASSERT_EQ(rowsOf(*w.grid(), {"numcli"}), (std::vector<std::string>{"10", "30"}));
  forms::ScriptedRunner runner;
  forms::ScriptedPrompter p;
  runner.expect("formpend3", [&](QDialog& d) {
    auto& c = static_cast<reports::ClientLinesWindow&>(d);
    EXPECT_TRUE(p.done());
    EXPECT_EQ(c.grid()->source()->rowCount(), 0);
    EXPECT_FALSE(c.printButton()->isEnabled());
    pendingtest::press(c.exitButton());
  });
  p.expectError(kInconsistency);
  pendingtest::doubleClick(*w.grid(), 1, "numcli");
  EXPECT_TRUE(runner.done());
}

TEST(PendingByProduct, PrintsTheSummaryOrTheDetailOfTheBoxesAsTheyStandNow) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  stationtest::ReportRecorder out;
  PendingByProductWindow w(s.session);
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  {
    forms::ScriptedPrompter p;
    p.expectQuestion(kDetailed, Answer::No).expectQuestion(kPreview, Answer::Yes);
    pendingtest::press(w.printButton());
  }
  ASSERT_EQ(out.printed.size(), 1u);
  EXPECT_EQ(out.printed[0].layout(), "rpmatpend1");
  EXPECT_TRUE(out.printed[0].previewed());
  EXPECT_TRUE(out.printed[0].has("16.00"));
  EXPECT_TRUE(out.printed[0].has("01/03/2010 al 20/03/2010"));

  // The detailed printout takes the boxes and the choice afresh and empties the grid.
  setPeriod(w, 1, 31);
  w.choice()->setValue(2);
  {
    forms::ScriptedPrompter p;
    p.expectQuestion(kDetailed, Answer::Yes).expectQuestion(kPreview, Answer::No);
    pendingtest::press(w.printButton());
  }
  ASSERT_EQ(out.printed.size(), 2u);
  EXPECT_EQ(out.printed[1].layout(), "rpprodxentr");
  EXPECT_FALSE(out.printed[1].previewed());
  EXPECT_TRUE(out.printed[1].has("00000003"));  // 25 March, in the new period
  EXPECT_TRUE(out.printed[1].has("-2.00"));     // all lines, unconverted
  EXPECT_TRUE(out.printed[1].has("01/03/2010 al 31/03/2010"));
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
  EXPECT_TRUE(w.printButton()->isEnabled());
  EXPECT_EQ(s.session.get("vt_fecha2")->date(), march(31));

  // The summary kept is the one of the last search.
  {
    forms::ScriptedPrompter p;
    p.expectQuestion(kDetailed, Answer::No).expectQuestion(kPreview, Answer::No);
    pendingtest::press(w.printButton());
  }
  ASSERT_EQ(out.printed.size(), 3u);
  EXPECT_EQ(out.printed[2].layout(), "rpmatpend1");
  EXPECT_TRUE(out.printed[2].has("16.00"));
  EXPECT_FALSE(out.printed[2].has("116.00"));
  for (const auto& sent : out.printed) EXPECT_NE(sent.eject, report::Eject::Before) << sent.layout();
}

TEST(PendingByProduct, DrillDownsPrintTheirLines) {
  Station s;
  stock(s);
  stationtest::ReportRecorder out;
  s.session.set("vt_fecha1", xbase::Value(march(1)));
  s.session.set("vt_fecha2", xbase::Value(march(20)));
  s.session.set("vt_codigo", xbase::Value("001-000001"));
  s.session.set("vt_descrip", xbase::Value("CEMENTO"));
  {
    reports::ProductLinesWindow w(s.session, LineChoice::Pending);
    forms::ScriptedPrompter p;
    p.expectQuestion(kPreviewOrder, Answer::No);
    pendingtest::press(w.printButton());
  }
  s.session.set("vt_numcli", xbase::Value(20));
  s.session.set("vt_nomcli", xbase::Value("BETO SOTO"));
  {
    reports::ClientLinesWindow w(s.session);
    forms::ScriptedPrompter p;
    p.expectQuestion(kPreviewOrder, Answer::Yes);
    pendingtest::press(w.printButton());
  }
  ASSERT_EQ(out.printed.size(), 2u);
  EXPECT_EQ(out.printed[0].layout(), "rpmatpend2");
  EXPECT_FALSE(out.printed[0].previewed());
  for (const char* t : {"001-000001", "CEMENTO", "00000001", "00000002", "6.00", "8.00", "BETO SOTO"})
    EXPECT_TRUE(out.printed[0].has(t)) << t;
  EXPECT_EQ(out.printed[1].layout(), "rpmatpend3");
  EXPECT_TRUE(out.printed[1].previewed());
  for (const char* t : {"20", "BETO SOTO", "PINTURA", "CEMENTO", "8.00"}) EXPECT_TRUE(out.printed[1].has(t)) << t;
  EXPECT_FALSE(out.printed[1].has("ARENA"));
  for (const auto& sent : out.printed) EXPECT_NE(sent.eject, report::Eject::Before) << sent.layout();
}

TEST(PendingByProduct, TheMenuOpensTheSummaryByItsName) {
  Station s;
  reports::registerPendingAreas();
  forms::ScriptedRunner runner;
  runner.expect("formpendiente2", [](QDialog& d) { static_cast<PendingByProductWindow&>(d).exitButton()->click(); });
  EXPECT_TRUE(shell::openArea("formpendiente2", s.session, nullptr));
  EXPECT_TRUE(runner.done());
}

TEST(PendingByProduct, AMissingTableIsNamed) {
  Station s;
  std::filesystem::remove(xbase::Workspace::findFile(s.data, "DPEDIDOS"));
  try {
    PendingByProductWindow w(s.session);
    FAIL() << "opened without its order lines";
  } catch (const xbase::Error& e) {
    EXPECT_NE(std::string(e.what()).find("DPEDIDOS"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------- older summary

TEST(PendingSummary, OpensEmptyOnTodayWithoutChoiceOrToDate) {
  Station s;
  forms::ClockScope clock(kNow);
  reports::PendingSummaryWindow w(s.session);
  EXPECT_EQ(w.objectName(), "formpendiente");
  EXPECT_EQ(w.windowTitle(), "Consulta y Reportes");
  EXPECT_EQ(w.fromBox()->date(), march(31));
  EXPECT_EQ(w.toBox()->date(), march(31));
  EXPECT_TRUE(w.findChildren<QRadioButton*>().isEmpty()) << "no line choice";
  EXPECT_TRUE(w.findChildren<QCheckBox*>().isEmpty()) << "no \"A la Fecha\"";
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
  EXPECT_FALSE(w.printButton()->isEnabled());
  QStringList labels;
  for (QLabel* l : w.findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("Consulta de Material Pendiente")) << labels.join("|").toStdString();
  for (const char* v : {"vt_fecha1", "vt_fecha2", "vt_codigo", "vt_descrip"}) EXPECT_TRUE(s.session.exists(v)) << v;
}

TEST(PendingSummary, PendingLinesSummedToFourDecimalsAndNothingFound) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  reports::PendingSummaryWindow w(s.session);
  struct Case {
    const char* what;
    int from, to;
    std::vector<std::string> rows;  // codigo|cantid|unimin, in description order
  };
  // Delivered (0) and over-delivered (-2) lines are left out; factor 0 adds
  // nothing; three lines of 0.3333 stay 0.9999.
  const Case cases[] = {
      {"1 to 20 March", 1, 20, {"001-000001|16.0000|KG", "002-000001|0.9999|LT", "999-000001|0.0000|"}},
      {"the whole month", 1, 31, {"001-000001|116.0000|KG", "002-000001|0.9999|LT", "999-000001|0.0000|"}},
      {"inverted", 20, 1, {}},
      {"no pending line", 26, 26, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setPeriod(w, c.from, c.to);
    forms::ScriptedPrompter p;
    if (c.rows.empty()) p.expectError(QStringLiteral("NO SE ENCONTRARON REGISTROS"), kAccented);
    forms::NoticeRecorder notices;
    pendingtest::press(w.searchButton());
    EXPECT_TRUE(p.done());
    EXPECT_EQ(rowsOf(*w.grid(), {"codigo", "cantid", "unimin"}), c.rows);
    EXPECT_EQ(w.printButton()->isEnabled(), !c.rows.empty());
    EXPECT_TRUE(notices.texts().contains(QStringLiteral("ESPERE UN MOMENTO...BUSCANDO REGISTROS")));
    EXPECT_EQ(s.session.get("vt_fecha1")->date(), march(c.from));
    EXPECT_EQ(s.session.get("vt_fecha2")->date(), march(c.to));
  }
}

TEST(PendingSummary, DoubleClickAlwaysOpensThePendingLinesAndImprimirPrintsTheSummary) {
  Station s;
  stock(s);
  forms::ClockScope clock(kNow);
  stationtest::ReportRecorder out;
  reports::PendingSummaryWindow w(s.session);
  w.resize(900, 600);
  ASSERT_TRUE(pendingtest::showActive(w));
  setPeriod(w, 1, 20);
  pendingtest::press(w.searchButton());
  forms::ScriptedRunner runner;
  runner.expect("formpend2", [&](QDialog& d) {
    auto& drill = static_cast<reports::ProductLinesWindow&>(d);
    EXPECT_EQ(drill.codeLabel()->text(), "001-000001");
    EXPECT_EQ(rowsOf(*drill.grid(), {"factura", "porentrega"}),
              (std::vector<std::string>{"00000001|6.00", "00000002|8.00"}));
    pendingtest::press(drill.exitButton());
  });
  pendingtest::doubleClick(*w.grid(), 0, "codigo");
  w.grid()->setCurrentRow(1);
  runner.expect("formpend2", [&](QDialog& d) {
    EXPECT_EQ(static_cast<reports::ProductLinesWindow&>(d).codeLabel()->text(), "002-000001");
    d.reject();
  });
  pendingtest::doubleClick(*w.grid(), -1, "");
  pendingtest::doubleClick(*w.grid(), 0, "desprod");  // other columns open nothing
  EXPECT_TRUE(runner.done());

  // No question on detail: the preview question alone, then rpmatpend1 over the four columns.
  {
    forms::ScriptedPrompter p;
    p.expectQuestion(kPreview, Answer::Yes);
    pendingtest::press(w.printButton());
    EXPECT_TRUE(p.done());
  }
  ASSERT_EQ(out.printed.size(), 1u);
  EXPECT_EQ(out.printed[0].layout(), "rpmatpend1");
  EXPECT_TRUE(out.printed[0].previewed());
  EXPECT_NE(out.printed[0].eject, report::Eject::Before);
  for (const char* t : {"001-000001", "CEMENTO", "16.0000", "0.9999", "KG", "01/03/2010 al 20/03/2010"})
    EXPECT_TRUE(out.printed[0].has(t)) << t;

  pendingtest::press(w.newButton());
  EXPECT_EQ(w.grid()->source()->rowCount(), 0);
  EXPECT_FALSE(w.printButton()->isEnabled());
}

TEST(PendingSummary, KnownByItsNameThoughNothingOpensIt) {
  Station s;
  reports::registerPendingAreas();
  forms::ScriptedRunner runner;
  runner.expect("formpendiente", [](QDialog& d) { static_cast<reports::PendingSummaryWindow&>(d).exitButton()->click(); });
  EXPECT_TRUE(shell::openArea("formpendiente", s.session, nullptr));
  EXPECT_TRUE(runner.done());
}

}  // namespace
