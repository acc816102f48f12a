#pragma once
// Pieces the return windows share: display boxes that stay legible while
// disabled, and the curdped grid source.
#include <QString>
#include <functional>
#include <vector>

#include "forms/rows.h"
#include "returns/return_core.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class QLayout;

namespace returns {

// Read only, out of the tab order, legible.
void displayOnly(QLineEdit* e);
void legibleWhenDisabled(QLineEdit* e);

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
