#include "forms/clock.h"

namespace forms {
namespace {
QDateTime& fixedMoment() {
  static QDateTime m;
  return m;
}
}  // namespace

QDateTime Clock::now() {
  return fixedMoment().isValid() ? fixedMoment() : QDateTime::currentDateTime();
}

xbase::Date Clock::todayDate() {
  QDate d = today();
  return xbase::Date::fromYmd(d.year(), d.month(), d.day());
}

void Clock::set(const QDateTime& moment) { fixedMoment() = moment; }
void Clock::reset() { fixedMoment() = QDateTime(); }
bool Clock::fixed() { return fixedMoment().isValid(); }

}  // namespace forms
