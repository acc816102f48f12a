#include "requests_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>

#include "forms/scripted.h"
#include "model/install.h"
#include "qt_test_environment.h"
#include "shell/startup.h"
#include "xbase/workspace.h"

namespace reqtest {
namespace fs = std::filesystem;
namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

Station::Station() {
  std::string tmpl = (fs::temp_directory_path() / "requests-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  start = tmpl;
  model::Installation inst;
  inst.start = start;
  inst = model::withDefaults(inst);
  model::createDemo(inst);
  data = inst.data;
  central = inst.central;
  temp = inst.temp;
  // These tests count requests and their numbers from none: the demo's own request goes.
  for (const char* table : {"OPEDIDOS", "DOPEDIDOS"}) {
    auto t = xbase::Table::open(xbase::Workspace::findFile(central, table));
    for (t->goTop(); !t->eof(); t->skip()) t->markDeleted();
  }
  {
    auto t = xbase::Table::open(xbase::Workspace::findFile(data, "NUMEROS"));
    t->goTop();
    t->replace({{"NOPED", xbase::Value(0)}});
  }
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

void Station::append(const fs::path& folder, const std::string& table, const std::vector<NewRow>& rows) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(folder, table));
  for (const auto& r : rows) t->append(r);
}

std::vector<Row> Station::rows(const fs::path& folder, const std::string& table) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(folder, table));
  std::vector<Row> out;
  for (t->goTop(); !t->eof(); t->skip()) {
    Row row;
    for (const xbase::Field& f : t->fields()) {
      xbase::Value x = t->get(f.name);
      if (x.type() == xbase::Type::Character) x = xbase::Value(rtrim(x.str()));
      row[f.name] = x;
    }
    out.push_back(std::move(row));
  }
  return out;
}

int64_t Station::noped() {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "NUMEROS"));
  t->goBottom();
  return int64_t(t->get("NOPED").num());
}

void Station::setNoped(int64_t v) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "NUMEROS"));
  t->goBottom();
  t->set("NOPED", xbase::Value(double(v)));
}

ReportCatcher::ReportCatcher() : scope_(*this) {}

void ReportCatcher::deliver(const report::Document& d, common::Output o, report::Eject, QWidget*) {
  caught.push_back({d, o});
}

QStringList ReportCatcher::texts(size_t i) const {
  QStringList out;
  if (i >= caught.size()) return out;
  for (const report::Page& p : caught[i].doc.pages)
    for (const report::PlacedText& t : p.texts) out << QString::fromStdString(t.text);
  return out;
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

void typeOver(QWidget* field, const QString& text) {
  if (QApplication::activeWindow() != field->window()) activate(*field->window());
  field->setFocus(Qt::MouseFocusReason);
  settle();
  if (auto* e = qobject_cast<QLineEdit*>(field)) e->selectAll();
  type(field, text);
}

void enterText(QWidget* field, const QString& text) {
  typeOver(field, text);
  QTest::keyClick(field, Qt::Key_Tab);
  settle();
}

fs::path shotsFolder() {
  fs::path p = fs::path(VORENTIA_BINARY_DIR) / "shots";
  fs::create_directories(p);
  return p;
}

}  // namespace reqtest
