#include "shell/ctrlerror.h"

#include <optional>

#include "xbase/error.h"

namespace shell {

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
  if (std::optional<xbase::Place> p = xbase::takeFailedPlace()) {
    r.program = p->program;
    r.code = p->step;
    r.line = p->line;
  }
  return r;
}

}  // namespace shell
