#include "shell/windows_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "forms/application.h"
#include "forms/scripted.h"
#include "qt_test_environment.h"
#include "shell/ending.h"

namespace shelltest {
namespace {

// An end nobody expected would stop the test run.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment([] {
  shell::setEnding([](int code) { ADD_FAILURE() << "the program ended with code " << code; });
}));

}  // namespace

void settle() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

bool activate(QWidget& w) {
  w.activateWindow();
  const bool ok = QTest::qWaitForWindowActive(&w);
  settle();
  return ok;
}

EndRecorder::EndRecorder() {
  shell::setEnding([this](int code) { codes_.push_back(code); });
}

EndRecorder::~EndRecorder() {
  shell::setEnding([](int code) { ADD_FAILURE() << "the program ended with code " << code; });
}

}  // namespace shelltest
