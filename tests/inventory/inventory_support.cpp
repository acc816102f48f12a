#include "inventory_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>

#include "model/install.h"
#include "qt_test_environment.h"
#include "shell/startup.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace invtest {
namespace fs = std::filesystem;
namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

Row read(const xbase::Table& t) {
  Row row;
  for (const xbase::Field& f : t.fields()) {
    xbase::Value x = t.get(f.name);
    if (x.type() == xbase::Type::Character) {
      std::string s = x.str();
      while (!s.empty() && s.back() == ' ') s.pop_back();
      x = xbase::Value(s);
    }
    row[f.name] = x;
  }
  return row;
}

}  // namespace

Station::Station(Kind kind) {
  std::string tmpl = (fs::temp_directory_path() / "inventory-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  start = tmpl;
  model::Installation inst;
  inst.start = start;
  inst = model::withDefaults(inst);
  if (kind == Kind::Demo) {
    model::createDemo(inst);
  } else {
    model::createInstallation(inst);
  }
  data = inst.data;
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

void Station::append(const std::string& table,
                     const std::vector<std::vector<std::pair<std::string, xbase::Value>>>& rows) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, table));
  for (const auto& r : rows) t->append(r);
}

std::vector<Row> Station::rows(const std::string& table) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, table));
  std::vector<Row> out;
  for (t->goTop(); !t->eof(); t->skip()) out.push_back(read(*t));
  return out;
}

std::vector<Row> Station::rows(const std::string& table, const std::string& field, const std::string& value) {
  std::vector<Row> out;
  for (Row& r : rows(table)) {
    const xbase::Value& v = r[field];
    if (v.type() == xbase::Type::Character && v.str() == value) out.push_back(std::move(r));
  }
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
  if (auto* e = qobject_cast<QLineEdit*>(field)) {
    e->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
  }
  type(field, text);
}

void enterText(QWidget* field, const QString& text) {
  typeOver(field, text);
  tab(field);
}

void tab(QWidget* field) {
  QTest::keyClick(field, Qt::Key_Tab);
  settle();
}

QString picturePath(const QString& name) {
  const fs::path p = fs::path(VORENTIA_BINARY_DIR) / "shots";
  fs::create_directories(p);
  return QString::fromStdString((p / (name.toStdString() + ".png")).string());
}

}  // namespace invtest
