// The layouts of pending material: each reads, runs over the columns its window
// feeds it and shows every one of them and every hand-over value it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "report/engine.h"
#include "reports/pending_support.h"

namespace {

using xbase::Date;
using xbase::Value;

// Distinct values a page can be searched for: a text names its column.
Value cell(const std::string& col, int i) {
  if (col == "fecha") return Date::fromYmd(2010, 3, 10 + i);
  if (col == "numcli") return 700 + i;
  if (col == "linea") return 40 + i;
  static const std::vector<std::string> quantities = {"cantent", "cantpend", "cantidad", "porentrega"};
  for (size_t q = 0; q < quantities.size(); ++q)
    if (col == quantities[q]) return 1000 * double(q + 1) + i + 0.25;
  std::string s = col + "-" + std::to_string(i);
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

std::string shown(const Value& v) {
  if (v.type() == xbase::Type::Date) return v.date().dmy();
  if (v.type() == xbase::Type::Numeric && v.num() != double(int64_t(v.num()))) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v.num());
    std::string s = b;
    if (v.num() >= 1000) s.insert(s.size() - 6, ",");
    return s;
  }
  return v.toString();
}

TEST(PendingLayouts, EachShowsEveryColumnAndHandOverValue) {
  struct Case {
    const char* name;
    const char* alias;
    std::vector<std::string> columns;
    std::vector<std::string> shownVars;
  };
  const std::vector<std::string> summary = {"codigo",   "desprod", "cantent", "cantpend", "unimin", "unidad",
                                            "cantidad", "factura", "fecha",   "numcli",   "nombre", "direccion"};
  const Case cases[] = {
      {"rpmatpend1", "curresu", summary, {"01/03/2010 al 20/03/2010"}},
      {"rpprodxentr", "curresu2", summary, {"01/03/2010 al 20/03/2010"}},
      {"rpmatpend2",
       "curresu2",
       {"fecha", "factura", "porentrega", "unidad", "numcli", "nombre"},
       {"001-000001", "CEMENTO GRIS", "01/03/2010 al 20/03/2010"}},
      {"rpmatpend3",
       "curresu3",
       {"fecha", "factura", "codigo", "desprod", "porentrega", "unidad"},
       {"321", "ANA ROJAS", "01/03/2010 al 20/03/2010"}},
      {"rpmatpend4",
       "curresu",
       {"fecha", "factura", "numcli", "nombre", "direccion"},
       {"01/03/2010 al 20/03/2010"}},
      {"rpmatpend5",
       "curresu3",
       {"codigo", "desprod", "cantent", "cantpend", "unidad", "linea"},
       {"00001234", "BETO SOTO"}},
  };
  report::RunInput input;
  input.globals = {{"empresa_", "DISTRIBUIDORA LA ESPERANZA"}, {"usuario", "OPERADOR"},
                   {"vt_fecha1", Date::fromYmd(2010, 3, 1)},    {"vt_fecha2", Date::fromYmd(2010, 3, 20)},
                   {"vt_codigo", "001-000001"},                {"vt_descrip", "CEMENTO GRIS"},
                   {"vt_numcli", 321},                         {"vt_nomcli", "ANA ROJAS"},
                   {"vp_facped", "00001234"},                  {"vp_nomcliente", "BETO SOTO"}};
  const std::filesystem::path layouts = std::filesystem::path(VORENTIA_SOURCE_DIR) / "layouts";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report::MemorySource rows(c.alias, c.columns);
    for (int i = 0; i < 2; ++i) {
      std::vector<Value> row;
      for (const std::string& col : c.columns) row.push_back(cell(col, i));
      rows.add(row);
    }
    const report::Document doc = report::run(layouts, c.name, rows, input);
    EXPECT_EQ(doc.name, c.name);
    ASSERT_EQ(doc.pages.size(), 1u);
    std::vector<std::string> texts;
    for (const report::PlacedText& t : doc.pages[0].texts) texts.push_back(t.text);
    const auto has = [&](const std::string& t) {
      return std::any_of(texts.begin(), texts.end(), [&](const std::string& x) { return x.find(t) != std::string::npos; });
    };
    for (const std::string& col : c.columns)
      for (int i = 0; i < 2; ++i) EXPECT_TRUE(has(shown(cell(col, i)))) << col << " " << shown(cell(col, i));
    for (const std::string& v : c.shownVars) EXPECT_TRUE(has(v)) << v;
    EXPECT_TRUE(has("DISTRIBUIDORA LA ESPERANZA"));
  }
}

// The detailed printout closes each product with its delivered and pending
// sums, and a product that fits on a page is not split from its footer.
TEST(PendingLayouts, TheDetailedPrintoutTotalsEachProductOnItsPage) {
  const std::vector<std::string> columns = {"codigo", "desprod", "cantent", "cantpend", "unimin", "unidad",
                                            "cantidad", "factura", "fecha",   "numcli",   "nombre", "direccion"};
  report::MemorySource rows("curresu2", columns);
  struct Product {
    std::string code;
    int lines;
  };
  // 20 lines fill most of the first page; the next 25 fit on a page of their own only.
  const Product products[] = {{"001-000001", 20}, {"002-000007", 25}, {"003-000002", 3}};
  for (const Product& p : products)
    for (int i = 0; i < p.lines; ++i)
      rows.add({Value(p.code), Value("PRODUCTO ÑANDÚ " + p.code), Value(1.5), Value(i + 0.25), Value("UNIDAD"),
                Value("UNIDAD"), Value(i + 1.75), Value("00001234"), Value(Date::fromYmd(2010, 3, 10)), Value(1),
                Value("CLIENTE"), Value("CALLE")});
  report::RunInput input;
  input.globals = {{"empresa_", "DISTRIBUIDORA"}, {"usuario", "OPERADOR"},
                   {"vt_fecha1", Date::fromYmd(2010, 3, 1)}, {"vt_fecha2", Date::fromYmd(2010, 3, 20)}};
  const report::Document doc =
      report::run(std::filesystem::path(VORENTIA_SOURCE_DIR) / "layouts", "rpprodxentr", rows, input);
  for (const Product& p : products) {
    SCOPED_TRACE(p.code);
    std::vector<size_t> header, footer;
    std::vector<std::string> after;  // the texts that follow the footer's caption
    for (size_t pg = 0; pg < doc.pages.size(); ++pg) {
      const auto& texts = doc.pages[pg].texts;
      for (size_t t = 0; t < texts.size(); ++t) {
        if (texts[t].text == p.code) header.push_back(pg);
        if (texts[t].text == "Total " + p.code + ":") {
          footer.push_back(pg);
          for (size_t k = t + 1; k < texts.size() && k < t + 3; ++k) after.push_back(texts[k].text);
        }
      }
    }
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(header, footer) << "the product on one page with its footer";
    double pending = 0;
    for (int i = 0; i < p.lines; ++i) pending += i + 0.25;
    char sums[2][32];
    std::snprintf(sums[0], sizeof sums[0], "%.2f", 1.5 * p.lines);
    std::snprintf(sums[1], sizeof sums[1], "%.2f", pending);
    EXPECT_EQ(after, (std::vector<std::string>{sums[0], sums[1]}));
  }
}

}  // namespace
