#pragma once
// The Qt application of a window test program: made once before its first test
// and gone after its last, with scripted boxes that the test did not expect
// reported as failures. Each test program registers one.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>

#include "forms/application.h"
#include "forms/scripted.h"

namespace qttest {

class Environment : public ::testing::Environment {
 public:
  // `more` runs after the application exists (a test program's own hooks).
  explicit Environment(std::function<void()> more = {}) : more_(std::move(more)) {}

  void SetUp() override {
    static int argc = 1;
    static char name[] = "window_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = std::make_unique<forms::Application>(argc, argv);
    forms::setScriptFailureHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    if (more_) more_();
  }
  void TearDown() override { app_.reset(); }

 private:
  std::function<void()> more_;
  std::unique_ptr<forms::Application> app_;
};

}  // namespace qttest
