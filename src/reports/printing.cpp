#include "reports/printing.h"

#include <QCoreApplication>

#include "forms/prompter.h"
#include "shell/procedures.h"
#include "shell/session.h"
#include "xbase/expr.h"

namespace reports {
namespace fs = std::filesystem;
namespace {

fs::path& chosenFolder() {
  static fs::path folder;
  return folder;
}

bool holdsLayouts(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".lay" || e.path().extension() == ".LAY") return true;
  return false;
}

class StandardSink : public PrintSink {
 public:
  void deliver(const report::Document& doc, Output out, report::Eject eject, QWidget* parent) override {
    if (out == Output::Preview) {
      report::preview(doc, parent);
    } else {
      report::printWithDialog(doc, parent, eject);
    }
  }
};

PrintSink*& currentSink() {
  static StandardSink standard;
  static PrintSink* sink = &standard;
  return sink;
}

}  // namespace

fs::path layoutsFolder(const shell::Session& s) {
  if (!chosenFolder().empty()) return chosenFolder();
  // A build runs the program from its build tree, an installation from beside its layouts.
  if (QCoreApplication::instance()) {
    fs::path dir = QCoreApplication::applicationDirPath().toStdString();
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
      if (holdsLayouts(dir / "layouts")) return dir / "layouts";
      if (dir == dir.parent_path()) break;
    }
  }
  return s.start / "layouts";
}

void setLayoutsFolder(const fs::path& folder) { chosenFolder() = folder; }

Output askPreview() {
  return forms::prompter().ask(QStringLiteral("DESEA UNA VISTA PRELIMINAR")) ? Output::Preview : Output::Printer;
}

PrintSinkScope::PrintSinkScope(PrintSink& sink) : previous_(currentSink()) { currentSink() = &sink; }
PrintSinkScope::~PrintSinkScope() { currentSink() = previous_; }

void printLayout(const shell::Session& s, std::string_view layout, report::DataSource& source,
                 const report::Variables& header, Output out, report::Eject eject, QWidget* parent) {
  static const xbase::FunctionRegistry procedures = [] {
    xbase::FunctionRegistry r;
    shell::registerProcedures(r);
    return r;
  }();
  report::RunInput in;
  in.header = header;
  for (const std::string& name : shell::Session::globalNames())
    if (auto v = s.get(name)) in.globals[name] = *v;
  in.functions = &procedures;
  const report::Document doc = report::run(layoutsFolder(s), layout, source, in);
  currentSink()->deliver(doc, out, eject, parent);
}

}  // namespace reports
