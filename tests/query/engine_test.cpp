#include "query/engine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "query/query_support.h"
#include "xbase/error.h"
#include "xbase/workspace.h"

namespace {

using querytest::column;
using querytest::makeTable;
using querytest::ymd;
using xbase::Value;


using Strings = std::vector<std::string>;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.setDefaultFolder(dir.path().string());
    makeTable(dir.path(), "CARROS", {{"CODIGO", 'N', 4}, {"NOMBRE", 'C', 30}},
              {{1, "CLIENTE RETIRA"}, {2, "CAMION AZUL"}, {3, "ZORRO"}, {4, "BUS"}, {5, "AUTO"}});
    makeTable(dir.path(), "CHOFER", {{"CODIGO", 'N', 4}, {"NOMBRE", 'C', 30}}, {{10, "PEDRO"}, {11, "ANA"}});
    // Open trips: 1 (vehicle 3, driver 10), 2 (vehicle 2, driver 11), 3 (vehicle 9: none), 4 (driver 99: none);
    // trip 5 is closed.
    makeTable(dir.path(), "MOVCARRO",
              {{"NSALREG", 'N', 6}, {"CODCAR", 'N', 4}, {"CODCHOF", 'N', 4}, {"H_SAL", 'C', 8}, {"H_REG", 'C', 8}},
              {{1, 3, 10, "08:00 AM", ""},
               {2, 2, 11, "09:00 AM", ""},
               {3, 9, 10, "10:00 AM", ""},
               {4, 4, 99, "11:00 AM", ""},
               {5, 4, 10, "07:00 AM", "01:00 PM"}});
    makeTable(dir.path(), "PEDIDOS",
              {{"FACTURA", 'C', 8}, {"FECHA", 'D', 8}, {"NOMBRE", 'C', 40}, {"NUMCLI", 'N', 8}},
              {{"00000001", ymd(2024, 1, 10), "ACME", 7},
               {"00000002", ymd(2024, 1, 20), "BETA", 8},
               {"00000003", ymd(2024, 2, 5), "GAMA", 9},
               {"O0000004", ymd(2023, 12, 31), "DELTA", 10},
               {"00000005", ymd(2024, 1, 15), "EPSILON", 11}});
    // Product P1: lines on orders 1 and 2 with factor 0.3333 (rounding after the sum matters);
    // order 3 has one line at +2 and one at -2; order 5 has no line.
    makeTable(dir.path(), "DPEDIDOS",
              {{"FACTURA", 'C', 8}, {"LINEA", 'N', 3}, {"CODIGO", 'C', 10}, {"DESPROD", 'C', 50},
               {"ENTREGADO", 'N', 10, 2}, {"PORENTREGA", 'N', 10, 2}, {"FACTOR", 'N', 10, 4}, {"UNIMIN", 'C', 10}},
              {{"00000001", 1, "P1", "TUBO", 1.0, 1.0, 0.3333, "UN"},
               {"00000001", 2, "P2", "CODO", 0.0, 4.0, 2.0, "UN"},
               {"00000002", 1, "P1", "TUBO LARGO", 2.0, 2.0, 0.3333, "M"},
               {"00000002", 2, "P3", "LLAVE", 5.0, 0.0, 1.0, "UN"},
               {"00000003", 1, "P2", "CODO", 0.0, 2.0, 2.0, "UN"},
               {"00000003", 2, "P2", "CODO", 2.0, -2.0, 2.0, "UN"},
               {"O0000004", 1, "P9", "HECHO A MANO", 0.0, 3.0, 0.0, ""}});
  }

  querytest::TempFolder dir;
  xbase::Workspace ws;
  query::Engine engine{ws};
};

TEST_F(EngineTest, StatementsThatRunLongAreToldWhileTheyRunAndAtTheirEnd) {
  const std::string slow = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                           "SELECT count(*) AS c FROM n JOIN carros ON carros.codigo = n.i % 7";
  std::vector<bool> told;
  struct Reset {
    ~Reset() { query::setLongRun({}); }
  } reset;
  // Told at once (after 0): busy while it runs, one end.
  query::setLongRun({[&](bool busy) { told.push_back(busy); }, std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
  EXPECT_EQ(engine.query(slow).value(0, "c").num(), 71430);
  ASSERT_GE(told.size(), 3u);
  EXPECT_TRUE(told.front());
  EXPECT_FALSE(told.back());
  EXPECT_EQ(std::count(told.begin(), told.end(), false), 1);
  // Short of the time: never told, not even of the end.
  told.clear();
  query::setLongRun({[&](bool busy) { told.push_back(busy); }, std::chrono::hours(1), std::chrono::hours(1)});
  engine.query(slow);
  EXPECT_TRUE(told.empty());
  // A notice that fails stops the statement with its error, and ends it all the same.
  told.clear();
  query::setLongRun({[&](bool busy) {
                       told.push_back(busy);
                       if (busy) throw xbase::Error(xbase::kIoError, "no screen");
                     },
                     std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
  EXPECT_THROW(engine.query(slow), xbase::Error);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  query::setLongRun({});
  EXPECT_EQ(engine.query("SELECT count(*) AS c FROM carros").value(0, "c").num(), 5);
}

TEST_F(EngineTest, JoinLeavesOutRowsWithoutAMatch) {
  auto c = engine.select("curfuera",
                         "SELECT m.codcar, c.nombre AS nomvehi, m.h_sal, ch.nombre AS conductor, m.nsalreg "
                         "FROM movcarro m JOIN carros c ON c.codigo = m.codcar "
                         "JOIN chofer ch ON ch.codigo = m.codchof "
                         "WHERE m.h_reg = '' ORDER BY c.nombre");
  EXPECT_EQ(column(*c, "nomvehi"), (Strings{"CAMION AZUL", "ZORRO"}));
  EXPECT_EQ(column(*c, "conductor"), (Strings{"ANA", "PEDRO"}));
  EXPECT_EQ(c->name(), "curfuera");
  EXPECT_EQ(engine.cursor("CURFUERA"), c);
  // Vehicles available: no open trip, code not 1.
  auto free = engine.query(
      "SELECT codigo, nombre FROM carros c WHERE codigo <> 1 AND NOT EXISTS "
      "(SELECT 1 FROM movcarro m WHERE m.codcar = c.codigo AND m.h_reg = '') ORDER BY nombre");
  EXPECT_EQ(column(free, "nombre"), Strings{"AUTO"});
}

TEST_F(EngineTest, GroupedQueryTakesBareColumnsFromOneRowOfTheGroup) {
  auto c = engine.select(
      "curresu",
      "SELECT d.codigo, d.desprod, round(sum(d.entregado * d.factor), 2) AS cantent, "
      "round(sum(d.porentrega * d.factor), 2) AS cantpend, d.unimin, p.factura, p.fecha, p.numcli, p.nombre "
      "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
      "WHERE p.fecha BETWEEN ?1 AND ?2 GROUP BY d.codigo ORDER BY d.desprod",
      {Value(ymd(2024, 1, 1)), Value(ymd(2024, 1, 31))});
  ASSERT_EQ(c->rowCount(), 3u);
  EXPECT_EQ(column(*c, "codigo"), (Strings{"P2", "P3", "P1"}));
  // P1: 1 * 0.3333 + 2 * 0.3333 = 0.9999, rounded after summing.
  c->go(3);
  EXPECT_DOUBLE_EQ(c->get("cantent").num(), 1.0);
  EXPECT_DOUBLE_EQ(c->get("cantpend").num(), 1.0);
  // The bare columns all come from one line of the group and its order.
  std::string factura = c->get("factura").str();
  EXPECT_TRUE((factura == "00000001" && c->get("desprod").str() == "TUBO" && c->get("unimin").str() == "UN" &&
               c->get("numcli").num() == 7 && c->get("fecha").date() == ymd(2024, 1, 10)) ||
              (factura == "00000002" && c->get("desprod").str() == "TUBO LARGO" && c->get("unimin").str() == "M" &&
               c->get("numcli").num() == 8 && c->get("fecha").date() == ymd(2024, 1, 20)))
      << factura;
  // Column types follow the fields; computed ones follow their values.
  const auto& cols = c->columns();
  EXPECT_EQ(cols[0].type, 'C');
  EXPECT_EQ(cols[0].width, 10);
  EXPECT_EQ(cols[2].type, 'N');
  EXPECT_EQ(cols[2].decimals, 2);
  EXPECT_EQ(cols[6].type, 'D');
  EXPECT_EQ(cols[7].type, 'N');
}

// A column of a field is as wide as its longest value, counted in letters:
// a union can give it longer text than the field it is named after.
TEST_F(EngineTest, ATextColumnIsAsWideAsItsLongestValueInLetters) {
  makeTable(dir.path(), "NOMBRES", {{"CORTO", 'C', 4}, {"LARGO", 'C', 20}},
            {{"\xC3\x91" "AND", "CA\xC3\x91\xC3\x93N AZUL"}, {"AB", "DOS"}});
  struct Case { const char* sql; int width; };
  const Case cases[] = {
      {"SELECT corto FROM nombres", 4},
      {"SELECT corto FROM nombres UNION ALL SELECT largo FROM nombres", 10},  // 12 bytes
      {"SELECT largo FROM nombres WHERE largo = 'DOS' UNION ALL SELECT corto FROM nombres", 20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    auto c = engine.query(k.sql);
    ASSERT_EQ(c.columns()[0].type, 'C');
    EXPECT_EQ(c.columns()[0].width, k.width);
  }
}

TEST_F(EngineTest, HavingKeepsOrdersByTheSumOfTheirBalances) {
  const std::string sql =
      "SELECT p.fecha, p.factura, p.numcli, p.nombre FROM pedidos p JOIN dpedidos d ON d.factura = p.factura "
      "WHERE p.fecha BETWEEN ?1 AND ?2 GROUP BY p.factura HAVING ";
  struct Case { const char* having; Strings facturas; };
  const Case cases[] = {
      {"sum(d.porentrega) > 0", {"O0000004", "00000001", "00000002"}},
      {"sum(d.porentrega) <= 0", {"00000003"}},  // +2 and -2 count as delivered
      {"1", {"O0000004", "00000001", "00000002", "00000003"}},  // order 5 has no line
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.having);
    auto c = engine.query(sql + k.having + " ORDER BY p.fecha, p.factura",
                          {Value(ymd(2023, 1, 1)), Value(ymd(2024, 12, 31))});
    EXPECT_EQ(column(c, "factura"), k.facturas);
  }
}

TEST_F(EngineTest, LikeTakesTheTypedPatternWithLettersAsStored) {
  makeTable(dir.path(), "CLIENTES", {{"NUMCLI", 'N', 8}, {"NOMCLI", 'C', 30}},
            {{1, "ALFA"}, {2, "ALFONSO"}, {3, "alfredo"}, {4, "AL_X"}, {5, "BETA"}, {6, "O'BRIEN"}, {7, "100% PURO"}});
  struct Case { const char* typed; Strings names; };
  const Case cases[] = {
      {"AL", {"ALFA", "ALFONSO", "AL_X"}},
      {"al", {"alfredo"}},
      {"", {"100% PURO", "ALFA", "ALFONSO", "AL_X", "BETA", "O'BRIEN", "alfredo"}},
      {"A_F", {"ALFA", "ALFONSO"}},         // "_" is any one character
      {"%ETA", {"BETA"}},                   // "%" any run
      {"O'B", {"O'BRIEN"}},                 // a quote is only a character
      {"100%", {"100% PURO"}},
      {"ZZ", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    auto c = engine.query("SELECT nomcli, numcli FROM clientes WHERE nomcli LIKE ?1 ORDER BY nomcli",
                          {Value(std::string(k.typed) + "%")});
    EXPECT_EQ(column(c, "nomcli"), k.names);
  }
}

TEST_F(EngineTest, DeletedRowsNeverAppear) {
  {
    auto t = xbase::Table::open(dir.path() / "PEDIDOS.dbf");
    ASSERT_TRUE(t->go(2));
    t->markDeleted();
  }
  auto c = engine.query("SELECT factura FROM pedidos ORDER BY factura");
  EXPECT_EQ(column(c, "factura"), (Strings{"00000001", "00000003", "00000005", "O0000004"}));
  auto joined = engine.query(
      "SELECT DISTINCT d.factura FROM dpedidos d JOIN pedidos p ON p.factura = d.factura ORDER BY 1");
  EXPECT_EQ(column(joined, "factura"), (Strings{"00000001", "00000003", "O0000004"}));
  auto n = engine.query("SELECT count(*) AS n FROM pedidos");
  EXPECT_EQ(n.value(0, 0).num(), 4);
  // A row named by its record number: the deleted one is not there, its neighbours are.
  for (const char* sql : {"SELECT factura FROM pedidos WHERE rowid = ?1", "SELECT factura FROM pedidos WHERE _recno = ?1"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(column(engine.query(sql, {Value(2)}), "factura"), Strings{});
    EXPECT_EQ(column(engine.query(sql, {Value(3)}), "factura"), Strings{"00000003"});
  }
  auto some = engine.query("SELECT factura FROM pedidos WHERE rowid IN (1, 2, 3) ORDER BY 1");
  EXPECT_EQ(column(some, "factura"), (Strings{"00000001", "00000003"}));
}

TEST_F(EngineTest, DatesOrderAndCompareAsDates) {
  makeTable(dir.path(), "MENTREGA", {{"NUMENT", 'N', 6}, {"FECHA", 'D', 8}, {"F_RECIBIDO", 'T', 8}},
            {{1, ymd(2024, 2, 1), xbase::DateTime{ymd(2024, 2, 2).jd, 3600000}},
             {2, ymd(2023, 12, 31), Value()},
             {3, Value(), Value()},
             {4, ymd(2024, 1, 15), xbase::DateTime{ymd(2024, 1, 15).jd, 0}},
             {5, ymd(2024, 1, 2), Value()}});
  auto all = engine.query("SELECT nument, fecha, f_recibido FROM mentrega ORDER BY fecha");
  EXPECT_EQ(column(all, "nument"), (Strings{"3", "2", "5", "4", "1"}));  // the empty date first
  EXPECT_TRUE(all.value(0, "fecha").date().empty());
  EXPECT_EQ(all.value(4, "f_recibido"), Value(xbase::DateTime{ymd(2024, 2, 2).jd, 3600000}));

  auto period = engine.query("SELECT nument FROM mentrega WHERE fecha BETWEEN ?1 AND ?2 ORDER BY fecha DESC",
                             {Value(ymd(2023, 12, 31)), Value(ymd(2024, 1, 31))});
  EXPECT_EQ(column(period, "nument"), (Strings{"4", "5", "2"}));
  auto notBack = engine.query("SELECT nument FROM mentrega WHERE f_recibido IS NULL ORDER BY nument");
  EXPECT_EQ(column(notBack, "nument"), (Strings{"2", "3", "5"}));
  auto text = engine.query("SELECT dtos(fecha) AS d, fecha FROM mentrega WHERE nument = 4");
  EXPECT_EQ(text.value(0, "d").str(), "20240115");
}

TEST_F(EngineTest, TextDatesReadAsDatesAndOrderedAsText) {
  makeTable(dir.path(), "VENTAS", {{"NUMFAC", 'C', 8}, {"FECHVAL", 'C', 10}},
            {{"A", "15/01/2024"}, {"B", "01/02/2024"}, {"C", "10/02/2024"}, {"D", "31/12/2023"}, {"E", "bad"}});
  makeTable(dir.path(), "DETVENTA", {{"NUMFAC", 'C', 8}, {"CODIGO", 'C', 10}},
            {{"A", " 999 "}, {"A", "999"}, {"B", "9990"}, {"C", "  999"}, {"D", "999"}, {"E", "999"}});
  auto c = engine.query(
      "SELECT v.fechval, v.numfac FROM ventas v WHERE ctod(v.fechval) BETWEEN ?1 AND ?2 AND EXISTS "
      "(SELECT 1 FROM detventa d WHERE d.numfac = v.numfac AND teq(d.codigo, '999')) "
      "GROUP BY v.numfac ORDER BY v.fechval",
      {Value(ymd(2024, 1, 15)), Value(ymd(2024, 2, 10))});
  EXPECT_EQ(column(c, "numfac"), (Strings{"C", "A"}));  // "10/02" sorts before "15/01"
  auto d = engine.query("SELECT ctod(fechval) AS d FROM ventas ORDER BY numfac");
  EXPECT_EQ(d.columns()[0].type, 'D');
  EXPECT_EQ(d.value(0, "d").date(), ymd(2024, 1, 15));
  EXPECT_EQ(d.value(3, "d").date(), ymd(2023, 12, 31));
  EXPECT_TRUE(d.value(4, "d").date().empty());  // "bad" is no date
  auto e = engine.query("SELECT ctod('29/02/2024') AS a, ctod('30/02/2024') AS b, ctod(' 5/3/2024') AS c");
  EXPECT_EQ(e.value(0, "a").date(), ymd(2024, 2, 29));
  EXPECT_TRUE(e.value(0, "b").isNull());
  EXPECT_EQ(e.value(0, "c").date(), ymd(2024, 3, 5));
}

TEST_F(EngineTest, XbaseCompareOverTheShorterText) {
  struct Case { const char* typed; Strings facturas; };
  const Case cases[] = {
      {"00000002", {"00000002"}},
      {"0000000", {"00000001", "00000002", "00000003", "00000005"}},
      {"", {"00000001", "00000002", "00000003", "00000005", "O0000004"}},
      {"000000011", {"00000001"}},  // the stored text is the shorter one here
      {"X", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    auto c = engine.query("SELECT factura FROM pedidos WHERE xeq(factura, ?1) ORDER BY factura", {Value(k.typed)});
    EXPECT_EQ(column(c, "factura"), k.facturas);
  }
  auto cmp = engine.query("SELECT xcmp('ABC', 'AB') AS a, xcmp('ABD', 'ABC') AS b, xcmp('AB', 'AC') AS c, "
                          "teq('  999 ', '999') AS d, xeq(NULL, 'A') AS e");
  EXPECT_EQ(cmp.value(0, "a").num(), 0);
  EXPECT_EQ(cmp.value(0, "b").num(), 1);
  EXPECT_EQ(cmp.value(0, "c").num(), -1);
  EXPECT_EQ(cmp.value(0, "d").num(), 1);
  EXPECT_TRUE(cmp.value(0, "e").isNull());
}

TEST_F(EngineTest, SeesRowsAnotherProcessAppendedJustBefore) {
  auto before = engine.query("SELECT count(*) AS n FROM pedidos");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int rc = 0;
    try {
      auto t = xbase::Table::open(dir.path() / "PEDIDOS.dbf");
      t->append({{"FACTURA", Value("00000099")}, {"FECHA", Value(ymd(2024, 1, 11))}});
    } catch (...) {
      rc = 1;
    }
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto after = engine.query("SELECT count(*) AS n FROM pedidos");
  EXPECT_EQ(after.value(0, 0).num(), before.value(0, 0).num() + 1);
  auto joined = engine.query(
      "SELECT p.factura FROM pedidos p WHERE p.fecha = ?1", {Value(ymd(2024, 1, 11))});
  EXPECT_EQ(column(joined, "factura"), Strings{"00000099"});
}

TEST_F(EngineTest, IntoTableWritesAFreeTableTheEngineReadsBack) {
  querytest::TempFolder tmp;
  const std::string sql =
      "SELECT d.codigo, d.desprod, round(sum(d.porentrega * d.factor), 2) AS cantpend, p.fecha, "
      "count(*) AS lineas FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
      "WHERE p.fecha >= ?1 GROUP BY d.codigo ORDER BY d.codigo";
  xbase::Table& t = engine.intoTable(sql, {Value(ymd(2024, 1, 1))}, tmp.path(), "WK123456");
  EXPECT_EQ(ws.find("wk123456"), &t);
  struct Want { const char* name; char type; int length, decimals; };
  const Want want[] = {{"CODIGO", 'C', 10, 0}, {"DESPROD", 'C', 50, 0}, {"CANTPEND", 'N', 10, 2},
                       {"FECHA", 'D', 8, 0}, {"LINEAS", 'N', 10, 0}};
  ASSERT_EQ(t.fields().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(t.fields()[i].name, want[i].name);
    EXPECT_EQ(t.fields()[i].type, want[i].type);
    EXPECT_EQ(t.fields()[i].length, want[i].length);
    EXPECT_EQ(t.fields()[i].decimals, want[i].decimals);
  }
  auto check = xbase::Table::open(tmp.path() / "WK123456.dbf");
  check->goTop();
  EXPECT_EQ(check->get("CODIGO").str().substr(0, 2), "P1");
  EXPECT_DOUBLE_EQ(check->get("CANTPEND").num(), 1.0);
  EXPECT_EQ(check->get("FECHA").date().jd != 0, true);
  EXPECT_EQ(check->count(), 3u);

  // The same work table written again replaces the first result.
  engine.intoTable("SELECT codigo FROM dpedidos WHERE factura = ?1", {Value("00000003")}, tmp.path(), "WK123456");
  auto again = xbase::Table::open(tmp.path() / "WK123456.dbf");
  EXPECT_EQ(again->fields().size(), 1u);
  EXPECT_EQ(again->count(), 2u);
}

TEST_F(EngineTest, NamesResolveToTheOpenTableThenTheDefaultFolder) {
  querytest::TempFolder central;
  makeTable(central.path(), "PRODUCTO", {{"CODIGO", 'C', 10}, {"DESCRIP", 'C', 30}}, {{"C1", "CENTRAL"}, {"C2", "CENTRAL 2"}});
  makeTable(dir.path(), "producto", {{"CODIGO", 'C', 10}, {"DESCRIP", 'C', 30}}, {{"L1", "LOCAL"}, {"L2", "LOCAL 2"}});
  auto local = engine.query("SELECT descrip FROM Producto ORDER BY 1");
  EXPECT_EQ(column(local, "descrip"), (Strings{"LOCAL", "LOCAL 2"}));

  xbase::Table& open = ws.open(central.path() / "PRODUCTO.dbf");
  open.go(2);
  auto c = engine.query("SELECT descrip FROM PRODUCTO ORDER BY codigo");
  EXPECT_EQ(column(c, "descrip"), (Strings{"CENTRAL", "CENTRAL 2"}));
  EXPECT_EQ(open.recno(), 2u);  // the window's table did not move
}

TEST_F(EngineTest, BadQueriesGiveClearErrors) {
  struct Case { const char* sql; size_t params; int code; const char* words; };
  const Case cases[] = {
      {"SELEC * FROM pedidos", 0, xbase::kSyntaxError, "syntax error"},
      {"SELECT nada FROM pedidos", 0, xbase::kSyntaxError, "no such column: nada"},
      {"SELECT * FROM nosuch", 0, xbase::kFileNotFound, "nosuch"},
      {"SELECT * FROM pedidos WHERE factura = ?1", 0, xbase::kInvalidArgument, "1 parameters, 0 given"},
      {"DELETE FROM pedidos", 0, xbase::kSyntaxError, ""},
      {"SELECT 1; SELECT 2", 0, xbase::kSyntaxError, "one query"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    try {
      engine.query(k.sql, query::Params(k.params));
      ADD_FAILURE() << "no error";
    } catch (const xbase::Error& e) {
      EXPECT_EQ(e.code(), k.code) << e.what();
      EXPECT_NE(std::string(e.what()).find(k.words), std::string::npos) << e.what();
    }
  }
  // The engine stays usable after an error.
  EXPECT_EQ(engine.query("SELECT count(*) FROM pedidos").value(0, 0).num(), 5);
}

}  // namespace

namespace {

TEST_F(EngineTest, CursorsAreReadByLaterQueries) {
  engine.select("curdventas1", "SELECT codigo, desprod, porentrega, factura FROM dpedidos WHERE porentrega > ?1",
                {Value(0)});
  auto lines = engine.select("curdetvta", "SELECT codigo, desprod, porentrega FROM curdventas1 WHERE factura = ?1",
                             {Value("00000001")});
  EXPECT_EQ(column(*lines, "codigo"), (Strings{"P1", "P2"}));
  EXPECT_EQ(lines->columns()[2].type, 'N');
  EXPECT_EQ(lines->columns()[2].decimals, 2);
  // A cursor shadows a table of the same name; closed, the name is the table's again.
  engine.select("pedidos", "SELECT 'X' AS factura");
  EXPECT_EQ(column(engine.query("SELECT factura FROM pedidos"), "factura"), Strings{"X"});
  engine.closeCursor("pedidos");
  EXPECT_EQ(engine.query("SELECT count(*) FROM pedidos").value(0, 0).num(), 5);
}

}  // namespace

namespace {

// Fields as another program may have written them: queries read them as the
// table engine does.
TEST_F(EngineTest, FieldTextsReadAsTheTableEngineReadsThem) {
  struct Case { const char* cant; const char* num; const char* fecha; const char* nombre; };
  const Case cases[] = {
      {"      1.50", "    12", "20240229", "ACME        "},
      {"     -2.25", "    -7", "20230229", "  CON BLANCO"},
      {"      +3.1", "  +0.0", "00000000", "SIN FIN     "},
      {"       .5 ", "1e3   ", "        ", "            "},
      {"**********", "******", "2024 1 1", "            "},
      {"   -0.00  ", "   -0 ", "99991231", "1234567890ab"},
      {" 1 2      ", "123456", "00010101", "a           "},
      {"1234567.89", "  1.5 ", "20241301", "\xC1RBOL       "},
      {"12345678901234567890", "      ", "20240431", "Z           "},
      {"         1", "     1", "20240101", "AB\0CD       "},  // a NUL inside the text stays in it
      {"         2", "     2", "20240102", "\xC1\0BC        "},
      {"         3", "     3", "20240103", "ABCDEF\0GHIJK"},  // past the first eight bytes
      {"         4", "     4", "20240104", "ABCDEFGHI\xC1  "},  // in the bytes after the last whole word
      {"         5", "     5", "20240105", "ABCDEFGHI\0J "},
  };
  std::vector<querytest::Row> blanks(std::size(cases));
  makeTable(dir.path(), "RAROS", {{"CANT", 'N', 20, 2}, {"NUM", 'N', 6}, {"FECHA", 'D', 8}, {"NOMBRE", 'C', 12}},
            blanks);
  {
    std::fstream f(dir.path() / "RAROS.dbf", std::ios::in | std::ios::out | std::ios::binary);
    unsigned char h[12];
    f.read(reinterpret_cast<char*>(h), sizeof h);
    size_t headerLength = h[8] | (h[9] << 8), recordLength = h[10] | (h[11] << 8);
    for (size_t r = 0; r < std::size(cases); ++r) {
      std::string cant = cases[r].cant;
      cant.resize(20, ' ');
      f.seekp(std::streamoff(headerLength + r * recordLength + 1));
      f << cant << cases[r].num << cases[r].fecha;
      f.write(cases[r].nombre, 12);
    }
  }
  auto c = engine.query("SELECT cant, num, fecha, nombre, cant * 1 AS c1, num * 1 AS n1 FROM raros ORDER BY _recno");
  auto t = xbase::Table::open(dir.path() / "RAROS.dbf");
  ASSERT_EQ(c.rowCount(), std::size(cases));
  for (size_t r = 0; r < std::size(cases); ++r) {
    SCOPED_TRACE(cases[r].cant);
    ASSERT_TRUE(t->go(uint32_t(r + 1)));
    EXPECT_EQ(c.value(r, "c1").num(), t->get("CANT").num());
    EXPECT_EQ(std::signbit(c.value(r, "cant").num()), std::signbit(t->get("CANT").num()));
    EXPECT_EQ(c.value(r, "n1").num(), t->get("NUM").num());
    EXPECT_EQ(c.value(r, "fecha").date().jd, t->get("FECHA").date().jd);
    std::string name = t->get("NOMBRE").str();
    EXPECT_EQ(c.value(r, "nombre").toString(), name.substr(0, name.find_last_not_of(' ') + 1));
  }
}

TEST_F(EngineTest, RecordNumbersGiveTheStoredOrder) {
  auto c = engine.query("SELECT _recno, factura FROM pedidos ORDER BY _recno");
  EXPECT_EQ(column(c, "_recno"), (Strings{"1", "2", "3", "4", "5"}));
  auto plan = engine.query("EXPLAIN QUERY PLAN SELECT factura FROM pedidos ORDER BY _recno");
  for (size_t r = 0; r < plan.rowCount(); ++r)
    EXPECT_EQ(plan.value(r, "detail").str().find("TEMP B-TREE"), std::string::npos);
  // The last row of each group in stored order, as a report that wants it asks for it.
  auto last = engine.query(
      "SELECT g.codigo, d.factura, g.n FROM (SELECT codigo, max(_recno) AS r, count(*) AS n FROM dpedidos "
      "GROUP BY codigo) g JOIN dpedidos d ON d._recno = g.r ORDER BY g.codigo");
  EXPECT_EQ(column(last, "factura"), (Strings{"00000002", "00000003", "00000002", "O0000004"}));
  EXPECT_EQ(column(last, "n"), (Strings{"2", "3", "1", "1"}));
  struct Case { const char* recno; Strings facturas; };
  const Case cases[] = {{"2", {"00000002"}}, {"2.5", {}}, {"0", {}}, {"99", {}}, {"x", {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.recno);
    EXPECT_EQ(column(engine.query("SELECT factura FROM pedidos WHERE _recno = ?1", {Value(k.recno)}), "factura"),
              k.facturas);
  }
}

// Rows a query fetches by record number (here after a join, as grouped
// reports fetch a group's columns) come from blocks read by its earlier
// lookups: 64-byte rows, 64 to a block, and a last block of 13 rows. Both
// ends of each block and of the file come back whole, a deleted row stays
// out, and the next query sees what another table object appended, changed
// and deleted since.
TEST_F(EngineTest, RowsFetchedByRecordNumberAreTheFilesAtEachQuery) {
  auto name = [](int r) { return "fila ñ" + std::to_string(r); };
  std::vector<querytest::Row> rows;
  for (int r = 1; r <= 205; ++r) rows.push_back({r, name(r)});
  makeTable(dir.path(), "FILAS", {{"N", 'N', 8}, {"NOMBRE", 'C', 55}}, rows);
  const int picked[] = {1, 64, 65, 128, 129, 192, 193, 205, 2, 63, 66, 100, 206, 127, 130, 204, 1};
  std::vector<querytest::Row> picks;
  for (int i = 0; i < int(std::size(picked)); ++i) picks.push_back({i + 1, picked[i]});
  makeTable(dir.path(), "PICKS", {{"SEQ", 'N', 4}, {"R", 'N', 8}}, picks);
  {
    auto t = xbase::Table::open(dir.path() / "FILAS.dbf");
    ASSERT_TRUE(t->go(100));
    t->markDeleted();
  }
  const std::string sql = "SELECT f.n, f.nombre FROM picks k JOIN filas f ON f._recno = k.r ORDER BY k.seq";
  auto plan = engine.query("EXPLAIN QUERY PLAN " + sql);
  Strings steps = column(plan, "detail");
  EXPECT_NE(std::find(steps.begin(), steps.end(), "SCAN f VIRTUAL TABLE INDEX 32:"), steps.end())
      << "f by record number";
  auto expected = [&](const std::set<int>& gone, const std::map<int, std::string>& changed) {
    Strings out;
    for (int r : picked)
      if (!gone.count(r)) out.push_back(changed.count(r) ? changed.at(r) : name(r));
    return out;
  };
  auto names = [&](const query::Cursor& c) {
    Strings out;
    for (size_t r = 0; r < c.rowCount(); ++r) {
      std::string n = c.value(r, "nombre").str();
      out.push_back(n.erase(n.find_last_not_of(' ') + 1));
    }
    return out;
  };
  auto first = engine.query(sql);
  EXPECT_EQ(names(first), expected({100, 206}, {}));
  {
    auto t = xbase::Table::open(dir.path() / "FILAS.dbf");
    t->append({{"N", Value(206)}, {"NOMBRE", Value(name(206))}});
    ASSERT_TRUE(t->go(64));
    t->set("NOMBRE", Value("fila ñ cambiada"));
    ASSERT_TRUE(t->go(65));
    t->markDeleted();
  }
  auto second = engine.query(sql);
  EXPECT_EQ(names(second), expected({100, 65}, {{64, "fila ñ cambiada"}}));
}

}  // namespace
