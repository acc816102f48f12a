#pragma once
// The printout `rpoPedido` of the request lines of one invoice or order,
// through the one report printing path (common/report_print.h).
#include <QString>
#include <string>

#include "report/engine.h"

class QWidget;

namespace shell {
class Session;
}
namespace xbase {
class Table;
}

namespace requests {

inline const QString kNothingToPrint = QStringLiteral("NO HAY DETALLE QUE IMPRIMIR");

// The lines of every request and either company for the invoice, with the
// window's header variables; `question` is the window's preview question.
// False, after the message, when no line qualifies.
bool printRequestLines(shell::Session& s, xbase::Table& dopedidos, const std::string& factura,
                       const report::Variables& header, const QString& question, QWidget* parent);

}  // namespace requests
