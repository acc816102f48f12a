#pragma once
// SQL over the tables of a Workspace: one SQLite connection whose tables are
// virtual tables over the xBase files. A SELECT names tables by their names;
// each resolves to a cursor this engine keeps under that name (all its stored
// rows, whatever its filter), else to the table open in the workspace under
// that alias (its file, read through a table object of the query's own so that
// the window's current row and order stay put), else to the file of that name
// in the default folder. Results become named Cursors or free tables. The
// virtual tables of files are kept from one query to the next while the name
// still leads to the same file of the same structure, and so are the
// statements over them alone while their plans hold (see module.h).
//
// What a query sees of a table:
//  - rows marked deleted never appear; each scan re-reads the record count, so
//    rows another station appended a moment before are there (a join that
//    hashes a table sees it as it stood when the statement hashed it);
//  - text without its trailing blanks, numbers (integers when the field has no
//    decimals), logicals as 0/1, memos as text;
//  - dates as ISO text "YYYY-MM-DD" and date-times as "YYYY-MM-DD HH:MM:SS",
//    which sort and compare as the dates do; an empty date is NULL (so it
//    falls in no period and sorts first);
//  - a hidden column _recno, the row's record number;
//  - LIKE compares letters as stored (case-sensitive), "%" and "_" wild.
//
// Functions for what xBase compares differently from SQL:
//  - xeq(a, b): texts equal over the length of the shorter one (SET ANSI OFF);
//  - xcmp(a, b): -1, 0 or 1 over the length of the shorter one;
//  - teq(a, b): equal once blanks at both ends are trimmed;
//  - ctod(t): text dd/mm/yyyy as an ISO date, NULL when it is no date;
//  - dtos(d): an ISO date as its 8 digits YYYYMMDD, NULL for NULL.
//
// User input is bound as parameters (?1, ?2 ... or ?), never spliced into SQL.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "query/cursor.h"
#include "xbase/table.h"
#include "xbase/value.h"
#include "xbase/workspace.h"

struct sqlite3;
struct sqlite3_stmt;

namespace query {

using Params = std::vector<xbase::Value>;

// Told of statements that run long, so that windows show the busy cursor and
// repaint meanwhile: notify(true) once a statement has run for `after` and
// again every `every` while it runs on, then notify(false) at its end. One
// for the process, for every engine; an empty notify for none. It runs
// between SQLite's steps on the statement's thread and must not run queries.
struct LongRun {
  std::function<void(bool busy)> notify;
  std::chrono::milliseconds after{500};
  std::chrono::milliseconds every{200};
};
void setLongRun(LongRun longRun);

// Used by one thread at a time: its SQLite connection takes no locks.
class Engine {
 public:
  explicit Engine(xbase::Workspace& workspace);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs a SELECT into a cursor kept under its name, replacing the earlier
  // cursor of that name. Throws Error(kSyntaxError) with SQLite's message for
  // a bad query, and the table engine's error for a table it cannot read.
  std::shared_ptr<Cursor> select(std::string_view name, std::string_view sql, const Params& params = {},
                                 Cursor::Mode mode = Cursor::Mode::ReadOnly);
  // The same without keeping the result.
  Cursor query(std::string_view sql, const Params& params = {});

  // INTO TABLE: writes the result as a free table NAME.dbf in folder (replacing
  // it without question, and closing it first when it is open under that
  // alias), then opens it in the workspace under NAME and returns it.
  xbase::Table& intoTable(std::string_view sql, const Params& params, const std::filesystem::path& folder,
                          std::string_view name);

  std::shared_ptr<Cursor> cursor(std::string_view name) const;  // nullptr when none
  void closeCursor(std::string_view name);

  xbase::Workspace& workspace() { return ws_; }
  sqlite3* handle() { return db_; }

  // The file a table name resolves to. Throws Error(kFileNotFound) naming it.
  std::filesystem::path resolve(std::string_view name) const;

  struct Impl;  // shared with the virtual-table module

 private:
  Cursor run(std::string name, std::string_view sql, const Params& params, Cursor::Mode mode);
  void dropTable(const std::string& name);  // a virtual table of the connection, if there is one
  // A statement prepared for this text before, when it still holds; nullptr when none.
  sqlite3_stmt* takePrepared(const std::string& sql, uint64_t statement);
  void keepPrepared(const std::string& sql, sqlite3_stmt* stmt, uint64_t statement);

  xbase::Workspace& ws_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Impl> impl_;
  std::map<std::string, std::shared_ptr<Cursor>, std::less<>> cursors_;  // keys upper-case
};

}  // namespace query
