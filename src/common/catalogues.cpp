#include "common/catalogues.h"

#include <cmath>

#include "query/engine.h"

namespace common {

std::vector<Entry> byName(query::Engine& q, const std::string& catalogue) {
  // The catalogue's name comes from this code only, never from the user.
  query::Cursor c = q.query("SELECT codigo, nombre FROM " + catalogue + " ORDER BY nombre, codigo");
  std::vector<Entry> out;
  for (size_t r = 0; r < c.rowCount(); ++r) {
    const xbase::Value code = c.value(r, 0), name = c.value(r, 1);
    out.push_back({code.type() == xbase::Type::Numeric ? static_cast<int64_t>(std::llround(code.num())) : 0,
                   name.type() == xbase::Type::Character ? name.str() : std::string()});
  }
  return out;
}

}  // namespace common
