#include "fleet/trips.h"

#include <cmath>

#include "model/numbering.h"
#include "model/numbers.h"
#include "query/engine.h"
#include "xbase/error.h"

namespace fleet {
namespace {

int64_t whole(const xbase::Value& v) {
  return v.type() == xbase::Type::Numeric ? static_cast<int64_t>(std::llround(v.num())) : 0;
}
std::string text(const xbase::Value& v) { return v.type() == xbase::Type::Character ? v.str() : std::string(); }

// Blank return time: the trip is still out.
constexpr const char* kOpen = "trim(coalesce(m.h_reg, '')) = ''";

}  // namespace

int64_t addCatalogueRow(xbase::Table& catalogue, const std::string& name) {
  return model::appendNumbered(catalogue, "CODIGO", {{"NOMBRE", xbase::Value(name)}});
}

int64_t nextCatalogueCode(xbase::Table& catalogue) { return model::nextNumber(catalogue, "CODIGO"); }

bool vehiclesConfigured(query::Engine& q) {
  query::Cursor c = q.query("SELECT count(*) FROM carros WHERE codigo <> ?1", {xbase::Value(kPlaceholderVehicle)});
  return c.rowCount() > 0 && whole(c.value(0, 0)) > 0;
}

std::vector<Entry> availableVehicles(query::Engine& q) {
  query::Cursor c = q.query(std::string("SELECT c.codigo, c.nombre FROM carros c WHERE c.codigo <> ?1 AND NOT EXISTS "
                                        "(SELECT 1 FROM movcarro m WHERE m.codcar = c.codigo AND ") +
                                kOpen + ") ORDER BY c.nombre, c.codigo",
                            {xbase::Value(kPlaceholderVehicle)});
  std::vector<Entry> out;
  for (size_t r = 0; r < c.rowCount(); ++r) out.push_back({whole(c.value(r, 0)), text(c.value(r, 1))});
  return out;
}

std::vector<TripOut> vehiclesOut(query::Engine& q) {
  query::Cursor c = q.query(
      std::string("SELECT m.codcar, c.nombre, m.h_sal, d.nombre, m.nsalreg, m.k_sal, m.cantent, m.detent "
                  "FROM movcarro m JOIN carros c ON c.codigo = m.codcar JOIN chofer d ON d.codigo = m.codchof "
                  "WHERE ") +
      kOpen + " ORDER BY c.nombre, m.nsalreg");
  std::vector<TripOut> out;
  for (size_t r = 0; r < c.rowCount(); ++r) {
    TripOut t;
    t.codcar = whole(c.value(r, 0));
    t.vehicle = text(c.value(r, 1));
    t.h_sal = text(c.value(r, 2));
    t.driver = text(c.value(r, 3));
    t.nsalreg = whole(c.value(r, 4));
    t.k_sal = c.value(r, 5).type() == xbase::Type::Numeric ? c.value(r, 5).num() : 0;
    t.cantent = whole(c.value(r, 6));
    t.detent = text(c.value(r, 7));
    out.push_back(std::move(t));
  }
  return out;
}

int64_t takeDepartureNumber(xbase::Table& numeros) {
  if (numeros.count() == 0) return 0;
  return model::takeCounter(numeros, model::Counter::Departure);
}

void appendTrip(xbase::Table& movcarro, const Departure& d) {
  movcarro.append({{"FECHA", xbase::Value(d.fecha)},
                   {"NSALREG", xbase::Value(d.nsalreg)},
                   {"CODCAR", xbase::Value(d.codcar)},
                   {"H_SAL", xbase::Value(d.h_sal)},
                   {"H_REG", xbase::Value("")},
                   {"K_SAL", xbase::Value(d.k_sal)},
                   {"K_REG", xbase::Value(0)},
                   {"CODCHOF", xbase::Value(d.codchof)},
                   {"CANTENT", xbase::Value(d.cantent)},
                   {"DETENT", xbase::Value(model::trimBlanks(d.detent))}});
}

bool closeTrip(xbase::Table& movcarro, int64_t nsalreg, double k_reg, const std::string& h_reg) {
  const std::string before = movcarro.order();
  movcarro.setOrder("MOV1");
  const bool found = movcarro.seek(xbase::Value(nsalreg), xbase::SeekMode::Exact);
  if (found) movcarro.replace({{"K_REG", xbase::Value(k_reg)}, {"H_REG", xbase::Value(h_reg)}});
  movcarro.setOrder(before);
  return found;
}

}  // namespace fleet
