#include "shipping/ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "common/catalogues.h"
#include "forms/clock.h"

namespace shipping {
namespace {

// The pictures are drawn here so they look the same on every station.
QIcon picture(Picture p) {
  QPixmap px(32, 32);
  px.fill(Qt::transparent);
  QPainter g(&px);
  g.setRenderHint(QPainter::Antialiasing);
  if (p == Picture::Search) {
    g.setPen(QPen(QColor(40, 70, 120), 3));
    g.setBrush(QColor(200, 225, 250));
    g.drawEllipse(QRectF(4, 4, 16, 16));
    g.setPen(QPen(QColor(90, 60, 30), 5, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(19, 19), QPointF(28, 28));
  } else {
    g.setPen(QPen(QColor(50, 50, 50), 1.5));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(9, 3, 14, 10));  // paper in
    g.setBrush(QColor(120, 130, 145));
    g.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    g.setBrush(Qt::white);
    g.drawRect(QRectF(9, 19, 14, 10));  // paper out
    g.setPen(QPen(QColor(90, 90, 90), 1));
    g.drawLine(QPointF(11, 23), QPointF(21, 23));
    g.drawLine(QPointF(11, 26), QPointF(19, 26));
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(80, 200, 90));
    g.drawEllipse(QRectF(24, 14.5, 3, 3));
  }
  return QIcon(px);
}

}  // namespace

forms::Button* button(const QString& text) {
  auto* b = new forms::Button(text);
  b->setAutoDefault(false);
  b->setMinimumWidth(96);
  return b;
}

forms::Button* pictureButton(Picture p, const QString& tip) {
  auto* b = new forms::Button(QString(), tip);
  b->setAutoDefault(false);
  b->setIcon(picture(p));
  b->setIconSize(QSize(32, 32));
  b->setFixedSize(52, 46);
  b->setAccessibleName(tip);
  return b;
}

forms::Grid* readOnlyList(const QString& name, std::vector<forms::Column> columns) {
  auto* g = new forms::Grid;
  g->setObjectName(name);
  g->setColumns(std::move(columns));
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditable(false);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* b : buttons) row->addWidget(b);
  return row;
}

forms::DateBox* dateBox(const QString& name) {
  auto* d = new forms::DateBox;
  d->setObjectName(name);
  d->setDate(forms::Clock::todayDate());
  d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
  return d;
}

forms::TextBox* shownBox(const QString& name, int chars) {
  auto* t = new forms::TextBox;
  t->setObjectName(name);
  t->setReadOnly(true);
  t->setFocusPolicy(Qt::NoFocus);
  t->setFixedWidth(t->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('X'))) + 12);
  return t;
}

forms::Picker* choices(const QString& name, std::initializer_list<const char*> texts, forms::Picker::Start start) {
  auto* p = new forms::Picker;
  p->setObjectName(name);
  std::vector<forms::Picker::Entry> entries;
  for (const char* t : texts) entries.push_back({xbase::Value(t), QString::fromUtf8(t)});
  p->fill(entries, start);
  return p;
}

std::vector<forms::Picker::Entry> catalogueEntries(query::Engine& q, const std::string& catalogue) {
  std::vector<forms::Picker::Entry> out;
  for (const common::Entry& e : common::byName(q, catalogue))
    out.push_back({xbase::Value(e.code), QString::fromStdString(e.name)});
  return out;
}

void fillRows(forms::MemorySource& rows, const query::Cursor& c) {
  rows.clear();
  for (size_t r = 0; r < c.rowCount(); ++r) {
    std::vector<xbase::Value> row;
    for (size_t col = 0; col < c.columns().size(); ++col) row.push_back(c.value(r, int(col)));
    rows.append(std::move(row));
  }
}

}  // namespace shipping
