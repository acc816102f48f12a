// Laying a run out into pages: page breaks, groups, totals, variables,
// functions, page numbers and the default forms of values.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>

#include "report/engine.h"
#include "report/report_support.h"
#include "xbase/error.h"

namespace report {
namespace {

using xbase::Date;
using xbase::Value;

// Letter portrait, 10 mm margins: the body runs from 30 (below the page
// header) to 261.4 (above the page footer).
const char* kGrouped = R"L(layout grupos
font default size=8
group chofer expr="nomconduc"
band pageheader height=20
  field at=0,0 size=100,6 expr="empresa_"
  field at=0,7 size=30,5 expr="vr_desde"
  field at=40,7 size=30,5 expr="vr_hasta"
end
band groupheader group=chofer height=8
  field at=0,0 size=100,8 expr="'Conductor: ' + nomconduc"
end
band detail height=5
  field at=0,0 size=20,5 expr="nument" align=right
  field at=30,0 size=60,5 expr="nomconduc"
  field at=100,0 size=30,5 expr="cantidad" mask="9,999.99" align=right
end
band groupfooter group=chofer height=7
  field at=0,0 size=50,5 expr="'Fin ' + nomconduc"
  field at=60,0 size=20,5 total=count
  field at=100,0 size=30,5 expr="cantidad" total=sum mask="99,999.99" align=right
end
band summary height=10
  text at=0,0 size=30,5 value="TOTAL"
  field at=60,0 size=20,5 total=count
  field at=100,0 size=30,5 expr="cantidad" total=sum mask="99,999.99" align=right
end
band pagefooter height=8
  field at=0,0 size=50,5 expr="'Página ' + LTRIM(STR(_PAGENO)) + ' de ' + LTRIM(STR(_PAGECOUNT))"
  field at=100,0 size=30,5 expr="cantidad" total=sum mask="99,999.99" align=right
  line from=0,0 to=195.9,0
end
)L";

struct Row {
  int nument;
  std::string driver;
  double cantidad;
};

MemorySource source(const std::vector<Row>& rows) {
  MemorySource s("curenttod", {"nument", "nomconduc", "cantidad"});
  for (const Row& r : rows) s.add({r.nument, r.driver, r.cantidad});
  return s;
}

std::vector<Row> groupedRows() {
  // 41 rows of A fill page 1 so that B's header would fit there but its first row
  // would not: the header goes to page 2 with it.
  std::vector<Row> rows;
  int n = 0;
  for (auto [driver, count] : {std::pair{"ALVARADO", 41}, {"BENITEZ", 30}, {"CASTRO", 60}})
    for (int i = 0; i < count; ++i, ++n) rows.push_back({n + 1, driver, (n + 1) * 1.25});
  return rows;
}

std::string money(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf, r;
  size_t dot = s.find('.');
  for (size_t i = 0; i < dot; ++i) {
    if (i && (dot - i) % 3 == 0) r += ',';
    r += s[i];
  }
  return r + s.substr(dot);
}

// Texts of one page at a given left edge (mm from the paper), top to bottom.
std::vector<const PlacedText*> column(const Page& p, double x) {
  std::vector<const PlacedText*> r;
  for (const PlacedText& t : p.texts)
    if (std::fabs(t.x - x) < 1e-6) r.push_back(&t);
  return r;
}

TEST(ReportRun, PagesGroupsAndTotals) {
  Layout layout = Layout::parse(kGrouped, "grupos.lay");
  std::vector<Row> rows = groupedRows();
  MemorySource src = source(rows);
  RunInput in;
  in.header = {{"vr_desde", Date::fromYmd(2010, 3, 1)}, {"VR_HASTA", Date::fromYmd(2010, 3, 31)}};
  in.globals = {{"empresa_", "DISTRIBUIDORA CENTRAL"}};
  Document doc = run(layout, src, in);

  // Page 1: A's 41 rows; page 2: B's 30 and C's first 11; page 3: 46; page 4: 3 and the summary.
  ASSERT_EQ(doc.pages.size(), 4u);
  const std::vector<std::pair<int, int>> rowsOnPage = {{1, 41}, {42, 82}, {83, 128}, {129, 131}};
  std::map<int, double> pageSum;
  for (size_t p = 0; p < doc.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const Page& page = doc.pages[p];
    std::vector<std::string> t = test::texts(page);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], "DISTRIBUIDORA CENTRAL");
    EXPECT_EQ(t[1], "01/03/2010");
    EXPECT_EQ(t[2], "31/03/2010");
    // Detail rows in order; nothing of the body below the page footer's top.
    std::vector<int> numbers;
    for (const PlacedText* n : column(page, 10)) {
      if (n->y >= 261.4 - 1e-6) {
        EXPECT_EQ(n->text.rfind("Página ", 0), 0u) << n->text;
        continue;
      }
      if (n->w == 20) numbers.push_back(std::stoi(n->text));
    }
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), rowsOnPage[p].first);
    EXPECT_EQ(numbers.back(), rowsOnPage[p].second);
    EXPECT_EQ(numbers.size(), size_t(rowsOnPage[p].second - rowsOnPage[p].first + 1));
    for (int n : numbers) pageSum[int(p)] += rows[n - 1].cantidad;
    // The page footer: its number, the page count and the page's own total.
    const PlacedText& pageNo = *column(page, 10).back();
    EXPECT_EQ(pageNo.text, "Página " + std::to_string(p + 1) + " de 4");
    EXPECT_DOUBLE_EQ(pageNo.y, 261.4);
    EXPECT_EQ(column(page, 110).back()->text, money(pageSum[int(p)]));
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(page.lines[0].y1, 261.4);
  }

  // Each group footer follows the group's last row and holds its count and sum.
  struct Footer {
    size_t page;
    std::string driver;
    int count;
    double sum;
  };
  auto sumOf = [&](const std::string& d) {
    double s = 0;
    for (const Row& r : rows) s += d.empty() || r.driver == d ? r.cantidad : 0;
    return s;
  };
  const Footer footers[] = {{0, "ALVARADO", 41, sumOf("ALVARADO")},
                            {1, "BENITEZ", 30, sumOf("BENITEZ")},
                            {3, "CASTRO", 60, sumOf("CASTRO")}};
  for (const Footer& f : footers) {
    SCOPED_TRACE(f.driver);
    const Page& page = doc.pages[f.page];
    std::vector<std::string> t = test::texts(page);
    auto it = std::find(t.begin(), t.end(), "Fin " + f.driver);
    ASSERT_NE(it, t.end());
    EXPECT_EQ(*(it - 1), money(rows[size_t(std::stoi(*(it - 3))) - 1].cantidad));  // last row just above
    EXPECT_EQ(*(it - 2), f.driver);
    EXPECT_EQ(*(it + 1), std::to_string(f.count));
    EXPECT_EQ(*(it + 2), money(f.sum));
  }
  // Group headers: B's moved to page 2 with its first row, as the first thing below the header.
  std::vector<std::string> p2 = test::texts(doc.pages[1]);
  EXPECT_EQ(p2[3], "Conductor: BENITEZ");
  EXPECT_EQ(column(doc.pages[1], 10)[2]->text, "Conductor: BENITEZ");
  EXPECT_DOUBLE_EQ(column(doc.pages[1], 10)[2]->y, 30);
  std::vector<std::string> p1 = test::texts(doc.pages[0]);
  EXPECT_EQ(std::count(p1.begin(), p1.end(), "Conductor: BENITEZ"), 0);

  // The summary on the last page.
  std::vector<std::string> last = test::texts(doc.pages[3]);
  auto total = std::find(last.begin(), last.end(), "TOTAL");
  ASSERT_NE(total, last.end());
  EXPECT_EQ(*(total + 1), "131");
  EXPECT_EQ(*(total + 2), money(sumOf("")));
}

TEST(ReportRun, GroupHeaderWithNewPageStartsEveryGroupOnAPage) {
  std::string text = kGrouped;
  text.replace(text.find("band groupheader group=chofer height=8"), 38,
               "band groupheader group=chofer height=8 newpage");
  Layout layout = Layout::parse(text, "grupos.lay");
  MemorySource src = source({{1, "A", 1}, {2, "A", 2}, {3, "B", 3}, {4, "C", 4}});
  Document doc = run(layout, src, RunInput{{{"vr_desde", Date{}}, {"vr_hasta", Date{}}}, {{"empresa_", "E"}}, nullptr});
  ASSERT_EQ(doc.pages.size(), 3u);
  EXPECT_EQ(test::texts(doc.pages[0])[1], "Conductor: A");
  EXPECT_EQ(test::texts(doc.pages[1])[1], "Conductor: B");
  EXPECT_EQ(test::texts(doc.pages[2])[1], "Conductor: C");
  EXPECT_EQ(column(doc.pages[2], 10).back()->text, "Página 3 de 3");
}

// With keep, a group that fits on a page starts one rather than leave its
// footer on the next; one longer than a page starts where it stands.
TEST(ReportRun, GroupHeaderWithKeepHoldsAGroupWithItsFooter) {
  struct Case {
    const char* what;
    int first;                      // rows of A: A's footer ends at 30 + 15 + 5 * first
    int second;                     // rows of B
    std::vector<size_t> pageOf;     // the page of the footers of A, B and C
  };
  const Case cases[] = {
      {"B fits below A down to 260", 30, 10, {0, 0, 1}},  // 195 + 15 + 50 = 260 < 261.4
      {"B a row too long for the rest of page 1", 30, 11, {0, 1, 1}},
      {"B longer than a page", 30, 45, {0, 1, 1}},
      {"A longer than a page", 50, 2, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kGrouped;
    text.replace(text.find("band groupheader group=chofer height=8"), 38,
                 "band groupheader group=chofer height=8 keep");
    Layout layout = Layout::parse(text, "grupos.lay");
    std::vector<Row> rows;
    int n = 0;
    for (auto [driver, count] : {std::pair{"A", c.first}, {"B", c.second}, {"C", 3}})
      for (int i = 0; i < count; ++i) rows.push_back({++n, driver, 1});
    MemorySource src = source(rows);
    Document doc = run(layout, src, RunInput{{{"vr_desde", Date{}}, {"vr_hasta", Date{}}}, {{"empresa_", "E"}}, nullptr});
    const char* drivers[] = {"A", "B", "C"};
    for (size_t d = 0; d < 3; ++d) {
      SCOPED_TRACE(drivers[d]);
      std::vector<size_t> headers, footers;
      for (size_t p = 0; p < doc.pages.size(); ++p)
        for (const std::string& t : test::texts(doc.pages[p])) {
          if (t == std::string("Conductor: ") + drivers[d]) headers.push_back(p);
          if (t == std::string("Fin ") + drivers[d]) footers.push_back(p);
        }
      ASSERT_EQ(footers.size(), 1u);
      EXPECT_EQ(footers[0], c.pageOf[d]);
      const int count = d == 0 ? c.first : d == 1 ? c.second : 3;
      if (8 + 5 * count + 7 <= 231.4) {
        EXPECT_EQ(headers, footers) << "whole on one page";
      }
    }
    // A group longer than a page does not leave page 1 empty.
    const std::vector<std::string> first = test::texts(doc.pages[0]);
    EXPECT_NE(std::count(first.begin(), first.end(), "Conductor: A"), 0);
  }
}

TEST(ReportRun, NestedGroupsCloseInnerFirstAndResetTheirTotals) {
  Layout layout = Layout::parse(R"L(layout anidado
group dia expr="fecha"
group chofer expr="nomconduc"
band groupheader group=dia height=5
  field at=0,0 size=40,5 expr="'D ' + DTOC(fecha)"
end
band groupheader group=chofer height=5
  field at=0,0 size=40,5 expr="'C ' + nomconduc"
end
band detail height=5
  field at=0,0 size=40,5 expr="STR(nument, 2)"
end
band groupfooter group=chofer height=5
  field at=0,0 size=40,5 expr="'/C'"
  field at=50,0 size=40,5 total=count
end
band groupfooter group=dia height=5
  field at=0,0 size=40,5 expr="'/D'"
  field at=50,0 size=40,5 total=count
end
)L",
                                "anidado.lay");
  MemorySource src("c", {"fecha", "nomconduc", "nument"});
  Date d1 = Date::fromYmd(2010, 3, 1), d2 = Date::fromYmd(2010, 3, 2);
  src.add({d1, "A", 1});
  src.add({d1, "A", 2});
  src.add({d1, "B", 3});
  src.add({d2, "B", 4});  // the same driver on a new day is a new driver group
  Document doc = run(layout, src, RunInput{});
  ASSERT_EQ(doc.pages.size(), 1u);
  std::vector<std::string> want = {"D 01/03/2010", "C A", " 1", " 2", "/C", "2", "C B", " 3", "/C", "1", "/D", "3",
                                   "D 02/03/2010", "C B", " 4", "/C", "1", "/D", "1"};
  std::vector<std::string> got = test::texts(doc.pages[0]);
  EXPECT_EQ(got, want);
}

TEST(ReportRun, VariablesGlobalsFunctionsAndCounts) {
  Layout layout = Layout::parse(R"L(layout funciones
band title height=20
  field at=0,0 size=150,5 expr="Dfech(vr_desde)"
  field at=0,5 size=150,5 expr="vp_nomgarita + ' / ' + usuario"
  field at=0,10 size=150,5 expr="STR(longmes(2, 2010), 2) + ' ' + RestaHoras('10:00 AM', '11:30 AM')"
end
band detail height=5
  field at=0,0 size=150,5 expr="descan(importe)"
  field at=150,0 size=40,5 expr="curEnt.numfac + m.vr_pedido"
end
band summary height=5
  field at=0,0 size=20,5 total=count expr="!EMPTY(f_recibido)"
  field at=30,0 size=20,5 total=count
  field at=60,0 size=40,5 total=sum expr="importe" mask="9,999.99"
end
)L",
                                "funciones.lay");
  MemorySource src("curEnt", {"numfac", "importe", "f_recibido"});
  src.add({"00012345", 123.45, xbase::DateTime{}});
  src.add({"00012346", 1000.0, xbase::DateTime{Date::fromYmd(2010, 3, 2).jd, 3600000}});
  xbase::FunctionRegistry fns = test::standIns();
  RunInput in;
  in.header = {{"vr_desde", Date::fromYmd(2010, 3, 1)}, {"vp_nomgarita", "GARITA2 (Patio)"}, {"VR_PEDIDO", "*"},
               {"usuario", "EL ENCABEZADO GANA"}};
  in.globals = {{"USUARIO", "JPEREZ"}, {"vp_nomgarita", "NO"}};
  in.functions = &fns;
  Document doc = run(layout, src, in);
  ASSERT_EQ(doc.pages.size(), 1u);
  std::vector<std::string> want = {"DFECH(01/03/2010)",
                                   "GARITA2 (Patio) / EL ENCABEZADO GANA",
                                   "28 01:30",
                                   "DESCAN(123.45)",
                                   "00012345*",
                                   "DESCAN(1000.00)",
                                   "00012346*",
                                   "1",
                                   "2",
                                   "1,123.45"};
  EXPECT_EQ(test::texts(doc.pages[0]), want);
}

TEST(ReportJob, PagesComeASliceAtATimeEachAsRunLaysItOut) {
  Layout layout = Layout::parse(kGrouped, "grupos.lay");
  MemorySource src = source(groupedRows());
  const RunInput in{{{"vr_desde", Date::fromYmd(2010, 3, 1)}, {"vr_hasta", Date{}}}, {{"empresa_", "E"}}, nullptr};
  const Document whole = run(layout, src, in);
  ASSERT_EQ(whole.pages.size(), 4u);

  Job job(layout, src, in);
  const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  size_t slices = 0, countedAt = 0;
  while (!job.advance(past)) {
    ++slices;
    if (!job.pageCount()) {
      EXPECT_EQ(job.pagesReady(), 0u) << "a page before its count is known";
    }
    if (job.pageCount() && !countedAt) countedAt = slices;
    ASSERT_LT(slices, 1000u);
  }
  EXPECT_GT(countedAt, 1u) << "counted in more than one slice";
  EXPECT_GT(slices, countedAt + 1) << "laid out in more than one slice";
  EXPECT_EQ(job.pageCount(), 4);
  ASSERT_EQ(job.pagesReady(), 4u);
  for (size_t p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const Page got = job.page(p);
    EXPECT_EQ(test::texts(got), test::texts(whole.pages[p]));
    ASSERT_EQ(got.texts.size(), whole.pages[p].texts.size());
    for (size_t t = 0; t < got.texts.size(); ++t) {
      EXPECT_DOUBLE_EQ(got.texts[t].x, whole.pages[p].texts[t].x);
      EXPECT_DOUBLE_EQ(got.texts[t].y, whole.pages[p].texts[t].y);
      EXPECT_EQ(got.texts[t].font, whole.pages[p].texts[t].font);
    }
    EXPECT_EQ(got.lines.size(), whole.pages[p].lines.size());
  }
  // An output that takes each page once drops those behind it.
  job.release(2);
  EXPECT_THROW(job.page(1), xbase::Error);
  EXPECT_EQ(test::texts(job.page(2)), test::texts(whole.pages[2]));
}

TEST(ReportRun, ErrorsNameTheLayoutLine) {
  struct Case {
    const char* detail;
    const char* says;
  };
  const Case cases[] = {
      {"  field at=0,0 size=20,5 expr=\"nosuch + 1\"", "malo.lay:3: "},
      {"  field at=0,0 size=20,5 expr=\"Dfech(fecha)\"", "malo.lay:3: "},  // not registered here
      {"  field at=0,0 size=20,5 expr=\"nombre\" total=sum", "la suma necesita un número"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    Layout layout = Layout::parse(std::string("layout malo\nband detail height=5\n") + c.detail + "\nend\n", "malo.lay");
    MemorySource src("c", {"nombre", "fecha"});
    src.add({"ANA", Date::fromYmd(2010, 1, 1)});
    try {
      run(layout, src, RunInput{});
      ADD_FAILURE() << "ran";
    } catch (const xbase::Error& e) {
      std::string msg = e.what();
      EXPECT_EQ(msg.rfind("malo.lay:3: ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    }
  }
}

TEST(ReportRun, EmptySourcePrintsHeadersAndSummary) {
  Layout layout = Layout::parse(kGrouped, "grupos.lay");
  MemorySource src = source({});
  Document doc = run(layout, src, RunInput{{{"vr_desde", Date{}}, {"vr_hasta", Date{}}, {"empresa_", "E"}}, {}, nullptr});
  ASSERT_EQ(doc.pages.size(), 1u);
  std::vector<std::string> t = test::texts(doc.pages[0]);
  std::vector<std::string> want = {"E", "TOTAL", "0", "0.00", "Página 1 de 1", "0.00"};
  EXPECT_EQ(t, want);
}

TEST(ReportDisplay, DefaultFormsOfValues) {
  const std::pair<Value, const char*> cases[] = {
      {Value(), ""},
      {Value("ANA   "), "ANA"},
      {Value(42), "42"},
      {Value(-3), "-3"},
      {Value(0.0), "0"},
      {Value(12.5), "12.50"},
      {Value(Date::fromYmd(2010, 3, 9)), "09/03/2010"},
      {Value(Date{}), ""},
      {Value(xbase::DateTime{Date::fromYmd(2010, 3, 9).jd, (13 * 3600 + 5 * 60 + 7) * 1000}), "09/03/2010 01:05:07 PM"},
      {Value(xbase::DateTime{Date::fromYmd(2010, 3, 9).jd, (12 * 3600) * 1000}), "09/03/2010 12:00:00 PM"},
      {Value(xbase::DateTime{Date::fromYmd(2010, 3, 9).jd, 59 * 1000}), "09/03/2010 00:00:59 AM"},
      {Value(xbase::DateTime{}), ""},
      {Value(true), ".T."},
      {Value(false), ".F."},
  };
  for (auto& [v, want] : cases) EXPECT_EQ(display(v), want) << v.toString();
}

}  // namespace
}  // namespace report
