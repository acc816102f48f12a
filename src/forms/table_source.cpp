#include "forms/table_source.h"

#include <algorithm>

#include "xbase/error.h"

namespace forms {

TableSource::TableSource(xbase::Table& table) : table_(table) { reload(); }

int TableSource::field(std::string_view name) const {
  const int i = table_.fieldIndex(name);
  if (i < 0)
    throw xbase::Error(xbase::kFieldNotFound, "Field '" + std::string(name) + "' is not in " +
                                                  table_.path().filename().string() + ".");
  return i;
}

void TableSource::readRow(size_t row) {
  const size_t n = table_.fields().size();
  cache_[row].resize(n);
  for (size_t f = 0; f < n; ++f) cache_[row][f] = table_.get(int(f));
}

void TableSource::reload() {
  // Painting a grid must not move the window's record pointer: the rows are
  // read once here and the pointer put back.
  const bool hadRow = !table_.eof() && !table_.bof();
  const uint32_t keep = hadRow ? table_.recno() : 0;
  recnos_.clear();
  cache_.clear();
  rowOf_.clear();
  for (table_.goTop(); !table_.eof(); table_.skip()) {
    rowOf_[table_.recno()] = int(recnos_.size());
    recnos_.push_back(table_.recno());
    cache_.emplace_back();
    readRow(cache_.size() - 1);
  }
  if (keep && rowOf_.count(keep)) {
    table_.go(keep);
  } else {
    table_.goTop();
  }
}

xbase::Value TableSource::value(int row, std::string_view name) const {
  return cache_.at(size_t(row)).at(size_t(field(name)));
}

int TableSource::width(std::string_view name) const {
  const auto& f = table_.fields().at(size_t(field(name)));
  return f.type == 'C' ? f.length : 0;
}

int TableSource::decimals(std::string_view name) const {
  const auto& f = table_.fields().at(size_t(field(name)));
  return f.type == 'N' || f.type == 'F' ? f.decimals : -1;
}

void TableSource::setValue(int row, std::string_view name, const xbase::Value& v) {
  const int f = field(name);
  table_.go(recno(row));
  table_.set(name, v);
  cache_.at(size_t(row)).at(size_t(f)) = table_.get(f);
}

void TableSource::remove(int row) {
  table_.go(recno(row));
  table_.markDeleted();
  reload();
  if (!recnos_.empty()) setCurrentRow(std::min(row, rowCount() - 1));
}

int TableSource::currentRow() const {
  if (table_.eof()) return -1;
  auto it = rowOf_.find(table_.recno());
  return it == rowOf_.end() ? -1 : it->second;
}

void TableSource::setCurrentRow(int row) {
  if (row >= 0 && row < rowCount()) table_.go(recno(row));
}

}  // namespace forms
