#pragma once
// How the order-request windows print through their report layouts: the
// layouts folder, the header variables beside the program globals, and where
// a finished report goes (the preview window or a printer chosen in the print
// dialog). Tests put a sink of their own in place of preview and printer.
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "report/datasource.h"
#include "report/engine.h"

class QWidget;

namespace shell {
class Session;
}
namespace xbase {
class Table;
}

namespace requests {

enum class Output { Preview, Printer };

// Receives each report a window has laid out, with where it was to go.
using ReportSink = std::function<void(const report::Document&, Output, QWidget* parent)>;
// Replaces the sink (an empty one restores preview and printer); returns the previous.
ReportSink setReportSink(ReportSink sink);

// Runs the named layout over source with the header variables and the
// session's globals and procedures, then asks `question` (Yes: preview, No:
// printer without a page eject before).
void printReport(shell::Session& s, const std::string& layout, report::DataSource& source,
                 const report::Variables& header, const QString& question, QWidget* parent);

inline const QString kNothingToPrint = QStringLiteral("NO HAY DETALLE QUE IMPRIMIR");

// The printout `rpoPedido` of the request lines of one invoice or order (of
// every request and either company) with the window's header variables.
// False, after the message, when no line qualifies.
bool printRequestLines(shell::Session& s, xbase::Table& dopedidos, const std::string& factura,
                       const report::Variables& header, const QString& question, QWidget* parent);

}  // namespace requests
