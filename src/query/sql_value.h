#pragma once
// How the values of the table engine travel through SQLite, one place for
// the whole layer: text as UTF-8, numbers as integers when whole, dates and
// date-times as ISO text (it sorts and compares as the dates do), an empty
// date or date-time as NULL, logicals as 0/1.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace query {

std::string isoDate(xbase::Date d);                      // "YYYY-MM-DD"
std::string isoDateTime(xbase::DateTime t);              // "YYYY-MM-DD HH:MM:SS[.mmm]"
std::optional<xbase::Date> parseIsoDate(std::string_view s);
std::optional<xbase::DateTime> parseIsoDateTime(std::string_view s);  // a bare date is midnight
std::optional<double> parseNumber(std::string_view s);  // the whole text, blanks around allowed

// A value as a function result, a column value or a bound parameter.
void resultValue(sqlite3_context* ctx, const xbase::Value& v);
int bindValue(sqlite3_stmt* stmt, int index, const xbase::Value& v);

}  // namespace query
