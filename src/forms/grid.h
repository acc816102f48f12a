#pragma once
// A grid over a RowSource: read-only or editable cells (an edit is written to
// the source at once), an optional delete-mark column, whole-row selection on
// the source's current row, ENTER pressing a named button and keys (F5, F6 ...)
// running actions while the grid has the focus, and, over shared tables, a
// re-read every 5 seconds.
#include <QTableView>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/rows.h"

class QAbstractButton;
class QTimer;

namespace forms {

struct Column {
  QString header;
  std::string field;
  int width = 0;          // pixels; 0 fits the data
  bool editable = false;  // in an editable grid
  bool capitals = false;  // edits become capitals
  int decimals = -1;      // -1: as the source says
};

class GridModel;

class Grid : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kSharedRefreshMs = 5000;

  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;

  void setColumns(std::vector<Column> columns);
  // Not owned; nullptr empties the grid.
  void setSource(RowSource* source);
  RowSource* source() const;

  void setEditable(bool on);
  bool editable() const;
  void setDeleteMark(bool on);
  bool deleteMark() const;

  // ENTER, while the grid has the focus and no cell is being edited, acts as
  // the button's hot key. nullptr ends it.
  void setEnterButton(QAbstractButton* button);
  // The key (without modifiers) runs the action while the grid has the focus;
  // the grid is read again after it. A null action ends the assignment.
  void setKeyAction(int key, std::function<void()> action);

  // Re-read the source every interval while the grid is shown (shared tables).
  void setShared(bool on, int intervalMs = kSharedRefreshMs);
  bool shared() const;
  int refreshInterval() const;

  // Reads the source again and stands on its current row.
  void refresh();
  int currentRow() const;
  void setCurrentRow(int row);
  int columnOf(const std::string& field) const;  // view column of a field, -1 if absent
  QString cellText(int row, const std::string& field) const;

  // At least as wide as every header.
  QSize minimumSizeHint() const override;

  // Marks the row deleted in the source (the delete-mark column's click).
  void deleteRow(int row);

 signals:
  void currentRowChanged(int row);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int headerWidth(size_t column) const;
  void fitColumns();
  void spreadColumns();

  GridModel* model_;
  QAbstractButton* enterButton_ = nullptr;
  std::map<int, std::function<void()>> keys_;
  QTimer* timer_;
  bool syncing_ = false;
  std::vector<int> natural_;  // what each column's field needs, or the width given
};

}  // namespace forms
