#pragma once
// Pieces the return windows share: display boxes that stay legible while
// disabled, the parts and layout that regreso and regreso1 have alike, and
// the curdped grid source.
#include <QString>
#include <functional>
#include <vector>

#include "forms/rows.h"
#include "returns/return_core.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class QGridLayout;
class QLayout;
namespace forms {
class Button;
class Grid;
class TextBox;
}  // namespace forms

namespace returns {

// Read only, out of the tab order, legible.
void displayOnly(QLineEdit* e);
void legibleWhenDisabled(QLineEdit* e);
// The save's check with its message; what it found.
ReturnCheck confirmReturn(const std::vector<CurLine>& lines, const std::string& devPor, const std::string& reason);
// A display box `chars` wide.
forms::TextBox* displayBox(QWidget* parent, const char* name, int chars);

// What a return window shows of the order and its delivery, the delivery's
// lines with the quantities to return, and its buttons.
struct ReturnParts {
  forms::TextBox *date, *client, *deliverTo, *address, *delivery;
  forms::Grid* grid;
  forms::Button *zero, *save, *undo, *print, *quit;
};
// The quantity to return is typed in the grid when `editable`.
ReturnParts makeReturnParts(QWidget* w, bool editable, const QString& zeroCaption);
// The order's boxes, `number` standing under "# Factura".
QGridLayout* orderBoxes(const ReturnParts& p, QWidget* number);
// The window: its heading, the top row, the lines with the zero button, who
// returns and why, the buttons.
void layOutReturnWindow(QWidget* w, const QString& heading, QLayout* top, const ReturnParts& p, QWidget* devPor,
                        QWidget* reason);

// curdped as a grid sees it; only cantreg can be written, and each write is
// handed to the window's check.
class CurdpedSource : public forms::RowSource {
 public:
  explicit CurdpedSource(std::vector<CurLine>& rows) : rows_(rows) {}
  void reload() override {}
  int rowCount() const override { return int(rows_.size()); }
  xbase::Value value(int row, std::string_view field) const override;
  int width(std::string_view field) const override;
  int decimals(std::string_view field) const override;
  bool writable() const override { return true; }
  void setValue(int row, std::string_view field, const xbase::Value& v) override;
  int currentRow() const override { return current_; }
  void setCurrentRow(int row) override { current_ = row; }
  // Called after a quantity is written, with its row.
  void onWrite(std::function<void(int)> f) { written_ = std::move(f); }

 private:
  std::vector<CurLine>& rows_;
  int current_ = -1;
  std::function<void(int)> written_;
};

}  // namespace returns
