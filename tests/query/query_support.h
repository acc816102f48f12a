#pragma once
// Small tables on disk for the query tests.
#include <filesystem>
#include <string>
#include <vector>

#include "query/cursor.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace querytest {

// A fresh folder under the system temp folder, removed afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

using Row = std::vector<xbase::Value>;  // in field order; Null leaves the field blank

// Creates NAME.dbf in folder with the fields, tags and rows given.
void makeTable(const std::filesystem::path& folder, const std::string& name,
               const std::vector<xbase::FieldSpec>& fields, const std::vector<Row>& rows,
               const std::vector<xbase::TagSpec>& tags = {});

xbase::Date ymd(int y, int m, int d);

// Every value of one column as text (Value::toString), in result order.
std::vector<std::string> column(const query::Cursor& c, std::string_view name);

}  // namespace querytest
