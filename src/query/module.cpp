// The virtual-table module: each virtual table reads one DBF through table
// objects of its own (one per open SQLite cursor, kept in a pool), so a query
// never moves the current row or order of a window's table.
//
// Plans. A constraint or ORDER BY on a field that a tag indexes alone (key
// expression = the field, no FOR clause, not UNIQUE, ascending) can be served
// by a tag scan: "=" seeks the key, a range seeks the lower bound and stops
// past the upper one, LIKE seeks the pattern's fixed prefix. Constraints are
// left for SQLite to check again (omit stays 0), so a scan only needs to
// return a superset of the rows: when a value cannot serve as a key, the plan
// falls back to the whole tag, which keeps the order it promised. The one
// exception is "=" on a character field compared as bytes, which every plan
// answers exactly (the join of lines to their orders then checks nothing twice).
//
// Where SQLite would sort a natural scan's rows for ORDER BY / GROUP BY, the
// scan may keep them and give them in SQLite's own order (see Sorted), which
// costs far less than SQLite's sort of whole records and lets a join drive
// from that table in order (the deliveries of a period, in date order).
//
// "=" probed many times (the inner side of a join) may go to a hash of the
// field built by one natural scan. Without a tag that is the only way short of
// a scan a probe; with one, the tag answers the probes until the keys come
// again often enough that the tag probes a hash would have saved outweigh the
// scan of the whole table (the lines of the orders of one quarter are read by
// tag, the few drivers of every delivery from a hash). A field without a tag
// is taken to hold few rows a value unless rows spread over the table show it
// takes only a few values.
//
// Order. A tag scan returns rows in key order. Numeric, date and date-time
// keys sort as SQLite sorts the values. Character keys are the code page's
// bytes padded with blanks, which sort as SQLite's UTF-8 only while every
// byte is printable ASCII (or, in CP1252, beyond 0x9F): for text the order is
// consumed only for GROUP BY / DISTINCT, where equal values being adjacent is
// all that counts, and a text range is used only with ASCII bounds. SQLite
// 3.40 also takes a GROUP BY so consumed for the order of an identical ORDER
// BY, so a grouped text scan checks each key it gives and, on one that would
// sort otherwise, the statement runs again without such scans.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "query/module.h"
#include "query/sql_value.h"
#include "xbase/cdx_index.h"
#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace query::detail {
namespace {

constexpr int kFieldShift = 12;  // idxNum: the plan's bits, then its field
enum PlanBits : int {
  kEq = 1,
  kLower = 2,
  kUpper = 4,
  kLike = 8,
  kTag = 16,  // a tag scan; the field is idxNum >> kFieldShift
  kRecno = 32,  // one row by its record number
  kHash = 64,   // "=" answered from a hash of the field built by one natural scan
  kCheckOrder = 128,  // a text order consumed: each key given must sort as SQLite would
  kSorted = 256,  // a natural scan's rows kept and given in SQLite's order (see Sorted)
};

// Costs in units of one row of a natural scan, which reads ahead in bulk; a
// move in tag order reads one row and one key at a time and costs far more.
constexpr double kSeekCost = 50;
constexpr double kTagRowCost = 10;
// A whole tag whose entries follow the record order reads its rows in runs.
constexpr double kOrderedTagRowCost = 2;
// Every natural scan starts by reading the record count and the first rows
// from the file: the inner side of a join pays it on every outer row.
constexpr double kScanStartCost = 20;
// Building a hash reads every row once in bulk and keeps its bytes.
constexpr double kHashRowCost = 3;
// A hash keeps the rows' bytes when they fit in this many; beyond, it keeps
// record numbers and rereads the rows.
constexpr double kHashBytes = 128.0 * 1024 * 1024;
// A sorted scan keeps the rows' bytes: only for a table that fits in this
// many (SQLite's own sort would spill to a file).
constexpr double kSortedBytes = 64.0 * 1024 * 1024;
// The probes a hash is taken to serve: its build is theirs to pay for.
constexpr double kProbesPerHash = 8;
// A row kept in memory and given again: a hash's hit; a row of a sorted scan
// (its copy and its values, over those of the scan that read it).
constexpr double kKeptRowCost = 1;
constexpr double kSortedRowCost = 0.25;
// Our sort of kept rows by their values, against SQLite's of whole records.
constexpr double kOwnSortShare = 0.25;

struct XTab : sqlite3_vtab {
  Engine::Impl* impl = nullptr;
  std::filesystem::path path;
  std::string name;
  std::vector<xbase::Field> fields;
  unsigned fieldCount = 0;  // fields.size(), for the check of every column asked for
  std::vector<std::string> tagOf;  // per field: the tag that indexes it alone, or ""
  std::vector<bool> tagUnique;     // that tag is a candidate key
  std::vector<int8_t> tagInRecordOrder;  // per field: its tag's first entries follow the records (-1 not looked at)
  std::vector<int> fewValues;  // per field: see fewValues() (-1 not looked at)
  double rows = 0;
  size_t recordLength = 0;
  bool rawRows = false;  // the tables give their row bytes (DbfTable)
  // Per field, where rawField finds it: compact, as every column of every row reads one.
  struct Raw {
    int offset = 0, length = 0, decimals = 0;
    char type = 0;  // C, D or N (N and F), 0 for the decoded way
    bool window = false;  // a number whose last 16 bytes lie within the record
  };
  std::vector<Raw> raw;
  std::vector<std::unique_ptr<xbase::Table>> pool;
  // A probing cursor, from its close to the next open in the same statement
  // (see close).
  std::unique_ptr<struct Warm> warm;
  bool stale = false;  // a kept table found stale, to be dropped: never read again
  uint64_t planStamp = 0;  // see detail::planStamp
  double planRows = 0;  // the record count plans were last made for
};

// A comparison of a number or date field with a value, checked on the row's
// bytes before SQLite sees the row (in idxStr after the columns used, as
// ":FIELD" and one of g G l L for > >= < <=; its value among the last
// arguments of xFilter). Numbers are checked exactly as SQLite compares them,
// so SQLite leaves them to us; a date refuses only rows SQLite would refuse
// and SQLite checks the rest.
struct Pushed {
  int field = 0;
  char op = 'g';
  enum Kind { Number, Date, All, None } kind = None;
  long double num = 0;
  std::string text;
};

// The index reads of a cursor. A run of tag moves (an xFilter and the moves
// after it) holds one shared index lock instead of one per move (each costs a
// lock, an unlock and a check of the change counter); it is let go at the end
// of the run, and every kMovesPerHold moves so a writer at another station
// never waits more than a moment (writers retry for seconds). The probes of a
// join, one short run each, take no lock at all: they read the cached pages of
// a snapshot of the index, checked against the change counter once and again
// every kSnapshotAge (see TableIndex::beginSnapshot), and keep the rows read
// ahead with it (the lines of the next orders) for as long.
class IndexHold {
 public:
  ~IndexHold() { release(); }
  void begin(xbase::Table& t) {
    end();
    endWindow();
    index_ = indexOf(t);
    if (index_) index_->beginRead();
  }
  void probe(xbase::Table& t) {
    end();
    xbase::DbfTable* d = dbfOf(t);
    xbase::TableIndex* index = d ? d->index() : nullptr;
    auto now = std::chrono::steady_clock::now();
    if (index == snapshot_ && now - since_ < kSnapshotAge) return;
    endSnapshot();
    snapshot_ = index;
    since_ = now;
    if (snapshot_) snapshot_->beginSnapshot();
    // The rows read ahead serve the next probes for as long as the snapshot.
    window_ = d;
    if (window_) window_->keepTagWindow(true);
  }
  void end() {
    if (index_) index_->endRead();
    index_ = nullptr;
    moves_ = 0;
  }
  void moved(xbase::Table& t) {
    if (index_ && ++moves_ >= kMovesPerHold) begin(t);
  }
  // Before the table goes back to the pool or away.
  void release() {
    end();
    endSnapshot();
  }
  bool probing() const { return snapshot_ != nullptr; }

 private:
  static constexpr int kMovesPerHold = 512;
  static constexpr std::chrono::milliseconds kSnapshotAge{50};
  // A cursor keeps its table: the cast once, not at every probe.
  xbase::DbfTable* dbfOf(xbase::Table& t) {
    if (&t != castFrom_) castFrom_ = &t, cast_ = dynamic_cast<xbase::DbfTable*>(&t);
    return cast_;
  }
  xbase::TableIndex* indexOf(xbase::Table& t) {
    xbase::DbfTable* d = dbfOf(t);
    return d ? d->index() : nullptr;
  }
  void endSnapshot() {
    if (snapshot_) snapshot_->endSnapshot();
    snapshot_ = nullptr;
    endWindow();
  }
  void endWindow() {
    if (window_) window_->keepTagWindow(false);
    window_ = nullptr;
  }
  xbase::TableIndex* index_ = nullptr;
  xbase::DbfTable* window_ = nullptr;
  int moves_ = 0;
  xbase::TableIndex* snapshot_ = nullptr;
  std::chrono::steady_clock::time_point since_;
  xbase::Table* castFrom_ = nullptr;
  xbase::DbfTable* cast_ = nullptr;
};

// "=" on one field, probed again and again as the inner side of a join. The
// first probes use the field's tag (or, without one, a scan); once the hash
// pays (see above), one natural scan builds a hash of the field's values with
// the rows' bytes or their record numbers. The hash is the table as it stood
// at that scan, for the rest of the statement.
struct Probe {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  int field = -1;
  uint64_t used = 0;  // columns the statement reads (SQLite's colUsed)
  const char* usedFrom = nullptr;  // the idxStr used was read from
  int probes = 0;
  // Tag probes: the rows they gave, and how many sought a key sought before
  // (told by the keys' hashes in a small table, which forgets some).
  double tagRows = 0;
  int repeats = 0;
  std::vector<size_t> sought;
  bool built = false, materialized = false;
  // The hash holds only the rows that passed the comparisons pushed with it
  // (builtWith): a partial index while their values stay those of every probe.
  bool filtered = false, unfiltered = false;
  std::vector<Pushed> builtWith;
  std::unordered_map<std::string, std::vector<uint32_t>, Hash, std::equal_to<>> keys;  // to rows or record numbers
  std::string lastKey;  // the lines of one order come one after another: probe once
  std::vector<uint32_t> recnos;
  std::vector<uint8_t> bytes;  // the rows, one record length each
  size_t rowLength = 0;
  const std::vector<uint32_t>* hits = nullptr;
  size_t at = 0;
  const uint8_t* row() const { return bytes.data() + size_t((*hits)[at]) * rowLength; }
};

// A value as SQLite orders it: NULL, then numbers, then text byte by byte
// (BINARY, the only collation SQLite hands a virtual table's ORDER BY).
struct SortValue {
  uint8_t kind = 0;  // 0 NULL, 1 number, 2 text
  double num = 0;
  uint32_t at = 0, length = 0;  // the text, in Sorted::text
};

// The rows of a natural scan that passed the pushed comparisons, kept with
// the values of the ORDER BY terms (given in idxStr after ';' as FIELD and a
// or d) exactly as the columns give them, and given in SQLite's order for
// those terms, ties in the order read: what SQLite's own sort of the same
// rows would give, for far less than its sort of whole records.
struct Sorted {
  const char* builtFor = nullptr;
  std::vector<Pushed> builtWith;
  std::vector<uint8_t> bytes;  // the rows, one record length each
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> order;
  std::string text;
  size_t rowLength = 0, at = 0;
  const uint8_t* row() const { return bytes.data() + size_t(order[at]) * rowLength; }
};

struct XCur : sqlite3_vtab_cursor {
  std::unique_ptr<xbase::Table> t;
  xbase::DbfTable* dbf = nullptr;  // t, when its row bytes can be read directly
  bool tagScan = false;
  bool single = false;  // one row by record number
  bool byNumber = false;  // dbf keeps the blocks its lookups by record number read, until close
  int field = -1;
  bool eof = true;
  // Where a tag scan stops; SQLite checks the rest.
  int stop = 0;  // kEq, kUpper, kLike or 0
  xbase::Value bound;
  std::string boundBytes;  // kEq on a text field, the bound plain ASCII: the field's bytes in a row of it
  std::string prefix;
  IndexHold hold;
  bool hashed = false;  // the current run is answered from the probe's hash
  bool scanEq = false;  // the current run is a natural scan for one value
  bool tagProbe = false;  // the current run is a probe's tag seek
  bool checkOrder = false;  // see kCheckOrder
  bool sortedRun = false;  // the current run gives the rows of sorted
  const char* pushedFor = nullptr;  // the idxStr that pushed was read from
  std::vector<Pushed> pushed;
  Probe probe;
  Sorted sorted;
};

XTab* tabOf(sqlite3_vtab* v) { return static_cast<XTab*>(v); }
XCur* curOf(sqlite3_vtab_cursor* c) { return static_cast<XCur*>(c); }

// A probing cursor, closed, kept for the next open of the same statement.
struct Warm {
  std::unique_ptr<XCur> cur;
  uint64_t statement = 0;  // the engine's statement it was left by
};

// A closed cursor's table back into the pool, its index hold let go.
void retire(XTab* tab, XCur* cur) {
  cur->hold.release();
  if (!cur->t) return;
  try {
    cur->t->setOrder("");
    tab->pool.push_back(std::move(cur->t));
  } catch (...) {
    // A table that cannot even reset its order is not worth keeping.
  }
}

// The warm cursor let go.
void cool(XTab* tab) {
  if (!tab->warm) return;
  retire(tab, tab->warm->cur.get());
  tab->warm.reset();
}

// Keeps a C++ exception for the engine and gives SQLite its message.
int fail(sqlite3_vtab* vt, Engine::Impl* impl) {
  try {
    throw;
  } catch (const std::exception& e) {
    if (vt) {
      sqlite3_free(vt->zErrMsg);
      vt->zErrMsg = sqlite3_mprintf("%s", e.what());
    }
  } catch (...) {
  }
  impl->keep(std::current_exception());
  return SQLITE_ERROR;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trimBlanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

size_t codePoints(std::string_view s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string declType(const xbase::Field& f) {
  auto sized = [&](const char* t) {
    return std::string(t) + "(" + std::to_string(f.length) + "," + std::to_string(f.decimals) + ")";
  };
  switch (f.type) {
    case 'C': return "CHAR(" + std::to_string(f.length) + ")";
    case 'V': return "VARCHAR(" + std::to_string(f.length) + ")";
    case 'N': return sized("NUMERIC");
    case 'F': return sized("FLOAT");
    case 'I': return "INTEGER";
    case 'Y': return "CURRENCY(8,4)";
    case 'B': return sized("DOUBLE");
    // Text affinity: the ISO text is compared as text, never tried as a number.
    case 'D': return "DATE TEXT";
    case 'T': return "DATETIME TEXT";
    case 'L': return "LOGICAL";
    default: return "TEXT";
  }
}

bool numericField(char type) { return std::strchr("NFIYBDT", type) != nullptr; }


// Eight bytes at a time: every character column of every row comes through here.
constexpr uint64_t kBlanks = 0x2020202020202020ULL;

[[gnu::always_inline]] inline int lengthWithoutBlanks(const uint8_t* p, int n) {
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p + n - 8, 8);
    w ^= kBlanks;
    if (w) return n - std::countl_zero(w) / 8;  // the bytes are in little-endian order
    n -= 8;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// ASCII with no NUL among the n bytes: the text goes to SQLite as it stands.
// nul tells whether a NUL is among them. The bytes from n up to room are
// blanks, which pass: the last word may take some of them, or overlap the one
// before, instead of a loop over the rest.
[[gnu::always_inline]] inline bool plainAscii(const uint8_t* p, int n, int room, bool& nul) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  uint64_t any = 0, zero = 0;
  auto word = [&](int k) {
    uint64_t w;
    std::memcpy(&w, p + k, 8);
    any |= w;
    zero |= (w - kOnes) & ~w;  // a high bit where a byte is NUL (and none where none is)
  };
  if (n < 8 && room >= 8) n = 8;
  int k = 0;
  for (; k + 8 <= n; k += 8) word(k);
  if (k < n) {
    if (n >= 8) {
      word(n - 8);
    } else {
      for (; k < n; ++k) any |= p[k], zero |= p[k] ? 0 : 0x80;
    }
  }
  nul = (zero & kHigh) != 0;
  return ((any | zero) & kHigh) == 0;
}

bool asciiBytes(const uint8_t* p, int n) {
  uint64_t any = 0;
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t w;
    std::memcpy(&w, p + k, 8);
    any |= w;
  }
  for (; k < n; ++k) any |= p[k];
  return (any & 0x8080808080808080ULL) == 0;
}

// A date field's bytes as the ISO text SQLite is given; false for anything
// that is no date of the calendar.
bool isoFromBytes(const uint8_t* p, char iso[10]) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  // Eight digits: every byte 0x30-0x39, so 0x3n with n + 6 still below 0x10.
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL, kZeros = 0x3030303030303030ULL, kSix = 0x0606060606060606ULL;
  if ((w & kHigh) != kZeros || ((w + kSix) & kHigh) != kZeros) return false;
  auto digit = [&](int k) { return int(p[k] - '0'); };
  int y = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3), m = digit(4) * 10 + digit(5),
      d = digit(6) * 10 + digit(7);
  // Every month has its first 28 days; past them the calendar decides.
  if (y < 1 || m < 1 || m > 12 || d < 1 || (d > 28 && xbase::Date::fromYmd(y, m, d).empty())) return false;
  const char out[10] = {char(p[0]), char(p[1]), char(p[2]), char(p[3]), '-', char(p[4]), char(p[5]), '-',
                        char(p[6]), char(p[7])};
  std::memcpy(iso, out, 10);
  return true;
}

// Text handed to SQLite with its NUL, which it would otherwise add to its
// copy the first time the value is read as text, growing that copy each row.
// s has room for the NUL; text holding one goes with its length.
void resultText(sqlite3_context* ctx, char* s, int n) {
  if (std::memchr(s, 0, size_t(n))) {
    sqlite3_result_text(ctx, s, n, SQLITE_TRANSIENT);
    return;
  }
  s[n] = '\0';
  sqlite3_result_text(ctx, s, -1, SQLITE_TRANSIENT);
}

// A character, number or date field given straight from the row's bytes, as
// resultField would give its decoded value, without building one: every
// column of every row a scan reads comes through here. Out takes text (with
// room for a NUL after it), a whole number or a real. False for anything else
// (nulls, other types, dates that are no date), which takes the decoded way.
// The text of a field longer than rawValue keeps room for on the stack.
template <class Out>
[[gnu::noinline]] bool longText(Out& out, const xbase::DbfTable& t, const uint8_t* p, int n) {
  std::string text(size_t(n) * xbase::Codec::kMaxUtf8PerByte + 1, '\0');
  out.text(text.data(), int(t.codec().decode(p, size_t(n), text.data())));
  return true;
}

template <class Out>
bool rawValue(Out& out, const XTab& tab, const xbase::DbfTable& t, const uint8_t* rec, int i) {
  const XTab::Raw& f = tab.raw[size_t(i)];
  const uint8_t* p = rec + f.offset;
  if (f.type == 'C') {
    int n = lengthWithoutBlanks(p, f.length);
    constexpr int kShort = 256;
    if (n > kShort) return longText(out, t, p, n);
    char text[kShort * xbase::Codec::kMaxUtf8PerByte + 1];
    bool nul;
    if (plainAscii(p, n, f.length, nul)) {
      std::memcpy(text, p, size_t(n));
      out.plainText(text, n);
      return true;
    }
    // Text beyond ASCII through the code page's table, with no string between;
    // a NUL stays one.
    int m = int(t.codec().decode(p, size_t(n), text));
    if (nul)
      out.text(text, m);
    else
      out.plainText(text, m);
    return true;
  }
  if (f.type == 'D') {
    char iso[11];
    if (!isoFromBytes(p, iso)) return false;
    out.plainText(iso, 10);  // digits and dashes
    return true;
  }
  if (f.type != 'N') return false;
  double d = f.window ? xbase::numberFieldInRecord(p, f.length, f.decimals) : xbase::numberField(p, f.length);
  // Sums over a field with decimals stay real even when every value is whole.
  if (f.decimals == 0 && std::floor(d) == d && std::fabs(d) < 9.0e15)
    out.integer(sqlite3_int64(d));
  else
    out.real(d);
  return true;
}

struct ToSqlite {
  sqlite3_context* ctx;
  void text(char* s, int n) { resultText(ctx, s, n); }
  void plainText(char* s, int n) {
    s[n] = '\0';
    sqlite3_result_text(ctx, s, -1, SQLITE_TRANSIENT);
  }
  void constText(const char* s, int n) { sqlite3_result_text(ctx, s, n, SQLITE_TRANSIENT); }
  void integer(sqlite3_int64 v) { sqlite3_result_int64(ctx, v); }
  void real(double d) { sqlite3_result_double(ctx, d); }
  void null() { sqlite3_result_null(ctx); }
};

// A decoded field's value as SQLite is given it (Out as for rawValue); a sorted
// scan orders its rows by the same values.
template <class Out>
void fieldValue(Out& out, const xbase::Field& f, const xbase::Value& v) {
  switch (v.type()) {
    case xbase::Type::Character: {
      std::string_view s = v.str();
      if (f.type == 'C' || f.type == 'V') s = trimRight(s);
      out.constText(s.data(), int(s.size()));
      return;
    }
    case xbase::Type::Numeric:
      // Sums over a field with decimals stay real even when every value is whole.
      if (f.decimals == 0 && std::floor(v.num()) == v.num() && std::fabs(v.num()) < 9.0e15)
        out.integer(sqlite3_int64(v.num()));
      else
        out.real(v.num());
      return;
    case xbase::Type::Date:
      if (v.date().empty()) {
        out.null();
      } else {
        std::string iso = isoDate(v.date());
        out.constText(iso.data(), int(iso.size()));
      }
      return;
    case xbase::Type::DateTime:
      if (v.dateTime().empty()) {
        out.null();
      } else {
        std::string iso = isoDateTime(v.dateTime());
        out.constText(iso.data(), int(iso.size()));
      }
      return;
    case xbase::Type::Logical: out.integer(v.logical() ? 1 : 0); return;
    case xbase::Type::Null: out.null(); return;
  }
}

// The field of the current row as SQLite sees it.
void resultField(sqlite3_context* ctx, const xbase::Field& f, const xbase::Value& v) {
  ToSqlite out{ctx};
  fieldValue(out, f, v);
}

[[gnu::flatten]] bool rawField(sqlite3_context* ctx, const XTab& tab, const xbase::DbfTable& t, const uint8_t* rec, int i) {
  ToSqlite out{ctx};
  return rawValue(out, tab, t, rec, i);
}

// A constraint's value as a key of the field's tag; nullopt when it cannot be one.
std::optional<xbase::Value> keyFor(const xbase::Field& f, sqlite3_value* v) {
  int t = sqlite3_value_type(v);
  if (f.type == 'C') {
    const unsigned char* s = sqlite3_value_text(v);
    if (!s) return std::nullopt;
    return xbase::Value(std::string(reinterpret_cast<const char*>(s), size_t(sqlite3_value_bytes(v))));
  }
  if (f.type == 'D' || f.type == 'T') {
    if (t != SQLITE_TEXT) return std::nullopt;
    std::string_view s(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
    if (f.type == 'D') {
      auto d = parseIsoDate(s);
      if (!d) return std::nullopt;
      return xbase::Value(*d);
    }
    auto dt = parseIsoDateTime(s);
    if (!dt) return std::nullopt;
    return xbase::Value(*dt);
  }
  if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return xbase::Value(sqlite3_value_double(v));
  if (t == SQLITE_TEXT) {
    auto d = parseNumber(reinterpret_cast<const char*>(sqlite3_value_text(v)));
    if (d) return xbase::Value(*d);
  }
  return std::nullopt;
}

// The field's value against a key of the same kind: <0, 0, >0.
int compareKey(const xbase::Value& field, const xbase::Value& key) {
  switch (key.type()) {
    case xbase::Type::Character: {
      std::string_view a = field.type() == xbase::Type::Character ? trimRight(field.str()) : std::string_view();
      return a.compare(trimRight(key.str()));
    }
    case xbase::Type::Numeric: {
      double a = field.type() == xbase::Type::Numeric ? field.num() : 0;
      return a < key.num() ? -1 : a > key.num() ? 1 : 0;
    }
    case xbase::Type::Date: {
      int32_t a = field.type() == xbase::Type::Date ? field.date().jd : 0;
      return a < key.date().jd ? -1 : a > key.date().jd ? 1 : 0;
    }
    case xbase::Type::DateTime: {
      xbase::DateTime a = field.type() == xbase::Type::DateTime ? field.dateTime() : xbase::DateTime{};
      return a < key.dateTime() ? -1 : a > key.dateTime() ? 1 : 0;
    }
    default: return 0;
  }
}

// The value as a key of a probe's hash; nullopt for NULL and empty dates,
// which SQL never finds equal to anything.
std::optional<std::string> hashKey(const xbase::Value& v) {
  std::string k;
  auto raw = [&](char type, const auto& x) {
    k.push_back(type);
    k.append(reinterpret_cast<const char*>(&x), sizeof x);
  };
  switch (v.type()) {
    case xbase::Type::Character:
      k = "C";
      k += trimRight(v.str());
      return k;
    case xbase::Type::Numeric: {
      double d = v.num() == 0 ? 0.0 : v.num();
      raw('N', d);
      return k;
    }
    case xbase::Type::Date:
      if (v.date().empty()) return std::nullopt;
      raw('D', v.date().jd);
      return k;
    case xbase::Type::DateTime:
      if (v.dateTime().empty()) return std::nullopt;
      raw('T', v.dateTime().jd);
      raw('t', v.dateTime().ms);
      return k;
    default: return std::nullopt;
  }
}

// The hash of a value's key for telling keys sought again (hashPays); none
// where hashKey gives none. Text is hashed as it stands, with no key built.
std::optional<size_t> keyHash(const xbase::Value& v) {
  if (v.type() == xbase::Type::Character) return std::hash<std::string_view>()(trimRight(v.str()));
  auto k = hashKey(v);
  if (!k) return std::nullopt;
  return Probe::Hash()(*k);
}

bool hashable(const xbase::Field& f) { return f.type == 'C' || numericField(f.type); }

// No character field as SQLite sees it (trailing blanks trimmed) equals a blob
// or a text that ends in a blank: the argument's type, and the key keyFor read.
bool equalsNoField(int type, const std::optional<xbase::Value>& key) {
  return type == SQLITE_BLOB || (key && key->type() == xbase::Type::Character && key->str().ends_with(' '));
}

bool usesColumn(uint64_t used, int i) { return (used >> std::min(i, 63)) & 1; }

std::unique_ptr<xbase::Table> takeTable(XTab* tab) {
  if (!tab->pool.empty()) {
    auto t = std::move(tab->pool.back());
    tab->pool.pop_back();
    return t;
  }
  return xbase::Table::open(tab->path);
}

xbase::CdxFile* cdxOf(xbase::Table& t) {
  auto* d = dynamic_cast<xbase::DbfTable*>(&t);
  return d && d->index() ? &d->index()->file() : nullptr;
}

// The next statement over the file starts with the index pages this one read.
void keepPages(XTab* tab) {
  xbase::CdxFile* best = nullptr;
  for (auto& t : tab->pool)
    if (xbase::CdxFile* f = cdxOf(*t); f && (!best || f->cachedPages() > best->cachedPages())) best = f;
  if (!best) return;
  auto pages = best->keepPages();
  if (pages.pages.empty()) return;
  auto& kept = tab->impl->keptPages;
  std::erase_if(kept, [&](const Engine::Impl::Kept& k) { return k.path == tab->path; });
  if (kept.size() >= Engine::Impl::kKeptFiles) kept.erase(kept.begin());
  kept.push_back({tab->path, std::move(pages)});
}

void adoptPages(XTab* tab, xbase::Table& t) {
  auto& kept = tab->impl->keptPages;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const Engine::Impl::Kept& k) { return k.path == tab->path; });
  if (it == kept.end()) return;
  if (xbase::CdxFile* f = cdxOf(t)) f->adoptPages(std::move(it->pages));
  kept.erase(it);
}

// What a statement's plans take from the table as it is now: its record
// count, the tags that index one field alone, and no looks taken yet.
void lookAfresh(XTab* tab, xbase::Table& t) {
  tab->rows = t.recordCount();
  std::vector<std::string> tagOf = std::move(tab->tagOf);
  std::vector<bool> tagUnique = std::move(tab->tagUnique);
  tab->tagOf.assign(tab->fields.size(), "");
  tab->tagUnique.assign(tab->fields.size(), false);
  tab->tagInRecordOrder.assign(tab->fields.size(), -1);
  tab->fewValues.assign(tab->fields.size(), -1);
  for (const xbase::TagInfo& tag : t.tags()) {
    if (!tag.forExpr.empty() || tag.unique || tag.descending) continue;
    int f = t.fieldIndex(trimBlanks(tag.expr));
    if (f < 0 || upper(trimBlanks(tag.expr)) != tab->fields[size_t(f)].name) continue;
    const xbase::Field& field = tab->fields[size_t(f)];
    // A character key shorter than the field would mix rows of different values.
    bool fits = (field.type == 'C' && tag.keyType == 'C' && tag.keyLength >= field.length) ||
                (numericField(field.type) && tag.keyType == 'N');
    if (!fits || field.nullable || !tab->tagOf[size_t(f)].empty()) continue;
    tab->tagOf[size_t(f)] = tag.name;
    tab->tagUnique[size_t(f)] = tag.candidate;
  }
  if (tagOf != tab->tagOf || tagUnique != tab->tagUnique || tab->rows > 2 * tab->planRows ||
      2 * tab->rows < tab->planRows) {
    ++tab->planStamp;
    tab->planRows = tab->rows;
  }
}

std::atomic<size_t> keptTables{0};  // of every engine

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
  auto* impl = static_cast<Engine::Impl*>(aux);
  auto tab = std::make_unique<XTab>();
  tab->impl = impl;
  tab->name = argc > 2 ? argv[2] : "";
  try {
    tab->path = impl->pendingPath.empty() ? impl->engine->resolve(tab->name) : impl->pendingPath;
    auto t = xbase::Table::open(tab->path);
    adoptPages(tab.get(), *t);
    tab->fields = t->fields();
    tab->fieldCount = unsigned(tab->fields.size());
    lookAfresh(tab.get(), *t);
    if (const auto* d = dynamic_cast<const xbase::DbfTable*>(t.get())) {
      tab->rawRows = true;
      tab->recordLength = d->header().recordLength;
      for (const xbase::FieldSlot& s : d->format().slots()) {
        const xbase::Field& f = s.field;
        char type = s.nullBit >= 0 || f.binary ? 0 : f.type == 'F' ? 'N' : std::strchr("CDN", f.type) ? f.type : 0;
        bool window = type == 'N' && f.length >= 1 && f.length <= 16 && s.offset + f.length >= 16;
        tab->raw.push_back({s.offset, f.length, f.decimals, type, window});
      }
    }
    tab->pool.push_back(std::move(t));

    std::string ddl = "CREATE TABLE x(";
    for (const xbase::Field& f : tab->fields) {
      std::string n = f.name;
      ddl += "\"" + n + "\" " + declType(f) + ", ";
    }
    ddl += "_recno INTEGER HIDDEN)";
    int rc = sqlite3_declare_vtab(db, ddl.c_str());
    if (rc != SQLITE_OK) {
      *err = sqlite3_mprintf("%s: %s", tab->path.string().c_str(), sqlite3_errmsg(db));
      return rc;
    }
  } catch (const std::exception& e) {
    *err = sqlite3_mprintf("%s", e.what());
    impl->keep(std::current_exception());
    return SQLITE_ERROR;
  }
  // However SQLite came to connect it, a table of a keepable name is one the
  // engine keeps, and checks before each statement that names it.
  if (keepable(tab->name)) {
    impl->kept.push_back({tab->name, tab.get(), impl->statements, ++impl->serials});
    ++keptTables;
  }
  *out = tab.release();
  return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vt) {
  XTab* tab = tabOf(vt);
  keptTables -= std::erase_if(tab->impl->kept, [&](const Engine::Impl::KeptTable& k) { return k.vtab == vt; });
  try {
    keepPages(tab);
  } catch (...) {
    // Only a head start for the next statement.
  }
  delete tab;
  return SQLITE_OK;
}

// The share of rows a constraint SQLite checks is taken to leave.
double narrowing(int op) {
  switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return 10;
    case SQLITE_INDEX_CONSTRAINT_GT:
    case SQLITE_INDEX_CONSTRAINT_GE:
    case SQLITE_INDEX_CONSTRAINT_LT:
    case SQLITE_INDEX_CONSTRAINT_LE:
    case SQLITE_INDEX_CONSTRAINT_LIKE: return 4;
    default: return 1;
  }
}

// A look at the table that only feeds a cost: on a failure (a locked or broken
// file) the caller keeps its default and the statement goes on.
template <class Look>
void lookAt(XTab* tab, Look&& look) {
  try {
    std::unique_ptr<xbase::Table> t = takeTable(tab);
    look(*t);
    tab->pool.push_back(std::move(t));
  } catch (...) {
  }
}

// SQLite sorts a million rows in about the time a natural scan reads them.
double sortCost(double rows) { return rows * std::log2(std::max(rows, 2.0)) * 0.07; }

// Whether the first entries of the field's tag come in record order (a table
// written in key order), so that a walk of the tag reads its rows in runs.
bool tagInRecordOrder(XTab* tab, int field) {
  int8_t& known = tab->tagInRecordOrder[size_t(field)];
  if (known >= 0) return known;
  known = 0;  // the tag taken as read row by row if the look fails
  lookAt(tab, [&](xbase::Table& t) {
    t.setOrder(tab->tagOf[size_t(field)]);
    int back = 0, moves = 0;
    uint32_t last = 0;
    for (t.goTop(); !t.eof() && moves < 64; t.skip(1), ++moves) {
      back += t.recno() < last;
      last = t.recno();
    }
    known = back <= 2;
    t.setOrder("");
  });
  return known;
}

// How many values a field takes, when rows spread over the table show only a
// few (the drivers of every delivery); 0 when they show many, or too few rows.
// Looked at once a statement: only a cost.
int fewValues(XTab* tab, int field) {
  int& known = tab->fewValues[size_t(field)];
  if (known >= 0) return known;
  known = 0;  // the field taken as one of many values if the look fails
  lookAt(tab, [&](xbase::Table& t) {
    constexpr uint32_t kSample = 64;
    const uint32_t count = t.recordCount(), sample = std::min(count, kSample);
    std::vector<std::string> seen;
    uint32_t looked = 0;
    for (uint32_t k = 0; k < sample; ++k) {
      if (!t.go(1 + uint32_t(uint64_t(k) * count / sample)) || t.deleted()) continue;
      ++looked;
      std::string v = t.get(field).toString();
      if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(std::move(v));
    }
    if (looked >= 16 && seen.size() * 4 <= looked) known = int(seen.size());
  });
  return known;
}

// The ORDER BY terms as idxStr gives them to a sorted scan, or "" when a sort
// of our own cannot give SQLite's order: each term a field whose column comes
// from the row bytes, and no memo among the columns read (a kept row has none).
std::string sortTerms(const XTab* tab, const sqlite3_index_info* info) {
  const int nf = int(tab->fields.size());
  if (!tab->rawRows || info->nOrderBy == 0) return "";
  for (int i = 0; i < nf; ++i)
    if (usesColumn(info->colUsed, i) && std::strchr("MGW", tab->fields[size_t(i)].type)) return "";
  std::string terms;
  for (int k = 0; k < info->nOrderBy; ++k) {
    int col = info->aOrderBy[k].iColumn;
    if (col < 0 || col >= nf || !std::strchr("CDN", tab->raw[size_t(col)].type)) return "";
    terms += ";" + std::to_string(col) + (info->aOrderBy[k].desc ? "d" : "a");
  }
  return terms;
}

int bestIndex(sqlite3_vtab* vt, sqlite3_index_info* info) {
  XTab* tab = tabOf(vt);
  const double n = std::max(tab->rows, 1.0);
  const int nf = int(tab->fields.size());

  struct Use { int eq = -1, lower = -1, upper = -1, like = -1; };
  std::vector<Use> uses(static_cast<size_t>(nf));
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable || c.iColumn < 0 || c.iColumn >= nf) continue;
    bool tagged = !tab->tagOf[size_t(c.iColumn)].empty();
    if (!tagged && !(c.op == SQLITE_INDEX_CONSTRAINT_EQ && hashable(tab->fields[size_t(c.iColumn)]))) continue;
    // Keys and hashes compare text as bytes; another collation is SQLite's to apply.
    if (tab->fields[size_t(c.iColumn)].type == 'C') {
      const char* collation = sqlite3_vtab_collation(info, i);
      if (collation && sqlite3_stricmp(collation, "BINARY") != 0) continue;
    }
    Use& u = uses[size_t(c.iColumn)];
    switch (c.op) {
      case SQLITE_INDEX_CONSTRAINT_EQ: u.eq = i; break;
      case SQLITE_INDEX_CONSTRAINT_GT:
      case SQLITE_INDEX_CONSTRAINT_GE: u.lower = i; break;
      case SQLITE_INDEX_CONSTRAINT_LT:
      case SQLITE_INDEX_CONSTRAINT_LE: u.upper = i; break;
      case SQLITE_INDEX_CONSTRAINT_LIKE:
        if (tab->fields[size_t(c.iColumn)].type == 'C') u.like = i;
        break;
      default: break;
    }
  }

  // A record number given: one row, whatever else is asked.
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.usable && (c.iColumn == nf || c.iColumn == -1) && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->idxNum = kRecno;
      info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
      info->estimatedRows = 1;
      info->estimatedCost = 1;
      return SQLITE_OK;
    }
  }

  // The one field whose tag order would satisfy ORDER BY / GROUP BY.
  int orderField = -1;
  bool checkOrder = false;
  if (info->nOrderBy == 1 && !info->aOrderBy[0].desc) {
    int col = info->aOrderBy[0].iColumn;
    if (col >= 0 && col < nf && !tab->tagOf[size_t(col)].empty()) {
      int distinct = sqlite3_vtab_distinct(info);
      bool text = tab->fields[size_t(col)].type == 'C';
      if (!text || distinct == 2) orderField = col;
      if (text && distinct == 1 && tab->impl->textOrder) orderField = col, checkOrder = true;
    }
  }

  // Natural order first; each tag plan must beat it.
  int bestPlan = 0, bestField = -1;
  double bestRows = n, bestCost = n + kScanStartCost;
  double bestTotal = bestCost + (info->nOrderBy ? sortCost(n) : 0);
  auto consider = [&](int plan, int field, double rows, double cost) {
    double total = cost + (info->nOrderBy && field != orderField && !(plan & kSorted) ? sortCost(rows) : 0);
    if (total < bestTotal) {
      bestPlan = plan, bestField = field, bestRows = rows, bestCost = cost, bestTotal = total;
    }
  };
  for (int f = 0; f < nf; ++f) {
    const Use& u = uses[size_t(f)];
    bool tagged = !tab->tagOf[size_t(f)].empty();
    if (u.eq >= 0) {
      // A few rows a value (the lines of an order), one in a small table; a
      // field that takes only a few values, its share of the table.
      int few = tagged ? 0 : fewValues(tab, f);
      double rows = tab->tagUnique[size_t(f)] ? 1 : few ? n / few : std::clamp(n / 100, 1.0, 10.0);
      // With a tag the probes seek it (a hash comes only once it has paid for
      // itself); without, the first probe scans and the rest use a hash.
      double cost = tagged ? kSeekCost + rows * kTagRowCost
                           : 2 + (kScanStartCost + n * kHashRowCost) / kProbesPerHash +
                                 rows * (few ? kKeptRowCost : kTagRowCost);
      consider(kHash | kEq, f, rows, cost);
    } else if (u.lower >= 0 || u.upper >= 0) {
      double rows = n / (u.lower >= 0 && u.upper >= 0 ? 16 : 4);
      consider(kTag | (u.lower >= 0 ? kLower : 0) | (u.upper >= 0 ? kUpper : 0), f, rows,
               kSeekCost + rows * kTagRowCost);
    } else if (u.like >= 0) {
      double rows = n / 16;
      consider(kTag | kLike, f, rows, kSeekCost + rows * kTagRowCost);
    }
  }
  if (orderField >= 0)
    consider(kTag, orderField, n,
             kSeekCost + n * (tagInRecordOrder(tab, orderField) ? kOrderedTagRowCost : kTagRowCost));
  // A natural scan kept whole, sorted by us: its rows must fit in memory.
  const std::string terms = n * double(tab->recordLength) <= kSortedBytes ? sortTerms(tab, info) : "";
  if (!terms.empty()) {
    double kept = n;
    for (int i = 0; i < info->nConstraint; ++i) {
      const auto& c = info->aConstraint[i];
      if (c.usable && c.iColumn >= 0 && c.iColumn < nf) kept /= narrowing(c.op);
    }
    consider(kSorted, -1, n, n + kScanStartCost + kept * kSortedRowCost + sortCost(kept) * kOwnSortShare);
  }
  // "=" on a character field (compared as bytes, as above): the plans give exactly its rows.
  auto exact = [&](int field) { return tab->fields[size_t(field)].type == 'C'; };

  if (bestPlan & kTag) {
    const Use& u = uses[size_t(bestField)];
    int arg = 1;
    for (int i : {u.eq, u.like, u.lower, u.upper}) {
      bool used = (i == u.eq && (bestPlan & kEq)) || (i == u.like && (bestPlan & kLike)) ||
                  (i == u.lower && (bestPlan & kLower)) || (i == u.upper && (bestPlan & kUpper));
      if (i >= 0 && used) info->aConstraintUsage[i].argvIndex = arg++;
    }
    if ((bestPlan & kEq) && tab->tagUnique[size_t(bestField)]) info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
    if ((bestPlan & kEq) && exact(bestField)) info->aConstraintUsage[u.eq].omit = 1;
    info->orderByConsumed = bestField == orderField;
    if (bestField == orderField && checkOrder) bestPlan |= kCheckOrder;
  }
  if (bestPlan & kHash) {
    int eq = uses[size_t(bestField)].eq;
    info->aConstraintUsage[eq].argvIndex = 1;
    if (exact(bestField)) info->aConstraintUsage[eq].omit = 1;
  }
  std::string pushed;
  if (tab->rawRows) {
    int arg = 0;
    for (int i = 0; i < info->nConstraint; ++i) arg = std::max(arg, info->aConstraintUsage[i].argvIndex);
    for (int i = 0; i < info->nConstraint; ++i) {
      const auto& c = info->aConstraint[i];
      if (!c.usable || c.iColumn < 0 || c.iColumn >= nf || info->aConstraintUsage[i].argvIndex) continue;
      const xbase::Field& f = tab->fields[size_t(c.iColumn)];
      char op = c.op == SQLITE_INDEX_CONSTRAINT_GT   ? 'g'
                : c.op == SQLITE_INDEX_CONSTRAINT_GE ? 'G'
                : c.op == SQLITE_INDEX_CONSTRAINT_LT ? 'l'
                : c.op == SQLITE_INDEX_CONSTRAINT_LE ? 'L'
                                                     : 0;
      bool number = f.type == 'N' || f.type == 'F';
      if (!op || f.nullable || !(number || f.type == 'D')) continue;
      if (!number) {
        const char* collation = sqlite3_vtab_collation(info, i);
        if (collation && sqlite3_stricmp(collation, "BINARY") != 0) continue;
      }
      info->aConstraintUsage[i].argvIndex = ++arg;
      info->aConstraintUsage[i].omit = number;
      pushed += ":" + std::to_string(c.iColumn) + op;
    }
  }
  if (bestPlan & kSorted) {
    pushed += terms;
    info->orderByConsumed = 1;
  }
  if ((bestPlan & (kHash | kSorted)) || !pushed.empty()) {
    info->idxStr = sqlite3_mprintf("%llx%s", static_cast<unsigned long long>(info->colUsed), pushed.c_str());
    info->needToFreeIdxStr = 1;
  }
  // A natural scan runs in record order.
  if (bestPlan == 0 && info->nOrderBy == 1 && !info->aOrderBy[0].desc &&
      (info->aOrderBy[0].iColumn == nf || info->aOrderBy[0].iColumn == -1))
    info->orderByConsumed = 1;
  info->idxNum = bestPlan | (std::max(bestField, 0) << kFieldShift);
  // SQLite takes the rows a virtual table reports as what its loop yields, so
  // the constraints it will check itself on other fields narrow them here;
  // without this a filtered scan looks as wide as the table and the join is
  // ordered the wrong way round.
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.usable && c.iColumn >= 0 && c.iColumn < nf && c.iColumn != bestField) bestRows /= narrowing(c.op);
  }
  info->estimatedRows = sqlite3_int64(std::max(bestRows, 1.0));
  info->estimatedCost = bestCost;
  return SQLITE_OK;
}

int open(sqlite3_vtab* vt, sqlite3_vtab_cursor** out) {
  XTab* tab = tabOf(vt);
  try {
    if (tab->stale) throw xbase::Error(xbase::kInternal, "table " + tab->name + " changed since it was read");
    if (tab->warm && tab->warm->statement != tab->impl->statements) cool(tab);
    if (tab->warm) {
      // As one cursor given xFilter again, as the inner side of a join is.
      *out = tab->warm->cur.release();
      tab->warm.reset();
      return SQLITE_OK;
    }
    auto cur = std::make_unique<XCur>();
    cur->t = takeTable(tab);
    cur->dbf = dynamic_cast<xbase::DbfTable*>(cur->t.get());
    *out = cur.release();
    return SQLITE_OK;
  } catch (...) {
    return fail(vt, tab->impl);
  }
}

int close(sqlite3_vtab_cursor* c) {
  XCur* cur = curOf(c);
  XTab* tab = tabOf(c->pVtab);
  if (cur->byNumber) cur->dbf->keepRowBlocks(false), cur->byNumber = false;
  // A subquery run for every outer row opens and closes its cursor each time:
  // the cursor stays, with its table's order, snapshot and rows read ahead and
  // what its probes learnt, for the next open of the same statement, as one
  // cursor probed again would be (rest() lets it go when the statement ends,
  // and no later statement takes it).
  if (cur->t && cur->hold.probing() && !tab->warm) {
    cur->hold.end();
    tab->warm = std::make_unique<Warm>();
    tab->warm->cur.reset(cur);
    tab->warm->statement = tab->impl->statements;
    return SQLITE_OK;
  }
  retire(tab, cur);
  delete cur;
  return SQLITE_OK;
}

// Whether the key of a character field sorts among others as SQLite sorts
// their text (see Order above).
bool sortsAsText(const uint8_t* p, int n, xbase::CodePage cp) {
  const bool high = cp == xbase::CodePage::CP1252;
  for (int k = 0; k < n; ++k)
    if (p[k] < 0x20 || (p[k] >= 0x80 && !(high && p[k] >= 0xA0))) return false;
  return true;
}

void checkOrder(const XCur* cur) {
  bool sorts;
  if (cur->dbf) {
    const xbase::FieldSlot& s = cur->dbf->format().slots()[size_t(cur->field)];
    sorts = sortsAsText(cur->dbf->rowBytes() + s.offset, s.field.length, cur->dbf->codePage());
  } else {
    xbase::Value v = cur->t->get(cur->field);
    const std::string& text = v.type() == xbase::Type::Character ? v.str() : std::string();
    sorts = sortsAsText(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), xbase::CodePage::CP437);
  }
  if (!sorts) throw TextOrderBroken();
}

void checkStop(XCur* cur) {
  if (cur->t->eof()) {
    cur->eof = true;
    cur->hold.end();
    return;
  }
  cur->hold.moved(*cur->t);
  if (cur->checkOrder) checkOrder(cur);
  if (!cur->stop) return;
  if (cur->stop == kEq && cur->dbf && cur->bound.type() == xbase::Type::Character) {
    // The lines of one order, one after another: their keys compared as bytes.
    const xbase::FieldSlot& s = cur->dbf->format().slots()[size_t(cur->field)];
    const uint8_t* p = cur->dbf->rowBytes() + s.offset;
    if (s.field.type == 'C' && !s.field.binary && s.nullBit < 0) {
      // A row holds an ASCII bound exactly when its bytes are the bound's, blank-padded.
      if (!cur->boundBytes.empty()) {
        cur->eof = !xbase::sameBytes(p, cur->boundBytes.data(), cur->boundBytes.size());
        if (cur->eof) cur->hold.end();
        return;
      }
      int n = lengthWithoutBlanks(p, s.field.length);
      if (asciiBytes(p, n)) {
        cur->eof = std::string_view(reinterpret_cast<const char*>(p), size_t(n)) != trimRight(cur->bound.str());
        if (cur->eof) cur->hold.end();
        return;
      }
    }
  }
  xbase::Value v = cur->t->get(cur->field);
  if (cur->stop == kLike) {
    std::string_view s = v.type() == xbase::Type::Character ? std::string_view(v.str()) : std::string_view();
    cur->eof = s.substr(0, cur->prefix.size()) != cur->prefix;
  } else {
    int c = compareKey(v, cur->bound);
    cur->eof = cur->stop == kEq ? c != 0 : c > 0;
  }
  if (cur->eof) cur->hold.end();
}

// The key of the current row's field, from its bytes where they are plain ASCII.
std::optional<std::string> rowKey(const XCur* cur, int field) {
  if (cur->dbf) {
    const xbase::FieldSlot& s = cur->dbf->format().slots()[size_t(field)];
    if (s.field.type == 'C' && !s.field.binary && s.nullBit < 0) {
      const uint8_t* p = cur->dbf->rowBytes() + s.offset;
      int n = lengthWithoutBlanks(p, s.field.length);
      if (asciiBytes(p, n)) {
        std::string k(size_t(n) + 1, 'C');
        std::memcpy(k.data() + 1, p, size_t(n));
        return k;
      }
    }
  }
  return hashKey(cur->t->get(field));
}

// Builds the probe's hash with one natural scan.
bool passes(const XCur* cur);

void buildHash(XCur* cur, XTab* tab) {
  xbase::Table& t = *cur->t;
  Probe& p = cur->probe;
  if (!t.order().empty()) t.setOrder("");
  p.filtered = !p.unfiltered && !cur->pushed.empty();
  if (p.filtered) p.builtWith = cur->pushed;
  // Memos stay in their file: a hash that needs them rereads the rows.
  bool memos = false;
  for (size_t i = 0; i < tab->fields.size(); ++i)
    memos |= usesColumn(p.used, int(i)) && std::strchr("MGW", tab->fields[i].type) != nullptr;
  p.rowLength = cur->dbf ? size_t(cur->dbf->header().recordLength) : 0;
  p.materialized = cur->dbf && !memos && double(t.recordCount()) * double(p.rowLength) <= kHashBytes;
  p.sought = {};
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (p.filtered && !passes(cur)) continue;
    auto key = rowKey(cur, p.field);
    if (!key) continue;
    if (p.materialized) {
      p.keys[*key].push_back(uint32_t(p.recnos.size()));
      p.bytes.insert(p.bytes.end(), cur->dbf->rowBytes(), cur->dbf->rowBytes() + p.rowLength);
      p.recnos.push_back(t.recno());
    } else {
      p.keys[*key].push_back(t.recno());
    }
  }
  p.built = true;
  p.lastKey.clear();
}

bool samePushed(const std::vector<Pushed>& a, const std::vector<Pushed>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Pushed& x, const Pushed& y) {
    return x.field == y.field && x.op == y.op && x.kind == y.kind && x.num == y.num && x.text == y.text;
  });
}

struct ToSortValue {
  SortValue& v;
  std::string& texts;
  void text_(const char* s, size_t n) {
    v.kind = 2, v.at = uint32_t(texts.size()), v.length = uint32_t(n);
    texts.append(s, n);
  }
  void text(char* s, int n) { text_(s, size_t(n)); }
  void plainText(char* s, int n) { text_(s, size_t(n)); }
  void constText(const char* s, int n) { text_(s, size_t(n)); }
  void integer(sqlite3_int64 x) { v.kind = 1, v.num = double(x); }
  // SQLite takes a real that is no number for NULL.
  void real(double d) { v.kind = std::isnan(d) ? 0 : 1, v.num = d; }
  void null() { v.kind = 0; }
};

int compareSortValues(const SortValue& a, const SortValue& b, const std::string& text) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind == 1) return a.num < b.num ? -1 : a.num > b.num ? 1 : 0;
  if (a.kind == 0) return 0;
  int c = std::memcmp(text.data() + a.at, text.data() + b.at, std::min(a.length, b.length));
  return c ? c : a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

// Reads the rows of a sorted scan (see Sorted) with one natural scan.
void sortRows(XCur* cur, XTab* tab, const char* idxStr) {
  struct Term { int field; bool desc; };
  std::vector<Term> terms;
  for (const char* p = idxStr ? std::strchr(idxStr, ';') : nullptr; p; p = std::strchr(p + 1, ';')) {
    char* end = nullptr;
    int field = int(std::strtol(p + 1, &end, 10));
    terms.push_back({field, *end == 'd'});
  }
  Sorted& r = cur->sorted;
  r.bytes.clear(), r.recnos.clear(), r.order.clear(), r.text.clear();
  r.rowLength = tab->recordLength;
  std::vector<SortValue> values;
  xbase::Table& t = *cur->t;
  if (!t.order().empty()) t.setOrder("");
  cur->sortedRun = false;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (!passes(cur)) continue;
    const uint8_t* rec = cur->dbf->rowBytes();
    for (const Term& k : terms) {
      ToSortValue out{values.emplace_back(), r.text};
      if (!rawValue(out, *tab, *cur->dbf, rec, k.field)) fieldValue(out, tab->fields[size_t(k.field)], t.get(k.field));
    }
    r.bytes.insert(r.bytes.end(), rec, rec + r.rowLength);
    r.recnos.push_back(t.recno());
  }
  r.order.resize(r.recnos.size());
  for (size_t i = 0; i < r.order.size(); ++i) r.order[i] = uint32_t(i);
  const size_t nt = terms.size();
  std::stable_sort(r.order.begin(), r.order.end(), [&](uint32_t a, uint32_t b) {
    for (size_t k = 0; k < nt; ++k) {
      int c = compareSortValues(values[a * nt + k], values[b * nt + k], r.text);
      if (c) return terms[k].desc ? c > 0 : c < 0;
    }
    return false;
  });
  r.builtFor = idxStr;
  r.builtWith = cur->pushed;
}

// A tag probe of the key of hash h (see keyHash): whether the probes so far say a hash would pay.
bool hashPays(Probe& p, size_t h, double rows) {
  constexpr size_t kSought = 4096;
  if (p.sought.empty()) p.sought.assign(kSought, 0);
  size_t& slot = p.sought[(h >> 8) % kSought];
  h |= 1;  // 0 is an empty slot
  if (slot == h) ++p.repeats;
  slot = h;
  if (p.repeats < 8) return false;
  double perProbe = kSeekCost + kTagRowCost * p.tagRows / std::max(p.probes - 1, 1);
  return p.repeats * perProbe > rows * kHashRowCost;
}

// Positions a hashed run on its current hit; false at the end.
bool landHit(XCur* cur) {
  Probe& p = cur->probe;
  while (p.hits && p.at < p.hits->size()) {
    if (p.materialized) return true;
    uint32_t r = (*p.hits)[p.at];
    if (cur->t->go(r) && !cur->t->deleted()) return true;
    ++p.at;
  }
  return false;
}

// The next row of a natural scan for one value (SQLite checks the rest).
void nextScanEq(XCur* cur) {
  xbase::Table& t = *cur->t;
  for (; !t.eof(); t.skip(1))
    if (compareKey(t.get(cur->field), cur->bound) == 0) return;
  cur->eof = true;
}

// Positions the cursor on the first row of the plan, before the pushed comparisons.
int position(sqlite3_vtab_cursor* c, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
  XCur* cur = curOf(c);
  XTab* tab = tabOf(c->pVtab);
  try {
    xbase::Table& t = *cur->t;
    cur->eof = false;
    cur->stop = 0;
    cur->hashed = cur->scanEq = cur->tagProbe = cur->sortedRun = false;
    cur->checkOrder = (idxNum & kCheckOrder) != 0;
    if (idxNum & kSorted) {
      // Given again (an inner loop) with the same comparisons: the rows as first read.
      Sorted& r = cur->sorted;
      if (r.builtFor != idxStr || !samePushed(r.builtWith, cur->pushed)) sortRows(cur, tab, idxStr);
      cur->tagScan = cur->single = false;
      cur->sortedRun = true;
      r.at = 0;
      cur->eof = r.order.empty();
      return SQLITE_OK;
    }
    std::optional<xbase::Value> probed;  // the key of an early probe, read once
    if (idxNum & kHash) {
      Probe& p = cur->probe;
      int field = idxNum >> kFieldShift;
      if (p.field != field) p = Probe{}, p.field = field;
      if (p.usedFrom != idxStr || !idxStr) {
        p.used = idxStr ? std::strtoull(idxStr, nullptr, 16) : ~uint64_t(0);
        p.usedFrom = idxStr;
      }
      const xbase::Field& f = tab->fields[size_t(field)];
      cur->field = field;
      const int type = argc > 0 ? sqlite3_value_type(argv[0]) : SQLITE_NULL;
      auto key = type != SQLITE_NULL ? keyFor(f, argv[0]) : std::nullopt;
      if (f.type == 'C' && equalsNoField(type, key)) key.reset();
      if (!key) {  // NULL, or a value no row of this field can equal
        cur->eof = true;
        return SQLITE_OK;
      }
      bool tagged = !tab->tagOf[size_t(field)].empty();
      ++p.probes;
      if (p.built && p.filtered && !samePushed(p.builtWith, cur->pushed)) {
        // Comparisons that move from probe to probe: the whole table, once.
        p.keys.clear(), p.recnos.clear(), p.bytes.clear();
        p.built = false, p.unfiltered = true;
        buildHash(cur, tab);
      }
      if (!p.built) {
        auto h = tagged ? keyHash(*key) : std::nullopt;
        if (tagged ? h && hashPays(p, *h, tab->rows) : p.probes > 1) buildHash(cur, tab);
      }
      if (p.built) {
        cur->tagScan = false;
        cur->hashed = true;
        auto k = hashKey(*key);
        if (!k) {
          p.hits = nullptr;
          p.lastKey.clear();
        } else if (*k != p.lastKey || p.lastKey.empty()) {
          auto it = p.keys.find(std::string_view(*k));
          p.hits = it == p.keys.end() ? nullptr : &it->second;
          p.lastKey = std::move(*k);
        }
        p.at = 0;
        cur->eof = !landHit(cur);
        return SQLITE_OK;
      }
      if (!tagged) {  // the first probe: one natural scan, no hash yet
        cur->tagScan = false;
        cur->scanEq = true;
        cur->bound = *key;
        if (!t.order().empty()) t.setOrder("");
        t.goTop();
        nextScanEq(cur);
        return SQLITE_OK;
      }
      idxNum = kTag | kEq | (field << kFieldShift);  // an early probe: the tag's seek
      cur->tagProbe = true;
      probed = std::move(key);
    }
    cur->tagScan = (idxNum & kTag) != 0;
    cur->single = (idxNum & kRecno) != 0;
    if (cur->single) {
      // The rows of one statement's lookups are taken as read with it: from
      // blocks read by earlier lookups (the outer rows of a join, grouped
      // rows fetched back) rather than one read each.
      if (!cur->byNumber && cur->dbf) {
        cur->dbf->keepRowBlocks(true);
        cur->byNumber = true;
      }
      sqlite3_value* v = argc > 0 ? argv[0] : nullptr;
      int type = v ? sqlite3_value_numeric_type(v) : SQLITE_NULL;
      double d = type == SQLITE_INTEGER || type == SQLITE_FLOAT ? sqlite3_value_double(v) : 0;
      // Only a whole number in range names a row; deleted rows stay hidden.
      cur->eof = !(d >= 1 && d <= 4294967295.0 && d == std::floor(d) && t.go(uint32_t(d)) && !t.deleted());
      return SQLITE_OK;
    }
    // goTop() re-reads the record count, so rows appended meanwhile by another
    // station are seen; skip() then reads ahead in natural order.
    if (!cur->tagScan) {
      if (!t.order().empty()) t.setOrder("");
      t.goTop();
      cur->eof = t.eof();
      return SQLITE_OK;
    }

    // goTop() and seek() re-read the record count.
    if ((idxNum & kEq) && !(idxNum & (kLower | kUpper | kLike)))
      cur->hold.probe(t);
    else
      cur->hold.begin(t);
    cur->field = idxNum >> kFieldShift;
    const xbase::Field& f = tab->fields[size_t(cur->field)];
    const std::string& tag = tab->tagOf[size_t(cur->field)];
    if (t.order() != tag) t.setOrder(tag);

    int arg = 0;
    auto next = [&]() -> sqlite3_value* { return arg < argc ? argv[arg++] : nullptr; };
    sqlite3_value* first = (idxNum & (kEq | kLike)) ? next() : nullptr;
    sqlite3_value* lower = (idxNum & kLower) ? next() : nullptr;
    sqlite3_value* upperV = (idxNum & kUpper) ? next() : nullptr;
    for (sqlite3_value* v : {first, lower, upperV})
      if (v && sqlite3_value_type(v) == SQLITE_NULL) {  // nothing compares true with NULL
        cur->eof = true;
        cur->hold.end();
        return SQLITE_OK;
      }

    bool whole = true;  // fall back to the whole tag
    if (idxNum & kEq) {
      const int type = sqlite3_value_type(first);  // before keyFor reads it as text
      auto key = probed ? std::move(probed) : keyFor(f, first);
      if (f.type == 'C' && equalsNoField(type, key)) {
        cur->eof = true;
        cur->hold.end();
        return SQLITE_OK;
      }
      if (key && f.type == 'C' && codePoints(trimRight(key->str())) > size_t(f.length)) {
        cur->eof = true;  // longer than the field: no row holds it
        cur->hold.end();
        return SQLITE_OK;
      }
      if (key) {
        whole = false;
        cur->stop = kEq;
        cur->bound = std::move(*key);
        const xbase::Value& k = cur->bound;
        cur->boundBytes.clear();
        if (f.type == 'C' && k.type() == xbase::Type::Character) {
          std::string_view b = trimRight(k.str());
          if (ascii(b) && b.size() <= size_t(f.length)) cur->boundBytes.assign(b).resize(size_t(f.length), ' ');
        }
        try {
          if (!t.seek(k, xbase::SeekMode::Exact)) cur->eof = true;
        } catch (const xbase::Error& e) {
          if (e.code() != xbase::kCodePage) throw;
          cur->eof = true;  // a character the table cannot hold: no row holds it
        }
      }
    } else if (idxNum & kLike) {
      std::string_view pattern(reinterpret_cast<const char*>(sqlite3_value_text(first)),
                               size_t(sqlite3_value_bytes(first)));
      std::string prefix(pattern.substr(0, pattern.find_first_of("%_")));
      if (!prefix.empty() && prefix.back() != ' ' && codePoints(prefix) <= size_t(f.length)) {
        whole = false;
        cur->stop = kLike;
        cur->prefix = prefix;
        try {
          if (!t.seek(xbase::Value(prefix), xbase::SeekMode::Soft)) cur->eof = t.eof();
        } catch (const xbase::Error& e) {
          if (e.code() != xbase::kCodePage) throw;
          cur->eof = true;  // a character the table cannot hold: no row begins so
        }
      }
    } else {
      std::optional<xbase::Value> lo, hi;
      if (lower) lo = keyFor(f, lower);
      if (upperV) hi = keyFor(f, upperV);
      if (f.type == 'C') {
        if (lo && !ascii(lo->str())) lo.reset();
        if (hi && !ascii(hi->str())) hi.reset();
      }
      if (hi) {
        cur->stop = kUpper;
        cur->bound = *hi;
      }
      whole = false;
      if (!lo)
        t.goTop();
      else if (!t.seek(*lo, xbase::SeekMode::Soft))
        cur->eof = t.eof();
    }
    if (whole) {
      cur->stop = 0;
      t.goTop();
    }
    if (!cur->eof) checkStop(cur);
    if (cur->eof) cur->hold.end();
    if (cur->tagProbe && !cur->eof) ++cur->probe.tagRows;
    return SQLITE_OK;
  } catch (...) {
    return fail(c->pVtab, tab->impl);
  }
}

void advance(XCur* cur) {
  if (cur->single) {
    cur->eof = true;
    return;
  }
  if (cur->hashed) {
    ++cur->probe.at;
    cur->eof = !landHit(cur);
    return;
  }
  if (cur->sortedRun) {
    cur->eof = ++cur->sorted.at >= cur->sorted.order.size();
    return;
  }
  cur->t->skip(1);
  if (cur->scanEq) {
    nextScanEq(cur);
    return;
  }
  if (cur->tagScan)
    checkStop(cur);
  else
    cur->eof = cur->t->eof();
  if (cur->tagProbe && !cur->eof) ++cur->probe.tagRows;
}

// The comparisons of idxStr with their values, the last of argv.
void readPushed(XCur* cur, const char* idxStr, int argc, sqlite3_value** argv) {
  if (cur->pushedFor != idxStr) {
    cur->pushed.clear();
    for (const char* p = idxStr ? std::strchr(idxStr, ':') : nullptr; p; p = std::strchr(p + 1, ':')) {
      Pushed x;
      char* end = nullptr;
      x.field = int(std::strtol(p + 1, &end, 10));
      x.op = *end;
      cur->pushed.push_back(x);
    }
    cur->pushedFor = idxStr;
  }
  const int first = argc - int(cur->pushed.size());
  for (size_t k = 0; k < cur->pushed.size(); ++k) {
    Pushed& x = cur->pushed[k];
    sqlite3_value* v = argv[first + int(k)];
    const bool below = x.op == 'l' || x.op == 'L';  // the field is to be less than the value
    if (cur->dbf->format().slots()[size_t(x.field)].field.type == 'D') {
      // A text field: numbers given are compared as their text.
      int type = sqlite3_value_type(v);
      x.kind = type == SQLITE_NULL ? Pushed::None : type == SQLITE_BLOB ? (below ? Pushed::All : Pushed::None) : Pushed::Date;
      if (x.kind == Pushed::Date)
        x.text.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
      continue;
    }
    // A number field: the value as SQLite's numeric affinity makes it; any text or blob left is above every number.
    switch (sqlite3_value_numeric_type(v)) {
      case SQLITE_INTEGER: x.kind = Pushed::Number, x.num = static_cast<long double>(sqlite3_value_int64(v)); break;
      case SQLITE_FLOAT: x.kind = Pushed::Number, x.num = sqlite3_value_double(v); break;
      case SQLITE_NULL: x.kind = Pushed::None; break;
      default: x.kind = below ? Pushed::All : Pushed::None; break;
    }
  }
}

template <class T>
bool holds(char op, const T& a, const T& b) {
  switch (op) {
    case 'g': return a > b;
    case 'G': return a >= b;
    case 'l': return a < b;
    default: return a <= b;
  }
}

bool passes(const XCur* cur) {
  // A sorted run keeps only rows that passed.
  if (cur->pushed.empty() || cur->eof || cur->sortedRun) return true;
  // The rows kept by a filtered hash passed these very comparisons.
  if (cur->hashed && cur->probe.materialized && cur->probe.filtered) return true;
  const uint8_t* rec = cur->hashed && cur->probe.materialized ? cur->probe.row() : cur->dbf->rowBytes();
  int isoField = -1;  // a range gives two comparisons of one date
  bool isoOk = false;
  char iso[10];
  for (const Pushed& x : cur->pushed) {
    const xbase::FieldSlot& s = cur->dbf->format().slots()[size_t(x.field)];
    const uint8_t* p = rec + s.offset;
    switch (x.kind) {
      case Pushed::All: continue;
      case Pushed::None: return false;
      case Pushed::Number:
        if (!holds(x.op, static_cast<long double>(xbase::numberField(p, s.field.length)), x.num)) return false;
        continue;
      case Pushed::Date: {
        // Only a date as the column gives it (see rawField); SQLite judges the rest.
        if (x.field != isoField) {
          isoField = x.field;
          isoOk = isoFromBytes(p, iso);
        }
        if (isoOk && !holds(x.op, std::string_view(iso, 10), std::string_view(x.text))) return false;
        continue;
      }
    }
  }
  return true;
}

int filter(sqlite3_vtab_cursor* c, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
  XCur* cur = curOf(c);
  try {
    if (cur->dbf) readPushed(cur, idxStr, argc, argv);
    int rc = position(c, idxNum, idxStr, argc - int(cur->pushed.size()), argv);
    if (rc != SQLITE_OK) return rc;
    while (!passes(cur)) advance(cur);
    return SQLITE_OK;
  } catch (...) {
    return fail(c->pVtab, tabOf(c->pVtab)->impl);
  }
}

int next(sqlite3_vtab_cursor* c) {
  XCur* cur = curOf(c);
  try {
    do advance(cur);
    while (!passes(cur));
    return SQLITE_OK;
  } catch (...) {
    return fail(c->pVtab, tabOf(c->pVtab)->impl);
  }
}

int eof(sqlite3_vtab_cursor* c) { return curOf(c)->eof ? 1 : 0; }

// The current row when it is kept in memory (a hash's hit, a sorted row), else null.
const uint8_t* keptRow(const XCur* cur) {
  if (cur->sortedRun) return cur->sorted.row();
  return cur->hashed && cur->probe.materialized ? cur->probe.row() : nullptr;
}

uint32_t keptRecno(const XCur* cur) {
  if (cur->sortedRun) return cur->sorted.recnos[cur->sorted.order[cur->sorted.at]];
  return cur->probe.recnos[(*cur->probe.hits)[cur->probe.at]];
}

// A column that takes the decoded way (see rawValue).
[[gnu::noinline]] void decodedColumn(const XCur* cur, const XTab* tab, sqlite3_context* ctx, int i, const uint8_t* kept) {
  if (kept)
    resultField(ctx, tab->fields[size_t(i)], cur->dbf->format().decode(i, kept, cur->dbf->codec(), nullptr));
  else
    resultField(ctx, tab->fields[size_t(i)], cur->t->get(i));
}

// Every column of every row: the way from the row's bytes in one frame.
[[gnu::flatten]] int column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
  XCur* cur = curOf(c);
  XTab* tab = tabOf(c->pVtab);
  try {
    const uint8_t* kept = keptRow(cur);
    if (unsigned(i) >= tab->fieldCount) {  // the record number, or the rowid (-1)
      sqlite3_result_int64(ctx, kept ? keptRecno(cur) : cur->t->recno());
      return SQLITE_OK;
    }
    const uint8_t* rec = kept ? kept : cur->dbf ? cur->dbf->rowBytes() : nullptr;
    if (!rec || !rawField(ctx, *tab, *cur->dbf, rec, i)) decodedColumn(cur, tab, ctx, i, kept);
    return SQLITE_OK;
  } catch (...) {
    fail(c->pVtab, tab->impl);
    return SQLITE_ERROR;
  }
}

int rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out) {
  const XCur* cur = curOf(c);
  *out = keptRow(cur) ? keptRecno(cur) : cur->t->recno();
  return SQLITE_OK;
}

sqlite3_module makeModule() {
  sqlite3_module m{};
  m.iVersion = 0;
  m.xCreate = connect;
  m.xConnect = connect;
  m.xBestIndex = bestIndex;
  m.xDisconnect = disconnect;
  m.xDestroy = disconnect;
  m.xOpen = open;
  m.xClose = close;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  return m;
}

const sqlite3_module kModule = makeModule();

// A cursor of the engine read as a table: every stored row in its order (the
// cursor's filter is a matter of navigation and does not apply), no index.
struct CTab : sqlite3_vtab {
  std::shared_ptr<Cursor> cursor;
};
struct CCur : sqlite3_vtab_cursor {
  size_t row = 0;
};

CTab* ctabOf(sqlite3_vtab* v) { return static_cast<CTab*>(v); }
CCur* ccurOf(sqlite3_vtab_cursor* c) { return static_cast<CCur*>(c); }

int cursorConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
  auto* impl = static_cast<Engine::Impl*>(aux);
  if (!impl->pendingCursor) {
    *err = sqlite3_mprintf("no cursor to read");
    return SQLITE_ERROR;
  }
  auto tab = std::make_unique<CTab>();
  tab->cursor = impl->pendingCursor;
  std::string ddl = "CREATE TABLE x(";
  for (const Column& c : tab->cursor->columns()) {
    std::string n;
    for (char ch : c.name) n += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    xbase::Field f{c.name, c.type, c.width, c.decimals};
    ddl += "\"" + n + "\" " + declType(f) + ", ";
  }
  ddl += "_recno INTEGER HIDDEN)";
  if (int rc = sqlite3_declare_vtab(db, ddl.c_str()); rc != SQLITE_OK) {
    *err = sqlite3_mprintf("cursor %s: %s", tab->cursor->name().c_str(), sqlite3_errmsg(db));
    return rc;
  }
  *out = tab.release();
  return SQLITE_OK;
}

int cursorDisconnect(sqlite3_vtab* vt) {
  delete ctabOf(vt);
  return SQLITE_OK;
}

int cursorBestIndex(sqlite3_vtab* vt, sqlite3_index_info* info) {
  double n = std::max<double>(double(ctabOf(vt)->cursor->rowCount()), 1.0);
  info->estimatedRows = sqlite3_int64(n);
  info->estimatedCost = n;
  return SQLITE_OK;
}

int cursorOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = new CCur();
  return SQLITE_OK;
}

int cursorClose(sqlite3_vtab_cursor* c) {
  delete ccurOf(c);
  return SQLITE_OK;
}

int cursorFilter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**) {
  ccurOf(c)->row = 0;
  return SQLITE_OK;
}

int cursorNext(sqlite3_vtab_cursor* c) {
  ++ccurOf(c)->row;
  return SQLITE_OK;
}

int cursorEof(sqlite3_vtab_cursor* c) {
  return ccurOf(c)->row >= ctabOf(c->pVtab)->cursor->rowCount() ? 1 : 0;
}

int cursorColumn(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
  const Cursor& cursor = *ctabOf(c->pVtab)->cursor;
  size_t row = ccurOf(c)->row;
  if (i < 0 || size_t(i) >= cursor.columns().size()) {
    sqlite3_result_int64(ctx, sqlite3_int64(row + 1));
    return SQLITE_OK;
  }
  const Column& col = cursor.columns()[size_t(i)];
  resultField(ctx, xbase::Field{col.name, col.type, col.width, col.decimals}, cursor.value(row, i));
  return SQLITE_OK;
}

int cursorRowid(sqlite3_vtab_cursor* c, sqlite3_int64* out) {
  *out = sqlite3_int64(ccurOf(c)->row + 1);
  return SQLITE_OK;
}

sqlite3_module makeCursorModule() {
  sqlite3_module m{};
  m.xCreate = cursorConnect;
  m.xConnect = cursorConnect;
  m.xBestIndex = cursorBestIndex;
  m.xDisconnect = cursorDisconnect;
  m.xDestroy = cursorDisconnect;
  m.xOpen = cursorOpen;
  m.xClose = cursorClose;
  m.xFilter = cursorFilter;
  m.xNext = cursorNext;
  m.xEof = cursorEof;
  m.xColumn = cursorColumn;
  m.xRowid = cursorRowid;
  return m;
}

const sqlite3_module kCursorModule = makeCursorModule();

}  // namespace

bool keepable(std::string_view name) {
  return !name.empty() && name.find_first_of("\"'`[]") == std::string_view::npos;
}

bool stillServes(sqlite3_vtab* vt) {
  XTab* tab = tabOf(vt);
  Engine& engine = *tab->impl->engine;
  try {
    // A cursor takes the name before any table; then the name must still lead to this file.
    if (tab->pool.empty() || engine.cursor(tab->name) || engine.resolve(tab->name) != tab->path) {
      tab->stale = true;
      return false;
    }
    const xbase::DbfTable* first = nullptr;
    for (const auto& t : tab->pool) {
      const auto* d = dynamic_cast<const xbase::DbfTable*>(t.get());
      if (!d || !(first ? d->sameFiles(*first) : d->stillCurrent())) {
        tab->stale = true;
        return false;
      }
      if (!first) first = d;
    }
    xbase::Table& t = *tab->pool.front();
    // The tag set as the file holds it now (another station may have added or dropped tags).
    if (xbase::TableIndex* index = static_cast<xbase::DbfTable&>(t).index()) {
      index->beginSnapshot();
      index->endSnapshot();
    }
    lookAfresh(tab, t);
    return true;
  } catch (...) {
    // Made again, the table gives the error if there is one.
    tab->stale = true;
    return false;
  }
}

// A statement that reads a table twice (a join with itself, a row by record
// number beside a scan) opens two objects of it.
constexpr size_t kPoolKept = 2;

size_t keptInProcess() { return keptTables; }

uint64_t planStamp(sqlite3_vtab* vt) { return tabOf(vt)->planStamp; }

void rest(sqlite3_vtab* vt) {
  XTab* tab = tabOf(vt);
  cool(tab);
  if (tab->pool.size() > kPoolKept) tab->pool.resize(kPoolKept);
}

int registerModule(sqlite3* db, Engine::Impl* impl) {
  int rc = sqlite3_create_module_v2(db, kModuleName, &kModule, impl, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_module_v2(db, kCursorModuleName, &kCursorModule, impl, nullptr);
  return rc;
}

}  // namespace query::detail
