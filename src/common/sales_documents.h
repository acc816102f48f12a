#pragma once
// An invoice (VENTAS and its lines DETVENTA) or an order (ORDEN1, ORDEN2) of
// the sales system as the pending-order page and the order-request window
// take it over: its head, and its lines copied into a `detped` work table.
#include <optional>
#include <string>

#include "xbase/value.h"

namespace xbase {
class Table;
}

namespace common {

struct SalesDocument {
  xbase::Date date;  // FECHVAL; empty when it does not read as dd/mm/yyyy
  double numcli = 0;
  std::string nomcli, dircli, entPer, entTel;
};

// The head table of a document number and its tag: ORDEN1 for an order, VENTAS for an invoice.
const char* headTable(const std::string& number);
// The lines table: ORDEN2 for an order, DETVENTA for an invoice.
const char* linesTable(const std::string& number);

// The head of the document in `head` (the table headTable names); nothing when it is not there.
std::optional<SalesDocument> readHead(xbase::Table& head, const std::string& number);

// Empties the work table and fills it with the document's lines, `lines`
// ordered by a tag on its number; the product's smallest unit from PRODUCTO.
void copyLines(xbase::Table& lines, xbase::Table& products, const std::string& number, xbase::Table& detped);

}  // namespace common
