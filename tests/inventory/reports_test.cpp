// The movement query and the product reports: the period and product a query
// takes, its messages, and what each report prints.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <memory>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "inventory/creaprod.h"
#include "inventory/moviprod.h"
#include "inventory_support.h"
#include "support/report_recorder.h"

using invtest::child;
using invtest::enterText;
using invtest::settle;
using invtest::Station;
using xbase::Value;

namespace {

const QDateTime kNow(QDate(2010, 3, 20), QTime(11, 0, 0));

std::vector<std::pair<std::string, Value>> movement(const char* ymd, const char* code, double qty) {
  const xbase::Date d = xbase::Date::fromDtos(ymd);
  return {{"FECHVAL", Value(d.dmy())},  {"FECHVALN", Value(d.dtos())},   {"CODIGO", Value(code)},
          {"TRANSAC", Value(qty > 0 ? "01" : "02")}, {"DETALLE", Value(qty > 0 ? "ENTRADA" : "SALIDA")},
          {"CANTIDAD", Value(qty)},     {"UNIDAD", Value("SACO")},       {"EXPLICA", Value(std::string("MOV ") + ymd)}};
}

struct Query {
  Query() {
    // The demo's movements lie before this month; these are the ones asked for.
    st.append("KARDEX01", {movement("20100303", "001-000001", 40), movement("20100301", "002-000001", -3),
                           movement("20100303", "001-000004", 500), movement("20100310", "001-000002", -2),
                           movement("20100303", "999-000001", 1)});  // no such product: never listed
    w = std::make_unique<inventory::Moviprod>(st.session);
    w->show();
    invtest::activate(*w);
  }
  ~Query() {
    if (w->isVisible()) w->finish();
  }
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    forms::RowSource* src = w->grid()->source();
    for (int r = 0; src && r < src->rowCount(); ++r) out.push_back(src->value(r, "explica").str());
    return out;
  }

  forms::ClockScope clock{kNow};
  Station st;
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<inventory::Moviprod> w;
};

TEST(Moviprod, PeriodAndProductChooseTheMovements) {
  struct Case {
    const char *from, *to, *product;
    std::vector<std::string> listed;  // by explanation, in date order
    const char* productAfter;         // what the product box holds after leaving it
  };
  const Case cases[] = {
      {"01032010", "31032010", "", {"MOV 20100301", "MOV 20100303", "MOV 20100303", "MOV 20100310"}, ""},
      {"", "03032010", "", {"MOV 20100303", "MOV 20100303"}, ""},  // only "Hasta:": that one day
      {"01032010", "31032010", "001", {"MOV 20100303", "MOV 20100303", "MOV 20100310"}, "001"},
      {"01032010", "31032010", "001-000004", {"MOV 20100303"}, "001-000004"},
      {"01032010", "31032010", "777", {"MOV 20100301", "MOV 20100303", "MOV 20100303", "MOV 20100310"}, ""},
  };
  Query q;
  EXPECT_EQ(q.w->windowTitle(), "Movimiento del Inventario");
  EXPECT_EQ(q.w->from()->text(), "20/03/2010");
  EXPECT_FALSE(q.w->printButton()->isEnabled());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "-" + c.to + " " + c.product);
    enterText(q.w->from(), c.from);
    enterText(q.w->to(), c.to);
    enterText(q.w->product(), c.product);
    EXPECT_EQ(q.w->product()->text().toStdString(), c.productAfter);
    forms::activate(q.w->acceptButton());
    settle();
    EXPECT_EQ(q.listed(), c.listed);
    if (!*c.from) {
      EXPECT_EQ(q.w->from()->text(), "03/03/2010") << "the empty date takes the other's value";
    }
    EXPECT_TRUE(q.w->printButton()->isEnabled());
    EXPECT_EQ(q.w->focusWidget(), q.w->grid());
  }
  EXPECT_EQ(q.w->grid()->cellText(0, "descrip"), "VARILLA CORRUGADA 3/8\" X 30'");
  EXPECT_EQ(q.w->grid()->cellText(0, "fechval"), "01/03/2010");
}

TEST(Moviprod, NoRangeOrNoMovementSaysSo) {
  Query q;
  enterText(q.w->from(), "");
  enterText(q.w->to(), "");
  q.prompter.expectError("INDIQUE EL RANGO");
  forms::activate(q.w->acceptButton());
  settle();
  EXPECT_EQ(q.w->focusWidget(), q.w->from());

  // "Desde:" after "Hasta:" finds nothing.
  enterText(q.w->from(), "10032010");
  enterText(q.w->to(), "01032010");
  q.prompter.expectError("NO SE ENCONTRO MOVIMIENTO");
  forms::activate(q.w->acceptButton());
  settle();
  EXPECT_TRUE(q.listed().empty());
  EXPECT_EQ(q.w->focusWidget(), q.w->from());
  EXPECT_FALSE(q.w->printButton()->isEnabled());
  EXPECT_TRUE(q.prompter.done());
}

TEST(Moviprod, PrintFeedsTheRowsAndThePeriod) {
  Query q;
  stationtest::ReportRecorder reports;
  enterText(q.w->from(), "01032010");
  enterText(q.w->to(), "05032010");
  enterText(q.w->product(), "001");
  forms::activate(q.w->acceptButton());
  settle();
  q.prompter.expectQuestion("DESEA UNA VISTA PRELIMINAR", forms::Answer::Yes);
  forms::activate(q.w->printButton());
  settle();
  ASSERT_EQ(reports.printed.size(), 1u);
  EXPECT_TRUE(reports.printed[0].previewed());
  EXPECT_EQ(reports.printed[0].layout(), "RPMovip");
  for (const char* shown : {"del 01/03/2010 al 05/03/2010", "Producto: 001", "CEMENTO GRIS SACO 42.5 KG",
                            "BLOQUE DE CEMENTO 4\"", "500.00", "MOV 20100303", "ENTRADA"})
    EXPECT_TRUE(reports.printed[0].contains(shown)) << shown;
  EXPECT_FALSE(reports.printed[0].contains("ARENA LAVADA")) << "the tenth lies outside the period";
  EXPECT_FALSE(q.st.session.exists("vr_fech1")) << "the header variables go after printing";
  EXPECT_FALSE(q.st.session.exists("vr_cprod"));
}

TEST(ProductReports, EachButtonPrintsItsLayout) {
  forms::ClockScope clock{kNow};
  Station st;
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  stationtest::ReportRecorder reports;
  inventory::Creaprod w(st.session);
  w.show();
  invtest::activate(w);
  w.showPage(inventory::Creaprod::Reports);
  QWidget* page = w.page(inventory::Creaprod::Reports);

  forms::activate(child<QAbstractButton>(*page, "cmdProduccion"));
  settle();
  EXPECT_TRUE(reports.printed.empty()) << "the production report prints nothing";

  struct Case {
    const char* button;
    forms::Answer preview;
    const char* layout;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"cmdExistencia", forms::Answer::Yes, "rpExProd", {"REPORTE DE EXISTENCIA", "ALAMBRE DE AMARRE", "5,200.00"}},
      {"cmdPrecios", forms::Answer::No, "rpPreCos", {"LISTADO DE PRECIOS Y COSTO", "CEMENTO GRIS SACO 42.5 KG", "7.95"}},
      {"cmdCategorias", forms::Answer::No, "rpCateg", {"LISTADO DE CATEGORÍAS", "PLOMERÍA", "004-000004"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    prompter.expectQuestion("DESEA UNA VISTA PRELIMINAR", c.preview);
    forms::activate(child<QAbstractButton>(*page, c.button));
    settle();
    ASSERT_FALSE(reports.printed.empty());
    EXPECT_EQ(reports.last().layout(), c.layout);
    EXPECT_EQ(reports.last().previewed(), c.preview == forms::Answer::Yes);
    for (const std::string& s : c.shown) EXPECT_TRUE(reports.last().contains(s)) << s;
  }

  bool opened = false;
  runner.expect("FRMMOVI", [&](QDialog& d) {
    opened = true;
    static_cast<forms::Window&>(d).finish();
  });
  forms::activate(child<QAbstractButton>(*page, "cmdMovimiento"));
  settle();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(prompter.done());
  w.finish();
}

}  // namespace
