#include "orders/pedent.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "forms/clock.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "model/numbering.h"
#include "common/line_dialogs.h"
#include "orders/page_register.h"
#include "orders_support.h"
#include "shell/areas.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using orderstest::child;
using orderstest::enterText;
using orderstest::settle;
using xbase::Value;
namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::pair<std::string, Value>>>;

namespace {

const QDateTime kNow(QDate(2010, 5, 3), QTime(14, 5, 9));

// A sales line of the test invoices.
std::vector<std::pair<std::string, Value>> line(const std::string& numfac, const std::string& code,
                                                const std::string& descrip, double cantid, const std::string& unit,
                                                double factor = 1) {
  return {{"NUMFAC", Value(numfac)}, {"CODIGO", Value(code)},   {"DESCRIP", Value(descrip)},
          {"CANTID", Value(cantid)}, {"UNIDAD", Value(unit)},   {"BASE", Value(4)},
          {"ALTO", Value(8)},        {"LARG", Value(12.5)},     {"FACTOR", Value(factor)},
          {"COSTO", Value(6.1234)},  {"PRECMADE", Value(7.95)}, {"PRECSIN5", Value(7.571)}};
}

std::vector<std::pair<std::string, Value>> header(const std::string& numfac) {
  return {{"NUMFAC", Value(numfac)},        {"FECHVAL", Value("15/04/2010")},
          {"NUMCLI", Value(1005)},          {"NOMCLI", Value("BODEGA GÜEMES")},
          {"DIRCLI", Value("CALLE 50, LOCAL 3")}, {"ENT_PER", Value("SR. GÜEMES")},
          {"ENT_TEL", Value("261-5522")}};
}

// The window on a demo station with page 1 given back by "Deshacer" on page 2.
struct Window {
  orderstest::Station st;
  forms::ClockScope clock{kNow};
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<orders::Pedent> w;

  forms::TextBox *number = nullptr, *deliverTo = nullptr, *phone = nullptr, *address = nullptr;
  forms::Grid* grid = nullptr;
  QAbstractButton *insert = nullptr, *erase = nullptr, *undo = nullptr, *save = nullptr;

  void open() {
    w = std::make_unique<orders::Pedent>(st.session);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
    QWidget& p1 = *w->page(orders::Pedent::Register);
    number = child<forms::TextBox>(p1, "txtFactura");
    deliverTo = child<forms::TextBox>(p1, "txtEntregara");
    phone = child<forms::TextBox>(p1, "txtEntTel");
    address = child<forms::TextBox>(p1, "txtDireccion");
    grid = child<forms::Grid>(p1, "Grid1");
    insert = child<QAbstractButton>(p1, "cmdInsertar");
    erase = child<QAbstractButton>(p1, "cmdBorrar");
    undo = child<QAbstractButton>(p1, "cmdDeshacer");
    save = child<QAbstractButton>(p1, "cmdGrabar");
    child<QAbstractButton>(*w->page(orders::Pedent::Deliveries), "cmdDeshacer")->click();
    settle();
    w->pageFrame()->setCurrentIndex(orders::Pedent::Register);
    settle();
  }
  ~Window() {
    if (w) w->setAttribute(Qt::WA_DeleteOnClose, false);
  }

  // Types the number and leaves the box; the selection dialog, when one comes, is left to the script.
  void load(const QString& typed) { enterText(number, typed); }
  // Gets past "Entregar a:", "Tel." and "Dirección:" to "Insertar".
  void throughDelivery(const QString& deliverToText = QString()) {
    orderstest::activate(*w);
    if (!deliverToText.isNull()) enterText(deliverTo, deliverToText);
    else enterText(deliverTo, deliverTo->text());
    enterText(phone, phone->text());
    enterText(address, address->text());
  }
  void saveYes() {
    prompter.expectQuestion("DESEA GRABAR ESTE PEDIDO", forms::Answer::Yes, forms::Answer::No);
    save->click();
    settle();
  }
  QStringList column(const std::string& field) const {
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->cellText(r, field);
    return out;
  }
};

// Drivers of the dialogs.
forms::ScriptedRunner::Driver acceptSelection(std::vector<int> marks = {}, std::vector<int> unmarks = {}) {
  return [marks, unmarks](QDialog& d) {
    orderstest::activate(d);
    auto* g = child<forms::Grid>(d, "Grid1");
    g->setFocus(Qt::MouseFocusReason);
    settle();
    for (int r : marks) {
      g->setCurrentRow(r);
      QTest::keyClick(g, Qt::Key_F5);
    }
    for (int r : unmarks) {
      g->setCurrentRow(r);
      QTest::keyClick(g, Qt::Key_F6);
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

// Types a code into the line dialog, sets the quantity when given, accepts.
forms::ScriptedRunner::Driver addLine(const QString& code, double quantity = -1) {
  return [code, quantity](QDialog& d) {
    orderstest::activate(d);
    enterText(child<QWidget>(d, "txtCodigo"), code);
    if (quantity >= 0) orderstest::typeOver(child<QWidget>(d, "txtCantidad"), QString::number(quantity, 'f', 2));
    child<QAbstractButton>(d, "cmdAceptar")->click();
    settle();
  };
}

}  // namespace

TEST(Pedent, OpensOnDeliveriesWithRegistrationDisabledAndItsTablesOpen) {
  orderstest::Station st;
  st.session.tables.use("PEDIDOS").setOrder("");  // left open by another window
  orders::Pedent w(st.session);
  EXPECT_EQ(w.objectName(), "pedent");
  EXPECT_EQ(w.windowTitle(), "Pedidos y Entregas");
  EXPECT_EQ(w.pageFrame()->currentIndex(), orders::Pedent::Deliveries);
  EXPECT_FALSE(w.registerEnabled());
  EXPECT_EQ(w.pageFrame()->tabText(0), "Registrar &Pedidos Pendientes  (Facturas)");
  EXPECT_EQ(w.pageFrame()->tabText(1), "Registrar &Entregas");
  EXPECT_EQ(w.pageFrame()->tabText(2), "Recibo de Documentos (del conductor)");

  // Opened afresh with the window's tags; the product master from the central folder.
  EXPECT_EQ(w.table("PEDIDOS").order(), "PFACTURA");
  EXPECT_EQ(w.table("DPEDIDOS").order(), "DPFACTURA");
  EXPECT_EQ(w.table("VENTAS").order(), "VENTA1");
  EXPECT_EQ(w.table("DETVENTA").order(), "DEVTA4");
  EXPECT_TRUE(fs::equivalent(w.table("PRODUCTO").path().parent_path(), st.central));
  for (const char* t : {"ORDEN1", "ORDEN2", "MENTREGA", "ENTREGAS", "CARROS", "CHOFER", "MOVCARRO"})
    EXPECT_TRUE(st.session.tables.isOpen(t)) << t;

  // The work table of order lines lies in the temp folder under the name adetped holds.
  const std::string name = st.session.get("adetped")->str();
  EXPECT_EQ(name.size(), 8u);
  EXPECT_EQ(name, w.detpedName());
  EXPECT_TRUE(fs::equivalent(w.detped().path(), st.temp / (name + ".dbf")));
  EXPECT_EQ(w.detped().fields().size(), common::detpedFields().size());

}

TEST(Pedent, TheMainWindowsButtonOpensIt) {
  orderstest::Station st;
  orders::registerAreas();
  forms::ScriptedRunner runner;
  runner.expect("pedent", [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Pedidos y Entregas");
    EXPECT_TRUE(d.isModal());
    child<QAbstractButton>(d, "cmdSalir")->click();
    settle();
  });
  EXPECT_TRUE(shell::openArea("pedent", st.session, nullptr));
  EXPECT_TRUE(runner.done());
}

TEST(Pedent, DeshacerOnPageTwoOrThreeGivesPageOneBackAndItsTabPutsTheCursorInTheNumberBox) {
  for (auto page : {orders::Pedent::Deliveries, orders::Pedent::Documents}) {
    SCOPED_TRACE(page);
    orderstest::Station st;
    orders::Pedent w(st.session);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.showPage(page);
    settle();
    EXPECT_EQ(w.focusWidget(), w.page(page)->entryField());
    child<QAbstractButton>(*w.page(page), "cmdDeshacer")->click();
    settle();
    EXPECT_TRUE(w.registerEnabled());
    w.showPage(orders::Pedent::Register);
    settle();
    EXPECT_EQ(w.focusWidget(), w.page(orders::Pedent::Register)->entryField());
    w.setRegisterEnabled(false);  // a load on page 2
    EXPECT_FALSE(w.registerEnabled());
    child<QAbstractButton>(*w.page(page), "cmdSalir")->click();
    settle();
    EXPECT_FALSE(w.isVisible());
  }
}

TEST(Pedent, ANumberIsRefusedWhenRegisteredBeforeTheSalesTablesAreRead) {
  struct Case {
    const char* typed;
    const char* stored;
    QString message;
  };
  const Case cases[] = {
      {"1001", "00001001", orders::kAlreadyRegistered},  // registered by the demo
      {"9999", "00009999", orders::kAlreadyRegistered},  // registered, and in no sales table
      {"o777", "O0000777", orders::kAlreadyRegistered},
      {"4242", "00004242", "LA FACTURA INDICADA NO EXISTE"},
      {"", "00000000", "LA FACTURA INDICADA NO EXISTE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Window f;
    f.st.append("PEDIDOS", {{{"FACTURA", Value("00009999")}}, {{"FACTURA", Value("O0000777")}}});
    f.open();
    f.prompter.expectError(c.message);
    f.load(c.typed);
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.number->text(), "");  // cleared
    EXPECT_EQ(f.w->focusWidget(), f.number);
    EXPECT_TRUE(f.number->isEnabled());
    EXPECT_FALSE(f.deliverTo->isEnabled());
    EXPECT_FALSE(f.insert->isEnabled());
    EXPECT_EQ(f.grid->model()->rowCount(), 0);
  }
}

TEST(Pedent, TheSelectionDialogKeepsTheUnmarkedLinesOrDropsEverythingWhenCancelled) {
  struct Case {
    const char* what;
    std::vector<int> marks, unmarks;
    bool cancel;
    QStringList codes;  // left in the grid
  };
  // 00001005 holds 003-000001, 003-000002 and 003-000003.
  const Case cases[] = {
      {"nothing marked", {}, {}, false, {"003-000001", "003-000002", "003-000003"}},
      {"F6 takes a mark back", {0, 2}, {2}, false, {"003-000002", "003-000003"}},
      {"every line marked", {0, 1, 2}, {}, false, {}},
      {"cancelled", {0}, {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window f;
    f.open();
    f.runner.expect("cargafac", c.cancel ? cancelDialog() : acceptSelection(c.marks, c.unmarks));
    f.load("1005");
    EXPECT_TRUE(f.runner.done());
    EXPECT_EQ(f.column("CODIGO"), c.codes);
    EXPECT_EQ(f.number->text(), "00001005");  // the stored form stays in the box
    if (c.cancel) {
      EXPECT_EQ(f.w->focusWidget(), f.number);
      EXPECT_TRUE(f.number->isEnabled());
      EXPECT_FALSE(f.deliverTo->isEnabled());
      continue;
    }
    EXPECT_FALSE(f.number->isEnabled());
    EXPECT_EQ(f.w->focusWidget(), f.deliverTo);
    EXPECT_EQ(f.deliverTo->text(), "BODEGA GÜEMES") << "ent_per of the demo's invoice";
    EXPECT_EQ(f.save->isEnabled(), !c.codes.isEmpty());
    EXPECT_FALSE(f.insert->isEnabled());  // until "Dirección:" is left
    f.throughDelivery();
    EXPECT_TRUE(f.insert->isEnabled());
    EXPECT_EQ(f.w->focusWidget(), f.insert);
  }
}

TEST(Pedent, EveryLineMarkedThenOneAddedByHandSavesItWithFactorZeroAndNoMinimumUnit) {
  Window f;
  f.open();
  f.runner.expect("cargafac", acceptSelection({0, 1, 2}));
  f.load("1005");
  EXPECT_FALSE(f.save->isEnabled());
  f.throughDelivery();
  f.runner.expect("insertar", addLine("3-2", 12));
  f.insert->click();
  settle();
  EXPECT_TRUE(f.runner.done());
  EXPECT_TRUE(f.save->isEnabled());
  EXPECT_EQ(f.column("CODIGO"), QStringList{"003-000002"});
  EXPECT_EQ(f.st.session.get("vr_numfac")->str(), "00001005");
  f.saveYes();

  auto lines = f.st.rows("DPEDIDOS", "FACTURA", "00001005");
  ASSERT_EQ(lines.size(), 1u);
  auto& l = lines[0];
  EXPECT_EQ(l["LINEA"], Value(1));
  EXPECT_EQ(l["CODIGO"], Value("003-000002"));
  EXPECT_EQ(l["DESPROD"], Value("REGLA DE PINO 1X4X12'"));
  EXPECT_EQ(l["CANTIDAD"], Value(12.0));
  EXPECT_EQ(l["PORENTREGA"], Value(12.0));
  EXPECT_EQ(l["ENTREGADO"], Value(0.0));
  EXPECT_EQ(l["UNIDAD"], Value("UNIDAD"));
  EXPECT_EQ(l["ENLACE"], Value("00001005  1"));
  EXPECT_EQ(l["FACTOR"], Value(0.0));
  EXPECT_EQ(l["UNIMIN"], Value(""));
  for (const char* zero : {"BASE", "ALTO", "LARG", "COSTO", "PRECMADE", "PRECSIN5"}) EXPECT_EQ(l[zero], Value(0.0)) << zero;
}

TEST(Pedent, ADocumentWithoutLinesIsRegisteredThroughInsertar) {
  Window f;
  f.st.append("VENTAS", {header("00002000")});
  f.open();
  f.prompter.expectError("LA FACTURA NO TIENE DETALLE");
  f.load("2000");
  EXPECT_TRUE(f.prompter.done());
  EXPECT_TRUE(f.insert->isEnabled());
  EXPECT_FALSE(f.save->isEnabled());
  EXPECT_EQ(f.w->focusWidget(), f.deliverTo);

  // A code the document does not carry is refused and nothing is added.
  f.runner.expect("insertar", [&f](QDialog& d) {
    orderstest::activate(d);
    f.prompter.expectError("ESTE PRODUCTO NO FUE FACTURADO EN LA FACTURA INDICADA");
    enterText(child<QWidget>(d, "txtCodigo"), "1-1");
    EXPECT_EQ(d.focusWidget(), child<QWidget>(d, "txtCodigo"));
    child<QAbstractButton>(d, "cmdCancelar")->click();
  });
  f.insert->click();
  settle();
  EXPECT_FALSE(f.save->isEnabled());
  EXPECT_FALSE(f.erase->isEnabled());

  // The sales station writes the lines after the header: the dialog reads them as they stand now.
  f.st.append("DETVENTA", {line("00002000", "001-000001", "CEMENTO GRIS SACO 42.5 KG", 40, "SACO"),
                           line("00002000", "002-000001", "VARILLA CORRUGADA 3/8\" X 30'", 25, "UNIDAD")});
  f.runner.expect("insertar", addLine("1-1")).expect("insertar", addLine("2-1", 20));
  f.insert->click();
  settle();
  f.insert->click();
  settle();
  EXPECT_EQ(f.column("CODIGO"), (QStringList{"001-000001", "002-000001"}));
  EXPECT_EQ(f.column("CANTID"), (QStringList{"40.00", "20.00"}));
  f.saveYes();

  auto head = f.st.rows("PEDIDOS", "FACTURA", "00002000");
  ASSERT_EQ(head.size(), 1u);
  EXPECT_EQ(head[0]["NOMBRE"], Value("BODEGA GÜEMES"));
  auto lines = f.st.rows("DPEDIDOS", "FACTURA", "00002000");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["ENLACE"], Value("00002000  1"));
  EXPECT_EQ(lines[1]["ENLACE"], Value("00002000  2"));
  EXPECT_EQ(lines[1]["CANTIDAD"], Value(20.0));
  EXPECT_EQ(lines[1]["DESPROD"], Value("VARILLA CORRUGADA 3/8\" X 30'"));
}

TEST(Pedent, FiveLinesSavedAfterDeletingTheSecondOfSixAreNumberedOneToFive) {
  Window f;
  f.st.append("VENTAS", {header("00003000")});
  // Written out of code order: the window takes them in tag order (number, then code).
  f.st.append("DETVENTA", {line("00003000", "007-000099", "ARTICULO SIN MAESTRO", 6, "UNIDAD", 1),
                           line("00003000", "005-000002", "TOMACORRIENTE DOBLE", 5, "CAJA", 10),
                           line("00003000", "003-000001", "PLYWOOD 3/4\" 4X8", 4, "HOJA"),
                           line("00003000", "002-000003", "ALAMBRE DE AMARRE", 3, "LIBRA", 0.5),
                           line("00003000", "001-000002", "ARENA LAVADA", 2, "M3"),
                           line("00003000", "001-000001", "CEMENTO GRIS SACO 42.5 KG", 1, "SACO")});
  f.open();
  f.runner.expect("cargafac", acceptSelection());
  f.load("3000");
  EXPECT_EQ(f.column("CODIGO"), (QStringList{"001-000001", "001-000002", "002-000003", "003-000001",
                                             "005-000002", "007-000099"}));
  f.throughDelivery("ing. pérez");
  EXPECT_EQ(f.deliverTo->text(), "ING. PÉREZ");

  orderstest::activate(*f.w);
  f.grid->setFocus(Qt::MouseFocusReason);
  settle();
  f.grid->setCurrentRow(1);
  EXPECT_TRUE(f.erase->isEnabled());
  f.prompter.expectQuestion("DESEA ELIMINAR LA LINEA SELECCIONADA", forms::Answer::Yes);
  f.erase->click();
  settle();
  EXPECT_EQ(f.grid->model()->rowCount(), 5);
  EXPECT_FALSE(f.erase->isEnabled());
  EXPECT_EQ(f.w->focusWidget(), f.insert);

  forms::NoticeRecorder notices;
  f.saveYes();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(notices.texts(), QStringList{"Grabando Pedido..."});
  EXPECT_TRUE(forms::Notice::showing().isEmpty());

  auto head = f.st.rows("PEDIDOS", "FACTURA", "00003000");
  ASSERT_EQ(head.size(), 1u);
  auto& h = head[0];
  EXPECT_EQ(h["FECHA"], Value(xbase::Date::fromYmd(2010, 4, 15)));
  EXPECT_EQ(h["NOMBRE"], Value("BODEGA GÜEMES"));
  EXPECT_EQ(h["NUMCLI"], Value(1005));
  EXPECT_EQ(h["ENTREGARA"], Value("ING. PÉREZ"));
  EXPECT_EQ(h["ENT_TEL"], Value("261-5522"));
  EXPECT_EQ(h["DIRECCION"], Value("CALLE 50, LOCAL 3"));
  EXPECT_EQ(h["FECHASIS"], Value(xbase::Date::fromYmd(2010, 5, 3)));
  EXPECT_EQ(h["HORASIS"], Value("14:05:09"));
  EXPECT_EQ(h["ENTREGA"], Value(""));

  struct Want {
    const char* code;
    const char* descrip;
    double qty;
    const char* unit;
    double factor;
    const char* unimin;
  };
  const Want want[] = {
      {"001-000001", "CEMENTO GRIS SACO 42.5 KG", 1, "SACO", 1, "SACO"},
      {"002-000003", "ALAMBRE DE AMARRE", 3, "LIBRA", 0.5, "LIBRA"},
      {"003-000001", "PLYWOOD 3/4\" 4X8", 4, "HOJA", 1, "HOJA"},
      {"005-000002", "TOMACORRIENTE DOBLE", 5, "CAJA", 10, "UNIDAD"},
      {"007-000099", "ARTICULO SIN MAESTRO", 6, "UNIDAD", 1, ""},  // not in the product master
  };
  auto lines = f.st.rows("DPEDIDOS", "FACTURA", "00003000");
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    auto& l = lines[i];
    EXPECT_EQ(l["LINEA"], Value(int(i + 1)));
    EXPECT_EQ(l["ENLACE"], Value("00003000  " + std::to_string(i + 1)));
    EXPECT_EQ(l["CODIGO"], Value(want[i].code));
    EXPECT_EQ(l["DESPROD"], Value(want[i].descrip));
    EXPECT_EQ(l["CANTIDAD"], Value(want[i].qty));
    EXPECT_EQ(l["ENTREGADO"], Value(0.0));
    EXPECT_EQ(l["PORENTREGA"], Value(want[i].qty));
    EXPECT_EQ(l["UNIDAD"], Value(want[i].unit));
    EXPECT_EQ(l["FACTOR"], Value(want[i].factor));
    EXPECT_EQ(l["UNIMIN"], Value(want[i].unimin));
    EXPECT_EQ(l["BASE"], Value(4.0));
    EXPECT_EQ(l["ALTO"], Value(8.0));
    EXPECT_EQ(l["LARG"], Value(12.5));
    EXPECT_EQ(l["COSTO"], Value(6.1234));
    EXPECT_EQ(l["PRECMADE"], Value(7.95));
    EXPECT_EQ(l["PRECSIN5"], Value(7.571));
  }

  // Back to idle, ready for the next document.
  EXPECT_EQ(f.number->text(), "");
  EXPECT_TRUE(f.number->isEnabled());
  EXPECT_EQ(f.grid->model()->rowCount(), 0);
  EXPECT_EQ(common::rowCount(f.w->detped()), 0);
}

TEST(Pedent, SavingAsksFirstAndNoWritesNothing) {
  Window f;
  f.open();
  f.runner.expect("cargafac", acceptSelection());
  f.load("1006");
  f.prompter.expectQuestion("DESEA GRABAR ESTE PEDIDO", forms::Answer::No, forms::Answer::No);
  f.save->click();
  settle();
  EXPECT_TRUE(f.st.rows("PEDIDOS", "FACTURA", "00001006").empty());
  EXPECT_EQ(f.grid->model()->rowCount(), 3);
  // Deshacer drops what was prepared.
  f.undo->click();
  settle();
  EXPECT_EQ(f.grid->model()->rowCount(), 0);
  EXPECT_TRUE(f.number->isEnabled());
  EXPECT_EQ(f.number->text(), "");
  EXPECT_TRUE(f.st.rows("DPEDIDOS", "FACTURA", "00001006").empty());
}

TEST(Pedent, ANumberRegisteredByAnotherStationSinceTheLoadIsRefusedAtTheSave) {
  Window f;
  f.open();
  f.runner.expect("cargafac", acceptSelection());
  f.load("1006");
  // Another station registers it meanwhile, under the same lock.
  {
    auto other = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "PEDIDOS"));
    model::NumberLock lock(*other);
    other->append({{"FACTURA", Value("00001006")}, {"NOMBRE", Value("OTRA GARITA")}});
  }
  f.prompter.expectQuestion("DESEA GRABAR ESTE PEDIDO", forms::Answer::Yes, forms::Answer::No)
      .expectError(orders::kAlreadyRegistered);
  f.save->click();
  settle();
  EXPECT_TRUE(f.prompter.done());
  auto head = f.st.rows("PEDIDOS", "FACTURA", "00001006");
  ASSERT_EQ(head.size(), 1u);
  EXPECT_EQ(head[0]["NOMBRE"], Value("OTRA GARITA"));
  EXPECT_TRUE(f.st.rows("DPEDIDOS", "FACTURA", "00001006").empty());
  EXPECT_EQ(f.number->text(), "");
}

TEST(Pedent, MoreThan999LinesAreRefusedAtTheSaveBeforeAnythingIsWritten) {
  Window f;
  f.open();
  f.runner.expect("cargafac", acceptSelection());
  f.load("1006");
  xbase::Table& work = f.w->detped();
  for (int i = 0; i < 997; ++i) work.append({{"CODIGO", Value("001-000001")}, {"CANTID", Value(1)}});
  ASSERT_EQ(common::rowCount(work), 1000);
  f.prompter.expectError(orders::kTooManyLines);
  f.save->click();
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_TRUE(f.st.rows("PEDIDOS", "FACTURA", "00001006").empty());
  EXPECT_TRUE(f.st.rows("DPEDIDOS", "FACTURA", "00001006").empty());
  // One line fewer is the most an order holds: line 999 gets its link key.
  work.goBottom();
  work.markDeleted();
  f.saveYes();
  auto lines = f.st.rows("DPEDIDOS", "FACTURA", "00001006");
  ASSERT_EQ(lines.size(), 999u);
  EXPECT_EQ(lines[998]["ENLACE"], Value("00001006999"));
  EXPECT_EQ(lines[122]["ENLACE"], Value("00001006123"));
}

TEST(Pedent, DeliverToMustBeGivenBeforeTheAddress) {
  Window f;
  f.open();
  f.runner.expect("cargafac", acceptSelection());
  f.load("1006");
  orderstest::activate(*f.w);
  f.deliverTo->clear();
  enterText(f.deliverTo, "");
  f.prompter.expectError("POR FAVOR INDIQUE A QUIEN SE VA A ENTREGAR EL MATERIAL");
  enterText(f.phone, f.phone->text());
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.w->focusWidget(), f.deliverTo);
}

TEST(LineDialog, CodesAreRewrittenAndLookedUpAmongTheDocumentsOwnLines) {
  struct Case {
    const char* number;
    const char* typed;
    const char* shown;   // in "Código" afterwards
    QString message;     // empty: found, the line's values shown
    const char* descrip;
  };
  const Case cases[] = {
      {"00004000", "5-7", "005-000007", {}, "INTERRUPTOR DOBLE"},
      {"00004000", " 05-0007", "005-000007", {}, "INTERRUPTOR DOBLE"},
      {"00004000", "999", "999", {}, "SERVICIO DE GRUA"},
      {"00004000", "5-", "005-000000", "ESTE PRODUCTO NO FUE FACTURADO EN LA FACTURA INDICADA", ""},
      {"00004000", "1234-7", "1234-7", common::kCodeTooLong, ""},
      {"00004000", "5-1234567", "5-1234567", common::kCodeTooLong, ""},
      {"00004000", "3-1", "003-000001", "ESTE PRODUCTO NO FUE FACTURADO EN LA FACTURA INDICADA", ""},
      // An order's lines are its own, in ORDEN2; the demo's O0000201 carries 003-000001.
      {"O0000201", "3-1", "003-000001", {}, "PLYWOOD 3/4\" 4X8"},
      {"O0000201", "5-7", "005-000007", "ESTE PRODUCTO NO FUE FACTURADO EN LA FACTURA INDICADA", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    orderstest::Station st;
    st.append("DETVENTA", {line("00004000", "005-000007", "INTERRUPTOR DOBLE", 9, "UNIDAD"),
                           line("00004000", "999", "SERVICIO DE GRUA", 1, "SERVICIO")});
    orders::Pedent w(st.session);  // opens the tables
    forms::ScriptedPrompter prompter;
    if (!c.message.isEmpty()) prompter.expectError(c.message);
    common::LineDialog d(st.session, c.number, w.detped());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* code = child<forms::TextBox>(d, "txtCodigo");
    enterText(code, c.typed);
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(code->text(), c.shown);
    auto* accept = child<QAbstractButton>(d, "cmdAceptar");
    if (c.message.isEmpty()) {
      EXPECT_EQ(child<forms::TextBox>(d, "txtDescrip")->text(), c.descrip);
      EXPECT_TRUE(accept->isEnabled());
      EXPECT_EQ(d.focusWidget(), accept);
    } else {
      EXPECT_FALSE(accept->isEnabled());
      EXPECT_EQ(d.focusWidget(), code);
    }
    d.finish();
  }
}

TEST(LineDialog, ACodeOnThreeLinesOpensThePickerWhoseCancelGoesBackToTheCode) {
  orderstest::Station st;
  st.append("DETVENTA", {line("00004000", "001-000001", "CEMENTO GRIS SACO 42.5 KG", 10, "SACO"),
                         line("00004000", "001-000001", "CEMENTO GRIS (SEGUNDO PEDIDO)", 20, "SACO"),
                         line("00004000", "001-000001", "CEMENTO GRIS (BOLSA SUELTA)", 30, "BOLSA")});
  orders::Pedent w(st.session);
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  QStringList picked;
  auto pick = [&picked](int row) {
    return [&picked, row](QDialog& d) {
      auto* g = child<forms::Grid>(d, "Grid1");
      for (int r = 0; r < g->model()->rowCount(); ++r) picked << g->cellText(r, "DESCR");
      if (row < 0) {
        child<QAbstractButton>(d, "cmdCancelar")->click();
      } else {
        g->setCurrentRow(row);
        child<QAbstractButton>(d, "cmdAceptar")->click();
      }
      settle();
    };
  };
  runner.expect("selline", pick(-1)).expect("selline", pick(1));
  common::LineDialog d(st.session, "00004000", w.detped());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  auto* code = child<forms::TextBox>(d, "txtCodigo");
  enterText(code, "1-1");
  EXPECT_EQ(picked.size(), 3);
  EXPECT_EQ(d.focusWidget(), code);
  EXPECT_FALSE(child<QAbstractButton>(d, "cmdAceptar")->isEnabled());

  orderstest::activate(d);
  enterText(code, "1-1");
  EXPECT_TRUE(runner.done());
  EXPECT_EQ(picked.mid(3), (QStringList{"CEMENTO GRIS SACO 42.5 KG", "CEMENTO GRIS (SEGUNDO PEDIDO)",
                                        "CEMENTO GRIS (BOLSA SUELTA)"}));
  EXPECT_EQ(child<forms::TextBox>(d, "txtDescrip")->text(), "CEMENTO GRIS (SEGUNDO PEDIDO)");
  EXPECT_EQ(child<forms::NumberBox>(d, "txtCantidad")->value(), 20.0);
  EXPECT_EQ(child<forms::TextBox>(d, "txtUnidad")->text(), "SACO");

  // The quantity may be changed; 0 is refused.
  orderstest::activate(d);
  prompter.expectError("DEBE INDICAR LA CANTIDAD DEL PEDIDO");
  orderstest::typeOver(child<QWidget>(d, "txtCantidad"), "0");
  child<QAbstractButton>(d, "cmdAceptar")->click();
  settle();
  EXPECT_TRUE(prompter.done());
  EXPECT_EQ(common::rowCount(w.detped()), 0);
  EXPECT_TRUE(d.isVisible());
  orderstest::typeOver(child<QWidget>(d, "txtCantidad"), "15");
  child<QAbstractButton>(d, "cmdAceptar")->click();
  settle();
  EXPECT_TRUE(d.appended());
  xbase::Table& t = w.detped();
  t.goTop();
  EXPECT_EQ(t.get("CANTID"), Value(15.0));
  EXPECT_EQ(t.get("DESCRIP").str().substr(0, 29), "CEMENTO GRIS (SEGUNDO PEDIDO)");
}

TEST(LineDialog, AnEmptyCodeOpensTheProductLookupWhoseAnswerGoesIntoTheCode) {
  orderstest::Station st;
  orders::Pedent w(st.session);
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  runner.expect("seekprod", [](QDialog& d) {
    orderstest::activate(d);
    enterText(child<QWidget>(d, "txtBusca"), "PLYWOOD");
    child<QAbstractButton>(d, "cmdSeleccionar")->click();
    settle();
  });
  common::LineDialog d(st.session, "00001005", w.detped());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  auto* code = child<forms::TextBox>(d, "txtCodigo");
  enterText(code, "");
  EXPECT_TRUE(runner.done());
  EXPECT_EQ(code->text(), "003-000001");
  EXPECT_EQ(st.session.get("v_cprod")->str().substr(0, 10), "003-000001");
  EXPECT_EQ(d.focusWidget(), code);
  code->clear();
  child<QAbstractButton>(d, "cmdCancelar")->click();  // leaving for "Cancelar" neither searches nor asks
  settle();
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(d.appended());
  EXPECT_EQ(common::rowCount(w.detped()), 0);
}

TEST(Pedent, PicturesOfThePageAndItsDialogs) {
  Window f;
  f.st.append("DETVENTA", {line("00001005", "003-000002", "REGLA DE PINO 1X4X12' (CEPILLADA)", 40, "UNIDAD")});
  f.open();
  const fs::path shots = orderstest::shotsFolder();
  auto shot = [&shots](QWidget& w, const char* name) {
    settle();
    EXPECT_TRUE(forms::renderToPng(w, QString::fromStdString((shots / name).string()))) << name;
  };
  f.runner.expect("cargafac", [&](QDialog& d) {
    orderstest::activate(d);
    auto* g = child<forms::Grid>(d, "Grid1");
    g->setFocus(Qt::MouseFocusReason);
    settle();
    g->setCurrentRow(2);
    QTest::keyClick(g, Qt::Key_F5);
    shot(d, "cargafac.png");
    child<QAbstractButton>(d, "cmdAceptar")->click();
  });
  f.load("1005");
  EXPECT_EQ(f.grid->model()->rowCount(), 3);
  f.throughDelivery();
  f.runner.expect("insertar", [&](QDialog& d) {
    orderstest::activate(d);
    shot(d, "insertar-empty.png");
    enterText(child<QWidget>(d, "txtCodigo"), "3-2");
    shot(d, "insertar.png");
    child<QAbstractButton>(d, "cmdAceptar")->click();
  });
  f.runner.expect("selline", [&](QDialog& d) {
    shot(d, "selline.png");
    child<forms::Grid>(d, "Grid1")->setCurrentRow(1);
    child<QAbstractButton>(d, "cmdAceptar")->click();
  });
  f.insert->click();
  settle();
  EXPECT_TRUE(f.runner.done());
  EXPECT_EQ(f.column("CODIGO"), (QStringList{"003-000001", "003-000002", "003-000003", "003-000002"}));
  orderstest::activate(*f.w);
  f.grid->setFocus(Qt::MouseFocusReason);
  f.grid->setCurrentRow(2);
  shot(*f.w, "pedent.png");
  // Usable on a 1024 x 768 screen.
  EXPECT_LE(f.w->frameGeometry().width(), 1024);
  EXPECT_LE(f.w->frameGeometry().height(), 768);
  EXPECT_LE(f.w->minimumSizeHint().width(), 1024);
  EXPECT_LE(f.w->minimumSizeHint().height(), 740);
}
