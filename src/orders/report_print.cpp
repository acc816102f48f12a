#include "orders/report_print.h"

#include <QCoreApplication>

#include "forms/prompter.h"
#include "report/datasource.h"
#include "shell/procedures.h"
#include "shell/session.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace orders {
namespace {

ScreenOutput& screen() {
  static ScreenOutput s;
  return s;
}

ReportOutput* current = nullptr;

bool holdsLayouts(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return false;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".lay") return true;
  }
  return false;
}

}  // namespace

void ScreenOutput::preview(const report::Document& doc, QWidget* parent) { report::preview(doc, parent); }

bool ScreenOutput::print(const report::Document& doc, QWidget* parent, report::Eject eject) {
  return report::printWithDialog(doc, parent, eject);
}

ReportOutput& reportOutput() { return current ? *current : screen(); }

ReportOutputScope::ReportOutputScope(ReportOutput& o) : previous_(current) { current = &o; }
ReportOutputScope::~ReportOutputScope() { current = previous_; }

std::filesystem::path layoutsFolder(const shell::Session& s) {
  if (!s.start.empty() && holdsLayouts(s.start / "layouts")) return s.start / "layouts";
  std::filesystem::path dir = QCoreApplication::applicationDirPath().toStdString();
  for (int up = 0; up < 6 && !dir.empty(); ++up) {
    if (holdsLayouts(dir / "layouts")) return dir / "layouts";
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return s.start / "layouts";  // the engine's error names it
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

  xbase::FunctionRegistry procedures;
  shell::registerProcedures(procedures);
  report::RunInput in;
  in.header = header;
  for (const std::string& name : shell::Session::globalNames())
    if (auto v = s.get(name)) in.globals[name] = *v;
  in.functions = &procedures;
  return report::run(layoutsFolder(s), layout, source, in);
}

void previewOrPrint(const shell::Session& s, std::string_view layout, xbase::Table& rows,
                    const report::Variables& header, QWidget* parent, report::Eject eject) {
  const report::Document doc = layOut(s, layout, rows, header);
  if (forms::prompter().ask(kAskPreview))
    reportOutput().preview(doc, parent);
  else
    reportOutput().print(doc, parent, eject);
}

}  // namespace orders
