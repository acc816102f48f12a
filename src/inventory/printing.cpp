#include "inventory/printing.h"

#include "common/layouts.h"
#include "forms/prompter.h"
#include "query/cursor.h"
#include "report/output.h"
#include "shell/procedures.h"
#include "shell/session.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace inventory {
namespace {

ReportOutput& output() {
  static ReportOutput out;
  return out;
}

}  // namespace

void setReportOutput(ReportOutput out) { output() = std::move(out); }

std::unique_ptr<report::MemorySource> tableRows(xbase::Table& t, const char* tag) {
  std::vector<std::string> columns;
  for (const xbase::Field& f : t.fields()) columns.push_back(f.name);
  auto rows = std::make_unique<report::MemorySource>(t.alias(), columns);
  const std::string order = t.order();
  const uint32_t at = t.recno();
  if (*tag) t.setOrder(tag);
  for (t.goTop(); !t.eof(); t.skip()) {
    std::vector<xbase::Value> row;
    for (size_t i = 0; i < columns.size(); ++i) row.push_back(t.get(int(i)));
    rows->add(std::move(row));
  }
  t.setOrder(order);
  if (!t.go(at)) t.goTop();
  return rows;
}

std::unique_ptr<report::MemorySource> cursorRows(const query::Cursor& c) {
  std::vector<std::string> columns;
  for (const query::Column& col : c.columns()) columns.push_back(col.name);
  auto rows = std::make_unique<report::MemorySource>(c.name(), columns);
  for (size_t r = 0; r < c.rowCount(); ++r) {
    std::vector<xbase::Value> row;
    for (size_t i = 0; i < columns.size(); ++i) row.push_back(c.value(r, int(i)));
    rows->add(std::move(row));
  }
  return rows;
}

void printReport(shell::Session& s, const char* layout, report::DataSource& rows, const report::Variables& header,
                 QWidget* parent) {
  const auto file = common::layoutOrMessage(s, layout);
  if (!file) return;
  const bool preview = forms::prompter().ask(QStringLiteral("DESEA UNA VISTA PRELIMINAR"));
  xbase::FunctionRegistry functions;
  shell::registerProcedures(functions);
  report::RunInput in;
  in.header = header;
  for (const std::string& name : shell::Session::globalNames())
    if (auto v = s.get(name)) in.globals[name] = *v;
  in.functions = &functions;
  const report::Document doc = report::run(report::Layout::load(*file), rows, in);
  if (output()) {
    output()(doc, preview, parent);
  } else if (preview) {
    report::preview(doc, parent);
  } else {
    report::printWithDialog(doc, parent, report::Eject::None);
  }
}

}  // namespace inventory
