#include "forms/clock.h"

#include "xbase/expr.h"

namespace forms {
namespace {
bool& isFixed() {
  static bool f = false;
  return f;
}
}  // namespace

QDateTime Clock::now() {
  const xbase::DateTime t = xbase::now();
  return QDateTime(QDate::fromJulianDay(t.jd), QTime::fromMSecsSinceStartOfDay(t.ms));
}

xbase::Date Clock::todayDate() { return xbase::Date{xbase::now().jd}; }

void Clock::set(const QDateTime& moment) {
  const xbase::DateTime t{int32_t(moment.date().toJulianDay()), moment.time().msecsSinceStartOfDay()};
  xbase::setClock([t] { return t; });
  isFixed() = true;
}

void Clock::reset() {
  xbase::setClock({});
  isFixed() = false;
}

bool Clock::fixed() { return isFixed(); }

}  // namespace forms
