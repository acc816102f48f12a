#pragma once
// A grid's rows over the rows of a table whose tag key equals one key, in tag
// order (rows of equal keys in stored order): the order lines of one pending
// order, the deliveries of one order line. It reads through a table object of
// its own, so the window's tables keep their current row, and finds its rows by
// a seek rather than a scan of the whole table. Edits and delete marks go
// straight to the shared file.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forms/rows.h"
#include "xbase/table.h"

namespace common {

class KeyedRows : public forms::RowSource {
 public:
  // Opens the file shared and orders it by the tag.
  KeyedRows(const std::filesystem::path& dbf, const std::string& tag);

  // The key trimmed of blanks; an empty key shows no row. Reads the rows.
  void setKey(const std::string& key);
  const std::string& key() const { return key_; }
  xbase::Table& table() { return *table_; }
  uint32_t recno(int row) const { return recnos_.at(size_t(row)); }

  void reload() override;
  int rowCount() const override { return int(recnos_.size()); }
  xbase::Value value(int row, std::string_view field) const override;
  int width(std::string_view field) const override;
  int decimals(std::string_view field) const override;
  bool writable() const override { return true; }
  void setValue(int row, std::string_view field, const xbase::Value& v) override;
  void remove(int row) override;
  int currentRow() const override { return current_; }
  void setCurrentRow(int row) override;

 private:
  int field(std::string_view name) const;

  std::unique_ptr<xbase::Table> table_;
  std::string key_;
  std::vector<uint32_t> recnos_;
  std::vector<std::vector<xbase::Value>> cache_;
  int current_ = -1;
};

}  // namespace common
