#include "forms/rows.h"

#include <algorithm>
#include <cctype>

#include "xbase/error.h"

namespace forms {
namespace {
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}
}  // namespace

void RowSource::setValue(int, std::string_view field, const xbase::Value&) {
  throw xbase::Error(xbase::kAccessDenied, "The rows are read only: cannot write " + std::string(field) + ".");
}

void RowSource::remove(int) {
  throw xbase::Error(xbase::kAccessDenied, "The rows are read only: cannot delete.");
}

MemorySource::MemorySource(std::vector<std::string> fields, bool writable)
    : fields_(std::move(fields)), writable_(writable) {}

void MemorySource::append(std::vector<xbase::Value> row) {
  row.resize(fields_.size());
  rows_.push_back(std::move(row));
  if (current_ < 0) current_ = 0;
}

void MemorySource::clear() {
  rows_.clear();
  current_ = -1;
}

size_t MemorySource::column(std::string_view field) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (sameName(fields_[i], field)) return i;
  throw xbase::Error(xbase::kFieldNotFound, "Field '" + std::string(field) + "' is not in the rows.");
}

xbase::Value& MemorySource::at(int row, std::string_view field) {
  return rows_.at(size_t(row)).at(column(field));
}

xbase::Value MemorySource::value(int row, std::string_view field) const {
  return rows_.at(size_t(row)).at(column(field));
}

void MemorySource::setValue(int row, std::string_view field, const xbase::Value& v) {
  if (!writable_) RowSource::setValue(row, field, v);
  at(row, field) = v;
}

void MemorySource::remove(int row) {
  if (!writable_) RowSource::remove(row);
  rows_.erase(rows_.begin() + row);
  if (current_ >= int(rows_.size())) current_ = int(rows_.size()) - 1;
}

void MemorySource::setCurrentRow(int row) {
  current_ = rows_.empty() ? -1 : std::clamp(row, 0, int(rows_.size()) - 1);
}

}  // namespace forms
