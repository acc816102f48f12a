// The reports menu: its six entries, each opening its window by name while the
// menu stays open, and the preview flag it keeps.
#include <gtest/gtest.h>

#include <QTest>

#include "forms/scripted.h"
#include "reports/reportes.h"
#include "reports/reports.h"
#include "shell/areas.h"
#include "reports_support.h"

namespace {

TEST(Menu, EachEntryOpensItsWindowByNameAndNothingElseDoes) {
  rptest::Station s;
  std::vector<std::string> opened;
  for (const char* name : reports::ReportesWindow::kWindows)
    shell::registerArea(name, [&opened, name](shell::Session&, QWidget*) { opened.push_back(name); });
  reports::ReportesWindow w(s.session);
  ASSERT_TRUE(rptest::showActive(w));
  const QStringList entries = {"Diario de Entregas",
                               "Entregas por Pedido",
                               "Material Pendiente por Producto",
                               "Material Pendiente por Factura",
                               "Consulta de Facturas sin Registrar en entregas",
                               "Consulta de Ventas con Código 999"};
  ASSERT_EQ(w.list()->count(), entries.size());
  for (int i = 0; i < entries.size(); ++i) EXPECT_EQ(w.list()->item(i)->text(), entries[i]);

  // No entry chosen yet: nothing opens.
  w.acceptButton()->click();
  rptest::settle();
  EXPECT_TRUE(opened.empty());
  // A double click opens nothing either.
  const QRect r = w.list()->visualItemRect(w.list()->item(1));
  QTest::mouseDClick(w.list()->viewport(), Qt::LeftButton, {}, r.center());
  rptest::settle();
  EXPECT_TRUE(opened.empty());

  for (int i = 0; i < 6; ++i) {
    w.list()->setCurrentRow(i);
    w.acceptButton()->click();
    rptest::settle();
    EXPECT_TRUE(w.isVisible());
  }
  EXPECT_EQ(opened, std::vector<std::string>(std::begin(reports::ReportesWindow::kWindows),
                                             std::end(reports::ReportesWindow::kWindows)));
  EXPECT_EQ(opened[0], "rpdiario");
  EXPECT_EQ(opened[5], "formventa999");
  for (const char* name : reports::ReportesWindow::kWindows) shell::registerArea(name, {});
}

TEST(Menu, KeepsThePreviewFlagAndSalirCloses) {
  rptest::Station s;
  s.session.set("vr_vistapre", xbase::Value(true));
  reports::ReportesWindow w(s.session);
  ASSERT_TRUE(rptest::showActive(w));
  EXPECT_FALSE(s.session.get("vr_vistapre")->logical());
  w.previewBox()->click();
  EXPECT_TRUE(s.session.get("vr_vistapre")->logical());
  w.previewBox()->click();
  EXPECT_FALSE(s.session.get("vr_vistapre")->logical());
  w.exitButton()->click();
  rptest::settle();
  EXPECT_FALSE(w.isVisible());
}

TEST(Menu, RegisteredUnderTheNamesTheMainWindowAndTheMenuUse) {
  reports::registerAreas();
  for (const char* name : {"reportes", "rpdiario", "rpdetalle"}) EXPECT_TRUE(shell::hasArea(name)) << name;
  rptest::Station s;
  forms::ScriptedRunner runner;
  runner.expect("reportes", [](QDialog& d) {
    auto& menu = static_cast<reports::ReportesWindow&>(d);
    forms::ScriptedRunner inner;
    inner.expect("rpdiario", [](QDialog& r) { static_cast<forms::Window&>(r).finish(); });
    menu.list()->setCurrentRow(0);
    menu.acceptButton()->click();
    rptest::settle();
    EXPECT_TRUE(inner.done());
    menu.exitButton()->click();
  });
  EXPECT_TRUE(shell::openArea("reportes", s.session, nullptr));
  EXPECT_TRUE(runner.done());
}

}  // namespace
