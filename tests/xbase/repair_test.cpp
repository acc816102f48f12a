// A table whose index is missing or damaged: opened for repair without it,
// and its index rebuilt in place, which other opens of the table then use.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/repair.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::readBytes;
using xbase_test::TempDir;
using xbase_test::writeBytes;

namespace {

int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

const std::vector<TagSpec> kTags = {{"CODE", "CODE", ""}, {"NAME", "UPPER(NAME)", "", true}};

// Rows first, tags after: the index file as a rebuild makes it, down to its change counter.
std::unique_ptr<Table> makeTable(const std::filesystem::path& dbf) {
  auto t = Table::create(dbf, {{"CODE", 'C', 6}, {"NAME", 'C', 12}});
  for (int i = 1; i <= 600; ++i) t->append({{"CODE", "C" + std::to_string(i)}, {"NAME", "n" + std::to_string(i)}});
  for (const auto& tag : kTags) t->addTag(tag);
  return t;
}

}  // namespace

TEST(Repair, ATableWithoutItsIndexOpensForRepairOnlyUntilTheIndexIsRebuilt) {
  TempDir dir;
  auto dbf = dir / "t.dbf";
  makeTable(dbf).reset();
  std::filesystem::remove(dir / "t.cdx");
  EXPECT_EQ(codeOf([&] { Table::open(dbf); }), kFileNotFound);
  auto t = DbfTable::openForRepair(dbf);
  EXPECT_NE(t->indexProblem().find("t.cdx"), std::string::npos) << t->indexProblem();
  ASSERT_TRUE(t->go(600));
  EXPECT_EQ(t->get("CODE").str(), "C600  ");
  // Nothing is written while the tags would not follow.
  auto before = readBytes(dbf);
  EXPECT_EQ(codeOf([&] { t->replace({{"NAME", "x"}}); }), kIndexCorrupt);
  EXPECT_EQ(codeOf([&] { t->append({{"CODE", "new"}}); }), kIndexCorrupt);
  EXPECT_EQ(codeOf([&] { t->addTag({"CODE", "CODE", ""}); }), kIndexCorrupt);
  EXPECT_TRUE(readBytes(dbf) == before);
  EXPECT_NE(checkTable(dbf).at(0).find("t.cdx"), std::string::npos);

  EXPECT_TRUE(t->rebuildIndex(kTags).empty());
  EXPECT_TRUE(t->indexProblem().empty());
  t->setOrder("NAME");
  EXPECT_TRUE(t->seek(Value("N599")));
  EXPECT_EQ(t->recno(), 599u);
  t->replace({{"NAME", "zz"}});
  EXPECT_TRUE(checkTable(dbf).empty());
}

// Another station keeps the table open through the repair: the index it had
// cached is not the one it reads afterwards, though the new file could carry
// the very change counter the old one had.
TEST(Repair, AnotherOpenOfTheTableReadsTheRebuiltIndex) {
  TempDir dir;
  auto dbf = dir / "t.dbf";
  auto other = makeTable(dbf);
  other->setOrder("CODE");
  EXPECT_TRUE(other->seek(Value("C42")));  // pages of the tag now cached
  // Row 42 changed behind the index's back, as a foreign writer could leave it.
  auto bytes = readBytes(dbf);
  size_t hl = bytes[8] | bytes[9] << 8, rl = bytes[10] | bytes[11] << 8;
  bytes[hl + 41 * rl + 1] = 'Q';
  writeBytes(dbf, bytes);
  ASSERT_FALSE(checkTable(dbf).empty());

  auto t = DbfTable::openForRepair(dbf);
  EXPECT_TRUE(t->rebuildIndex(kTags).empty());
  EXPECT_TRUE(checkTable(dbf).empty());
  EXPECT_TRUE(other->seek(Value("Q42")));
  EXPECT_EQ(other->recno(), 42u);
  EXPECT_FALSE(other->seek(Value("C42 ")));
  other->go(7);
  other->replace({{"CODE", "D7"}});  // a write through the new index
  EXPECT_TRUE(checkTable(dbf).empty());
  EXPECT_EQ(std::filesystem::exists(dir / "t.cdx.new"), false);
}

// Tags that cannot be built are left out and named; the others are built.
TEST(Repair, ATagThatCannotBeBuiltIsNamedAndTheOthersAreBuilt) {
  TempDir dir;
  auto dbf = dir / "t.dbf";
  makeTable(dbf).reset();
  auto t = DbfTable::openForRepair(dbf);
  auto failed = t->rebuildIndex({{"CODE", "CODE", ""}, {"BAD", "NOSUCHFIELD", ""}, {"ONE", "LEFT(CODE,1)", "", false, false, true}});
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_NE(failed[0].find("tag BAD"), std::string::npos) << failed[0];
  EXPECT_NE(failed[1].find("tag ONE"), std::string::npos) << failed[1];
  ASSERT_EQ(t->tags().size(), 1u);
  EXPECT_EQ(t->tags()[0].name, "CODE");
  EXPECT_EQ(codeOf([&] { t->rebuildIndex({{"BAD", "NOSUCHFIELD", ""}}); }), kIndexMismatch);
  EXPECT_TRUE(checkTable(dbf).empty());
}

// The index held by another station all along: nothing is replaced, nothing is
// left behind, and the table takes no write until an index is there again.
TEST(Repair, AnIndexHeldElsewhereIsNotRewritten) {
  TempDir dir;
  auto dbf = dir / "t.dbf";
  makeTable(dbf).reset();
  auto cdxBefore = readBytes(dir / "t.cdx");
  auto t = DbfTable::openForRepair(dbf);
  int fd = ::open((dir / "t.cdx").c_str(), O_RDWR);
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0x7FFFFFFE;
  fl.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
  EXPECT_EQ(codeOf([&] { t->rebuildIndex(kTags); }), kFileLocked);
  ::close(fd);
  EXPECT_TRUE(readBytes(dir / "t.cdx") == cdxBefore);
  EXPECT_FALSE(std::filesystem::exists(dir / "t.cdx.new"));
  EXPECT_EQ(codeOf([&] { t->replace({{"NAME", "x"}}); }), kIndexCorrupt);
  EXPECT_TRUE(t->rebuildIndex(kTags).empty());
  t->replace({{"NAME", "x"}});
  EXPECT_TRUE(checkTable(dbf).empty());
}
