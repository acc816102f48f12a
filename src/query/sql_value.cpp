#include "query/sql_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace query {
namespace {

bool digitsAt(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

bool wholeNumber(double d) { return std::floor(d) == d && std::fabs(d) < 9.0e15; }

}  // namespace

std::string isoDate(xbase::Date d) {
  int y, m, day;
  d.ymd(y, m, day);
  // By hand: this runs for every date of every row a query reads.
  char buf[10] = {char('0' + y / 1000 % 10), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10),
                  '-', char('0' + m / 10), char('0' + m % 10), '-', char('0' + day / 10), char('0' + day % 10)};
  return std::string(buf, sizeof buf);
}

std::string isoDateTime(xbase::DateTime t) {
  int s = t.ms / 1000, ms = t.ms % 1000;
  char buf[32];
  if (ms)
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d.%03d", s / 3600, s / 60 % 60, s % 60, ms);
  else
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return isoDate(xbase::Date{t.jd}) + buf;
}

std::optional<xbase::Date> parseIsoDate(std::string_view s) {
  int y, m, d;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digitsAt(s, 0, 4, y) || !digitsAt(s, 5, 2, m) ||
      !digitsAt(s, 8, 2, d))
    return std::nullopt;
  xbase::Date date = xbase::Date::fromYmd(y, m, d);
  if (date.empty()) return std::nullopt;
  return date;
}

std::optional<xbase::DateTime> parseIsoDateTime(std::string_view s) {
  auto date = parseIsoDate(s.substr(0, 10));
  if (!date) return std::nullopt;
  if (s.size() == 10) return xbase::DateTime{date->jd, 0};
  int h, mi, sec, ms = 0;
  if (s.size() < 19 || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':' ||
      !digitsAt(s, 11, 2, h) || !digitsAt(s, 14, 2, mi) || !digitsAt(s, 17, 2, sec) || h > 23 || mi > 59 ||
      sec > 59)
    return std::nullopt;
  if (s.size() > 19) {
    if (s[19] != '.' || s.size() != 23 || !digitsAt(s, 20, 3, ms)) return std::nullopt;
  }
  return xbase::DateTime{date->jd, ((h * 60 + mi) * 60 + sec) * 1000 + ms};
}

std::optional<double> parseNumber(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty() || s.size() > 64) return std::nullopt;
  std::string text(s);
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

void resultValue(sqlite3_context* ctx, const xbase::Value& v) {
  switch (v.type()) {
    case xbase::Type::Null: sqlite3_result_null(ctx); return;
    case xbase::Type::Character:
      sqlite3_result_text(ctx, v.str().data(), int(v.str().size()), SQLITE_TRANSIENT);
      return;
    case xbase::Type::Numeric:
      if (wholeNumber(v.num()))
        sqlite3_result_int64(ctx, sqlite3_int64(v.num()));
      else
        sqlite3_result_double(ctx, v.num());
      return;
    case xbase::Type::Date:
      if (v.date().empty()) {
        sqlite3_result_null(ctx);
      } else {
        std::string s = isoDate(v.date());
        sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
      }
      return;
    case xbase::Type::DateTime:
      if (v.dateTime().empty()) {
        sqlite3_result_null(ctx);
      } else {
        std::string s = isoDateTime(v.dateTime());
        sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
      }
      return;
    case xbase::Type::Logical: sqlite3_result_int(ctx, v.logical() ? 1 : 0); return;
  }
}

int bindValue(sqlite3_stmt* stmt, int i, const xbase::Value& v) {
  switch (v.type()) {
    case xbase::Type::Null: return sqlite3_bind_null(stmt, i);
    case xbase::Type::Character:
      return sqlite3_bind_text(stmt, i, v.str().data(), int(v.str().size()), SQLITE_TRANSIENT);
    case xbase::Type::Numeric:
      if (wholeNumber(v.num())) return sqlite3_bind_int64(stmt, i, sqlite3_int64(v.num()));
      return sqlite3_bind_double(stmt, i, v.num());
    case xbase::Type::Date:
      if (v.date().empty()) return sqlite3_bind_null(stmt, i);
      return sqlite3_bind_text(stmt, i, isoDate(v.date()).c_str(), -1, SQLITE_TRANSIENT);
    case xbase::Type::DateTime:
      if (v.dateTime().empty()) return sqlite3_bind_null(stmt, i);
      return sqlite3_bind_text(stmt, i, isoDateTime(v.dateTime()).c_str(), -1, SQLITE_TRANSIENT);
    case xbase::Type::Logical: return sqlite3_bind_int(stmt, i, v.logical() ? 1 : 0);
  }
  return SQLITE_MISUSE;
}

}  // namespace query
