// One engine runs many queries over the same tables, which it keeps between
// them: each query must still read what the table's name leads to now.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "query/engine.h"
#include "query/query_support.h"
#include "xbase/error.h"
#include "xbase/workspace.h"

namespace {

namespace fs = std::filesystem;
using querytest::makeTable;
using xbase::Value;

const std::vector<xbase::FieldSpec> kFields = {{"CODIGO", 'C', 4}, {"NOMBRE", 'C', 10}};
const std::vector<xbase::TagSpec> kTags = {{"CODIGO", "CODIGO", ""}};

// Enough rows that "=" on CODIGO seeks its tag.
std::vector<querytest::Row> rows(const std::string& prefix) {
  std::vector<querytest::Row> r;
  for (int i = 1; i <= 200; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%04d", i);
    r.push_back({Value(code), Value(prefix + code)});
  }
  return r;
}

void remove(const fs::path& folder, const std::string& name) {
  fs::remove(folder / (name + ".dbf"));
  fs::remove(folder / (name + ".cdx"));
}

// A table written elsewhere and renamed over the one in folder, as a program
// that rebuilds a table does.
void renameOver(const fs::path& folder, const fs::path& scratch, const std::vector<xbase::FieldSpec>& fields,
                const std::vector<querytest::Row>& r) {
  makeTable(scratch, "KEPT", fields, r, kTags);
  fs::rename(scratch / "KEPT.dbf", folder / "KEPT.dbf");
  fs::rename(scratch / "KEPT.cdx", folder / "KEPT.cdx");
}

class KeptTablesTest : public ::testing::Test {
 protected:
  querytest::TempFolder dir, other, scratch;
};

TEST_F(KeptTablesTest, EachQueryReadsWhatTheNameLeadsToNow) {
  const std::string first = "SELECT coalesce(group_concat(nombre, ' '), '-') AS r FROM kept WHERE codigo = ?1";
  struct Env {
    const fs::path &dir, &other, &scratch;
    xbase::Workspace& ws;
    query::Engine& engine;
  };
  struct Case {
    const char* what;
    std::function<void(Env&)> change;
    std::string sql;  // the second query; empty: the first again
    std::string want;  // its value, or the words of its error
    int error = 0;
    bool before = false;  // sql runs before the change too
  };
  const std::string byTag =
      "SELECT group_concat(codigo, ' ') AS r FROM (SELECT codigo FROM kept WHERE codigo LIKE substr(?1, 1, 3) || '%' "
      "ORDER BY codigo)";
  auto another = [](Env& e) { return xbase::Table::open(e.dir / "KEPT.dbf"); };
  const Case cases[] = {
      {"a row changed by another table object, which takes its lock at once",
       [&](Env& e) {
         auto t = another(e);
         t->setLockRetries(0);
         t->go(5);
         ASSERT_TRUE(t->lock());
         t->replace({{"NOMBRE", Value("CAMBIADO")}});
       },
       "", "CAMBIADO"},
      {"a row appended", [&](Env& e) { another(e)->append({{"CODIGO", Value("0005")}, {"NOMBRE", Value("NUEVO")}}); },
       "", "N0005 NUEVO"},
      {"a row deleted",
       [&](Env& e) {
         auto t = another(e);
         t->go(5);
         t->markDeleted();
       },
       "", "-"},
      {"replaced by a file of other rows renamed over it",
       [](Env& e) { renameOver(e.dir, e.scratch, kFields, rows("R")); }, "", "R0005"},
      {"removed and made again with other rows",
       [](Env& e) {
         remove(e.dir, "KEPT");
         makeTable(e.dir, "KEPT", kFields, rows("M"), kTags);
       },
       "", "M0005"},
      {"replaced by a file of other fields",
       [](Env& e) { renameOver(e.dir, e.scratch, {{"CODIGO", 'C', 4}, {"APODO", 'C', 10}}, rows("A")); },
       "SELECT apodo FROM kept WHERE codigo = ?1", "A0005"},
      {"a field renamed in its header",
       [](Env& e) {
         int fd = ::open((e.dir / "KEPT.dbf").c_str(), O_RDWR);
         ASSERT_GE(fd, 0);
         const char name[11] = "APODO";  // the second descriptor's name, NUL-padded
         ASSERT_EQ(::pwrite(fd, name, sizeof name, 64), ssize_t(sizeof name));
         ::close(fd);
       },
       "SELECT apodo FROM kept WHERE codigo = ?1", "N0005"},
      {"its tag made again on another field",
       [&](Env& e) {
         auto t = another(e);
         t->deleteTag("CODIGO");
         t->addTag({"CODIGO", "NOMBRE", ""});
       },
       "", "N0005"},
      {"its tag dropped, under a query that read it",
       [&](Env& e) { another(e)->deleteTag("CODIGO"); },
       byTag, "0001 0002 0003 0004 0005 0006 0007 0008 0009", 0, true},
      {"removed", [](Env& e) { remove(e.dir, "KEPT"); }, "", "kept", xbase::kFileNotFound},
      {"a cursor made under its name",
       [](Env& e) { e.engine.select("Kept", "SELECT '0005' AS codigo, 'CURSOR' AS nombre"); }, "", "CURSOR"},
      {"a table opened in the workspace under its name",
       [](Env& e) {
         makeTable(e.other, "KEPT", kFields, rows("W"), kTags);
         e.ws.open(e.other / "KEPT.dbf");
       },
       "", "W0005"},
      {"another default folder",
       [](Env& e) {
         makeTable(e.other, "KEPT", kFields, rows("F"), kTags);
         e.ws.setDefaultFolder(e.other.string());
       },
       "", "F0005"},
      {"replaced after a query that failed with it made",
       [](Env& e) {
         EXPECT_THROW(e.engine.query("SELECT * FROM kept JOIN nosuch"), xbase::Error);
         renameOver(e.dir, e.scratch, kFields, rows("E"));
         EXPECT_THROW(e.engine.query("SELECT * FROM kept JOIN nosuch"), xbase::Error);
       },
       "", "E0005"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    remove(dir.path(), "KEPT");
    remove(other.path(), "KEPT");
    makeTable(dir.path(), "KEPT", kFields, rows("N"), kTags);
    xbase::Workspace ws;
    ws.setDefaultFolder(dir.path().string());
    query::Engine engine(ws);
    const query::Params code = {Value("0005")};
    ASSERT_EQ(engine.query(first, code).value(0, 0).toString(), "N0005");
    if (k.before) {
      ASSERT_EQ(engine.query(k.sql, code).value(0, 0).toString(), k.want);
    }
    Env env{dir.path(), other.path(), scratch.path(), ws, engine};
    k.change(env);
    try {
      auto c = engine.query(k.sql.empty() ? first : k.sql, code);
      ASSERT_EQ(c.rowCount(), 1u);
      EXPECT_EQ(k.error, 0);
      EXPECT_EQ(c.value(0, 0).toString(), k.want);
    } catch (const xbase::Error& e) {
      EXPECT_EQ(e.code(), k.error) << e.what();
      EXPECT_NE(std::string(e.what()).find(k.want), std::string::npos) << e.what();
    }
  }
}

// A query of a cursor runs again over the cursor as it is then, however often
// the same text comes.
TEST_F(KeptTablesTest, AQueryOfACursorReadsTheCursorOfTheMoment) {
  makeTable(dir.path(), "KEPT", kFields, rows("N"), kTags);
  xbase::Workspace ws;
  ws.setDefaultFolder(dir.path().string());
  query::Engine engine(ws);
  const std::string sql = "SELECT count(*) FROM cur JOIN kept k ON k.codigo = cur.codigo";
  for (int n : {3, 1, 2}) {
    SCOPED_TRACE(n);
    engine.select("cur", "SELECT codigo FROM kept WHERE _recno <= ?1", {Value(n)});
    EXPECT_EQ(engine.query(sql).value(0, 0).num(), n);
  }
}

// A name leads to the file of its exact spelling first, else to one spelt in
// other letters; what a folder holds is looked at again once it changed, and
// every time while it changed a moment ago (a second change within one tick
// of its clock leaves its time as it was).
TEST_F(KeptTablesTest, ANameLeadsToTheFileItsFolderHoldsNow) {
  struct Case {
    const char* what;
    bool settled;  // the folder last changed an hour before the first query
  };
  for (const Case& k : {Case{"a folder that changed since", true}, Case{"a folder that just changed", false}}) {
    SCOPED_TRACE(k.what);
    querytest::TempFolder folder;
    makeTable(folder.path(), "KEPT", kFields, rows("N"), kTags);
    if (k.settled) fs::last_write_time(folder.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto time = fs::last_write_time(folder.path());
    xbase::Workspace ws;
    ws.setDefaultFolder(folder.path().string());
    query::Engine engine(ws);
    const std::string sql = "SELECT nombre FROM kept WHERE codigo = '0005'";
    EXPECT_EQ(engine.query(sql).value(0, 0).toString(), "N0005");
    makeTable(folder.path(), "kept", kFields, rows("X"), kTags);
    if (!k.settled) fs::last_write_time(folder.path(), time);
    EXPECT_EQ(engine.query(sql).value(0, 0).toString(), "X0005");
  }
}

size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Tables are kept, each with its files open, only up to a bound.
TEST_F(KeptTablesTest, AnEngineKeepsAFewTablesOpenAtMost) {
  for (int i = 0; i < 20; ++i) makeTable(dir.path(), "T" + std::to_string(i), kFields, rows("N"));
  xbase::Workspace ws;
  ws.setDefaultFolder(dir.path().string());
  query::Engine engine(ws);
  const size_t before = openDescriptors();
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(engine.query("SELECT count(*) FROM t" + std::to_string(i)).value(0, 0).num(), 200);
  EXPECT_LE(openDescriptors(), before + 8);
  // Many engines (a window each) keep a bounded number all together.
  {
    std::vector<std::unique_ptr<query::Engine>> engines;
    for (int e = 0; e < 12; ++e) {
      engines.push_back(std::make_unique<query::Engine>(ws));
      for (int i = 0; i < 8; ++i) engines.back()->query("SELECT count(*) FROM t" + std::to_string((e + i) % 20));
    }
    EXPECT_LE(openDescriptors(), before + 8 + 64);
  }
  // Written again from scratch, every table reads as it is now, the kept and the dropped alike.
  for (int i = 0; i < 20; ++i) makeTable(dir.path(), "T" + std::to_string(i), kFields, {});
  for (int i = 19; i >= 0; --i)
    EXPECT_EQ(engine.query("SELECT count(*) FROM t" + std::to_string(i)).value(0, 0).num(), 0) << i;
}

// A subquery run for every outer row opens and closes its cursor each time,
// the table's snapshot of the index handed from one to the next: every outer
// row gets its own count, and the next query sees the rows appended since.
TEST_F(KeptTablesTest, ASubqueryRunForEveryRowCountsItsRowsAndTheNextQuerySeesNewOnes) {
  makeTable(dir.path(), "KEPT", kFields, rows("N"), kTags);
  makeTable(dir.path(), "ORD", {{"CODIGO", 'C', 4}},
            {{Value("0003")}, {Value("0100")}, {Value("0004")}, {Value("0300")}, {Value("0200")}});
  xbase::Workspace ws;
  ws.setDefaultFolder(dir.path().string());
  query::Engine engine(ws);
  const std::string sql =
      "SELECT group_concat(c || ':' || n, ' ') AS r FROM (SELECT o.codigo AS c, "
      "(SELECT count(*) FROM kept k WHERE k.codigo = o.codigo) AS n FROM ord o ORDER BY o.codigo)";
  EXPECT_EQ(engine.query(sql).value(0, 0).str(), "0003:1 0004:1 0100:1 0200:1 0300:0");
  {
    auto t = xbase::Table::open(dir.path() / "KEPT.dbf");
    for (const char* code : {"0100", "0300", "0003"}) t->append({{"CODIGO", Value(code)}, {"NOMBRE", Value("NUEVO")}});
  }
  EXPECT_EQ(engine.query(sql).value(0, 0).str(), "0003:2 0004:1 0100:2 0200:1 0300:1");
  // Another file renamed over it: the table the subquery read last is checked as the others.
  std::vector<querytest::Row> fresh = rows("X");
  fresh.push_back({Value("0004"), Value("OTRA")});
  renameOver(dir.path(), scratch.path(), kFields, fresh);
  EXPECT_EQ(engine.query(sql).value(0, 0).str(), "0003:1 0004:2 0100:1 0200:1 0300:0");
  // Codes sought again and again: a later run answers from a hash of the table,
  // built in an earlier run of the same statement, never in the next statement.
  std::vector<querytest::Row> repeated;
  for (int i = 0; i < 60; ++i) repeated.push_back({Value(i % 3 == 0 ? "0004" : i % 3 == 1 ? "0100" : "0999")});
  makeTable(dir.path(), "REP", {{"CODIGO", 'C', 4}}, repeated);
  const std::string again =
      "SELECT group_concat(c || ':' || n, ' ') AS r FROM (SELECT o.codigo AS c, "
      "(SELECT count(*) FROM kept k WHERE k.codigo = o.codigo) AS n FROM rep o GROUP BY o.codigo, n)";
  EXPECT_EQ(engine.query(again).value(0, 0).str(), "0004:2 0100:1 0999:0");
  xbase::Table::open(dir.path() / "KEPT.dbf")->append({{"CODIGO", Value("0999")}, {"NOMBRE", Value("NUEVO")}});
  EXPECT_EQ(engine.query(again).value(0, 0).str(), "0004:2 0100:1 0999:1");
  auto plan = engine.query("EXPLAIN QUERY PLAN " + sql);
  std::string steps;
  for (size_t r = 0; r < plan.rowCount(); ++r) steps += plan.value(r, "detail").toString() + "; ";
  EXPECT_NE(steps.find("CORRELATED SCALAR SUBQUERY"), std::string::npos) << steps;
}

}  // namespace
