#include "reports/pending_queries.h"

#include "forms/busy.h"
#include "xbase/table.h"

namespace reports {
namespace {

// The line filter of a choice; fixed texts, never built from input.
const char* lineFilter(LineChoice c) {
  switch (c) {
    case LineChoice::Pending: return " AND d.porentrega > 0";
    case LineChoice::Delivered: return " AND d.porentrega = 0";
    case LineChoice::All: break;
  }
  return "";
}

// The test on an order's lines. Sums are rounded as the quantities are
// stored, so +2 and -2 give 0 and not a trace of float; an order without lines
// passes none.
const char* orderFilter(OrderChoice c) {
  switch (c) {
    case OrderChoice::Pending:
      return " AND (SELECT round(sum(d.porentrega), 2) FROM dpedidos d WHERE d.factura = p.factura) > 0";
    case OrderChoice::Delivered:
      return " AND (SELECT round(sum(d.porentrega), 2) FROM dpedidos d WHERE d.factura = p.factura) <= 0";
    case OrderChoice::All: break;
  }
  return " AND EXISTS (SELECT 1 FROM dpedidos d WHERE d.factura = p.factura)";
}

query::Params period(xbase::Date from, xbase::Date to) { return {xbase::Value(from), xbase::Value(to)}; }

}  // namespace

std::shared_ptr<query::Cursor> productSummary(query::Engine& e, xbase::Date from, xbase::Date to, LineChoice c) {
  // The period narrows the pending orders first, the order lines are reached
  // through their tag. Only what the sums need goes through the grouping; the
  // other columns come from one line of the group and its order, read by record
  // number once a group (the same line SQLite would take them from, since both
  // record numbers are bare columns of one row). Carrying them through the
  // grouping cost every line a dozen column reads.
  const std::string sql =
      std::string(
          "SELECT g.codigo AS CODIGO, d.desprod AS DESPROD, g.cantent AS cantent, g.cantpend AS cantpend, "
          "d.unimin AS UNIMIN, d.unidad AS UNIDAD, d.cantidad AS CANTIDAD, p.factura AS FACTURA, p.fecha AS FECHA, "
          "p.numcli AS NUMCLI, p.nombre AS NOMBRE, p.direccion AS DIRECCION "
          "FROM (SELECT d.codigo AS codigo, round(total(d.entregado * d.factor), 2) AS cantent, "
          "round(total(d.porentrega * d.factor), 2) AS cantpend, d.rowid AS drow, p.rowid AS prow "
          "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
          "WHERE p.fecha BETWEEN ?1 AND ?2") +
      lineFilter(c) +
      " GROUP BY d.codigo) g LEFT JOIN dpedidos d ON d.rowid = g.drow LEFT JOIN pedidos p ON p.rowid = g.prow "
      "ORDER BY d.desprod, g.codigo";
  return e.select("curresu", sql, period(from, to));
}

std::shared_ptr<query::Cursor> pendingSummary(query::Engine& e, xbase::Date from, xbase::Date to) {
  return e.select("curresu",
                  std::string("SELECT d.codigo, d.desprod, round(total(d.porentrega * d.factor), 4) AS cantid, d.unimin "
                              "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
                              "WHERE p.fecha BETWEEN ?1 AND ?2") +
                      lineFilter(LineChoice::Pending) + " GROUP BY d.codigo ORDER BY d.desprod, d.codigo",
                  period(from, to));
}

std::shared_ptr<query::Cursor> productDetail(query::Engine& e, xbase::Date from, xbase::Date to, LineChoice c) {
  const std::string sql =
      std::string(
          "SELECT d.codigo, d.desprod, d.entregado AS cantent, d.porentrega AS cantpend, d.unimin, d.unidad, "
          "d.cantidad, p.factura, p.fecha, p.numcli, p.nombre, p.direccion "
          "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
          "WHERE p.fecha BETWEEN ?1 AND ?2") +
      lineFilter(c) + " ORDER BY d.codigo, p.fecha, p.factura, d.linea";
  return e.select("curresu2", sql, period(from, to));
}

std::shared_ptr<query::Cursor> productLines(query::Engine& e, const std::string& codigo, xbase::Date from,
                                            xbase::Date to, LineChoice c) {
  const std::string sql =
      std::string(
          "SELECT p.fecha, p.factura, d.porentrega, d.unidad, p.numcli, p.nombre "
          "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
          "WHERE p.fecha BETWEEN ?1 AND ?2 AND teq(d.codigo, ?3)") +
      lineFilter(c) + " ORDER BY p.fecha, p.factura, d.linea";
  return e.select("curresu2", sql, {xbase::Value(from), xbase::Value(to), xbase::Value(codigo)});
}

std::shared_ptr<query::Cursor> clientLines(query::Engine& e, double numcli, xbase::Date from, xbase::Date to) {
  return e.select("curresu3",
                  "SELECT p.fecha, p.factura, d.codigo, d.desprod, d.porentrega, d.unidad "
                  "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
                  "WHERE p.fecha BETWEEN ?1 AND ?2 AND p.numcli = ?3 AND d.porentrega > 0 "
                  "ORDER BY p.fecha, p.factura, d.linea",
                  {xbase::Value(from), xbase::Value(to), xbase::Value(numcli)});
}

std::shared_ptr<query::Cursor> invoiceSummary(query::Engine& e, xbase::Date from, xbase::Date to, OrderChoice c) {
  // Each order's lines summed once, by a subquery: grouped over the join, the
  // order's number would be read again for every one of its lines. An order
  // number registered twice still gives one row.
  const std::string sql = std::string(
                              "SELECT p.fecha, p.factura, p.numcli, p.nombre, p.direccion FROM pedidos p "
                              "WHERE p.fecha BETWEEN ?1 AND ?2") +
                          orderFilter(c) + " GROUP BY p.factura ORDER BY p.fecha, p.factura";
  return e.select("curresu", sql, period(from, to));
}

std::shared_ptr<query::Cursor> invoiceLines(query::Engine& e, const std::string& factura) {
  // With min() the bare columns come from the line that has the smallest number.
  return e.select("curresu3",
                  "SELECT d.codigo, d.desprod, d.entregado AS cantent, d.porentrega AS cantpend, d.unidad, "
                  "min(d.linea) AS linea FROM dpedidos d WHERE d.factura = ?1 "
                  "GROUP BY d.codigo ORDER BY 6",
                  {xbase::Value(factura)});
}

std::shared_ptr<query::Cursor> undelivered(query::Engine& e, xbase::Date from, xbase::Date to) {
  auto orders = e.select("curmoped",
                         "SELECT fecha, factura, numcli, nombre, direccion FROM pedidos "
                         "WHERE fecha BETWEEN ?1 AND ?2 ORDER BY fecha, factura",
                         period(from, to), query::Cursor::Mode::Editable);
  // A table object of its own: the station's MENTREGA keeps its order and row.
  auto deliveries = xbase::Table::open(e.resolve("MENTREGA"));
  deliveries->setOrder("MENT2");
  forms::Busy busy;
  orders->removeWhere([&](size_t row) {
    forms::Busy::breathe();
    return deliveries->seek(orders->value(row, "factura"), xbase::SeekMode::Exact);
  });
  return orders;
}

std::shared_ptr<query::Cursor> orderLines(query::Engine& e, const std::string& factura) {
  return e.select("curdoped",
                  "SELECT codigo, desprod, cantidad, unidad, factura FROM dpedidos WHERE factura = ?1 "
                  "ORDER BY _recno",
                  {xbase::Value(factura)});
}

}  // namespace reports
