// The return requests on the small order of the support: `regreso2` records
// a request, `regreso1` approves and processes it, `menureg` opens either.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "model/numbers.h"
#include "returns/regreso.h"
#include "returns/regreso1.h"
#include "returns/returns.h"
#include "returns_support.h"
#include "return_requests_support.h"
#include "shell/acceso.h"
#include "shell/areas.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using returnstest::child;
using returnstest::deliveryLine;
using returnstest::enterText;
using returnstest::kOrder;
using returnstest::kToday;
using returnstest::pick;
using returnstest::settle;
using xbase::Value;
using Row = std::map<std::string, Value>;

namespace {

const QDateTime kNow(QDate(2010, 6, 7), QTime(16, 20, 5));
const QString kOpenRequest = QStringLiteral(
    "NO SE PUEDE CONTINUAR CON LA OPERACION DEBIDO A QUE EXISTEN SOLICITUDES DE REGRESO PENDIENTE PARA ESTE NUMERO "
    "DE ENTREGA");
using returnstest::addRequest;
using returnstest::kAskProcess;
using returnstest::kNoRight;
using returnstest::kNotApproved;
using returnstest::kProcessed;
using returnstest::ProcessWin;
using returnstest::Desk;
using returnstest::supervisor;

// regreso2 shown, its controls at hand.
struct RequestWin {
  Desk& f;
  std::unique_ptr<returns::Regreso> w;
  forms::TextBox *number, *returnNo, *devPor, *reason;
  forms::Grid* grid;
  QAbstractButton *choose, *save, *print, *undo, *zero;
  explicit RequestWin(Desk& s) : f(s) {
    w = std::make_unique<returns::Regreso>(f.st.session, returns::Regreso::Mode::Request);
    number = child<forms::TextBox>(*w, "txtFactura");
    returnNo = child<forms::TextBox>(*w, "txtNregreso");
    devPor = child<forms::TextBox>(*w, "txtDevpor");
    reason = child<forms::TextBox>(*w, "txtMotivo");
    grid = child<forms::Grid>(*w, "grdDetalle");
    choose = child<QAbstractButton>(*w, "cmdEscojer");
    save = child<QAbstractButton>(*w, "cmdGrabar");
    print = child<QAbstractButton>(*w, "cmdImprimir");
    undo = child<QAbstractButton>(*w, "cmdDeshacer");
    zero = child<QAbstractButton>(*w, "cmdCero");
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
  }
  void load(int64_t nument) {
    enterText(number, QStringLiteral("7001"));
    f.runner.expect("transfe3", pick(nument));
    choose->click();
    settle();
  }
  void quantity(int row, const QString& q) {
    grid->setCurrentIndex(grid->model()->index(row, grid->columnOf("cantreg")));
    grid->model()->setData(grid->model()->index(row, grid->columnOf("cantreg")), q);
    settle();
  }
  void saveYes() {
    f.prompter.expectQuestion(QStringLiteral("DESEA GRABAR ESTA SOLICITUD DE REGRESO?"), forms::Answer::Yes);
    f.prompter.expectNotice(QStringLiteral("SOLICITUD DE REGRESO GUARDADA SATISFACTORIAMENTE..."),
                            QStringLiteral("NOTIFICACION"));
    save->click();
    settle();
  }
};

}  // namespace

TEST(Regreso2, RecordsARequestWithoutTouchingTheOrderLines) {
  Desk f;
  const int64_t before = returnstest::returnCounter(f.st);
  RequestWin r(f);
  EXPECT_EQ(r.w->windowTitle(), "Solicitud de Regreso");
  EXPECT_EQ(r.returnNo->text().toStdString(), model::counterText(before + 1)) << "shown, not taken";
  EXPECT_FALSE(r.reason->isEnabled());
  r.load(501);
  EXPECT_TRUE(r.reason->isEnabled());
  r.quantity(0, "4");
  r.quantity(1, "0");
  enterText(r.devPor, QStringLiteral("pedro lopez"));
  enterText(r.reason, QStringLiteral("MATERIAL DAÑADO"));
  forms::NoticeRecorder notices;
  r.saveYes();
  EXPECT_TRUE(notices.texts().contains(QStringLiteral("GRABANDO SOLICITUD...")));
  EXPECT_EQ(returnstest::returnCounter(f.st), before + 1);
  const std::string nregreso = model::counterText(before + 1);
  EXPECT_EQ(r.returnNo->text().toStdString(), nregreso);

  const auto rows = f.request(nregreso);
  ASSERT_EQ(rows.size(), 2u);
  const Row& q = rows[0];
  EXPECT_EQ(q.at("FACTURA").str(), kOrder);
  EXPECT_EQ(q.at("FECHA").date(), kToday);
  EXPECT_EQ(q.at("CODIGO").str(), "001-000001");
  EXPECT_EQ(q.at("DESPROD").str(), "CEMENTO GRIS 42.5 KG");
  EXPECT_EQ(q.at("CANTIDAD").num(), 4);
  EXPECT_EQ(q.at("CANTENT").num(), 20) << "the delivery line's quantity, not net of returns";
  EXPECT_EQ(q.at("UNIDAD").str(), "BOLSA");
  EXPECT_EQ(q.at("NOMCLI").str(), "FERRETERIA EL CLAVO S.A.");
  EXPECT_EQ(q.at("DIRECCION").str(), "COL. CENTRO, CALLE 5");
  EXPECT_EQ(q.at("FECHASIS").date(), kToday);
  EXPECT_EQ(q.at("HORASIS").str(), "16:20:05");
  EXPECT_EQ(q.at("USUARIO").str(), "ADMIN");
  EXPECT_EQ(q.at("ENLACE").str(), "00007001  1");
  EXPECT_EQ(q.at("EXPLICA").str(), "REG. MERC. >>DEV.POR: PEDRO LOPEZ");
  EXPECT_EQ(q.at("NUMENT").num(), 501);
  EXPECT_EQ(q.at("OBSERVA").str(), "MATERIAL DAÑADO");
  EXPECT_EQ(q.at("ESTATUS").str(), "P");
  EXPECT_EQ(q.at("LINEA").num(), 1);
  EXPECT_EQ(rows[1].at("LINEA").num(), 3);
  EXPECT_EQ(rows[1].at("CANTIDAD").num(), 2.5);
  EXPECT_TRUE(f.returnRows().empty());
  EXPECT_EQ(f.lines()[0].at("ENTREGADO").num(), 30);

  EXPECT_FALSE(r.save->isEnabled());
  EXPECT_FALSE(r.grid->isEnabled());
  EXPECT_FALSE(r.devPor->isEnabled());
  EXPECT_FALSE(r.reason->isEnabled());
  EXPECT_TRUE(r.zero->isEnabled());
  EXPECT_TRUE(r.print->isEnabled());
  EXPECT_EQ(f.st.session.get("vt_nregreso")->str(), nregreso);
  // The request slip goes to "LPT1", which this machine lacks: nothing is reported, no file stays.
  f.prompter.expectQuestion(QStringLiteral("DESEA IMPRIMIR LA SOLICITUD DE REGRESO DE MERCANCIA?"), forms::Answer::Yes);
  r.print->click();
  settle();
  EXPECT_TRUE(std::filesystem::is_empty(f.st.temp));
}

TEST(Regreso2, AnOpenRequestOfTheDeliveryBlocksANewOneUntilItIsFinished) {
  struct Case {
    const char* estatus;
    bool blocks;
  } const cases[] = {{"P", true}, {"A", true}, {"T", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.estatus);
    Desk f;
    addRequest(f.st, "00000042", c.estatus);
    addRequest(f.st, "00000043", "P", 502);  // another delivery's request does not count
    RequestWin r(f);
    if (c.blocks) f.prompter.expectError(kOpenRequest);
    r.load(501);
    EXPECT_EQ(r.grid->model()->rowCount(), c.blocks ? 0 : 3);
    EXPECT_EQ(r.number->text().isEmpty(), c.blocks);
    EXPECT_EQ(r.number->isEnabled(), c.blocks);
  }
}

TEST(Regreso2, ADeliveryWithoutLinesLeavesTheWindowOpen) {
  Desk f;
  {
    auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "ENTREGAS"));
    for (t->goTop(); !t->eof(); t->skip())
      if (t->get("NUMENT").num() == 502) t->markDeleted();
  }
  RequestWin r(f);
  f.prompter.expectError(QStringLiteral("NO EXISTE DETALLE DE LA ENTREGA INDICADA"));
  r.load(502);
  EXPECT_TRUE(r.w->isVisible());
  EXPECT_FALSE(r.choose->isEnabled());
  EXPECT_EQ(r.grid->model()->rowCount(), 0);
}

TEST(Regreso1, LoadsARequestByItsNumberAndApprovesAPendingOne) {
  const QString missing =
      QStringLiteral("EL NUMERO DE REGRESO INDICADO NO EXISTE EN LA BASE DE DATOS...POR FAVOR VERIFIQUE");
  const QString finished = QStringLiteral("LA ORDEN DE REGRESO INDICADA YA FUE TERMINADA...POR FAVOR VERIFIQUE");
  struct Case {
    const char* what;
    const char* estatus;
    const char* user;  // logged in
    std::function<void(Desk&)> script;
    bool loaded;
    const char* approver;  // of the stored rows afterwards; empty: not approved
  } const cases[] = {
      {"an approved request loads with no question", "A", "CAJERA", [](Desk&) {}, true, ""},
      {"a finished one is refused", "T", "ADMIN", [&](Desk& f) { f.prompter.expectError(finished); }, false, ""},
      {"pending, the right's holder approves", "P", "ADMIN",
       [](Desk& f) { f.prompter.expectQuestion(kNotApproved, forms::Answer::Yes); }, true, "ADMIN"},
      {"pending, the right's holder declines", "P", "ADMIN",
       [](Desk& f) { f.prompter.expectQuestion(kNotApproved, forms::Answer::No); }, false, ""},
      {"pending, a supervisor approves for a user without the right", "P", "CAJERA",
       [](Desk& f) {
         f.prompter.expectQuestion(kNoRight, forms::Answer::Yes);
         f.runner.expect("ACCESO2", supervisor("SUPERV", "1234"));
       },
       true, "SUPERV"},
      {"pending, the supervisor approval cancelled", "P", "CAJERA",
       [](Desk& f) {
         f.prompter.expectQuestion(kNoRight, forms::Answer::Yes);
         f.runner.expect("ACCESO2", supervisor("", ""));
       },
       false, ""},
      {"pending, a user without the right says No", "P", "CAJERA",
       [](Desk& f) { f.prompter.expectQuestion(kNoRight, forms::Answer::No); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk f;
    returnstest::logInAs(f.st, c.user);
    addRequest(f.st, "00000042", c.estatus);
    ProcessWin p(f);
    c.script(f);
    p.load(QStringLiteral("42"));
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(p.loaded(), c.loaded);
    const auto rows = f.request("00000042");
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) {
      EXPECT_EQ(r.at("USERAPRO").str(), c.approver);
      if (*c.approver) {
        EXPECT_EQ(r.at("ESTATUS").str(), "A");
        EXPECT_EQ(r.at("FECHAAPRO").date(), kToday);
        EXPECT_EQ(r.at("HORAAPRO").dateTime().ms, (16 * 3600 + 20 * 60 + 5) * 1000);
      } else {
        EXPECT_EQ(r.at("ESTATUS").str(), c.estatus);
      }
    }
    if (c.loaded) {
      EXPECT_EQ(p.number->text(), "00000042");
      EXPECT_EQ(p.order->text(), "00007001");
      EXPECT_EQ(p.delivery->text(), "501");
      EXPECT_EQ(p.devPor->text(), "REG. MERC. >>DEV.POR: PEDRO LOPEZ");
      EXPECT_EQ(p.reason->text(), "MATERIAL DAÑADO");
      EXPECT_EQ(p.w->curdped().size(), 2u);
      EXPECT_TRUE(p.save->isEnabled());
      EXPECT_FALSE(p.zero->isEnabled());
    } else if (std::string(c.estatus) == "P") {
      EXPECT_TRUE(p.number->text().isEmpty()) << "a request left pending empties the number";
    }
  }
  Desk f;
  ProcessWin p(f);
  f.prompter.expectError(missing);
  p.load(QStringLiteral("77"));
  EXPECT_EQ(p.number->text(), "00000077");
  EXPECT_FALSE(p.loaded());
}

TEST(Regreso1, ProcessingWritesTheReturnAsADirectReturnDoesAndFinishesTheRequest) {
  Desk f;
  returnstest::logInAs(f.st, "CAJERA");  // processing an approved request asks for no right
  addRequest(f.st, "00000042", "A");
  const int64_t counter = returnstest::returnCounter(f.st);
  ProcessWin p(f);
  p.load(QStringLiteral("42"));
  ASSERT_TRUE(p.loaded());
  forms::NoticeRecorder notices;
  p.processYes();
  EXPECT_TRUE(notices.texts().contains(QStringLiteral("GRABANDO REGRESO...")));
  EXPECT_EQ(returnstest::returnCounter(f.st), counter) << "the request's number is the return's";

  for (const Row& r : f.request("00000042")) {
    EXPECT_EQ(r.at("ESTATUS").str(), "T");
    EXPECT_EQ(r.at("FECHAPROC").date(), kToday);
    EXPECT_EQ(r.at("USERPROC").str(), "CAJERA");
  }
  const auto lines = f.lines();
  EXPECT_EQ(lines[0].at("ENTREGADO").num(), 26);
  EXPECT_EQ(lines[0].at("PORENTREGA").num(), 24);
  EXPECT_EQ(lines[2].at("ENTREGADO").num(), 0);
  const auto rows = f.returnRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("NREGRESO").str(), "00000042");
  EXPECT_EQ(rows[0].at("NUMENT").num(), 501);
  EXPECT_EQ(rows[0].at("LINEA").num(), 1);
  EXPECT_EQ(rows[0].at("CANTIDAD").num(), 4);
  EXPECT_EQ(rows[0].at("EXPLICA").str(), "REG. MERC. >>DEV.POR: PEDRO LOPEZ");
  EXPECT_EQ(rows[0].at("OBSERVA").str(), "MATERIAL DAÑADO");
  EXPECT_EQ(rows[1].at("LINEA").num(), 3);
  EXPECT_FALSE(p.save->isEnabled());
  EXPECT_TRUE(p.print->isEnabled());

  // The slip shows what the delivery line held when the request was made.
  f.prompter.expectQuestion(QStringLiteral("DESEA IMPRIMIR EL REGRESO DE MERCANCIA?"), forms::Answer::Yes);
  p.print->click();
  settle();
  std::ifstream in(f.st.session.portfact_, std::ios::binary);
  std::stringstream slip;
  slip << in.rdbuf();
  EXPECT_NE(slip.str().find("** REGRESO OFICIAL **"), std::string::npos);
  EXPECT_NE(slip.str().find("       20.00            4.00 BOLSA"), std::string::npos);
  EXPECT_NE(slip.str().find("(REG. MERC. >>DEV.POR: PEDRO LOPEZ)"), std::string::npos);

  // Loaded again, it is finished.
  p.undo->click();
  settle();
  f.prompter.expectError(QStringLiteral("LA ORDEN DE REGRESO INDICADA YA FUE TERMINADA...POR FAVOR VERIFIQUE"));
  p.load(QStringLiteral("42"));
  EXPECT_FALSE(p.loaded());
}

// A direct return of the same delivery is not blocked by an open request;
// together they never return more of a line than it held.
TEST(Regreso1, AnApprovedRequestIsNotProcessedBeyondWhatTheDeliveryStillHolds) {
  Desk f;
  addRequest(f.st, "00000042", "A");
  f.st.append("ENTREGAS", {deliveryLine(501, 1, 17, "00000040")});
  ProcessWin p(f);
  p.load(QStringLiteral("42"));
  ASSERT_TRUE(p.loaded());
  f.prompter.expectQuestion(kAskProcess, forms::Answer::Yes);
  f.prompter.expectError(QStringLiteral("DE ESTE PRODUCTO SOLO PUEDE REGRESAR 3 UNIDADES..."),
                         QStringLiteral("POR FAVOR VERIFIQUE"));
  p.save->click();
  settle();
  for (const Row& r : f.request("00000042")) EXPECT_EQ(r.at("ESTATUS").str(), "A");
  EXPECT_EQ(f.returnRows().size(), 1u);
  EXPECT_EQ(f.lines()[0].at("ENTREGADO").num(), 30);
}

TEST(Regreso1, ARequestWhoseOrderIsGoneLoadsNothing) {
  Desk f;
  auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "PEDIDOS"));
  for (t->goTop(); !t->eof(); t->skip())
    if (t->get("FACTURA").str() == kOrder) t->markDeleted();
  t.reset();
  addRequest(f.st, "00000042", "A");
  ProcessWin p(f);
  f.prompter.expectError(QStringLiteral("LA FACTURA INDICADA EN ESTE REGRESO NO EXISTE...POR FAVOR VERIFIQUE"));
  p.load(QStringLiteral("42"));
  EXPECT_FALSE(p.loaded());
}

TEST(Menureg, OpensTheRequestOrTheProcessingWindow) {
  returns::registerAreas();
  Desk f;
  QWidget owner;
  for (const auto& [item, window] : {std::pair{0, "regreso2"}, {2, "regreso1"}}) {
    SCOPED_TRACE(window);
    forms::ShortcutMenu* menu = returns::makeMenureg(f.st.session, &owner);
    ASSERT_NO_FATAL_FAILURE(stationtest::expectEntries(
        *menu, {"&1. Generar Solicitud de Regreso", "&2. Procesar Solicitud de Regreso"}));
    const auto actions = menu->actions();
    f.runner.expect(window, [](QDialog& d) { child<QAbstractButton>(d, "cmdSalir")->click(); });
    actions[item]->trigger();
    menu->hide();
    settle();
    EXPECT_TRUE(f.runner.done());
  }
}

// Both windows loaded, rendered for review; each fits 1024x768.
TEST(Regreso1, Pictures) {
  Desk f;
  addRequest(f.st, "00000042", "A");
  {
    RequestWin r(f);
    r.w->resize(1024, 740);
    r.load(502);
    enterText(r.devPor, QStringLiteral("PEDRO LOPEZ"));
    enterText(r.reason, QStringLiteral("SOBRANTE DE OBRA"));
    EXPECT_LE(r.w->minimumSizeHint().width(), 1024);
    EXPECT_LE(r.w->minimumSizeHint().height(), 740);
    EXPECT_TRUE(forms::renderToPng(*r.w, QString::fromStdString((returnstest::shotsFolder() / "regreso2.png").string())));
  }
  ProcessWin p(f);
  p.w->resize(1024, 740);
  p.load(QStringLiteral("42"));
  EXPECT_LE(p.w->minimumSizeHint().width(), 1024);
  EXPECT_LE(p.w->minimumSizeHint().height(), 740);
  EXPECT_TRUE(forms::renderToPng(*p.w, QString::fromStdString((returnstest::shotsFolder() / "regreso1.png").string())));
}
