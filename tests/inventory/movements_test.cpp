// The inventory window's stock page: movements logged in KARDEX01 and added to
// the stock, the checks before a save, and two stations moving one product.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "inventory/creaprod.h"
#include "inventory/stock.h"
#include "inventory_support.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using invtest::child;
using invtest::enterText;
using invtest::settle;
using invtest::Station;
using inventory::Creaprod;
using xbase::Value;

namespace {

// The fifth of March: day first in one date text, year first in the other.
const QDateTime kNow(QDate(2010, 3, 5), QTime(9, 30, 0));

struct Window {
  Window() {
    w = std::make_unique<Creaprod>(st.session);
    w->show();
    invtest::activate(*w);
    w->showPage(Creaprod::Movements);
    settle();
  }
  ~Window() {
    if (w && w->isVisible()) w->finish();
  }
  template <class W>
  W* box(const char* name) {
    return child<W>(*w->page(Creaprod::Movements), name);
  }
  QLineEdit* line(const char* name) { return box<QLineEdit>(name); }
  QAbstractButton* button(const char* name) { return box<QAbstractButton>(name); }
  void press(const char* name) {
    forms::activate(button(name));
    settle();
  }
  double stock(const std::string& code) { return st.rows("PRODUCTO", "CODIGO", code).at(0)["EXISTEN"].num(); }

  forms::ClockScope clock{kNow};
  Station st;
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<Creaprod> w;
};

// Finds the product and fills the movement up to the explanation.
void fill(Window& win, const QString& code, const QString& quantity, const QString& supplier,
          const QString& document, const QString& explain) {
  enterText(win.line("txtCodigo"), code);
  invtest::tab(win.line("txtFecha"));
  enterText(win.line("txtCantidad"), quantity);
  if (!supplier.isEmpty()) enterText(win.line("txtNumpro"), supplier);
  enterText(win.line("txtDocumento"), document);
  invtest::typeOver(win.line("txtExplica"), explain);
}

TEST(Movements, EntriesAndOutputsLoggedAndAddedToTheStock) {
  struct Case {
    const char *code, *quantity, *supplier;
    const char *transac, *detalle;
    double cantidad;
    int64_t numpro;
    double stock;  // after the movement
  };
  // 004-000001 starts with 430, 006-000003 with 210.
  const Case cases[] = {
      {"004-000001", "-5", "", "02", "SALIDA", -5, 0, 425},
      {"004-000001", "12.5", "2", "01", "ENTRADA", 12.5, 2, 437.5},
      {"006-000003", "3", "", "01", "ENTRADA", 3, 0, 213},            // an entry without supplier
      {"006-000003", "-300", "", "02", "SALIDA", -300, 0, -87},       // below 0 is allowed
  };
  Window win;
  size_t logged = win.st.rows("KARDEX01").size();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.quantity);
    fill(win, c.code, c.quantity, c.supplier, "f-1020", "ajuste de bodega");
    EXPECT_EQ(win.box<QWidget>("txtNumpro")->isVisible(), c.cantidad > 0) << "the supplier is asked for entries only";
    if (c.numpro == 2) {
      EXPECT_EQ(win.line("txtNompro")->text(), "ACEROS PEÑAFLOR");
    }
    win.prompter.expectQuestion("DESEA GRABAR EL REGISTRO", forms::Answer::Yes);
    win.press("cmdGrabar");
    EXPECT_TRUE(win.prompter.done());
    auto rows = win.st.rows("KARDEX01");
    ASSERT_EQ(rows.size(), ++logged);
    auto& k = rows.back();
    EXPECT_EQ(k["FECHVAL"].str(), "05/03/2010");
    EXPECT_EQ(k["FECHVALN"].str(), "20100305");
    EXPECT_EQ(k["CODIGO"].str(), c.code);
    EXPECT_EQ(k["TRANSAC"].str(), c.transac);
    EXPECT_EQ(k["DETALLE"].str(), c.detalle);
    EXPECT_EQ(k["DOCUMENTO"].str(), "F-1020");
    EXPECT_EQ(k["EXPLICA"].str(), "AJUSTE DE BODEGA");
    EXPECT_DOUBLE_EQ(k["CANTIDAD"].num(), c.cantidad);
    EXPECT_EQ(k["UNIDAD"].str(), std::string(c.code) == "004-000001" ? "TUBO" : "UNIDAD");
    EXPECT_EQ(int64_t(k["NUMPRO"].num()), c.numpro);
    EXPECT_DOUBLE_EQ(win.stock(c.code), c.stock);
    // Back at the code, the page cleared for the next one.
    EXPECT_TRUE(win.line("txtCodigo")->isEnabled());
    EXPECT_EQ(win.w->focusWidget(), win.line("txtCodigo"));
    EXPECT_EQ(win.line("txtDescrip")->text(), "");
    EXPECT_EQ(win.line("txtCodigo")->text(), "") << "the last code goes too";
  }
}

TEST(Movements, TheBeginningOfACodeFindsItsFirstProduct) {
  Window win;
  enterText(win.line("txtCodigo"), "006");
  EXPECT_EQ(win.line("txtCodigo")->text(), "006-000001") << "the movement belongs to the product found";
  EXPECT_EQ(win.line("txtDescrip")->text(), "PINTURA ESMALTE BLANCO GALÓN");
  EXPECT_EQ(win.line("txtUnidad")->text(), "GALON");
  EXPECT_EQ(win.line("txtUnidad2")->text(), "GALON");
  EXPECT_EQ(win.box<forms::NumberBox>("txtExisten")->value(), 96);
  EXPECT_EQ(win.w->focusWidget(), win.line("txtFecha"));
  EXPECT_EQ(win.line("txtFecha")->text(), "05/03/2010");
  invtest::tab(win.line("txtFecha"));
  EXPECT_FALSE(win.line("txtCodigo")->isEnabled()) << "the date step closes the code";
}

TEST(Movements, RefusalsWriteNothing) {
  Window win;
  const size_t logged = win.st.rows("KARDEX01").size();

  win.prompter.expectError("EL PRODUCTO INDICADO NO EXISTE");
  enterText(win.line("txtCodigo"), "999-9");
  EXPECT_EQ(win.w->focusWidget(), win.line("txtCodigo"));
  EXPECT_EQ(win.line("txtCodigo")->selectedText(), "999-9") << "selected whole, to be typed over";
  EXPECT_FALSE(win.line("txtFecha")->isEnabled());
  EXPECT_FALSE(win.button("cmdGrabar")->isEnabled()) << "no save without a product";

  // A quantity of 0.
  enterText(win.line("txtCodigo"), "001-000002");
  invtest::tab(win.line("txtFecha"));
  invtest::tab(win.line("txtCantidad"));
  win.prompter.expectError("DEBE INDICAR LA CANTIDAD");
  win.press("cmdGrabar");
  EXPECT_EQ(win.w->focusWidget(), win.line("txtCantidad"));

  // No to the question keeps the entry.
  enterText(win.line("txtCantidad"), "7");
  win.prompter.expectQuestion("DESEA GRABAR EL REGISTRO", forms::Answer::No);
  win.press("cmdGrabar");
  EXPECT_EQ(win.box<forms::NumberBox>("txtCantidad")->value(), 7);

  // "Deshacer" goes back to the code with nothing written.
  win.press("cmdDeshacer");
  EXPECT_EQ(win.w->focusWidget(), win.line("txtCodigo"));
  EXPECT_EQ(win.line("txtCodigo")->text(), "");
  EXPECT_EQ(win.box<forms::NumberBox>("txtCantidad")->value(), 0);
  EXPECT_EQ(win.st.rows("KARDEX01").size(), logged);
  EXPECT_DOUBLE_EQ(win.stock("001-000002"), 60);
  EXPECT_TRUE(win.prompter.done());
}

TEST(Movements, AProductGoneBeforeTheSaveKeepsTheMovementLogged) {
  Window win;
  fill(win, "003-000002", "10", "", "", "");
  {
    // Another program takes the product out meanwhile.
    auto t = xbase::Table::open(xbase::Workspace::findFile(win.st.data, "PRODUCTO"));
    for (t->goTop(); !t->eof(); t->skip())
      if (t->get("CODIGO").str() == "003-000002") t->markDeleted();
  }
  const size_t logged = win.st.rows("KARDEX01").size();
  win.prompter.expectQuestion("DESEA GRABAR EL REGISTRO", forms::Answer::Yes);
  win.prompter.expectError("PRODUCTO NO ENCONTRADO");
  win.press("cmdGrabar");
  EXPECT_EQ(win.st.rows("KARDEX01").size(), logged + 1);
  EXPECT_TRUE(win.prompter.done());
}

TEST(Movements, AnEmptyCodeOpensTheProductLookup) {
  Window win;
  win.runner.expect("seekprod", [](QDialog& d) {
    enterText(child<QLineEdit>(d, "txtBusca"), "BROCHA");
    forms::activate(child<QAbstractButton>(d, "cmdSeleccionar"));
    settle();
  });
  enterText(win.line("txtCodigo"), "");
  EXPECT_TRUE(win.runner.done());
  EXPECT_EQ(win.line("txtCodigo")->text(), "006-000003");
  EXPECT_EQ(win.w->focusWidget(), win.line("txtCodigo")) << "the code waits to be left";
  EXPECT_EQ(win.st.session.get("v_cprod")->str(), "006-000003");
}

// Movements of one product saved at once at two stations both count.
TEST(Movements, TwoStationsMovingOneProductBothCount) {
  Station st;
  constexpr int kEach = 25;
  const double before = st.rows("PRODUCTO", "CODIGO", "005-000002").at(0)["EXISTEN"].num();
  const size_t logged = st.rows("KARDEX01").size();
  stationtest::runAtOnce(2, [&](int p) {
    xbase::Workspace ws;
    ws.setDefaultFolder(st.data);
    for (int i = 0; i < kEach; ++i) {
      inventory::Movement m;
      m.date = xbase::Date::fromYmd(2010, 3, 5);
      m.codigo = "005-000002";
      m.cantidad = p == 0 ? 2 : -1;
      if (!inventory::recordMovement(ws.use("KARDEX01"), ws.use("PRODUCTO"), m)) _exit(4);
    }
  });
  EXPECT_DOUBLE_EQ(st.rows("PRODUCTO", "CODIGO", "005-000002").at(0)["EXISTEN"].num(), before + kEach);
  EXPECT_EQ(st.rows("KARDEX01").size(), logged + 2 * kEach);
}

}  // namespace
