#include "requests/ordenped.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <memory>
#include <set>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "common/work_tables.h"
#include "requests/consopedido.h"
#include "requests/opedidos.h"
#include "requests/requests.h"
#include "requests_support.h"
#include "shell/areas.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using reqtest::child;
using reqtest::enterText;
using reqtest::settle;
using xbase::Date;
using xbase::Value;
namespace fs = std::filesystem;

namespace {

const QDateTime kOpened(QDate(2010, 5, 3), QTime(17, 40, 0));
const QDateTime kSaved(QDate(2010, 5, 4), QTime(9, 30, 15));

reqtest::NewRow header(const std::string& numfac) {
  return {{"NUMFAC", Value(numfac)},      {"FECHVAL", Value("15/04/2010")},
          {"NUMCLI", Value(1005)},        {"NOMCLI", Value("MATERIALES GÜEMES, S.A.")},
          {"DIRCLI", Value("VÍA TRANSÍSTMICA, LOCAL 7")}, {"ENT_PER", Value("SR. GÜEMES")}};
}

reqtest::NewRow line(const std::string& numfac, const std::string& code, const std::string& descrip, double cantid,
                     const std::string& unit) {
  return {{"NUMFAC", Value(numfac)}, {"CODIGO", Value(code)},   {"DESCRIP", Value(descrip)},
          {"CANTID", Value(cantid)}, {"UNIDAD", Value(unit)},   {"BASE", Value(4)},
          {"ALTO", Value(8)},        {"LARG", Value(12.5)},     {"FACTOR", Value(1.25)},
          {"COSTO", Value(6.1234)},  {"PRECMADE", Value(7.95)}, {"PRECSIN5", Value(7.571)}};
}

// The invoice 00003000 of three lines; the second product is not in the product master.
void stockInvoice(reqtest::Station& st) {
  st.append(st.data, "VENTAS", {header("00003000")});
  st.append(st.data, "DETVENTA",
            {line("00003000", "003-000001", "PLYWOOD 3/4\" 4X8", 25, "HOJA"),
             line("00003000", "009-000777", "TORNILLO ESPECIAL", 300, "CAJA"),
             line("00003000", "003-000003", "CAOBA CEPILLADA 2X6X10'", 150, "PIE")});
  // A department whose code is not its place in the list.
  st.append(st.central, "DEPTOS", {{{"CODIGO", Value(40)}, {"NOMBRE", Value("BODEGA CENTRAL")}}});
}

forms::ScriptedRunner::Driver acceptSelection(std::vector<int> marks = {}) {
  return [marks](QDialog& d) {
    reqtest::activate(d);
    auto* g = child<forms::Grid>(d, "Grid1");
    g->setFocus(Qt::MouseFocusReason);
    settle();
    for (int r : marks) {
      g->setCurrentRow(r);
      QTest::keyClick(g, Qt::Key_F5);
    }
    child<QAbstractButton>(d, "cmdAceptar")->click();
    settle();
  };
}

forms::ScriptedRunner::Driver cancelDialog() {
  return [](QDialog& d) {
    child<QAbstractButton>(d, "cmdCancelar")->click();
    settle();
  };
}

forms::ScriptedRunner::Driver addLine(const QString& code, double quantity) {
  return [code, quantity](QDialog& d) {
    reqtest::activate(d);
    enterText(child<QWidget>(d, "txtCodigo"), code);
    reqtest::typeOver(child<QWidget>(d, "txtCantidad"), QString::number(quantity, 'f', 2));
    child<QAbstractButton>(d, "cmdAceptar")->click();
    settle();
  };
}

// Types the quantity into `entregar2` and accepts, or cancels.
forms::ScriptedRunner::Driver quantity(const QString& typed, bool accept = true) {
  return [typed, accept](QDialog& d) {
    reqtest::activate(d);
    EXPECT_EQ(child<QWidget>(d, "lblMensaje")->property("text").toString(), "Mensaje");
    reqtest::typeOver(child<QWidget>(d, "txtCantidad"), typed);
    child<QAbstractButton>(d, accept ? "cmdAceptar" : "cmdCancelar")->click();
    settle();
  };
}

struct Window {
  reqtest::Station st;
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<requests::OrderRequestWindow> w;
  forms::TextBox *number = nullptr, *deliverTo = nullptr, *remark = nullptr, *clientName = nullptr;
  forms::NumberBox* nop = nullptr;
  forms::DateBox *requestDate = nullptr, *invoiceDate = nullptr;
  forms::Picker* department = nullptr;
  forms::Grid* grid = nullptr;
  QAbstractButton *insert = nullptr, *erase = nullptr, *correct = nullptr, *save = nullptr, *undo = nullptr,
                  *print = nullptr, *query = nullptr, *quit = nullptr;

  explicit Window(bool stocked = true) {
    if (stocked) stockInvoice(st);
  }
  ~Window() { forms::Clock::reset(); }

  void open() {
    forms::Clock::set(kOpened);
    w = std::make_unique<requests::OrderRequestWindow>(st.session);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
    number = child<forms::TextBox>(*w, "txtFactura");
    deliverTo = child<forms::TextBox>(*w, "txtEntregara");
    remark = child<forms::TextBox>(*w, "txtObserva");
    clientName = child<forms::TextBox>(*w, "txtNomcli");
    nop = child<forms::NumberBox>(*w, "txtNoped");
    requestDate = child<forms::DateBox>(*w, "txtFechaop");
    invoiceDate = child<forms::DateBox>(*w, "txtFecha");
    department = child<forms::Picker>(*w, "cboDepto");
    grid = child<forms::Grid>(*w, "Grid1");
    insert = child<QAbstractButton>(*w, "cmdInsertar");
    erase = child<QAbstractButton>(*w, "cmdBorrar");
    correct = child<QAbstractButton>(*w, "cmdCorregir");
    save = child<QAbstractButton>(*w, "cmdGrabar");
    undo = child<QAbstractButton>(*w, "cmdDeshacer");
    print = child<QAbstractButton>(*w, "cmdImprimir");
    query = child<QAbstractButton>(*w, "cmdConsultar");
    quit = child<QAbstractButton>(*w, "cmdSalir");
  }
  void load(const QString& typed) { enterText(number, typed); }
  void focusGrid(int row) {
    reqtest::activate(*w);
    grid->setFocus(Qt::MouseFocusReason);
    settle();
    grid->setCurrentRow(row);
  }
  // Past the deliver-to box to "Insertar".
  void deliverToText(const QString& s) {
    reqtest::activate(*w);
    enterText(deliverTo, s);
  }
  void saveYes() {
    prompter.expectQuestion("DESEA GRABAR ESTA ORDEN DE PEDIDO", forms::Answer::Yes, forms::Answer::No);
    save->click();
    settle();
  }
  QStringList column(const std::string& field) const {
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->cellText(r, field);
    return out;
  }
  std::vector<reqtest::Row> heads() { return st.rows(st.central, "OPEDIDOS"); }
  std::vector<reqtest::Row> lines() { return st.rows(st.central, "DOPEDIDOS"); }
};

TEST(Ordenped, OpensItsTablesAndWaitsForANumberShowingTheNextRequestNumber) {
  Window f;
  f.st.setNoped(12);
  f.st.session.tables.open(xbase::Workspace::localPath(f.st.session.datapath_), "MENTREGA");
  f.st.session.tables.open(xbase::Workspace::localPath(f.st.session.datapath_), "PRODUCTO");  // the local one
  f.open();
  EXPECT_EQ(f.w->windowTitle(), "ORDEN DE PEDIDO");
  EXPECT_TRUE(f.w->isModal());
  xbase::Workspace& ws = f.st.session.tables;
  EXPECT_FALSE(ws.isOpen("MENTREGA"));
  for (const char* t : {"OPEDIDOS", "DOPEDIDOS", "PRODUCTO", "DEPTOS"})
    EXPECT_TRUE(fs::equivalent(ws.find(t)->path().parent_path(), f.st.central)) << t;
  EXPECT_EQ(ws.find("OPEDIDOS")->order(), "PFACTURA");
  EXPECT_EQ(ws.find("DOPEDIDOS")->order(), "DPFACTURA");
  EXPECT_EQ(ws.find("VENTAS")->order(), "VENTA1");
  EXPECT_TRUE(ws.isOpen("NUMEROS") && ws.isOpen("ORDEN1") && ws.isOpen("ORDEN2") && ws.isOpen("DETVENTA"));

  const std::string name = f.st.session.get("adetoped")->str();
  EXPECT_EQ(name, f.w->workName());
  EXPECT_EQ(name.size(), 8u);
  EXPECT_TRUE(fs::equivalent(f.w->work().path(), f.st.temp / (name + ".dbf")));

  EXPECT_EQ(f.nop->value(), 13);
  EXPECT_EQ(f.st.noped(), 12) << "showing the number reserves nothing";
  EXPECT_EQ(f.department->currentIndex(), 0);
  EXPECT_EQ(f.department->name(), "COMPRAS");
  EXPECT_EQ(f.department->count(), 6);
  EXPECT_EQ(f.w->focusWidget(), f.number);
  EXPECT_EQ(f.requestDate->date(), Date::fromYmd(2010, 5, 3));
  for (QAbstractButton* b : {f.insert, f.erase, f.correct, f.save}) EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  for (QAbstractButton* b : {f.undo, f.print, f.query, f.quit}) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  EXPECT_FALSE(f.deliverTo->isEnabled());
}

TEST(Ordenped, TheMainWindowsButtonOpensIt) {
  reqtest::Station st;
  requests::registerAreas();
  forms::ScriptedRunner runner;
  runner.expect("ordenped", [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "ORDEN DE PEDIDO");
    child<QAbstractButton>(d, "cmdSalir")->click();
    settle();
  });
  EXPECT_TRUE(shell::openArea("ordenped", st.session, nullptr));
  EXPECT_TRUE(runner.done());
}

TEST(Ordenped, SavesTheKeptLinesUnderTheCounterAsItStandsAtTheSave) {
  Window f;
  f.st.setNoped(12);
  f.open();
  f.runner.expect("cargafac", acceptSelection({1}));
  f.load("3000");
  EXPECT_TRUE(f.runner.done());
  EXPECT_EQ(f.number->text(), "00003000");
  EXPECT_FALSE(f.number->isEnabled());
  EXPECT_EQ(f.w->focusWidget(), f.remark);
  EXPECT_EQ(f.clientName->text(), "MATERIALES GÜEMES, S.A.");
  EXPECT_EQ(f.invoiceDate->date(), Date::fromYmd(2010, 4, 15));
  EXPECT_EQ(f.deliverTo->text(), "") << "the document's deliver-to person is not taken";
  EXPECT_EQ(f.column("CODIGO"), (QStringList{"003-000001", "003-000003"}));
  EXPECT_TRUE(f.save->isEnabled());
  EXPECT_FALSE(f.correct->isEnabled());

  reqtest::enterText(f.remark, "urgente para obra");
  f.department->setCurrentIndex(5);  // BODEGA CENTRAL, code 40
  f.deliverToText("juan pérez");
  EXPECT_EQ(f.w->focusWidget(), f.insert);
  EXPECT_TRUE(f.insert->isEnabled());

  // Another station of the installation saves a request meanwhile, on another day.
  f.st.setNoped(20);
  forms::Clock::set(kSaved);
  forms::NoticeRecorder notices;
  f.saveYes();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(notices.texts(), QStringList{"Grabando Orden de Pedido..."});

  EXPECT_EQ(f.st.noped(), 21);
  EXPECT_EQ(f.nop->value(), 13) << "the number on show stays";
  EXPECT_EQ(f.w->vr_nop(), "00000021");
  EXPECT_EQ(f.st.session.get("vr_nop")->str(), "00000021");
  auto heads = f.heads();
  ASSERT_EQ(heads.size(), 1u);
  auto& h = heads[0];
  EXPECT_EQ(h["NOPED"], Value("00000021"));
  EXPECT_EQ(h["FECHAOP"], Value(Date::fromYmd(2010, 5, 3))) << "the day the invoice box got the focus";
  EXPECT_EQ(h["FACTURA"], Value("00003000"));
  EXPECT_EQ(h["FECHA"], Value(Date::fromYmd(2010, 4, 15)));
  EXPECT_EQ(h["NOMBRE"], Value("MATERIALES GÜEMES, S.A."));
  EXPECT_EQ(h["NUMCLI"], Value(1005.0));
  EXPECT_EQ(h["ENTREGARA"], Value("JUAN PÉREZ"));
  EXPECT_EQ(h["DIRECCION"], Value("VÍA TRANSÍSTMICA, LOCAL 7"));
  EXPECT_EQ(h["FECHASIS"], Value(Date::fromYmd(2010, 5, 4)));
  EXPECT_EQ(h["HORASIS"], Value("09:30:15"));
  EXPECT_EQ(h["DEPTO"], Value(40.0)) << "the code the entry carries, not its place";
  EXPECT_EQ(h["OBSERVA"], Value("URGENTE PARA OBRA"));
  EXPECT_EQ(h["USUARIO"], Value("ADMIN"));
  EXPECT_EQ(h["ESTATUS"], Value("P"));
  EXPECT_EQ(h["NUM_EMP"], Value(double(f.st.session.vp_nemp)));
  EXPECT_TRUE(h["FTERMPED"].date().empty());
  EXPECT_EQ(h["OBSESTAT"].str(), "");

  auto lines = f.lines();
  ASSERT_EQ(lines.size(), 2u);
  const char* codes[] = {"003-000001", "003-000003"};
  const double qty[] = {25, 150};
  const char* unimin[] = {"HOJA", "PIE"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto& l = lines[i];
    EXPECT_EQ(l["NOPED"], Value("00000021"));
    EXPECT_EQ(l["FACTURA"], Value("00003000"));
    EXPECT_EQ(l["LINEA"], Value(double(i + 1)));
    EXPECT_EQ(l["CODIGO"], Value(codes[i]));
    EXPECT_EQ(l["CANTIDAD"], Value(qty[i]));
    EXPECT_EQ(l["PORENTREGA"], Value(qty[i]));
    EXPECT_EQ(l["ENTREGADO"], Value(0.0));
    EXPECT_EQ(l["ENLACE"], Value("00003000  " + std::to_string(i + 1)));
    EXPECT_EQ(l["BASE"], Value(4.0));
    EXPECT_EQ(l["LARG"], Value(12.5));
    EXPECT_EQ(l["FACTOR"], Value(1.25));
    EXPECT_EQ(l["COSTO"], Value(6.1234));
    EXPECT_EQ(l["PRECSIN5"], Value(7.571));
    EXPECT_EQ(l["UNIMIN"], Value(unimin[i]));
    EXPECT_EQ(l["SOLICITADO"], Value("N"));
    EXPECT_EQ(l["NUM_EMP"], Value(double(f.st.session.vp_nemp)));
    EXPECT_EQ(l["NOMPROV"], Value(""));
  }
  EXPECT_EQ(lines[0]["DESPROD"], Value("PLYWOOD 3/4\" 4X8"));

  // The saved request stays on show with its line buttons off.
  for (QAbstractButton* b : {f.insert, f.erase, f.correct, f.save}) EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  EXPECT_EQ(f.column("CODIGO").size(), 2);

  // "Deshacer" waits for a number again, showing the counter as it now stands.
  f.undo->click();
  settle();
  EXPECT_TRUE(f.number->isEnabled());
  EXPECT_EQ(f.number->text(), "");
  EXPECT_EQ(f.w->focusWidget(), f.number);
  EXPECT_EQ(f.grid->model()->rowCount(), 0);
  EXPECT_EQ(f.nop->value(), 22);
}

TEST(Ordenped, RefusedOrDeclinedSavesStoreNothing) {
  enum class Step { UnknownInvoice, NoDeliverTo, AnsweredNo };
  for (Step step : {Step::UnknownInvoice, Step::NoDeliverTo, Step::AnsweredNo}) {
    SCOPED_TRACE(int(step));
    Window f;
    f.open();
    if (step == Step::UnknownInvoice) {
      f.prompter.expectError("LA FACTURA INDICADA NO EXISTE");
      f.load("4242");
      EXPECT_EQ(f.number->text(), "");
      EXPECT_TRUE(f.number->isEnabled());
      EXPECT_EQ(f.w->focusWidget(), f.number);
    } else {
      f.runner.expect("cargafac", acceptSelection());
      f.load("3000");
      if (step == Step::NoDeliverTo) {
        f.prompter.expectError(requests::kNoDeliverTo);
        f.save->click();
        settle();
        EXPECT_EQ(f.w->focusWidget(), f.deliverTo);
      } else {
        f.deliverToText("ANA");
        f.prompter.expectQuestion("DESEA GRABAR ESTA ORDEN DE PEDIDO", forms::Answer::No, forms::Answer::No);
        f.save->click();
        settle();
        EXPECT_TRUE(f.save->isEnabled());
      }
    }
    EXPECT_TRUE(f.prompter.done());
    EXPECT_TRUE(f.heads().empty());
    EXPECT_TRUE(f.lines().empty());
    EXPECT_EQ(f.st.noped(), 0);
  }
}

TEST(Ordenped, LinesDroppedInTheSelectionOrMissingAreMadeUpWithInsertar) {
  enum class Start { Cancelled, EveryLineMarked, InvoiceWithoutLines };
  for (Start start : {Start::Cancelled, Start::EveryLineMarked, Start::InvoiceWithoutLines}) {
    SCOPED_TRACE(int(start));
    Window f;
    f.st.append(f.st.data, "VENTAS", {header("00003001")});
    f.open();
    if (start == Start::Cancelled) {
      f.runner.expect("cargafac", cancelDialog());
      f.load("3000");
      EXPECT_TRUE(f.runner.done());
      EXPECT_EQ(f.grid->model()->rowCount(), 0);
      EXPECT_EQ(common::rowCount(f.w->work()), 0);
      EXPECT_EQ(f.w->focusWidget(), f.number);
      EXPECT_TRUE(f.number->isEnabled());
      EXPECT_EQ(f.clientName->text(), "") << "the header is cleared";
      EXPECT_FALSE(f.deliverTo->isEnabled());
      continue;
    }
    if (start == Start::EveryLineMarked) {
      f.runner.expect("cargafac", acceptSelection({0, 1, 2}));
      f.load("3000");
      EXPECT_FALSE(f.insert->isEnabled());
    } else {
      f.prompter.expectError("LA FACTURA NO TIENE DETALLE");
      f.load("3001");
      EXPECT_TRUE(f.insert->isEnabled());
    }
    EXPECT_TRUE(f.prompter.done());
    EXPECT_FALSE(f.save->isEnabled());
    EXPECT_EQ(f.w->focusWidget(), f.remark);
    f.deliverToText("ANA");
    ASSERT_TRUE(f.insert->isEnabled());
    // The sales station writes the lines after the header; the line dialog takes them from there.
    f.st.append(f.st.data, "DETVENTA", {line("00003001", "003-000003", "CAOBA CEPILLADA 2X6X10'", 150, "PIE")});
    f.runner.expect("insertar", addLine("3-3", 12));
    f.insert->click();
    settle();
    EXPECT_TRUE(f.runner.done());
    EXPECT_EQ(f.st.session.get("vr_numfac")->str(), f.number->text().toStdString());
    EXPECT_TRUE(f.save->isEnabled());
    f.saveYes();
    auto lines = f.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["CODIGO"], Value("003-000003"));
    EXPECT_EQ(lines[0]["CANTIDAD"], Value(12.0));
    EXPECT_EQ(lines[0]["BASE"], Value(0.0));
    EXPECT_EQ(lines[0]["UNIMIN"], Value("")) << "a line added by hand has no minimum unit";
  }
}

TEST(Ordenped, CorregirTakesAnyQuantityAboveZeroAndBorrarAsksFirst) {
  struct Case {
    const char* typed;
    bool accept;
    const char* shown;  // the second line's quantity after
  };
  const Case cases[] = {
      {"12.5", true, "12.50"},
      {"9999", true, "9999.00"},  // above the 300 invoiced
      {"0", true, "300.00"},
      {"12", false, "300.00"},     // cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Window f;
    f.open();
    f.runner.expect("cargafac", acceptSelection());
    f.load("3000");
    f.focusGrid(1);
    ASSERT_TRUE(f.correct->isEnabled());
    f.runner.expect("entregar2", quantity(c.typed, c.accept));
    f.correct->click();
    settle();
    EXPECT_TRUE(f.runner.done());
    EXPECT_EQ(f.grid->cellText(1, "CANTID"), c.shown);
    EXPECT_EQ(f.grid->cellText(0, "CANTID"), "25.00");
    EXPECT_EQ(f.w->focusWidget(), f.grid);
  }

  Window f;
  f.open();
  f.runner.expect("cargafac", acceptSelection());
  f.load("3000");
  f.focusGrid(1);
  f.prompter.expectQuestion("DESEA ELIMINAR LA LINEA SELECCIONADA", forms::Answer::No);
  f.erase->click();
  settle();
  EXPECT_EQ(f.column("CODIGO").size(), 3);
  f.focusGrid(1);
  f.prompter.expectQuestion("DESEA ELIMINAR LA LINEA SELECCIONADA", forms::Answer::Yes);
  f.erase->click();
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.column("CODIGO"), (QStringList{"003-000001", "003-000003"}));
  EXPECT_FALSE(f.erase->isEnabled());
  EXPECT_TRUE(f.insert->isEnabled());
  EXPECT_EQ(f.w->focusWidget(), f.insert);
  EXPECT_TRUE(f.save->isEnabled());
}

TEST(Ordenped, TwoRequestsOfOneInvoiceArePrintedAndLookedUpTogether) {
  Window f;
  f.open();
  // Printing before any request of the invoice has nothing to print.
  stationtest::ReportRecorder reports;
  reqtest::typeOver(f.number, "3000");
  f.prompter.expectError("NO HAY DETALLE QUE IMPRIMIR");
  forms::activate(f.print);
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.number->text(), "00003000") << "the typed number normalised";
  EXPECT_TRUE(reports.printed.empty());

  f.number->clear();
  f.runner.expect("cargafac", acceptSelection({2}));
  f.load("3000");
  f.deliverToText("ANA");
  f.saveYes();
  // After the save the deliver-to box still leads to "Insertar": a further request of the invoice.
  f.deliverToText("LUIS");
  f.runner.expect("insertar", addLine("3-3", 7));
  f.insert->click();
  settle();
  f.saveYes();
  EXPECT_TRUE(f.runner.done());
  auto heads = f.heads();
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0]["NOPED"], Value("00000001"));
  EXPECT_EQ(heads[1]["NOPED"], Value("00000002"));
  EXPECT_EQ(heads[1]["ENTREGARA"], Value("LUIS"));
  EXPECT_EQ(f.lines().size(), 5u) << "two lines, then those two and the one added";

  f.prompter.expectQuestion(QString::fromUtf8("¿DESEA UNA VISTA PRELIMINAR?"), forms::Answer::Yes);
  f.print->click();
  settle();
  EXPECT_TRUE(f.prompter.done());
  ASSERT_EQ(reports.printed.size(), 1u);
  EXPECT_EQ(reports.printed[0].out, common::Output::Preview);
  EXPECT_EQ(reports.printed[0].layout(), "rpoPedido");
  EXPECT_EQ(reports.printed[0].count("003-000001"), 2u);
  EXPECT_EQ(reports.printed[0].count("003-000003"), 1u);
  EXPECT_EQ(reports.printed[0].count("009-000777"), 2u);
  for (const char* s : {"00003000", "00000002", "LUIS", "MATERIALES GÜEMES, S.A.", "15/04/2010", "03/05/2010",
                        "COMPRAS", "1005", "VÍA TRANSÍSTMICA, LOCAL 7", "7.00", "PIE"})
    EXPECT_TRUE(reports.printed[0].has(s)) << s;

  // The query shows the first request's header and the lines of both.
  f.runner.expect("consopedido", [&](QDialog& d) {
    reqtest::activate(d);
    auto* box = child<forms::TextBox>(d, "txtFactura");
    enterText(box, "3000");
    EXPECT_EQ(box->text(), "00003000");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(d.focusWidget(), child<QWidget>(d, "cmdOtra"));
    EXPECT_EQ(child<forms::TextBox>(d, "txtNoped")->text(), "00000001");
    EXPECT_EQ(child<forms::TextBox>(d, "txtEntregara")->text(), "ANA");
    EXPECT_EQ(child<forms::TextBox>(d, "txtDepto")->text(), "COMPRAS");
    EXPECT_EQ(child<forms::Grid>(d, "Grid1")->model()->rowCount(), 5);
    f.prompter.expectQuestion("DESEA UNA VISTA PRELIMINAR", forms::Answer::No);
    child<QAbstractButton>(d, "cmdImprimir")->click();
    settle();
    child<QAbstractButton>(d, "cmdOtra")->click();
    settle();
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->text(), "");
    child<QAbstractButton>(d, "cmdSalir")->click();
    settle();
  });
  f.query->click();
  settle();
  EXPECT_TRUE(f.runner.done());
  EXPECT_TRUE(f.prompter.done());
  ASSERT_EQ(reports.printed.size(), 2u);
  EXPECT_EQ(reports.printed[1].out, common::Output::Printer);
  EXPECT_TRUE(reports.printed[1].has("00000001"));
  EXPECT_TRUE(reports.printed[1].has("ANA"));
  EXPECT_EQ(reports.printed[1].count("003-000001"), 2u);
}

TEST(Consopedido, ReportsAnInvoiceWithoutRequestsADepartmentGoneAndARequestWithoutLines) {
  reqtest::Station st;
  st.append(st.central, "OPEDIDOS",
            {{{"NOPED", Value("00000007")}, {"FACTURA", Value("00001005")}, {"DEPTO", Value(99)},
              {"ENTREGARA", Value("ANA")}, {"NUM_EMP", Value(1)}},
             {{"NOPED", Value("00000008")}, {"FACTURA", Value("00001006")}, {"DEPTO", Value(2)},
              {"NUM_EMP", Value(2)}}});
  st.append(st.central, "DOPEDIDOS",
            {{{"NOPED", Value("00000007")}, {"FACTURA", Value("00001005")}, {"LINEA", Value(1)},
              {"CODIGO", Value("003-000001")}, {"CANTIDAD", Value(4)}}});
  struct Case {
    const char* typed;
    QStringList errors;
    bool boxEnabled;
    int lines;
    const char* department;
  };
  const Case cases[] = {
      {"4242", {requests::kNoRequest}, true, 0, ""},
      {"1005", {requests::kNoDepartment}, false, 1, ""},
      {"1006", {requests::kNoLines}, true, 0, "ALMACÉN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    forms::ScriptedPrompter prompter;
    for (const QString& e : c.errors) prompter.expectError(e);
    requests::RequestQuery q(st.session);
    q.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&q));
    settle();
    auto* box = child<forms::TextBox>(q, "txtFactura");
    enterText(box, c.typed);
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(box->isEnabled(), c.boxEnabled);
    EXPECT_EQ(child<forms::Grid>(q, "Grid1")->model()->rowCount(), c.lines);
    EXPECT_EQ(child<forms::TextBox>(q, "txtDepto")->text(), QString::fromUtf8(c.department));
    if (c.errors[0] == requests::kNoRequest) {
      EXPECT_EQ(box->text(), "");
      EXPECT_EQ(q.focusWidget(), box);
    }
  }
}

TEST(OrderRequestNumbers, TwoStationsSavingAtOnceNeverStoreTheSameNumber) {
  reqtest::Station s;
  constexpr int kEach = 25;
  stationtest::runAtOnce(2, [&](int p) {
    xbase::Workspace ws;
    xbase::Table& numeros = ws.open(s.data, "NUMEROS");
    xbase::Table& heads = ws.open(s.central, "OPEDIDOS");
    xbase::Table& lines = ws.open(s.central, "DOPEDIDOS");
    auto work = common::makeWorkTable(s.temp, common::detpedFields());
    work.table->append({{"CODIGO", Value("003-000001")}, {"CANTID", Value(1)}});
    requests::RequestHeader h;
    h.factura = "0000300" + std::to_string(p);
    h.num_emp = 1;
    for (int i = 0; i < kEach; ++i)
      requests::saveRequest(numeros, heads, lines, *work.table, h, Date::fromYmd(2010, 5, 3), "10:00:00");
  });
  std::set<std::string> numbers;
  for (auto& h : s.rows(s.central, "OPEDIDOS")) numbers.insert(h["NOPED"].str());
  EXPECT_EQ(numbers.size(), size_t(2 * kEach));
  EXPECT_EQ(s.noped(), 2 * kEach);
  for (auto& l : s.rows(s.central, "DOPEDIDOS")) EXPECT_TRUE(numbers.count(l["NOPED"].str()));
}

}  // namespace
