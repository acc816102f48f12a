#pragma once
// The searches of pending material over the pending orders (PEDIDOS) and
// their order lines (DPEDIDOS), each into a named cursor of the engine.
// Pending material is the stored porentrega of a line, never recomputed.
// Periods apply to the pending order's invoice date, both ends included.
#include <memory>
#include <string>

#include "query/engine.h"
#include "xbase/value.h"

namespace reports {

// Which order lines a search by product takes (and which drill-down follows).
enum class LineChoice {
  Pending = 1,    // "Solo pendientes": pending quantity above 0
  All = 2,        // "Todas ": every line
  Delivered = 3,  // "Solo Entregadas": pending quantity exactly 0
};

// Which pending orders a search by invoice keeps, by the sum of their lines' pending quantities.
enum class OrderChoice {
  Pending = 1,    // sum above 0
  All = 2,        // every order with a line
  Delivered = 3,  // sum 0 or below
};

// curresu: one row per product code, cantent and cantpend summed in the minimum
// unit (quantity times factor), each rounded to 2 decimals; the other columns
// from one line of the group; ordered by description.
std::shared_ptr<query::Cursor> productSummary(query::Engine& e, xbase::Date from, xbase::Date to, LineChoice c);

// curresu of the older summary: the pending lines only, one row per product
// code with cantid = the sum of porentrega times factor rounded to 4
// decimals, and unimin; ordered by description.
std::shared_ptr<query::Cursor> pendingSummary(query::Engine& e, xbase::Date from, xbase::Date to);

// curresu2 of the detailed printout: one row per line, quantities in the
// line's own unit, ordered by product code.
std::shared_ptr<query::Cursor> productDetail(query::Engine& e, xbase::Date from, xbase::Date to, LineChoice c);

// curresu2 of the drill-down: the lines of one product, ordered by invoice date.
std::shared_ptr<query::Cursor> productLines(query::Engine& e, const std::string& codigo, xbase::Date from,
                                            xbase::Date to, LineChoice c);

// curresu3: the pending lines of one client, every product, ordered by invoice date.
std::shared_ptr<query::Cursor> clientLines(query::Engine& e, double numcli, xbase::Date from, xbase::Date to);

// curresu: the pending orders of the period with at least one line that the
// choice keeps, ordered by invoice date, then number.
std::shared_ptr<query::Cursor> invoiceSummary(query::Engine& e, xbase::Date from, xbase::Date to, OrderChoice c);

// curresu3: one row per product code among the lines of one pending order,
// with the quantities of that code's first line; ordered by line number.
std::shared_ptr<query::Cursor> invoiceLines(query::Engine& e, const std::string& factura);

// curmoped: the pending orders of the period that no delivery (MENTREGA,
// tag MENT2) carries, ordered by invoice date, then number. Editable.
std::shared_ptr<query::Cursor> undelivered(query::Engine& e, xbase::Date from, xbase::Date to);

// curdoped: the order lines of one pending order, in table order.
std::shared_ptr<query::Cursor> orderLines(query::Engine& e, const std::string& factura);

}  // namespace reports
