// formventa999: which invoices of a period carry a code-999 line, in what
// order, which lines each shows, the messages, and its opening from the menu
// without making the menu wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "forms/clock.h"
#include "forms/notice.h"
#include "forms/scripted.h"
#include "reports/reportes.h"
#include "reports/reports.h"
#include "reports/ventas999.h"
#include "shell/areas.h"
#include "reports_support.h"

using rptest::Station;
using xbase::Date;

namespace {

void stock(Station& s) {
  auto invoice = [&s](const char* numfac, const char* fechval, int numcli) {
    s.append("VENTAS", {{{"NUMFAC", numfac}, {"FECHVAL", fechval}, {"NUMCLI", numcli},
                         {"NOMCLI", std::string("CLIENTE ") + numfac}, {"CODVEN", 7}, {"CONDIC", 2}}});
  };
  auto line = [&s](const char* numfac, const char* codigo, const char* fechval, const char* descrip) {
    s.append("DETVENTA", {{{"NUMFAC", numfac}, {"CODIGO", codigo}, {"DESCRIP", descrip}, {"CANTID", 2},
                           {"UNIDAD", "UND"}, {"COSTO", 10.5}, {"PRECIO", 15.25}, {"PORUTIL", 45.24},
                           {"FECHVAL", fechval}}});
  };
  invoice("00002002", "20/01/2010", 11);
  line("00002002", "999", "20/01/2010", "FLETE ESPECIAL");
  invoice("00002001", "03/02/2010", 10);
  line("00002001", "999", "03/02/2010", "SERVICIO DE CORTE");
  line("00002001", " 999  ", "03/02/2010", "INSTALACION");  // blanks around the code
  line("00002001", "001-000001", "03/02/2010", "CEMENTO GRIS");
  invoice("00002003", "25/01/2010", 12);
  line("00002003", "999", "25/12/2009", "ACARREO");  // dated before its invoice's period
  invoice("00002004", "05/03/2010", 13);
  line("00002004", "999", "01/02/2010", "MANO DE OBRA");  // dated inside, its invoice outside
  invoice("00002005", "01/02/2010", 14);
  line("00002005", "001-000002", "01/02/2010", "ARENA");
  invoice("00002006", "10/02/2010", 15);
  line("00002006", "9990", "10/02/2010", "OTRO");
}

std::vector<std::string> column(forms::Grid* g, const std::string& field) {
  std::vector<std::string> out;
  for (int r = 0; r < g->model()->rowCount(); ++r) out.push_back(g->cellText(r, field).trimmed().toStdString());
  return out;
}

class Sales999 : public ::testing::Test {
 protected:
  void SetUp() override {
    stock(station);
    w = std::make_unique<reports::Formventa999>(station.session);
    ASSERT_TRUE(rptest::showActive(*w));
  }
  void period(int d1, int m1, int y1, int d2, int m2, int y2) {
    w->from()->setDate(Date::fromYmd(y1, m1, d1));
    w->to()->setDate(Date::fromYmd(y2, m2, d2));
  }
  void search() {
    w->searchButton()->click();
    rptest::settle();
  }
  Station station;
  forms::ClockScope clock{QDateTime(QDate(2010, 2, 12), QTime(11, 0))};
  std::unique_ptr<reports::Formventa999> w;
};

TEST_F(Sales999, ListsInvoicesByDateTextAndShowsTheChosenOnesLines) {
  EXPECT_EQ(w->from()->date(), Date::fromYmd(2010, 2, 12));
  EXPECT_FALSE(w->options().modal);
  forms::ScriptedPrompter none;
  forms::NoticeRecorder notices;
  period(15, 1, 2010, 10, 2, 2010);
  search();
  EXPECT_EQ(notices.texts(), QStringList{"ESPERE UN MOMENTO...BUSCANDO REGISTROS"});
  // February's invoice first: the list follows the day-first date text.
  EXPECT_EQ(column(w->invoices(), "numfac"), (std::vector<std::string>{"00002001", "00002002", "00002003"}));
  EXPECT_EQ(column(w->invoices(), "fechval"), (std::vector<std::string>{"03/02/2010", "20/01/2010", "25/01/2010"}));
  EXPECT_EQ(column(w->invoices(), "condic").front(), "2");
  EXPECT_EQ(QApplication::focusWidget(), w->invoices());
  // The first invoice is chosen: both of its code-999 lines, and only those.
  EXPECT_EQ(station.session.get("vp_nfactura")->str(), "00002001");
  EXPECT_EQ(column(w->lines(), "descrip"), (std::vector<std::string>{"SERVICIO DE CORTE", "INSTALACION"}));
  EXPECT_TRUE(w->linesNote()->text().isEmpty());
  // Cost and price are amounts: two decimals, whatever the stored field holds.
  EXPECT_EQ(column(w->lines(), "costo"), (std::vector<std::string>{"10.50", "10.50"}));
  EXPECT_EQ(column(w->lines(), "precio"), (std::vector<std::string>{"15.25", "15.25"}));

  QTest::keyClick(w->invoices(), Qt::Key_Down);
  rptest::settle();
  EXPECT_EQ(station.session.get("vp_nfactura")->str(), "00002002");
  EXPECT_EQ(column(w->lines(), "descrip"), std::vector<std::string>{"FLETE ESPECIAL"});
  // Listed for another line in the period, its own line dated outside it.
  QTest::keyClick(w->invoices(), Qt::Key_Down);
  rptest::settle();
  EXPECT_EQ(w->lines()->model()->rowCount(), 0);
  EXPECT_FALSE(w->linesNote()->text().isEmpty());

  // Entering a date box, or "Nueva Consulta", empties both grids.
  w->newButton()->click();
  rptest::settle();
  EXPECT_EQ(QApplication::focusWidget(), w->from());
  EXPECT_EQ(w->invoices()->model()->rowCount(), 0);
  EXPECT_EQ(w->lines()->model()->rowCount(), 0);
  EXPECT_TRUE(none.done());
}

TEST_F(Sales999, PeriodsWithoutLinesAndBadPeriods) {
  struct Case {
    int d1, m1, y1, d2, m2, y2;
    const char* message;  // nullptr: none
    std::vector<std::string> invoices;
  };
  const Case cases[] = {
      // The invoice is in the period, its only code-999 line is not.
      {25, 1, 2010, 25, 1, 2010, "NO SE ENCONTRARON REGISTROS", {}},
      {1, 3, 2010, 31, 3, 2010, "NO SE ENCONTRARON REGISTROS", {}},
      {10, 2, 2010, 15, 1, 2010, "NO SE ENCONTRARON REGISTROS", {}},
      // A line in the period on an invoice outside it: an empty list, no message.
      {1, 2, 2010, 1, 2, 2010, nullptr, {}},
      {3, 2, 2010, 3, 2, 2010, nullptr, {"00002001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.d1) + "/" + std::to_string(c.m1) + "-" + std::to_string(c.d2) + "/" +
                 std::to_string(c.m2));
    forms::ScriptedPrompter prompts;
    if (c.message) prompts.expectError(c.message, QStringLiteral("ATENCIÓN"));
    period(c.d1, c.m1, c.y1, c.d2, c.m2, c.y2);
    search();
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(column(w->invoices(), "numfac"), c.invoices);
  }
  forms::ScriptedPrompter prompts;
  for (forms::DateBox* empty : {w->from(), w->to()}) {
    period(1, 2, 2010, 28, 2, 2010);
    empty->clear();
    prompts.expectError("DEBE INDICAR EL PERIODO DE BUSQUEDA DE LAS VENTAS...POR FAVOR VERIFIQUE");
    search();
  }
  EXPECT_TRUE(prompts.done());
}

TEST_F(Sales999, TheInvoicesGridBeforeAnySearch) {
  forms::ScriptedPrompter none;
  w->invoices()->setFocus();
  rptest::settle();
  QTest::keyClick(w->invoices(), Qt::Key_Down);
  rptest::settle();
  EXPECT_EQ(w->lines()->model()->rowCount(), 0);
  EXPECT_FALSE(station.session.exists("vp_nfactura"));
}

TEST(Sales999Menu, OpensWithoutMakingTheMenuWaitAndOutlivesIt) {
  Station s;
  reports::registerAreas();
  QPointer<reports::Formventa999> form;
  {
    reports::ReportesWindow menu(s.session);
    ASSERT_TRUE(rptest::showActive(menu));
    menu.list()->setCurrentRow(5);
    menu.acceptButton()->click();
    rptest::settle();
    form = menu.findChild<reports::Formventa999*>();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(menu.isVisible());
  }
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  form->secondExitButton()->click();
  rptest::settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form);
}

}  // namespace
