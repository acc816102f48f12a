#pragma once
// The application object and the one exception boundary of the event loop:
// an exception escaping any event handler, slot or queued call is caught in
// notify() and handed to the one installed error handler, instead of unwinding
// through Qt. The kit's own callbacks (clicks, enter and leave handlers, key
// and menu actions) are run through guarded(), which hands their exceptions to
// the same handler before they can reach Qt's frames.
#include <QApplication>
#include <exception>
#include <functional>

namespace forms {

using ErrorHandler = std::function<void(std::exception_ptr)>;

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  // The handler runs inside the event that threw; the event counts as handled.
  // Without a handler an escaping exception ends the program.
  static void setErrorHandler(ErrorHandler handler);

  bool notify(QObject* receiver, QEvent* event) override;
};

// Installs Qt's Spanish translations of its own texts; false when none is installed.
bool loadSpanishTranslations(QCoreApplication& app);

// Hands an exception to the installed error handler, as notify() does.
void reportError(std::exception_ptr e);

// Runs f; an exception from it goes to the error handler. False then.
bool guarded(const std::function<void()>& f);

}  // namespace forms
