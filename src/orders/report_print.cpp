#include "orders/report_print.h"

#include "common/layouts.h"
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

report::Document layOut(const shell::Session& s, const std::filesystem::path& file, report::DataSource& source,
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
  return report::run(report::Layout::load(file), source, in);
}

report::Document layOut(const shell::Session& s, const std::filesystem::path& file, xbase::Table& rows,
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
  return layOut(s, file, source, header);
}

void printLayout(const shell::Session& s, std::string_view layout, report::DataSource& source,
                 const report::Variables& header, Output out, report::Eject eject, QWidget* parent) {
  const auto file = common::layoutOrMessage(s, layout);
  if (!file) return;
  const report::Document doc = layOut(s, *file, source, header);
  reportOutput().deliver(doc, out, eject, parent);
}

void previewOrPrint(const shell::Session& s, std::string_view layout, xbase::Table& rows,
                    const report::Variables& header, QWidget* parent, report::Eject eject) {
  const auto file = common::layoutOrMessage(s, layout);
  if (!file) return;
  const report::Document doc = layOut(s, *file, rows, header);
  reportOutput().deliver(doc, askPreview(), eject, parent);
}

}  // namespace orders
