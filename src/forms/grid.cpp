#include "forms/grid.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <cmath>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/prompter.h"
#include "xbase/error.h"

namespace forms {

namespace {

QString trimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return QString::fromStdString(s.substr(0, n));
}

QString showNumber(double d, int decimals) {
  if (decimals >= 0) return QString::number(d, 'f', decimals);
  if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(d, 'f', 0);
  return QString::number(d, 'g', 15);
}

QString showDateTime(const xbase::DateTime& t) {
  if (t.empty()) return QString();
  QTime time = QTime::fromMSecsSinceStartOfDay(t.ms);
  return QString::fromStdString(xbase::Date{t.jd}.dmy()) + ' ' + clockTime(time);
}

}  // namespace

class GridModel : public QAbstractTableModel {
 public:
  RowSource* source = nullptr;
  std::vector<Column> columns;
  bool editable = false;
  bool deleteMark = false;

  int offset() const { return deleteMark ? 1 : 0; }
  const Column* column(int viewColumn) const {
    const int c = viewColumn - offset();
    return c >= 0 && c < int(columns.size()) ? &columns[size_t(c)] : nullptr;
  }

  void reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !source ? 0 : source->rowCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(columns.size()) + offset();
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const Column* c = column(section);
    return c ? QVariant(c->header) : QVariant(QString());
  }

  QString text(int row, const Column& c, bool forEdit) const {
    const xbase::Value v = source->value(row, c.field);
    switch (v.type()) {
      case xbase::Type::Character: return trimRight(v.str());
      case xbase::Type::Numeric: {
        const int dec = c.decimals >= 0 ? c.decimals : source->decimals(c.field);
        return forEdit ? showNumber(v.num(), -1) : showNumber(v.num(), dec);
      }
      case xbase::Type::Date: return v.date().empty() ? QString() : QString::fromStdString(v.date().dmy());
      case xbase::Type::DateTime: return showDateTime(v.dateTime());
      case xbase::Type::Logical:
      case xbase::Type::Null: break;
    }
    return QString();
  }

  QVariant data(const QModelIndex& i, int role) const override {
    if (!source || !i.isValid()) return {};
    const Column* c = column(i.column());
    if (!c) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text(i.row(), *c, role == Qt::EditRole);
    if (role == Qt::TextAlignmentRole) {
      const auto t = source->value(i.row(), c->field).type();
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (t == xbase::Type::Numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role == Qt::CheckStateRole) {
      const xbase::Value v = source->value(i.row(), c->field);
      if (v.type() == xbase::Type::Logical) return v.logical() ? Qt::Checked : Qt::Unchecked;
    }
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& i) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column* c = column(i.column());
    if (c && editable && c->editable && source && source->writable()) {
      const bool logical = source->value(i.row(), c->field).type() == xbase::Type::Logical;
      f |= logical ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return f;
  }

  bool setData(const QModelIndex& i, const QVariant& value, int role) override {
    const Column* c = column(i.column());
    if (!c || !source || !(flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    const xbase::Value old = source->value(i.row(), c->field);
    xbase::Value v;
    QString s = value.toString();
    switch (old.type()) {
      case xbase::Type::Numeric: {
        bool ok = false;
        s.remove(QLatin1Char(','));
        const double d = s.trimmed().isEmpty() ? 0.0 : s.trimmed().toDouble(&ok);
        if (!ok && !s.trimmed().isEmpty()) return false;
        v = xbase::Value(d);
        break;
      }
      case xbase::Type::Date: {
        if (s.remove(QLatin1Char('/')).trimmed().isEmpty()) {
          v = xbase::Value(xbase::Date{});
        } else {
          auto d = xbase::Date::fromDmy(value.toString().trimmed().toStdString());
          if (!d) return false;
          v = xbase::Value(*d);
        }
        break;
      }
      case xbase::Type::Logical:
        if (role != Qt::CheckStateRole) return false;
        v = xbase::Value(value.toInt() == Qt::Checked);
        break;
      default: v = xbase::Value((c->capitals ? s.toUpper() : s).toStdString()); break;
    }
    try {
      source->setValue(i.row(), c->field, v);
    } catch (const xbase::Error& e) {
      prompter().error(QString::fromStdString(e.what()));
      return false;
    }
    emit dataChanged(index(i.row(), 0), index(i.row(), columnCount() - 1));
    return true;
  }
};

namespace {

// Cell editors with the column's capitals and the field's length.
class Delegate : public QStyledItemDelegate {
 public:
  Delegate(GridModel* m, QObject* parent) : QStyledItemDelegate(parent), model_(m) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& i) const override {
    // A plain line edit: the view's delegate, not the focus hooks, owns its keys.
    auto* box = new QLineEdit(parent);
    box->setFrame(false);
    if (const Column* c = model_->column(i.column())) {
      guardInput(box, c->capitals, model_->source ? model_->source->codePage() : std::nullopt);
      if (const int w = model_->source->width(c->field); w > 0) box->setMaxLength(w);
    }
    return box;
  }

 private:
  GridModel* model_;
};

}  // namespace

Grid::Grid(QWidget* parent) : QTableView(parent), model_(new GridModel), timer_(new QTimer(this)) {
  model_->setParent(this);
  setModel(model_);
  setItemDelegate(new Delegate(model_, this));
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setTabKeyNavigation(false);
  setAlternatingRowColors(true);
  // One line a cell, cut with an ellipsis: a wrapped second line would be clipped.
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setEditTriggers(NoEditTriggers);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (isVisible()) refresh();
  });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    if (model_->deleteMark && i.column() == 0) deleteRow(i.row());
  });
}

Grid::~Grid() = default;

void Grid::setColumns(std::vector<Column> columns) {
  model_->reset([&] { model_->columns = std::move(columns); });
  fitColumns();
  updateGeometry();
}

void Grid::setSource(RowSource* source) {
  model_->reset([&] { model_->source = source; });
  fitColumns();
  setCurrentRow(source ? source->currentRow() : -1);
}

RowSource* Grid::source() const { return model_->source; }

void Grid::setEditable(bool on) {
  model_->reset([&] { model_->editable = on; });
  setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                     : QAbstractItemView::NoEditTriggers);
}

bool Grid::editable() const { return model_->editable; }

void Grid::setDeleteMark(bool on) {
  model_->reset([&] { model_->deleteMark = on; });
  fitColumns();
}

bool Grid::deleteMark() const { return model_->deleteMark; }

void Grid::setEnterButton(QAbstractButton* button) { enterButton_ = button; }

void Grid::setKeyAction(int key, std::function<void()> action) {
  if (action) {
    keys_[key] = std::move(action);
  } else {
    keys_.erase(key);
  }
}

void Grid::setShared(bool on, int intervalMs) {
  timer_->setInterval(intervalMs);
  if (on) {
    timer_->start();
  } else {
    timer_->stop();
  }
}

bool Grid::shared() const { return timer_->isActive(); }
int Grid::refreshInterval() const { return timer_->interval(); }

void Grid::refresh() {
  if (!model_->source || state() == EditingState) return;
  model_->reset([&] { model_->source->reload(); });
  setCurrentRow(model_->source->currentRow());
}

int Grid::currentRow() const { return model_->source ? model_->source->currentRow() : -1; }

void Grid::setCurrentRow(int row) {
  syncing_ = true;
  if (row >= 0 && row < model_->rowCount()) {
    const QModelIndex i = model_->index(row, model_->offset() < model_->columnCount() ? model_->offset() : 0);
    setCurrentIndex(i);
    if (model_->source) model_->source->setCurrentRow(row);
  } else {
    selectionModel()->clear();
  }
  syncing_ = false;
}

int Grid::columnOf(const std::string& field) const {
  for (size_t c = 0; c < model_->columns.size(); ++c)
    if (model_->columns[c].field == field) return int(c) + model_->offset();
  return -1;
}

QString Grid::cellText(int row, const std::string& field) const {
  const int c = columnOf(field);
  return c < 0 ? QString() : model_->data(model_->index(row, c), Qt::DisplayRole).toString();
}

void Grid::deleteRow(int row) {
  if (!model_->source || row < 0 || row >= model_->rowCount() || !model_->source->writable()) return;
  try {
    model_->reset([&] { model_->source->remove(row); });
  } catch (const xbase::Error& e) {
    prompter().error(QString::fromStdString(e.what()));
  }
  setCurrentRow(model_->source->currentRow());
}

void Grid::keyPressEvent(QKeyEvent* e) {
  const bool editing = state() == EditingState;
  const auto mods = e->modifiers() & ~Qt::KeypadModifier;
  if (!editing && mods == Qt::NoModifier) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && enterButton_) {
      activate(enterButton_);
      return;
    }
    auto it = keys_.find(e->key());
    if (it != keys_.end()) {
      auto action = it->second;  // the action may change the assignments
      guarded(action);
      refresh();
      return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // Never on to the dialog, whose default button it would press.
      QTableView::keyPressEvent(e);
      e->accept();
      return;
    }
  }
  if (!editing && mods == Qt::ControlModifier && e->key() == Qt::Key_T && model_->deleteMark) {
    deleteRow(currentRow());
    return;
  }
  QTableView::keyPressEvent(e);
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The highlighted row is the current row: Qt makes the first row current
  // on a keyboard entry without highlighting it.
  if (current.isValid() && !selectionModel()->isRowSelected(current.row(), QModelIndex()))
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (current.row() == previous.row() && previous.isValid()) return;
  if (!syncing_ && model_->source && current.isValid()) model_->source->setCurrentRow(current.row());
  emit currentRowChanged(current.isValid() ? current.row() : -1);
}

void Grid::fitColumns() {
  const QFontMetrics fm = fontMetrics();
  natural_.assign(model_->columns.size(), 0);
  for (size_t c = 0; c < model_->columns.size(); ++c) {
    const Column& col = model_->columns[c];
    const int header = headerWidth(c);
    if (col.width > 0) {
      natural_[c] = std::max(col.width, header);
      continue;
    }
    const int chars = model_->source ? model_->source->width(col.field) : 0;
    // The system's texts are capitals, wider than the font's average letter.
    bool number = false;
    try {
      number = model_->source && model_->source->rowCount() > 0 &&
               model_->source->value(0, col.field).type() == xbase::Type::Numeric;
    } catch (const xbase::Error&) {
      // a column the rows do not hold yet
    }
    const int letter = number ? fm.horizontalAdvance(QLatin1Char('9')) : fm.horizontalAdvance(QLatin1Char('N'));
    natural_[c] = std::max(header, chars > 0 ? chars * letter + 12 : 10 * fm.averageCharWidth());
  }
  spreadColumns();
}

void Grid::spreadColumns() {
  const int mark = model_->deleteMark ? fontMetrics().averageCharWidth() * 2 + 4 : 0;
  if (model_->deleteMark) setColumnWidth(0, mark);
  // What the fields need, with the wide columns narrowed alike when the view
  // has less room; never narrower than their header.
  std::vector<int> w = natural_;
  // Before the grid is shown its view has no real size yet.
  const int room = isVisible() ? viewport()->width() - mark : 0;
  int total = 0;
  for (int x : w) total += x;
  if (room > 0 && total > room) {
    int lo = 0, hi = 0;
    for (int x : natural_) hi = std::max(hi, x);
    // The largest cap that fits: a column wider than the cap is cut to it.
    while (lo < hi) {
      const int cap = (lo + hi + 1) / 2;
      int sum = 0;
      for (size_t c = 0; c < w.size(); ++c) sum += std::min(natural_[c], cap);
      if (sum <= room) lo = cap; else hi = cap - 1;
    }
    for (size_t c = 0; c < w.size(); ++c) {
      w[c] = std::max(std::min(natural_[c], lo), headerWidth(c));
    }
  }
  for (size_t c = 0; c < w.size(); ++c) setColumnWidth(int(c) + model_->offset(), w[c]);
}

int Grid::headerWidth(size_t column) const {
  return horizontalHeader()->fontMetrics().horizontalAdvance(model_->columns[column].header) + 16;
}

QSize Grid::minimumSizeHint() const {
  // Room for every header: the window's layout makes the grid at least this wide.
  QSize s = QTableView::minimumSizeHint();
  int w = 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + 2;
  if (model_->deleteMark) w += fontMetrics().averageCharWidth() * 2 + 4;
  for (size_t c = 0; c < model_->columns.size(); ++c) w += headerWidth(c);
  s.setWidth(std::max(s.width(), w));
  return s;
}

void Grid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  spreadColumns();
}

}  // namespace forms
