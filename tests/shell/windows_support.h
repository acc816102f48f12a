#pragma once
// Shared by the window tests: the application object with the forms kit's
// boundary (made once unless another support file made it), script failures
// reported as test failures, and the ends of the program recorded instead of
// stopping the test.
#include <QDialog>
#include <vector>

namespace shelltest {

// Runs posted events and zero timers a few times over.
void settle();
// Makes a dialog the active window, as a user's click would.
bool activate(QWidget& w);

// Records every end of the program while it lives.
class EndRecorder {
 public:
  EndRecorder();
  ~EndRecorder();
  const std::vector<int>& codes() const { return codes_; }
  bool ended() const { return !codes_.empty(); }

 private:
  std::vector<int> codes_;
};

}  // namespace shelltest
