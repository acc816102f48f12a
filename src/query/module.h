#pragma once
// The parts of the query layer that live inside SQLite: the virtual-table
// module over xBase tables and the named functions. Private to src/query.
#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "query/engine.h"
#include "xbase/cdx.h"

namespace query {

struct Engine::Impl {
  Engine* engine = nullptr;
  // The first C++ exception thrown inside a callback of the running statement;
  // SQLite only sees an error code, the caller gets this back.
  std::exception_ptr error;
  // Virtual tables made on demand for the running statement, dropped after it
  // so that the next query resolves names afresh: those of cursors, whose
  // rows are the cursor's of the moment.
  std::vector<std::string> created;
  // Those of files, kept from one statement to the next with their table
  // objects open (no lock held): a statement that names one first checks that it
  // still reads what the name resolves to (detail::stillServes), else drops
  // it and makes it again. The least recently used go beyond kKeptTables.
  struct KeptTable {
    std::string name;  // as it was made
    sqlite3_vtab* vtab = nullptr;
    uint64_t used = 0;  // the last statement that named it
    uint64_t serial = 0;  // this table's, of all the engine made
  };
  std::vector<KeptTable> kept;
  static constexpr size_t kKeptTables = 8;
  // Every window has an engine: all of them together keep this many tables at
  // most (and each engine its last one), for the files they hold open.
  static constexpr size_t kKeptInProcess = 64;
  uint64_t statements = 0, serials = 0;

  // Statements over kept tables only, prepared once and run again for the same
  // text while the plans of their tables still hold (detail::planStamp): the
  // kept tables the text named, each with its stamp then. Cleared before a
  // kept table is dropped, so that none ever refers to a table gone.
  struct Prepared {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::pair<uint64_t, uint64_t>> tables;  // serial, plan stamp
  };
  std::vector<Prepared> prepared;  // the most recently used last
  static constexpr size_t kPrepared = 16;
  void forgetPrepared() {
    for (Prepared& p : prepared) sqlite3_finalize(p.stmt);
    prepared.clear();
  }
  std::filesystem::path pendingPath;  // the file the next CREATE VIRTUAL TABLE reads
  // Files that names led to in a folder, and the folder as it was then (see resolve).
  struct Found {
    std::filesystem::path folder;
    std::string name;
    std::filesystem::path file;
    uint64_t dev = 0, ino = 0;
    int64_t mtime = 0;  // nanoseconds
  };
  std::vector<Found> found;  // oldest first
  static constexpr size_t kFound = 32;
  std::shared_ptr<Cursor> pendingCursor;  // or the cursor

  // The decoded index pages of the tables of earlier statements, by file, for
  // the next statement over the same file (taken only if it did not change).
  struct Kept {
    std::filesystem::path path;
    xbase::CdxFile::KeptPages pages;
  };
  std::vector<Kept> keptPages;  // oldest first
  static constexpr size_t kKeptFiles = 8;

  // Whether plans may consume a text order for GROUP BY; off to run a
  // statement again once such a scan met a key that sorts otherwise.
  bool textOrder = true;

  // The running statement, for LongRun.
  std::chrono::steady_clock::time_point started, told;
  bool busy = false;

  void keep(std::exception_ptr e) {
    if (!error) error = e;
  }
};

namespace detail {
// A scan that consumed a text order met a key SQLite would sort elsewhere.
struct TextOrderBroken : std::exception {
  const char* what() const noexcept override { return "a text order that SQLite sorts otherwise"; }
};

inline constexpr const char* kModuleName = "xbase";
inline constexpr const char* kCursorModuleName = "xbase_cursor";
int registerModule(sqlite3* db, Engine::Impl* impl);
// Whether a file table of this name is kept between statements: a name that
// SQL can only spell as it stands (no quote to double), so that a statement
// naming it is seen to hold it.
bool keepable(std::string_view name);
// Whether the kept table still reads what its name resolves to now (no cursor
// took the name, the same file, not replaced, the same structure); when it
// does, it is made ready for the statement about to run (record count and
// tags as they are now). False: drop it.
bool stillServes(sqlite3_vtab* vt);
// The tables all engines keep now.
size_t keptInProcess();
// Moves whenever what a plan of the table took from it changes: its tags, or
// its record count beyond half or twice what it was.
uint64_t planStamp(sqlite3_vtab* vt);
// After a statement: a kept table keeps two table objects open at most.
void rest(sqlite3_vtab* vt);
int registerFunctions(sqlite3* db);
}  // namespace detail

}  // namespace query
