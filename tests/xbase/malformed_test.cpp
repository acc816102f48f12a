// Damaged and hostile files: each gives a clear error naming the file, never a
// crash and never a read or write outside the file.
#include <gtest/gtest.h>

#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::readBytes;
using xbase_test::TempDir;
using xbase_test::writeBytes;
using Bytes = std::vector<unsigned char>;

namespace {

// A good table: NAME C(5), TXT M, two rows, the second with a memo.
void makeGood(const std::filesystem::path& dbf) {
  auto t = Table::create(dbf, {{"NAME", 'C', 5}, {"QTY", 'I', 4}, {"TXT", 'M', 4}});
  t->append({{"NAME", "a"}});
  t->append({{"NAME", "b"}, {"TXT", "memo text"}});
}

void put16(Bytes& b, size_t off, unsigned v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
}

// Opens and reads every row and field, as a tool would.
void readAll(const std::filesystem::path& dbf) {
  auto t = Table::open(dbf);
  for (t->goTop(); !t->eof(); t->skip())
    for (size_t i = 0; i < t->fields().size(); ++i) t->get(int(i));
}

}  // namespace

TEST(MalformedFiles, TableHeadersAndMemosGiveClearErrors) {
  TempDir dir;
  auto dbf = dir / "bad.dbf";
  makeGood(dbf);
  const Bytes good = readBytes(dbf), goodMemo = readBytes(dir / "bad.fpt");
  const size_t hl = good[8] | good[9] << 8;
  struct Case {
    const char* what;
    std::function<void(Bytes& dbf, Bytes& fpt)> damage;
    int code;
    const char* file;  // the file the message must name
  };
  const Case cases[] = {
      {"empty file", [](Bytes& d, Bytes&) { d.clear(); }, kNotATable, "bad.dbf"},
      {"truncated header", [](Bytes& d, Bytes&) { d.resize(20); }, kNotATable, "bad.dbf"},
      {"not a table", [](Bytes& d, Bytes&) { d[0] = 'P'; }, kNotATable, "bad.dbf"},
      {"header length beyond the file", [](Bytes& d, Bytes&) { put16(d, 8, 60000); }, kTableCorrupt, "bad.dbf"},
      {"header length too small", [](Bytes& d, Bytes&) { put16(d, 8, 40); }, kTableCorrupt, "bad.dbf"},
      {"record length 0", [](Bytes& d, Bytes&) { put16(d, 10, 0); }, kTableCorrupt, "bad.dbf"},
      {"fields longer than the record", [](Bytes& d, Bytes&) { put16(d, 10, 6); }, kTableCorrupt, "bad.dbf"},
      {"integer of length 2", [](Bytes& d, Bytes&) { d[32 + 32 + 16] = 2; }, kTableCorrupt, "bad.dbf"},
      {"field of length 0", [](Bytes& d, Bytes&) { d[32 + 16] = 0; }, kTableCorrupt, "bad.dbf"},
      {"no field descriptors", [](Bytes& d, Bytes&) { d[32] = 0x0D; }, kTableCorrupt, "bad.dbf"},
      // Each of these would read every row shifted or as raw bytes.
      {"header length one too large", [&](Bytes& d, Bytes&) { put16(d, 8, unsigned(hl + 1)); }, kTableCorrupt,
       "bad.dbf"},
      {"header length one too small", [&](Bytes& d, Bytes&) { put16(d, 8, unsigned(hl - 1)); }, kTableCorrupt,
       "bad.dbf"},
      {"header length without the backlink", [&](Bytes& d, Bytes&) { put16(d, 8, unsigned(hl - 263)); },
       kTableCorrupt, "bad.dbf"},
      {"unknown field type", [](Bytes& d, Bytes&) { d[32 + 11] = 'Z'; }, kTableCorrupt, "bad.dbf"},
      {"field type 0x00", [](Bytes& d, Bytes&) { d[32 + 11] = 0; }, kTableCorrupt, "bad.dbf"},
      {"memo block beyond the memo file",
       [&](Bytes& d, Bytes&) { d[hl + 10] = 0xFF; d[hl + 13] = 0x7F; },
       kMemoCorrupt, "bad.fpt"},
      {"memo block inside the memo header", [&](Bytes& d, Bytes&) { d[hl + 10] = 1; }, kMemoCorrupt,
       "bad.fpt"},
      {"memo length beyond the file", [](Bytes&, Bytes& m) { m[512 + 4] = 0x7F; }, kMemoCorrupt, "bad.fpt"},
      {"memo block size 0", [](Bytes&, Bytes& m) { m[6] = m[7] = 0; }, kMemoCorrupt, "bad.fpt"},
      {"memo header truncated", [](Bytes&, Bytes& m) { m.resize(100); }, kMemoCorrupt, "bad.fpt"},
      {"memo file missing", [](Bytes&, Bytes& m) { m.clear(); }, kFileNotFound, "bad.fpt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes d = good, m = goodMemo;
    c.damage(d, m);
    writeBytes(dbf, d);
    if (m.empty())
      std::filesystem::remove(dir / "bad.fpt");
    else
      writeBytes(dir / "bad.fpt", m);
    try {
      readAll(dbf);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
    EXPECT_EQ(readBytes(dbf), d) << "nothing written";
  }
}

TEST(MalformedFiles, CountsAndTailsComeFromTheFileSize) {
  TempDir dir;
  auto dbf = dir / "c.dbf";
  makeGood(dbf);
  Bytes d = readBytes(dbf);
  const size_t rl = d[10] | d[11] << 8;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    uint32_t rows;
  };
  const Case cases[] = {
      {"absurd count", [](Bytes& b) { b[4] = b[5] = b[6] = b[7] = 0xFF; }, 2},
      {"count too low", [](Bytes& b) { b[4] = 0; }, 2},
      {"no end-of-file mark", [](Bytes& b) { b.pop_back(); }, 2},
      {"torn last row", [&](Bytes& b) { b.resize(b.size() - 1 - rl / 2); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = d;
    c.change(b);
    writeBytes(dbf, b);
    auto t = Table::open(dbf);
    EXPECT_EQ(t->recordCount(), c.rows);
    EXPECT_EQ(t->count(), c.rows);
    t->append({{"NAME", "new"}});
    EXPECT_EQ(t->recordCount(), c.rows + 1) << "appended over the torn tail";
    t->goBottom();
    EXPECT_EQ(t->get("NAME").str(), "new  ");
  }
}
