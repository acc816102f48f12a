#pragma once
// A grid's rows over an open table: the rows visible in the table's active
// order and filter, read again on reload(); the grid's current row is the
// table's current row; edits and delete marks go straight to the shared file.
#include <unordered_map>

#include "forms/rows.h"
#include "xbase/table.h"

namespace forms {

class TableSource : public RowSource {
 public:
  // The table must outlive the source.
  explicit TableSource(xbase::Table& table);

  void reload() override;
  int rowCount() const override { return int(recnos_.size()); }
  xbase::Value value(int row, std::string_view field) const override;
  int width(std::string_view field) const override;
  int decimals(std::string_view field) const override;
  std::optional<xbase::CodePage> codePage() const override { return table_.codePage(); }
  bool writable() const override { return true; }
  void setValue(int row, std::string_view field, const xbase::Value& v) override;
  void remove(int row) override;
  int currentRow() const override;
  void setCurrentRow(int row) override;

  uint32_t recno(int row) const { return recnos_.at(size_t(row)); }

 private:
  int field(std::string_view name) const;  // throws when absent
  void readRow(size_t row);

  xbase::Table& table_;
  std::vector<uint32_t> recnos_;
  std::vector<std::vector<xbase::Value>> cache_;  // the rows as last read
  std::unordered_map<uint32_t, int> rowOf_;
};

}  // namespace forms
