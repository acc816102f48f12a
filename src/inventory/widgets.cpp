#include "inventory/widgets.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

namespace inventory {

forms::Button* button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new forms::Button(caption, QString(), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 13);
  return b;
}

forms::TextBox* textBox(QWidget* parent, const char* name, int limit, int chars, bool capitals) {
  auto* t = new forms::TextBox(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setLimit(limit).setSelectOnEntry();
  if (capitals) t->setCapitals();
  t->setFixedWidth(t->fontMetrics().averageCharWidth() * chars + 14);
  return t;
}

forms::NumberBox* numberBox(QWidget* parent, const char* name, const QString& mask) {
  auto* n = new forms::NumberBox(mask, parent);
  n->setObjectName(QString::fromLatin1(name));
  n->setFixedWidth(n->fontMetrics().horizontalAdvance(mask + QStringLiteral("00")) + 14);
  return n;
}

forms::TextBox* banner(QWidget* parent, const char* name) {
  auto* b = new forms::TextBox(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setEnabled(false);
  b->setAlignment(Qt::AlignCenter);
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  b->setFixedWidth(b->fontMetrics().averageCharWidth() * 26 + 14);
  QSizePolicy keep = b->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  b->setSizePolicy(keep);
  b->hide();
  return b;
}

void showOnly(QLineEdit* e) {
  e->setEnabled(false);
  e->setFocusPolicy(Qt::NoFocus);
}

}  // namespace inventory
