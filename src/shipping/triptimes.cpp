#include "shipping/triptimes.h"

#include <string>

#include "query/engine.h"

namespace shipping {

std::shared_ptr<query::Cursor> tripTimes(query::Engine& q, TripReport kind, xbase::Date from, xbase::Date to,
                                         std::optional<int64_t> code) {
  const bool byDriver = kind == TripReport::ByDriver;
  std::string sql =
      "SELECT m.fecha, m.codcar, m.h_sal, coalesce(m.h_reg, '') AS h_reg, m.k_sal, coalesce(m.k_reg, 0) AS k_reg, "
      "m.codchof, m.cantent, m.detent, c.nombre AS nomcar, d.nombre AS nomchof, m.nsalreg "
      "FROM movcarro m JOIN chofer d ON d.codigo = m.codchof JOIN carros c ON c.codigo = m.codcar "
      "WHERE (?1 IS NULL OR m.fecha >= ?1) AND (?2 IS NULL OR m.fecha <= ?2)";
  query::Params params;
  params.reserve(3);
  params.emplace_back(from);
  params.emplace_back(to);
  if (code) {
    sql += byDriver ? " AND m.codchof = ?3" : " AND m.codcar = ?3";
    sql += " ORDER BY m.fecha, m.nsalreg";
    params.emplace_back(*code);
  } else {
    // Name first, as the layouts group by it; date and number keep each group in order.
    sql += byDriver ? " ORDER BY d.nombre, m.codchof" : " ORDER BY c.nombre, m.codcar";
    sql += ", m.fecha, m.nsalreg";
  }
  return q.select(byDriver ? "curenttod" : "curtimecar", sql, params);
}

}  // namespace shipping
