#include "requests/printing.h"

#include <QCoreApplication>

#include "forms/prompter.h"
#include "requests/opedidos.h"
#include "report/output.h"
#include "shell/procedures.h"
#include "shell/session.h"

namespace requests {
namespace fs = std::filesystem;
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

fs::path layoutsFolder(const shell::Session& s) {
  std::error_code ec;
  if (!s.start.empty() && fs::is_directory(s.start / "layouts", ec)) return s.start / "layouts";
  // The program lies in its build folder (build/run/app) or beside its layouts.
  fs::path dir = QCoreApplication::applicationDirPath().toStdString();
  for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path())
    if (fs::is_directory(dir / "layouts", ec)) return dir / "layouts";
  return s.start / "layouts";
}

void printReport(shell::Session& s, const std::string& layout, report::DataSource& source,
                 const report::Variables& header, const QString& question, QWidget* parent) {
  xbase::FunctionRegistry procedures;
  shell::registerProcedures(procedures);
  report::RunInput in;
  in.header = header;
  for (const std::string& name : shell::Session::globalNames())
    if (auto v = s.get(name)) in.globals[name] = *v;
  in.functions = &procedures;
  const report::Document doc = report::run(layoutsFolder(s), layout, source, in);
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
