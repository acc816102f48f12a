// The index commands of the table tool: tags, index, seek, check, reindex,
// and load keeping every tag current.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "tools/tool_support.h"
#include "xbase/cdx.h"
#include "xbase/cdx_index.h"
#include "xbase/dbf_table.h"
#include "xbase/table.h"
#include "xbase/xbase_support.h"

using xbase_test::run;
using xbase_test::TempDir;
using tooltest::tool;

TEST(XbaseIndexTool, TagsSeekCheckReindex) {
  TempDir dir;
  std::string t = (dir / "lines.dbf").string();
  int st = -1;
  tool("create " + t + " NUMFAC:C:8 CODIGO:C:10 CANT:N:8:2 DAY:D:8", &st);
  ASSERT_EQ(st, 0);
  tool("index " + t + " \"numfac+codigo\" devta4", &st);
  ASSERT_EQ(st, 0);
  tool("index " + t + " CANT CANT --for \"CANT > 0\" --descending", &st);
  ASSERT_EQ(st, 0);
  tool("index " + t + " NUMFAC UNUM --unique", &st);
  ASSERT_EQ(st, 0);
  EXPECT_NE(tool("index " + t + " NUMFAC BAD --unique --candidate", &st).find("usage"), std::string::npos);
  EXPECT_EQ(st, 2);
  // Rows loaded after the tags were made go into every tag.
  tool("load " + t, &st,
       "NUMFAC,CODIGO,CANT,DAY\n"
       "00000002,B,1.50,2024-03-01\n"
       "00000001,Z,-2.00,2024-03-02\n"
       "00000002,A,3.00,2024-03-03\n"
       "00000003,A,0.00,2024-03-04\n");
  ASSERT_EQ(st, 0);
  std::string tags = tool("tags " + t, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NE(tags.find("DEVTA4     numfac+codigo  keys 4, key length 18 (C)"), std::string::npos) << tags;
  EXPECT_NE(tags.find("CANT       CANT FOR CANT > 0 DESCENDING  keys 2, key length 8 (N)"), std::string::npos) << tags;
  EXPECT_NE(tags.find("UNUM       NUMFAC UNIQUE  keys 3"), std::string::npos) << tags;
  // The lines of one document, in key order, while the key matches.
  EXPECT_EQ(tool("seek " + t + " devta4 00000002", &st),
            "NUMFAC,CODIGO,CANT,DAY\n00000002,A,3.00,2024-03-03\n00000002,B,1.50,2024-03-01\n");
  EXPECT_EQ(tool("seek " + t + " CANT 1.5", &st), "NUMFAC,CODIGO,CANT,DAY\n00000002,B,1.50,2024-03-01\n");
  EXPECT_EQ(tool("seek " + t + " devta4 00000009", &st), "NUMFAC,CODIGO,CANT,DAY\n");
  EXPECT_NE(tool("seek " + t + " CANT abc", &st).find("error"), std::string::npos);
  EXPECT_EQ(st, 1);
  EXPECT_NE(tool("check " + t, &st).find("every tag holds"), std::string::npos);
  EXPECT_EQ(st, 0);

  // A row changed behind the index's back: check reports it, reindex repairs it.
  auto bytes = xbase_test::readBytes(t);
  size_t headerLength = bytes[8] | bytes[9] << 8;
  bytes[headerLength + 1 + 8] = 'Q';  // row 1: CODIGO "B" -> "Q"
  xbase_test::writeBytes(t, bytes);
  std::string report = tool("check " + t, &st);
  EXPECT_EQ(st, 1) << report;
  EXPECT_NE(report.find("tag DEVTA4: row 1 is under a key it no longer has"), std::string::npos) << report;
  EXPECT_NE(report.find("tag DEVTA4: row 1 is missing"), std::string::npos) << report;
  tool("reindex " + t, &st);
  EXPECT_EQ(st, 0);
  tool("check " + t, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(tool("seek " + t + " devta4 00000002Q", &st), "NUMFAC,CODIGO,CANT,DAY\n00000002,Q,1.50,2024-03-01\n");
}

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, size_t off, unsigned v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
}

void put32(Bytes& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

// Damage that reads as values gives a line naming the damaged file, and exit 1.
TEST(XbaseIndexTool, CheckFindsDamageThatReadsAsValues) {
  TempDir dir;
  auto dbf = dir / "bad.dbf";
  {
    auto t = xbase::Table::create(dbf, {{"NAME", 'C', 5}, {"QTY", 'I', 4}, {"TXT", 'M', 4}});
    t->append({{"NAME", "a"}, {"TXT", "first memo"}});
    t->append({{"NAME", "b"}, {"TXT", std::string(100, 'x')}});  // two blocks of 64
    t->append({{"NAME", "c"}});
  }
  const Bytes good = xbase_test::readBytes(dbf), goodMemo = xbase_test::readBytes(dir / "bad.fpt");
  const size_t hl = good[8] | good[9] << 8, rl = good[10] | good[11] << 8;
  const size_t memo2 = hl + rl + 10;  // row 2's memo block number
  const uint32_t lastBlock = uint32_t(goodMemo.size() / 64);
  int st = -1;
  std::string out = tool("check " + dbf.string(), &st);
  ASSERT_EQ(st, 0) << out;
  struct Case {
    const char* what;
    std::function<void(Bytes& dbf, Bytes& fpt)> damage;
    const char* says;
    const char* file;
  };
  const Case cases[] = {
      {"count past the end", [](Bytes& d, Bytes&) { put32(d, 4, 4); }, "counts 4 rows, the file holds 3", "bad.dbf"},
      {"count 0xFFFFFFFF", [](Bytes& d, Bytes&) { put32(d, 4, 0xFFFFFFFF); }, "counts 4294967295 rows", "bad.dbf"},
      {"unknown field type", [](Bytes& d, Bytes&) { d[32 + 32 + 11] = 'Z'; }, "QTY has the unknown type Z",
       "bad.dbf"},
      {"header length one too large", [&](Bytes& d, Bytes&) { put16(d, 8, unsigned(hl + 1)); },
       "where the field descriptors call for", "bad.dbf"},
      {"header length one too small", [&](Bytes& d, Bytes&) { put16(d, 8, unsigned(hl - 1)); },
       "where the field descriptors call for", "bad.dbf"},
      {"memo block at the end of the memo file", [&](Bytes& d, Bytes&) { put32(d, memo2, lastBlock); },
       "row 2, field TXT", "bad.fpt"},
      {"memo block far past the end", [&](Bytes& d, Bytes&) { put32(d, memo2, 0x7FFFFF); }, "lies outside the file",
       "bad.fpt"},
      {"memo length past the end", [](Bytes&, Bytes& m) { m[512 + 64 + 6] = 0x10; }, "runs beyond the end",
       "bad.fpt"},
      {"last memo one byte longer than the file", [](Bytes&, Bytes& m) { m.resize(512 + 64 + 8 + 99); },
       "row 2, field TXT", "bad.fpt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes d = good, m = goodMemo;
    c.damage(d, m);
    xbase_test::writeBytes(dbf, d);
    xbase_test::writeBytes(dir / "bad.fpt", m);
    out = tool("check " + dbf.string(), &st);
    EXPECT_EQ(st, 1) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find((dir / c.file).string()), std::string::npos) << out;
  }
}

// A damaged or missing index is rebuilt from the tag definitions it still
// holds; when it holds none, reindex says so and how to repair, and the rows still read.
TEST(XbaseIndexTool, ReindexRebuildsADamagedOrMissingIndex) {
  TempDir dir;
  auto dbf = dir / "lines.dbf";
  std::map<std::string, uint32_t> headerOf, rootOf;
  {
    xbase::CreateOptions opt;
    opt.tags = {{"CODE", "CODE", ""}, {"NAME", "UPPER(NAME)", "", true}, {"BIG", "AMT", "AMT > 10"}};
    auto t = xbase::Table::create(dbf, {{"CODE", 'C', 8}, {"NAME", 'C', 20}, {"AMT", 'N', 8, 2}}, opt);
    for (int i = 1; i <= 2000; ++i)
      t->append({{"CODE", "C" + std::to_string(i)}, {"NAME", "nombre " + std::to_string(i * 7 % 1000)}, {"AMT", i * 0.5}});
    auto& cdx = static_cast<xbase::DbfTable&>(*t).index()->file();
    for (const char* n : {"CODE", "NAME", "BIG"}) headerOf[n] = cdx.tag(n)->headerOffset();
  }
  auto cdx = dir / "lines.cdx";
  const Bytes good = xbase_test::readBytes(cdx);
  for (auto& [n, h] : headerOf) rootOf[n] = uint32_t(good[h] | good[h + 1] << 8 | good[h + 2] << 16 | good[h + 3] << 24);
  int st = -1;
  const std::string tags = tool("tags " + dbf.string(), &st);
  ASSERT_EQ(st, 0) << tags;
  auto garbage = [](Bytes& b, size_t from, size_t n) {
    for (size_t i = from; i < from + n && i < b.size(); ++i) b[i] = uint8_t(0xA5 ^ (i * 31));
  };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    bool rebuilt;    // every tag back
    const char* says;
  };
  const Case cases[] = {
      {"garbage header", [&](Bytes& b) { garbage(b, 0, 512); }, true, "rebuilt"},
      {"garbage tree pages", [&](Bytes& b) { for (auto& [n, r] : rootOf) garbage(b, r, 512); }, true, "rebuilt"},
      {"a root past the end", [&](Bytes& b) { put32(b, headerOf["NAME"], uint32_t(b.size() * 2)); }, true,
       "rebuilt"},
      {"garbage page after the headers", [&](Bytes& b) { garbage(b, b.size() - 512, 512); }, true, "rebuilt"},
      {"truncated after the last tag's header", [&](Bytes& b) { b.resize(headerOf["BIG"] + 1024); }, true,
       "rebuilt"},
      {"truncated after the first tag's header", [&](Bytes& b) { b.resize(headerOf["CODE"] + 1024); }, false,
       "tag NAME of"},
      {"empty", [](Bytes& b) { b.clear(); }, false, "vorentia-setup repair"},
      {"garbage directory", [&](Bytes& b) { garbage(b, 1024, 512); }, false, "vorentia-setup repair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.damage(b);
    xbase_test::writeBytes(cdx, b);
    std::string out = tool("reindex " + dbf.string(), &st);
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(st, c.rebuilt ? 0 : 1) << out;
    if (c.rebuilt) {
      EXPECT_EQ(tool("tags " + dbf.string(), &st), tags);
      out = tool("check " + dbf.string(), &st);
      EXPECT_EQ(st, 0) << out;
      out = tool("seek " + dbf.string() + " NAME \"NOMBRE 994\"", &st);
      EXPECT_NE(out.find("C1142,nombre 994,571.00\n"), std::string::npos) << out;
      EXPECT_NE(out.find("C142,nombre 994,71.00\n"), std::string::npos) << out;
      if (!xbase_test::peerEngine().empty()) {  // and the other engine walks every tag of it
        out = run(xbase_test::peerEngine().string() + " " + dbf.string() + " verify 2>&1", &st);
        EXPECT_EQ(st, 0) << out;
      }
    } else {
      EXPECT_NE(tool("dump " + dbf.string(), &st).find("C2000,nombre 0,1000.00"), std::string::npos);
    }
  }
  std::filesystem::remove(cdx);
  std::string out = tool("reindex " + dbf.string(), &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("lines.cdx does not exist"), std::string::npos) << out;
  EXPECT_NE(out.find("vorentia-setup repair"), std::string::npos) << out;
  EXPECT_NE(tool("dump " + dbf.string(), &st).find("C1,nombre 7,0.50"), std::string::npos);
  EXPECT_EQ(st, 0);
}
