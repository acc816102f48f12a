#include "report/datasource.h"

#include <strings.h>

#include "xbase/error.h"

namespace report {

std::optional<size_t> DataSource::find(std::string_view name) const {
  for (size_t i = 0, n = columnCount(); i < n; ++i) {
    std::string c = columnName(i);
    if (c.size() == name.size() && strncasecmp(c.data(), name.data(), c.size()) == 0) return i;
  }
  return std::nullopt;
}

MemorySource::MemorySource(std::string alias, std::vector<std::string> columns)
    : alias_(std::move(alias)), columns_(std::move(columns)) {}

void MemorySource::add(std::vector<xbase::Value> row) {
  if (row.size() != columns_.size())
    throw xbase::Error(xbase::kInvalidArgument, alias_ + ": a row of " + std::to_string(row.size()) +
                                                    " values for " + std::to_string(columns_.size()) +
                                                    " columns");
  rows_.push_back(std::move(row));
}

void MemorySource::moveTo(size_t row) {
  if (row >= rows_.size())
    throw xbase::Error(xbase::kRecordOutOfRange, alias_ + ": row " + std::to_string(row + 1) + " out of range");
  current_ = row;
}

xbase::Value MemorySource::value(size_t column) const {
  if (rows_.empty()) return {};
  return rows_[current_].at(column);
}

}  // namespace report
