#include "requests/request_print.h"

#include "common/report_print.h"
#include "forms/prompter.h"
#include "requests/opedidos.h"

namespace requests {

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
  return common::previewOrPrint(s, "rpoPedido", rows, header, parent, report::Eject::None, question);
}

}  // namespace requests
