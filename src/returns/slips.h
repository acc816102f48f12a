#pragma once
// The return slips: `imprregreso` (the return), `imprsolreg` (the return
// request) and `imprsolreg2` (the receipt with the company name, which no
// window prints). Each composes the lines of the delivery being returned on a
// print grid, page by page, and sends it through textprint. Every slip is a
// whole number of pages and ends on the first row of the next form.
#include <cstdint>
#include <string>
#include <vector>

#include "textprint/textprint.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace shell {
class Session;
}

namespace returns {

// One row of `curdped` as the slips read it.
struct SlipLine {
  std::string desprod;  // 50 characters
  double cantidad = 0;  // what the delivery line held
  double cantreg = 0;   // what comes back now
  std::string unidad;   // 10 characters
};

struct SlipInputs {
  std::vector<SlipLine> curdped;
  int64_t vt_nument = 0;
  std::string vt_nregreso;  // 8 characters, zero-filled
  std::string vt_fact;
  xbase::Date vt_fechfact;
  std::string vt_nomcli;
  std::string vt_dircli;
  std::string vt_regpor;
  std::string vt_obsgen;
  std::string usuario;
  std::string tmppath_, portfact_, empresa_;
  xbase::CodePage codePage = xbase::CodePage::CP1252;
};

// The slip's public variables (vt_...) and the program globals, as the
// calling window left them in the session; the lines are the caller's.
SlipInputs slipInputs(const shell::Session& s, std::vector<SlipLine> curdped);
// Sets the slip's public variables in the session from in.
void setSlipVariables(shell::Session& s, const SlipInputs& in);

inline const char* const kReturnTitle = "** REGRESO OFICIAL **";
inline const char* const kRequestTitle = "** SOLICITUD DE REGRESO **";

// The layouts, composed at the given moment. The return and the request slip
// are one layout with its title.
textprint::PrintGrid composeReturnSlip(const SlipInputs& in, const std::string& title, xbase::DateTime at);
textprint::PrintGrid composeImprsolreg2(const SlipInputs& in, xbase::DateTime at);

// Composed at the clock's time and printed through the temp folder:
// imprregreso to the station's port, the other two to "LPT1".
void imprregreso(const SlipInputs& in);
void imprsolreg(const SlipInputs& in);
void imprsolreg2(const SlipInputs& in);

}  // namespace returns
