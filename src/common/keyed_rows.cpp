#include "common/keyed_rows.h"

#include <algorithm>

#include "model/numbers.h"
#include "xbase/error.h"

namespace common {

KeyedRows::KeyedRows(const std::filesystem::path& dbf, const std::string& tag) : table_(xbase::Table::open(dbf)) {
  table_->setOrder(tag);
}

void KeyedRows::setKey(const std::string& key) {
  key_ = std::string(model::trimBlanks(key));
  current_ = -1;
  reload();
}

int KeyedRows::field(std::string_view name) const {
  const int i = table_->fieldIndex(name);
  if (i < 0)
    throw xbase::Error(xbase::kFieldNotFound, "Field '" + std::string(name) + "' is not in " +
                                                  table_->path().filename().string() + ".");
  return i;
}

void KeyedRows::reload() {
  const uint32_t keep = current_ >= 0 && current_ < rowCount() ? recno(current_) : 0;
  recnos_.clear();
  cache_.clear();
  if (!key_.empty()) {
    const size_t n = table_->fields().size();
    for (bool at = table_->seek(xbase::Value(key_), xbase::SeekMode::Exact); at && !table_->eof(); table_->skip()) {
      if (model::trimBlanks(table_->currentKey().str()) != key_) break;
      recnos_.push_back(table_->recno());
      auto& row = cache_.emplace_back(n);
      for (size_t f = 0; f < n; ++f) row[f] = table_->get(int(f));
    }
  }
  current_ = recnos_.empty() ? -1 : 0;
  if (keep)
    for (size_t i = 0; i < recnos_.size(); ++i)
      if (recnos_[i] == keep) current_ = int(i);
}

xbase::Value KeyedRows::value(int row, std::string_view name) const {
  return cache_.at(size_t(row)).at(size_t(field(name)));
}

int KeyedRows::width(std::string_view name) const {
  const auto& f = table_->fields().at(size_t(field(name)));
  return f.type == 'C' ? f.length : 0;
}

int KeyedRows::decimals(std::string_view name) const {
  const auto& f = table_->fields().at(size_t(field(name)));
  return f.type == 'N' || f.type == 'F' ? f.decimals : -1;
}

void KeyedRows::setValue(int row, std::string_view name, const xbase::Value& v) {
  const int f = field(name);
  table_->go(recno(row));
  table_->set(name, v);
  cache_.at(size_t(row)).at(size_t(f)) = table_->get(f);
}

void KeyedRows::remove(int row) {
  table_->go(recno(row));
  table_->markDeleted();
  current_ = -1;
  reload();
  if (!recnos_.empty()) current_ = std::min(row, rowCount() - 1);
}

void KeyedRows::setCurrentRow(int row) {
  if (row >= 0 && row < rowCount()) current_ = row;
}

}  // namespace common
