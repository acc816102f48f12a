#pragma once
// The system date and time as the windows read them: a Qt view of the table
// engine's clock, the one that DATE() and TIME() read, so windows, expressions
// and layouts agree. Tests fix it (the midnight cases).
#include <QDate>
#include <QDateTime>

#include "xbase/value.h"

namespace forms {

class Clock {
 public:
  static QDateTime now();
  static QDate today() { return now().date(); }
  static xbase::Date todayDate();
  // Fixes the clock at a moment until reset().
  static void set(const QDateTime& moment);
  static void reset();
  static bool fixed();
};

// Sets the clock for its lifetime (tests).
class ClockScope {
 public:
  explicit ClockScope(const QDateTime& moment) { Clock::set(moment); }
  ~ClockScope() { Clock::reset(); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;
};

}  // namespace forms
