#include "forms/controls.h"

#include <QButtonGroup>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/application.h"
#include "forms/clock.h"
#include "forms/focus.h"

namespace forms {

QString caption(const QString& text) {
  QString out;
  out.reserve(text.size() + 1);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char('<')) {
      out += QLatin1Char('&');
      ++i;
    } else if (text[i] == QLatin1Char('&')) {
      out += QStringLiteral("&&");
    } else {
      out += text[i];
    }
  }
  return out;
}

Button::Button(const QString& text, const QString& tip, QWidget* parent)
    : QPushButton(caption(text), parent) {
  if (!tip.isEmpty()) setToolTip(tip);
}

void Button::onClick(std::function<void()> action, std::source_location where) {
  forms::onClick(this, std::move(action), where);
}

void activate(QAbstractButton* b) {
  if (!b->isEnabled() || !b->isVisible()) return;
  if (b->focusPolicy() & Qt::TabFocus) b->setFocus(Qt::ShortcutFocusReason);
  b->click();
}

void Button::activate() { forms::activate(this); }

bool Button::event(QEvent* e) {
  // Qt would only animate a click, without moving the focus, after a delay.
  if (e->type() == QEvent::Shortcut) {
    activate();
    return true;
  }
  return QPushButton::event(e);
}

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(caption(text), parent) {}

Picker::Picker(QWidget* parent) : QComboBox(parent) {
  // As wide as its longest name, so no name is cut (minimumSizeHint too).
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  setMinimumContentsLength(12);
}

void Picker::fill(const std::vector<Entry>& entries, Start start) {
  clear();
  codes_.clear();
  for (const auto& e : entries) {
    addItem(e.name);
    codes_.push_back(e.code);
  }
  setCurrentIndex(start == Start::FirstEntry && !entries.empty() ? 0 : -1);
}

xbase::Value Picker::code() const {
  const int i = currentIndex();
  return i < 0 || i >= int(codes_.size()) ? xbase::Value() : codes_[size_t(i)];
}

bool Picker::setCode(const xbase::Value& code) {
  for (size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i] == code) {
      setCurrentIndex(int(i));
      return true;
    }
  }
  setCurrentIndex(-1);
  return false;
}

OptionGroup::OptionGroup(const QString& title, Qt::Orientation o, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
  if (o == Qt::Vertical) {
    new QVBoxLayout(this);
  } else {
    new QHBoxLayout(this);
  }
}

QRadioButton* OptionGroup::addOption(const QString& text) {
  auto* b = new QRadioButton(caption(text), this);
  group_->addButton(b, int(group_->buttons().size()) + 1);
  layout()->addWidget(b);
  return b;
}

int OptionGroup::value() const { return std::max(0, group_->checkedId()); }

void OptionGroup::setValue(int n) {
  if (QAbstractButton* b = group_->button(n)) {
    b->setChecked(true);
  } else if (QAbstractButton* c = group_->checkedButton()) {
    group_->setExclusive(false);
    c->setChecked(false);
    group_->setExclusive(true);
  }
}

void OptionGroup::onChange(std::function<void(int)> f, std::source_location where) {
  connect(group_, &QButtonGroup::idToggled, this, [this, line = int(where.line()), f = std::move(f)](int id, bool on) {
    if (on)
      guarded([&] {
        xbase::Step step = stepOf(this, "InteractiveChange", line);
        f(id);
      });
  });
}

ShortcutMenu::ShortcutMenu(QWidget* parent) : QMenu(parent) {}

QAction* ShortcutMenu::addItem(const QString& text, std::function<void()> action, std::source_location where) {
  QAction* a = addAction(caption(text));
  connect(a, &QAction::triggered, this, [this, a, line = int(where.line()), action = std::move(action)] {
    guarded([&] {
      xbase::Step step = stepOf(this, "Click", line, a->text());
      action();
    });
  });
  return a;
}

void ShortcutMenu::popupAtMouse() { popup(QCursor::pos()); }

QString clockTime(const QTime& t) {
  const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
  return QStringLiteral("%1:%2:%3 %4")
      .arg(h12, 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'))
      .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

StatusLine::StatusLine(QWidget* parent)
    : QStatusBar(parent), clock_(new QLabel(this)), timer_(new QTimer(this)) {
  clock_->setFrameShape(QFrame::StyledPanel);
  clock_->setFrameShadow(QFrame::Sunken);
  clock_->setAlignment(Qt::AlignCenter);
  clock_->setMinimumWidth(clock_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 AM")) + 16);
  addPermanentWidget(clock_);
  connect(timer_, &QTimer::timeout, this, &StatusLine::refreshClock);
  timer_->start(1000);
  refreshClock();
}

void StatusLine::refreshClock() { clock_->setText(clockTime(Clock::now().time())); }
QString StatusLine::clockText() const { return clock_->text(); }

}  // namespace forms
