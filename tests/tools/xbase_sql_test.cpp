// xbase sql: a query over the tables of a folder, printed as CSV.
#include <gtest/gtest.h>

#include "tools/tool_support.h"
#include "xbase/table.h"
#include "xbase/xbase_support.h"

using xbase_test::run;
using xbase_test::TempDir;

namespace {


std::string sql(const std::string& args, int* status) {
  return run(tooltest::toolPath() + " sql " + args + " 2>&1", status);
}

class XbaseSql : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = xbase::Table::create(dir / "Pedidos.DBF", {{"FACTURA", 'C', 8}, {"FECHA", 'D', 8}, {"TOTAL", 'N', 10, 2},
                                                        {"NOMBRE", 'C', 20}, {"OK", 'L', 1}});
    t->append({{"FACTURA", xbase::Value("00000001")}, {"FECHA", xbase::Value(xbase::Date::fromYmd(2024, 1, 31))},
               {"TOTAL", xbase::Value(12.5)}, {"NOMBRE", xbase::Value("Muñoz, Ana")}, {"OK", xbase::Value(true)}});
    t->append({{"FACTURA", xbase::Value("00000002")}, {"TOTAL", xbase::Value(-3)}, {"NOMBRE", xbase::Value("B")}});
    t->append({{"FACTURA", xbase::Value("00000003")}, {"NOMBRE", xbase::Value("gone")}});
    t->go(3);
    t->markDeleted();
  }
  TempDir dir;
};

TEST_F(XbaseSql, PrintsTheResultAsCsv) {
  int st = -1;
  std::string out = sql(dir.path().string() + " \"SELECT factura, fecha, total, nombre, ok, total * 2 AS dos FROM pedidos "
                                       "WHERE factura >= ?1 ORDER BY factura\" 00000001",
                        &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(out,
            "FACTURA,FECHA,TOTAL,NOMBRE,OK,dos\n"
            "00000001,2024-01-31,12.50,\"Muñoz, Ana\",T,25.00\n"
            "00000002,,-3.00,B,F,-6.00\n");
}

TEST_F(XbaseSql, BadQueriesFailWithTheirMessage) {
  struct Case { std::string args, says; };
  const Case cases[] = {
      {"\"SELEC 1\"", "syntax error"},
      {"\"SELECT nada FROM pedidos\"", "no such column: nada"},
      {"\"SELECT * FROM nosuch\"", "nosuch"},
      {"\"SELECT * FROM pedidos WHERE factura = ?1\"", "1 parameters, 0 given"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    int st = 0;
    std::string out = sql(dir.path().string() + " " + k.args, &st);
    EXPECT_NE(st, 0);
    EXPECT_NE(out.find(k.says), std::string::npos) << out;
  }
}

}  // namespace
