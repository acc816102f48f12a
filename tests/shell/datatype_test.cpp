#include "shell/datatype.h"

#include <gtest/gtest.h>

#include <QTest>

#include "forms/fields.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "shell/dialogs_support.h"
#include "shell/session.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/workspace.h"

using xbase::Value;

namespace {

struct Station {
  dialogtest::TempDir dir;
  std::filesystem::path data = dir / "datos", central = dir / "central";
  xbase::Workspace tables;
  xbase::VariableContext vars;
  Station() {
    dialogtest::makeTable(data, "CLIENTES", {{{"NUMCLI", 101}, {"NOMCLI", "ALMACEN CENTRAL"}}});
    dialogtest::makeTable(central, "PRODUCTO", {});
    tables.setDefaultFolder(data.string());
  }
};

forms::TextBox* box(QDialog& d, const char* name) {
  auto* b = d.findChild<forms::TextBox*>(QString::fromLatin1(name));
  EXPECT_NE(b, nullptr) << name;
  return b;
}

}  // namespace

TEST(DataType, TypeCodesOfValuesAndFields) {
  struct Case { Value v; char code; };
  const Case values[] = {{Value("x"), 'C'}, {Value(3), 'N'}, {Value(xbase::Date::fromYmd(2010, 5, 7)), 'D'},
                         {Value(true), 'L'}, {Value(), 'U'}};
  for (const Case& c : values) EXPECT_EQ(shell::typeCode(c.v), c.code) << c.v.toString();
  struct FieldCase { char type; char code; };
  const FieldCase fields[] = {{'C', 'C'}, {'N', 'N'}, {'F', 'N'}, {'I', 'N'}, {'Y', 'N'}, {'B', 'N'},
                              {'D', 'D'}, {'T', 'T'}, {'L', 'L'}, {'M', 'M'}};
  for (const FieldCase& c : fields) {
    xbase::Field f;
    f.type = c.type;
    EXPECT_EQ(shell::typeCode(f), c.code) << c.type;
  }
}

TEST(DataType, TipodataShowsTheTypesOfTheValuePassedAndOfAField) {
  Station st;
  // Another window left the default folder on the central one and its table selected.
  st.tables.open(st.central / "PRODUCTO.dbf");
  st.tables.setDefaultFolder(st.central.string());
  forms::ScriptedRunner runner;
  runner.expect("formdatatype", [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "VALIDADOR DE TIPOS DE DATOS");
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    for (const char* name : {"txtVariable", "txtCampo", "txtTabla"}) EXPECT_EQ(box(d, name)->maxLength(), 20);
    for (const char* name : {"txtTipoVariable", "txtTipoCampo"}) EXPECT_EQ(box(d, name)->maxLength(), 8);
    QTest::keyClicks(box(d, "txtVariable"), "v_valor");
    QTest::keyClicks(box(d, "txtCampo"), "saldo");
    QTest::keyClicks(box(d, "txtTabla"), "clientes");
    QTest::keyClick(box(d, "txtTabla"), Qt::Key_V, Qt::AltModifier);
    dialogtest::settle();
    EXPECT_EQ(box(d, "txtTipoVariable")->text(), "D");
    EXPECT_EQ(box(d, "txtTipoCampo")->text(), "N");
    EXPECT_TRUE(forms::renderToPng(d, QString::fromStdString((dialogtest::shotsFolder() / "formdatatype.png").string())));
    QTest::keyClick(box(d, "txtTabla"), Qt::Key_S, Qt::AltModifier);
  });
  shell::tipodata(Value(xbase::Date::fromYmd(2010, 5, 7)), st.vars, st.tables, st.data.string());
  EXPECT_TRUE(runner.done());
  EXPECT_EQ(st.vars.vars.at("V_VALOR"), Value(xbase::Date::fromYmd(2010, 5, 7)));
  EXPECT_EQ(st.tables.defaultFolder(), st.data) << "the data folder is the default one again";
  ASSERT_NE(st.tables.find("CLIENTES"), nullptr) << "the table opened stays open";
  EXPECT_EQ(st.tables.find("CLIENTES")->path().parent_path(), st.data);
}

TEST(DataType, ValidarReplacesTheSelectedTableAndRefusesUnknownNames) {
  Station st;
  st.tables.open(st.central / "PRODUCTO.dbf");
  st.vars.set("vp_garita", Value(1));
  shell::FormDataType form(st.tables, st.data.string(), st.vars, "PRODUCTO");
  box(form, "txtTabla")->setText("CLIENTES");
  box(form, "txtCampo")->setText("nomcli");
  box(form, "txtVariable")->setText("vp_garita");
  form.validar();
  EXPECT_FALSE(st.tables.isOpen("PRODUCTO")) << "the table selected before is closed";
  EXPECT_EQ(form.selected(), "CLIENTES");
  EXPECT_EQ(box(form, "txtTipoCampo")->text(), "C");
  EXPECT_EQ(box(form, "txtTipoVariable")->text(), "N");

  struct Case { const char* table; const char* field; const char* variable; int code; };
  const Case cases[] = {
      {"NOHAY", "", "", xbase::kFileNotFound},
      {"CLIENTES", "NOHAY", "", xbase::kFieldNotFound},
      {"CLIENTES", "NOMCLI", "v_nohay", xbase::kVariableNotFound},
  };
  for (const Case& c : cases) {
    box(form, "txtTabla")->setText(c.table);
    box(form, "txtCampo")->setText(c.field);
    box(form, "txtVariable")->setText(c.variable);
    try {
      form.validar();
      ADD_FAILURE() << "no error for " << c.table << " " << c.field << " " << c.variable;
    } catch (const xbase::Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
    }
  }
}

TEST(DataType, OverTheSessionTheValueIsAPublicVariable) {
  Station st;
  shell::Session s;
  s.datapath_ = st.data.string();
  s.tables.setDefaultFolder(st.central.string());
  forms::ScriptedRunner runner;
  runner.expect("formdatatype", [&](QDialog& d) {
    box(d, "txtVariable")->setText("v_valor");
    box(d, "txtTabla")->setText("clientes");
    QTest::keyClick(box(d, "txtTabla"), Qt::Key_V, Qt::AltModifier);
    dialogtest::settle();
    EXPECT_EQ(box(d, "txtTipoVariable")->text(), "C");
    EXPECT_EQ(box(d, "txtTipoCampo")->text(), "U") << "no field named";
    QTest::keyClick(box(d, "txtTabla"), Qt::Key_S, Qt::AltModifier);
  });
  shell::tipodata(s, Value("texto"));
  EXPECT_EQ(s.get("v_valor"), Value("texto"));
  EXPECT_EQ(s.tables.defaultFolder(), st.data);
}
