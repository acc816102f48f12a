#include "requests/formdetped.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "requests/request_reports.h"
#include "requests/requests.h"
#include "requests_support.h"
#include "shell/areas.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using reqtest::child;
using reqtest::settle;
using xbase::Date;
using xbase::Value;

namespace {

const QDateTime kToday(QDate(2010, 5, 20), QTime(11, 0, 0));

Date may(int day) { return Date::fromYmd(2010, 5, day); }

reqtest::NewRow request(const char* noped, int company, int depto, Date fechaop, const char* estatus,
                        const char* factura, const char* nombre, Date ftermped = Date{}) {
  return {{"NOPED", Value(noped)},     {"NUM_EMP", Value(company)}, {"DEPTO", Value(depto)},
          {"FECHAOP", Value(fechaop)}, {"ESTATUS", Value(estatus)}, {"FACTURA", Value(factura)},
          {"FECHA", Value(may(1))},    {"NOMBRE", Value(nombre)},   {"FTERMPED", Value(ftermped)},
          {"OBSESTAT", Value(std::string("OBS ") + noped)}};
}

reqtest::NewRow requestLine(const char* noped, int company, int linea, const char* code) {
  return {{"NOPED", Value(noped)},   {"NUM_EMP", Value(company)},   {"LINEA", Value(linea)},
          {"CODIGO", Value(code)},   {"DESPROD", Value("PRODUCTO")}, {"CANTIDAD", Value(10 * linea)},
          {"UNIDAD", Value("UNIDAD")}, {"SOLICITADO", Value("N")},  {"FACTURA", Value("00001001")}};
}

// Requests of both companies: the same number 00000001 in each.
void stock(reqtest::Station& st) {
  st.append(st.central, "OPEDIDOS",
            {request("00000001", 1, 1, may(3), "P", "00001001", "CLIENTE A"),
             request("00000002", 1, 1, may(5), "T", "00001002", "CLIENTE B", may(6)),
             request("00000003", 1, 1, may(18), "P", "00001003", "CLIENTE C"),
             request("00000001", 2, 1, may(4), "P", "00001004", "CLIENTE D DE CH"),
             request("00000004", 1, 2, may(4), "P", "00001005", "CLIENTE E"),
             request("00000005", 1, 99, may(4), "P", "00001006", "CLIENTE SIN DEPTO")});
  st.append(st.central, "DOPEDIDOS",
            {requestLine("00000001", 1, 1, "003-000001"), requestLine("00000001", 1, 2, "003-000003"),
             requestLine("00000001", 2, 1, "003-000001")});
}

struct Window {
  reqtest::Station st;
  forms::ClockScope clock{kToday};
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<requests::RequestManagement> w;
  forms::Picker *company = nullptr, *department = nullptr, *status = nullptr, *newStatus = nullptr,
                *requested = nullptr;
  forms::DateBox *from = nullptr, *to = nullptr, *requestedOn = nullptr;
  forms::TextBox* supplier = nullptr;
  QPlainTextEdit* remark = nullptr;
  forms::Grid *upper = nullptr, *lower = nullptr;
  QAbstractButton *find = nullptr, *saveRequest = nullptr, *saveLine = nullptr;

  explicit Window(bool stocked = true) {
    if (stocked) stock(st);
  }
  void open() {
    w = std::make_unique<requests::RequestManagement>(st.session);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
    company = child<forms::Picker>(*w, "cboEmpresa");
    department = child<forms::Picker>(*w, "cboDepto");
    status = child<forms::Picker>(*w, "cboEstatus");
    newStatus = child<forms::Picker>(*w, "cboCambiarEstatus");
    requested = child<forms::Picker>(*w, "cboSolicitado");
    from = child<forms::DateBox>(*w, "txtDesde");
    to = child<forms::DateBox>(*w, "txtHasta");
    requestedOn = child<forms::DateBox>(*w, "txtFechsol");
    supplier = child<forms::TextBox>(*w, "txtProveedor");
    remark = child<QPlainTextEdit>(*w, "edtObsestat");
    upper = child<forms::Grid>(*w, "grdMaestro");
    lower = child<forms::Grid>(*w, "grdDetalle");
    find = child<QAbstractButton>(*w, "cmdBuscar");
    saveRequest = child<QAbstractButton>(*w, "cmdGuardarPedido");
    saveLine = child<QAbstractButton>(*w, "cmdGuardarLinea");
  }
  // The filter of May 1 to 15, then the search.
  void search(int companyEntry, int departmentEntry, int statusEntry) {
    company->setCurrentIndex(companyEntry);
    department->setCurrentIndex(departmentEntry);
    status->setCurrentIndex(statusEntry);
    from->setDate(may(1));
    to->setDate(may(15));
    find->click();
    settle();
  }
  QStringList column(forms::Grid* g, const std::string& field) const {
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r) out << g->cellText(r, field);
    return out;
  }
  // The stored request of that number and company.
  reqtest::Row stored(const char* noped, int company) {
    for (auto& r : st.rows(st.central, "OPEDIDOS"))
      if (r["NOPED"].str() == noped && int(r["NUM_EMP"].num()) == company) return r;
    ADD_FAILURE() << "no request " << noped;
    return {};
  }
  std::vector<reqtest::Row> storedLines(const char* noped, int company) {
    std::vector<reqtest::Row> out;
    for (auto& r : st.rows(st.central, "DOPEDIDOS"))
      if (r["NOPED"].str() == noped && int(r["NUM_EMP"].num()) == company) out.push_back(r);
    return out;
  }
};

TEST(Formdetped, OpensWithTheFirstEntriesAndTodayAndDoesNotMakeItsOpenerWait) {
  reqtest::Station st;
  forms::ClockScope clock{kToday};
  requests::registerAreas();
  EXPECT_TRUE(shell::openArea("formdetped", st.session, nullptr));
  settle();
  QWidget* w = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "formdetped" && top->isVisible()) w = top;
  ASSERT_NE(w, nullptr) << "shown, and openArea came back while it is up";
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Gestión de Pedido"));
  EXPECT_FALSE(w->isModal());
  EXPECT_EQ(child<forms::Picker>(*w, "cboEmpresa")->name(), "GRUPO TABIRA - LS");
  EXPECT_EQ(child<forms::Picker>(*w, "cboDepto")->name(), "COMPRAS");
  EXPECT_EQ(child<forms::Picker>(*w, "cboEstatus")->name(), "(P) EN PROCESO");
  EXPECT_EQ(child<forms::Picker>(*w, "cboSolicitado")->currentIndex(), -1);
  EXPECT_EQ(child<forms::DateBox>(*w, "txtDesde")->date(), may(20));
  EXPECT_EQ(child<forms::DateBox>(*w, "txtHasta")->date(), may(20));
  EXPECT_EQ(child<forms::Grid>(*w, "grdMaestro")->model()->rowCount(), 0);
  for (const char* t : {"OPEDIDOS", "DOPEDIDOS", "DEPTOS"})
    EXPECT_TRUE(std::filesystem::equivalent(st.session.tables.find(t)->path().parent_path(), st.central)) << t;
  EXPECT_EQ(static_cast<requests::RequestManagement*>(w)->vt_estatus(), "P");
  // Salir closes it, and it goes.
  QPointer<QWidget> alive(w);
  child<QAbstractButton>(*w, "cmdSalir")->click();
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST(Formdetped, TheSearchListsTheRequestsOfOneCompanyDepartmentStatusAndPeriod) {
  struct Case {
    const char* what;
    int company, department, status;
    QStringList numbers, clients;
    const char* vt_estatus;
  };
  const Case cases[] = {
      {"in process", 0, 0, 0, {"00000001"}, {"CLIENTE A"}, "P"},
      {"finished", 0, 0, 1, {"00000002"}, {"CLIENTE B"}, "T"},
      {"both, by request date", 0, 0, 2, {"00000001", "00000002"}, {"CLIENTE A", "CLIENTE B"}, "A"},
      {"the other company", 1, 0, 0, {"00000001"}, {"CLIENTE D DE CH"}, "P"},
      {"another department", 0, 1, 2, {"00000004"}, {"CLIENTE E"}, "A"},
      {"nothing", 1, 2, 2, {}, {}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window f;
    f.open();
    if (c.numbers.isEmpty()) f.prompter.expectPlain(requests::kNothingFound);
    f.search(c.company, c.department, c.status);
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.w->vt_estatus(), c.vt_estatus);
    EXPECT_EQ(f.column(f.upper, "NOPED"), c.numbers);
    EXPECT_EQ(f.column(f.upper, "NOMBRE"), c.clients);
    if (c.numbers.isEmpty()) {
      EXPECT_EQ(f.lower->model()->rowCount(), 0);
      EXPECT_EQ(f.newStatus->currentIndex(), -1);
      EXPECT_EQ(f.remark->toPlainText(), "");
      continue;
    }
    // The first request is selected: its remark, status and lines.
    EXPECT_EQ(f.w->focusWidget(), f.upper);
    EXPECT_EQ(f.w->vp_np(), c.numbers[0].toStdString());
    EXPECT_EQ(f.remark->toPlainText(), "OBS " + c.numbers[0]);
    EXPECT_EQ(f.newStatus->name(), c.vt_estatus == std::string("T") ? "(T) TERMINADA" : "(P) EN PROCESO");
    EXPECT_EQ(f.requested->currentIndex(), -1);
  }
}

TEST(Formdetped, ASearchNeedsBothDatesAndADepartment) {
  {
    Window f;
    f.open();
    f.from->clear();
    f.prompter.expectError(requests::kCheckDates);
    f.find->click();
    settle();
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.upper->model()->rowCount(), 0);
  }
  Window f;
  {
    auto deptos = xbase::Table::open(xbase::Workspace::findFile(f.st.central, "DEPTOS"));
    for (deptos->goTop(); !deptos->eof(); deptos->skip()) deptos->markDeleted();
  }
  f.open();
  EXPECT_EQ(f.department->count(), 0);
  f.prompter.expectError(requests::kNoDepartmentChosen);
  f.find->click();
  settle();
  EXPECT_TRUE(f.prompter.done());
}

TEST(Formdetped, TheLinesOfTheSelectedRequestAreFollowedUpOneByOne) {
  struct Case {
    const char* what;
    bool selectLine;       // the clerk goes to the second line first
    int requestedEntry;    // -1: none chosen
    const char* supplier;
    const char* date;      // typed, or empty
    forms::Answer answer;
    const char* solicitado;  // of the line saved; nullptr: nothing saved
    const char* nomprov;
    Date fechsol;
  };
  const Case cases[] = {
      {"right after the selection, a supplier is needed", false, -1, "", "", forms::Answer::Yes, nullptr, "", Date{}},
      {"right after the selection, the first line", false, -1, "aceros peñaflor", "", forms::Answer::Yes, "S",
       "ACEROS PEÑAFLOR", may(20)},
      {"no with a supplier keeps the supplier and gets today", true, 0, "maderera", "", forms::Answer::Yes, "N",
       "MADERERA", may(20)},
      {"yes with a date", true, 1, "ELECTRICOS", "07/05/2010", forms::Answer::Yes, "S", "ELECTRICOS", may(7)},
      {"declined", true, 1, "ELECTRICOS", "", forms::Answer::No, nullptr, "", Date{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window f;
    f.open();
    f.search(0, 0, 0);
    ASSERT_EQ(f.column(f.lower, "CODIGO"), (QStringList{"003-000001", "003-000003"}));
    const size_t line = c.selectLine ? 1 : 0;
    if (c.selectLine) {
      reqtest::activate(*f.w);
      f.lower->setFocus(Qt::MouseFocusReason);
      settle();
      f.lower->setCurrentRow(1);
      settle();
      EXPECT_EQ(f.requested->name(), "NO");
      EXPECT_EQ(f.supplier->text(), "");
    }
    f.requested->setCurrentIndex(c.requestedEntry);
    reqtest::typeOver(f.supplier, QString::fromUtf8(c.supplier));
    if (*c.date) reqtest::typeOver(f.requestedOn, c.date);
    if (!*c.supplier && c.requestedEntry != 0) {
      f.prompter.expectError(requests::kNoSupplier);
    } else {
      f.prompter.expectQuestion(requests::kSaveChanges, c.answer);
      if (c.answer == forms::Answer::Yes) f.prompter.expectNotice(requests::kSaved, "CONFIRMACION");
    }
    forms::activate(f.saveLine);
    settle();
    EXPECT_TRUE(f.prompter.done());
    auto lines = f.storedLines("00000001", 1);
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const bool saved = c.solicitado && i == line;
      EXPECT_EQ(lines[i]["SOLICITADO"], Value(saved ? c.solicitado : "N")) << i;
      EXPECT_EQ(lines[i]["NOMPROV"], Value(saved ? c.nomprov : "")) << i;
      EXPECT_EQ(lines[i]["FECHSOL"].date(), saved ? c.fechsol : Date{}) << i;
    }
    EXPECT_EQ(f.storedLines("00000001", 2)[0]["SOLICITADO"], Value("N")) << "the other company's line";
    if (c.solicitado) {
      // The lines are read again: the grid shows the save, the boxes are reset.
      EXPECT_EQ(f.lower->cellText(int(line), "SOLICITADO"), c.solicitado);
      EXPECT_EQ(f.lower->currentRow(), 0);
      EXPECT_EQ(f.requested->currentIndex(), -1);
      EXPECT_EQ(f.supplier->text(), "");
    }
  }
}

// doped2 takes the length of its keys from a blank row (20 characters), so it
// keeps only two digits of line and company: line 11 of company 1 shares its
// key with line 1, and line 10 of company 2 with line 10 of company 1.
TEST(Formdetped, EveryLineIsSavedWhereTheTagCutsItsKey) {
  Window f(false);
  std::vector<reqtest::NewRow> lines;
  for (int l = 1; l <= 25; ++l) lines.push_back(requestLine("00000007", 1, l, "3-1"));
  for (int l = 1; l <= 10; ++l) lines.push_back(requestLine("00000007", 2, l, "3-1"));
  f.st.append(f.st.central, "OPEDIDOS",
              {request("00000007", 1, 1, may(3), "P", "00001005", "CLIENTE LS"),
               request("00000007", 2, 1, may(3), "P", "00001005", "CLIENTE CH")});
  f.st.append(f.st.central, "DOPEDIDOS", lines);
  f.open();
  auto saveLine = [&](int row, const QString& supplier) {
    reqtest::activate(*f.w);
    f.lower->setFocus(Qt::MouseFocusReason);
    settle();
    f.lower->setCurrentRow(row);
    settle();
    f.requested->setCurrentIndex(1);
    reqtest::typeOver(f.supplier, supplier);
    forms::activate(f.saveLine);
    settle();
  };
  auto suppliers = [&](int company) {
    std::vector<std::string> out;
    for (auto& r : f.storedLines("00000007", company)) out.push_back(r["NOMPROV"].str());
    return out;
  };

  f.search(0, 0, 0);
  ASSERT_EQ(f.lower->model()->rowCount(), 25);
  std::vector<std::string> expected;
  for (int l = 1; l <= 25; ++l) {
    SCOPED_TRACE(l);
    f.prompter.expectQuestion(requests::kSaveChanges, forms::Answer::Yes);
    f.prompter.expectNotice(requests::kSaved, "CONFIRMACION");
    saveLine(l - 1, QStringLiteral("PROVEEDOR %1").arg(l));
    EXPECT_TRUE(f.prompter.done());
    expected.push_back("PROVEEDOR " + std::to_string(l));
  }
  EXPECT_EQ(suppliers(1), expected);
  for (auto& r : f.storedLines("00000007", 1)) EXPECT_EQ(r["SOLICITADO"], Value("S"));

  f.search(1, 0, 0);
  ASSERT_EQ(f.lower->model()->rowCount(), 10);
  f.prompter.expectQuestion(requests::kSaveChanges, forms::Answer::Yes);
  f.prompter.expectNotice(requests::kSaved, "CONFIRMACION");
  saveLine(9, QStringLiteral("OTRO"));
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(suppliers(2), (std::vector<std::string>{"", "", "", "", "", "", "", "", "", "OTRO"}));
  EXPECT_EQ(suppliers(1), expected) << "line 10 of the other company";

  // A line that another program deleted after the query: the save says so.
  {
    auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.central, "DOPEDIDOS"));
    for (t->goTop(); !t->eof(); t->skip())
      if (int(t->get("NUM_EMP").num()) == 2 && int(t->get("LINEA").num()) == 5) t->markDeleted();
  }
  f.prompter.expectQuestion(requests::kSaveChanges, forms::Answer::Yes);
  f.prompter.expectError(requests::kNotSaved);
  saveLine(4, QStringLiteral("NADIE"));
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(suppliers(2), (std::vector<std::string>{"", "", "", "", "", "", "", "", "OTRO"}));
  EXPECT_EQ(suppliers(1), expected);

  // So does a request save whose request is gone; the other company's keeps its status.
  {
    auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.central, "OPEDIDOS"));
    for (t->goTop(); !t->eof(); t->skip())
      if (int(t->get("NUM_EMP").num()) == 2) t->markDeleted();
  }
  f.newStatus->setCurrentIndex(1);
  f.prompter.expectQuestion(requests::kSaveChanges, forms::Answer::Yes);
  f.prompter.expectError(requests::kNotSaved);
  forms::activate(f.saveRequest);
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.stored("00000007", 1)["ESTATUS"], Value("P"));
}

TEST(Formdetped, FinishingARequestStampsTheDayAndTakesItOffTheInProcessList) {
  Window f;
  f.open();
  f.search(0, 0, 0);
  ASSERT_EQ(f.column(f.upper, "NOPED"), QStringList{"00000001"});
  f.newStatus->setCurrentIndex(1);
  f.remark->setPlainText("ENTREGADO COMPLETO");
  // It was the last request in process: the list empties before the confirmation.
  f.prompter.expectQuestion(requests::kSaveChanges, forms::Answer::Yes)
      .expectPlain(requests::kNothingFound)
      .expectNotice(requests::kSaved, "CONFIRMACION");
  forms::activate(f.saveRequest);
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.upper->model()->rowCount(), 0);
  auto a = f.stored("00000001", 1);
  EXPECT_EQ(a["ESTATUS"], Value("T"));
  EXPECT_EQ(a["FTERMPED"].date(), may(20));
  EXPECT_EQ(a["OBSESTAT"].str(), "ENTREGADO COMPLETO");
  auto d = f.stored("00000001", 2);
  EXPECT_EQ(d["ESTATUS"], Value("P")) << "the other company's request of the same number";
  EXPECT_EQ(d["OBSESTAT"].str(), "OBS 00000001");

  // Back in process on another day, after the company entry was changed without a
  // new search: the save stays with the request on show, the finish date stays,
  // and the remark is replaced even when empty.
  forms::Clock::set(QDateTime(QDate(2010, 5, 22), QTime(8, 0, 0)));
  f.search(0, 0, 2);
  ASSERT_EQ(f.column(f.upper, "NOPED"), (QStringList{"00000001", "00000002"}));
  EXPECT_EQ(f.upper->cellText(0, "FTERMPED"), "20/05/2010");
  EXPECT_EQ(f.newStatus->name(), "(T) TERMINADA");
  f.company->setCurrentIndex(1);
  f.newStatus->setCurrentIndex(0);
  f.remark->clear();
  f.prompter.expectQuestion(requests::kSaveChanges, forms::Answer::Yes).expectNotice(requests::kSaved, "CONFIRMACION");
  forms::activate(f.saveRequest);
  settle();
  EXPECT_TRUE(f.prompter.done());
  a = f.stored("00000001", 1);
  EXPECT_EQ(a["ESTATUS"], Value("P"));
  EXPECT_EQ(a["FTERMPED"].date(), may(20));
  EXPECT_EQ(a["OBSESTAT"].str(), "");
  d = f.stored("00000001", 2);
  EXPECT_EQ(d["ESTATUS"], Value("P"));
  EXPECT_EQ(d["OBSESTAT"].str(), "OBS 00000001");
  // The list is read again under the filter as it stands now.
  EXPECT_EQ(f.column(f.upper, "NOMBRE"), QStringList{"CLIENTE D DE CH"});

  // Declined: nothing changes.
  f.newStatus->setCurrentIndex(1);
  f.prompter.expectQuestion(requests::kSaveChanges, forms::Answer::No);
  forms::activate(f.saveRequest);
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.stored("00000001", 2)["ESTATUS"], Value("P"));
}

TEST(Formdetped, SavesWithNothingOnShowChangeNothing) {
  Window f;
  f.open();
  forms::activate(f.saveRequest);
  settle();
  forms::activate(f.saveLine);
  settle();
  // A search that found nothing leaves nothing selected either.
  f.prompter.expectPlain(requests::kNothingFound);
  f.search(1, 2, 2);
  forms::activate(f.saveRequest);
  settle();
  forms::activate(f.saveLine);
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.stored("00000001", 1)["ESTATUS"], Value("P"));
}

// ---------------------------------------------------------------- reports

forms::ScriptedRunner::Driver printPeriod(int fromDay, int toDay, int department = -1) {
  return [=](QDialog& d) {
    reqtest::activate(d);
    if (department >= 0) child<forms::Picker>(d, "cboDepto")->setCurrentIndex(department);
    child<forms::DateBox>(d, "txtDesde")->setDate(may(fromDay));
    child<forms::DateBox>(d, "txtHasta")->setDate(may(toDay));
    child<QAbstractButton>(d, "cmdAceptar")->click();
    settle();
    child<QAbstractButton>(d, "cmdSalir")->click();
    settle();
  };
}

TEST(RequestReports, EveryDepartmentOrOneOfAPeriodWhateverTheCompanyOrStatus) {
  reqtest::Station st;
  stock(st);
  forms::ClockScope clock{kToday};
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  stationtest::ReportRecorder reports;

  // Through the menu: by date, every department known to DEPTOS.
  runner.expect("formopcoped", [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Reporte de Entregas");
    child<QAbstractButton>(d, "cmdPorFecha")->click();
    settle();
  });
  runner.expect("formopedidom", printPeriod(1, 31));
  prompter.expectQuestion("DESEA UNA VISTA PRELIMINAR", forms::Answer::Yes);
  requests::openFormopcoped(st.session, nullptr);
  EXPECT_TRUE(runner.done());
  ASSERT_EQ(reports.printed.size(), 1u);
  EXPECT_EQ(reports.printed[0].layout(), "rpopedidom");
  EXPECT_EQ(reports.printed[0].out, common::Output::Preview);
  // The clients' names in report i, in the order they were laid out.
  auto clients = [&](size_t i) {
    std::vector<std::string> out;
    for (const std::string& s : reports.printed[i].texts)
      if (s.rfind("CLIENTE ", 0) == 0) out.push_back(s);
    return out;
  };
  EXPECT_EQ(clients(0), (std::vector<std::string>{"CLIENTE A", "CLIENTE D DE CH", "CLIENTE E", "CLIENTE B", "CLIENTE C"}))
      << "by request date, then invoice; the request of a department not in DEPTOS left out";
  for (const char* s : {"01/05/2010", "31/05/2010", "COMPRAS", "ALMACÉN", "06/05/2010"})
    EXPECT_TRUE(reports.printed[0].has(s)) << s;
  EXPECT_FALSE(st.session.exists("vr_desde"));
  EXPECT_FALSE(st.session.exists("vr_hasta"));

  // One department, printed.
  runner.expect("formopeddep", printPeriod(1, 31, 0));
  prompter.expectQuestion("DESEA UNA VISTA PRELIMINAR", forms::Answer::No);
  requests::openFormopeddep(st.session, nullptr);
  ASSERT_EQ(reports.printed.size(), 2u);
  EXPECT_EQ(reports.printed[1].layout(), "rpopedidodep");
  EXPECT_EQ(reports.printed[1].out, common::Output::Printer);
  EXPECT_EQ(clients(1), (std::vector<std::string>{"CLIENTE A", "CLIENTE D DE CH", "CLIENTE B", "CLIENTE C"}));
  EXPECT_TRUE(reports.printed[1].has("COMPRAS"));
  EXPECT_EQ(st.session.get("vp_ndepto")->str(), "COMPRAS") << "left set";

  // Periods with nothing in them, reversed or empty, print nothing.
  struct Case {
    const char* window;
    int from, to;
    QString message;
  };
  const Case cases[] = {
      {"formopedidom", 20, 30, requests::kNoRequestsInPeriod},
      {"formopedidom", 15, 1, requests::kNoRequestsInPeriod},
      {"formopeddep", 1, 2, requests::kNoDepartmentRequestsInPeriod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    prompter.expectError(c.message);
    runner.expect(c.window, [&](QDialog& d) {
      reqtest::activate(d);
      child<forms::DateBox>(d, "txtDesde")->setDate(may(c.from));
      child<forms::DateBox>(d, "txtHasta")->setDate(may(c.to));
      child<QAbstractButton>(d, "cmdAceptar")->click();
      settle();
      EXPECT_EQ(d.focusWidget(), child<QWidget>(d, "txtDesde"));
      child<QAbstractButton>(d, "cmdSalir")->click();
    });
    if (std::string(c.window) == "formopedidom") requests::openFormopedidom(st.session, nullptr);
    else requests::openFormopeddep(st.session, nullptr);
    EXPECT_TRUE(prompter.done());
  }
  EXPECT_EQ(reports.printed.size(), 2u);
}

}  // namespace
