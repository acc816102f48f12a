#pragma once
// What the windows of pending material share: a grid's rows over a query
// cursor, the printout after its preview question (through common/report_print.h), the
// period of a search, and the pieces of their look (heading, labels, buttons).
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/grid.h"
#include "forms/rows.h"
#include "query/cursor.h"
#include "xbase/value.h"

class QLabel;
class QWidget;

namespace forms {
class Button;
class DateBox;
}  // namespace forms
namespace shell {
class Session;
}

namespace reports {

// A grid's rows over a cursor, read only; none while no cursor is set.
class CursorRows : public forms::RowSource {
 public:
  void setCursor(std::shared_ptr<query::Cursor> c);
  const std::shared_ptr<query::Cursor>& cursor() const { return cursor_; }

  void reload() override {}
  int rowCount() const override;
  xbase::Value value(int row, std::string_view field) const override;
  int width(std::string_view field) const override;
  int decimals(std::string_view field) const override;
  int currentRow() const override { return current_; }
  void setCurrentRow(int row) override;

 private:
  std::shared_ptr<query::Cursor> cursor_;
  int current_ = -1;
};

// Asks the window's own preview question, then lays the layout out over the
// cursor with the session's globals and the named public variables in force,
// and sends it to the preview (Yes) or the printer (No), without a page eject
// before the report.
void printCursor(shell::Session& s, const std::string& layout, const query::Cursor& rows, const QString& question,
                 const std::vector<std::string>& variables, QWidget* parent);

inline const QString kPreviewQuestion = QStringLiteral("¿DESEA UNA VISTAR PRELIMINAR?");
inline const QString kPreviewOrderQuestion = QStringLiteral("DESEA UNA VISTAR PRELIMINAR DE LA ORDEN");
inline const QString kWaitSearching = QStringLiteral("ESPERE UN MOMENTO...BUSCANDO REGISTROS");
inline const QString kNoneForFilter = QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO");
inline const QString kInconsistency = QStringLiteral("INCONSISTENCIA: NO SE ENCONTRO NINGUN REGISTRO");
// The title of the no-result messages of the summary windows, accent and all.
inline const QString kTitleAccented = QStringLiteral("ATENCIÓN");

struct Period {
  xbase::Date from, to;
};
// "A la Fecha": 1 January 2000 to today; otherwise what the boxes hold.
Period periodOf(const forms::DateBox& from, const forms::DateBox& to, bool toDate);

// Look.
QLabel* heading(const QString& text);
QLabel* subheading(const QString& text);
QLabel* fieldLabel(const QString& text, QWidget* buddy);
// A read-only value shown beside its label, framed like a field.
QLabel* valueLabel(const QString& name);
forms::Button* button(const QString& text, const QString& name);
// The search button: a picture and no caption.
forms::Button* searchButton(const QString& name);
forms::Grid* readOnlyGrid(const QString& name, std::vector<forms::Column> columns);

// Runs on a double click of a cell of the field (an empty field: any cell),
// or of the grid outside its cells; the callback is told which.
void onGridDoubleClick(forms::Grid* grid, QObject* owner, const std::string& field, std::function<void(int row)> open);
// Runs on a mouse press into the widget (before it takes the focus).
void onMousePress(QWidget* w, QObject* owner, std::function<void()> f);

}  // namespace reports
