#pragma once
// What a grid shows: rows of named fields from a table (in its order, through
// its filter) or a cursor. The source owns the current row, as a table's
// record pointer does, so a window's code and its grid agree on it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"
#include "xbase/value.h"

namespace forms {

class RowSource {
 public:
  virtual ~RowSource() = default;

  // Re-reads the rows: other stations' writes, the order and filter as they stand now.
  virtual void reload() = 0;
  virtual int rowCount() const = 0;
  // Throws xbase::Error(kFieldNotFound) for a field the source does not have.
  virtual xbase::Value value(int row, std::string_view field) const = 0;
  // Hints for showing and editing a field; 0 / -1 when unknown.
  virtual int width(std::string_view /*field*/) const { return 0; }
  virtual int decimals(std::string_view /*field*/) const { return -1; }
  // The code page of the table behind the rows; none for rows of no table.
  virtual std::optional<xbase::CodePage> codePage() const { return std::nullopt; }

  virtual bool writable() const { return false; }
  // Writes at once; throws xbase::Error when the value does not fit or the
  // source is read only.
  virtual void setValue(int row, std::string_view field, const xbase::Value& v);
  // Marks the row deleted; it is gone from the rows after that.
  virtual void remove(int row);

  // -1 when there is no current row.
  virtual int currentRow() const = 0;
  virtual void setCurrentRow(int row) = 0;
};

// Rows held in memory: cursors built by code, and tests.
class MemorySource : public RowSource {
 public:
  explicit MemorySource(std::vector<std::string> fields, bool writable = true);

  void append(std::vector<xbase::Value> row);
  void clear();
  // The rows as they stand, for code that changes them behind the grid.
  std::vector<std::vector<xbase::Value>>& rows() { return rows_; }
  xbase::Value& at(int row, std::string_view field);

  void reload() override {}
  int rowCount() const override { return int(rows_.size()); }
  xbase::Value value(int row, std::string_view field) const override;
  bool writable() const override { return writable_; }
  void setValue(int row, std::string_view field, const xbase::Value& v) override;
  void remove(int row) override;
  int currentRow() const override { return current_; }
  void setCurrentRow(int row) override;

 private:
  size_t column(std::string_view field) const;
  std::vector<std::string> fields_;
  std::vector<std::vector<xbase::Value>> rows_;
  bool writable_;
  int current_ = -1;
};

}  // namespace forms
