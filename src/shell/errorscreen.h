#pragma once
// The global error handler ctrlerror on screen: the report of an error that
// no window handled, shown until a key is pressed; then the program ends.
#include <QStringList>
#include <exception>
#include <string>
#include <string_view>

#include "forms/window.h"
#include "shell/ctrlerror.h"
#include "shell/session.h"

class QLabel;

namespace shell {

// The report window (CTRLERROR): closes on any key, and only on a key.
class ErrorScreen : public forms::Window {
 public:
  explicit ErrorScreen(const ErrorReport& r, QWidget* parent = nullptr);
  QStringList lines() const { return lines_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QStringList lines_;
};

// Shows the report, waits for a key and ends the program.
void ctrlerror(Session& s, ErrorReport r);

// Makes ctrlerror the handler of every exception that escapes a window
// (through the forms kit's boundary of the event loop), and a message naming
// the port the answer to a printout the printer port did not take.
void installErrorHandler(Session& s);

// "NO SE PUDO IMPRIMIR EN LPT1", and below it why.
QString portFailureText(std::string_view port, const std::string& why);

}  // namespace shell
