// The order and delivery query `conspent` and the supervisor edit `modipe` on a
// demo installation: PEDIDOS holds 00001001 (delivered in full), 00001002
// (delivered in part, lines 1 and 2), 00001003 (nothing delivered) and
// O0000201, the last in number order.
#include "orders/conspent.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "orders/pedent.h"
#include "common/report_print.h"
#include "report/output.h"
#include "orders_support.h"
#include "support/report_recorder.h"
#include "shell/areas.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using orderstest::child;
using orderstest::enterText;
using orderstest::settle;
using xbase::Value;
namespace fs = std::filesystem;

namespace {

using Mode = orders::Conspent::Mode;

// One page's controls.
struct PageControls {
  QWidget* page = nullptr;
  forms::TextBox *number = nullptr, *name = nullptr, *address = nullptr, *deliverTo = nullptr;
  forms::DateBox* date = nullptr;
  forms::Grid *lines = nullptr, *deliveries = nullptr;
  QAbstractButton *first = nullptr, *prev = nullptr, *next = nullptr, *last = nullptr, *another = nullptr,
                  *print = nullptr, *quit = nullptr;
};

struct Window {
  orderstest::Station st;
  forms::ScriptedPrompter prompter;
  stationtest::ReportRecorder out;
  std::unique_ptr<orders::Conspent> w;
  PageControls p[2];

  explicit Window(Mode mode = Mode::Query, bool open = true) {
    if (open) this->open(mode);
  }
  void open(Mode mode) {
    w = std::make_unique<orders::Conspent>(st.session, mode);
    for (int i = 0; i < 2; ++i) {
      PageControls& c = p[i];
      c.page = w->pageFrame()->widget(i);
      QWidget& pg = *c.page;
      c.number = child<forms::TextBox>(pg, "txtFactura");
      c.name = child<forms::TextBox>(pg, "txtNombre");
      c.address = child<forms::TextBox>(pg, "txtDireccion");
      c.deliverTo = child<forms::TextBox>(pg, "txtEntregara");
      c.date = child<forms::DateBox>(pg, "txtFecha");
      c.lines = child<forms::Grid>(pg, "grdLineas");
      if (i == 1) c.deliveries = child<forms::Grid>(pg, "grdEntregas");
      c.first = child<QAbstractButton>(pg, "cmdPrimero");
      c.prev = child<QAbstractButton>(pg, "cmdAnterior");
      c.next = child<QAbstractButton>(pg, "cmdSiguiente");
      c.last = child<QAbstractButton>(pg, "cmdUltimo");
      c.another = child<QAbstractButton>(pg, mode == Mode::Edit ? "cmdConsultar" : "cmdOtra");
      c.print = child<QAbstractButton>(pg, "cmdImprimir");
      c.quit = child<QAbstractButton>(pg, "cmdSalir");
    }
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
  }
  ~Window() {
    w.reset();
    EXPECT_TRUE(prompter.done()) << "a message the test expected never came";
  }
  void showPage(int i) {
    w->pageFrame()->setCurrentIndex(i);
    settle();
  }
  void press(QAbstractButton* b) {
    b->click();
    settle();
  }
  std::vector<std::string> column(forms::Grid* g, const char* field) {
    std::vector<std::string> out;
    for (int r = 0; r < g->model()->rowCount(); ++r) out.push_back(g->cellText(r, field).toStdString());
    return out;
  }
  // A transfer row and a return row on line 1 of 00001002, beside its delivery line.
  void transferAndReturn() {
    st.append("ENTREGAS", {{{"FACTURA", Value("00001002")}, {"LINEA", Value(0)}, {"CODIGO", Value("001-000004")},
                            {"CANTIDAD", Value(40.0)}, {"ENLACE", Value("00001002  1")},
                            {"FECHA", Value(xbase::Date::fromYmd(2010, 5, 1))},
                            {"EXPLICA", Value("TRANSFER. DE 00001001 A: 00001002")}},
                           {{"FACTURA", Value("00001002")}, {"LINEA", Value(1)}, {"CODIGO", Value("001-000004")},
                            {"CANTIDAD", Value(15.0)}, {"ENLACE", Value("00001002  1")},
                            {"FECHA", Value(xbase::Date::fromYmd(2010, 5, 2))}, {"NREGRESO", Value("00000007")},
                            {"EXPLICA", Value("DEVOLUCION DE MERCANCIA")}}});
  }
};

}  // namespace

TEST(Conspent, OpensOnTheLastOrderAndLooksUpTypedNumbers) {
  Window f;
  EXPECT_EQ(f.w->windowTitle(), "Pedidos y Entregas");
  EXPECT_EQ(f.w->pageFrame()->tabText(0), "Consultar Pedidos");
  EXPECT_EQ(f.w->pageFrame()->tabText(1), "Consultar Entregas");
  EXPECT_EQ(f.w->focusWidget(), f.p[0].number);
  // Orders beginning with "O" sort after every invoice.
  EXPECT_EQ(f.p[0].number->text(), "O0000201");
  EXPECT_EQ(f.p[0].lines->model()->rowCount(), 3);

  struct Case {
    QString typed, shown;
    bool found;
    int lines;
  };
  const Case cases[] = {
      {"1002", "00001002", true, 4},
      {"o201", "O0000201", true, 3},
      {"  1003 ", "00001003", true, 3},
      {"77", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    f.press(f.p[0].another);
    EXPECT_TRUE(f.p[0].number->isEnabled());
    EXPECT_EQ(f.p[0].number->text(), "O0000201");  // the last order again, ready to be typed over
    if (!c.found) f.prompter.expectError(orders::kNoSuchOrder);
    enterText(f.p[0].number, c.typed);
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.p[0].number->text(), c.shown);
    EXPECT_EQ(f.p[0].number->isEnabled(), !c.found);
    EXPECT_EQ(f.w->focusWidget(), c.found ? static_cast<QWidget*>(f.p[0].another) : f.p[0].number);
    if (c.found) {
      EXPECT_EQ(f.p[0].lines->model()->rowCount(), c.lines);
    }
  }

  // Page 2 looks up on its own and keeps a refused number in the box.
  f.showPage(1);
  EXPECT_EQ(f.w->focusWidget(), f.p[1].number);
  EXPECT_EQ(f.p[1].number->text(), "O0000201");
  f.prompter.expectError(orders::kNoSuchOrder);
  enterText(f.p[1].number, "77");
  EXPECT_EQ(f.p[1].number->text(), "00000077");
  EXPECT_EQ(f.w->focusWidget(), f.p[1].number);
  enterText(f.p[1].number, "1002");
  EXPECT_FALSE(f.p[1].number->isEnabled());
  EXPECT_EQ(f.p[1].name->text(), f.p[1].name->text().trimmed());
  EXPECT_EQ(f.p[1].deliverTo->text(), "CAPATAZ ÓSCAR PEÑALOZA");
  EXPECT_EQ(f.st.session.get("factura")->str(), "00001002");
  EXPECT_EQ(f.st.session.get("entregara")->str(), "CAPATAZ ÓSCAR PEÑALOZA");
  EXPECT_EQ(f.st.session.get("fecha")->date(), f.p[1].date->date());
  // The no-caption button opens the box again.
  f.press(f.p[1].another);
  EXPECT_TRUE(f.p[1].number->isEnabled());
  EXPECT_EQ(f.w->focusWidget(), f.p[1].number);
}

TEST(Conspent, NavigationStopsAtBothEndsAndTheGridsFollow) {
  Window f;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    PageControls& c = f.p[i];
    f.showPage(i);
    struct Step {
      QAbstractButton* button;
      const char* shown;
    };
    const Step steps[] = {{c.first, "00001001"}, {c.prev, "00001001"}, {c.next, "00001002"},
                          {c.last, "O0000201"},  {c.next, "O0000201"}, {c.prev, "00001003"}};
    for (const Step& s : steps) {
      f.press(s.button);
      EXPECT_EQ(c.number->text(), s.shown) << s.button->objectName().toStdString();
      const int lines = QString(s.shown) == "00001002" ? 4 : 3;
      EXPECT_EQ(c.lines->model()->rowCount(), lines) << s.shown;
    }
    if (i == 1) {
      EXPECT_EQ(f.st.session.get("factura")->str(), "00001003");
    }
  }
}

TEST(Conspent, AnEmptyTableShowsNothingAndTheButtonsStay) {
  Window f(Mode::Query, false);
  {
    auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "PEDIDOS"));
    for (t->goTop(); !t->eof(); t->skip()) t->markDeleted();
  }
  f.open(Mode::Query);
  EXPECT_TRUE(f.p[0].number->text().isEmpty());
  f.press(f.p[0].next);
  f.press(f.p[0].prev);
  EXPECT_TRUE(f.p[0].number->text().isEmpty());
  EXPECT_EQ(f.p[0].lines->model()->rowCount(), 0);
  // "SALIR" still closes without a look-up.
  f.p[0].quit->setFocus(Qt::MouseFocusReason);
  settle();
  f.press(f.p[0].quit);
  EXPECT_FALSE(f.w->isVisible());
}

TEST(Conspent, SecondPageListsEveryRowOfTheLineUnderTheCursor) {
  Window f;
  f.transferAndReturn();
  f.showPage(1);
  enterText(f.p[1].number, "1002");
  forms::Grid* d = f.p[1].deliveries;
  f.p[1].lines->setCurrentRow(0);
  settle();
  // The delivery line (its receiver), the transfer row and the return row of line 1.
  const std::string receiver = f.st.rows("ENTREGAS", "ENLACE", "00001002  1").at(0)["EXPLICA"].str();
  EXPECT_EQ(f.column(d, "EXPLICA"), (std::vector<std::string>{receiver, "TRANSFER. DE 00001001 A: 00001002",
                                                                "DEVOLUCION DE MERCANCIA"}));
  EXPECT_EQ(f.column(d, "CANTIDAD"), (std::vector<std::string>{"1000.00", "40.00", "15.00"}));
  f.p[1].lines->setCurrentRow(2);
  settle();
  EXPECT_EQ(d->model()->rowCount(), 0);
  f.p[1].lines->setCurrentRow(1);
  settle();
  EXPECT_EQ(d->model()->rowCount(), 1);
}

TEST(Conspent, FirstPagePrintsTheOrderLinesWithTheHeader) {
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview);
    Window f;
    enterText(f.p[0].number, "1002");
    f.prompter.expectQuestion(common::kAskPreview, preview ? forms::Answer::Yes : forms::Answer::No);
    f.press(f.p[0].print);
    ASSERT_EQ(f.out.printed.size(), 1u);
    EXPECT_EQ(f.out.printed[0].previewed(), preview);
    EXPECT_EQ(f.out.printed[0].eject, report::Eject::None);
    EXPECT_EQ(f.out.printed[0].layout(), "rpPedido");
    for (const char* t : {"00001002", "1002", "CAPATAZ ÓSCAR PEÑALOZA", "2,000.00", "1,000.00"})
      EXPECT_TRUE(f.out.printed[0].contains(t)) << t;
    EXPECT_TRUE(f.out.printed[0].contains(f.p[0].address->text().toStdString()));
    EXPECT_TRUE(f.out.printed[0].contains(f.p[0].date->text().toStdString()));
    // The header variables are released, the print table gone from the temp folder.
    for (const char* v : {"vr_fac", "vr_fec", "vr_nom", "vr_ncl", "vr_dir", "vr_ent"})
      EXPECT_FALSE(f.st.session.exists(v)) << v;
    EXPECT_FALSE(fs::exists(f.st.temp / (f.w->printName() + ".dbf")));
    EXPECT_FALSE(f.st.session.tables.isOpen(f.w->printName()));
  }
}

TEST(Conspent, PrintsWithoutRowsSayOrDoNothing) {
  Window f(Mode::Query, false);
  f.st.append("PEDIDOS", {{{"FACTURA", Value("00009002")}, {"NOMBRE", Value("SIN LINEAS")}}});
  f.open(Mode::Query);
  enterText(f.p[0].number, "9002");
  f.prompter.expectError(orders::kNothingToPrint);
  f.press(f.p[0].print);
  EXPECT_TRUE(f.prompter.done());
  EXPECT_FALSE(f.st.session.exists("vr_fac"));

  // 00001003 has order lines and no ENTREGAS row: page 2 prints nothing, silently.
  f.showPage(1);
  enterText(f.p[1].number, "1003");
  f.press(f.p[1].print);
  EXPECT_TRUE(f.out.printed.empty());
}

TEST(Conspent, SecondPagePrintsEachLineWithItsRows) {
  Window f;
  f.transferAndReturn();
  f.showPage(1);
  enterText(f.p[1].number, "1002");
  f.prompter.expectQuestion(common::kAskPreview, forms::Answer::Yes);
  f.press(f.p[1].print);
  ASSERT_EQ(f.out.printed.size(), 1u);
  EXPECT_EQ(f.out.printed[0].layout(), "rpEntreg");
  for (const char* t : {"00001002", "CAPATAZ ÓSCAR PEÑALOZA", "TRANSFER. DE 00001001 A: 00001002",
                        "DEVOLUCION DE MERCANCIA", "001-000004", "001-000002"})
    EXPECT_TRUE(f.out.printed[0].contains(t)) << t;
  // The print table stays in the temp folder: one row per line and ENTREGAS row, by code and date.
  const fs::path file = xbase::Workspace::findFile(f.st.temp, f.w->printName());
  auto t = xbase::Table::open(file);
  std::vector<std::pair<std::string, double>> rows;
  for (t->goTop(); !t->eof(); t->skip())
    rows.emplace_back(t->get("CODIGO").str().substr(0, 10), t->get("CAN_ENT").num());
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, double>>{
                      {"001-000002", 8}, {"001-000004", 40}, {"001-000004", 15}, {"001-000004", 1000}}))
      << "ordered by code, then by the date of the row (the delivery is the latest)";
  for (const char* field : {"DESPROD", "CANTIDAD", "ENTREGADO", "PORENTREGA", "FEC_ENT", "EXP_ENT"})
    EXPECT_GE(t->fieldIndex(field), 0) << field;
}

TEST(Conspent, RefreshesTheFirstPageWhenTheWindowComesBack) {
  Window f;
  enterText(f.p[0].number, "1003");
  {
    auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "DPEDIDOS"));
    for (t->goTop(); !t->eof(); t->skip())
      if (t->get("ENLACE").str() == "00001003  1") t->set("ENTREGADO", Value(7.0));
  }
  EXPECT_EQ(f.p[0].lines->cellText(0, "ENTREGADO"), "0.00");
  QWidget other;
  other.show();
  orderstest::activate(other);
  orderstest::activate(*f.w);
  EXPECT_EQ(f.p[0].lines->cellText(0, "ENTREGADO"), "7.00");
}

TEST(Modipe, EditsGoStraightIntoTheTablesAndNothingElseMoves) {
  Window f(Mode::Edit);
  EXPECT_EQ(f.w->windowTitle(), "Modificar Pedidos y Entregas ( SOLO SUPERVISOR )");
  EXPECT_EQ(f.w->pageFrame()->tabText(0), "Modificar Pedidos");
  EXPECT_EQ(f.w->pageFrame()->tabText(1), "Modificar Entregas");
  EXPECT_EQ(child<QLabel>(*f.p[0].page, "lblCliente")->text(), "Cliente");
  EXPECT_TRUE(f.p[0].lines->deleteMark());
  EXPECT_TRUE(f.p[1].deliveries->deleteMark());

  enterText(f.p[0].number, "1003");
  EXPECT_FALSE(f.w->pageFrame()->isTabEnabled(1));
  // "Entregado" above the ordered quantity is stored as typed; "Por Entregar" keeps its value.
  f.p[0].lines->source()->setValue(0, "ENTREGADO", Value(45.0));
  auto line = f.st.rows("DPEDIDOS", "ENLACE", "00001003  1");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0]["ENTREGADO"].num(), 45);
  EXPECT_EQ(line[0]["CANTIDAD"].num(), 30);
  EXPECT_EQ(line[0]["PORENTREGA"].num(), 30);
  // Deleting an order line leaves its ENTREGAS rows alone.
  f.p[0].lines->deleteRow(2);
  settle();
  EXPECT_EQ(f.p[0].lines->model()->rowCount(), 2);
  EXPECT_TRUE(f.st.rows("DPEDIDOS", "ENLACE", "00001003  3").empty());

  f.press(f.p[0].another);  // "Consultar" opens page 2 again
  EXPECT_TRUE(f.w->pageFrame()->isTabEnabled(1));
  EXPECT_TRUE(f.p[0].number->isEnabled());

  // Page 2: leaving the box looks nothing up; Enter does, and closes page 1 whatever it finds.
  f.showPage(1);
  orderstest::typeOver(f.p[1].number, "1002");
  QTest::keyClick(f.p[1].number, Qt::Key_Tab);
  settle();
  EXPECT_EQ(f.p[1].number->text(), "1002");
  EXPECT_TRUE(f.w->pageFrame()->isTabEnabled(0));
  f.prompter.expectError(orders::kNoSuchOrder);
  orderstest::typeOver(f.p[1].number, "88");
  QTest::keyClick(f.p[1].number, Qt::Key_Return);
  settle();
  EXPECT_FALSE(f.w->pageFrame()->isTabEnabled(0));
  EXPECT_TRUE(f.p[1].number->isEnabled());
  orderstest::typeOver(f.p[1].number, "1002");
  QTest::keyClick(f.p[1].number, Qt::Key_Return);
  settle();
  EXPECT_FALSE(f.p[1].number->isEnabled());
  EXPECT_FALSE(f.w->pageFrame()->isTabEnabled(0));

  // Deleting a delivery row leaves the order line's quantities as they were.
  f.p[1].lines->setCurrentRow(0);
  settle();
  ASSERT_EQ(f.p[1].deliveries->model()->rowCount(), 1);
  f.p[1].deliveries->deleteRow(0);
  settle();
  EXPECT_EQ(f.p[1].deliveries->model()->rowCount(), 0);
  EXPECT_TRUE(f.st.rows("ENTREGAS", "ENLACE", "00001002  1").empty());
  EXPECT_EQ(f.st.rows("DPEDIDOS", "ENLACE", "00001002  1")[0]["ENTREGADO"].num(), 1000);
  // Every column of the page's grids takes an edit.
  f.p[1].lines->source()->setValue(1, "DESPROD", Value("OTRO NOMBRE"));
  EXPECT_EQ(f.st.rows("DPEDIDOS", "ENLACE", "00001002  2")[0]["DESPROD"].str(), "OTRO NOMBRE");

  f.press(f.p[1].another);  // "Consultar" on page 2
  EXPECT_TRUE(f.w->pageFrame()->isTabEnabled(0));
  EXPECT_TRUE(f.p[1].number->isEnabled());
  EXPECT_EQ(f.w->focusWidget(), f.p[1].number);
}

TEST(Conspent, HotKeysAndRegistration) {
  orders::registerAreas();
  EXPECT_TRUE(shell::hasArea("conspent"));
  EXPECT_TRUE(shell::hasArea("modipe"));
  for (Mode mode : {Mode::Query, Mode::Edit}) {
    Window f(mode);
    enterText(f.p[0].number, "1002");
    // Alt+O (Alt+C in modipe) opens the number box again.
    QTest::keyClick(f.w.get(), mode == Mode::Edit ? Qt::Key_C : Qt::Key_O, Qt::AltModifier);
    settle();
    EXPECT_TRUE(f.p[0].number->isEnabled());
    f.prompter.expectQuestion(common::kAskPreview, forms::Answer::Yes);
    QTest::keyClick(f.w.get(), Qt::Key_I, Qt::AltModifier);
    settle();
    EXPECT_EQ(f.out.printed.size(), 1u);
  }
}

TEST(Conspent, PicturesOfBothWindows) {
  const fs::path shots = orderstest::shotsFolder();
  for (Mode mode : {Mode::Query, Mode::Edit}) {
    Window f(mode);
    f.transferAndReturn();
    f.w->resize(1024, 700);
    const std::string name = mode == Mode::Edit ? "modipe" : "conspent";
    enterText(f.p[0].number, "1002");
    EXPECT_TRUE(forms::renderToPng(*f.w, QString::fromStdString((shots / (name + "_pedidos.png")).string())));
    if (mode == Mode::Edit) f.press(f.p[0].another);  // the look-up closed page 2
    f.showPage(1);
    orderstest::typeOver(f.p[1].number, "1002");
    QTest::keyClick(f.p[1].number, mode == Mode::Edit ? Qt::Key_Return : Qt::Key_Tab);
    settle();
    EXPECT_TRUE(forms::renderToPng(*f.w, QString::fromStdString((shots / (name + "_entregas.png")).string())));
    if (mode == Mode::Query) {
      f.prompter.expectQuestion(common::kAskPreview, forms::Answer::Yes);
      f.press(f.p[1].print);
      f.showPage(0);
      f.prompter.expectQuestion(common::kAskPreview, forms::Answer::Yes);
      f.press(f.p[0].print);
      ASSERT_EQ(f.out.printed.size(), 2u);
      for (const auto& sent : f.out.printed)
        report::writePdf(sent.doc, QString::fromStdString((shots / (sent.doc.name + ".pdf")).string()));
    }
  }
}
