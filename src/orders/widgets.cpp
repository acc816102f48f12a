#include "orders/widgets.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace orders {

forms::Button* button(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
  auto* b = new forms::Button(caption, tip, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 14);
  return b;
}

forms::TextBox* textBox(QWidget* parent, const char* name, int limit, int chars) {
  auto* t = new forms::TextBox(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setLimit(limit).setCapitals().setSelectOnEntry();
  t->setMinimumWidth(t->fontMetrics().averageCharWidth() * chars);
  return t;
}

void displayOnly(QLineEdit* e) {
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
}

}  // namespace orders
