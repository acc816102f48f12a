// The shipped layouts: each parses, runs over the columns its window feeds it,
// and shows every column and header variable.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <set>

#include "report/output.h"
#include "report/report_support.h"

namespace report {
namespace {

using xbase::Date;
using xbase::Value;

const std::vector<std::string> kMentrega = {
    "nument",   "numfac",     "fecha",     "hora",      "recibido", "e_original", "e_copia1", "e_copia2",
    "r_original", "r_copia1", "r_copia2",  "clientret", "conductor", "vehiculo", "ayudante",  "entregara",
    "ent_tel",  "usuario",    "garita",    "numrecibo", "f_recibido", "user_doc", "observa"};
const std::vector<std::string> kSinDocumentos = {"nument",    "fecha",   "numfac",   "nomcli",     "dircli", "nomconduc",
                                                 "nomvehi",   "ayudante", "f_recibido", "userreg", "garita"};
const std::vector<std::string> kPorChoferVehiculo = {"nument",  "fecha",    "numfac",     "nomcli",  "dircli",
                                                     "nomconduc", "conductor", "nomvehi", "vehiculo", "ayudante",
                                                     "f_recibido", "nomuser", "garita"};

const std::set<std::string> kNumeric = {"nument",    "e_original", "e_copia1",  "e_copia2", "r_original", "r_copia1",
                                        "r_copia2",  "clientret",  "conductor", "vehiculo", "garita"};

// Row i of a source: texts name their column, so each can be found on the page.
Value cell(const std::string& col, int i, const std::string& group) {
  if (col == "fecha") return Date::fromYmd(2010, 3, 10 + i);
  if (col == "f_recibido") return i == 1 ? Value(xbase::DateTime{}) : Value(xbase::DateTime{Date::fromYmd(2010, 3, 20).jd, 15 * 3600000});
  if (col == "nomconduc" && group == "nomconduc") return i < 2 ? "ANA ROJAS" : "LUIS SOTO";
  if (col == "nomvehi" && group == "nomvehi") return i < 2 ? "CAMION 1" : "PICKUP 2";
  if (col == "conductor") return 400 + i;
  if (col == "vehiculo") return 700 + i;
  if (col == "garita") return 2;
  if (col == "nument") return 9000 + i;
  if (kNumeric.count(col)) return i % 2;
  std::string s = col + "-" + std::to_string(i);
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

void collectNames(const xbase::Expression& e, std::set<std::string>& out) {
  for (const std::string& n : e.names()) out.insert(n);
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

TEST(ShippedLayouts, EachShowsEveryColumnAndHeaderVariable) {
  test::ensureApp();
  struct Case {
    const char* name;  // as the window asks for it
    const char* alias;
    const std::vector<std::string>* columns;
    std::vector<std::string> header;
    std::string groupedBy;  // the name the rows are ordered by, if any
  };
  const Case cases[] = {
      {"RPDIARIO", "curEnt", &kMentrega, {"vr_desde", "vr_hasta", "vp_nomgarita"}, ""},
      {"rpenttodas", "curEnt", &kSinDocumentos, {"vr_desde", "vr_hasta", "vp_nomgarita"}, ""},
      {"rpentxchofer", "curenttod", &kPorChoferVehiculo, {"vr_desde", "vr_hasta", "vp_nomgarita"}, "nomconduc"},
      {"rpentxvehiculo", "curentxvehi", &kPorChoferVehiculo, {"vr_desde", "vr_hasta", "vp_nomgarita"}, "nomvehi"},
      {"RPDETA", "curEnt", &kMentrega, {"VR_PEDIDO", "vr_desde", "vr_hasta", "vr_muestra"}, ""},
  };
  const Variables header = {{"vr_desde", Date::fromYmd(2010, 3, 1)}, {"vr_hasta", Date::fromYmd(2010, 3, 31)},
                            {"vp_nomgarita", "GARITA2 (Patio)"},     {"VR_PEDIDO", "00012345"},
                            {"vr_muestra", "DEL PERIODO:"}};
  const Variables globals = {{"empresa_", "DISTRIBUIDORA LA ESPERANZA"}, {"usuario", "OPERADOR"}};
  auto dir = test::scratchDir("shipped");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout = Layout::load(findLayout(test::layoutsDir(), c.name));
    EXPECT_EQ(upper(layout.name), upper(c.name));

    std::set<std::string> names;
    for (const Group& g : layout.groups) collectNames(g.expr, names);
    for (const Band& b : layout.bands)
      for (const Item& it : b.items)
        if (it.expr) collectNames(*it.expr, names);
    for (const std::string& col : *c.columns) EXPECT_TRUE(names.count(upper(col))) << "column " << col;
    for (const std::string& var : c.header) EXPECT_TRUE(names.count(upper(var))) << "variable " << var;
    if (!c.groupedBy.empty()) {
      ASSERT_EQ(layout.groups.size(), 1u);
      EXPECT_EQ(layout.groups[0].expr.names(), std::vector<std::string>{upper(c.groupedBy)});
    }

    MemorySource src(c.alias, *c.columns);
    for (int i = 0; i < 3; ++i) {
      std::vector<Value> row;
      for (const std::string& col : *c.columns) row.push_back(cell(col, i, c.groupedBy));
      src.add(row);
    }
    RunInput in;
    for (const std::string& v : c.header) in.header[v] = header.at(v);
    in.globals = globals;
    Document doc = run(test::layoutsDir(), c.name, src, in);
    ASSERT_EQ(doc.pages.size(), 1u);
    for (const std::string& col : *c.columns) {
      Value v = src.value(*src.find(col));
      if (v.type() == xbase::Type::Character || col == "nument" || col == "conductor" || col == "vehiculo" ||
          col == "fecha") {
        EXPECT_TRUE(test::hasText(doc, display(v))) << col << " " << display(v);
      }
    }
    EXPECT_TRUE(test::hasText(doc, "20/03/2010 03:00:00 PM"));
    for (const std::string& var : c.header) EXPECT_TRUE(test::hasText(doc, display(header.at(var)))) << var;
    EXPECT_TRUE(test::hasText(doc, "DISTRIBUIDORA LA ESPERANZA"));
    EXPECT_TRUE(test::hasText(doc, "OPERADOR"));  // the user printing, not a row's clerk
    EXPECT_TRUE(test::hasText(doc, "Página 1 de 1"));
    std::string pdf = (dir / (std::string(c.name) + ".pdf")).string();
    writePdf(doc, QString::fromStdString(pdf));
    test::capture("pdftoppm -png -r 110 -f 1 -l 1 '" + pdf + "' '" + (dir / c.name).string() + "'");
  }
}

// The shipping schedule printout shows the client's name and address whole,
// 50 capitals each, as the printer measures them.
TEST(ShippedLayouts, TheShippingScheduleShowsTheWholeAddress) {
  test::ensureApp();
  std::string address, name;
  for (int i = 0; i < 50; ++i) address += char('A' + i % 26), name += char('Z' - i % 26);
  MemorySource src("cursal", {"fecha", "numfac", "fechfac", "condic", "numcli", "nomcli", "dircli", "codchof",
                              "nomchof", "h_sal", "completa", "nomuser"});
  src.add({Date::fromYmd(2010, 5, 7), "00001001", "05/05/2010", 1, 1004, name, address, 2, "JUAN PEREZ",
           "10:05 AM", "S", "ADMIN"});
  RunInput in;
  in.header = {{"vr_desde", Date::fromYmd(2010, 5, 1)}, {"vr_hasta", Date::fromYmd(2010, 5, 31)},
               {"vt_nomcondicion", "TODAS"}};
  in.globals = {{"empresa_", "DISTRIBUIDORA"}, {"usuario", "OPERADOR"}};
  const Document doc = run(test::layoutsDir(), "rpsalenvio", src, in);
  QImage paper(10, 10, QImage::Format_RGB32);
  paper.setDotsPerMeterX(int(600 / 0.0254));
  paper.setDotsPerMeterY(int(600 / 0.0254));
  for (const std::string& whole : {address, name}) {
    const auto t = std::find_if(doc.pages.at(0).texts.begin(), doc.pages.at(0).texts.end(),
                                [&](const PlacedText& p) { return p.text == whole; });
    ASSERT_NE(t, doc.pages[0].texts.end()) << whole;
    QFont font(QString::fromStdString(t->font.family));
    font.setPointSizeF(t->font.size);
    font.setBold(t->font.bold);
    const double mm = QFontMetricsF(font, &paper).horizontalAdvance(QString::fromStdString(whole)) * 25.4 / 600;
    EXPECT_LE(mm, t->w) << whole;
  }
}

}  // namespace
}  // namespace report
