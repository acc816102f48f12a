#include "forms/focus.h"

#include "forms/application.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <utility>
#include <vector>

namespace forms {
namespace {

// One focus at a time in the process, so the deferred state is global.
struct Gate {
  int pending = 0;    // leave handlers queued after a focus event
  int quiet = 0;      // the kit itself is moving the focus: no handlers
  std::vector<std::function<void()>> waiting;  // enters and clicks behind them
};

Gate& gate() {
  static Gate g;
  return g;
}

bool ignoredReason(Qt::FocusReason r) {
  return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason ||
         r == Qt::MenuBarFocusReason;
}

class Hooks;
QHash<QWidget*, Hooks*>& registry() {
  static QHash<QWidget*, Hooks*> h;
  return h;
}

class Hooks : public QObject {
 public:
  explicit Hooks(QWidget* w) : QObject(w), w_(w) {
    registry().insert(w, this);
    w->installEventFilter(this);
  }
  ~Hooks() override { registry().remove(w_); }

  static Hooks* of(QWidget* w) {
    Hooks* h = registry().value(w);
    return h ? h : new Hooks(w);
  }
  static Hooks* find(QWidget* w) { return registry().value(w); }

  EnterHandler enter;
  LeaveHandler leave;
  LeaveHandler check;
  int enterLine = 0, leaveLine = 0;

  bool hasLeave() const { return bool(leave) || bool(check); }

  Leave runLeave() {
    inHandler_ = true;
    QPointer<QObject> alive = this;
    struct Reset {
      QPointer<QObject>& alive;
      bool& flag;
      ~Reset() {
        if (alive) flag = false;
      }
    } reset{alive, inHandler_};
    Leave r = Leave::stay();  // a handler that fails keeps the focus
    guarded([&] {
      xbase::Step step = stepOf(w_, "Valid", leaveLine);
      Leave v = check ? check() : Leave::proceed();
      if (alive && !v.stays() && !v.target() && leave) v = leave();
      r = v;
    });
    return r;
  }

  void runEnter() {
    if (enter)
      guarded([&] {
        xbase::Step step = stepOf(w_, "GotFocus", enterLine);
        enter();
      });
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != w_) return false;
    switch (e->type()) {
      case QEvent::KeyPress: return onKey(static_cast<QKeyEvent*>(e));
      case QEvent::FocusOut: onFocusOut(static_cast<QFocusEvent*>(e)->reason()); break;
      case QEvent::FocusIn: onFocusIn(static_cast<QFocusEvent*>(e)->reason()); break;
      default: break;
    }
    return false;
  }

 private:
  bool onKey(QKeyEvent* k) {
    if (passThrough_) return false;
    const auto mods = k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    const bool shift = k->modifiers() & Qt::ShiftModifier;
    const bool backtab = k->key() == Qt::Key_Backtab || (k->key() == Qt::Key_Tab && shift);
    const bool tab = k->key() == Qt::Key_Tab && !shift;
    const bool enterKey = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !shift &&
                          enterMovesOn(w_);
    if (!tab && !backtab && !enterKey) return false;
    if (!hasLeave() && !enterKey) return false;  // Qt moves on by itself
    leaveByKey(!backtab);
    return true;
  }

  void leaveByKey(bool forward) {
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    QPointer<QWidget> self = w_;
    Leave r = runLeave();
    if (!self) return;
    if (r.stays()) {
      if (QApplication::focusWidget() != w_) quietFocus(w_);
      return;
    }
    skipLeave_ = true;
    if (r.target()) {
      r.target()->setFocus(reason);
    } else if (QApplication::focusWidget() == w_) {
      // Let Qt walk the focus chain as for a plain Tab.
      passThrough_ = true;
      QKeyEvent key(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                    forward ? Qt::NoModifier : Qt::ShiftModifier);
      QCoreApplication::sendEvent(w_, &key);
      if (self) passThrough_ = false;
    }
    if (self) skipLeave_ = false;
  }

  void onFocusOut(Qt::FocusReason reason) {
    if (skipLeave_ || inHandler_ || gate().quiet) return;
    QWidget* now = QApplication::focusWidget();
    if (now && w_->isAncestorOf(now)) {  // a cell editor of a grid, say
      childFocus_ = true;
      return;
    }
    if (ignoredReason(reason) || !hasLeave()) return;
    if (!w_->isEnabled() || !w_->isVisible()) return;
    ++gate().pending;
    QPointer<QWidget> self = w_;
    QPointer<QWidget> went = now;
    QMetaObject::invokeMethod(qApp, [self, went] { deferredLeave(self, went); },
                              Qt::QueuedConnection);
  }

  void onFocusIn(Qt::FocusReason reason) {
    if (gate().quiet) return;
    if (childFocus_) {
      childFocus_ = false;
      if (reason == Qt::OtherFocusReason) return;
    }
    if (ignoredReason(reason) || !enter) return;
    if (gate().pending > 0) {
      QPointer<QWidget> self = w_;
      gate().waiting.push_back([self] {
        if (!self || self->window()->focusWidget() != self) return;
        if (Hooks* h = find(self)) h->runEnter();
      });
    } else {
      runEnter();
    }
  }

  static void quietFocus(QWidget* w) {
    ++gate().quiet;
    w->setFocus(Qt::OtherFocusReason);
    --gate().quiet;
  }

  static void flush(bool run) {
    auto waiting = std::move(gate().waiting);
    gate().waiting.clear();
    if (run)
      for (auto& f : waiting) f();
  }

  static void deferredLeave(QPointer<QWidget> self, QPointer<QWidget> went) {
    Hooks* h = self ? find(self) : nullptr;
    if (!h || !self->isVisible() || !self->isEnabled()) {
      if (--gate().pending == 0) flush(true);
      return;
    }
    ++gate().quiet;
    Leave r = h->runLeave();
    QWidget* now = QApplication::focusWidget();
    --gate().quiet;
    --gate().pending;
    QWidget* moveTo = r.target() ? r.target() : (now != went && now != self ? now : nullptr);
    if (r.stays()) {
      gate().waiting.clear();
      if (self) quietFocus(self);
    } else if (moveTo) {
      gate().waiting.clear();
      quietFocus(moveTo);
      if (Hooks* t = find(moveTo)) t->runEnter();
    } else if (gate().pending == 0) {
      flush(true);
    }
  }

  QWidget* w_;
  bool inHandler_ = false;
  bool skipLeave_ = false;
  bool passThrough_ = false;
  bool childFocus_ = false;
};

}  // namespace

void onEnter(QWidget* w, EnterHandler h, std::source_location where) {
  Hooks* hooks = Hooks::of(w);
  hooks->enter = std::move(h);
  hooks->enterLine = int(where.line());
}
void onLeave(QWidget* w, LeaveHandler h, std::source_location where) {
  Hooks* hooks = Hooks::of(w);
  hooks->leave = std::move(h);
  hooks->leaveLine = int(where.line());
}
void setLeaveCheck(QWidget* w, LeaveHandler check) { Hooks::of(w)->check = std::move(check); }

void afterPendingLeaves(std::function<void()> action) {
  if (gate().pending == 0) {
    action();
  } else {
    gate().waiting.push_back(std::move(action));
  }
}

void onClick(QAbstractButton* b, std::function<void()> action, std::source_location where) {
  const int line = int(where.line());
  QObject::connect(b, &QAbstractButton::clicked, b, [b, line, action = std::move(action)] {
    afterPendingLeaves([b = QPointer<QAbstractButton>(b), line, action] {
      guarded([&] {
        xbase::Step step = stepOf(b.data(), "Click", line);
        action();
      });
    });
  });
}

bool enterMovesOn(const QWidget* w) {
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return !combo->view()->isVisible();
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QCheckBox*>(w) ||
         qobject_cast<const QRadioButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace forms
