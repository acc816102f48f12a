#pragma once
// Shared by the forms tests: the application object (created once, before the
// first test), script failures reported as test failures, and helpers that let
// queued focus work run.
#include <QDialog>
#include <QString>
#include <functional>

namespace formstest {

// Runs the posted events and zero timers a few times over.
void settle();

// Shows a window, waits until it is exposed and active.
bool showActive(QWidget& w);

// For the few tests that go through a real modal box: polls every 10 ms for
// the active modal widget, hands it to `answer` (which must close it), and
// rejects any modal still open after 5 s so no test can hang.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(QWidget&)> answer);
  ~ModalAnswerer();
  bool answered() const { return answered_; }

 private:
  struct Impl;
  Impl* impl_;
  bool answered_ = false;
};

}  // namespace formstest
