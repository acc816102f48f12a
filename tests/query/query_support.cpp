#include "query/query_support.h"

#include <stdlib.h>

#include <stdexcept>

namespace querytest {

TempFolder::TempFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorentia-query-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temp folder");
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void makeTable(const std::filesystem::path& folder, const std::string& name,
               const std::vector<xbase::FieldSpec>& fields, const std::vector<Row>& rows,
               const std::vector<xbase::TagSpec>& tags) {
  xbase::CreateOptions options;
  options.tags = tags;
  auto table = xbase::Table::create(folder / (name + ".dbf"), fields, options);
  for (const Row& row : rows) {
    std::vector<std::pair<std::string, xbase::Value>> values;
    for (size_t i = 0; i < row.size() && i < fields.size(); ++i)
      if (!row[i].isNull()) values.emplace_back(fields[i].name, row[i]);
    table->append(values);
  }
}

xbase::Date ymd(int y, int m, int d) { return xbase::Date::fromYmd(y, m, d); }

std::vector<std::string> column(const query::Cursor& c, std::string_view name) {
  std::vector<std::string> out;
  for (size_t r = 0; r < c.rowCount(); ++r) out.push_back(c.value(r, name).toString());
  return out;
}

}  // namespace querytest
