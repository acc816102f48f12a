#pragma once
// How the report windows hand a result set to a named layout: a cursor read
// as a report source; the layouts folder, the preview question and the way
// out are the orders windows' own.
#include <string>

#include "orders/report_print.h"
#include "query/cursor.h"
#include "report/datasource.h"

namespace reports {

using orders::askPreview;
using orders::Output;
using orders::printLayout;
using PrintSink = orders::ReportOutput;
using PrintSinkScope = orders::ReportOutputScope;

// A query's cursor as a report reads it, all its stored rows in query order.
class CursorSource : public report::DataSource {
 public:
  explicit CursorSource(const query::Cursor& c) : c_(c) {}
  std::string alias() const override { return c_.name(); }
  size_t columnCount() const override { return c_.columns().size(); }
  std::string columnName(size_t column) const override { return c_.columns().at(column).name; }
  size_t rowCount() const override { return c_.rowCount(); }
  void moveTo(size_t row) override { row_ = row; }
  size_t currentRow() const override { return row_; }
  xbase::Value value(size_t column) const override { return c_.value(row_, int(column)); }

 private:
  const query::Cursor& c_;
  size_t row_ = 0;
};

}  // namespace reports
