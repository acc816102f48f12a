// DBF tables written and read back through the engine: every field type, code
// pages, memos, navigation over deleted rows, and values refused on write.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "xbase/codepage.h"
#include "xbase/dbf_format.h"
#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::readBytes;
using xbase_test::TempDir;

namespace {

std::vector<FieldSpec> everyType() {
  return {{"NAME", 'C', 20},    {"AMOUNT", 'N', 10, 2}, {"RATIO", 'F', 12, 4}, {"BORN", 'D', 8},
          {"OK", 'L', 1},       {"NOTES", 'M', 4},      {"STAMP", 'T', 8},     {"QTY", 'I', 4},
          {"PRICE", 'Y', 8},    {"WEIGHT", 'B', 8, 2},  {"OPT", 'N', 6, 0, true}};
}

int throwsCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

}  // namespace

TEST(DbfTable, EveryFieldTypeRoundTripsThroughTheFile) {
  TempDir dir;
  using Row = std::vector<std::pair<std::string, Value>>;
  const Row rows[] = {
      {{"NAME", "Ñandú café"}, {"AMOUNT", -1234.5}, {"RATIO", 3.1416}, {"BORN", Date::fromYmd(2024, 2, 29)},
       {"OK", true}, {"NOTES", "línea 1\r\nlínea 2 Ñ"}, {"STAMP", DateTime{Date::fromYmd(2010, 5, 1).jd, 45296000}},
       {"QTY", -2147483647}, {"PRICE", 12.3456}, {"WEIGHT", -1.0 / 3}, {"OPT", Value()}},
      {{"NAME", "x"}, {"AMOUNT", 9999999.99}, {"OK", false}, {"QTY", 2147483647}, {"PRICE", -922337203685.0},
       {"OPT", 42}},
      {},  // a blank row: the empty values of xBase
  };
  {
    auto t = Table::create(dir / "every.dbf", everyType());
    for (const auto& r : rows) t->append(r);
  }
  auto t = Table::open(dir / "every.dbf");
  ASSERT_EQ(t->recordCount(), 3u);
  ASSERT_EQ(t->fields().size(), everyType().size()) << "_NullFlags is not a visible field";
  t->goTop();
  EXPECT_EQ(t->get("NAME").str(), "Ñandú café          ");
  EXPECT_EQ(t->get("AMOUNT").num(), -1234.5);
  EXPECT_EQ(t->get("RATIO").num(), 3.1416);
  EXPECT_EQ(t->get("BORN").date(), Date::fromYmd(2024, 2, 29));
  EXPECT_TRUE(t->get("OK").logical());
  EXPECT_EQ(t->get("NOTES").str(), "línea 1\r\nlínea 2 Ñ");
  EXPECT_EQ(t->get("STAMP").dateTime(), (DateTime{Date::fromYmd(2010, 5, 1).jd, 45296000}));
  EXPECT_EQ(t->get("QTY").num(), -2147483647);
  EXPECT_EQ(t->get("PRICE").num(), 12.3456);
  EXPECT_EQ(t->get("WEIGHT").num(), -1.0 / 3);
  EXPECT_TRUE(t->get("OPT").isNull());
  t->skip();
  EXPECT_EQ(t->get("AMOUNT").num(), 9999999.99);
  EXPECT_FALSE(t->get("OK").logical());
  EXPECT_EQ(t->get("QTY").num(), 2147483647);
  EXPECT_EQ(t->get("PRICE").num(), -922337203685.0);
  EXPECT_EQ(t->get("OPT").num(), 42);
  EXPECT_EQ(t->get("NOTES").str(), "");
  t->skip();
  EXPECT_EQ(t->get("NAME").str(), std::string(20, ' '));
  EXPECT_EQ(t->get("AMOUNT").num(), 0);
  EXPECT_TRUE(t->get("BORN").date().empty());
  EXPECT_FALSE(t->get("OK").logical());
  EXPECT_TRUE(t->get("STAMP").dateTime().empty());
  EXPECT_EQ(t->get("OPT").num(), 0) << "a blank row is not null";

  // Nulls can be set and cleared again, and the other bits stay.
  t->set("OPT", Value());
  t->refresh();
  EXPECT_TRUE(t->get("OPT").isNull());
  t->set("OPT", 7);
  t->refresh();
  EXPECT_EQ(t->get("OPT").num(), 7);
}

TEST(DbfTable, NewTablesHaveTheLayoutOfXbaseEngines) {
  TempDir dir;
  Table::create(dir / "lay.dbf", {{"A", 'C', 5}, {"M", 'M', 4}}, {CodePage::CP850, {}});
  auto b = readBytes(dir / "lay.dbf");
  ASSERT_EQ(b.size(), 32u + 2 * 32 + 1 + 263 + 1);
  EXPECT_EQ(b[0], 0x30);
  EXPECT_EQ(b[8] | b[9] << 8, 32 + 2 * 32 + 1 + 263);
  EXPECT_EQ(b[10] | b[11] << 8, 1 + 5 + 4);
  EXPECT_EQ(b[28], 0x02) << "memo flag";
  EXPECT_EQ(b[29], 0x02) << "cp850 mark";
  EXPECT_EQ(b[32 + 2 * 32], 0x0D);
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_EQ(b[32 + 32 + 12], 6) << "offset of the second field";
  auto fpt = readBytes(dir / "lay.fpt");
  ASSERT_EQ(fpt.size(), 512u);
  EXPECT_EQ(fpt[3], 8) << "next free block";
  EXPECT_EQ(fpt[7], 64) << "block size";
}

TEST(DbfTable, CodePagesRoundTripAndRefuseWhatTheyCannotHold) {
  struct Case {
    CodePage cp;
    const char* text;
    int byteOfFirst;  // the first character's byte in the file
  };
  const Case cases[] = {
      {CodePage::CP437, "Ñandú", 0xA5},  {CodePage::CP850, "Ñandú Ø", 0xA5}, {CodePage::CP1252, "Ñandú €", 0xD1},
      {CodePage::CP865, "Ñø", 0xA5},     {CodePage::CP852, "Łódź", 0x9D},    {CodePage::CP1250, "Łódź", 0xA3},
      {CodePage::CP866, "Привет", 0x8F}, {CodePage::CP1251, "Привет", 0xCF},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto path = dir / "cp.dbf";
    {
      auto t = Table::create(path, {{"NAME", 'C', 12}, {"TXT", 'M', 4}}, {c.cp, {}});
      t->append({{"NAME", c.text}, {"TXT", c.text}});
    }
    auto t = Table::open(path);
    EXPECT_EQ(t->codePage(), c.cp);
    EXPECT_EQ(t->get("TXT").str(), c.text);
    std::string name = t->get("NAME").str();
    EXPECT_EQ(name.substr(0, std::strlen(c.text)), c.text);
    auto dbf = readBytes(path);
    EXPECT_EQ(dbf[size_t(dbf[8] | dbf[9] << 8) + 1], c.byteOfFirst);
    // A character foreign to the code page is refused; the row stays as it was.
    const char* foreign = c.cp == CodePage::CP866 || c.cp == CodePage::CP1251 ? "ñ" : "Ж";
    EXPECT_EQ(throwsCode([&] { t->set("NAME", foreign); }), kCodePage);
    EXPECT_EQ(throwsCode([&] { t->set("TXT", foreign); }), kCodePage);
    EXPECT_EQ(readBytes(path), dbf);
  }
  // Bytes cp1252 leaves undefined read and write back as they were.
  auto t = Table::create(dir / "raw.dbf", {{"NAME", 'C', 3}}, {CodePage::CP1252, {}});
  t->append({{"NAME", "\xC2\x81" "a"}});
  t->refresh();
  EXPECT_EQ(t->get("NAME").str(), "\xC2\x81" "a ");
}

// Text of every length up to 40, beyond ASCII anywhere in it and in runs,
// reads as iconv reads it: a byte beyond ASCII at each place of a word, at
// its ends, and in the bytes after the last whole word.
TEST(DbfTable, TextBeyondAsciiDecodesAsIconvDoes) {
  std::mt19937 rng(5);
  for (auto [cp, name] : {std::pair{CodePage::CP437, "CP437"}, {CodePage::CP1252, "CP1252"}, {CodePage::CP866, "CP866"}}) {
    SCOPED_TRACE(name);
    Codec codec(cp);
    iconv_t cd = iconv_open("UTF-8", name);
    ASSERT_NE(cd, iconv_t(-1));
    for (size_t length = 1; length <= 40; ++length) {
      for (int i = 0; i < 300; ++i) {
        std::string bytes(length, 'a');
        int beyond = int(rng() % 4);  // of every 4 bytes: none, 1, 2 or 3 beyond ASCII on the whole
        for (char& c : bytes) {
          c = rng() % 4 < unsigned(beyond) ? char(0x80 + rng() % 128) : char(0x20 + rng() % 95);
          if (cp == CodePage::CP1252 && std::strchr("\x81\x8D\x8F\x90\x9D", c)) c = 'x';  // undefined there
        }
        std::string want(length * 4, '\0');
        char* in = bytes.data();
        char* out = want.data();
        size_t inLeft = length, outLeft = want.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), size_t(-1));
        want.resize(size_t(out - want.data()));
        ASSERT_EQ(codec.decode(bytes), want) << length;
      }
    }
    iconv_close(cd);
  }
}

TEST(DbfTable, TextFieldsGiveOnlyTheirOwnBytesWhereverTheyStand) {
  // 1 to 16 bytes, ending the record or followed by up to 20 more; the bytes
  // around the field are beyond ASCII, so that reading past it shows.
  std::mt19937 rng(7);
  Codec codec(CodePage::CP1252);
  for (int length = 1; length <= 16; ++length) {
    for (int after : {0, 1, 13, 14, 15, 20}) {
      for (bool binary : {false, true}) {
        std::vector<Field> fields{{"PRE", 'C', 3}, {"T", 'C', length, 0, false, binary}};
        if (after) fields.push_back({"POST", 'C', after});
        const int size = 1 + 3 + length + after;
        RecordFormat format(fields, size, "t.dbf");
        for (int beyond = -1; beyond < length; ++beyond) {  // where the one byte beyond ASCII stands, if any
          SCOPED_TRACE(testing::Message() << length << " " << after << " " << binary << " " << beyond);
          std::vector<uint8_t> rec(size_t(size), 0xE9);
          std::string bytes;
          for (int k = 0; k < length; ++k) bytes += k == beyond ? '\xF1' : char(0x20 + rng() % 95);
          std::memcpy(rec.data() + 4, bytes.data(), bytes.size());
          Value v = format.decode(1, rec.data(), codec, nullptr);
          ASSERT_EQ(v.str(), binary ? bytes : codec.decode(bytes));
        }
      }
    }
  }
}

TEST(DbfTable, BadValuesAreRefusedAndWriteNothing) {
  TempDir dir;
  auto path = dir / "bad.dbf";
  auto t = Table::create(path, everyType());
  t->append({{"NAME", "keep"}, {"AMOUNT", 1.0}});
  struct Case {
    const char* field;
    Value v;
    int code;
  };
  const Case cases[] = {
      {"NAME", std::string(21, 'x'), kValueTooLong},
      {"NAME", 5, kDataTypeMismatch},
      {"AMOUNT", 12345678.0, kValueTooLong},  // N(10,2) holds 7 digits before the point
      {"AMOUNT", "12", kDataTypeMismatch},
      {"BORN", "20240101", kDataTypeMismatch},
      {"OK", 1, kDataTypeMismatch},
      {"QTY", 3e9, kValueTooLong},
      {"AMOUNT", Value(), kDataTypeMismatch},  // not nullable
      {"NOTES", 3, kDataTypeMismatch},
      {"NOSUCH", 1, kFieldNotFound},
  };
  auto before = readBytes(path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    try {
      t->replace({{"NAME", "changed"}, {c.field, c.v}});
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.dbf"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(t->get("NAME").str().substr(0, 4), "keep");
  }
  EXPECT_EQ(throwsCode([&] { t->append({{"NAME", std::string(30, 'y')}}); }), kValueTooLong);
  EXPECT_EQ(t->recordCount(), 1u);
  t->goBottom();
  t->skip();
  EXPECT_EQ(throwsCode([&] { t->set("NAME", "x"); }), kEndOfFile);
}

// A changed text goes to new blocks, so the row's old text stays whole until
// the row points at the new one; the same text again keeps its block.
TEST(DbfTable, ChangedMemosGoToNewBlocksUnchangedOnesStay) {
  TempDir dir;
  auto t = Table::create(dir / "m.dbf", {{"ID", 'N', 3}, {"TXT", 'M', 4}});
  t->append({{"ID", 1}, {"TXT", "short"}});
  t->append({{"ID", 2}, {"TXT", "neighbour"}});
  auto& dbf = static_cast<DbfTable&>(*t);
  auto block = [&](uint32_t r) {
    t->go(r);
    return dbf.format().memoBlock(1, dbf.rowBytes());
  };
  uint32_t first = block(1);
  EXPECT_EQ(first, 8u) << "data starts after the 512-byte header";
  const auto fpt = dir / "m.fpt";
  const auto oldBytes = xbase_test::readBytes(fpt);
  t->go(1);
  t->set("TXT", "short");
  EXPECT_EQ(block(1), first) << "the same text keeps its block";
  EXPECT_EQ(xbase_test::readBytes(fpt), oldBytes);
  t->go(1);
  t->set("TXT", "shorter!");
  EXPECT_GT(block(1), block(2)) << "a text that would fit its old block still goes to new ones";
  auto now = xbase_test::readBytes(fpt);
  EXPECT_TRUE(std::equal(oldBytes.begin() + 512, oldBytes.end(), now.begin() + 512)) << "old blocks untouched";
  std::string big(1000, 'z');
  t->go(1);
  t->set("TXT", big);
  EXPECT_GT(block(1), block(2)) << "moved past the neighbour";
  auto reopened = Table::open(dir / "m.dbf");
  reopened->go(1);
  EXPECT_EQ(reopened->get("TXT").str(), big);
  reopened->go(2);
  EXPECT_EQ(reopened->get("TXT").str(), "neighbour");
  reopened->set("TXT", "");
  EXPECT_EQ(reopened->get("TXT").str(), "");
  EXPECT_EQ(dbf.format().memoBlock(1, static_cast<DbfTable&>(*reopened).rowBytes()), 0u);
}

// A memo block holds an 8-byte header before the text, so texts of 57 to 64
// characters need a second 64-byte block; each neighbour must stay whole.
TEST(DbfTable, MemosAtBlockEdgesKeepEveryCharacter) {
  TempDir dir;
  auto t = Table::create(dir / "edge.dbf", {{"ID", 'N', 3}, {"TXT", 'M', 4}});
  const std::vector<size_t> lengths = {1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 184};
  auto text = [](size_t len, char c) {
    std::string s(len, c);
    s.back() = '#';  // the last character is the one a short count loses
    return s;
  };
  for (size_t i = 0; i < lengths.size(); ++i)
    t->append({{"ID", double(i)}, {"TXT", text(lengths[i], char('a' + i))}});
  // Grown and shrunk across the same edges, row 1 rewritten between its neighbours.
  for (size_t len : lengths) {
    t->go(1);
    t->set("TXT", text(len, 'Z'));
    auto again = Table::open(dir / "edge.dbf");
    again->go(1);
    ASSERT_EQ(again->get("TXT").str(), text(len, 'Z')) << len;
  }
  auto reopened = Table::open(dir / "edge.dbf");
  for (size_t i = 1; i < lengths.size(); ++i) {
    reopened->go(uint32_t(i + 1));
    EXPECT_EQ(reopened->get("TXT").str(), text(lengths[i], char('a' + i))) << lengths[i];
  }
}

TEST(DbfTable, NavigationHidesDeletedRowsEverywhere) {
  TempDir dir;
  auto t = Table::create(dir / "nav.dbf", {{"N", 'N', 4}});
  for (int i = 1; i <= 6; ++i) t->append({{"N", i}});
  for (uint32_t r : {1u, 4u, 6u}) {
    t->go(r);
    t->markDeleted();
  }
  EXPECT_EQ(t->recordCount(), 6u);
  EXPECT_EQ(t->count(), 3u);
  t->goTop();
  EXPECT_EQ(t->recno(), 2u);
  EXPECT_FALSE(t->bof());
  std::vector<uint32_t> seen;
  for (; !t->eof(); t->skip()) seen.push_back(t->recno());
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 3, 5}));
  EXPECT_EQ(t->recno(), 7u) << "reccount() + 1 at EOF";
  EXPECT_EQ(t->get("N").num(), 0) << "the blank row at EOF";
  t->skip(-1);
  EXPECT_EQ(t->recno(), 5u);
  t->goBottom();
  EXPECT_EQ(t->recno(), 5u);
  t->skip(-2);
  EXPECT_EQ(t->recno(), 2u);
  t->skip(-1);
  EXPECT_TRUE(t->bof());
  EXPECT_EQ(t->recno(), 2u);
  t->skip(5);
  EXPECT_TRUE(t->eof());

  ASSERT_TRUE(t->go(4));
  EXPECT_TRUE(t->deleted()) << "go reaches a deleted row";
  t->recall();
  EXPECT_EQ(t->count(), 4u);
  EXPECT_FALSE(t->go(99));

  t->setFilter([](const Table& tt) { return int(tt.get("N").num()) % 2 == 0; });
  EXPECT_EQ(t->count(), 2u);
  seen.clear();
  for (t->goTop(); !t->eof(); t->skip()) seen.push_back(t->recno());
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 4}));
  t->setFilter(nullptr);

  auto empty = Table::create(dir / "empty.dbf", {{"N", 'N', 4}});
  EXPECT_TRUE(empty->eof());
  EXPECT_TRUE(empty->bof());
  EXPECT_EQ(empty->recno(), 1u);
  empty->goBottom();
  EXPECT_TRUE(empty->eof());
}

TEST(DbfTable, AnotherOpenOfTheTableSeesAppendsAndChanges) {
  TempDir dir;
  auto a = Table::create(dir / "two.dbf", {{"N", 'N', 8}});
  auto b = Table::open(dir / "two.dbf");
  for (int i = 1; i <= 3000; ++i) a->append({{"N", i}});
  EXPECT_EQ(b->recordCount(), 3000u);
  int n = 0;
  for (b->goTop(); !b->eof(); b->skip()) ++n;  // the scan sees rows appended since the open
  EXPECT_EQ(n, 3000);
  b->go(10);
  a->go(10);
  a->set("N", -10);
  b->go(10);
  EXPECT_EQ(b->get("N").num(), -10);
  a->set("N", -11);
  b->refresh();
  EXPECT_EQ(b->get("N").num(), -11);
  a->go(3000);
  a->markDeleted();
  b->goBottom();
  EXPECT_EQ(b->recno(), 2999u);
}

// A scan reads ahead from the row it is on to the last row the file held
// then; rows appended meanwhile, and a deletion among them, are seen when it
// gets there, and so on the way back.
TEST(DbfTable, AScanReadingAheadSeesWhatIsAppendedPastItsBuffer) {
  TempDir dir;
  auto a = Table::create(dir / "ahead.dbf", {{"N", 'N', 8}, {"NAME", 'C', 12}});
  for (int i = 1; i <= 300; ++i) a->append({{"N", i}, {"NAME", "fila " + std::to_string(i)}});
  auto b = Table::open(dir / "ahead.dbf");
  b->goTop();
  for (int i = 0; i < 20; ++i) b->skip();  // reading ahead by now: rows 22 to 300 in its buffer
  ASSERT_EQ(b->recno(), 21u);
  for (int i = 301; i <= 305; ++i) a->append({{"N", i}, {"NAME", "nueva " + std::to_string(i)}});
  ASSERT_TRUE(a->go(303));
  a->markDeleted();
  std::vector<uint32_t> tail;
  for (b->skip(); !b->eof(); b->skip()) {
    EXPECT_EQ(b->get("N").num(), double(b->recno()));
    if (b->recno() > 298) tail.push_back(b->recno());
  }
  EXPECT_EQ(tail, (std::vector<uint32_t>{299, 300, 301, 302, 304, 305}));
  EXPECT_EQ(b->recno(), 306u);
  b->skip(-1);
  ASSERT_EQ(b->recno(), 305u);
  for (int i = 0; i < 10; ++i) b->skip(-1);
  EXPECT_EQ(b->recno(), 294u);
  EXPECT_EQ(b->get("NAME").str(), "fila 294    ");
}

// The lookups by record number of one query may take rows from blocks read
// by earlier lookups: 64-byte rows, 64 to a block, 40 whole blocks and a last
// one of 5 rows at first. Every row comes back whole: the first and last of a
// block, blocks read whole and rows read alone (while lookups are spread),
// the last block as it grows, a slot read again for another block. A row
// appended meanwhile is found, and the table's own write, or the end of the
// lookups, gives the row as the file holds it.
TEST(DbfTable, LookupsByRecordNumberFromBlocksGiveTheRowsOfTheFile) {
  TempDir dir;
  auto a = Table::create(dir / "blocks.dbf", {{"N", 'N', 8}, {"NAME", 'C', 55}});
  auto name = [](uint32_t r) { return "fila ñ" + std::to_string(r); };
  auto trimRight = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  auto appendUpTo = [&](uint32_t last) {
    for (uint32_t r = a->recordCount() + 1; r <= last; ++r) a->append({{"N", double(r)}, {"NAME", name(r)}});
  };
  appendUpTo(2565);
  ASSERT_TRUE(a->go(64));
  a->markDeleted();
  auto opened = DbfTable::openFile(dir / "blocks.dbf");
  DbfTable& b = *opened;
  ASSERT_EQ(b.format().recordLength(), 64);
  auto expectRow = [&](uint32_t r) {
    SCOPED_TRACE(r);
    ASSERT_TRUE(b.go(r));
    EXPECT_EQ(b.recno(), r);
    EXPECT_EQ(b.get("N").num(), double(r));
    EXPECT_EQ(trimRight(b.get("NAME").str()), name(r));
    EXPECT_EQ(b.deleted(), r == 64);
  };
  b.keepRowBlocks(true);
  // The first row of every block: blocks read whole, then (none asked for twice) rows alone.
  for (uint32_t r = 1; r <= 2565; r += 64) expectRow(r);
  // Both ends of blocks read whole and of blocks only noted, the last one too.
  for (uint32_t r : {2u, 64u, 63u, 65u, 128u, 1920u, 1921u, 1984u, 2496u, 2497u, 2560u, 2561u, 2565u, 2563u})
    expectRow(r);
  // Every row, and back.
  for (uint32_t r = 1; r <= 2565; ++r) expectRow(r);
  for (uint32_t r = 2565; r >= 1; --r) expectRow(r);
  EXPECT_FALSE(b.go(2566));

  // Appended meanwhile: into the last block, and on into blocks that take the
  // slots of the first ones (64 of them), at first one row of each.
  appendUpTo(6200);
  for (uint32_t r : {2566u, 2562u, 2600u}) expectRow(r);
  for (uint32_t r = 2625; r <= 6200; r += 64) expectRow(r);
  for (uint32_t r = 1; r <= 6200; r += 5) {
    expectRow(r);
    if (r + 4096 <= 6200) expectRow(r + 4096);
  }
  EXPECT_FALSE(b.go(6201));

  ASSERT_TRUE(b.go(70));
  b.set("NAME", "cambiada");
  ASSERT_TRUE(b.go(71));
  ASSERT_TRUE(b.go(70));
  EXPECT_EQ(trimRight(b.get("NAME").str()), "cambiada") << "the table's own write drops the blocks";

  ASSERT_TRUE(a->go(72));
  a->set("NAME", "otra");
  ASSERT_TRUE(b.go(75));
  b.keepRowBlocks(false);
  EXPECT_EQ(trimRight(b.get("NAME").str()), name(75)) << "the current row outlives the blocks";
  ASSERT_TRUE(b.go(72));
  EXPECT_EQ(trimRight(b.get("NAME").str()), "otra");
  a->set("NAME", "otra vez");
  ASSERT_TRUE(b.go(73));
  ASSERT_TRUE(b.go(72));
  EXPECT_EQ(trimRight(b.get("NAME").str()), "otra vez") << "off, every row is read from the file";
}

TEST(DbfTable, CreateOverwritesTheOldTableAndItsFiles) {
  TempDir dir;
  Table::create(dir / "w.dbf", {{"TXT", 'M', 4}})->append({{"TXT", "old"}});
  xbase_test::writeBytes(dir / "W.CDX", {1, 2, 3});
  auto t = Table::create(dir / "w.dbf", {{"A", 'C', 3}});
  EXPECT_EQ(t->recordCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "w.fpt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "W.CDX"));
  EXPECT_EQ(throwsCode([&] { Table::create(dir / "x.dbf", {{"1A", 'C', 3}}); }), kInvalidArgument);
  EXPECT_EQ(throwsCode([&] { Table::create(dir / "x.dbf", {{"A", 'C', 3}, {"a", 'N', 3}}); }), kInvalidArgument);
  EXPECT_EQ(throwsCode([&] { Table::create(dir / "x.dbf", {{"A", 'V', 3}}); }), kInvalidArgument);
  EXPECT_EQ(throwsCode([&] { Table::create(dir / "nofolder/x.dbf", {{"A", 'C', 3}}); }), kAccessDenied);
}

TEST(DbfTable, WritesToPeerTablesKeepTheirMemoFormat) {
  if (xbase_test::peerFolder().empty()) GTEST_SKIP() << "peer fixtures not present";
  TempDir dir;
  for (const char* f : {"db3memo.dbf", "db3memo.dbt", "fox2.dbf", "fox2.fpt", "fox2.cdx"}) {
    std::filesystem::copy_file(xbase_test::peerFolder() / f, dir / f);
    std::filesystem::permissions(dir / f, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  std::string longer(700, 'q');
  {
    auto db3 = Table::open(dir / "db3memo.dbf");
    db3->set("TXT", longer);
    db3->append({{"NAME", "b"}, {"TXT", "second"}});
  }
  auto db3 = Table::open(dir / "db3memo.dbf");
  EXPECT_EQ(db3->get("TXT").str(), longer);
  db3->go(2);
  EXPECT_EQ(db3->get("TXT").str(), "second");
  // Writes to a table of the other writer keep its index current.
  auto fox = Table::open(dir / "fox2.dbf");
  fox->set("CODE", "ZZ");
  fox->append({{"CODE", "AA"}});
  fox->setOrder("CODE");
  fox->goTop();
  EXPECT_EQ(fox->get("CODE").str(), "AA    ");
  fox->goBottom();
  EXPECT_EQ(fox->get("CODE").str(), "ZZ    ");
  EXPECT_TRUE(static_cast<DbfTable&>(*fox).checkIndex().empty());
}

namespace {

// Numeric field texts as other programs leave them, read to the double nearest
// their decimal (what strtod gives), whatever the number of digits; overflow
// marks and blanks read as 0.
TEST(DbfTable, NumberTextsReadAsTheNearestDouble) {
  const char* texts[] = {"                1.50", "               -2.25", "                +3.1", "                 .5 ",
                         "********************", "               -0.00", "          1 2       ", "1e3                 ",
                         "12345678901234567890", "     999999999999.99", "    1234567890.12345", "   0.000000000000001",
                         "  123456789012345678", "                   -", "                    ", "\0\0\0\0   7.25\0\0\0\0\0\0\0\0\0"};
  TempDir dir;
  auto path = dir.path() / "nums.dbf";
  {
    auto t = Table::create(path, {{"N", 'N', 20, 4}});
    for (size_t i = 0; i < std::size(texts); ++i) t->append();
  }
  auto bytes = readBytes(path);
  size_t headerLength = bytes[8] | (bytes[9] << 8), recordLength = bytes[10] | (bytes[11] << 8);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    for (size_t r = 0; r < std::size(texts); ++r) {
      f.seekp(std::streamoff(headerLength + r * recordLength + 1));
      f.write(texts[r], 20);
    }
  }
  auto t = Table::open(path);
  for (size_t r = 0; r < std::size(texts); ++r) {
    std::string text(texts[r], 20);
    SCOPED_TRACE(text);
    for (char& c : text)
      if (c == '\0') c = ' ';
    double want = std::strtod(text.c_str(), nullptr);
    ASSERT_TRUE(t->go(uint32_t(r + 1)));
    double got = t->get("N").num();
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::signbit(got), std::signbit(want));
  }
}


// The same over every field length up to 20: right-aligned numbers of every
// width (past the 15 digits an exact integer holds), points at every place,
// signs, left-aligned texts, and a stray byte anywhere (numbers out of range read as 0).
TEST(DbfTable, NumberFieldsOfEveryLengthAndShapeReadAsStrtodDoes) {
  std::mt19937 rng(11);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const char stray[] = {' ', '\0', '.', '-', '+', '*', 'e', '5'};
  int checked = 0;
  for (int length = 1; length <= 20; ++length) {
    for (int i = 0; i < 3000; ++i) {
      std::string number;
      if (pick(4) == 0) number += pick(2) ? '-' : '+';
      int digits = pick(std::min(length, 18) + 1), point = pick(3) ? pick(digits + 1) : -1;
      for (int k = 0; k < digits; ++k) {
        if (k == point) number += '.';
        number += char('0' + (k == 0 && pick(2) ? 0 : pick(10)));
      }
      if (point == digits) number += '.';
      if (int(number.size()) > length) number.resize(size_t(length));
      std::string field(size_t(length), pick(8) ? ' ' : '\0');
      size_t at = pick(6) ? field.size() - number.size() : size_t(pick(int(field.size() - number.size()) + 1));
      field.replace(at, number.size(), number);
      if (pick(5) == 0) field[size_t(pick(length))] = stray[pick(int(sizeof stray))];
      std::string text = field;
      for (char& c : text)
        if (c == '\0') c = ' ';
      errno = 0;
      double want = std::strtod(text.c_str(), nullptr);
      if (errno == ERANGE || !std::isfinite(want)) want = 0;  // out of range, as overflow marks
      double got = numberField(reinterpret_cast<const uint8_t*>(field.data()), length);
      ASSERT_EQ(got, want) << "[" << text << "]";
      ASSERT_EQ(std::signbit(got), std::signbit(want)) << "[" << text << "]";
      if (length <= 16) {  // the same after other fields in its record, digits up to it
        std::string record = "-1234567890.12345" + field;
        // The field's decimals as many as the number has, or any other.
        size_t dot = field.rfind('.');
        for (int decimals : {dot == std::string::npos ? 0 : length - 1 - int(dot), pick(length + 1)}) {
          got = numberFieldInRecord(reinterpret_cast<const uint8_t*>(record.data()) + 17, length, decimals);
          ASSERT_EQ(got, want) << "[" << text << "] in a record, " << decimals << " decimals";
          ASSERT_EQ(std::signbit(got), std::signbit(want)) << "[" << text << "] in a record";
        }
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 60000);
}

}  // namespace
