// The return-request search on the small order of the support: requests of
// each state, today's and yesterday's, and a processed one reversed.
#include "returns/formbusqreg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <memory>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "return_requests_support.h"
#include "returns/returns.h"
#include "returns_support.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using returnstest::addRequest;
using returnstest::child;
using returnstest::deliveryLine;
using returnstest::Desk;
using returnstest::kToday;
using returnstest::ProcessWin;
using returnstest::settle;
using returnstest::supervisor;
using xbase::Value;
using Row = std::map<std::string, Value>;

namespace {

const QString kNothing = QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO...");
const QString kAskDelete = QStringLiteral("¿DESEA BORRAR LA SOLICITUD DE REGRESO INDICADA?");
const QString kAskProcessed =
    QStringLiteral("¿LA SOLICITUD DE REGRESO INDICADA YA FUE TERMINADA...DESEA ELIMINAR EL REGRESO PROCESADO?");
const QString kAskSure = QStringLiteral("¿ESTA SEGURO QUE DESEA BORRAR EL REGRESO YA PROCESADO?");

// The search shown, its controls at hand.
struct Search {
  Desk& f;
  std::unique_ptr<returns::Formbusqreg> w;
  forms::DateBox *from, *to;
  forms::OptionGroup* option;
  forms::Grid *master, *detail;
  QAbstractButton *search, *select, *approve, *remove, *quit;
  explicit Search(Desk& d) : f(d) {
    w = std::make_unique<returns::Formbusqreg>(f.st.session);
    from = child<forms::DateBox>(*w, "txtDesde");
    to = child<forms::DateBox>(*w, "txtHasta");
    option = child<forms::OptionGroup>(*w, "opgEstatus");
    master = child<forms::Grid>(*w, "grdMaestro");
    detail = child<forms::Grid>(*w, "grdDetalle");
    search = child<QAbstractButton>(*w, "cmdBuscar");
    select = child<QAbstractButton>(*w, "cmdSeleccionar");
    approve = child<QAbstractButton>(*w, "cmdAprobar");
    remove = child<QAbstractButton>(*w, "cmdEliminar");
    quit = child<QAbstractButton>(*w, "cmdSalir");
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
  }
  void find(int opt) {
    option->setValue(opt);
    search->click();
    settle();
  }
  std::vector<std::string> listed() const {
    std::vector<std::string> r;
    for (int i = 0; i < master->model()->rowCount(); ++i) r.push_back(master->cellText(i, "nregreso").toStdString());
    return r;
  }
  std::string chosen() const { return w->vp_refreg(); }
};

// Today's requests 42 (P), 43 (A), 44 (T, processed: its return rows are in
// ENTREGAS), 45 (T without return rows) and yesterday's 46 (P).
void requests(Desk& f) {
  addRequest(f.st, "00000042", "P");
  addRequest(f.st, "00000043", "A", 502);
  addRequest(f.st, "00000044", "T");
  addRequest(f.st, "00000045", "T");
  addRequest(f.st, "00000046", "P");
  auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "ENTREGA2"));
  for (t->goTop(); !t->eof(); t->skip())
    if (t->get("NREGRESO").str() == "00000046") t->replace({{"FECHA", Value(xbase::Date{kToday.jd - 1})}});
  f.st.append("ENTREGAS", {deliveryLine(501, 1, 4, "00000044"), deliveryLine(501, 3, 2.5, "00000044")});
}

}  // namespace

TEST(Formbusqreg, ListsTheRequestsOfThePeriodInTheChosenState) {
  const xbase::Date yesterday{kToday.jd - 1};
  struct Case {
    const char* what;
    int option;
    xbase::Date from, to;
    std::vector<std::string> listed;
  } const cases[] = {
      {"pending today", 1, kToday, kToday, {"00000042"}},
      {"pending since yesterday", 1, yesterday, kToday, {"00000042", "00000046"}},
      {"approved", 3, yesterday, kToday, {"00000043"}},
      {"finished: only those whose return is in ENTREGAS", 2, yesterday, kToday, {"00000044"}},
      {"from later than to", 1, kToday, yesterday, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk f;
    requests(f);
    Search s(f);
    EXPECT_EQ(s.from->date(), kToday);
    EXPECT_EQ(s.option->value(), 1);
    EXPECT_EQ(s.master->model()->rowCount(), 0) << "nothing is searched before the button";
    s.from->setDate(c.from);
    s.to->setDate(c.to);
    if (c.listed.empty()) f.prompter.expectError(kNothing);
    s.find(c.option);
    EXPECT_EQ(s.listed(), c.listed);
    if (c.listed.empty()) {
      EXPECT_EQ(s.chosen(), "");
      continue;
    }
    // The first row is chosen, its lines shown.
    EXPECT_EQ(s.chosen(), c.listed[0]);
    EXPECT_EQ(s.w->vt_estatus(), std::string(1, "PTA"[c.option - 1]));
    EXPECT_EQ(s.detail->model()->rowCount(), 2);
    EXPECT_EQ(s.detail->cellText(0, "desprod"), "CEMENTO GRIS 42.5 KG");
    EXPECT_EQ(s.master->cellText(0, "nomcli"), "FERRETERIA EL CLAVO S.A.");
  }
  Desk f;
  Search s(f);
  s.from->clear();
  f.prompter.expectError(QStringLiteral("NO SE PUEDE REALIZAR LA CONSULTA...POR FAVOR VERIFIQUE LA FECHA"));
  s.find(1);
}

TEST(Formbusqreg, MovingToARequestChoosesItAndSeleccionarHandsItBack) {
  Desk f;
  requests(f);
  {
    Search s(f);
    f.prompter.expectError(QStringLiteral("DEBE SELECCIONAR UN REGISTRO PARA CONTINUAR CON EL PROCESO..."));
    s.select->click();
    settle();
    s.from->setDate(xbase::Date{kToday.jd - 1});
    s.find(1);
    s.master->setFocus(Qt::OtherFocusReason);
    s.master->setCurrentRow(1);
    settle();
    EXPECT_EQ(s.chosen(), "00000046");
    s.select->click();
    settle();
    EXPECT_FALSE(s.w->isVisible());
    EXPECT_EQ(f.st.session.get("vp_refreg")->str(), "00000046");
  }
  Search s(f);
  s.find(1);
  s.quit->click();
  settle();
  EXPECT_EQ(f.st.session.get("vp_refreg")->str(), "") << "Salir hands nothing back";
}

TEST(Formbusqreg, ApprovesOnlyAPendingRequest) {
  Desk f;
  requests(f);
  Search s(f);
  f.prompter.expectError(QStringLiteral("DEBE SELECCIONAR UN REGISTRO PARA APROBAR EL REGRESO..."));
  s.approve->click();
  settle();
  s.find(3);
  f.prompter.expectError(QStringLiteral("LA ORDEN DE REGRESO INDICADA YA ESTA AUTORIZADA...POR FAVOR VERIFIQUE"));
  s.approve->click();
  settle();
  s.find(2);
  f.prompter.expectError(QStringLiteral("LA ORDEN DE REGRESO INDICADA YA FUE TERMINADA...POR FAVOR VERIFIQUE"));
  s.approve->click();
  settle();
  s.find(1);
  f.prompter.expectQuestion(QStringLiteral("¿DESEA APROBAR EL REGRESO?"), forms::Answer::Yes);
  f.prompter.expectError(kNothing);  // the search again: 42 was the only one pending today
  s.approve->click();
  settle();
  for (const Row& r : f.request("00000042")) {
    EXPECT_EQ(r.at("ESTATUS").str(), "A");
    EXPECT_EQ(r.at("USERAPRO").str(), "ADMIN");
  }
  EXPECT_EQ(s.chosen(), "");
  EXPECT_EQ(s.listed(), std::vector<std::string>{});
}

TEST(Formbusqreg, DeletesAPendingOrApprovedRequestWithoutTouchingTheOrder) {
  struct Case {
    const char* what;
    const char* user;
    int option;
    std::string number;
    std::function<void(Desk&)> script;
    bool deleted;
  } const cases[] = {
      {"pending, by the right's holder", "ADMIN", 1, "00000042",
       [](Desk& f) { f.prompter.expectQuestion(kAskDelete, forms::Answer::Yes); }, true},
      {"approved, by the right's holder", "ADMIN", 3, "00000043",
       [](Desk& f) { f.prompter.expectQuestion(kAskDelete, forms::Answer::Yes); }, true},
      {"No to the question", "ADMIN", 1, "00000042",
       [](Desk& f) { f.prompter.expectQuestion(kAskDelete, forms::Answer::No); }, false},
      {"a supervisor for a user without the right", "CAJERA", 1, "00000042",
       [](Desk& f) {
         f.prompter.expectQuestion(QStringLiteral("EL USUARIO ACTUAL NO ESTA AUTORIZADO PARA ELIMINAR SOLICITUDES DE "
                                                  "REGRESOS...¿DESEA BORRARLO?"),
                                   forms::Answer::Yes);
         f.runner.expect("ACCESO2", supervisor("SUPERV", "1234"));
       },
       true},
      {"the supervisor approval cancelled", "CAJERA", 1, "00000042",
       [](Desk& f) {
         f.prompter.expectQuestion(QStringLiteral("EL USUARIO ACTUAL NO ESTA AUTORIZADO PARA ELIMINAR SOLICITUDES DE "
                                                  "REGRESOS...¿DESEA BORRARLO?"),
                                   forms::Answer::Yes);
         f.runner.expect("ACCESO2", supervisor("", ""));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk f;
    requests(f);
    returnstest::logInAs(f.st, c.user);
    Search s(f);
    s.find(c.option);
    ASSERT_EQ(s.chosen(), c.number);
    c.script(f);
    if (c.deleted) f.prompter.expectError(kNothing);  // the search again finds no other of today
    s.remove->click();
    settle();
    EXPECT_EQ(f.request(c.number).size(), c.deleted ? 0u : 2u);
    EXPECT_EQ(s.chosen(), c.deleted ? "" : c.number);
    EXPECT_EQ(f.returnRows().size(), 2u);
    EXPECT_EQ(f.lines()[0].at("ENTREGADO").num(), 30);
  }
}

// A request processed in regreso1, then reversed here: the order lines get
// the quantities back as delivered, and the request is gone altogether.
TEST(Formbusqreg, ReversingAProcessedRequestUndoesItsReturn) {
  Desk f;
  addRequest(f.st, "00000042", "A");
  {
    ProcessWin p(f);
    p.load(QStringLiteral("42"));
    p.processYes();
  }
  ASSERT_EQ(f.lines()[0].at("ENTREGADO").num(), 26);
  ASSERT_EQ(f.returnRows().size(), 2u);
  Search s(f);
  s.find(2);
  ASSERT_EQ(s.chosen(), "00000042");
  f.prompter.expectQuestion(kAskProcessed, forms::Answer::Yes);
  f.prompter.expectQuestion(kAskSure, forms::Answer::Yes);
  f.prompter.expectError(kNothing);
  s.remove->click();
  settle();
  const auto lines = f.lines();
  EXPECT_EQ(lines[0].at("ENTREGADO").num(), 30);
  EXPECT_EQ(lines[0].at("PORENTREGA").num(), 20);
  EXPECT_EQ(lines[2].at("ENTREGADO").num(), 2.5);
  EXPECT_EQ(lines[2].at("PORENTREGA").num(), 2.5);
  EXPECT_TRUE(f.returnRows().empty());
  EXPECT_TRUE(f.request("00000042").empty());
  EXPECT_EQ(s.chosen(), "");
  for (int option : {1, 2, 3}) {
    f.prompter.expectError(kNothing);
    s.find(option);
  }
}

TEST(Formbusqreg, AReversalIsRefusedWholeWhenItCannotGoThrough) {
  struct Case {
    const char* what;
    std::function<void(Desk&)> change;  // after the processing
    QString refusal;
  } const cases[] = {
      {"a credit note on the first return row", [](Desk& f) {
         auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "ENTREGAS"));
         for (t->goTop(); !t->eof(); t->skip())
           if (t->get("NREGRESO").str() == "00000042") {
             t->replace({{"NUMNDC", Value("NC-0001")}});
             break;
           }
       },
       QStringLiteral("NO SE PUEDE ELIMINAR ESTE REGRESO PORQUE YA SE HA REALIZADO UNA DEVOLUCION...POR FAVOR VERIFIQUE")},
      {"the returned goods delivered again", [](Desk& f) {
         auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "DPEDIDOS"));
         for (t->goTop(); !t->eof(); t->skip())
           if (t->get("LINEA").num() == 3) t->replace({{"ENTREGADO", Value(5.0)}, {"PORENTREGA", Value(0.0)}});
       },
       QStringLiteral("NO SE PUEDE ELIMINAR ESTE REGRESO PORQUE LA MERCANCIA REGRESADA YA FUE ENTREGADA "
                      "NUEVAMENTE...POR FAVOR VERIFIQUE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk f;
    addRequest(f.st, "00000042", "A");
    {
      ProcessWin p(f);
      p.load(QStringLiteral("42"));
      p.processYes();
    }
    c.change(f);
    const double first = f.lines()[0].at("ENTREGADO").num();
    Search s(f);
    s.find(2);
    f.prompter.expectQuestion(kAskProcessed, forms::Answer::Yes);
    f.prompter.expectQuestion(kAskSure, forms::Answer::Yes);
    f.prompter.expectError(c.refusal);
    s.remove->click();
    settle();
    EXPECT_EQ(f.returnRows().size(), 2u);
    EXPECT_EQ(f.request("00000042").size(), 2u);
    EXPECT_EQ(f.lines()[0].at("ENTREGADO").num(), first);
    EXPECT_EQ(s.chosen(), "00000042");
  }
}

TEST(Formbusqreg, AUserWithoutTheRightReversesThroughASupervisor) {
  Desk f;
  addRequest(f.st, "00000042", "A");
  {
    ProcessWin p(f);
    p.load(QStringLiteral("42"));
    p.processYes();
  }
  returnstest::logInAs(f.st, "CAJERA");
  Search s(f);
  s.find(2);
  f.prompter.expectQuestion(kAskProcessed, forms::Answer::Yes);
  f.prompter.expectQuestion(
      QStringLiteral("EL USUARIO ACTUAL NO ESTA AUTORIZADO PARA ELIMINAR REGRESOS PROCESADOS...¿DESEA REVERSARLO?"),
      forms::Answer::Yes);
  f.runner.expect("ACCESO2", supervisor("SUPERV", "1234"));
  f.prompter.expectError(kNothing);
  s.remove->click();
  settle();
  EXPECT_TRUE(f.returnRows().empty());
  EXPECT_EQ(f.lines()[0].at("ENTREGADO").num(), 30);
}

// The search button of regreso1 opens the search and loads what it hands back.
TEST(Formbusqreg, HandsTheChosenRequestToTheProcessingWindow) {
  returns::registerAreas();
  Desk f;
  requests(f);
  ProcessWin p(f);
  f.runner.expect("formbusqreg", [](QDialog& d) {
    auto& s = dynamic_cast<returns::Formbusqreg&>(d);
    child<forms::OptionGroup>(d, "opgEstatus")->setValue(3);
    child<QAbstractButton>(d, "cmdBuscar")->click();
    settle();
    EXPECT_EQ(s.vp_refreg(), "00000043");
    child<QAbstractButton>(d, "cmdSeleccionar")->click();
    settle();
  });
  p.search->click();
  settle();
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(p.number->text(), "00000043");
  EXPECT_EQ(p.delivery->text(), "502");
}

TEST(Formbusqreg, Picture) {
  Desk f;
  requests(f);
  Search s(f);
  s.from->setDate(xbase::Date{kToday.jd - 1});
  s.find(1);
  EXPECT_LE(s.w->frameGeometry().width(), 1024);
  EXPECT_LE(s.w->frameGeometry().height(), 740);
  EXPECT_TRUE(forms::renderToPng(*s.w, QString::fromStdString((returnstest::shotsFolder() / "formbusqreg.png").string())));
}
