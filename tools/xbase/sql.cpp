#include "sql.h"

#include <cmath>
#include <cstdio>

#include "csv.h"
#include "query/engine.h"
#include "query/sql_value.h"
#include "xbase/workspace.h"

namespace xbase_tool {
namespace {

std::string text(const query::Column& c, const xbase::Value& v) {
  switch (v.type()) {
    case xbase::Type::Null: return "";
    case xbase::Type::Character: return v.str();
    case xbase::Type::Numeric: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", c.decimals, v.num());
      return buf;
    }
    case xbase::Type::Date: return v.date().empty() ? "" : query::isoDate(v.date());
    case xbase::Type::DateTime: return v.dateTime().empty() ? "" : query::isoDateTime(v.dateTime());
    case xbase::Type::Logical: return v.logical() ? "T" : "F";
  }
  return "";
}

}  // namespace

int cmdSql(const std::string& folder, const std::string& sql, const std::vector<std::string>& params) {
  xbase::Workspace ws;
  ws.setDefaultFolder(folder);
  query::Engine engine(ws);
  query::Params bound(params.begin(), params.end());
  query::Cursor c = engine.query(sql, bound);

  std::vector<std::string> row;
  for (const query::Column& col : c.columns()) row.push_back(col.name);
  std::string out = csvLine(row);
  for (size_t r = 0; r < c.rowCount(); ++r) {
    row.clear();
    for (size_t i = 0; i < c.columns().size(); ++i) row.push_back(text(c.columns()[i], c.value(r, int(i))));
    out += csvLine(row);
    if (out.size() > 1 << 16) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace xbase_tool
