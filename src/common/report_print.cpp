#include "common/report_print.h"

#include "common/layouts.h"
#include "forms/busy.h"
#include "forms/prompter.h"
#include "query/cursor.h"
#include "shell/procedures.h"
#include "shell/session.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace common {
namespace {

ScreenOutput& screen() {
  static ScreenOutput s;
  return s;
}

ReportOutput* current = nullptr;

std::unique_ptr<report::Job> started(const shell::Session& s, std::string_view layout, report::DataSource& source,
                                     const report::Variables& header) {
  const auto file = layoutOrMessage(s, layout);
  if (!file) return nullptr;
  return layOutJob(s, *file, source, header);
}

}  // namespace

Output askPreview(const QString& question) {
  return forms::prompter().ask(question) ? Output::Preview : Output::Printer;
}

void ReportOutput::deliverJob(report::Job& job, Output out, report::Eject eject, QWidget* parent) {
  deliver(job.document(), out, eject, parent);
}

void ScreenOutput::deliverJob(report::Job& job, Output out, report::Eject eject, QWidget* parent) {
  if (out == Output::Preview)
    report::preview(job, parent, eject);
  else
    report::printWithDialog(job, parent, eject);
}

void ScreenOutput::deliver(const report::Document& doc, Output out, report::Eject eject, QWidget* parent) {
  if (out == Output::Preview)
    report::preview(doc, parent, eject);
  else
    report::printWithDialog(doc, parent, eject);
}

ReportOutput& reportOutput() { return current ? *current : screen(); }

ReportOutputScope::ReportOutputScope(ReportOutput& o) : previous_(current) { current = &o; }
ReportOutputScope::~ReportOutputScope() { current = previous_; }

CursorSource::CursorSource(const query::Cursor& rows, std::string alias)
    : rows_(rows), alias_(alias.empty() ? rows.name() : std::move(alias)) {}
size_t CursorSource::columnCount() const { return rows_.columns().size(); }
std::string CursorSource::columnName(size_t column) const { return rows_.columns().at(column).name; }
size_t CursorSource::rowCount() const { return rows_.rowCount(); }
xbase::Value CursorSource::value(size_t column) const { return rows_.value(row_, int(column)); }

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

report::Document layOut(const shell::Session& s, const std::filesystem::path& file, report::DataSource& source,
                        const report::Variables& header) {
  return layOutJob(s, file, source, header)->document();
}

std::unique_ptr<report::Job> layOutJob(const shell::Session& s, const std::filesystem::path& file,
                                       report::DataSource& source, const report::Variables& header) {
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
  return std::make_unique<report::Job>(report::Layout::load(file), source, std::move(in));
}

bool printLayout(const shell::Session& s, std::string_view layout, report::DataSource& source,
                 const report::Variables& header, Output out, report::Eject eject, QWidget* parent) {
  const auto job = started(s, layout, source, header);
  if (!job) return false;
  reportOutput().deliverJob(*job, out, eject, parent);
  return true;
}

bool previewOrPrint(const shell::Session& s, std::string_view layout, report::DataSource& source,
                    const report::Variables& header, QWidget* parent, report::Eject eject, const QString& question) {
  const auto job = started(s, layout, source, header);
  if (!job) return false;
  {
    forms::Busy busy;
    while (!job->pagesReady() && !job->advance(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)))
      forms::Busy::breathe();
  }
  reportOutput().deliverJob(*job, askPreview(question), eject, parent);
  return true;
}

}  // namespace common
