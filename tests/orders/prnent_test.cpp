// The print-option dialog and the deliveries page's "Imprimir" over a
// delivery work table: which lines each option prints, Cancel and the close
// box printing nothing, and the work table left unfiltered.
#include "orders/prnent.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "xbase/error.h"
#include "xbase/expr.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<forms::Application> ownApp;

class Prnent : public ::testing::Test {
 protected:
  // Another test environment of this folder may have made the application already.
  static void SetUpTestSuite() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "prnent_test";
    static char* argv[] = {name, nullptr};
    ownApp = std::make_unique<forms::Application>(argc, argv);
  }
  static void TearDownTestSuite() { ownApp.reset(); }
  void SetUp() override {
    forms::setScriptFailureHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    std::string tmpl = (fs::temp_directory_path() / "prnent-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    fs::create_directories(dir / "tmp");
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

template <class W>
W* child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Chooses an option (0: leaves the one shown at opening) and presses a button.
forms::ScriptedRunner::Driver choose(int option, const char* button) {
  return [option, button](QDialog& d) {
    auto* group = child<forms::OptionGroup>(d, "optOpciones");
    EXPECT_EQ(group->value(), 1) << "option 1 is chosen when the dialog opens";
    if (option > 0) QTest::mouseClick(group->findChildren<QRadioButton*>().at(option - 1), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(d, button), Qt::LeftButton);
  };
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A delivery work table with one line of each kind, in this order.
const char* const kLines[] = {"ENTREGADA TODA AHORA", "ENTREGADA EN PARTE AHORA", "PENDIENTE SIN ENTREGA AHORA",
                              "COMPLETA DE ANTES"};

std::unique_ptr<xbase::Table> workTable(const fs::path& folder) {
  auto t = xbase::Table::create(folder / "tmpdp.dbf",
                                {{"DESPROD", 'C', 50},
                                 {"CANTIDAD", 'N', 10, 2},
                                 {"UNIDAD", 'C', 10},
                                 {"ENTREGADO", 'N', 10, 2},
                                 {"PORENTREGA", 'N', 10, 2},
                                 {"CODIGO", 'C', 10},
                                 {"ESTAENT", 'N', 10, 2},
                                 {"SALDO", 'N', 10, 2},
                                 {"ENLACE", 'C', 11},
                                 {"PRECSIN5", 'N', 9, 3},
                                 {"FACTOR", 'N', 10, 4}});
  struct Row {
    double cantidad, entregado, porentrega, estaent;
  } const rows[] = {{10, 0, 10, 10}, {20, 5, 15, 5}, {30, 0, 30, 0}, {40, 40, 0, 0}};
  int n = 0;
  for (const Row& r : rows) {
    t->append({{"DESPROD", kLines[n]},
               {"CANTIDAD", r.cantidad},
               {"UNIDAD", "UNIDAD"},
               {"ENTREGADO", r.entregado},
               {"PORENTREGA", r.porentrega},
               {"CODIGO", "001-00000" + std::to_string(n + 1)},
               {"ESTAENT", r.estaent},
               {"SALDO", r.porentrega - r.estaent},
               {"ENLACE", "00012345  " + std::to_string(n + 1)}});
    ++n;
  }
  return t;
}

// The work table's lines found on the voucher, in the order printed.
std::vector<std::string> printedLines(const std::string& voucher) {
  std::vector<std::pair<size_t, std::string>> found;
  for (const char* l : kLines) {
    size_t at = voucher.find(std::string("   ") + l + "  ");
    if (at != std::string::npos) found.emplace_back(at, l);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> r;
  for (auto& f : found) r.push_back(f.second);
  return r;
}

orders::VoucherInputs inputs(const fs::path& dir) {
  orders::VoucherInputs in;
  in.vg_nument = 77;
  in.tot_linef = 4;
  in.vr_ped = "00012345";
  in.vr_fec = xbase::Date::fromYmd(2010, 6, 5);
  in.vr_cli = "FERRETERIA EL CLAVO S.A.";
  in.vr_recpor = in.vp_chof = "PEDRO LOPEZ";
  in.usuario = "CARLOS";
  in.tmppath_ = (dir / "tmp").string() + "/";
  in.portfact_ = (dir / "port.prn").string();
  return in;
}

}  // namespace

TEST_F(Prnent, HandsBackTheChosenOptionAndZeroOnCancelOrClose) {
  struct Case {
    const char* what;
    forms::ScriptedRunner::Driver drive;
    int v_optprn;
  } const cases[] = {
      {"accepted as opened", choose(0, "cmdAceptar"), 1},
      {"option 2", choose(2, "cmdAceptar"), 2},
      {"option 3", choose(3, "cmdAceptar"), 3},
      {"option 4", choose(4, "cmdAceptar"), 4},
      {"cancelled after choosing", choose(4, "cmdCancelar"), 0},
      {"closed by its close box", [](QDialog& d) { d.close(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forms::ScriptedRunner runner;
    runner.expect(QStringLiteral("prnent"), c.drive);
    EXPECT_EQ(orders::prnent(), c.v_optprn);
    EXPECT_TRUE(runner.done());
  }
}

TEST_F(Prnent, ShowsItsCaptionLabelAndOptions) {
  orders::Prnent d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("COMPROBANTE DE ENTREGA"));
  EXPECT_EQ(child<QLabel>(d, "lblOpciones")->text(), QStringLiteral("OPCIONES DE IMPRESION"));
  QStringList texts;
  for (QRadioButton* b : child<forms::OptionGroup>(d, "optOpciones")->findChildren<QRadioButton*>())
    texts << b->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Productos Entregados"),
                                QStringLiteral("Productos Entregados y Pendientes"),
                                QStringLiteral("Sólo los Productos Pendientes"), QStringLiteral("Todos los Productos")}));
  EXPECT_EQ(child<QPushButton>(d, "cmdAceptar")->text(), QStringLiteral("Aceptar"));
  EXPECT_EQ(child<QPushButton>(d, "cmdCancelar")->text(), QStringLiteral("Cancelar"));
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_TRUE(forms::renderToPng(d, QString::fromStdString((fs::path(VORENTIA_BINARY_DIR) / "prnent.png").string())));
}

TEST_F(Prnent, PrintsTheLinesOfTheChosenOptionAndLiftsTheFilter) {
  struct Case {
    int option;
    std::vector<std::string> lines;
    const char* note;  // option 3 only
  } const cases[] = {
      {1, {kLines[0], kLines[1]}, nullptr},
      {2, {kLines[0], kLines[1], kLines[2]}, nullptr},
      {3, {kLines[1], kLines[2]}, "**LAS OTRAS: 2 LINEAS (ART.) FUERON ENTREGADAS COMPLETAMENTE**"},
      {4, {kLines[0], kLines[1], kLines[2], kLines[3]}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    auto t = workTable(dir);
    orders::VoucherInputs in = inputs(dir);
    fs::remove(in.portfact_);
    forms::ScriptedRunner runner;
    runner.expect(QStringLiteral("prnent"), choose(c.option, "cmdAceptar"));
    EXPECT_EQ(orders::imprimir(in, *t), c.option);
    const std::string voucher = slurp(in.portfact_);
    EXPECT_EQ(printedLines(voucher), c.lines);
    EXPECT_EQ(voucher.find("**LAS OTRAS") != std::string::npos, c.note != nullptr);
    if (c.note) {
      EXPECT_NE(voucher.find(c.note), std::string::npos);
    }
    EXPECT_EQ(t->count(), 4u) << "the filter is lifted";
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    t.reset();
    fs::remove(dir / "tmpdp.dbf");
  }
}

TEST_F(Prnent, CancelPrintsNothingAndLeavesTheWorkTableWhole) {
  auto t = workTable(dir);
  orders::VoucherInputs in = inputs(dir);
  forms::ScriptedRunner runner;
  runner.expect(QStringLiteral("prnent"), choose(3, "cmdCancelar"));
  EXPECT_EQ(orders::imprimir(in, *t), 0);
  EXPECT_FALSE(fs::exists(in.portfact_));
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  EXPECT_EQ(t->count(), 4u);
}

TEST_F(Prnent, APrintThatFailsStillLiftsTheFilter) {
  auto t = workTable(dir);
  orders::VoucherInputs in = inputs(dir);
  in.tmppath_ = (dir / "missing" / "").string();
  forms::ScriptedRunner runner;
  runner.expect(QStringLiteral("prnent"), choose(1, "cmdAceptar"));
  EXPECT_THROW(orders::imprimir(in, *t), xbase::Error);
  EXPECT_EQ(t->count(), 4u);
}
