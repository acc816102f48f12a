#include "station_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>

#include "model/install.h"
#include "qt_test_environment.h"
#include "shell/startup.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace rptest {
namespace fs = std::filesystem;
namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment([] {
  reports::setLayoutsFolder(fs::path(VORENTIA_SOURCE_DIR) / "layouts");
}));

}  // namespace

Station::Station(int garita) {
  std::string tmpl = (fs::temp_directory_path() / "reports-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  start = tmpl;
  model::Installation inst;
  inst.start = start;
  inst.garita = garita;
  inst = model::withDefaults(inst);
  model::createInstallation(inst);
  data = inst.data;
  central = inst.central;
  temp = inst.temp;
  session.start = start;
  shell::readStation(session);
  shell::enterDataFolder(session);
  shell::readParamet(session);
  session.usuario = "ADMIN";
}

Station::~Station() {
  session.tables.closeAll();
  std::error_code ec;
  fs::remove_all(start, ec);
}

void Station::append(const std::string& table, const std::vector<Row>& rows) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, table));
  for (const auto& r : rows) t->append(r);
}

void Station::catalogue(const std::string& table, int code, const std::string& name) {
  append(table, {{{"CODIGO", code}, {"NOMBRE", name}}});
}

bool Printed::has(const std::string& text) const {
  for (const std::string& t : texts)
    if (t == text) return true;
  return false;
}

RecordingSink::RecordingSink() : scope_(*this) {}

void RecordingSink::deliver(const report::Document& doc, reports::Output out, report::Eject eject, QWidget*) {
  Printed p{doc.name, out, eject, {}};
  for (const report::Page& page : doc.pages)
    for (const report::PlacedText& t : page.texts) p.texts.push_back(t.text);
  printed.push_back(std::move(p));
}

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void activate(QWidget& w) {
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  if (!QTest::qWaitForWindowActive(&w, 1000)) ADD_FAILURE() << "window not active: " << w.objectName().toStdString();
  settle();
}

bool showActive(QWidget& w) {
  w.show();
  w.activateWindow();
  const bool ok = QTest::qWaitForWindowExposed(&w) && QTest::qWaitForWindowActive(&w);
  settle();
  return ok;
}

void typeOver(QWidget* field, const QString& text) {
  if (QApplication::activeWindow() != field->window()) activate(*field->window());
  field->setFocus(Qt::MouseFocusReason);
  settle();
  if (auto* e = qobject_cast<QLineEdit*>(field)) e->selectAll();
  QTest::keyClicks(field, text);
}

void enterText(QWidget* field, const QString& text) {
  typeOver(field, text);
  QTest::keyClick(field, Qt::Key_Tab);
  settle();
}

QString picturePath(const QString& name) {
  return QStringLiteral(VORENTIA_BINARY_DIR "/reports_windows/") + name + QStringLiteral(".png");
}

}  // namespace rptest
