#pragma once
// What the direct return and the return requests share: the delivery lines of
// one delivery with their returnable quantity, the return number, the return
// row, and the writing of a return on the order lines under the order's lock.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "returns/slips.h"
#include "xbase/value.h"
#include "xbase/workspace.h"
#include "model/numbers.h"

namespace shell {
class Session;
}

namespace returns {

// One row of `curdped`.
struct CurLine {
  std::string desprod;
  std::string codigo;
  double cantidad = 0;  // the delivery line's quantity
  double cantreg = 0;   // to return: the returnable quantity at load, then as edited
  int linea = 0;
  std::string unidad;
  std::string enlace;
};

// Quantities carry two decimals and are compared in hundredths.
int64_t cents(double q);
using model::rtrim;
std::string trimmed(const std::string& s);

// What a save of return quantities finds first: a negative quantity, every
// quantity zero, or the one who brings the goods or the reason left blank.
enum class ReturnCheck { Ready, Negative, AllZero, WhoOrWhyMissing };
ReturnCheck checkReturn(const std::vector<CurLine>& lines, const std::string& devPor, const std::string& reason);

// "REG. MERC. >>DEV.POR: " and the name, trimmed.
std::string explicaText(const std::string& devPor);
// A typed return number in its stored form: trimmed, zero-padded on the left to 8.
std::string padReturnNumber(const std::string& typed);

// What is returned of a delivery line so far: the return rows of the link key
// and the delivery.
double returnedOf(xbase::Table& entregas, const std::string& enlace, int64_t nument);
// The delivery lines of the delivery of the order (its rows of ENTREGAS that
// are not returns, joined to the order lines), each with its returnable
// quantity in cantreg.
std::vector<CurLine> deliveryLines(xbase::Workspace& ws, const std::string& factura, int64_t nument);

// The slip's lines from curdped.
std::vector<SlipLine> slipLines(const std::vector<CurLine>& curdped);

// What a return writes besides the lines.
struct ReturnHeader {
  std::string factura;   // the order's number
  int64_t nument = 0;    // the delivery the goods come from
  std::string nregreso;  // the return number, 8 characters
  std::string explica;
  std::string observa;
  bool withLine = false;  // a processed request notes the order line number
};

// Locks the order's row of PEDIDOS as the delivery page does, waiting while
// another station holds it until the user gives up. False when given up or
// the order is gone (with its message).
bool lockOrder(xbase::Workspace& ws, const std::string& factura);
void unlockOrder(xbase::Workspace& ws);

// Under the order's lock: whether each line with a quantity still has it to
// return, the earlier returns of the delivery read again. The first line
// that has not is reported with the cap message and false is returned.
bool stillReturnable(xbase::Workspace& ws, const ReturnHeader& h, const std::vector<CurLine>& lines);

// Writes the return of every line with a quantity above 0: the order line's
// delivered quantity down and its pending quantity up, then the return row
// under the lock of the first ENTREGAS row of the link key. A missing order
// line is reported and its return row still written.
void writeReturn(shell::Session& s, const ReturnHeader& h, const std::vector<CurLine>& lines);

// Takes the next return number from the counters record; two stations never get the same one.
std::string takeReturnNumber(xbase::Workspace& ws);
// The number the next return would get, shown only.
std::string peekReturnNumber(xbase::Workspace& ws);

// The cap message: "DE ESTE PRODUCTO SOLO PUEDE REGRESAR 3 UNIDADES...".
QString capMessage(double cap);
inline const QString kCapTitle = QStringLiteral("POR FAVOR VERIFIQUE");

}  // namespace returns
