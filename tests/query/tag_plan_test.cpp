#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "query/engine.h"
#include "query/query_support.h"
#include "xbase/workspace.h"

namespace {

using querytest::column;
using querytest::makeTable;
using querytest::ymd;
using xbase::Value;

// The scan SQLite chose for each table, and whether it still sorts.
struct Plan {
  std::vector<int> idxNums;  // one per virtual-table scan
  bool sorts = false;
};

Plan planOf(query::Engine& engine, const std::string& sql, const query::Params& params) {
  Plan plan;
  auto c = engine.query("EXPLAIN QUERY PLAN " + sql, params);
  for (size_t r = 0; r < c.rowCount(); ++r) {
    std::string detail = c.value(r, "detail").toString();
    if (detail.find("TEMP B-TREE") != std::string::npos) plan.sorts = true;
    if (size_t p = detail.find("VIRTUAL TABLE INDEX "); p != std::string::npos)
      plan.idxNums.push_back(std::stoi(detail.substr(p + 20)));
  }
  return plan;
}

// Plans as idxNum bits tell them: 't' a tag scan, 'h' a hash of one field, 'n' natural order.
char kindOf(int idxNum) { return idxNum & 16 ? 't' : idxNum & 64 ? 'h' : 'n'; }

class TagPlanTest : public ::testing::Test {
 protected:
  // Enough rows that a tag beats a natural scan for what it narrows down.
  static constexpr int kRows = 3000;

  void SetUp() override {
    ws.setDefaultFolder(dir.path().string());
    std::vector<querytest::Row> orders;
    for (int i = 0; i < 120; ++i) orders.push_back({Value("F" + std::to_string(100 + i)), Value(i)});
    makeTable(dir.path(), "PEDIDOS", {{"FACTURA", 'C', 8}, {"NUMCLI", 'N', 8}}, orders);
    std::vector<querytest::Row> rows;
    const char* names[] = {"abeto", "ABEDUL", "Pino", "ROBLE", "CEDRO", "ÁLAMO"};
    for (int i = 1; i <= kRows; ++i)
      rows.push_back({Value("F" + std::to_string(100 + i % 150)), Value(std::string(names[i % 6]) + std::to_string(i % 40)),
                      Value(i % 11 == 0 ? xbase::Date{} : xbase::Date{ymd(2023, 11, 1).jd + i % 400}),
                      Value((i % 9) * 1.5 - 3), Value(names[(i + 1) % 6]),
                      Value(i % 10 == 0 ? "memo " + std::to_string(i) : "")});
    makeTable(dir.path(), "LINEAS",
              {{"FACTURA", 'C', 8}, {"CODIGO", 'C', 10}, {"FECHA", 'D', 8}, {"CANT", 'N', 10, 2}, {"NOMBRE", 'C', 20},
               {"NOTAS", 'M', 4}},
              rows,
              {{"FACTURA", "FACTURA", ""}, {"CODIGO", "CODIGO", ""}, {"FECHA", "FECHA", ""}, {"CANT", "CANT", ""},
               {"UNOM", "UPPER(NOMBRE)", ""}, {"NOMPOS", "NOMBRE", "CANT > 0"}});
    auto t = xbase::Table::open(dir.path() / "LINEAS.dbf");
    for (uint32_t r : {3u, 10u, 17u, 150u, 300u}) {
      ASSERT_TRUE(t->go(r));
      t->markDeleted();
    }
  }

  // The same rows, in the same order where the query orders them, as the twin
  // query that no tag or hash can serve.
  void expectSameRows(const std::string& fast, const std::string& slow, const query::Params& params, bool ordered) {
    auto a = engine.query(fast, params);
    auto b = engine.query(slow, params);
    std::vector<std::string> ra = column(a, "_recno"), rb = column(b, "_recno");
    if (!ordered) {
      std::sort(ra.begin(), ra.end());
      std::sort(rb.begin(), rb.end());
    }
    EXPECT_EQ(ra, rb);
    for (const std::string& r : ra) EXPECT_TRUE(r != "3" && r != "10" && r != "17" && r != "150" && r != "300") << r;
  }

  querytest::TempFolder dir;
  xbase::Workspace ws;
  query::Engine engine{ws};
};

TEST_F(TagPlanTest, TagsServeConstraintsAndOrderWithTheSameRows) {
  struct Case {
    const char* where;  // appended to the select, with the twin that nothing can serve
    const char* twin;
    query::Params params;
    char plan;
    bool sorts;
  };
  const Case cases[] = {
      // "=" answers from the hash plan, whose first probes seek the tag (or scan without one).
      {"WHERE factura = ?1", "WHERE +factura = ?1", {Value("F103")}, 'h', false},
      {"WHERE factura = ?1", "WHERE +factura = ?1", {Value("F10")}, 'h', false},
      {"WHERE factura = ?1", "WHERE +factura = ?1", {Value("F103 ")}, 'h', false},  // no field ends in a blank
      // Keys compare as bytes: another collation is left to SQLite.
      {"WHERE factura = ?1 COLLATE NOCASE", "WHERE +factura = ?1 COLLATE NOCASE", {Value("f103")}, 'n', false},
      {"WHERE codigo >= ?1 COLLATE NOCASE AND codigo < ?2 COLLATE NOCASE",
       "WHERE +codigo >= ?1 COLLATE NOCASE AND +codigo < ?2 COLLATE NOCASE", {Value("ab"), Value("b")}, 'n', false},
      {"WHERE cant = ?1", "WHERE +cant = CAST(?1 AS REAL)", {Value("4.5")}, 'h', false},
      {"WHERE nombre = ?1", "WHERE +nombre = ?1", {Value("ROBLE")}, 'h', false},  // only UPPER() and FOR tags
      {"WHERE factura = ?1 ORDER BY cant", "WHERE +factura = ?1 ORDER BY +cant", {Value("F101")}, 'h', true},
      // A character the table's code page cannot hold is in no row, and no error.
      {"WHERE codigo = ?1", "WHERE +codigo = ?1", {Value("Ω1")}, 'h', false},
      {"WHERE codigo LIKE ?1", "WHERE +codigo LIKE ?1", {Value("Ω%")}, 't', false},
      // Ranges narrow enough to beat a natural scan use the tag.
      {"WHERE fecha BETWEEN ?1 AND ?2 ORDER BY fecha, _recno", "WHERE +fecha BETWEEN ?1 AND ?2 ORDER BY +fecha, _recno",
       {Value(ymd(2023, 12, 1)), Value(ymd(2024, 1, 31))}, 't', true},
      {"WHERE fecha BETWEEN ?1 AND ?2 ORDER BY fecha", "WHERE +fecha BETWEEN ?1 AND ?2 ORDER BY +fecha",
       {Value(ymd(2023, 12, 1)), Value(ymd(2023, 12, 1))}, 't', false},
      {"WHERE codigo LIKE ?1", "WHERE +codigo LIKE ?1", {Value("AB%")}, 't', false},
      {"WHERE codigo LIKE ?1", "WHERE +codigo LIKE ?1", {Value("%1")}, 't', false},
      {"WHERE codigo >= ?1 AND codigo < ?2", "WHERE +codigo >= ?1 AND +codigo < ?2", {Value("AB"), Value("P")}, 't', false},
      {"WHERE codigo >= ?1 AND codigo < ?2", "WHERE +codigo >= ?1 AND +codigo < ?2", {Value("Á"), Value("Ä")}, 't', false},
      {"WHERE cant BETWEEN ?1 AND ?2", "WHERE +cant BETWEEN ?1 AND ?2", {Value(-1.5), Value(0)}, 't', false},
      // A quarter of the rows or all of them: a natural scan costs less (sorted
      // by us where SQLite would sort, see SortedScansGiveSqlitesOrder).
      {"WHERE fecha > ?1", "WHERE +fecha > ?1", {Value(ymd(2024, 1, 15))}, 'n', false},
      {"ORDER BY fecha", "ORDER BY +fecha", {}, 'n', false},
  };
  for (const Case& k : cases) {
    std::string fast = std::string("SELECT _recno, factura, codigo, fecha, cant FROM lineas ") + k.where;
    std::string slow = std::string("SELECT _recno, factura, codigo, fecha, cant FROM lineas ") + k.twin;
    SCOPED_TRACE(fast);
    Plan plan = planOf(engine, fast, k.params);
    ASSERT_EQ(plan.idxNums.size(), 1u);
    EXPECT_EQ(kindOf(plan.idxNums[0]), k.plan);
    EXPECT_EQ(plan.sorts, k.sorts);
    bool ordered = std::string(k.where).find("ORDER BY") != std::string::npos;
    // Where only the date orders, rows of one date come in tag order: compare them as sets per date.
    if (ordered && std::string(k.where).find("_recno") == std::string::npos && k.plan == 't') {
      auto a = engine.query(fast, k.params);
      for (size_t r = 1; r < a.rowCount(); ++r)
        EXPECT_LE(a.value(r - 1, "fecha").date().jd, a.value(r, "fecha").date().jd);
      ordered = false;
    }
    expectSameRows(fast, slow, k.params, ordered);
  }
}

TEST_F(TagPlanTest, GroupingOnANarrowedTagNeedsNoSort) {
  const std::string sql =
      "SELECT codigo, sum(cant) AS s, count(*) AS n FROM lineas WHERE codigo >= ?1 AND codigo < ?2 GROUP BY codigo";
  const query::Params params = {Value("A"), Value("C")};
  Plan plan = planOf(engine, sql, params);
  ASSERT_EQ(plan.idxNums.size(), 1u);
  EXPECT_EQ(kindOf(plan.idxNums[0]), 't');
  EXPECT_FALSE(plan.sorts);
  auto fast = engine.query(sql + " ORDER BY codigo", params);
  auto slow = engine.query(
      "SELECT codigo, sum(cant) AS s, count(*) AS n FROM lineas WHERE +codigo >= ?1 AND +codigo < ?2 "
      "GROUP BY +codigo ORDER BY codigo",
      params);
  EXPECT_GT(fast.rowCount(), 10u);
  EXPECT_EQ(column(fast, "codigo"), column(slow, "codigo"));
  EXPECT_EQ(column(fast, "s"), column(slow, "s"));
  EXPECT_EQ(column(fast, "n"), column(slow, "n"));
}

TEST_F(TagPlanTest, JoinsProbeByTagThenByHashWithTheSameRows) {
  // 120 orders probe the lines. By factura (tagged), each order once: every
  // probe seeks the tag. By five facturas again and again: the first probes
  // seek the tag, the rest use the hash built on the way (text beyond ASCII
  // read from its bytes). By nombre (no usable tag): one scan, then the hash.
  // With the memo, the hash keeps record numbers only. By codigo, each key
  // once: the lines of "Pino2" are followed in the tag by those of "Pino20".
  struct Case { const char* on; const char* twin; const char* cols; };
  const Case cases[] = {
      {"l.factura = p.factura", "+l.factura = p.factura", "l._recno, l.fecha"},
      {"l.codigo = 'Pino' || p.numcli", "+l.codigo = 'Pino' || p.numcli", "l._recno, l.codigo"},
      {"l.factura = 'F' || (100 + p.numcli % 5)", "+l.factura = 'F' || (100 + p.numcli % 5)", "l._recno, l.nombre"},
      {"l.nombre = substr('ROBLEPinoCEDRO', 1 + (p.numcli % 3) * 5, 5)",
       "+l.nombre = substr('ROBLEPinoCEDRO', 1 + (p.numcli % 3) * 5, 5)", "l._recno, l.cant"},
      {"l.factura = p.factura", "+l.factura = p.factura", "l._recno, l.notas"},
  };
  for (const Case& k : cases) {
    std::string fast = std::string("SELECT p.factura, ") + k.cols + " FROM pedidos p JOIN lineas l ON " + k.on;
    std::string slow = std::string("SELECT p.factura, ") + k.cols + " FROM pedidos p JOIN lineas l ON " + k.twin;
    SCOPED_TRACE(fast);
    Plan plan = planOf(engine, fast, {});
    ASSERT_EQ(plan.idxNums.size(), 2u);
    EXPECT_EQ(kindOf(plan.idxNums[0]), 'n');
    EXPECT_EQ(kindOf(plan.idxNums[1]), 'h');
    auto a = engine.query(fast + " ORDER BY 1, 2");
    auto b = engine.query(slow + " ORDER BY 1, 2");
    EXPECT_GT(a.rowCount(), 100u);
    EXPECT_EQ(column(a, "_recno"), column(b, "_recno"));
    EXPECT_EQ(column(a, a.columns()[2].name), column(b, b.columns()[2].name));
  }
}

TEST_F(TagPlanTest, SmallTablesJoinedOnAnyFieldAreProbedFromAHash) {
  // A scan of a small table costs a read of the file for every outer row; a
  // hash, one scan for the statement.
  std::vector<querytest::Row> kinds;
  for (int i = 0; i < 6; ++i) kinds.push_back({Value(i), Value("TIPO " + std::to_string(i))});
  makeTable(dir.path(), "TIPOS", {{"NUM", 'N', 3}, {"NOMBRE", 'C', 10}}, kinds);
  const std::string fast = "SELECT p.factura, k.nombre FROM pedidos p CROSS JOIN tipos k ON k.num = p.numcli % 5";
  const std::string slow = "SELECT p.factura, k.nombre FROM pedidos p CROSS JOIN tipos k ON +k.num = p.numcli % 5";
  Plan plan = planOf(engine, fast, {});
  ASSERT_EQ(plan.idxNums.size(), 2u);
  EXPECT_EQ(kindOf(plan.idxNums[1]), 'h');
  auto a = engine.query(fast + " ORDER BY 1");
  auto b = engine.query(slow + " ORDER BY 1");
  EXPECT_EQ(a.rowCount(), 120u);
  EXPECT_EQ(column(a, "nombre"), column(b, "nombre"));
}

// The index pages one query read serve the next only while the file is as it
// was: after another process changed keys, appended and deleted, queries by
// tag find what the file holds.
TEST_F(TagPlanTest, QueriesByTagSeeWhatAnotherProcessWroteSinceTheLastOne) {
  const std::string like = "SELECT _recno, codigo FROM lineas WHERE codigo LIKE ?1";
  const std::string likeTwin = "SELECT _recno, codigo FROM lineas WHERE +codigo LIKE ?1";
  const std::string join = "SELECT p.factura, l._recno, l.cant FROM pedidos p JOIN lineas l ON l.factura = p.factura "
                           "WHERE p.numcli < 4 ORDER BY 1, 2";
  const std::string joinTwin = "SELECT p.factura, l._recno, l.cant FROM pedidos p JOIN lineas l ON +l.factura = p.factura "
                               "WHERE p.numcli < 4 ORDER BY 1, 2";
  const query::Params ab = {Value("AB%")};
  ASSERT_EQ(kindOf(planOf(engine, like, ab).idxNums.at(0)), 't');
  auto before = engine.query(join);
  EXPECT_EQ(column(before, "_recno"), column(engine.query(joinTwin), "_recno"));
  expectSameRows(like, likeTwin, ab, false);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int rc = 0;
    try {
      auto t = xbase::Table::open(dir.path() / "LINEAS.dbf");
      for (uint32_t r : {1u, 2u, 7u, 8u}) {  // out of AB and in, and to other orders
        t->go(r);
        t->replace({{"CODIGO", Value(r % 2 ? "ABZZ" : "PINO9")}, {"FACTURA", Value(r < 5 ? "F101" : "F102")}});
      }
      for (int i = 0; i < 3; ++i) t->append({{"FACTURA", Value("F100")}, {"CODIGO", Value("ABQ" + std::to_string(i))}});
      t->go(12);
      t->markDeleted();
      for (uint32_t r : {151u, 301u}) {  // lines the join reads, their keys unchanged
        t->go(r);
        t->replace({{"CANT", Value(77.25)}});
      }
    } catch (...) {
      rc = 1;
    }
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto after = engine.query(join);
  EXPECT_EQ(column(after, "_recno"), column(engine.query(joinTwin), "_recno"));
  auto cants = column(after, "cant");
  EXPECT_EQ(std::count(cants.begin(), cants.end(), "77.25"), 2);
  EXPECT_NE(column(after, "_recno"), column(before, "_recno"));
  auto found = engine.query(like, ab);
  auto recnos = column(found, "_recno");
  for (const char* r : {"1", "7", "3001", "3002", "3003"})
    EXPECT_NE(std::find(recnos.begin(), recnos.end(), r), recnos.end()) << r;
  expectSameRows(like, likeTwin, ab, false);
}

// A GROUP BY on a text tag needs only equal values side by side, but SQLite
// also takes that order for an identical ORDER BY: keys that the code page
// sorts other than UTF-8 text (CP1252's 0x80-0x9F, CP850's accented letters,
// control bytes before the blanks that pad a key) must still come out in
// SQLite's order, and plain keys keep the grouping without a sort.
TEST_F(TagPlanTest, GroupedTextTagsGiveSqlitesOrderWhateverTheKeys) {
  struct Case {
    xbase::CodePage cp;
    std::vector<const char*> values;
    bool sorts;  // whether the plan keeps SQLite's sort
  };
  const Case cases[] = {
      {xbase::CodePage::CP1252, {"B1", "€1", "á1", "A1", "Z1", "é1", "ÿ", "Š"}, false},
      {xbase::CodePage::CP850, {"B1", "á1", "A1", "é1", "Z1", "ü"}, false},
      {xbase::CodePage::CP1252, {"A", "A\x01", "B", "A!", "A B"}, false},
      {xbase::CodePage::CP1252, {"A1", "B 2", "B", "Z9", "AA"}, false},
  };
  const std::string range = "codigo >= 'A' AND codigo < '\xef\xbf\xbf'";
  int k = 0;
  for (const Case& c : cases) {
    const std::string name = "TX" + std::to_string(k++);
    std::vector<querytest::Row> rows;
    for (int i = 0; i < 600; ++i) rows.push_back({Value(c.values[size_t(i * 7) % c.values.size()]), Value(i)});
    xbase::CreateOptions options;
    options.codePage = c.cp;
    options.tags = {{"CODIGO", "CODIGO", ""}};
    {
      auto t = xbase::Table::create(dir.path() / (name + ".dbf"), {{"CODIGO", 'C', 10}, {"N", 'N', 6}}, options);
      for (const auto& r : rows) t->append({{"CODIGO", r[0]}, {"N", r[1]}});
    }
    const std::string fast = "SELECT codigo, count(*) AS n, sum(n) AS s FROM " + name + " WHERE " + range +
                             " GROUP BY codigo ORDER BY codigo";
    const std::string slow = "SELECT codigo, count(*) AS n, sum(n) AS s FROM " + name + " WHERE +" + range +
                             " GROUP BY +codigo ORDER BY +codigo";
    SCOPED_TRACE(fast);
    Plan plan = planOf(engine, fast, {});
    ASSERT_EQ(plan.idxNums.size(), 1u);
    EXPECT_EQ(kindOf(plan.idxNums[0]), 't');
    EXPECT_EQ(plan.sorts, c.sorts);
    auto a = engine.query(fast);
    auto b = engine.query(slow);
    EXPECT_EQ(a.rowCount(), c.values.size());
    EXPECT_EQ(column(a, "codigo"), column(b, "codigo"));
    EXPECT_EQ(column(a, "n"), column(b, "n"));
    EXPECT_EQ(column(a, "s"), column(b, "s"));
  }
}

// Where SQLite would sort the rows of a natural scan, the scan keeps them and
// gives them sorted by the values the columns give, in SQLite's order: NULL
// first, numbers, then text as UTF-8 bytes (CP1252's 0x80-0x9F and accented
// letters, a control byte, a shorter text before a longer one), descending
// terms reversed, ties in the order read; after the comparisons pushed with
// it, also when a join drives from it and when it is scanned again inside one.
TEST_F(TagPlanTest, SortedScansGiveSqlitesOrderAndRows) {
  const char* codes[] = {"B1", "\xE2\x82\xAC" "1", "\xC3\xA1" "1", "A1", "Z1", "\xC3\xA9", "\xC3\xBF", "\xC5\xA0", "A",
                         "A\x01", "AB", "A B", "", "b"};
  std::vector<querytest::Row> rows;
  for (int i = 0; i < 600; ++i)
    rows.push_back({Value(codes[size_t(i * 5) % std::size(codes)]), Value((i % 23) * 0.5 - 5), Value(i % 7),
                    i % 13 == 0 ? Value(xbase::Date{}) : Value(ymd(2024, 1, 1 + i % 45))});
  makeTable(dir.path(), "SURT", {{"CODIGO", 'C', 10}, {"IMPORTE", 'N', 10, 2}, {"CANT", 'N', 5}, {"FECHA", 'D', 8}},
            rows);
  {  // dates no calendar has, or in another shape, as another program may leave them
    std::fstream f(dir.path() / "SURT.dbf", std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[12];
    f.read(reinterpret_cast<char*>(head), sizeof head);
    const int headerLength = head[8] | (head[9] << 8), recordLength = head[10] | (head[11] << 8);
    const char* odd[] = {"20240231", "00000105", "2024 1 1"};
    for (int k = 0; k < 3; ++k) {
      f.seekp(headerLength + (4 + k * 50) * recordLength + 1 + 10 + 10 + 5);
      f.write(odd[k], 8);
    }
  }
  std::vector<querytest::Row> kinds;
  for (int i = 0; i < 6; ++i) kinds.push_back({Value(i % 5), Value("TIPO " + std::to_string(i))});
  makeTable(dir.path(), "TIPOS", {{"NUM", 'N', 3}, {"NOMBRE", 'C', 10}}, kinds);

  struct Case {
    const char* sql;  // its twin has +m. in the ORDER BY or GROUP BY, so SQLite sorts
    bool sorted;      // the sorted scan's order is the result's: SQLite does not sort
  };
  const Case cases[] = {
      {"SELECT m._recno, m.codigo, m.importe FROM surt m ORDER BY m.codigo", true},
      {"SELECT m._recno, m.codigo, m.importe FROM surt m ORDER BY m.codigo DESC, m.importe", true},
      {"SELECT m._recno, m.fecha, m.importe FROM surt m ORDER BY m.fecha, m.importe DESC", true},
      {"SELECT m._recno, m.fecha, m.codigo FROM surt m ORDER BY m.fecha DESC, m.codigo DESC", true},
      {"SELECT m._recno, m.importe, m.cant FROM surt m ORDER BY m.importe, m.cant DESC", true},
      {"SELECT m._recno, m.cant, m.codigo FROM surt m ORDER BY m.cant", true},
      {"SELECT m._recno, m.fecha, m.codigo FROM surt m WHERE m.importe > 0 AND m.fecha >= '2024-01-20' "
       "ORDER BY m.fecha, m.codigo", true},
      {"SELECT m.codigo, m._recno, m.importe, count(*) AS n, sum(m.importe) AS s FROM surt m GROUP BY m.codigo", true},
      {"SELECT m._recno, m.codigo, o.nombre FROM surt m CROSS JOIN tipos o ON o.num = m.cant "
       "ORDER BY m.codigo, m.importe", true},
      // Inside a join, scanned again for every row outside, with a comparison that moves.
      {"SELECT m._recno, m.codigo, o.nombre FROM tipos o CROSS JOIN surt m WHERE m.importe > o.num - 3 "
       "ORDER BY m.codigo", false},
  };
  for (const Case& k : cases) {
    std::string fast = k.sql, slow = k.sql;
    for (const char* by : {"ORDER BY ", "GROUP BY "})
      if (size_t at = slow.find(by); at != std::string::npos)
        for (size_t p = slow.find("m.", at); p != std::string::npos; p = slow.find("m.", p + 3)) slow.insert(p, "+");
    SCOPED_TRACE(fast);
    Plan plan = planOf(engine, fast, {});
    auto detail = engine.query("EXPLAIN QUERY PLAN " + fast);
    bool sortedScan = false;
    for (size_t r = 0; r < detail.rowCount(); ++r) {
      std::string d = detail.value(r, "detail").toString();
      if (d.find("SCAN m ") == 0) sortedScan = std::stoi(d.substr(d.find("INDEX ") + 6)) & 256;
    }
    EXPECT_TRUE(sortedScan);
    EXPECT_EQ(plan.sorts, !k.sorted);
    auto a = engine.query(fast);
    auto b = engine.query(slow);
    EXPECT_GT(a.rowCount(), 10u);
    for (const query::Column& col : a.columns()) EXPECT_EQ(column(a, col.name), column(b, col.name)) << col.name;
  }
}

// Comparisons on fields no plan serves are checked on the row bytes before
// SQLite sees the row: the same rows as SQLite's own comparison, whatever the
// value (numbers, numeric text, other text, NULL, a blob; blank numbers, empty
// and impossible dates), in a scan and on the probed side of a join.
TEST_F(TagPlanTest, ComparisonsCheckedOnTheRowBytesKeepSqlitesRows) {
  std::vector<querytest::Row> rows;
  for (int i = 0; i < 400; ++i)
    rows.push_back({Value("F" + std::to_string(100 + i % 130)), i % 17 == 0 ? Value() : Value((i % 13) * 0.75 - 3),
                    Value(i % 9), i % 11 == 0 ? Value(xbase::Date{}) : Value(ymd(2024, 1, 1 + i % 60))});
  makeTable(dir.path(), "MOVS", {{"FACTURA", 'C', 8}, {"IMPORTE", 'N', 10, 2}, {"CANT", 'N', 5}, {"FECHA", 'D', 8}},
            rows, {{"FACTURA", "FACTURA", ""}});
  {  // rows 5 and 6 hold dates no calendar has, as another program may leave them
    std::fstream f(dir.path() / "MOVS.dbf", std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[12];
    f.read(reinterpret_cast<char*>(head), sizeof head);
    const int headerLength = head[8] | (head[9] << 8), recordLength = head[10] | (head[11] << 8);
    f.seekp(headerLength + 4 * recordLength + 1 + 8 + 10 + 5);
    f.write("20240231", 8);
    f.seekp(headerLength + 5 * recordLength + 1 + 8 + 10 + 5);
    f.write("00000105", 8);
  }
  EXPECT_EQ(column(engine.query("SELECT fecha IS NULL AS n FROM movs WHERE _recno IN (5, 6)"), "n"),
            (std::vector<std::string>{"1", "1"}));
  struct Case {
    const char* where;  // and its twin, which no plan or check can take
    const char* twin;
    query::Params params;
  };
  const Case cases[] = {
      {"importe > ?1", "CAST(importe AS NUMERIC) > ?1", {Value(0)}},
      {"importe >= ?1", "CAST(importe AS NUMERIC) >= ?1", {Value(-1.5)}},
      {"importe < ?1", "CAST(importe AS NUMERIC) < ?1", {Value("2.25")}},
      {"importe <= ?1", "CAST(importe AS NUMERIC) <= ?1", {Value(" 3 ")}},
      {"importe > ?1", "CAST(importe AS NUMERIC) > ?1", {Value("abc")}},
      {"importe < ?1", "CAST(importe AS NUMERIC) < ?1", {Value("abc")}},
      {"importe > ?1", "CAST(importe AS NUMERIC) > ?1", {Value()}},
      {"importe < x'00'", "CAST(importe AS NUMERIC) < x'00'", {}},
      {"importe BETWEEN ?1 AND ?2 AND cant > 3", "CAST(importe AS NUMERIC) BETWEEN ?1 AND ?2 AND CAST(cant AS NUMERIC) > 3",
       {Value(-0.75), Value(1.5)}},
      {"cant <= 0", "CAST(cant AS NUMERIC) <= 0", {}},
      {"fecha BETWEEN ?1 AND ?2", "CAST(fecha AS TEXT) BETWEEN ?1 AND ?2", {Value(ymd(2024, 1, 20)), Value(ymd(2024, 2, 2))}},
      {"fecha > ?1", "CAST(fecha AS TEXT) > ?1", {Value("2024-02")}},
      {"fecha < ?1", "CAST(fecha AS TEXT) < ?1", {Value(20240115)}},
      {"fecha < x'00'", "CAST(fecha AS TEXT) < x'00'", {}},
  };
  for (const Case& k : cases) {
    // In a scan, on the side a tag probes and on the side a hash probes (the hash keeps the rows that pass).
    for (const char* from : {"movs m", "pedidos p JOIN movs m ON m.factura = p.factura",
                             "pedidos p JOIN movs m ON m.cant = p.numcli % 9"}) {
      std::string fast = std::string("SELECT m._recno, m.importe FROM ") + from + " WHERE " + k.where + " ORDER BY 1";
      std::string slow = std::string("SELECT m._recno, m.importe FROM ") + from + " WHERE " + k.twin + " ORDER BY 1";
      SCOPED_TRACE(fast);
      auto plan = engine.query("EXPLAIN QUERY PLAN " + fast, k.params);
      bool checked = false;
      for (size_t r = 0; r < plan.rowCount(); ++r) {
        std::string d = plan.value(r, "detail").toString();
        checked |= d.find("SCAN m ") == 0 && d.find(':', d.find("INDEX")) != std::string::npos &&
                   d.substr(d.find(':')).find(':', 1) != std::string::npos;
      }
      EXPECT_TRUE(checked);
      auto a = engine.query(fast, k.params);
      auto b = engine.query(slow, k.params);
      EXPECT_EQ(column(a, "_recno"), column(b, "_recno"));
      EXPECT_EQ(column(a, "importe"), column(b, "importe"));
    }
  }
  // A comparison whose value moves from probe to probe: the hash cannot keep only the rows one probe passes.
  const std::string moving = "SELECT p._recno AS a, m._recno AS b FROM pedidos p JOIN movs m ON m.cant = p.numcli % 9 "
                             "AND m.importe > p.numcli % 5 - 2.5";
  const std::string movingTwin = "SELECT p._recno AS a, m._recno AS b FROM pedidos p JOIN movs m ON m.cant = p.numcli % 9 "
                                 "AND CAST(m.importe AS NUMERIC) > p.numcli % 5 - 2.5";
  auto a = engine.query(moving + " ORDER BY 1, 2");
  auto b = engine.query(movingTwin + " ORDER BY 1, 2");
  EXPECT_GT(a.rowCount(), 100u);
  EXPECT_EQ(column(a, "a"), column(b, "a"));
  EXPECT_EQ(column(a, "b"), column(b, "b"));
}

}  // namespace
