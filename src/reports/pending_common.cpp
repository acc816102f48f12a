#include "reports/pending_common.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>

#include "forms/application.h"
#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/prompter.h"
#include "reports/pictures.h"
#include "common/report_print.h"
#include "shell/session.h"
#include "xbase/error.h"

namespace reports {

// ---------------------------------------------------------------- rows

void CursorRows::setCursor(std::shared_ptr<query::Cursor> c) {
  cursor_ = std::move(c);
  current_ = rowCount() > 0 ? 0 : -1;
}

int CursorRows::rowCount() const { return cursor_ ? int(cursor_->rowCount()) : 0; }

xbase::Value CursorRows::value(int row, std::string_view field) const {
  if (!cursor_) throw xbase::Error(xbase::kFieldNotFound, "no hay filas: " + std::string(field));
  const int c = cursor_->columnIndex(field);
  if (c < 0) throw xbase::Error(xbase::kFieldNotFound, "no existe la columna " + std::string(field));
  return cursor_->value(size_t(row), c);
}

int CursorRows::width(std::string_view field) const {
  const int c = cursor_ ? cursor_->columnIndex(field) : -1;
  return c < 0 ? 0 : cursor_->columns()[size_t(c)].width;
}

int CursorRows::decimals(std::string_view field) const {
  const int c = cursor_ ? cursor_->columnIndex(field) : -1;
  return c < 0 ? -1 : cursor_->columns()[size_t(c)].decimals;
}

void CursorRows::setCurrentRow(int row) { current_ = (row >= 0 && row < rowCount()) ? row : -1; }

// ---------------------------------------------------------------- printing

void printCursor(shell::Session& s, const std::string& layout, const query::Cursor& rows, const QString& question,
                 const std::vector<std::string>& variables, QWidget* parent) {
  const common::Output out = common::askPreview(question);
  report::Variables handOver;
  for (const std::string& name : variables)
    if (auto v = s.get(name)) handOver[name] = *v;
  common::CursorSource source(rows);
  common::printLayout(s, layout, source, handOver, out, report::Eject::None, parent);
}

// ---------------------------------------------------------------- period

Period periodOf(const forms::DateBox& from, const forms::DateBox& to, bool toDate) {
  if (toDate) return {xbase::Date::fromYmd(2000, 1, 1), forms::Clock::todayDate()};
  return {from.date(), to.date()};
}

// ---------------------------------------------------------------- look

QLabel* heading(const QString& text) {
  auto* l = new QLabel(text);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.35);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  l->setContentsMargins(0, 2, 0, 2);
  return l;
}

QLabel* subheading(const QString& text) {
  auto* l = new QLabel(text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QLabel* fieldLabel(const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text);
  l->setBuddy(buddy);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QLabel* valueLabel(const QString& name) {
  auto* l = new QLabel;
  l->setObjectName(name);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setAutoFillBackground(true);
  l->setBackgroundRole(QPalette::Base);
  l->setMinimumHeight(l->fontMetrics().height() + 8);
  l->setContentsMargins(4, 0, 4, 0);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

forms::Button* button(const QString& text, const QString& name) {
  auto* b = new forms::Button(text);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setMinimumWidth(96);
  return b;
}

forms::Button* searchButton(const QString& name) {
  auto* b = new forms::Button(QString(), QStringLiteral("Buscar"));
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setIcon(picture(Picture::Magnifier));
  b->setIconSize(QSize(28, 28));
  b->setFixedSize(48, 44);
  return b;
}

forms::Grid* readOnlyGrid(const QString& name, std::vector<forms::Column> columns) {
  auto* g = new forms::Grid;
  g->setObjectName(name);
  g->setColumns(std::move(columns));
  g->setEditable(false);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

forms::DateBox* dateBox(const QString& name) {
  auto* d = new forms::DateBox;
  d->setObjectName(name);
  d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
  d->setDate(forms::Clock::todayDate());
  return d;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* b : buttons) row->addWidget(b);
  return row;
}

namespace {

class Filter : public QObject {
 public:
  Filter(QObject* owner, QEvent::Type type, std::function<bool(QEvent*)> f)
      : QObject(owner), type_(type), f_(std::move(f)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == type_) {
      bool eaten = false;
      forms::guarded([&] { eaten = f_(e); });
      return eaten;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QEvent::Type type_;
  std::function<bool(QEvent*)> f_;
};

}  // namespace

void onGridDoubleClick(forms::Grid* grid, QObject* owner, const std::string& field, std::function<void(int)> open) {
  grid->viewport()->installEventFilter(new Filter(owner, QEvent::MouseButtonDblClick, [grid, field, open](QEvent* e) {
    if (!grid->source() || grid->source()->rowCount() == 0) return true;
    const QModelIndex at = grid->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
    if (!at.isValid()) {
      open(grid->currentRow());
      return true;
    }
    if (field.empty() || at.column() == grid->columnOf(field)) {
      grid->setCurrentRow(at.row());
      open(at.row());
    }
    return true;
  }));
}

void onMousePress(QWidget* w, QObject* owner, std::function<void()> f) {
  w->installEventFilter(new Filter(owner, QEvent::MouseButtonPress, [f](QEvent*) {
    f();
    return false;
  }));
}

// ---------------------------------------------------------------- summary windows

SummaryWindow::SummaryWindow(shell::Session& s, const QString& caption, const QString& name,
                             std::vector<forms::Column> columns, QWidget* parent)
    : forms::Window(caption, {}, parent), s_(s), engine_(s.tables) {
  setObjectName(name);
  s.tables.use("PEDIDOS");
  s.tables.use("DPEDIDOS");
  for (const char* d : {"vt_fecha1", "vt_fecha2"}) s_.set(d, xbase::Value(xbase::Date{}));
  from_ = dateBox(QStringLiteral("txtfecha1"));
  to_ = dateBox(QStringLiteral("txtfecha2"));
  search_ = reports::searchButton(QStringLiteral("cmdbuscar"));
  grid_ = readOnlyGrid(QStringLiteral("grid1"), std::move(columns));
  grid_->setMinimumSize(800, 330);
  new_ = button(QStringLiteral("Nueva"), QStringLiteral("cmdbuscar2"));
  print_ = button(QStringLiteral("Imprimir"), QStringLiteral("cmdimprimir"));
  exit_ = button(QStringLiteral("Salir"), QStringLiteral("cmdsalir"));
}

SummaryWindow::~SummaryWindow() { grid_->setSource(nullptr); }

QWidget* SummaryWindow::periodFrame(QWidget* below) {
  auto* period = new QGroupBox(QStringLiteral("Período de facturas"));
  auto* pg = new QGridLayout(period);
  pg->addWidget(fieldLabel(QStringLiteral("DE"), from_), 0, 0);
  pg->addWidget(from_, 0, 1);
  pg->addWidget(fieldLabel(QStringLiteral("HASTA"), to_), 1, 0);
  pg->addWidget(to_, 1, 1);
  if (below) pg->addWidget(below, 2, 1);
  return period;
}

void SummaryWindow::layOut(const QString& subtitle, std::initializer_list<QWidget*> filters,
                           std::initializer_list<QWidget*> tabbed, const std::string& drillField) {
  auto* row = new QHBoxLayout;
  for (QWidget* f : filters) row->addWidget(f);
  row->addWidget(search_, 0, Qt::AlignVCenter);
  row->addStretch();
  auto* root = new QVBoxLayout(this);
  root->addWidget(heading(QStringLiteral("Material Pendiente")));
  root->addWidget(subheading(subtitle));
  root->addLayout(row);
  root->addWidget(grid_, 1);
  root->addLayout(buttonRow({new_, print_, exit_}));

  std::vector<QWidget*> order{from_, to_};
  order.insert(order.end(), tabbed.begin(), tabbed.end());
  for (QWidget* w : {static_cast<QWidget*>(search_), static_cast<QWidget*>(grid_), static_cast<QWidget*>(new_),
                     static_cast<QWidget*>(print_), static_cast<QWidget*>(exit_)})
    order.push_back(w);
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  search_->onClick([this] { search(); });
  new_->onClick([this] {
    emptyGrid();
    from_->setFocus();
  });
  print_->onClick([this] { print(); });
  exit_->onClick([this] { finish(Accepted); });
  for (forms::DateBox* d : {from_, to_}) onMousePress(d, this, [this] { emptyGrid(); });
  connect(grid_, &forms::Grid::currentRowChanged, this, [this](int r) { forms::guarded([&] { followRow(r); }); });
  onGridDoubleClick(grid_, this, drillField, [this](int r) { drillDown(r); });
  grid_->setKeyAction(Qt::Key_Return, [this] { drillDown(grid_->currentRow()); });
  grid_->setSource(&rows_);
  print_->setEnabled(false);
  from_->setFocus();
}

void SummaryWindow::emptyGrid() {
  rows_.setCursor(nullptr);
  grid_->refresh();
  print_->setEnabled(false);
}

Period SummaryWindow::takePeriod(bool toDate) {
  const Period p = periodOf(*from_, *to_, toDate);
  s_.set("vt_fecha1", xbase::Value(p.from));
  s_.set("vt_fecha2", xbase::Value(p.to));
  return p;
}

void SummaryWindow::showFound(std::shared_ptr<query::Cursor> found, const QString& none) {
  if (found->rowCount() == 0) {
    forms::prompter().error(none, kTitleAccented);
    return;
  }
  rows_.setCursor(std::move(found));
  grid_->refresh();
  grid_->setCurrentRow(0);
  followRow(0);
  print_->setEnabled(true);
  grid_->setFocus();
}

// ---------------------------------------------------------------- lines windows

LinesWindow::LinesWindow(shell::Session& s, const QString& caption, const QString& name, Printout printout,
                         QWidget* parent)
    : forms::Window(caption, {}, parent), s_(s), engine_(s.tables), printout_(std::move(printout)) {
  setObjectName(name);
  print_ = button(QStringLiteral("Imprimir"), QStringLiteral("cmdimprimir"));
  exit_ = button(QStringLiteral("Salir"), QStringLiteral("cmdsalir"));
}

LinesWindow::~LinesWindow() {
  if (grid_) grid_->setSource(nullptr);
}

void LinesWindow::layOut(const QString& title, const QString& subtitle,
                         const std::vector<std::pair<QString, QLabel*>>& shown, forms::Grid* grid) {
  grid_ = grid;
  auto* box = new QGroupBox;
  auto* g = new QGridLayout(box);
  int row = 0;
  for (const auto& [label, value] : shown) {
    g->addWidget(fieldLabel(label, value), row, 0);
    g->addWidget(value, row, 1, Qt::AlignLeft);
    ++row;
  }
  g->setColumnStretch(2, 1);
  auto* root = new QVBoxLayout(this);
  root->addWidget(heading(title));
  if (!subtitle.isEmpty()) root->addWidget(subheading(subtitle));
  root->addWidget(box);
  root->addWidget(grid_, 1);
  root->addLayout(buttonRow({print_, exit_}));
  setTabOrder(grid_, print_);
  setTabOrder(print_, exit_);

  print_->onClick([this] {
    if (rows_.cursor())
      printCursor(s_, printout_.layout, *rows_.cursor(), printout_.question, printout_.variables, this);
  });
  exit_->onClick([this] { finish(Accepted); });
  grid_->setSource(&rows_);
  print_->setEnabled(false);
}

void LinesWindow::showFound(std::shared_ptr<query::Cursor> found, const QString& none) {
  if (found->rowCount() == 0) {
    forms::prompter().error(none);
    return;
  }
  rows_.setCursor(std::move(found));
  grid_->refresh();
  grid_->setCurrentRow(0);
  print_->setEnabled(true);
  grid_->setFocus();
}

}  // namespace reports
