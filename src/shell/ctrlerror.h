#pragma once
// The report of the global error handler: the five values of an error that no
// window handled, and the lines the handler shows before the program ends.
#include <exception>
#include <string>
#include <vector>

#include "xbase/place.h"

namespace shell {

struct ErrorReport {
  int number = 0;
  std::string message;
  std::string code;     // the failing step
  int line = 0;         // its line in the source
  std::string program;  // the window or procedure it belongs to
};

// The lines the handler shows, in order.
std::vector<std::string> ctrlerrorLines(const ErrorReport& r);

// Marks a step of a window or procedure, so that an exception leaving it can
// be reported with its place. The innermost step an exception unwinds through
// is the one reported.
using Step = xbase::Step;

// The report of a caught exception: xbase::Error gives its number, other
// exceptions the internal-error number; the place is the step it left, when
// one was marked. Forgets that step.
ErrorReport describe(std::exception_ptr e);

}  // namespace shell
