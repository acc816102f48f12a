#include "orders/report_print.h"

#include <QCoreApplication>

#include "forms/prompter.h"
#include "shell/procedures.h"
#include "shell/session.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace orders {
namespace fs = std::filesystem;
namespace {

ScreenOutput& screen() {
  static ScreenOutput s;
  return s;
}

ReportOutput* current = nullptr;

fs::path& chosenFolder() {
  static fs::path folder;
  return folder;
}

bool holdsLayouts(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".lay") return true;
  }
  return false;
}

}  // namespace

Output askPreview() { return forms::prompter().ask(kAskPreview) ? Output::Preview : Output::Printer; }

void ScreenOutput::deliver(const report::Document& doc, Output out, report::Eject eject, QWidget* parent) {
  if (out == Output::Preview)
    report::preview(doc, parent);
  else
    report::printWithDialog(doc, parent, eject);
}

ReportOutput& reportOutput() { return current ? *current : screen(); }

ReportOutputScope::ReportOutputScope(ReportOutput& o) : previous_(current) { current = &o; }
ReportOutputScope::~ReportOutputScope() { current = previous_; }

fs::path layoutsFolder(const shell::Session& s) {
  if (!chosenFolder().empty()) return chosenFolder();
  if (!s.start.empty() && holdsLayouts(s.start / "layouts")) return s.start / "layouts";
  // A build runs the program from its build tree, an installation from beside its layouts.
  if (QCoreApplication::instance()) {
    fs::path dir = QCoreApplication::applicationDirPath().toStdString();
    for (int up = 0; up < 6 && !dir.empty(); ++up) {
      if (holdsLayouts(dir / "layouts")) return dir / "layouts";
      if (dir == dir.parent_path()) break;
      dir = dir.parent_path();
    }
  }
  return s.start / "layouts";  // the engine's error names it
}

void setLayoutsFolder(const fs::path& folder) { chosenFolder() = folder; }

report::Document layOut(const shell::Session& s, std::string_view layout, report::DataSource& source,
                        const report::Variables& header) {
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
  return report::run(layoutsFolder(s), layout, source, in);
}

report::Document layOut(const shell::Session& s, std::string_view layout, xbase::Table& rows,
                        const report::Variables& header) {
  std::vector<std::string> columns;
  for (const xbase::Field& f : rows.fields()) columns.push_back(f.name);
  report::MemorySource source(rows.alias(), columns);
  for (rows.goTop(); !rows.eof(); rows.skip()) {
    std::vector<xbase::Value> row;
    for (size_t i = 0; i < columns.size(); ++i) row.push_back(rows.get(int(i)));
    source.add(std::move(row));
  }
  rows.goTop();
  return layOut(s, layout, source, header);
}

void printLayout(const shell::Session& s, std::string_view layout, report::DataSource& source,
                 const report::Variables& header, Output out, report::Eject eject, QWidget* parent) {
  const report::Document doc = layOut(s, layout, source, header);
  reportOutput().deliver(doc, out, eject, parent);
}

void previewOrPrint(const shell::Session& s, std::string_view layout, xbase::Table& rows,
                    const report::Variables& header, QWidget* parent, report::Eject eject) {
  const report::Document doc = layOut(s, layout, rows, header);
  reportOutput().deliver(doc, askPreview(), eject, parent);
}

}  // namespace orders
