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
#include <source_location>

#include "xbase/place.h"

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

// Runs f; an exception from it goes to the error handler. False then. The
// error is reported at the line of the call, in the active window, unless a
// step inside f names its place.
bool guarded(const std::function<void()>& f, std::source_location where = std::source_location::current());

// The place of an error in a handler of a control: its window (by object name,
// else caption), the control and the event in words ("cmdGrabar.Click
// ("Grabar")"), and the line the handler was given at.
xbase::Place placeOf(QObject* o, const char* event, int line, const QString& caption = QString());
// A step for a handler of o; names are worked out only if an exception leaves it.
xbase::Step stepOf(QObject* o, const char* event, int line, const QString& caption = QString());

}  // namespace forms
