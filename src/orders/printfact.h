#pragma once
// The text invoice printout `printfact`: one invoice of the sales system's
// print queue (its VENTATMP row and DEVTATMP lines, the two MENSFACT lines at
// the foot) composed on the pre-printed invoice form, 42 rows a form, sent to
// the station's printer port; the printed rows leave the queue and the invoice
// is marked printed in VENTAS. The layout is composed from a struct of its
// inputs, with no table, so it can be read back row by row.
#include <string>
#include <vector>

#include "textprint/textprint.h"
#include "xbase/value.h"

namespace shell {
class Session;
}

namespace orders {

// One queued line (DEVTATMP), as the printout reads it.
struct InvoiceLine {
  double cantid = 0;
  std::string unidad, codigo, descrip;
  double precsin5 = 0, precmade = 0, larg = 0;
  std::string grabado;
  double pordes = 0, subtot = 0;
};

// The queued header (VENTATMP) and what the printout adds to it.
struct InvoiceInputs {
  std::string vp_numfac;  // the invoice number, 8 characters
  double numcli = 0;
  std::string nomcli, dircli, telcli, usuario;  // usuario: who made the invoice
  int condic = 0;
  xbase::Value numord, numcot;  // printed as stored
  std::string pago, entrega, obsgen;
  double totgrab = 0, desgra = 0, itbm = 0, totngrab = 0, desngr = 0, miscel = 0, total = 0;
  std::vector<InvoiceLine> lines;
  std::string linea1, linea2;  // MENSFACT
  std::string cashier;         // the logged-in user
};

// The unit price a line prints: the special price when above 0, else the base
// price times the length (rounded to 3 decimals) when there is a length, else
// the base price.
double unitPrice(const InvoiceLine& l);

// The invoice on the print grid, printed at the given moment.
textprint::PrintGrid composeInvoice(const InvoiceInputs& in, xbase::DateTime at);

// The program: the caller has VENTATMP and DEVTATMP open and has set
// vp_recvta (the VENTATMP record) and vp_numfac. MENSFACT and VENTAS are taken
// as they are open or opened from the default folder, and both are closed
// before it returns. The print file lies in the default folder. Throws
// xbase::Error when a queue table is not open or the record does not exist.
void printfact(shell::Session& s);

}  // namespace orders
