#include "shell/lookups.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "shell/dialogs_support.h"
#include "shell/session.h"
#include "xbase/error.h"
#include "xbase/workspace.h"

using dialogtest::Row;
using xbase::Value;
namespace fs = std::filesystem;

namespace {

// A station: its data folder (the default one), the central data folder and the temp folder.
struct Station {
  dialogtest::TempDir dir;
  fs::path data = dir / "datos", central = dir / "central", temp = dir / "temp";
  xbase::Workspace tables;

  Station() {
    fs::create_directories(temp);
    dialogtest::makeTable(data, "CLIENTES", {
        {{"NUMCLI", 101}, {"NOMCLI", "ALMACEN CENTRAL"}, {"CEDCLI", "8-123-456"}, {"SALDO", 1500.25},
         {"DIRCLI", "AV. PERU Y CALLE 30"}},
        {{"NUMCLI", 205}, {"NOMCLI", "FERRETERIA EL_SOL"}, {"CEDCLI", "155-22-9"}, {"SALDO", 0.0},
         {"DIRCLI", "VIA ESPAÑA 14"}},
        {{"NUMCLI", 150}, {"NOMCLI", "ALMACEN BORRADO"}, {"deleted", true}},
        {{"NUMCLI", 180}, {"NOMCLI", "almacen pequeño"}, {"CEDCLI", "4-44-444"}},
        {{"NUMCLI", 190}, {"NOMCLI", "BODEGA 50% MAYOREO"}, {"SALDO", 320.5}, {"DIRCLI", "CALLE 50"}},
        {{"NUMCLI", 120}, {"NOMCLI", "ALMACENES DEL ISTMO"}, {"SALDO", 99999.99},
         {"DIRCLI", "ZONA LIBRE, GALERA 7"}},
        {{"NUMCLI", 130}, {"NOMCLI", "CASA ÑANDU"}, {"SALDO", 12.0}, {"DIRCLI", "CHITRE"}},
    });
    dialogtest::makeTable(data, "PRODUCTO", {
        {{"CODIGO", "001-000001"}, {"DESCRIP", "PRODUCTO DE LA CARPETA LOCAL"}, {"UNIVTA1", "UNIDAD"}},
    });
    dialogtest::makeTable(central, "PRODUCTO", {
        {{"CODIGO", "001-000025"}, {"DESCRIP", "CEMENTO GRIS 42.5 KG"}, {"UNIVTA1", "SACO"}, {"EXISTEN", 340.0}},
        {{"CODIGO", "002-000007"}, {"DESCRIP", "VARILLA 3/8"}, {"UNIVTA1", "UNIDAD"}, {"EXISTEN", 1200.5}},
        {{"CODIGO", "003-000001"}, {"DESCRIP", "ARENA FINA"}, {"UNIVTA1", "M3"}, {"EXISTEN", 18.0}},
    });
    dialogtest::makeTable(data, "PROVEED", {
        {{"NUMPRO", 7}, {"NOMPRO", "CEMENTOS DEL PACIFICO"}, {"RUC", "1020-44-1"}, {"DIRPRO", "LA CHORRERA"}},
        {{"NUMPRO", 3}, {"NOMPRO", "ACEROS UNIDOS"}, {"RUC", "77-1-2020"}, {"DIRPRO", "COLON"}},
    });
    tables.setDefaultFolder(data.string());
  }
};

// Types as the keyboard does, letters beyond ASCII included.
void type(QWidget* w, const QString& text) {
  for (QChar ch : text) {
    if (ch.unicode() < 128) {
      QTest::keyClicks(w, QString(ch));
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
      QApplication::sendEvent(w, &release);
    }
  }
}

template <class W>
W* child(QDialog& d, const char* name) {
  W* w = d.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

struct Controls {
  shell::LookupDialog& dlg;
  forms::TextBox* box;
  forms::Grid* grid;
  QAbstractButton *select, *again, *cancel;
  explicit Controls(QDialog& d)
      : dlg(static_cast<shell::LookupDialog&>(d)),
        box(child<forms::TextBox>(d, "txtBusca")),
        grid(child<forms::Grid>(d, "Grid1")),
        select(child<QAbstractButton>(d, "cmdSeleccionar")),
        again(child<QAbstractButton>(d, "cmdBuscar")),
        cancel(child<QAbstractButton>(d, "cmdCancelar")) {
    dialogtest::settle();
  }
  // Types into the search box and leaves it with Tab, which runs the search.
  void search(const QString& text, Qt::Key leaveBy = Qt::Key_Tab) {
    box->setFocus(Qt::MouseFocusReason);
    dialogtest::settle();
    box->selectAll();
    type(box, text);
    QTest::keyClick(box, leaveBy);
    dialogtest::settle();
  }
  QStringList column(const std::string& field) const {
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r) out << grid->cellText(r, field);
    return out;
  }
  bool choosing() const { return select->isVisible() && again->isVisible(); }
};

}  // namespace

TEST(Lookups, TheClientSearchTakesThePatternAsTyped) {
  struct Case {
    const char* typed;
    QStringList names;  // in the grid, in order; empty: the message
    const char* refused = nullptr;  // what the box does not take, with its message
  };
  const Case cases[] = {
      {"", {"ALMACEN CENTRAL", "ALMACENES DEL ISTMO", "BODEGA 50% MAYOREO", "CASA ÑANDU", "FERRETERIA EL_SOL",
            "almacen pequeño"}},
      {"almacen", {"ALMACEN CENTRAL", "ALMACENES DEL ISTMO"}},  // capitals typed; deleted and small-letter rows not found
      {"  ferr  ", {"FERRETERIA EL_SOL"}},                      // blanks around dropped
      {"al%istmo", {"ALMACENES DEL ISTMO"}},                     // "%" the user typed: any run
      {"b_dega", {"BODEGA 50% MAYOREO"}},                        // "_": any one character
      {"casa ñ", {"CASA ÑANDU"}},
      {"ISTMO", {}},                                              // the beginning of the name only
      {"ALMACEN' OR 1=1 --", {}},                                 // bound, never part of the query
      {"casa \u03a9\u00f1", {"CASA ÑANDU"}, "\u03a9"},              // no clients' table holds an omega
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Station st;
    forms::ScriptedRunner runner;
    forms::ScriptedPrompter prompter;
    if (c.refused) prompter.expectError(QString::fromUtf8("CARACTER NO VALIDO EN ESTE CAMPO: ") + QString::fromUtf8(c.refused));
    if (c.names.isEmpty())
      prompter.expectError("NO HAY CLIENTES CON EL PATRON DE NOMBRE INDICADO", "ATENCION");
    int expected = 0;
    runner.expect("seekcli", [&](QDialog& d) {
      Controls k(d);
      EXPECT_FALSE(k.choosing());
      k.search(QString::fromUtf8(c.typed));
      EXPECT_EQ(k.column("NOMCLI"), c.names);
      if (c.names.isEmpty()) {
        EXPECT_EQ(d.focusWidget(), k.box) << "back in the search box";
        EXPECT_FALSE(k.choosing());
        k.cancel->click();
        return;
      }
      EXPECT_TRUE(k.choosing());
      EXPECT_EQ(d.focusWidget(), k.grid) << "into the grid";
      EXPECT_EQ(k.grid->currentRow(), 0) << "on its first row";
      expected = k.grid->cellText(0, "NUMCLI").toInt();
      QTest::keyClick(k.grid, Qt::Key_Return);  // Enter chooses
    });
    EXPECT_EQ(shell::seekcli(st.tables), expected);
    EXPECT_TRUE(runner.done());
    EXPECT_TRUE(prompter.done());
  }
}

TEST(Lookups, AOneRowPatternStillShowsTheGridAndEnterOrSeleccionarChooses) {
  Station st;
  forms::ScriptedRunner runner;
  runner.expect("seekcli", [](QDialog& d) {
    Controls k(d);
    k.search("FERR");
    EXPECT_EQ(k.grid->model()->rowCount(), 1);
    EXPECT_EQ(k.grid->cellText(0, "CEDCLI"), "155-22-9");
    QTest::keyClick(k.grid, Qt::Key_Return);
  });
  runner.expect("seekcli", [](QDialog& d) {
    Controls k(d);
    k.search("FERR", Qt::Key_Return);  // Enter leaves the box as Tab does
    EXPECT_EQ(k.grid->model()->rowCount(), 1);
    k.select->click();
  });
  EXPECT_EQ(shell::seekcli(st.tables), 205);
  EXPECT_EQ(shell::seekcli(st.tables), 205);
}

TEST(Lookups, LeavingTheBoxForCancelarClosesWithoutASearch) {
  Station st;
  forms::ScriptedRunner runner;
  forms::ScriptedPrompter prompter;  // no message expected
  runner.expect("seekcli", [](QDialog& d) {
    Controls k(d);
    d.activateWindow();
    dialogtest::settle();
    type(k.box, "ZZZ");
    QTest::mouseClick(k.cancel, Qt::LeftButton);
    dialogtest::settle();
  });
  runner.expect("seekcli", [](QDialog& d) {
    Controls k(d);
    type(k.box, "ZZZ");
    QTest::keyClick(k.box, Qt::Key_C, Qt::AltModifier);
    dialogtest::settle();
  });
  EXPECT_EQ(shell::seekcli(st.tables), 0);
  EXPECT_EQ(shell::seekcli(st.tables), 0);
  EXPECT_TRUE(runner.done());
}

TEST(Lookups, CancelarHandsBackTheEmptyValueWhateverRowIsCurrent) {
  Station st;
  forms::ScriptedRunner runner;
  auto cancelOnThirdRow = [](QDialog& d) {
    Controls k(d);
    k.search("");
    QTest::keyClick(k.grid, Qt::Key_Down);
    QTest::keyClick(k.grid, Qt::Key_Down);
    EXPECT_EQ(k.grid->currentRow(), 2);
    k.cancel->click();
  };
  runner.expect("seekcli", cancelOnThirdRow).expect("seekprod", cancelOnThirdRow).expect("seekpro", [](QDialog& d) {
    Controls k(d);
    k.search("");
    QTest::keyClick(k.grid, Qt::Key_Down);
    QTest::keyClick(k.box, Qt::Key_C, Qt::AltModifier);  // the hot key
  });
  st.tables.open(st.central / "PRODUCTO.dbf");
  EXPECT_EQ(shell::seekcli(st.tables), 0);
  EXPECT_EQ(shell::seekprod(st.tables), "");
  EXPECT_EQ(shell::seekpro(st.tables, st.temp), 0);
  EXPECT_TRUE(runner.done());
}

TEST(Lookups, ASecondSearchReplacesTheWorkTableAndEachOpeningLeavesOneMore) {
  Station st;
  const auto before = dialogtest::tablesIn(st.data);
  forms::ScriptedRunner runner;
  std::vector<std::string> names;
  runner.expect("seekcli", [&](QDialog& d) {
    Controls k(d);
    names.push_back(k.dlg.workName());
    k.search("ALMACEN");
    EXPECT_EQ(k.grid->model()->rowCount(), 2);
    xbase::Table* work = st.tables.find(k.dlg.workName());
    ASSERT_NE(work, nullptr) << "left open";
    EXPECT_EQ(work->count(), 2u);
    EXPECT_EQ(work->path().parent_path(), st.data) << "in the data folder";
    // "Buscar..." empties the grid and goes back to searching.
    k.again->click();
    dialogtest::settle();
    EXPECT_EQ(k.grid->model()->rowCount(), 0);
    EXPECT_EQ(d.focusWidget(), k.box);
    EXPECT_FALSE(k.choosing());
    k.search("CASA");
    EXPECT_EQ(k.column("NOMCLI"), QStringList{"CASA ÑANDU"});
    work = st.tables.find(k.dlg.workName());
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->count(), 1u) << "the second search wrote the same work table again";
    EXPECT_EQ(work->get("NUMCLI"), Value(130));
    std::vector<std::string> fields;
    for (const auto& f : work->fields()) fields.push_back(f.name);
    EXPECT_EQ(fields, (std::vector<std::string>{"NOMCLI", "NUMCLI", "CEDCLI", "SALDO", "DIRCLI"}));
    k.select->click();
  });
  runner.expect("seekcli", [&](QDialog& d) {
    Controls k(d);
    names.push_back(k.dlg.workName());
    k.cancel->click();  // even without a search
  });
  EXPECT_EQ(shell::seekcli(st.tables), 130);
  EXPECT_EQ(shell::seekcli(st.tables), 0);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  for (const std::string& n : names) EXPECT_TRUE(QString::fromStdString(n).contains(QRegularExpression("^[0-9A-Z]{8}$"))) << n;
  auto after = dialogtest::tablesIn(st.data);
  EXPECT_EQ(after.size(), before.size() + 1) << "the first opening's work table stays on disk";
  EXPECT_TRUE(std::find(after.begin(), after.end(), names[0]) != after.end());
  // The second opening never searched, so it wrote no table; one that searches leaves one more.
  runner.expect("seekcli", [&](QDialog& d) {
    Controls k(d);
    names.push_back(k.dlg.workName());
    k.search("");
    k.cancel->click();
  });
  EXPECT_EQ(shell::seekcli(st.tables), 0);
  EXPECT_EQ(dialogtest::tablesIn(st.data).size(), before.size() + 2);
}

TEST(Lookups, TheProductMasterIsSearchedWhereItIsOpen) {
  Station st;
  st.tables.open(st.central / "PRODUCTO.dbf");  // as the orders window opens it
  forms::ScriptedRunner runner;
  runner.expect("seekprod", [&](QDialog& d) {
    Controls k(d);
    k.search("");
    EXPECT_EQ(k.column("DESCRIP"), (QStringList{"ARENA FINA", "CEMENTO GRIS 42.5 KG", "VARILLA 3/8"}));
    EXPECT_EQ(k.column("EXISTEN"), (QStringList{"18.00", "340.00", "1200.50"}));
    EXPECT_EQ(st.tables.find(k.dlg.workName())->path().parent_path(), st.data) << "work table in the data folder";
    QTest::keyClick(k.grid, Qt::Key_Down);
    QTest::keyClick(k.grid, Qt::Key_Return);
  });
  EXPECT_EQ(shell::seekprod(st.tables), "001-000025") << "the code as stored, 10 characters";
  EXPECT_EQ(st.tables.find("PRODUCTO")->path().parent_path(), st.central);

  // Not open: taken from the default folder.
  st.tables.close("PRODUCTO");
  runner.expect("seekprod", [&](QDialog& d) {
    Controls k(d);
    k.search("");
    EXPECT_EQ(k.column("DESCRIP"), QStringList{"PRODUCTO DE LA CARPETA LOCAL"});
    k.select->click();
  });
  EXPECT_EQ(shell::seekprod(st.tables), "001-000001");
  EXPECT_EQ(st.tables.find("PRODUCTO")->order(), "") << "no index set";
}

TEST(Lookups, TheSupplierWorkTableGoesToTheTempFolder) {
  Station st;
  forms::ScriptedRunner runner;
  forms::ScriptedPrompter prompter;
  prompter.expectError("NO HAY PROVEEDORES CON EL PATRON DE NOMBRE INDICADO");
  std::string name;
  runner.expect("seekpro", [&](QDialog& d) {
    Controls k(d);
    name = k.dlg.workName();
    k.search("Z");
    k.search("CEM");
    EXPECT_EQ(k.column("RUC"), QStringList{"1020-44-1"});
    QTest::keyClick(k.grid, Qt::Key_S, Qt::AltModifier);  // the hot key of "Seleccionar"
  });
  EXPECT_EQ(shell::seekpro(st.tables, st.temp), 7);
  EXPECT_EQ(dialogtest::tablesIn(st.temp), std::vector<std::string>{name});
  EXPECT_EQ(st.tables.find("PROVEED")->order(), "PROVE1") << "opened with its index set";
}

TEST(Lookups, AWorkTableThatCannotBeWrittenGoesToTheErrorHandler) {
  Station st;
  std::vector<std::string> errors;
  forms::Application::setErrorHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const xbase::Error& x) {
      errors.push_back(x.what());
    } catch (...) {
      errors.push_back("?");
    }
  });
  forms::ScriptedRunner runner;
  runner.expect("seekpro", [&](QDialog& d) {
    Controls k(d);
    k.search("CEM");
    EXPECT_EQ(d.focusWidget(), k.box);
    k.cancel->click();
  });
  EXPECT_EQ(shell::seekpro(st.tables, st.dir / "nohay"), 0);
  forms::Application::setErrorHandler(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("nohay"), std::string::npos) << errors[0];
}

TEST(Lookups, TheMessagesOfTheProductSearch) {
  Station st;
  forms::ScriptedRunner runner;
  forms::ScriptedPrompter prompter;
  prompter.expectError("NO HAY PRODUCTOS CON EL PATRON DE NOMBRE INDICADO");
  runner.expect("seekprod", [&](QDialog& d) {
    Controls k(d);
    k.search("NADA");
    k.cancel->click();
  });
  EXPECT_EQ(shell::seekprod(st.tables), "");
  EXPECT_TRUE(prompter.done());
}

TEST(Lookups, TheDialogsControlsAndTheirStates) {
  struct Case {
    shell::Lookup which;
    QString title, label;
    QStringList headers;
  };
  const Case cases[] = {
      {shell::Lookup::Clients, "BUSCAR CLIENTE", "Nombre:",
       {"Nombre", "Número", "Cédula  /  RUC", "SALDO", "Dirección"}},
      {shell::Lookup::Products, "PRODUCTOS", "Descripcion:", {"DESCRIPCION", "CODIGO", "EXISTENCIA", "UNIDAD"}},
      {shell::Lookup::Suppliers, "BUSCAR PROVEEDOR", "Nombre:", {"Nombre", "Número", "RUC", "Dirección"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    Station st;
    shell::LookupDialog d(c.which, st.tables, st.temp);
    Controls k(d);
    EXPECT_EQ(d.windowTitle(), c.title);
    EXPECT_EQ(child<QLabel>(d, "lblBusca")->text(), c.label);
    QStringList headers;
    for (int i = 0; i < k.grid->model()->columnCount(); ++i)
      headers << k.grid->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(k.select->text(), "&Seleccionar");
    EXPECT_EQ(k.again->text(), "&Buscar...");
    EXPECT_EQ(k.cancel->text(), "&Cancelar");
    EXPECT_TRUE(d.isModal());
    const auto flags = d.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(k.box->maxLength(), 30);
    EXPECT_TRUE(k.box->capitals());
    EXPECT_TRUE(k.box->selectOnEntry());

    d.show();
    dialogtest::settle();
    EXPECT_TRUE(forms::renderToPng(
        d, QString::fromStdString((dialogtest::shotsFolder() / (d.objectName().toStdString() + "-searching.png")).string())));
    EXPECT_EQ(d.focusWidget(), k.box) << "the focus starts in the search box";
    EXPECT_FALSE(k.choosing());
    EXPECT_EQ(k.grid->model()->rowCount(), 0) << "empty before a search";
    k.search("");
    EXPECT_TRUE(k.choosing());
    EXPECT_FALSE(k.grid->editable());
    EXPECT_FALSE(k.grid->deleteMark());
    // Back into the box: its text selected whole, the two buttons hidden.
    k.box->setText("abc");
    k.box->setFocus(Qt::MouseFocusReason);
    dialogtest::settle();
    EXPECT_EQ(k.box->text(), "ABC");
    EXPECT_EQ(k.box->selectedText(), "ABC");
    EXPECT_FALSE(k.choosing());
    // Escape does not close it.
    QTest::keyClick(k.box, Qt::Key_Escape);
    dialogtest::settle();
    EXPECT_TRUE(d.isVisible());
    k.box->setText("");
    k.search("");
    const QString shot = QString::fromStdString((dialogtest::shotsFolder() / (d.objectName().toStdString() + ".png")).string());
    EXPECT_TRUE(forms::renderToPng(d, shot));
    k.cancel->click();
  }
}

TEST(Lookups, OverTheSessionTheAnswerIsLeftInTheHandBackVariable) {
  Station st;
  shell::Session s;
  s.tables.setDefaultFolder(st.data.string());
  s.tmppath_ = st.temp.string() + "/";
  forms::ScriptedRunner runner;
  runner.expect("seekcli", [](QDialog& d) {
    Controls k(d);
    k.search("CASA");
    k.select->click();
  });
  runner.expect("seekprod", [](QDialog& d) {
    Controls k(d);
    k.cancel->click();
  });
  runner.expect("seekpro", [](QDialog& d) {
    Controls k(d);
    k.search("ACE");
    QTest::keyClick(k.grid, Qt::Key_Return);
  });
  s.set("v_cprod", Value("stale"));
  EXPECT_EQ(shell::seekcli(s), 130);
  EXPECT_EQ(shell::seekprod(s), "");
  EXPECT_EQ(shell::seekpro(s), 3);
  EXPECT_EQ(s.get("v_ncli"), Value(130));
  EXPECT_EQ(s.get("V_CPROD"), Value("")) << "the cancel value replaces what was there";
  EXPECT_EQ(s.get("v_npro"), Value(3));
  EXPECT_EQ(dialogtest::tablesIn(st.temp).size(), 1u);
}
