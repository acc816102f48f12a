#include "query/engine.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "query/module.h"
#include "query/sql_value.h"
#include "xbase/error.h"

namespace query {
namespace {

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string sqlName(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// Whether sql holds name, letters in any case (as SQLite matches table
// names): every way of naming a table spells it so.
bool mentions(std::string_view sql, std::string_view name) {
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  return std::search(sql.begin(), sql.end(), name.begin(), name.end(),
                     [&](char a, char b) { return fold(a) == fold(b); }) != sql.end();
}

size_t codePoints(std::string_view s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The column a declared type of the virtual tables stands for; false for any other.
bool fromDeclType(const char* decl, Column& col) {
  if (!decl) return false;
  std::string d = upper(decl);
  std::string word = d.substr(0, d.find_first_of("( "));
  int a = 0, b = 0;
  if (size_t p = d.find('('); p != std::string::npos) {
    a = std::atoi(d.c_str() + p + 1);
    if (size_t q = d.find(',', p); q != std::string::npos) b = std::atoi(d.c_str() + q + 1);
  }
  struct Map { const char* word; char type; };
  static const Map maps[] = {{"CHAR", 'C'},     {"VARCHAR", 'C'}, {"NUMERIC", 'N'}, {"FLOAT", 'F'},
                             {"INTEGER", 'I'},  {"CURRENCY", 'Y'}, {"DOUBLE", 'B'}, {"DATE", 'D'},
                             {"DATETIME", 'T'}, {"LOGICAL", 'L'}, {"TEXT", 'M'}};
  for (const Map& m : maps)
    if (word == m.word) {
      col.type = m.type;
      col.width = a;
      col.decimals = b;
      switch (m.type) {
        case 'I': col.width = 4; break;
        case 'Y': col.width = 8; col.decimals = 4; break;
        case 'D': case 'T': col.width = 8; break;
        case 'L': col.width = 1; break;
        case 'M': col.width = 4; break;
        default: break;
      }
      return true;
    }
  return false;
}

// What the values of a computed column tell of its type.
struct Seen {
  bool declared = false;  // a column of a table, typed as it comes
  xbase::Type want = xbase::Type::Character;
  bool integer = false, real = false, text = false;
  bool allDate = true, allDateTime = true;
  int textWidth = 0, intDigits = 1, decimals = 0;

  void number(double v, bool isReal) {
    (isReal ? real : integer) = true;
    double a = std::fabs(v);
    int digits = a < 1 ? 1 : int(std::floor(std::log10(a))) + 1;
    intDigits = std::max(intDigits, digits + (v < 0 ? 1 : 0));
    if (isReal)
      for (int d = 0; d <= 6; ++d) {
        double x = v * std::pow(10.0, d);
        if (std::fabs(x - std::round(x)) < 1e-6 || d == 6) {
          decimals = std::max(decimals, d);
          break;
        }
      }
  }
  void string(std::string_view s) {
    text = true;
    textWidth = std::max(textWidth, int(codePoints(s)));
    if (!parseIsoDate(s)) allDate = false;
    if (s.size() < 19 || !parseIsoDateTime(s)) allDateTime = false;
  }
  Column column(std::string name) const {
    Column c{std::move(name), 'C', std::max(textWidth, 1), 0};
    if ((integer || real) && !text) {
      c.type = 'N';
      // A real result (a sum, a rounding) keeps at least the two decimals of an amount.
      c.decimals = real ? std::max(decimals, 2) : 0;
      c.width = std::clamp(intDigits + (c.decimals ? c.decimals + 1 : 0), 10, 20);
    } else if (text && !integer && !real && allDate) {
      c.type = 'D', c.width = 8;
    } else if (text && !integer && !real && allDateTime) {
      c.type = 'T', c.width = 8;
    }
    return c;
  }
};

xbase::Value typed(const Column& c, xbase::Value raw) {
  xbase::Type want = c.valueType();
  if (want == xbase::Type::Date) {
    if (raw.type() == xbase::Type::Character)
      if (auto d = parseIsoDate(raw.str())) return xbase::Value(*d);
    return xbase::Value(xbase::Date{});
  }
  if (want == xbase::Type::DateTime) {
    if (raw.type() == xbase::Type::Character)
      if (auto t = parseIsoDateTime(raw.str())) return xbase::Value(*t);
    return xbase::Value(xbase::DateTime{});
  }
  if (raw.isNull() || raw.type() == want) {
    if (want == xbase::Type::Logical || raw.isNull()) return raw;
    return raw;
  }
  switch (want) {
    case xbase::Type::Character: return xbase::Value(raw.toString());
    case xbase::Type::Numeric:
      if (raw.type() == xbase::Type::Character)
        if (auto d = parseNumber(raw.str())) return xbase::Value(*d);
      return xbase::Value();
    case xbase::Type::Logical:
      if (raw.type() == xbase::Type::Numeric) return xbase::Value(raw.num() != 0);
      return xbase::Value();
    default: return xbase::Value();
  }
}

struct Statement {
  sqlite3_stmt* s = nullptr;
  ~Statement() { sqlite3_finalize(s); }
};

LongRun& longRun() {
  static LongRun l;
  return l;
}

// Every so many virtual-machine steps of a statement: time to tell LongRun?
int progress(void* p) {
  auto* impl = static_cast<Engine::Impl*>(p);
  const LongRun& l = longRun();
  if (!l.notify) return 0;
  auto now = std::chrono::steady_clock::now();
  if (impl->busy ? now - impl->told >= l.every : now - impl->started >= l.after) {
    impl->busy = true;
    impl->told = now;
    try {
      l.notify(true);
    } catch (...) {
      impl->keep(std::current_exception());
      return 1;  // the statement stops with the error
    }
  }
  return 0;
}

}  // namespace

void setLongRun(LongRun l) { longRun() = std::move(l); }

Engine::Engine(xbase::Workspace& workspace) : ws_(workspace), impl_(std::make_unique<Impl>()) {
  impl_->engine = this;
  // One thread at a time uses an engine: no lock around each call into SQLite
  // (every column of every row is one).
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw xbase::Error(xbase::kInternal, "cannot open the query engine: " + msg);
  }
  // LIKE compares letters as stored, as the windows expect of a typed pattern.
  sqlite3_exec(db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
  sqlite3_progress_handler(db_, 4096, progress, impl_.get());
  if (detail::registerModule(db_, impl_.get()) != SQLITE_OK || detail::registerFunctions(db_) != SQLITE_OK) {
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    throw xbase::Error(xbase::kInternal, "cannot set up the query engine: " + msg);
  }
}

Engine::~Engine() {
  impl_->forgetPrepared();
  sqlite3_close_v2(db_);
}

std::filesystem::path Engine::resolve(std::string_view name) const {
  if (const xbase::Table* t = ws_.find(name)) return t->path();
  const std::filesystem::path& folder = ws_.defaultFolder();
  // The name's file found in the folder before, while the folder holds the
  // same entries (its modification time as it was); else a look through it.
  struct stat st;
  const bool dirSeen = ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0;
  const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  auto& found = impl_->found;
  auto same = [&](const Impl::Found& f) {
    return dirSeen && f.folder == folder && f.name == name && f.dev == uint64_t(st.st_dev) &&
           f.ino == uint64_t(st.st_ino) && f.mtime == mtime;
  };
  std::error_code ec;
  std::filesystem::path p;
  if (auto it = std::find_if(found.begin(), found.end(), same); it != found.end()) {
    p = it->file;
    if (!std::filesystem::is_regular_file(p, ec)) {
      p.clear();
      found.erase(it);
    }
  }
  if (p.empty()) {
    p = xbase::Workspace::findFile(folder, name);
    // A folder changed within the last moments may change again within one
    // tick of its clock, its time unmoved: looked through every time until it settles.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    if (dirSeen && mtime < std::chrono::duration_cast<std::chrono::nanoseconds>(now - std::chrono::seconds(2)).count()) {
      std::erase_if(found, [&](const Impl::Found& f) { return f.folder == folder && f.name == name; });
      if (found.size() >= Impl::kFound) found.erase(found.begin());
      found.push_back({folder, std::string(name), p, uint64_t(st.st_dev), uint64_t(st.st_ino), mtime});
    }
  }
  if (p.empty() || !std::filesystem::is_regular_file(p, ec))
    throw xbase::Error(xbase::kFileNotFound, "table " + std::string(name) +
                                                 " not found: not open and no file " + std::string(name) +
                                                 ".dbf in " + ws_.defaultFolder().string());
  return p;
}

sqlite3_stmt* Engine::takePrepared(const std::string& sql, uint64_t statement) {
  auto& prepared = impl_->prepared;
  auto it = std::find_if(prepared.begin(), prepared.end(), [&](const Impl::Prepared& p) { return p.sql == sql; });
  if (it == prepared.end()) return nullptr;
  Impl::Prepared p = std::move(*it);
  prepared.erase(it);
  for (const auto& [serial, stamp] : p.tables) {
    auto k = std::find_if(impl_->kept.begin(), impl_->kept.end(), [&](const Impl::KeptTable& k) { return k.serial == serial; });
    // Each table checked for this statement, and planned for as it is.
    if (k == impl_->kept.end() || k->used != statement || detail::planStamp(k->vtab) != stamp) {
      sqlite3_finalize(p.stmt);
      return nullptr;
    }
  }
  return p.stmt;
}

void Engine::keepPrepared(const std::string& sql, sqlite3_stmt* stmt, uint64_t statement) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  Impl::Prepared p{sql, stmt, {}};
  for (const Impl::KeptTable& k : impl_->kept)
    if (k.used == statement) p.tables.emplace_back(k.serial, detail::planStamp(k.vtab));
  auto& prepared = impl_->prepared;
  if (prepared.size() >= Impl::kPrepared) {
    sqlite3_finalize(prepared.front().stmt);
    prepared.erase(prepared.begin());
  }
  prepared.push_back(std::move(p));
}

void Engine::dropTable(const std::string& name) {
  sqlite3_exec(db_, ("DROP TABLE IF EXISTS temp." + sqlName(name)).c_str(), nullptr, nullptr, nullptr);
}

Cursor Engine::query(std::string_view sql, const Params& params) {
  return run("", sql, params, Cursor::Mode::ReadOnly);
}

Cursor Engine::run(std::string name, std::string_view sql, const Params& params, Cursor::Mode mode) {
  // The error of the last statement must not leak into this one.
  impl_->error = nullptr;
  impl_->pendingPath.clear();
  impl_->started = std::chrono::steady_clock::now();
  impl_->busy = false;
  impl_->textOrder = true;
  const uint64_t statement = ++impl_->statements;

  // The kept tables this statement names, checked; the stale ones go, to be made again.
  std::vector<std::string> stale;
  for (Impl::KeptTable& k : impl_->kept) {
    if (!mentions(sql, k.name)) continue;
    if (detail::stillServes(k.vtab))
      k.used = statement;
    else
      stale.push_back(k.name);
  }
  if (!stale.empty()) impl_->forgetPrepared();
  for (const std::string& name : stale) dropTable(name);

  struct Cleanup {
    Engine& e;
    ~Cleanup() {
      if (e.impl_->busy && longRun().notify) {
        e.impl_->busy = false;
        try {
          longRun().notify(false);
        } catch (...) {
          // The statement's own outcome stands.
        }
      }
      for (const std::string& name : e.impl_->created) e.dropTable(name);
      e.impl_->created.clear();
      auto& kept = e.impl_->kept;
      for (const Impl::KeptTable& k : kept) detail::rest(k.vtab);
      while (kept.size() > Impl::kKeptTables || (kept.size() > 1 && detail::keptInProcess() > Impl::kKeptInProcess)) {
        auto oldest = std::min_element(kept.begin(), kept.end(),
                                       [](const Impl::KeptTable& a, const Impl::KeptTable& b) { return a.used < b.used; });
        std::string name = oldest->name;
        size_t before = kept.size();
        e.impl_->forgetPrepared();
        e.dropTable(name);
        if (kept.size() == before) break;  // not dropped: better too many than a loop
      }
      e.impl_->pendingPath.clear();
      e.impl_->pendingCursor.reset();
    }
  } cleanup{*this};

  auto sqlError = [&](int code) -> xbase::Error {
    if (impl_->error) std::rethrow_exception(impl_->error);
    return xbase::Error(code, sqlite3_errmsg(db_));
  };

  const std::string text(sql);
  std::vector<Column> columns;
  std::vector<Seen> seen;
  std::vector<std::vector<xbase::Value>> rows;
  int n = 0;
  // A second pass only when a scan's text order broke (see module.cpp).
  for (;;) {
    Statement st;
    const char* tail = nullptr;
    const bool again = impl_->textOrder && (st.s = takePrepared(text, statement));
    for (int attempt = 0; !again; ++attempt) {
      if (sqlite3_prepare_v2(db_, text.c_str(), int(text.size()), &st.s, &tail) == SQLITE_OK) break;
      // A table the connection does not know yet is one of ours: make it and try again.
      std::string msg = sqlite3_errmsg(db_);
      const std::string prefix = "no such table: ";
      if (msg.rfind(prefix, 0) != 0 || attempt > 64) throw sqlError(xbase::kSyntaxError);
      std::string name = msg.substr(prefix.size());
      if (name.find('.') != std::string::npos) throw sqlError(xbase::kSyntaxError);
      // A cursor of the engine first, as xBase puts cursors and tables under one set of aliases.
      const char* module = detail::kModuleName;
      bool keep = detail::keepable(name);
      if (auto c = cursor(name)) {
        keep = false;
        impl_->pendingCursor = c;
        module = detail::kCursorModuleName;
      } else {
        impl_->pendingPath = resolve(name);
      }
      int rc = sqlite3_exec(db_, ("CREATE VIRTUAL TABLE temp." + sqlName(name) + " USING " + module).c_str(), nullptr,
                            nullptr, nullptr);
      impl_->pendingPath.clear();
      impl_->pendingCursor.reset();
      if (rc != SQLITE_OK) throw sqlError(xbase::kSyntaxError);
      if (!keep) impl_->created.push_back(name);
    }
    if (!st.s) throw xbase::Error(xbase::kSyntaxError, "no query given");
    for (; tail && *tail; ++tail)
      if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
        throw xbase::Error(xbase::kSyntaxError, "one query at a time: " + std::string(tail));
    if (!sqlite3_stmt_readonly(st.s)) throw xbase::Error(xbase::kSyntaxError, "only queries can be run: " + text);

    int want = sqlite3_bind_parameter_count(st.s);
    if (size_t(want) != params.size())
      throw xbase::Error(xbase::kInvalidArgument, "the query takes " + std::to_string(want) + " parameters, " +
                                                      std::to_string(params.size()) + " given: " + text);
    for (size_t i = 0; i < params.size(); ++i)
      if (bindValue(st.s, int(i) + 1, params[i]) != SQLITE_OK) throw sqlError(xbase::kInvalidArgument);

    n = sqlite3_column_count(st.s);
    columns.assign(static_cast<size_t>(n), Column{});
    seen.assign(static_cast<size_t>(n), Seen{});
    rows.clear();
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(st.s, i);
      columns[size_t(i)].name = name ? name : "";
      seen[size_t(i)].declared = fromDeclType(sqlite3_column_decltype(st.s, i), columns[size_t(i)]);
      seen[size_t(i)].want = columns[size_t(i)].valueType();
    }

    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
      std::vector<xbase::Value> row(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        Seen& s = seen[size_t(i)];
        xbase::Value& out = row[size_t(i)];
        // The column's value once: every read of it by index looks it up again.
        sqlite3_value* cell = sqlite3_column_value(st.s, i);
        const int type = sqlite3_value_type(cell);
        if (type == SQLITE_NULL) {
          if (s.declared) out = typed(columns[size_t(i)], xbase::Value());
          continue;
        }
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
          bool isReal = type == SQLITE_FLOAT;
          double v = isReal ? sqlite3_value_double(cell) : double(sqlite3_value_int64(cell));
          out = xbase::Value(v);
          if (!s.declared)
            s.number(v, isReal);
          else if (s.want != xbase::Type::Numeric)
            out = typed(columns[size_t(i)], std::move(out));
          continue;
        }
        const char* p = static_cast<const char*>(sqlite3_value_blob(cell));
        std::string_view v(p ? p : "", size_t(sqlite3_value_bytes(cell)));
        if (!s.declared) {
          s.string(v);
          out = xbase::Value(v);
          continue;
        }
        // A column of a table: its type is known, so the value takes it now
        // (as typed() would at the end) and only the width of text is watched.
        switch (s.want) {
          case xbase::Type::Character:
            if (int(v.size()) > s.textWidth) s.textWidth = std::max(s.textWidth, int(codePoints(v)));
            out = xbase::Value(v);
            break;
          case xbase::Type::Date: out = xbase::Value(parseIsoDate(v).value_or(xbase::Date{})); break;
          default: out = typed(columns[size_t(i)], xbase::Value(v)); break;
        }
      }
      rows.push_back(std::move(row));
    }
    if (impl_->error && impl_->textOrder) {
      try {
        std::rethrow_exception(impl_->error);
      } catch (const detail::TextOrderBroken&) {
        impl_->error = nullptr;
        impl_->textOrder = false;
        continue;
      } catch (...) {
      }
    }
    if (rc != SQLITE_DONE) throw sqlError(xbase::kInvalidArgument);
    if (impl_->error) std::rethrow_exception(impl_->error);
    // Only kept tables: the next run of the text can take it as it is.
    if (impl_->textOrder && impl_->created.empty()) keepPrepared(text, std::exchange(st.s, nullptr), statement);
    break;
  }

  for (int i = 0; i < n; ++i) {
    Column& c = columns[size_t(i)];
    const Seen& s = seen[size_t(i)];
    if (!s.declared)
      c = s.column(c.name);
    else if (c.type == 'C')
      c.width = std::max({c.width, s.textWidth, 1});
  }
  Cursor cursor(std::move(name), columns, mode);
  for (auto& row : rows) {
    for (int i = 0; i < n; ++i)
      if (!seen[size_t(i)].declared) row[size_t(i)] = typed(columns[size_t(i)], std::move(row[size_t(i)]));
    cursor.appendRow(std::move(row));
  }
  cursor.goTop();
  return cursor;
}

std::shared_ptr<Cursor> Engine::select(std::string_view name, std::string_view sql, const Params& params,
                                       Cursor::Mode mode) {
  auto cursor = std::make_shared<Cursor>(run(std::string(name), sql, params, mode));
  cursors_[upper(name)] = cursor;
  return cursor;
}

std::shared_ptr<Cursor> Engine::cursor(std::string_view name) const {
  auto it = cursors_.find(upper(name));
  return it == cursors_.end() ? nullptr : it->second;
}

void Engine::closeCursor(std::string_view name) { cursors_.erase(upper(name)); }

xbase::Table& Engine::intoTable(std::string_view sql, const Params& params, const std::filesystem::path& folder,
                                std::string_view name) {
  Cursor result = query(sql, params);
  std::string base(name);
  if (base.size() > 4 && upper(base.substr(base.size() - 4)) == ".DBF") base.resize(base.size() - 4);
  std::filesystem::path path = folder / (base + ".dbf");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (upper(entry.path().filename().string()) == upper(base + ".dbf")) path = entry.path();

  if (xbase::Table* open = ws_.find(base)) {
    if (!std::filesystem::equivalent(open->path(), path, ec))
      throw xbase::Error(xbase::kFileInUse, "alias " + base + " is in use by " + open->path().string());
    ws_.close(base);
  }

  std::vector<xbase::FieldSpec> specs = fieldSpecs(result.columns());
  {
    auto table = xbase::Table::create(path, specs);
    std::vector<std::pair<std::string, xbase::Value>> values;
    for (size_t r = 0; r < result.rowCount(); ++r) {
      values.clear();
      for (size_t c = 0; c < specs.size(); ++c) {
        const xbase::Value& v = result.value(r, int(c));
        if (!v.isNull()) values.emplace_back(specs[c].name, v);
      }
      table->append(values);
    }
  }
  return ws_.open(path, base);
}

}  // namespace query
