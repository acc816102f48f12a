#include "shell/windows_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "forms/application.h"
#include "forms/scripted.h"
#include "shell/ending.h"

namespace shelltest {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "shell_test";
    static char* argv[] = {name, nullptr};
    // One application per test program, whichever support file comes first.
    if (!QApplication::instance()) app_ = std::make_unique<forms::Application>(argc, argv);
    forms::setScriptFailureHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    // An end nobody expected would stop the test run.
    shell::setEnding([](int code) { ADD_FAILURE() << "the program ended with code " << code; });
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<forms::Application> app_;
};

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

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
