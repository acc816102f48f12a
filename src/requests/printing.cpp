#include "requests/printing.h"

#include "common/layouts.h"
#include "forms/prompter.h"
#include "requests/opedidos.h"
#include "report/output.h"
#include "shell/procedures.h"
#include "shell/session.h"

namespace requests {
namespace {

ReportSink& sink() {
  static ReportSink s;
  return s;
}

}  // namespace

ReportSink setReportSink(ReportSink s) {
  ReportSink previous = std::move(sink());
  sink() = std::move(s);
  return previous;
}

void printReport(shell::Session& s, const std::string& layout, report::DataSource& source,
                 const report::Variables& header, const QString& question, QWidget* parent) {
  const auto file = common::layoutOrMessage(s, layout);
  if (!file) return;
  xbase::FunctionRegistry procedures;
  shell::registerProcedures(procedures);
  report::RunInput in;
  in.header = header;
  for (const std::string& name : shell::Session::globalNames())
    if (auto v = s.get(name)) in.globals[name] = *v;
  in.functions = &procedures;
  const report::Document doc = report::run(report::Layout::load(*file), source, in);
  const Output where = forms::prompter().ask(question) ? Output::Preview : Output::Printer;
  if (sink()) {
    sink()(doc, where, parent);
  } else if (where == Output::Preview) {
    report::preview(doc, parent);
  } else {
    report::printWithDialog(doc, parent, report::Eject::None);
  }
}

bool printRequestLines(shell::Session& s, xbase::Table& dopedidos, const std::string& factura,
                       const report::Variables& header, const QString& question, QWidget* parent) {
  const std::vector<PrintLine> lines = invoiceLines(dopedidos, factura);
  if (lines.empty()) {
    forms::prompter().error(kNothingToPrint);
    return false;
  }
  report::MemorySource rows("lineas", {"cantidad", "unidad", "desprod", "codigo"});
  for (const PrintLine& l : lines)
    rows.add({xbase::Value(l.cantidad), xbase::Value(l.unidad), xbase::Value(l.desprod), xbase::Value(l.codigo)});
  printReport(s, "rpoPedido", rows, header, question, parent);
  return true;
}

}  // namespace requests
