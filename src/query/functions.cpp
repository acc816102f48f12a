// Named SQL functions for the comparisons xBase makes differently from SQL.
#include <cstring>
#include <string>
#include <string_view>

#include "query/module.h"
#include "query/sql_value.h"
#include "xbase/value.h"

namespace query::detail {
namespace {

std::string_view text(sqlite3_value* v) {
  const unsigned char* s = sqlite3_value_text(v);
  return s ? std::string_view(reinterpret_cast<const char*>(s), size_t(sqlite3_value_bytes(v)))
           : std::string_view();
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool anyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// Texts compared over the length of the shorter one, as xBase SQL does.
int shorterCompare(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  int c = std::memcmp(a.data(), b.data(), n);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void xcmp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, shorterCompare(text(argv[0]), text(argv[1])));
}

void xeq(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, shorterCompare(text(argv[0]), text(argv[1])) == 0);
}

void teq(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, trimmed(text(argv[0])) == trimmed(text(argv[1])));
}

void ctod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto d = xbase::Date::fromDmy(trimmed(text(argv[0])));
  if (!d) return sqlite3_result_null(ctx);
  resultValue(ctx, xbase::Value(*d));
}

void dtos(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto d = parseIsoDate(text(argv[0]).substr(0, 10));
  if (!d) return sqlite3_result_null(ctx);
  std::string s = d->dtos();
  sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

}  // namespace

int registerFunctions(sqlite3* db) {
  struct Fn {
    const char* name;
    int args;
    void (*f)(sqlite3_context*, int, sqlite3_value**);
  };
  static const Fn fns[] = {{"xcmp", 2, xcmp}, {"xeq", 2, xeq}, {"teq", 2, teq}, {"ctod", 1, ctod}, {"dtos", 1, dtos}};
  for (const Fn& fn : fns) {
    int rc = sqlite3_create_function_v2(db, fn.name, fn.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                        nullptr, fn.f, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace query::detail
