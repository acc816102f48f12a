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
#include "forms/window.h"
#include "query/engine.h"
#include "query/cursor.h"
#include "xbase/value.h"

class QHBoxLayout;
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
// A date box of today's date, wide enough for it.
forms::DateBox* dateBox(const QString& name);
// The buttons at the foot of a window, to the right.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

// The summary windows (formpendiente, formpendiente2, formpendiente3): "DE"
// and "HASTA" (today at opening), the search button, the grid of the last
// search, "Nueva", "Imprimir" and "Salir", a drill-down from the grid. A click
// into a date box or "Nueva" empties the grid and disables "Imprimir".
class SummaryWindow : public forms::Window {
 public:
  ~SummaryWindow() override;

  forms::DateBox* fromBox() const { return from_; }
  forms::DateBox* toBox() const { return to_; }
  forms::Button* searchButton() const { return search_; }
  forms::Grid* grid() const { return grid_; }
  forms::Button* newButton() const { return new_; }
  forms::Button* printButton() const { return print_; }
  forms::Button* exitButton() const { return exit_; }

  virtual void search() = 0;
  virtual void print() = 0;
  // Opens the drill-down for the row (the current one when outside the cells).
  virtual void drillDown(int row) = 0;

 protected:
  // Opens PEDIDOS and DPEDIDOS, so that a missing one is named before anything shows.
  SummaryWindow(shell::Session& s, const QString& caption, const QString& name, std::vector<forms::Column> columns,
                QWidget* parent);
  // Heading, subheading, the filters in a row beside the search button, the
  // grid and the buttons; the tab order runs through `tabbed` between "HASTA"
  // and the search. Wires the controls: a double click on `drillField`, or
  // Enter in the grid, drills down.
  void layOut(const QString& subtitle, std::initializer_list<QWidget*> filters, std::initializer_list<QWidget*> tabbed,
              const std::string& drillField);
  // "DE" and "HASTA" framed, with `below` under them.
  QWidget* periodFrame(QWidget* below = nullptr);
  void emptyGrid();
  // The period into vt_fecha1 and vt_fecha2.
  Period takePeriod(bool toDate);
  // Shows a search's rows with the first one current and "Imprimir" enabled; none: the message.
  void showFound(std::shared_ptr<query::Cursor> found, const QString& none);
  virtual void followRow(int row) = 0;

  shell::Session& s_;
  query::Engine engine_;
  CursorRows rows_;
  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Button* search_;
  forms::Grid* grid_;
  forms::Button* new_;
  forms::Button* print_;
  forms::Button* exit_;
};

// The windows of one search's lines (by product, by client, of one invoice):
// what they were opened for in a frame, the grid, "Imprimir" and "Salir".
class LinesWindow : public forms::Window {
 public:
  ~LinesWindow() override;

  forms::Grid* grid() const { return grid_; }
  forms::Button* printButton() const { return print_; }
  forms::Button* exitButton() const { return exit_; }

 protected:
  // What "Imprimir" prints: the layout, after its preview question, with the named variables.
  struct Printout {
    std::string layout;
    QString question;
    std::vector<std::string> variables;
  };
  LinesWindow(shell::Session& s, const QString& caption, const QString& name, Printout printout, QWidget* parent);
  // The heading (and the subheading when there is one) over the values shown
  // beside their labels, the grid and the buttons; wires the buttons.
  void layOut(const QString& title, const QString& subtitle, const std::vector<std::pair<QString, QLabel*>>& shown,
              forms::Grid* grid);
  // Shows a search's rows with the first one current and "Imprimir" enabled; none: the message.
  void showFound(std::shared_ptr<query::Cursor> found, const QString& none);

  shell::Session& s_;
  query::Engine engine_;
  CursorRows rows_;
  forms::Grid* grid_ = nullptr;
  forms::Button* print_;
  forms::Button* exit_;

 private:
  Printout printout_;
};

// Runs on a double click of a cell of the field (an empty field: any cell),
// or of the grid outside its cells; the callback is told which.
void onGridDoubleClick(forms::Grid* grid, QObject* owner, const std::string& field, std::function<void(int row)> open);
// Runs on a mouse press into the widget (before it takes the focus).
void onMousePress(QWidget* w, QObject* owner, std::function<void()> f);

}  // namespace reports
