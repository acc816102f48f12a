#pragma once
// How the shipping and trip report windows print: a query cursor fed to a
// layout of the layouts folder, with the window's header variables, the
// program globals and the shared procedures; shown in the preview or sent to
// the printer chosen in the print dialog. Tests replace the output.
#include <filesystem>
#include <string>
#include <string_view>

#include "query/cursor.h"
#include "report/datasource.h"
#include "report/engine.h"

class QWidget;

namespace shell {
class Session;
}

namespace shipping {

// A query cursor as a report reads it, under the cursor's name (or the one given).
class CursorSource : public report::DataSource {
 public:
  explicit CursorSource(const query::Cursor& rows, std::string alias = {});
  std::string alias() const override { return alias_; }
  size_t columnCount() const override { return rows_.columns().size(); }
  std::string columnName(size_t column) const override { return rows_.columns().at(column).name; }
  size_t rowCount() const override { return rows_.rowCount(); }
  void moveTo(size_t row) override { row_ = row; }
  size_t currentRow() const override { return row_; }
  xbase::Value value(size_t column) const override { return rows_.value(row_, int(column)); }

 private:
  const query::Cursor& rows_;
  std::string alias_;
  size_t row_ = 0;
};

// Where the laid-out report goes.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void preview(const report::Document& doc, QWidget* parent) = 0;
  // To the printer chosen in the print dialog, with no page eject before it.
  virtual void print(const report::Document& doc, QWidget* parent) = 0;
};

ReportOutput& reportOutput();

// Installs an output for its lifetime and puts the previous one back after.
class ReportOutputScope {
 public:
  explicit ReportOutputScope(ReportOutput& o);
  ~ReportOutputScope();
  ReportOutputScope(const ReportOutputScope&) = delete;
  ReportOutputScope& operator=(const ReportOutputScope&) = delete;

 private:
  ReportOutput* previous_;
};

// The header variables become public variables of the session (they stay set
// after printing); then "DESEA UNA VISTA PRELIMINAR": Yes previews the layout
// over the rows (read under the alias), No prints it.
void printReport(shell::Session& s, QWidget* parent, std::string_view layout, const query::Cursor& rows,
                 std::string_view alias, const report::Variables& header);

}  // namespace shipping
