#include "forms/application.h"

#include <cstdio>
#include <utility>

namespace forms {
namespace {

ErrorHandler& handler() {
  static ErrorHandler h;
  return h;
}

}  // namespace

void reportError(std::exception_ptr e) {
  if (handler()) {
    handler()(e);
    return;
  }
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    std::fprintf(stderr, "unhandled exception: %s\n", x.what());
  } catch (...) {
    std::fprintf(stderr, "unhandled exception\n");
  }
  std::terminate();
}

bool guarded(const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (...) {
    reportError(std::current_exception());
    return false;
  }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::setErrorHandler(ErrorHandler h) { handler() = std::move(h); }

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // A throwing handler would unwind into Qt again: that ends the program.
    try {
      reportError(std::current_exception());
    } catch (...) {
      std::terminate();
    }
    return true;
  }
}

}  // namespace forms
