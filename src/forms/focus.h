#pragma once
// Entering and leaving controls as the windows speak of them. A leave handler
// decides whether the focus may go: on, stay (a failed check), or to another
// control. Leave handlers run for Tab, Backtab, Enter, mouse, hot-key and
// programmatic moves; never when a message box or popup takes the focus, nor
// when the control is disabled or hidden while it has the focus.
//
// Tab, Backtab and Enter are caught before the focus moves, so the handler runs
// first and a refusal never enters the next control. A mouse, hot-key or
// programmatic move has already happened when Qt reports it; the handler then
// runs just after the focus event (never inside it, which is no place for a
// modal box), the entering control's enter handler and any button click wait
// for it, and a refusal puts the focus back and drops them.
#include <QWidget>
#include <functional>
#include <source_location>

class QAbstractButton;

namespace forms {

class Leave {
 public:
  static Leave proceed() { return Leave(); }
  static Leave stay() {
    Leave l;
    l.stay_ = true;
    return l;
  }
  static Leave to(QWidget* w) {
    Leave l;
    l.target_ = w;
    return l;
  }
  bool stays() const { return stay_; }
  QWidget* target() const { return target_; }

 private:
  bool stay_ = false;
  QWidget* target_ = nullptr;
};

using EnterHandler = std::function<void()>;
using LeaveHandler = std::function<Leave()>;

// An error in a handler is reported at the line it was given at.
void onEnter(QWidget* w, EnterHandler h, std::source_location where = std::source_location::current());
void onLeave(QWidget* w, LeaveHandler h, std::source_location where = std::source_location::current());
// A control's own check (a date box's date), run before its leave handler.
void setLeaveCheck(QWidget* w, LeaveHandler check);

// Runs the action once every leave handler still pending has let the focus go;
// drops it when one of them kept the focus. Runs it at once when none is pending.
void afterPendingLeaves(std::function<void()> action);
// A button's click, run through afterPendingLeaves.
void onClick(QAbstractButton* b, std::function<void()> action,
             std::source_location where = std::source_location::current());

// True when Enter moves to the next control (text, combo, check and option
// boxes), as Tab does.
bool enterMovesOn(const QWidget* w);

}  // namespace forms
