#pragma once
// The product reports and the movement report: a layout of the layouts
// folder run over rows read from a table or a cursor, shown in the preview
// window or sent to a printer chosen in the print dialog.
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "report/datasource.h"
#include "report/engine.h"

class QWidget;

namespace query {
class Cursor;
}
namespace shell {
class Session;
}
namespace xbase {
class Table;
}

namespace inventory {

// Where a finished report goes; preview is the answer to "DESEA UNA VISTA PRELIMINAR".
using ReportOutput = std::function<void(const report::Document& doc, bool preview, QWidget* parent)>;
// Replaces where reports go (tests); an empty function puts back the preview
// window and the print dialog.
void setReportOutput(ReportOutput out);

// The rows of a table in the order of a tag ("" keeps the active order),
// with every field; the table's order and row are left as they were.
std::unique_ptr<report::MemorySource> tableRows(xbase::Table& t, const char* tag);
// The rows of a cursor under its name.
std::unique_ptr<report::MemorySource> cursorRows(const query::Cursor& c);

// Asks "DESEA UNA VISTA PRELIMINAR", lays the layout out over the rows with
// the header variables, the program globals and the shared procedures, and
// sends it to the preview (Yes) or a printer (No).
void printReport(shell::Session& s, const char* layout, report::DataSource& rows,
                 const report::Variables& header, QWidget* parent);

}  // namespace inventory
