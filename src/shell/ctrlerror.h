#pragma once
// The report of the global error handler: the five values of an error that no
// window handled, and the lines the handler shows before the program ends.
#include <exception>
#include <source_location>
#include <string>
#include <vector>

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
class Step {
 public:
  Step(const char* program, const char* code,
       std::source_location where = std::source_location::current());
  ~Step();
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  const char* program_;
  const char* code_;
  std::source_location where_;
  int uncaught_;
};

// The report of a caught exception: xbase::Error gives its number, other
// exceptions the internal-error number; the place is the step it left, when
// one was marked. Forgets that step.
ErrorReport describe(std::exception_ptr e);

}  // namespace shell
