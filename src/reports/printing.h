#pragma once
// How the report windows hand a result set to a named layout: the layouts
// folder, a cursor read as a report source, the preview question and the
// way out to the preview window or a printer. Tests put a sink in place of
// the preview and the print dialog.
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "query/cursor.h"
#include "report/datasource.h"
#include "report/engine.h"
#include "report/output.h"

class QWidget;

namespace shell {
class Session;
}

namespace reports {

// The program's layouts folder: the one set last, else the first "layouts"
// folder found beside the program or above it, else the start folder's.
std::filesystem::path layoutsFolder(const shell::Session& s);
void setLayoutsFolder(const std::filesystem::path& folder);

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

enum class Output { Preview, Printer };

// "DESEA UNA VISTA PRELIMINAR": Yes is the preview, No the printer.
Output askPreview();

// Where a laid-out report goes. The standard sink shows the preview window or
// asks for a printer in the print dialog.
class PrintSink {
 public:
  virtual ~PrintSink() = default;
  virtual void deliver(const report::Document& doc, Output out, report::Eject eject, QWidget* parent) = 0;
};

// Installs a sink for its lifetime (tests).
class PrintSinkScope {
 public:
  explicit PrintSinkScope(PrintSink& sink);
  ~PrintSinkScope();
  PrintSinkScope(const PrintSinkScope&) = delete;
  PrintSinkScope& operator=(const PrintSinkScope&) = delete;

 private:
  PrintSink* previous_;
};

// Lays the named layout out over the source with the header variables, the
// program globals and the shared procedures, and sends it out.
void printLayout(const shell::Session& s, std::string_view layout, report::DataSource& source,
                 const report::Variables& header, Output out, report::Eject eject, QWidget* parent);

}  // namespace reports
