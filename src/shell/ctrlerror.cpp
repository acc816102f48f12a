#include "shell/ctrlerror.h"

#include <optional>

#include "xbase/error.h"

namespace shell {
namespace {

struct Place {
  std::string program, code;
  int line = 0;
};

thread_local int depth = 0;
thread_local std::optional<Place> failed;

}  // namespace

std::vector<std::string> ctrlerrorLines(const ErrorReport& r) {
  return {
      "A T E N C I O N:",
      std::string(16, '-'),
      "SE HA PRODUCIDO UN ERROR. POR FAVOR ANOTE LOS SIGUIENTES DATOS:",
      std::string(63, '-'),
      "Numero del Error.........: " + std::to_string(r.number),
      "Mensaje de Error.........: " + r.message,
      "Linea de C\u00a2digo con Error: " + r.code,
      "Numero de linea del Error: " + std::to_string(r.line),
      "Programa con Error...... : " + r.program,
  };
}

Step::Step(const char* program, const char* code, std::source_location where)
    : program_(program), code_(code), where_(where), uncaught_(std::uncaught_exceptions()) {
  // A new outermost step is a new event: a place left by an exception that
  // was handled on the way is no longer of interest.
  if (depth++ == 0) failed.reset();
}

Step::~Step() {
  --depth;
  if (std::uncaught_exceptions() > uncaught_ && !failed)
    failed = Place{program_, code_, static_cast<int>(where_.line())};
}

ErrorReport describe(std::exception_ptr e) {
  ErrorReport r;
  try {
    if (e) std::rethrow_exception(e);
    r.number = xbase::kInternal;
    r.message = "unknown error";
  } catch (const xbase::Error& x) {
    r.number = x.code();
    r.message = x.what();
  } catch (const std::exception& x) {
    r.number = xbase::kInternal;
    r.message = x.what();
  } catch (...) {
    r.number = xbase::kInternal;
    r.message = "unknown error";
  }
  if (failed) {
    r.program = failed->program;
    r.code = failed->code;
    r.line = failed->line;
    failed.reset();
  }
  return r;
}

}  // namespace shell
