// Tables written by an independent xBase engine, read here and compared with
// the values that engine was given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::peerFolder;

namespace {

std::string pad(std::string s, size_t n) {
  s.resize(std::max(s.size(), n), ' ');
  return s;
}

std::string fmt(const char* f, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

#define NEED_PEER()                                                   \
  if (peerFolder().empty()) GTEST_SKIP() << "peer fixtures not present"

}  // namespace

TEST(PeerTables, Vfp1EveryRowMatchesWhatTheWriterWasGiven) {
  NEED_PEER();
  auto t = Table::open(peerFolder() / "vfp1.dbf");
  EXPECT_EQ(t->version(), 0x30);
  EXPECT_EQ(t->codePage(), CodePage::Unset);
  ASSERT_EQ(t->fields().size(), 6u);
  EXPECT_EQ(t->fields()[4].name, "NOTES");
  EXPECT_EQ(t->fields()[4].type, 'M');
  ASSERT_EQ(t->recordCount(), 4500u);
  EXPECT_EQ(t->count(), 4500u - 30u);
  const int32_t y2k = Date::fromYmd(2000, 1, 1).jd;
  for (uint32_t i = 1; i <= 4500; ++i) {
    ASSERT_TRUE(t->go(i));
    SCOPED_TRACE("row " + std::to_string(i));
    if (i <= 3000) {
      std::string name = "Name" + fmt("%05d", int((i * 7919) % 3000)) + (i % 3 == 0 ? " x" : "");
      if (i == 5) name = "Changed5";
      EXPECT_EQ(t->get("NAME").str(), pad(name, 20));
      EXPECT_DOUBLE_EQ(t->get("AMOUNT").num(), (int(i % 200) - 100) * 1.25);
      EXPECT_EQ(t->get("BORN").date().jd, y2k + int32_t(i));
      EXPECT_EQ(t->get("OK").logical(), i % 2 == 0);
      EXPECT_EQ(t->get("NOTES").str(), i % 10 == 0 ? "memo for record " + std::to_string(i) : "");
      EXPECT_EQ(t->get("QTY").num(), int(i) - 1500);
      EXPECT_EQ(t->deleted(), i % 97 == 0);
    } else {
      int k = int(i) - 3000;
      EXPECT_EQ(t->get("NAME").str(), pad("Added" + fmt("%05d", 1500 - k), 20));
      EXPECT_NEAR(t->get("AMOUNT").num(), -k / 8.0, 0.0051);
      EXPECT_EQ(t->get("BORN").date().jd, y2k - 1 - k);
      EXPECT_FALSE(t->get("OK").logical());
      EXPECT_EQ(t->get("NOTES").str(), "");
      EXPECT_EQ(t->get("QTY").num(), k * 1000.0);
      EXPECT_FALSE(t->deleted());
    }
  }
}

TEST(PeerTables, Fox2WithAsciiMemoBlockNumbers) {
  NEED_PEER();
  auto t = Table::open(peerFolder() / "fox2.dbf");
  EXPECT_EQ(t->version(), 0xF5);
  ASSERT_EQ(t->recordCount(), 50u);
  int i = 0;
  for (t->goTop(); !t->eof(); t->skip()) {
    ++i;
    EXPECT_EQ(t->get("CODE").str(), pad("C" + fmt("%03d", 51 - i), 6));
    EXPECT_DOUBLE_EQ(t->get("VAL").num(), (i - 25) * 3.125);
    std::string txt;
    for (int k = 0; k < i * 10; ++k) txt += "abc";
    EXPECT_EQ(t->get("TXT").str(), txt);
  }
  EXPECT_EQ(i, 50);
}

TEST(PeerTables, OneTablePerFieldType) {
  NEED_PEER();
  const int32_t leap = Date::fromYmd(2024, 2, 29).jd;
  struct Case {
    const char* file;
    std::function<void(Table&, int)> check;
  };
  const Case cases[] = {
      {"vfp_cndl", [&](Table& t, int j) {
         EXPECT_DOUBLE_EQ(t.get("AMT").num(), j * 1.5);
         EXPECT_EQ(t.get("D").date().jd, leap + j);
         EXPECT_EQ(t.get("L").logical(), j == 2);
       }},
      {"vfp_memo", [](Table& t, int j) { EXPECT_EQ(t.get("TXT").str(), "memo " + std::to_string(j)); }},
      {"vfp_int", [](Table& t, int j) { EXPECT_EQ(t.get("Q").num(), -j); }},
      {"vfp_curr", [](Table& t, int) { EXPECT_EQ(t.get("Y").num(), 0); }},
      {"vfp_dbl", [](Table& t, int j) { EXPECT_NEAR(t.get("B").num(), -j / 3.0, 1e-12); }},
      {"vfp_ts", [&](Table& t, int j) {
         DateTime dt = t.get("T").dateTime();
         EXPECT_EQ(dt.jd, leap);
         EXPECT_EQ(dt.ms, ((13 * 60 + 45) * 60 + j) * 1000);
       }},
      // This writer left the field without the nullable flag and _NullFlags and
      // stored the null as blanks, which read as the empty number.
      {"vfp_null", [](Table& t, int j) { EXPECT_EQ(t.get("NN").num(), j == 2 ? 0 : j); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto t = Table::open(peerFolder() / (std::string(c.file) + ".dbf"));
    ASSERT_EQ(t->recordCount(), 3u);
    EXPECT_EQ(t->fields().size(), std::string(c.file) == "vfp_cndl" ? 4u : 2u);
    for (int j = 1; j <= 3; ++j) {
      ASSERT_TRUE(t->go(uint32_t(j)));
      EXPECT_EQ(t->get("NAME").str(), pad("row" + std::to_string(j), 10));
      c.check(*t, j);
    }
  }
}

TEST(PeerTables, DbaseAndCodePages) {
  NEED_PEER();
  auto db3 = Table::open(peerFolder() / "db3.dbf");
  EXPECT_EQ(db3->version(), 0x03);
  EXPECT_EQ(db3->get("NAME").str(), pad("b", 10));
  EXPECT_DOUBLE_EQ(db3->get("N").num(), 2.5);

  auto memo = Table::open(peerFolder() / "db3memo.dbf");
  EXPECT_EQ(memo->version(), 0x83);
  EXPECT_EQ(memo->get("NAME").str(), pad("a", 10));
  EXPECT_EQ(memo->get("TXT").str(), "dbt memo");

  struct Cp { const char* file; CodePage cp; const char* text; };
  for (const Cp& c : {Cp{"cp437", CodePage::CP437, "Café"}, Cp{"cp850", CodePage::CP850, "Café Ø"},
                      Cp{"cp1252", CodePage::CP1252, "Café"}}) {
    auto t = Table::open(peerFolder() / (std::string(c.file) + ".dbf"));
    EXPECT_EQ(t->codePage(), c.cp) << c.file;
    // 12 bytes on disk; the accented letters take two bytes in UTF-8.
    std::string want = c.text;
    size_t chars = 0;
    for (unsigned char ch : want) chars += (ch & 0xC0) != 0x80;
    want.append(12 - chars, ' ');
    EXPECT_EQ(t->get("NAME").str(), want) << c.file;
  }
}
