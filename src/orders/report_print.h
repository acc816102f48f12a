#pragma once
// How the windows print a report layout: rows run through the named layout
// with the window's header variables, the program globals and the shared
// procedures, then shown in the preview or sent to a printer chosen in the
// print dialog. Where the document goes passes through one ReportOutput,
// which tests replace to read the laid-out pages.
#include <QString>
#include <filesystem>
#include <string_view>

#include "report/datasource.h"
#include "report/engine.h"
#include "report/output.h"

class QWidget;
namespace shell {
class Session;
}
namespace xbase {
class Table;
}

namespace orders {

inline const QString kAskPreview = QStringLiteral("DESEA UNA VISTA PRELIMINAR");

enum class Output { Preview, Printer };

// Asks kAskPreview: Yes is the preview, No the printer.
Output askPreview();

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  // The eject goes with a preview too: its print button prints the same way.
  virtual void deliver(const report::Document& doc, Output out, report::Eject eject, QWidget* parent) = 0;
};

// The preview window and the print dialog.
class ScreenOutput : public ReportOutput {
 public:
  void deliver(const report::Document& doc, Output out, report::Eject eject, QWidget* parent) override;
};

ReportOutput& reportOutput();
class ReportOutputScope {
 public:
  explicit ReportOutputScope(ReportOutput& o);
  ~ReportOutputScope();
  ReportOutputScope(const ReportOutputScope&) = delete;
  ReportOutputScope& operator=(const ReportOutputScope&) = delete;

 private:
  ReportOutput* previous_;
};

// The source's rows laid out by the layout file.
report::Document layOut(const shell::Session& s, const std::filesystem::path& file, report::DataSource& source,
                        const report::Variables& header);
// The rows of the table (as navigation shows them) laid out by the layout file.
report::Document layOut(const shell::Session& s, const std::filesystem::path& file, xbase::Table& rows,
                        const report::Variables& header);

// Lays the source out and sends it to the given output. A layout found in no
// layouts folder (common/layouts.h) is said in a box and nothing is printed.
void printLayout(const shell::Session& s, std::string_view layout, report::DataSource& source,
                 const report::Variables& header, Output out, report::Eject eject, QWidget* parent);

// Asks kAskPreview, then previews or prints through the print dialog with the
// given eject. The document is laid out before the question, so a broken
// layout is reported before anything is asked.
void previewOrPrint(const shell::Session& s, std::string_view layout, xbase::Table& rows,
                    const report::Variables& header, QWidget* parent, report::Eject eject);

}  // namespace orders
