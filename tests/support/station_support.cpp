#include "support/station_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <stdexcept>

#include "forms/grid.h"
#include "forms/render.h"
#include "model/install.h"
#include "shell/startup.h"
#include "xbase/workspace.h"

namespace stationtest {
namespace fs = std::filesystem;

Station::Station(const std::string& prefix, Contents contents, int garita) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  start = tmpl;
  model::Installation inst;
  inst.start = start;
  inst.garita = garita;
  inst = model::withDefaults(inst);
  if (contents == Contents::Demo)
    model::createDemo(inst);
  else
    model::createInstallation(inst);
  data = inst.data;
  central = inst.central;
  temp = inst.temp;
  startSession("ADMIN");
}

Station::Station(const fs::path& first, const std::string& user) : owner_(false) {
  start = first;
  startSession(user);
  data = session.datapath_;
  central = session.datacenter_;
  temp = session.tmppath_;
}

void Station::startSession(const std::string& user) {
  session.start = start;
  shell::readStation(session);
  shell::enterDataFolder(session);
  shell::readParamet(session);
  session.usuario = user;
}

Station::~Station() {
  session.tables.closeAll();
  if (!owner_) return;
  std::error_code ec;
  fs::remove_all(start, ec);
}

void Station::append(const std::string& table, const std::vector<Row>& rows) { append(data, table, rows); }

void Station::append(const fs::path& folder, const std::string& table, const std::vector<Row>& rows) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(folder, table));
  for (const auto& r : rows) t->append(r);
}

std::vector<std::map<std::string, xbase::Value>> Station::rows(const std::string& table) { return rows(data, table); }

std::vector<std::map<std::string, xbase::Value>> Station::rows(const fs::path& folder, const std::string& table) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(folder, table));
  std::vector<std::map<std::string, xbase::Value>> out;
  for (t->goTop(); !t->eof(); t->skip()) {
    std::map<std::string, xbase::Value> row;
    for (const xbase::Field& f : t->fields()) {
      xbase::Value x = t->get(f.name);
      if (x.type() == xbase::Type::Character) x = xbase::Value(rtrim(x.str()));
      row[f.name] = x;
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::map<std::string, xbase::Value>> Station::rows(const std::string& table, const std::string& field,
                                                               const std::string& value) {
  std::vector<std::map<std::string, xbase::Value>> out;
  for (auto& r : rows(table)) {
    const xbase::Value& v = r[field];
    if (v.type() == xbase::Type::Character && v.str() == value) out.push_back(std::move(r));
  }
  return out;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void runAtOnce(int processes, const std::function<void(int)>& work) {
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char c;
      if (read(gate[0], &c, 1) < 0) _exit(3);  // all start when the gate opens
      try {
        work(p);
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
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

void clickRow(forms::Grid& grid, int row) {
  const QRect r = grid.visualRect(grid.model()->index(row, 0));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r.center());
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

void leave(QDialog& d) {
  for (QPushButton* b : d.findChildren<QPushButton*>()) {
    if (b->text() == "Salir") {
      b->click();
      return;
    }
  }
  ADD_FAILURE() << "no Salir in " << d.objectName().toStdString();
  d.reject();
}

void expectEntries(const QWidget& menu, const QStringList& entries) {
  const QList<QAction*> actions = menu.actions();
  ASSERT_EQ(actions.size(), entries.size() * 2 - 1);
  for (int i = 0; i < actions.size(); ++i) {
    if (i % 2 == 1) {
      EXPECT_TRUE(actions[i]->isSeparator()) << i;
    } else {
      EXPECT_EQ(actions[i]->text(), entries[i / 2]);
    }
  }
}

void expectLabelsBesideFields(QWidget& w) {
  for (QLabel* l : w.findChildren<QLabel*>()) {
    QWidget* f = l->buddy();
    if (!f || !l->isVisible()) continue;
    const QRect lr(l->mapTo(&w, QPoint(0, 0)), l->size());
    const QRect fr(f->mapTo(&w, QPoint(0, 0)), f->size());
    EXPECT_LE(lr.right(), fr.left()) << l->text().toStdString();
    EXPECT_LE(std::abs(lr.center().y() - fr.center().y()), 3) << l->text().toStdString();
  }
}

void review(QWidget& w, const QString& name) {
  ASSERT_TRUE(showActive(w));
  EXPECT_LE(w.frameGeometry().width(), 1024) << name.toStdString();
  EXPECT_LE(w.frameGeometry().height(), 740) << name.toStdString();
  expectLabelsBesideFields(w);
  EXPECT_TRUE(forms::renderToPng(w, picturePath(name)));
}

fs::path shotsFolder() {
  fs::path p = fs::path(VORENTIA_BINARY_DIR) / "shots";
  fs::create_directories(p);
  return p;
}

QString picturePath(const QString& name) {
  return QString::fromStdString((shotsFolder() / (name.toStdString() + ".png")).string());
}

}  // namespace stationtest
