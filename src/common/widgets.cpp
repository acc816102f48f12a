#include "common/widgets.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "forms/clock.h"
#include "shell/procedures.h"

namespace common {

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

forms::TextBox* displayBox(QWidget* parent, const char* name, int chars) {
  auto* t = new forms::TextBox(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setMinimumWidth(t->fontMetrics().averageCharWidth() * chars);
  displayOnly(t);
  return t;
}

std::string text(const QLineEdit* e) { return e->text().toStdString(); }

QLabel* label(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

QLabel* heading(const QString& text) {
  auto* l = new QLabel(text);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.35);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  l->setContentsMargins(0, 4, 0, 6);
  return l;
}

QLabel* fieldLabel(const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text);
  l->setBuddy(buddy);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QGroupBox* framed(const QString& title, QWidget* inside) {
  auto* box = new QGroupBox(title);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(6, 6, 6, 6);
  l->addWidget(inside);
  return box;
}

QGroupBox* framed(const QString& title, QLayout* inside) {
  auto* box = new QGroupBox(title);
  box->setLayout(inside);
  return box;
}

QWidget* calendarPicture() {
  auto* c = new QCalendarWidget;
  c->setObjectName(QStringLiteral("calendario"));
  c->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
  c->setSelectedDate(forms::Clock::today());
  c->setSelectionMode(QCalendarWidget::NoSelection);
  c->setNavigationBarVisible(true);
  c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  c->setFocusPolicy(Qt::NoFocus);
  for (QWidget* w : c->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
  c->setFixedSize(c->sizeHint());
  return c;
}

QString tripTime() {
  const QString clock = forms::Clock::now().time().toString(QStringLiteral("hh:mm:ss"));
  return QString::fromStdString(shell::Ampm(clock.toStdString()));
}

}  // namespace common
