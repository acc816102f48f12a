#pragma once
// The parts of the query layer that live inside SQLite: the virtual-table
// module over xBase tables and the named functions. Private to src/query.
#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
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
  // so that the next query resolves names afresh.
  std::vector<std::string> created;
  std::filesystem::path pendingPath;  // the file the next CREATE VIRTUAL TABLE reads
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
int registerFunctions(sqlite3* db);
}  // namespace detail

}  // namespace query
