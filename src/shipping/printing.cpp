#include "shipping/printing.h"

#include <QCoreApplication>

#include "forms/prompter.h"
#include "report/output.h"
#include "shell/procedures.h"
#include "shell/session.h"

namespace shipping {
namespace {

class DialogOutput : public ReportOutput {
 public:
  void preview(const report::Document& doc, QWidget* parent) override { report::preview(doc, parent); }
  void print(const report::Document& doc, QWidget* parent) override {
    report::printWithDialog(doc, parent, report::Eject::None);
  }
};

ReportOutput*& current() {
  static DialogOutput standard;
  static ReportOutput* out = &standard;
  return out;
}

std::filesystem::path& chosenFolder() {
  static std::filesystem::path folder;
  return folder;
}

bool isFolder(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

}  // namespace

CursorSource::CursorSource(const query::Cursor& rows, std::string alias)
    : rows_(rows), alias_(alias.empty() ? rows.name() : std::move(alias)) {}

ReportOutput& reportOutput() { return *current(); }

ReportOutputScope::ReportOutputScope(ReportOutput& o) : previous_(current()) { current() = &o; }
ReportOutputScope::~ReportOutputScope() { current() = previous_; }

void setLayoutsFolder(std::filesystem::path folder) { chosenFolder() = std::move(folder); }

std::filesystem::path layoutsFolder(const shell::Session& s) {
  if (!chosenFolder().empty()) return chosenFolder();
  if (!s.start.empty() && isFolder(s.start / "layouts")) return s.start / "layouts";
  if (QCoreApplication::instance()) {
    std::filesystem::path dir = QCoreApplication::applicationDirPath().toStdString();
    for (; !dir.empty(); dir = dir.parent_path()) {
      if (isFolder(dir / "layouts")) return dir / "layouts";
      if (dir == dir.parent_path()) break;
    }
  }
  // Not found: the layout's own error names this folder.
  return s.start / "layouts";
}

void printReport(shell::Session& s, QWidget* parent, std::string_view layout, const query::Cursor& rows,
                 std::string_view alias, const report::Variables& header) {
  for (const auto& [name, value] : header) s.set(name, value);
  const bool preview = forms::prompter().ask(QStringLiteral("DESEA UNA VISTA PRELIMINAR"));

  report::RunInput in;
  in.header = header;
  for (const std::string& name : shell::Session::globalNames())
    if (auto v = s.get(name)) in.globals[name] = *v;
  xbase::FunctionRegistry procedures;
  shell::registerProcedures(procedures);
  in.functions = &procedures;
  CursorSource source(rows, std::string(alias));
  const report::Document doc = report::run(layoutsFolder(s), layout, source, in);
  if (preview) {
    reportOutput().preview(doc, parent);
  } else {
    reportOutput().print(doc, parent);
  }
}

}  // namespace shipping
