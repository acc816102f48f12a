#include "query/cursor.h"

#include <gtest/gtest.h>

#include "xbase/error.h"

namespace {

using query::Column;
using query::Cursor;
using xbase::Value;

Cursor orders(Cursor::Mode mode) {
  Cursor c("curmoped", {{"factura", 'C', 8, 0}, {"numcli", 'N', 8, 0}, {"fecha", 'D', 8, 0}}, mode);
  for (int i = 1; i <= 5; ++i)
    c.appendRow({Value("F" + std::to_string(i)), Value(i * 10), Value(xbase::Date::fromYmd(2024, 1, i))});
  c.goTop();
  return c;
}

std::vector<std::string> walk(Cursor& c) {
  std::vector<std::string> seen;
  for (c.goTop(); !c.eof(); c.skip()) seen.push_back(c.get("FACTURA").str());
  return seen;
}

TEST(Cursor, NavigatesLikeATable) {
  Cursor c = orders(Cursor::Mode::ReadOnly);
  EXPECT_EQ(c.columnIndex("NumCli"), 1);
  EXPECT_EQ(c.columnIndex("nope"), -1);
  EXPECT_EQ(walk(c), (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5"}));
  EXPECT_TRUE(c.eof());
  EXPECT_EQ(c.recno(), 6u);
  // At EOF every column reads as the empty value of its type.
  EXPECT_EQ(c.get("factura"), Value(""));
  EXPECT_EQ(c.get("numcli"), Value(0));
  EXPECT_TRUE(c.get("fecha").date().empty());

  c.skip(-1);
  EXPECT_EQ(c.get("factura").str(), "F5");
  c.skip(-10);
  EXPECT_TRUE(c.bof());
  EXPECT_EQ(c.get("factura").str(), "F1");
  EXPECT_TRUE(c.go(3));
  EXPECT_EQ(c.get(1).num(), 30);
  EXPECT_FALSE(c.go(9));
  EXPECT_TRUE(c.eof());
  EXPECT_THROW(c.get("nope"), xbase::Error);
}

TEST(Cursor, FilterHidesRowsFromNavigationOnly) {
  Cursor c = orders(Cursor::Mode::ReadOnly);
  int col = c.columnIndex("numcli");
  c.setFilter([col](const Cursor& cur, size_t row) { return int(cur.value(row, col).num()) % 20 != 0; });
  EXPECT_EQ(walk(c), (std::vector<std::string>{"F1", "F3", "F5"}));
  EXPECT_EQ(c.count(), 3u);
  EXPECT_EQ(c.rowCount(), 5u);
  EXPECT_FALSE(c.go(2));
  c.goBottom();
  EXPECT_EQ(c.get("factura").str(), "F5");
  c.skip(-1);
  EXPECT_EQ(c.get("factura").str(), "F3");
  c.setFilter([](const Cursor&, size_t) { return false; });
  c.goTop();
  EXPECT_TRUE(c.eof() && c.bof());
  c.setFilter(nullptr);
  EXPECT_EQ(c.count(), 5u);
}

TEST(Cursor, EditableCursorChangesAndRemovesRows) {
  Cursor c = orders(Cursor::Mode::Editable);
  // Removing while walking, as a window drops the orders that have a delivery.
  for (c.goTop(); !c.eof();) {
    if (c.get("numcli").num() == 20 || c.get("numcli").num() == 30)
      c.remove();
    else
      c.skip();
  }
  EXPECT_EQ(walk(c), (std::vector<std::string>{"F1", "F4", "F5"}));
  c.goBottom();
  c.remove();
  EXPECT_TRUE(c.eof());
  c.goTop();
  c.set("numcli", Value(99));
  EXPECT_EQ(c.value(0, "numcli").num(), 99);
  EXPECT_THROW(c.set("numcli", Value("text")), xbase::Error);
  EXPECT_EQ(c.rowCount(), 2u);
}

TEST(Cursor, RemoveWhereTakesOutManyRowsInOnePassFilteredOrNot) {
  Cursor c = orders(Cursor::Mode::Editable);
  c.setFilter([](const Cursor& k, size_t row) { return k.value(row, "factura").str() != "F1"; });
  std::vector<std::string> seen;
  c.removeWhere([&](size_t row) {
    seen.push_back(c.value(row, "factura").str());
    return c.value(row, "numcli").num() == 20 || c.value(row, "numcli").num() == 30;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5"}));  // each row once, as it stood
  EXPECT_EQ(c.rowCount(), 3u);
  EXPECT_EQ(c.value(0, "factura").str(), "F1");  // filtered out, kept
  EXPECT_EQ(c.get("factura").str(), "F4");       // at the top of what the filter lets through
  EXPECT_EQ(walk(c), (std::vector<std::string>{"F4", "F5"}));
}

TEST(Cursor, ReadOnlyCursorRefusesWrites) {
  Cursor c = orders(Cursor::Mode::ReadOnly);
  EXPECT_THROW(c.set("numcli", Value(1)), xbase::Error);
  EXPECT_THROW(c.remove(), xbase::Error);
  EXPECT_THROW(c.removeWhere([](size_t) { return true; }), xbase::Error);
  EXPECT_EQ(c.rowCount(), 5u);
  EXPECT_EQ(c.get("numcli").num(), 10);
}

TEST(Cursor, FreeTableFieldsKeepTypesAndWidths) {
  std::vector<Column> cols = {{"codigo", 'C', 10, 0},        {"cantpend", 'N', 12, 2}, {"fecha", 'D', 8, 0},
                              {"ok", 'L', 1, 0},              {"notes", 'M', 4, 0},     {"long_text", 'C', 300, 0},
                              {"a_very_long_name", 'C', 5, 0}, {"a_very_long_other", 'C', 5, 0},
                              {"round(x, 2)", 'N', 10, 2},    {"when", 'T', 8, 0}};
  auto specs = query::fieldSpecs(cols);
  struct Want { const char* name; char type; int length, decimals; };
  const Want want[] = {{"CODIGO", 'C', 10, 0},     {"CANTPEND", 'N', 12, 2}, {"FECHA", 'D', 8, 0},
                       {"OK", 'L', 1, 0},          {"NOTES", 'M', 4, 0},     {"LONG_TEXT", 'M', 4, 0},
                       {"A_VERY_LON", 'C', 5, 0}, {"A_VERY_L_2", 'C', 5, 0}, {"ROUND_X__2", 'N', 10, 2},
                       {"WHEN", 'T', 8, 0}};
  ASSERT_EQ(specs.size(), std::size(want));
  for (size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(specs[i].name, want[i].name);
    EXPECT_EQ(specs[i].type, want[i].type);
    EXPECT_EQ(specs[i].length, want[i].length);
    EXPECT_EQ(specs[i].decimals, want[i].decimals);
  }
}

}  // namespace
