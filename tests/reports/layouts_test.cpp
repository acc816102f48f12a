// The layouts of the deliveries-by-distributor queries: each reads every
// column of its work table and every header variable, groups as its rows are
// ordered, and totals the quantities.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "report/layout.h"
#include "report/output.h"
#include "reports_support.h"

namespace {

using xbase::Date;
using xbase::Value;

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

TEST(DeliveredLayouts, ShowEveryColumnHeaderVariableAndTotal) {
  const std::vector<std::string> summary = {"entregado", "numcli", "nombre", "codigo", "descrip"};
  const std::vector<std::string> detail = {"factura", "fecha", "codigo", "cantidad", "numcli", "nombre", "descrip"};
  struct Case {
    const char* name;
    const std::vector<std::string>* columns;
    bool filters;  // vr_prod and vr_dist
    std::string groupedBy;
  };
  const Case cases[] = {
      {"RPVentC2", &summary, true, "NOMBRE"}, {"RPVentP2", &summary, true, "DESCRIP"},
      {"RPVentaC", &detail, true, "NUMCLI"},  {"RPVentaP", &detail, true, "CODIGO"},
      {"RPVenta2", &detail, false, "FECHA"},
  };
  const std::filesystem::path folder = std::filesystem::path(VORENTIA_SOURCE_DIR) / "layouts";
  const std::filesystem::path out = std::filesystem::path(VORENTIA_BINARY_DIR) / "reports_layouts";
  std::filesystem::create_directories(out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report::Layout layout = report::Layout::load(report::findLayout(folder, c.name));
    std::set<std::string> names;
    for (const report::Group& g : layout.groups)
      for (const std::string& n : g.expr.names()) names.insert(n);
    for (const report::Band& b : layout.bands)
      for (const report::Item& it : b.items)
        if (it.expr)
          for (const std::string& n : it.expr->names()) names.insert(n);
    for (const std::string& col : *c.columns) EXPECT_TRUE(names.count(upper(col))) << col;
    ASSERT_EQ(layout.groups.size(), 1u);
    EXPECT_EQ(layout.groups[0].expr.names(), std::vector<std::string>{c.groupedBy});

    // Two groups of two rows, quantities 1.25, 2.50, 4.00 and 6.00.
    report::MemorySource src("W1234567", *c.columns);
    for (int i = 0; i < 4; ++i) {
      std::vector<Value> row;
      for (const std::string& col : *c.columns) {
        const int g = i / 2;
        if (col == "entregado" || col == "cantidad") row.emplace_back(std::vector<double>{1.25, 2.5, 4, 6}[size_t(i)]);
        else if (col == "numcli") row.emplace_back(100 + g);
        else if (col == "fecha") row.emplace_back(Date::fromYmd(2010, 5, 3 + g));
        else if (col == upper(c.groupedBy) || upper(col) == c.groupedBy) row.emplace_back(upper(col) + "-G" + std::to_string(g));
        else row.emplace_back(upper(col) + "-" + std::to_string(i));
      }
      src.add(row);
    }
    report::RunInput in;
    in.header = {{"vr_fech1", Date::fromYmd(2010, 5, 1)}, {"vr_fech2", Date::fromYmd(2010, 5, 31)}};
    if (c.filters) {
      in.header["vr_prod"] = Value("");
      in.header["vr_dist"] = Value("FERRETERIA SOL");
    }
    in.globals = {{"empresa_", Value("DISTRIBUIDORA LA ESPERANZA")}, {"usuario", Value("ADMIN")}};
    const report::Document doc = report::run(folder, c.name, src, in);
    ASSERT_EQ(doc.pages.size(), 1u);
    auto has = [&doc](const std::string& t) {
      for (const report::PlacedText& p : doc.pages[0].texts)
        if (p.text == t) return true;
      return false;
    };
    EXPECT_TRUE(has("del 01/05/2010 al 31/05/2010"));
    if (c.filters) {
      EXPECT_TRUE(has("Cliente/Distribuidor: FERRETERIA SOL"));
      EXPECT_TRUE(has("Producto: TODOS"));
    }
    for (const char* q : {"1.25", "2.50", "4.00", "6.00"}) EXPECT_TRUE(has(q)) << q;
    EXPECT_TRUE(has("3.75"));   // the first group's total
    EXPECT_TRUE(has("10.00"));  // the second's
    EXPECT_TRUE(has("13.75"));  // the report's
    EXPECT_TRUE(has("DISTRIBUIDORA LA ESPERANZA"));
    EXPECT_TRUE(has("Página 1 de 1"));
    const std::string pdf = (out / (std::string(c.name) + ".pdf")).string();
    report::writePdf(doc, QString::fromStdString(pdf));
    // A picture of the page for review, where the tool is installed.
    const std::string png = "pdftoppm -png -r 80 -f 1 -l 1 '" + pdf + "' '" + (out / c.name).string() + "' 2>/dev/null";
    [[maybe_unused]] const int rc = std::system(png.c_str());
  }
}

}  // namespace
