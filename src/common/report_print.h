#pragma once
// How every window prints a report layout: rows (a query's cursor, a table
// or rows of its own) run through the named layout with the window's header
// variables, the program globals and the shared procedures, then shown in the
// preview or sent to a printer chosen in the print dialog. Where the document
// goes passes through one ReportOutput, which tests replace to read the
// laid-out pages. Layouts are found by common/layouts.h.
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "report/datasource.h"
#include "report/engine.h"
#include "report/output.h"

class QWidget;
namespace query {
class Cursor;
}
namespace shell {
class Session;
}
namespace xbase {
class Table;
}

namespace common {

inline const QString kAskPreview = QStringLiteral("DESEA UNA VISTA PRELIMINAR");

enum class Output { Preview, Printer };

// Asks the question: Yes is the preview, No the printer.
Output askPreview(const QString& question = kAskPreview);

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  // The report while it is laid out. Unless an output takes the pages as they
  // come, every page is laid out and the whole document goes to deliver().
  virtual void deliverJob(report::Job& job, Output out, report::Eject eject, QWidget* parent);
  // The eject goes with a preview too: its print button prints the same way.
  virtual void deliver(const report::Document& doc, Output out, report::Eject eject, QWidget* parent) = 0;
};

// The preview window and the print dialog, each taking the pages as they are made.
class ScreenOutput : public ReportOutput {
 public:
  void deliverJob(report::Job& job, Output out, report::Eject eject, QWidget* parent) override;
  void deliver(const report::Document& doc, Output out, report::Eject eject, QWidget* parent) override;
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

// A query's cursor as a report reads it, all its rows in query order, under
// the cursor's name (or the one given).
class CursorSource : public report::DataSource {
 public:
  explicit CursorSource(const query::Cursor& rows, std::string alias = {});
  std::string alias() const override { return alias_; }
  size_t columnCount() const override;
  std::string columnName(size_t column) const override;
  size_t rowCount() const override;
  void moveTo(size_t row) override { row_ = row; }
  size_t currentRow() const override { return row_; }
  xbase::Value value(size_t column) const override;

 private:
  const query::Cursor& rows_;
  std::string alias_;
  size_t row_ = 0;
};

// The rows of a table with every field, in the order of a tag ("" keeps the
// active order) as navigation shows them; the table's order and row are left
// as they were.
std::unique_ptr<report::MemorySource> tableRows(xbase::Table& t, const char* tag = "");

// The source's rows laid out by the layout file.
report::Document layOut(const shell::Session& s, const std::filesystem::path& file, report::DataSource& source,
                        const report::Variables& header);
// The same as a job that lays the pages out as they are asked for.
std::unique_ptr<report::Job> layOutJob(const shell::Session& s, const std::filesystem::path& file,
                                       report::DataSource& source, const report::Variables& header);

// Lays the source out by the named layout and sends it to the given output.
// A layout found in no layouts folder is said in a box and nothing is
// printed; false then.
bool printLayout(const shell::Session& s, std::string_view layout, report::DataSource& source,
                 const report::Variables& header, Output out, report::Eject eject, QWidget* parent);

// Asks `question`, then previews or prints through the print dialog with the
// given eject. The first page is laid out before the question, so a broken or
// missing layout is reported before anything is asked.
bool previewOrPrint(const shell::Session& s, std::string_view layout, report::DataSource& source,
                    const report::Variables& header, QWidget* parent, report::Eject eject = report::Eject::None,
                    const QString& question = kAskPreview);

}  // namespace common
