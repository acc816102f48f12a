#pragma once
// Order requests as stored: a request (OPEDIDOS) with its lines (DOPEDIDOS),
// numbered from the counter `noped` of the counters record. The request and
// its lines are written while the number is held, so two stations never
// store the same number. No Qt here.
#include <functional>
#include <string>
#include <vector>

#include "xbase/table.h"
#include "xbase/value.h"
#include "model/numbers.h"

namespace requests {

// The header of a request as the window's boxes hold it.
struct RequestHeader {
  xbase::Date fechaop;
  std::string factura;
  xbase::Date fecha;
  std::string nombre;
  double numcli = 0;
  std::string entregara;
  std::string direccion;
  double depto = 0;
  std::string observa;
  std::string usuario;
  int num_emp = 0;
};

// The most lines a request holds: line numbers have three digits.
constexpr int kMaxLines = 999;

// Takes the next request number from `numeros` and stores the header and one
// line per visible row of `work` (the `detped` layout, in its order), stamped
// with the save's date and time ("HH:MM:SS"). Returns the number as stored, 8
// characters. Throws xbase::Error when the counters record cannot be taken;
// nothing is stored then.
std::string saveRequest(xbase::Table& numeros, xbase::Table& opedidos, xbase::Table& dopedidos,
                        xbase::Table& work, const RequestHeader& h, xbase::Date today,
                        const std::string& horasis);

// A request line as the printout lists it.
struct PrintLine {
  double cantidad = 0;
  std::string unidad, desprod, codigo;
};
// The lines of every request of one invoice or order, of either company, in
// the order they were stored.
std::vector<PrintLine> invoiceLines(xbase::Table& dopedidos, const std::string& factura);

using model::rtrim;
std::string text(const xbase::Table& t, const char* field);

// Seeks a key of the active tag and stops on the first row for which wanted()
// holds. A tag over trimmed or variable-length parts takes its key length from
// the row it was built on and cuts longer keys, so several rows may share the
// cut key: every one of them is tried. False when none is wanted.
bool seekRow(xbase::Table& t, const std::string& key, const std::function<bool()>& wanted);

}  // namespace requests

namespace requests {

// A department of DEPTOS: its code and name.
struct Department {
  double codigo = 0;
  std::string nombre;
};
// The departments in the table's stored order.
std::vector<Department> departments(xbase::Table& deptos);

}  // namespace requests
