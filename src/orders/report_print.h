#pragma once
// How the orders windows print a report layout: the rows of a print table run
// through the named layout with the window's header variables, the program
// globals and the shared procedures, then shown in the preview or sent to a
// printer chosen in the print dialog. Where the document goes passes through
// one ReportOutput, which tests replace to read the laid-out pages.
#include <QString>
#include <filesystem>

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

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void preview(const report::Document& doc, QWidget* parent) = 0;
  // False when the user cancels the print dialog.
  virtual bool print(const report::Document& doc, QWidget* parent, report::Eject eject) = 0;
};

// The preview window and the print dialog.
class ScreenOutput : public ReportOutput {
 public:
  void preview(const report::Document& doc, QWidget* parent) override;
  bool print(const report::Document& doc, QWidget* parent, report::Eject eject) override;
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

// The program's layouts folder: "layouts" beside the start folder, else the
// first "layouts" found from the program's own folder upwards.
std::filesystem::path layoutsFolder(const shell::Session& s);

// The rows of the table (as navigation shows them) laid out by the named layout.
report::Document layOut(const shell::Session& s, std::string_view layout, xbase::Table& rows,
                        const report::Variables& header);

// Asks "DESEA UNA VISTA PRELIMINAR": Yes previews, No prints through the print
// dialog with the given eject. The document is laid out before the question,
// so a broken layout is reported before anything is asked.
void previewOrPrint(const shell::Session& s, std::string_view layout, xbase::Table& rows,
                    const report::Variables& header, QWidget* parent, report::Eject eject);

}  // namespace orders
