// The direct merchandise return `regreso` on the small order of the support
// (00007001, deliveries 501 to 504).
#include "returns/regreso.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "forms/clock.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "model/numbering.h"
#include "model/numbers.h"
#include "returns/returns.h"
#include "returns/transfe3.h"
#include "returns_support.h"
#include "shell/areas.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using returnstest::child;
using returnstest::enterText;
using returnstest::settle;
using xbase::Value;
namespace fs = std::filesystem;
using Row = std::map<std::string, Value>;
using Rows = std::vector<std::vector<std::pair<std::string, Value>>>;

namespace {

const QDateTime kNow(QDate(2010, 6, 7), QTime(16, 20, 5));
using returnstest::kToday;
using returnstest::deliveryLine;
using returnstest::kOrder;
using returnstest::pick;

const QString kAsk = QStringLiteral("DESEA GRABAR EL REGRESO DE MERCANCIA?");
const QString kSaved = QStringLiteral("REGRESO GUARDADO...AHORA PUEDE IMPRIMIR EL COMPROBANTE DE REGRESO");
const QString kNoLines = QStringLiteral("NO EXISTE DETALLE DE LA ENTREGA INDICADA");

struct Win {
  returnstest::Station st;
  forms::ClockScope clock{kNow};
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<returns::Regreso> w;
  forms::TextBox *number, *date, *client, *delivery, *devPor, *reason;
  forms::Grid* grid;
  QAbstractButton *choose, *zero, *save, *undo, *print, *quit;

  explicit Win(returns::Regreso::Mode mode = returns::Regreso::Mode::Direct) {
    returnstest::addOrder(st);
    st.session.portfact_ = (st.start / "port.prn").string();
    w = std::make_unique<returns::Regreso>(st.session, mode);
    QWidget& p = *w;
    number = child<forms::TextBox>(p, "txtFactura");
    date = child<forms::TextBox>(p, "txtFecha");
    client = child<forms::TextBox>(p, "txtNombre");
    delivery = child<forms::TextBox>(p, "txtEntrega");
    devPor = child<forms::TextBox>(p, "txtDevpor");
    reason = child<forms::TextBox>(p, "txtMotivo");
    grid = child<forms::Grid>(p, "grdDetalle");
    choose = child<QAbstractButton>(p, "cmdEscojer");
    zero = child<QAbstractButton>(p, "cmdCero");
    save = child<QAbstractButton>(p, "cmdGrabar");
    undo = child<QAbstractButton>(p, "cmdDeshacer");
    print = child<QAbstractButton>(p, "cmdImprimir");
    quit = child<QAbstractButton>(p, "cmdSalir");
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
  }
  ~Win() {
    w.reset();
    EXPECT_TRUE(prompter.done()) << "a message the test expected never came";
    EXPECT_TRUE(runner.done()) << "a dialog the test expected never came";
  }

  // Types the order and picks the delivery.
  void load(int64_t nument, const QString& typed = QStringLiteral("7001")) {
    enterText(number, typed);
    runner.expect("transfe3", pick(nument));
    choose->click();
    settle();
  }
  std::vector<double> cantreg() const {
    std::vector<double> r;
    for (const auto& l : w->curdped()) r.push_back(l.cantreg);
    return r;
  }
  // Enters the quantity cell of the row (the cap is checked on entry) and types over it.
  void typeQuantity(int row, const QString& q) {
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentIndex(grid->model()->index(row, grid->columnOf("cantreg")));
    settle();
    grid->model()->setData(grid->model()->index(row, grid->columnOf("cantreg")), q);
    settle();
  }
  void who(const QString& name = QStringLiteral("pedro lopez"), const QString& why = QStringLiteral("MATERIAL DAÑADO")) {
    enterText(devPor, name);
    enterText(reason, why);
  }
  void saveYes() {
    prompter.expectQuestion(kAsk, forms::Answer::Yes);
    prompter.expectNotice(kSaved, QStringLiteral("LISTO"));
    save->click();
    settle();
  }
  std::vector<Row> lines() { return st.rows("DPEDIDOS", "FACTURA", kOrder); }
  std::vector<Row> returnRows() {
    std::vector<Row> r;
    for (Row& e : st.rows("ENTREGAS", "FACTURA", kOrder))
      if (!e["NREGRESO"].str().empty()) r.push_back(e);
    return r;
  }
  int64_t counter() { return returnstest::returnCounter(st); }
};

}  // namespace

TEST(Regreso, ReturnsTheGivenQuantitiesToPendingAndRecordsTheReturnRows) {
  Win f;
  const int64_t before = f.counter();
  f.load(501);
  EXPECT_EQ(f.number->text(), "00007001");
  EXPECT_EQ(f.date->text(), "28/05/2010");
  EXPECT_EQ(f.client->text(), "FERRETERIA EL CLAVO S.A.");
  EXPECT_EQ(f.delivery->text(), "501");
  EXPECT_EQ(f.cantreg(), (std::vector<double>{20, 10, 2.5}));
  EXPECT_EQ(f.grid->model()->rowCount(), 3);
  EXPECT_FALSE(f.number->isEnabled());
  EXPECT_FALSE(f.choose->isEnabled());
  EXPECT_TRUE(f.save->isEnabled());
  EXPECT_FALSE(f.print->isEnabled());

  f.typeQuantity(0, "4");
  f.typeQuantity(1, "0");
  f.who();
  EXPECT_EQ(f.devPor->text(), "PEDRO LOPEZ");
  forms::NoticeRecorder notices;
  f.saveYes();
  EXPECT_TRUE(notices.texts().contains(QStringLiteral("GRABANDO REGRESO...")));
  EXPECT_EQ(f.counter(), before + 1);
  const std::string nregreso = model::counterText(before + 1);

  const auto lines = f.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].at("ENTREGADO").num(), 26);
  EXPECT_EQ(lines[0].at("PORENTREGA").num(), 24);
  EXPECT_EQ(lines[1].at("ENTREGADO").num(), 10) << "a line left at 0 is not touched";
  EXPECT_EQ(lines[2].at("ENTREGADO").num(), 0);
  EXPECT_EQ(lines[2].at("PORENTREGA").num(), 5);

  const auto rows = f.returnRows();
  ASSERT_EQ(rows.size(), 2u);
  const Row& r = rows[0];
  EXPECT_EQ(r.at("FACTURA").str(), kOrder);
  EXPECT_EQ(r.at("FECHA").date(), kToday);
  EXPECT_EQ(r.at("CODIGO").str(), "001-000001");
  EXPECT_EQ(r.at("CANTIDAD").num(), 4);
  EXPECT_EQ(r.at("FECHASIS").date(), kToday);
  EXPECT_EQ(r.at("HORASIS").str(), "16:20:05");
  EXPECT_EQ(r.at("USUARIO").str(), "ADMIN");
  EXPECT_EQ(r.at("ENLACE").str(), "00007001  1");
  EXPECT_EQ(r.at("EXPLICA").str(), "REG. MERC. >>DEV.POR: PEDRO LOPEZ");
  EXPECT_EQ(r.at("NUMENT").num(), 501);
  EXPECT_EQ(r.at("NREGRESO").str(), nregreso);
  EXPECT_EQ(r.at("OBSERVA").str(), "MATERIAL DAÑADO");
  EXPECT_EQ(r.at("LINEA").num(), 0);
  EXPECT_EQ(r.at("NUMNDC").str(), "");
  EXPECT_EQ(rows[1].at("ENLACE").str(), "00007001  3");
  EXPECT_EQ(rows[1].at("CANTIDAD").num(), 2.5);

  EXPECT_FALSE(f.save->isEnabled());
  EXPECT_TRUE(f.print->isEnabled());
  EXPECT_TRUE(f.grid->isEnabled()) << "the grid stays editable after the save";
  for (const char* name : {"vt_nregreso", "vt_fact", "vt_regpor", "vt_nomcli", "vt_dircli", "vt_obsgen"})
    EXPECT_TRUE(f.st.session.exists(name)) << name;
  EXPECT_EQ(f.st.session.get("vt_nregreso")->str(), nregreso);
  EXPECT_EQ(f.st.session.get("vt_nument")->num(), 501);
  EXPECT_EQ(f.st.session.get("vt_regpor")->str(), "PEDRO LOPEZ");

  // A slip printed after an edit shows the edited quantity; the stored rows keep theirs.
  f.typeQuantity(2, "1");
  f.prompter.expectQuestion(QStringLiteral("DESEA IMPRIMIR EL REGRESO DE MERCANCIA?"), forms::Answer::Yes);
  f.print->click();
  settle();
  std::ifstream in(f.st.session.portfact_, std::ios::binary);
  std::stringstream slip;
  slip << in.rdbuf();
  EXPECT_NE(slip.str().find("** REGRESO OFICIAL **"), std::string::npos);
  EXPECT_NE(slip.str().find("#Regreso: " + std::to_string(before + 1) + " "), std::string::npos);
  EXPECT_NE(slip.str().find("        1.00 UNIDAD"), std::string::npos);
  EXPECT_EQ(slip.str().find("VARILLA"), std::string::npos) << "a line with nothing returned is left off";
  EXPECT_EQ(f.returnRows()[1].at("CANTIDAD").num(), 2.5);

  // "Deshacer" clears the window; the return stays.
  f.undo->click();
  settle();
  EXPECT_TRUE(f.number->isEnabled());
  EXPECT_TRUE(f.client->text().isEmpty());
  EXPECT_FALSE(f.print->isEnabled());
  EXPECT_EQ(f.grid->model()->rowCount(), 0);
  EXPECT_EQ(f.returnRows().size(), 2u);
}

TEST(Regreso, OffersWhatRemainsOfTheDeliveryAndCapsTheQuantity) {
  Win f;
  // Earlier returns of 501 count; a return of 502 of the same line does not.
  f.st.append("ENTREGAS", {deliveryLine(501, 1, 7.5, "00000090"), deliveryLine(502, 1, 3, "00000091"),
                           deliveryLine(501, 3, 4, "00000092")});
  f.prompter.expectNotice(QStringLiteral("ATENCION...EL PRODUCTO: ( CAÑO PVC 1/2 PULGADA) TIENE UN VALOR NEGATIVO EN "
                                         "LA CANTIDAD A REGRESAR...POR FAVOR VERIFIQUE"),
                          QStringLiteral("INFORMACION"));
  f.load(501);
  EXPECT_EQ(f.cantreg(), (std::vector<double>{12.5, 10, -1.5}));

  struct Case {
    int row;
    const char* typed;
    const char* shown;  // the cap as the message rounds it; empty when accepted
    double stored;
  } const cases[] = {
      {0, "12.5", "", 12.5}, {0, "13", "13", 12.5}, {0, "3", "", 3},
      {1, "10.01", "10", 10}, {2, "0", "-2", -1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    if (*c.shown)
      f.prompter.expectError(QStringLiteral("DE ESTE PRODUCTO SOLO PUEDE REGRESAR %1 UNIDADES...").arg(c.shown),
                             QStringLiteral("POR FAVOR VERIFIQUE"));
    f.typeQuantity(c.row, c.typed);
    EXPECT_EQ(f.w->curdped()[size_t(c.row)].cantreg, c.stored);
    EXPECT_TRUE(f.prompter.done());
  }

  // "Asignar cero" lifts the negative line to 0; the others may then be given quantities and saved.
  f.prompter.expectNotice(QStringLiteral("REGISTROS ACTUALIZADOS CON VALOR DE CERO(0)"), QStringLiteral("ATENCION"));
  f.zero->click();
  settle();
  EXPECT_EQ(f.cantreg(), (std::vector<double>{0, 0, 0}));
  f.typeQuantity(1, "2");
  f.who();
  f.saveYes();
  const auto rows = f.returnRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].at("ENLACE").str(), "00007001  2");
  EXPECT_EQ(rows[3].at("CANTIDAD").num(), 2);
}

TEST(Regreso, TheSaveChecksStopTheSaveWithNothingChanged) {
  const QString negative = QStringLiteral(
      "NO SE PUEDE CONTINUAR PORQUE HAY VALORES NEGATIVOS EN LA CANTIDAD A REGRESAR...POR FAVOR VERIFIQUE");
  const QString allZero = QStringLiteral(
      "NO SE PUEDE REALIZAR EL REGRESO PORQUE TODAS LAS CANTIDADES A REGRESAR ESTAN EN CERO(0)...POR FAVOR VERIFIQUE");
  const QString names = QStringLiteral(
      "DEBE INDICAR EL NOMBRE DE LA PERSONA O CONDUCTOR QUE TRAE LA MERCANCIA O EL MOTIVO DEL REGRESO...POR FAVOR "
      "VERIFIQUE AMBOS CAMPOS");
  struct Case {
    const char* what;
    std::function<void(Win&)> setUp;
    QString refusal;  // empty: the question, answered No
  } const cases[] = {
      {"a negative line", [](Win& f) {
         f.st.append("ENTREGAS", {deliveryLine(501, 2, 11, "00000090")});
         f.prompter.expectNotice(QStringLiteral("ATENCION...EL PRODUCTO: ( VARILLA CORRUGADA 3/8) TIENE UN VALOR "
                                                "NEGATIVO EN LA CANTIDAD A REGRESAR...POR FAVOR VERIFIQUE"),
                                 QStringLiteral("INFORMACION"));
         f.load(501);
         f.who();
       }, negative},
      {"every line at 0", [](Win& f) {
         f.load(501);
         f.prompter.expectNotice(QStringLiteral("REGISTROS ACTUALIZADOS CON VALOR DE CERO(0)"), QStringLiteral("ATENCION"));
         f.zero->click();
         f.who();
       }, allZero},
      {"no name", [](Win& f) { f.load(501); enterText(f.reason, "MOTIVO"); }, names},
      {"no reason", [](Win& f) { f.load(501); enterText(f.devPor, "PEDRO"); }, names},
      {"No to the question", [](Win& f) { f.load(501); f.who(); }, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Win f;
    const int64_t before = f.counter();
    c.setUp(f);
    if (c.refusal.isEmpty())
      f.prompter.expectQuestion(kAsk, forms::Answer::No);
    else
      f.prompter.expectError(c.refusal);
    f.save->click();
    settle();
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.counter(), before);
    EXPECT_TRUE(f.returnRows().size() == (c.refusal == negative ? 1u : 0u));
    EXPECT_EQ(f.lines()[0].at("ENTREGADO").num(), 30);
    EXPECT_TRUE(f.save->isEnabled());
    if (c.refusal == names) {
      EXPECT_EQ(f.w->focusWidget(), f.devPor);
    }
  }
}

TEST(Regreso, RefusesWhatCannotBeReturnedAndLoadsNothing) {
  const QString notFound = QStringLiteral("LA FACTURA INDICADA NO EXISTE");
  const QString otherGate = QStringLiteral(
      "NO SE PUEDE PROCEDER CON EL REGRESO PORQUE LA ENTREGA INDICADA FUE PROCESADA EN LA OTRA GARITA...DEBE "
      "REALIZARLO DESDE DICHA GARITA");
  {
    SCOPED_TRACE("an order that does not exist");
    Win f;
    f.prompter.expectError(notFound);
    enterText(f.number, "7999");
    EXPECT_EQ(f.w->focusWidget(), f.number);
    EXPECT_FALSE(f.choose->isEnabled());
  }
  {
    SCOPED_TRACE("the other gatehouse, then the picker cancelled, then a delivery of no gatehouse");
    Win f;
    f.prompter.expectError(otherGate);
    f.load(503);
    EXPECT_EQ(f.grid->model()->rowCount(), 0);
    EXPECT_TRUE(f.choose->isEnabled());
    f.runner.expect("transfe3", pick(0));
    f.choose->click();
    settle();
    EXPECT_TRUE(f.delivery->text().isEmpty());
    EXPECT_EQ(f.grid->model()->rowCount(), 0);
    f.runner.expect("transfe3", pick(504));
    f.choose->click();
    settle();
    EXPECT_EQ(f.cantreg(), (std::vector<double>{1}));
  }
  {
    SCOPED_TRACE("an order without deliveries: the picker says so and stays open");
    Win f;
    f.st.append("PEDIDOS", {{{"FACTURA", Value("00007002")}, {"NOMBRE", Value("OTRO")}}});
    enterText(f.number, "7002");
    f.prompter.expectError(QStringLiteral("NO SE HAN REALIZADO ENTREGAS PARA LA FACTURA INDICADA"));
    f.runner.expect("transfe3", [](QDialog& d) {
      EXPECT_EQ(child<forms::Grid>(d, "grdEntregas")->model()->rowCount(), 0);
      child<QAbstractButton>(d, "cmdSeleccionar")->click();
    });
    f.choose->click();
    settle();
    EXPECT_TRUE(f.choose->isEnabled());
  }
}

TEST(Regreso, ADeliveryWhoseLinesWereAllTransferredAwayClosesTheWindow) {
  Win f;
  {
    auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "ENTREGAS"));
    for (t->goTop(); !t->eof(); t->skip())
      if (t->get("NUMENT").num() == 502) t->markDeleted();
  }
  f.prompter.expectError(kNoLines);
  f.load(502);
  EXPECT_FALSE(f.w->isVisible());
  EXPECT_EQ(f.w->result(), QDialog::Accepted);
}

// Another station holds the order (a delivery being registered there): the
// save waits for it, and giving up writes nothing, not even the number.
TEST(Regreso, TheOrderLinesChangeOnlyUnderTheOrdersLock) {
  Win f;
  f.load(501);
  f.who();
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char c = 'n';
    std::unique_ptr<xbase::Table> t;
    try {
      t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "PEDIDOS"));
      for (t->goTop(); !t->eof(); t->skip())
        if (t->get("FACTURA").str() == kOrder && t->lock()) c = 'y';
    } catch (...) {
      _exit(2);
    }
    if (write(held[1], &c, 1) != 1 || read(release[0], &c, 1) < 0) _exit(3);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const int64_t before = f.counter();
  f.prompter.expectQuestion(kAsk, forms::Answer::Yes);
  f.prompter.expectQuestion(QStringLiteral("DESEA INTENTAR NUEVAMENTE"), forms::Answer::No, forms::Answer::Yes,
                            QStringLiteral("REGISTRO NO SE PUDO BLOQUEAR"));
  f.save->click();
  settle();
  EXPECT_EQ(f.counter(), before);
  EXPECT_TRUE(f.returnRows().empty());
  EXPECT_EQ(f.lines()[0].at("ENTREGADO").num(), 30);
  EXPECT_TRUE(f.save->isEnabled());

  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
  f.saveYes();
  EXPECT_EQ(f.counter(), before + 1);
  EXPECT_EQ(f.returnRows().size(), 3u);
}

// Two windows on one delivery, loaded before either saves: the second may not
// return again what the first already took back.
TEST(Regreso, WhatAnotherReturnTookBackSinceTheLoadIsNotReturnedTwice) {
  Win f;
  f.load(501);
  f.who();
  f.st.append("ENTREGAS", {deliveryLine(501, 2, 4, "00000090")});
  const int64_t before = f.counter();
  f.prompter.expectQuestion(kAsk, forms::Answer::Yes);
  f.prompter.expectError(QStringLiteral("DE ESTE PRODUCTO SOLO PUEDE REGRESAR 6 UNIDADES..."),
                         QStringLiteral("POR FAVOR VERIFIQUE"));
  f.save->click();
  settle();
  EXPECT_EQ(f.counter(), before);
  EXPECT_EQ(f.returnRows().size(), 1u);
  EXPECT_EQ(f.lines()[1].at("ENTREGADO").num(), 10);
}

TEST(Regreso, IsTheAreaTheMainWindowOpens) {
  returns::registerAreas();
  returnstest::Station st;
  forms::ScriptedRunner runner;
  runner.expect("regreso", [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Regreso de Productos");
    child<QAbstractButton>(d, "cmdSalir")->click();
  });
  EXPECT_TRUE(shell::openArea("regreso", st.session, nullptr));
  EXPECT_TRUE(runner.done());
}

// The window loaded and the picker, rendered for review: both fit a
// 1024x768 screen and every label stands left of its field, on its line.
TEST(Regreso, Pictures) {
  Win f;
  f.w->resize(1024, 740);
  f.runner.expect("transfe3", [](QDialog& d) {
    EXPECT_LE(d.sizeHint().width(), 1024);
    d.show();
    settle();
    EXPECT_TRUE(forms::renderToPng(d, QString::fromStdString((returnstest::shotsFolder() / "transfe3.png").string())));
    pick(501)(d);
  });
  enterText(f.number, "7001");
  f.choose->click();
  settle();
  f.who();
  settle();
  for (QLabel* l : f.w->findChildren<QLabel*>()) {
    QWidget* b = l->buddy();
    if (!b || !l->isVisible()) continue;
    const QRect lr(l->mapTo(f.w.get(), QPoint(0, 0)), l->size());
    const QRect br(b->mapTo(f.w.get(), QPoint(0, 0)), b->size());
    EXPECT_LE(lr.right(), br.left()) << l->text().toStdString();
  }
  EXPECT_LE(f.w->minimumSizeHint().width(), 1024);
  EXPECT_LE(f.w->minimumSizeHint().height(), 740);
  EXPECT_TRUE(forms::renderToPng(*f.w, QString::fromStdString((returnstest::shotsFolder() / "regreso.png").string())));
}
