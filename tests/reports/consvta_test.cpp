// Deliveries by distributor, product and day: what each query writes into its
// work table, in which order and through which filter, which layout prints it,
// the lookups of product and client, the locked and unlocked states, and the
// shortcut menu that leads to both windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>

#include "forms/clock.h"
#include "forms/scripted.h"
#include "reports/consvta.h"
#include "reports/reports.h"
#include "shell/areas.h"
#include "reports_support.h"
#include "xbase/table.h"

using rptest::Row;
using rptest::Station;
using xbase::Date;
using xbase::Value;

namespace {

void stock(Station& s) {
  s.append("PRODUCTO", {{{"CODIGO", "001-000001"}, {"DESCRIP", "CEMENTO GRIS"}},
                        {{"CODIGO", "001-000002"}, {"DESCRIP", "ARENA"}},
                        {{"CODIGO", "002-000010"}, {"DESCRIP", "CEMENTO GRIS"}}});  // a second code, same words
  s.append("CLIENTES", {{{"NUMCLI", 10}, {"NOMCLI", "FERRETERIA SOL"}},
                        {{"NUMCLI", 11}, {"NOMCLI", "FERRETERIA SOL"}},  // a second number, same name
                        {{"NUMCLI", 12}, {"NOMCLI", "CASA LUNA"}}});
  s.append("PEDIDOS", {{{"FACTURA", "00003001"}, {"NUMCLI", 10}, {"NOMBRE", "FERRETERIA SOL"}},
                       {{"FACTURA", "00003002"}, {"NUMCLI", 11}, {"NOMBRE", "FERRETERIA SOL"}},
                       {{"FACTURA", "00003003"}, {"NUMCLI", 12}, {"NOMBRE", "CASA LUNA"}}});
  auto row = [](const char* factura, const char* codigo, double cantidad, int day) -> Row {
    return {{"FACTURA", factura}, {"CODIGO", codigo}, {"CANTIDAD", cantidad}, {"FECHA", Date::fromYmd(2010, 5, day)},
            {"NUMENT", 1}};
  };
  std::vector<Row> rows = {
      row("00003001", "001-000001", 5, 3),
      row("00003002", "001-000001", 2, 4),
      row("00003003", "001-000002", 7, 4),
      row("00003003", "001-000001", 1.5, 5),  // a transfer row
      row("00003001", "001-000002", 4, 6),    // a return row
      row("00003001", "999-999999", 3, 5),    // no such product
      row("00009999", "001-000001", 8, 5),    // no such pending order
      row("00003003", "001-000002", 9, 20),   // after the period
      row("00003003", "002-000010", 6, 4),
  };
  rows[3].push_back({"EXPLICA", "TRANSFER. DE 00003009"});
  rows[3][4].second = Value(0);
  rows[4].push_back({"NREGRESO", "00000001"});
  s.append("ENTREGAS", rows);
}

struct Out {
  double qty;
  int numcli;
  std::string codigo;
  bool operator==(const Out& o) const { return std::abs(qty - o.qty) < 1e-9 && numcli == o.numcli && codigo == o.codigo; }
};
std::ostream& operator<<(std::ostream& os, const Out& o) { return os << o.qty << "/" << o.numcli << "/" << o.codigo; }

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The work table as the last print read it: its order, its filter.
std::vector<Out> work(Station& s, const std::string& name) {
  xbase::Table& t = s.session.tables.use(name);
  const bool summary = t.fieldIndex("ENTREGADO") >= 0;
  std::vector<Out> out;
  for (t.goTop(); !t.eof(); t.skip())
    out.push_back({t.get(summary ? "ENTREGADO" : "CANTIDAD").num(), int(t.get("NUMCLI").num()), rtrim(t.get("CODIGO").str())});
  return out;
}

class Delivered : public ::testing::Test {
 protected:
  void SetUp() override {
    stock(station);
    w = std::make_unique<reports::ConsvtaWindow>(station.session);
    ASSERT_TRUE(rptest::showActive(*w));
    w->from()->setDate(Date::fromYmd(2010, 5, 1));
    w->to()->setDate(Date::fromYmd(2010, 5, 10));
  }
  // Aceptar: the report it previews at once.
  std::vector<stationtest::Printed> accept() {
    stationtest::ReportRecorder sink;
    w->acceptButton()->click();
    rptest::settle();
    return sink.printed;
  }
  stationtest::Printed press(forms::Button* b) {
    stationtest::ReportRecorder sink;
    b->click();
    rptest::settle();
    EXPECT_EQ(sink.printed.size(), 1u);
    return sink.printed.empty() ? stationtest::Printed{} : sink.printed.front();
  }
  void again() {
    w->againButton()->click();
    rptest::settle();
  }
  Station station;
  forms::ClockScope clock{QDateTime(QDate(2010, 5, 7), QTime(9, 0))};
  std::unique_ptr<reports::ConsvtaWindow> w;
};

TEST_F(Delivered, SummariesAndDetailsWithTheirFilters) {
  struct Case {
    int presentation, kind;  // 0 DISTRIBUIDOR / PRODUCTO, 0 RESUMIDO / DETALLADO
    int client;
    const char* product;
    const char* layout;
    std::vector<Out> rows;
  };
  const Case cases[] = {
      // One row per client name and description; the number and code are those of the group's last row.
      {0, 0, 0, "", "RPVentC2",
       {{7, 12, "001-000002"}, {7.5, 12, "002-000010"}, {4, 10, "001-000002"}, {7, 11, "001-000001"}}},
      {1, 0, 0, "", "RPVentP2",
       {{7, 12, "001-000002"}, {4, 10, "001-000002"}, {7.5, 12, "002-000010"}, {7, 11, "001-000001"}}},
      // The shared name carries number 11: a filter on 10 leaves that row out.
      {0, 0, 10, "", "RPVentC2", {{4, 10, "001-000002"}}},
      {0, 0, 11, "", "RPVentC2", {{7, 11, "001-000001"}}},
      {1, 0, 0, "001-000001", "RPVentP2", {{7, 11, "001-000001"}}},
      {0, 1, 0, "", "RPVentaC",
       {{5, 10, "001-000001"}, {4, 10, "001-000002"}, {2, 11, "001-000001"}, {1.5, 12, "001-000001"},
        {7, 12, "001-000002"}, {6, 12, "002-000010"}}},
      {1, 1, 0, "", "RPVentaP",
       {{5, 10, "001-000001"}, {2, 11, "001-000001"}, {1.5, 12, "001-000001"}, {4, 10, "001-000002"},
        {7, 12, "001-000002"}, {6, 12, "002-000010"}}},
      {1, 1, 12, "001-000002", "RPVentaP", {{7, 12, "001-000002"}}},
  };
  forms::ScriptedPrompter none;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.client) + " " + c.product);
    again();
    w->presentation()->setCurrentIndex(c.presentation);
    w->kind()->setCurrentIndex(c.kind);
    if (c.client) {
      rptest::enterText(w->client(), QString::number(c.client));
    } else {
      w->allClientsButton()->click();
    }
    if (*c.product) {
      rptest::enterText(w->product(), c.product);
    } else {
      w->allProductsButton()->click();
    }
    rptest::settle();
    const std::vector<stationtest::Printed> shown = accept();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].layout(), c.layout);
    EXPECT_EQ(shown[0].out, common::Output::Preview);
    EXPECT_EQ(work(station, w->workName()), c.rows);
    EXPECT_TRUE(shown[0].has("del 01/05/2010 al 10/05/2010"));
    const std::string dist = c.client == 0 ? "TODOS" : c.client == 12 ? "CASA LUNA" : "FERRETERIA SOL";
    EXPECT_TRUE(shown[0].has("Cliente/Distribuidor: " + dist)) << dist;
    for (const char* v : {"vr_fech1", "vr_fech2", "vr_prod", "vr_dist"}) EXPECT_FALSE(station.session.exists(v)) << v;
  }
  EXPECT_TRUE(none.done());
}

TEST_F(Delivered, LockedAfterAQueryTheResultStaysAfterOtraConsulta) {
  forms::ScriptedPrompter prompts;
  prompts.expectError("ESPECIFIQUE LOS DATOS Y ELIJA EL BOTON ACEPTAR", "NO HAY INFORMACION PARA MOSTRAR");
  w->previewButton()->click();
  rptest::settle();

  ASSERT_EQ(accept().size(), 1u);  // the distributor summary
  for (QWidget* locked : std::initializer_list<QWidget*>{w->acceptButton(), w->from(), w->to(), w->product(),
                                                         w->client(), w->presentation(), w->kind(),
                                                         w->allProductsButton(), w->allClientsButton()})
    EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
  again();
  EXPECT_TRUE(w->acceptButton()->isEnabled());
  EXPECT_TRUE(w->presentation()->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), w->from());
  // A summary keeps the layout it was built for; a detail follows the presentation chosen now.
  w->presentation()->setCurrentIndex(1);
  stationtest::Printed p = press(w->printButton());
  EXPECT_EQ(p.layout(), "RPVentC2");
  EXPECT_EQ(p.out, common::Output::Printer);
  EXPECT_EQ(p.eject, report::Eject::None);
  w->kind()->setCurrentIndex(1);
  ASSERT_EQ(accept().size(), 1u);
  again();
  w->presentation()->setCurrentIndex(0);
  EXPECT_EQ(press(w->previewButton()).layout(), "RPVentaC");
  EXPECT_EQ(work(station, w->workName()).front(), (Out{5, 10, "001-000001"}));

  // A query without rows leaves no result.
  w->from()->setDate(Date::fromYmd(2010, 6, 1));
  w->to()->setDate(Date::fromYmd(2010, 6, 30));
  prompts.expectError("NO SE ENCONTRO INFORMACION");
  EXPECT_TRUE(accept().empty());
  EXPECT_FALSE(w->hasResult());
  prompts.expectError("ESPECIFIQUE LOS DATOS Y ELIJA EL BOTON ACEPTAR", "NO HAY INFORMACION PARA MOSTRAR");
  w->printButton()->click();
  rptest::settle();
  EXPECT_TRUE(prompts.done());
}

TEST_F(Delivered, PeriodBoxes) {
  forms::ScriptedPrompter prompts;
  w->from()->clear();
  w->to()->clear();
  prompts.expectError("INDIQUE EL RANGO");
  EXPECT_TRUE(accept().empty());
  EXPECT_EQ(QApplication::focusWidget(), w->from());
  // Only "Hasta:": that single day, shown in "Desde:" too.
  w->to()->setDate(Date::fromYmd(2010, 5, 4));
  w->kind()->setCurrentIndex(1);
  ASSERT_EQ(accept().size(), 1u);
  EXPECT_EQ(w->from()->date(), Date::fromYmd(2010, 5, 4));
  EXPECT_EQ(work(station, w->workName()),
            (std::vector<Out>{{2, 11, "001-000001"}, {7, 12, "001-000002"}, {6, 12, "002-000010"}}));
  // The work table keeps its name and folder from one query to the next.
  EXPECT_EQ(w->workName().size(), 8u);
  EXPECT_TRUE(std::filesystem::exists(station.temp / (w->workName() + ".dbf")) ||
              std::filesystem::exists(station.temp / (w->workName() + ".DBF")));
  EXPECT_TRUE(prompts.done());
}

TEST_F(Delivered, ProductAndClientLookups) {
  forms::ScriptedPrompter prompts;
  EXPECT_FALSE(w->findProductButton()->isEnabled());
  rptest::enterText(w->product(), "1-2");
  EXPECT_EQ(w->product()->text(), "001-000002");
  EXPECT_EQ(w->productName()->text(), "ARENA");
  EXPECT_TRUE(w->findProductButton()->isEnabled());

  prompts.expectError("EL PRODUCTO INDICADO NO EXISTE");
  rptest::enterText(w->product(), "7-7");
  EXPECT_EQ(QApplication::focusWidget(), w->findProductButton());
  EXPECT_EQ(w->product()->text(), "007-000007");
  EXPECT_EQ(w->productName()->text(), "ARENA");  // as it was

  rptest::enterText(w->client(), "12");
  EXPECT_EQ(w->clientName()->text(), "CASA LUNA");
  EXPECT_EQ(QApplication::focusWidget(), w->presentation());
  prompts.expectError("EL CLIENTE INDICADO NO EXISTE");
  rptest::enterText(w->client(), "99");
  EXPECT_EQ(QApplication::focusWidget(), w->findClientButton());
  EXPECT_EQ(w->clientName()->text(), "CASA LUNA");

  // Each "Todos" empties its own filter only.
  rptest::enterText(w->product(), "001-000001");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
  rptest::settle();
  EXPECT_TRUE(w->clientName()->text().isEmpty());
  EXPECT_EQ(w->client()->value(), 0);
  EXPECT_EQ(w->productName()->text(), "CEMENTO GRIS");
  rptest::enterText(w->client(), "10");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
  rptest::settle();
  EXPECT_TRUE(w->product()->text().isEmpty());
  EXPECT_TRUE(w->productName()->text().isEmpty());
  EXPECT_EQ(w->clientName()->text(), "FERRETERIA SOL");
  EXPECT_TRUE(prompts.done());
}

TEST(Daily, DayByDayInDateAndInvoiceOrder) {
  Station s;
  stock(s);
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(9, 0)));
  reports::Consvta2Window w(s.session);
  ASSERT_TRUE(rptest::showActive(w));
  EXPECT_FALSE(w.options().closeBox);
  forms::ScriptedPrompter prompts;
  // Nothing to print before a query has found rows.
  prompts.expectError("ESPECIFIQUE LOS DATOS Y ELIJA EL BOTON ACEPTAR", "NO HAY INFORMACION PARA MOSTRAR");
  w.printButton()->click();
  rptest::settle();

  w.from()->setDate(Date::fromYmd(2010, 5, 1));
  w.to()->setDate(Date::fromYmd(2010, 5, 10));
  stationtest::ReportRecorder sink;
  w.acceptButton()->click();
  rptest::settle();
  ASSERT_EQ(sink.printed.size(), 1u);
  EXPECT_EQ(sink.printed[0].layout(), "RPVenta2");
  EXPECT_EQ(work(s, w.workName()),
            (std::vector<Out>{{5, 10, "001-000001"},
                              {2, 11, "001-000001"},
                              {7, 12, "001-000002"},
                              {6, 12, "002-000010"},
                              {1.5, 12, "001-000001"},
                              {4, 10, "001-000002"}}));
  EXPECT_FALSE(w.acceptButton()->isEnabled());
  EXPECT_FALSE(w.from()->isEnabled());
  w.againButton()->click();
  rptest::settle();
  EXPECT_TRUE(w.acceptButton()->isEnabled());
  w.previewButton()->click();
  rptest::settle();
  EXPECT_EQ(sink.printed.size(), 2u);

  w.from()->setDate(Date::fromYmd(2010, 6, 1));
  w.to()->setDate(Date::fromYmd(2010, 6, 30));
  prompts.expectError("NO SE ENCONTRO INFORMACION");
  w.acceptButton()->click();
  rptest::settle();
  EXPECT_TRUE(w.acceptButton()->isEnabled());
  EXPECT_TRUE(prompts.done());
}

TEST(Menucons, TwoBarsWithDigitHotKeysEachOpeningItsWindow) {
  Station s;
  stock(s);
  reports::registerAreas();
  std::unique_ptr<forms::ShortcutMenu> menu(reports::makeMenucons(s.session));
  ASSERT_NO_FATAL_FAILURE(
      stationtest::expectEntries(*menu, {"&1. Entregas por Distribuidor o Producto", "&2. Entregas Diarias"}));
  const QList<QAction*> actions = menu->actions();
  for (int i : {0, 2}) {
    const char* window = i == 0 ? "consvta" : "consvta2";
    forms::ScriptedRunner runner;
    runner.expect(window, [](QDialog& d) { static_cast<reports::DeliveredWindow&>(d).exitButton()->click(); });
    actions[i]->trigger();
    rptest::settle();
    EXPECT_TRUE(runner.done()) << window;
  }
}

}  // namespace
