#pragma once
// The delivery voucher `imprcomp1` printed from the deliveries page, and the
// two layouts made for particular installations: the delivery note for
// pre-printed forms `imprcomp2` and the voucher with the company name
// `imprcomp3`. Each composes the visible rows of the delivery work table on a
// print grid, page by page, and sends it to the printer through textprint.
// Every layout has a fixed number of rows a page and ends on the first row of
// the next form, so consecutive printouts start at the top of a form.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "textprint/textprint.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace shell {
class Session;
}

namespace orders {

// One visible row of the delivery work table, as the voucher reads it.
struct VoucherLine {
  std::string desprod;    // 50 characters
  double porentrega = 0;  // pending before this delivery
  double estaent = 0;     // this delivery
  double entregado = 0;   // delivered before this delivery
  double saldo = 0;       // pending after this delivery
  std::string unidad;     // 10 characters
  std::string codigo;     // 10 characters
};

// What the deliveries page and the program globals hand to the voucher.
struct VoucherInputs {
  std::vector<VoucherLine> atmpdp;  // the rows left visible by the print option
  int64_t vg_nument = 0;
  int v_optprn = 0;
  int tot_linef = 0;  // every row of the work table
  std::string vr_ped;
  xbase::Date vr_fec;
  std::string vr_cli;
  std::string vr_dir;     // up to 50 characters
  std::string vr_ent;     // up to 50 characters
  std::string vr_enttel;  // up to 50 characters
  std::string vr_recpor;
  std::string vp_chof, vp_car, vp_ayud;
  std::string usuario;
  std::string tmppath_, portfact_, empresa_;
  // Names and addresses go to the printer as the tables store them.
  xbase::CodePage codePage = xbase::CodePage::CP1252;
};

// The program globals the voucher reads, taken from the session.
void takeGlobals(VoucherInputs& in, const shell::Session& s);

// Whether a line goes on the voucher under a print option (1 to 4).
bool printsLine(int option, double estaent, double saldo);
// The same as a filter on the delivery work table; nullptr for option 4.
std::function<bool(const xbase::Table&)> printFilter(int option);
// The visible rows of the work table from the first to the last; leaves it on the first.
std::vector<VoucherLine> visibleLines(xbase::Table& atmpdp);

// The layouts, composed at the given moment.
textprint::PrintGrid composeImprcomp1(const VoucherInputs& in, xbase::DateTime at);
textprint::PrintGrid composeImprcomp2(const VoucherInputs& in, xbase::DateTime at);
textprint::PrintGrid composeImprcomp3(const VoucherInputs& in, xbase::DateTime at);

// Composed at the clock's time and printed through the temp folder: imprcomp1
// and imprcomp2 to the station's port, imprcomp3 to "LPT1".
void imprcomp1(const VoucherInputs& in);
void imprcomp2(const VoucherInputs& in);
void imprcomp3(const VoucherInputs& in);

}  // namespace orders
