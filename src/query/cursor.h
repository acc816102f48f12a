#pragma once
// A named result set held in memory: the rows of a query with their columns'
// names and xBase types, a current row, an optional filter over navigation,
// and, when editable, values that can be changed and rows that can be taken
// out. Grids and reports read it as they read a table.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"
#include "xbase/value.h"

namespace query {

struct Column {
  std::string name;  // as the query names it
  char type = 'C';   // xBase field type: C N F I Y B D T L M
  int width = 1;
  int decimals = 0;
  xbase::Type valueType() const;
};

class Cursor {
 public:
  enum class Mode { ReadOnly, Editable };
  // Selects the rows to navigate; row is an index into the stored rows.
  using Filter = std::function<bool(const Cursor&, size_t row)>;

  Cursor(std::string name, std::vector<Column> columns, Mode mode = Mode::ReadOnly);

  const std::string& name() const { return name_; }
  const std::vector<Column>& columns() const { return columns_; }
  int columnIndex(std::string_view name) const;  // -1 when absent; any case
  Mode mode() const { return mode_; }
  bool editable() const { return mode_ == Mode::Editable; }

  // The stored rows in query order, whatever the filter says.
  size_t rowCount() const { return rows_.size(); }
  const xbase::Value& value(size_t row, int column) const;
  const xbase::Value& value(size_t row, std::string_view column) const;
  // Values must match the columns in number; used while the query fills the cursor.
  void appendRow(std::vector<xbase::Value> values);

  // Navigation over the rows that pass the filter. recno() is the 1-based
  // position among the stored rows, rowCount() + 1 at EOF.
  void goTop();
  void goBottom();
  void skip(int64_t n = 1);
  bool go(size_t recno);  // false (and EOF) when out of range or filtered out
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  size_t recno() const { return eof_ ? rows_.size() + 1 : pos_ + 1; }
  size_t count() const;  // rows that pass the filter

  // The current row; at EOF the empty value of each column's type.
  const xbase::Value& get(int column) const;
  const xbase::Value& get(std::string_view column) const;  // throws Error(kFieldNotFound)

  // Editable cursors only; a read-only one throws. remove() takes the current
  // row out and moves to the next row that passes the filter.
  void set(std::string_view column, xbase::Value v);
  void remove();
  // Takes out, in one pass, every stored row (filtered out or not) for which
  // drop(row) is true, row being its place before any was taken out; then
  // goes to the top. For many rows at once, where remove() each time would
  // move all the rows after it.
  void removeWhere(const std::function<bool(size_t row)>& drop);

  void setFilter(Filter filter);  // nullptr clears it; stays on the current row if it passes

 private:
  int requireColumn(std::string_view name) const;
  void requireEditable(const char* what) const;
  bool visible(size_t row) const { return !filter_ || filter_(*this, row); }
  void settleForward(size_t from);

  std::string name_;
  std::vector<Column> columns_;
  std::vector<xbase::Value> empty_;  // per column, returned at EOF
  Mode mode_;
  std::vector<std::vector<xbase::Value>> rows_;
  size_t pos_ = 0;
  bool eof_ = true, bof_ = true;
  Filter filter_;
};

// The field a column becomes in a free table: widths kept, long text as memo,
// names upper-case, at most 10 characters and unique.
std::vector<xbase::FieldSpec> fieldSpecs(const std::vector<Column>& columns);

}  // namespace query
