#include "shipping/printing.h"

#include "common/layouts.h"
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

}  // namespace

CursorSource::CursorSource(const query::Cursor& rows, std::string alias)
    : rows_(rows), alias_(alias.empty() ? rows.name() : std::move(alias)) {}

ReportOutput& reportOutput() { return *current(); }

ReportOutputScope::ReportOutputScope(ReportOutput& o) : previous_(current()) { current() = &o; }
ReportOutputScope::~ReportOutputScope() { current() = previous_; }

void printReport(shell::Session& s, QWidget* parent, std::string_view layout, const query::Cursor& rows,
                 std::string_view alias, const report::Variables& header) {
  for (const auto& [name, value] : header) s.set(name, value);
  const auto file = common::layoutOrMessage(s, layout);
  if (!file) return;
  const bool preview = forms::prompter().ask(QStringLiteral("DESEA UNA VISTA PRELIMINAR"));

  report::RunInput in;
  in.header = header;
  for (const std::string& name : shell::Session::globalNames())
    if (auto v = s.get(name)) in.globals[name] = *v;
  xbase::FunctionRegistry procedures;
  shell::registerProcedures(procedures);
  in.functions = &procedures;
  CursorSource source(rows, std::string(alias));
  const report::Document doc = report::run(report::Layout::load(*file), source, in);
  if (preview) {
    reportOutput().preview(doc, parent);
  } else {
    reportOutput().print(doc, parent);
  }
}

}  // namespace shipping
