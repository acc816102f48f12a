#include "xbase/value.h"

#include <cmath>
#include <cstdio>

#include "xbase/error.h"

namespace xbase {
namespace {

// Gregorian calendar <-> Julian day number (Fliegel & Van Flandern).
int32_t toJd(int y, int m, int d) {
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

bool validYmd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int max = days[m - 1] + (m == 2 && leap ? 1 : 0);
  return d <= max;
}

bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

int toInt(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

[[noreturn]] void mismatch(const char* want, Type have) {
  throw Error(kDataTypeMismatch,
              std::string("data type mismatch: expected ") + want + ", got " + typeName(have));
}

}  // namespace

Date Date::fromYmd(int y, int m, int d) {
  if (!validYmd(y, m, d)) return Date{};
  return Date{toJd(y, m, d)};
}

void Date::ymd(int& y, int& m, int& d) const {
  if (jd == 0) {
    y = m = d = 0;
    return;
  }
  int64_t a = int64_t(jd) + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t dd = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * dd / 4;
  int64_t mm = (5 * e + 2) / 153;
  d = int(e - (153 * mm + 2) / 5 + 1);
  m = int(mm + 3 - 12 * (mm / 10));
  y = int(100 * b + dd - 4800 + mm / 10);
}

std::string Date::dtos() const {
  if (empty()) return std::string(8, ' ');
  int y, m, d;
  ymd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

Date Date::fromDtos(std::string_view s) {
  if (s.size() != 8 || !digits(s)) return Date{};
  return fromYmd(toInt(s.substr(0, 4)), toInt(s.substr(4, 2)), toInt(s.substr(6, 2)));
}

std::string Date::dmy() const {
  if (empty()) return std::string(10, ' ');
  int y, m, d;
  ymd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  return buf;
}

std::optional<Date> Date::fromDmy(std::string_view s) {
  size_t p1 = s.find('/');
  if (p1 == std::string_view::npos) return std::nullopt;
  size_t p2 = s.find('/', p1 + 1);
  if (p2 == std::string_view::npos) return std::nullopt;
  auto ds = s.substr(0, p1), ms = s.substr(p1 + 1, p2 - p1 - 1), ys = s.substr(p2 + 1);
  if (!digits(ds) || !digits(ms) || !digits(ys) || ds.size() > 2 || ms.size() > 2 || ys.size() != 4)
    return std::nullopt;
  Date d = fromYmd(toInt(ys), toInt(ms), toInt(ds));
  if (d.empty()) return std::nullopt;
  return d;
}

void Value::wrongType(const char* want) const { mismatch(want, type()); }
Date Value::date() const {
  if (t_ == Type::Date) return date_;
  mismatch("date", type());
}
DateTime Value::dateTime() const {
  if (t_ == Type::DateTime) return dateTime_;
  mismatch("date-time", type());
}
bool Value::logical() const {
  if (t_ == Type::Logical) return b_;
  mismatch("logical", type());
}

bool Value::operator==(const Value& o) const {
  if (t_ != o.t_) return false;
  switch (t_) {
    case Type::Null: return true;
    case Type::Character: return s_ == o.s_;
    case Type::Numeric: return d_ == o.d_;
    case Type::Date: return date_ == o.date_;
    case Type::DateTime: return dateTime_ == o.dateTime_;
    case Type::Logical: return b_ == o.b_;
  }
  return false;
}

Value Value::emptyOf(Type t) {
  switch (t) {
    case Type::Character: return Value(std::string());
    case Type::Numeric: return Value(0.0);
    case Type::Date: return Value(Date{});
    case Type::DateTime: return Value(DateTime{});
    case Type::Logical: return Value(false);
    case Type::Null: break;
  }
  return Value();
}

bool Value::isEmpty() const {
  switch (type()) {
    case Type::Null: return true;
    case Type::Character:
      for (char c : str())
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      return true;
    case Type::Numeric: return num() == 0;
    case Type::Date: return date().empty();
    case Type::DateTime: return dateTime().empty();
    case Type::Logical: return !logical();
  }
  return true;
}

std::string Value::toString() const {
  switch (type()) {
    case Type::Null: return ".NULL.";
    case Type::Character: return str();
    case Type::Numeric: {
      double d = num();
      char buf[64];
      if (std::floor(d) == d && std::fabs(d) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", d);
      else
        std::snprintf(buf, sizeof buf, "%.10g", d);
      return buf;
    }
    case Type::Date: return date().dmy();
    case Type::DateTime: {
      DateTime t = dateTime();
      if (t.empty()) return std::string(19, ' ');
      int s = t.ms / 1000;
      char buf[32];
      std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
      return Date{t.jd}.dmy() + buf;
    }
    case Type::Logical: return logical() ? ".T." : ".F.";
  }
  return {};
}

const char* typeName(Type t) {
  switch (t) {
    case Type::Null: return "null";
    case Type::Character: return "character";
    case Type::Numeric: return "numeric";
    case Type::Date: return "date";
    case Type::DateTime: return "date-time";
    case Type::Logical: return "logical";
  }
  return "?";
}

}  // namespace xbase
