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

}  // namespace

Station::Station() : stationtest::Station("requests") {
  // These tests count requests and their numbers from none: the demo's own request goes.
  for (const char* table : {"OPEDIDOS", "DOPEDIDOS"}) {
    auto t = xbase::Table::open(xbase::Workspace::findFile(central, table));
    for (t->goTop(); !t->eof(); t->skip()) t->markDeleted();
  }
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "NUMEROS"));
  t->goTop();
  t->replace({{"NOPED", xbase::Value(0)}});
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

}  // namespace reqtest
