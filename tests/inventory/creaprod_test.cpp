// The inventory window's products and categories pages, driven as the user
// would: new products numbered within their category, changes, the search,
// "Deshacer", new categories and renames; and two stations numbering at once.
#include "inventory/creaprod.h"

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>
#include <memory>
#include <set>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "inventory/entry_page.h"
#include "inventory/inventory.h"
#include "inventory/stock.h"
#include "inventory_support.h"
#include "shell/areas.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using invtest::child;
using invtest::enterText;
using invtest::settle;
using invtest::Station;
using inventory::Creaprod;
using inventory::EntryPage;
using xbase::Value;

namespace {

struct Window {
  explicit Window(Station::Kind kind = Station::Kind::Demo) : st(kind) {
    w = std::make_unique<Creaprod>(st.session);
    w->show();
    invtest::activate(*w);
  }
  ~Window() {
    if (w && w->isVisible()) w->finish();
  }
  EntryPage* page(Creaprod::Page p) {
    w->showPage(p);
    settle();
    return static_cast<EntryPage*>(w->page(p));
  }
  template <class W>
  W* on(Creaprod::Page p, const char* name) {
    return child<W>(*w->page(p), name);
  }
  // The product boxes as shown.
  QString text(const char* box) { return on<QLineEdit>(Creaprod::Products, box)->text(); }

  Station st;
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<Creaprod> w;
};

// Starts a new product and chooses a category by name, leaving its list.
void newProduct(Window& win, const QString& descrip, const QString& category, const QString& unit = "SACO") {
  EntryPage* p = win.page(Creaprod::Products);
  p->newButton()->activate();
  settle();
  enterText(win.on<QLineEdit>(Creaprod::Products, "txtDescrip"), descrip);
  auto* names = win.on<forms::Picker>(Creaprod::Products, "cboCategoria");
  ASSERT_TRUE(names->hasFocus());
  names->setCurrentIndex(names->findText(category));
  invtest::tab(names);
  enterText(win.on<QLineEdit>(Creaprod::Products, "txtUnidad"), unit);
  enterText(win.on<QLineEdit>(Creaprod::Products, "txtCosto"), "12.5");
  enterText(win.on<QLineEdit>(Creaprod::Products, "txtPrecio1"), "19.95");
}

int64_t sequence(Station& st, const std::string& codcat) {
  auto rows = st.rows("CATEGOR", "CODCAT", codcat);
  return rows.empty() ? -1 : int64_t(rows[0]["SECUENCIA"].num());
}

TEST(Products, NewProductsNumberedWithinTheirCategory) {
  Window win;
  EntryPage* p = win.page(Creaprod::Products);
  EXPECT_EQ(p->list()->model()->headerData(0, Qt::Horizontal).toString(), "LISTA DE PRODUCTOS");
  EXPECT_EQ(win.w->windowTitle(), "Inventario");
  EXPECT_EQ(sequence(win.st, "004"), 4);

  newProduct(win, "tubo pvc 3/4\"", "PLOMERÍA");
  EXPECT_EQ(p->bannerBox()->text(), "Nuevo Producto");
  EXPECT_TRUE(p->bannerBox()->isVisible());
  EXPECT_EQ(win.text("txtCodigo"), "004-000005") << "proposed on leaving the category";
  EXPECT_EQ(win.on<forms::Picker>(Creaprod::Products, "cboCodcat")->currentText(), "004");
  EXPECT_TRUE(p->saveButton()->isEnabled());
  EXPECT_FALSE(p->exitButton()->isEnabled());
  EXPECT_FALSE(p->list()->isEnabled());

  // No keeps the entry and takes no number.
  win.prompter.expectQuestion("DESEA AGREGAR ESTE PRODUCTO", forms::Answer::No);
  p->saveButton()->activate();
  settle();
  EXPECT_EQ(p->mode(), EntryPage::Mode::New);
  EXPECT_EQ(sequence(win.st, "004"), 4);

  win.prompter.expectQuestion("DESEA AGREGAR ESTE PRODUCTO", forms::Answer::Yes);
  p->saveButton()->activate();
  settle();
  auto stored = win.st.rows("PRODUCTO", "CODIGO", "004-000005");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["DESCRIP"].str(), "TUBO PVC 3/4\"");
  EXPECT_EQ(stored[0]["CODCAT"].str(), "004");
  EXPECT_EQ(stored[0]["UNIVTA1"].str(), "SACO");
  EXPECT_DOUBLE_EQ(stored[0]["CTOPROM"].num(), 12.5);
  EXPECT_DOUBLE_EQ(stored[0]["PRECIO11"].num(), 19.95);
  EXPECT_DOUBLE_EQ(stored[0]["EXISTEN"].num(), 0);
  EXPECT_EQ(stored[0]["ESTADO"].str(), "ACTIVO");
  EXPECT_EQ(sequence(win.st, "004"), 5);
  EXPECT_EQ(p->mode(), EntryPage::Mode::Resting);
  EXPECT_FALSE(p->bannerBox()->isVisible());
  EXPECT_TRUE(p->list()->isEnabled());
  EXPECT_EQ(p->list()->cellText(p->list()->currentRow(), "DESCRIP"), "TUBO PVC 3/4\"") << "the list stands on it";
  EXPECT_FALSE(win.on<QLineEdit>(Creaprod::Products, "txtDescrip")->isEnabled());

  // The next one of the same category follows; no field is checked.
  newProduct(win, "", "PLOMERÍA", "");
  win.prompter.expectQuestion("DESEA AGREGAR ESTE PRODUCTO", forms::Answer::Yes);
  p->saveButton()->activate();
  settle();
  EXPECT_EQ(win.st.rows("PRODUCTO", "CODIGO", "004-000006").size(), 1u);
  EXPECT_EQ(sequence(win.st, "004"), 6);
  EXPECT_TRUE(win.prompter.done());
}

TEST(Products, ChangeKeepsCodeCategoryAndStock) {
  Window win;
  EntryPage* p = win.page(Creaprod::Products);
  // "ALAMBRE DE AMARRE" comes first by description.
  EXPECT_EQ(win.text("txtCodigo"), "002-000003");
  p->changeButton()->activate();
  settle();
  EXPECT_EQ(p->bannerBox()->text(), "Modificar Producto");
  EXPECT_FALSE(win.on<QLineEdit>(Creaprod::Products, "txtCodigo")->isEnabled());
  EXPECT_FALSE(win.on<QWidget>(Creaprod::Products, "cboCategoria")->isEnabled());
  EXPECT_FALSE(win.on<QWidget>(Creaprod::Products, "txtExisten")->isEnabled());
  EXPECT_TRUE(p->saveButton()->isEnabled());
  enterText(win.on<QLineEdit>(Creaprod::Products, "txtDescrip"), "alambre negro");
  enterText(win.on<QLineEdit>(Creaprod::Products, "txtPrecio3"), "3.1");
  p->saveButton()->activate();
  settle();
  auto stored = win.st.rows("PRODUCTO", "CODIGO", "002-000003");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["DESCRIP"].str(), "ALAMBRE NEGRO");
  EXPECT_DOUBLE_EQ(stored[0]["PRECIO13"].num(), 3.1);
  EXPECT_EQ(stored[0]["CODCAT"].str(), "002");
  EXPECT_DOUBLE_EQ(stored[0]["EXISTEN"].num(), 900);
  EXPECT_EQ(sequence(win.st, "002"), 4);
  EXPECT_EQ(p->mode(), EntryPage::Mode::Resting);
  EXPECT_TRUE(win.prompter.shown().empty()) << "a change asks nothing";
}

TEST(Products, UndoWritesNothingAndEmptiesTheBoxes) {
  Window win;
  EntryPage* p = win.page(Creaprod::Products);
  const size_t before = win.st.rows("PRODUCTO").size();
  newProduct(win, "CLAVO 2\"", "ACERO Y VARILLAS");
  p->undoButton()->activate();
  settle();
  EXPECT_EQ(win.st.rows("PRODUCTO").size(), before);
  EXPECT_EQ(sequence(win.st, "002"), 4);
  EXPECT_EQ(win.text("txtCodigo"), "");
  EXPECT_EQ(win.text("txtDescrip"), "");
  EXPECT_EQ(win.text("txtCosto"), "0.00");
  EXPECT_FALSE(p->bannerBox()->isVisible());
  for (QWidget* b : {static_cast<QWidget*>(p->newButton()), static_cast<QWidget*>(p->findButton()),
                     static_cast<QWidget*>(p->changeButton()), static_cast<QWidget*>(p->exitButton()),
                     static_cast<QWidget*>(p->list())})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_FALSE(p->saveButton()->isEnabled());
  EXPECT_FALSE(p->undoButton()->isEnabled());
  EXPECT_EQ(win.w->focusWidget(), p->list());
}

TEST(Products, SearchGoesToTheFirstDescriptionFromTheText) {
  struct Case {
    const char* typed;
    const char* descrip;
  };
  const Case cases[] = {
      {"PINTURA", "PINTURA DE AGUA MARFIL CUBETA"},  // begins two descriptions: the first
      {"  CODO ", "CODO PVC 1/2\" X 90 GRADOS"},      // blanks trimmed
      {"CAR", "CEMENTO GRIS SACO 42.5 KG"},       // between two: the next one
      {"ZZZ", "VARILLA CORRUGADA 3/8\" X 30'"},      // after every one: the last
  };
  Window win;
  EntryPage* p = win.page(Creaprod::Products);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    p->findButton()->activate();
    settle();
    EXPECT_TRUE(p->searchBox()->isVisible());
    EXPECT_FALSE(p->newButton()->isEnabled());
    EXPECT_FALSE(p->changeButton()->isEnabled());
    enterText(p->searchBox(), c.typed);
    EXPECT_FALSE(p->searchBox()->isVisible());
    EXPECT_FALSE(p->cancelButton()->isVisible());
    EXPECT_TRUE(p->newButton()->isEnabled());
    EXPECT_EQ(p->list()->cellText(p->list()->currentRow(), "DESCRIP"), c.descrip);
    EXPECT_EQ(win.text("txtDescrip"), c.descrip) << "the boxes show it";
  }
}

TEST(Products, NewProductNeedsACategory) {
  Window win(Station::Kind::Empty);
  EntryPage* p = win.page(Creaprod::Products);
  EXPECT_FALSE(p->changeButton()->isEnabled()) << "nothing to change in an empty list";
  win.prompter.expectError("DEBE CREAR PRIMERO UNA CATEGORIA DE PRODUCTOS");
  p->newButton()->activate();
  settle();
  EXPECT_EQ(p->mode(), EntryPage::Mode::Resting);
  EXPECT_TRUE(win.prompter.done());
}

TEST(Categories, CodesFollowTheHighestAndProductsStartAtOne) {
  Window win(Station::Kind::Empty);
  EntryPage* c = win.page(Creaprod::Categories);
  EXPECT_EQ(c->list()->model()->headerData(0, Qt::Horizontal).toString(), "GATEGORIAS");
  auto* code = win.on<QLineEdit>(Creaprod::Categories, "txtCodcat");
  auto* name = win.on<QLineEdit>(Creaprod::Categories, "txtNomcat");

  c->newButton()->activate();
  settle();
  EXPECT_EQ(code->text(), "001") << "the first category of an empty table";
  EXPECT_EQ(c->bannerBox()->text(), "Nueva Categoría");
  EXPECT_FALSE(code->isEnabled());
  EXPECT_TRUE(c->saveButton()->isEnabled()) << "entering the name enables it";
  invtest::typeOver(name, "herramientas");
  win.prompter.expectQuestion("DESEA AGREGAR ESTA CATEGORIA DE PRODUCTOS", forms::Answer::Yes);
  c->saveButton()->activate();
  settle();
  auto rows = win.st.rows("CATEGOR");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["CODCAT"].str(), "001");
  EXPECT_EQ(rows[0]["NOMCAT"].str(), "HERRAMIENTAS");
  EXPECT_EQ(rows[0]["SECUENCIA"].num(), 0);

  // Codes go on from the highest one, not the last added.
  win.st.append("CATEGOR", {{{"CODCAT", Value("009")}, {"NOMCAT", Value("ANTIGUA")}, {"SECUENCIA", Value(0)}},
                            {{"CODCAT", Value("004")}, {"NOMCAT", Value("OTRA")}, {"SECUENCIA", Value(0)}}});
  c->newButton()->activate();
  settle();
  EXPECT_EQ(code->text(), "010");
  invtest::typeOver(name, "JARDIN");
  win.prompter.expectQuestion("DESEA AGREGAR ESTA CATEGORIA DE PRODUCTOS", forms::Answer::Yes);
  c->saveButton()->activate();
  settle();
  EXPECT_EQ(win.st.rows("CATEGOR", "CODCAT", "010").size(), 1u);
  EXPECT_EQ(c->list()->cellText(c->list()->currentRow(), "NOMCAT"), "JARDIN");

  // The products page lists it at once, and its first product is number 1.
  newProduct(win, "PALA", "JARDIN");
  EXPECT_EQ(win.text("txtCodigo"), "010-000001");
  win.prompter.expectQuestion("DESEA AGREGAR ESTE PRODUCTO", forms::Answer::Yes);
  win.page(Creaprod::Products)->saveButton()->activate();
  settle();
  EXPECT_EQ(win.st.rows("PRODUCTO", "CODIGO", "010-000001").size(), 1u);
  EXPECT_TRUE(win.prompter.done());
}

TEST(Categories, RenameKeepsCodeAndCounter) {
  Window win;
  EntryPage* c = win.page(Creaprod::Categories);
  // By name, "ACERO Y VARILLAS" first.
  c->changeButton()->activate();
  settle();
  EXPECT_EQ(c->bannerBox()->text(), "Modificar Categoría");
  EXPECT_EQ(win.on<QLineEdit>(Creaprod::Categories, "txtCodcat")->text(), "002");
  enterText(win.on<QLineEdit>(Creaprod::Categories, "txtNomcat"), "ACEROS");
  c->saveButton()->activate();
  settle();
  auto rows = win.st.rows("CATEGOR", "CODCAT", "002");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["NOMCAT"].str(), "ACEROS");
  EXPECT_EQ(rows[0]["SECUENCIA"].num(), 4);
  EXPECT_EQ(win.st.rows("CATEGOR").size(), 6u);
  auto* names = win.on<forms::Picker>(Creaprod::Products, "cboCategoria");
  win.page(Creaprod::Products);
  EXPECT_GE(names->findText("ACEROS"), 0) << "the products page lists the new name";
}

TEST(Creaprod, ClosingClosesEveryOpenTableAndTheAreaOpensIt) {
  Window win;
  win.st.session.tables.use("CLIENTES");
  EXPECT_EQ(win.st.session.get("gl_Nuevo")->logical(), false);
  win.w->showPage(Creaprod::Movements);
  settle();
  child<QAbstractButton>(*win.w->page(Creaprod::Movements), "cmdSalir")->click();
  settle();
  EXPECT_FALSE(win.w->isVisible());
  EXPECT_FALSE(win.st.session.tables.isOpen("CLIENTES"));
  EXPECT_FALSE(win.st.session.tables.isOpen("PRODUCTO"));

  inventory::registerAreas();
  ASSERT_TRUE(shell::hasArea("creaprod"));
  bool ran = false;
  win.runner.expect("FRMINVE", [&](QDialog& d) {
    ran = true;
    EXPECT_EQ(static_cast<QTabWidget*>(d.findChild<QTabWidget*>("pf1"))->count(), 4);
    static_cast<forms::Window&>(d).finish();
  });
  EXPECT_TRUE(shell::openArea("creaprod", win.st.session, nullptr));
  EXPECT_TRUE(ran);
}

// Two stations adding products to one category and categories at the same
// time never obtain the same code.
TEST(Numbering, TwoStationsNeverShareACode) {
  Station st(Station::Kind::Demo);
  constexpr int kEach = 30;
  stationtest::runAtOnce(2, [&](int p) {
    xbase::Workspace ws;
    ws.setDefaultFolder(st.data);
    xbase::Table& categor = ws.use("CATEGOR");
    xbase::Table& producto = ws.use("PRODUCTO");
    for (int i = 0; i < kEach; ++i) {
      inventory::Product prod;
      prod.descrip = "P" + std::to_string(p);
      inventory::addProduct(producto, categor, 1, prod);
      if (i % 3 == 0) inventory::addCategory(categor, "C" + std::to_string(p));
    }
  });
  std::set<std::string> codes;
  for (auto& r : st.rows("PRODUCTO", "CODCAT", "001")) codes.insert(r["CODIGO"].str());
  // The demo's four products of category 001, then one number each.
  EXPECT_EQ(codes.size(), size_t(4 + 2 * kEach));
  EXPECT_EQ(*codes.rbegin(), "001-000064");
  EXPECT_EQ(sequence(st, "001"), 4 + 2 * kEach);
  std::set<std::string> categories;
  auto cats = st.rows("CATEGOR");
  for (auto& r : cats) categories.insert(r["CODCAT"].str());
  EXPECT_EQ(categories.size(), cats.size());
  EXPECT_EQ(cats.size(), size_t(6 + 2 * 10));
}

}  // namespace
