// A station killed in the middle of an update: a forked writer replacing and
// appending rows (keys in two tags and a memo that repeats the row's fields)
// is killed with SIGKILL at a random moment, again and again on one table.
// After each kill every row's memo matches its fields, every row is found
// through every tag by its key as it is now, and the index checks clean but
// for entries readers pass over; the independent engine agrees tag by tag.
// Each run ends with a rebuild, so that what a run finds is its own kill's.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/repair.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::TempDir;

namespace {

std::string note(const std::string& code, double amount) {
  // Long enough to take more than one memo block, so that an old text
  // overwritten in place would show.
  return "row of " + code + " for " + std::to_string(amount) + std::string(80, '.');
}

[[noreturn]] void writer(const std::filesystem::path& path, unsigned seed) {
  try {
    auto t = Table::open(path);
    std::mt19937 rng(seed);
    for (uint32_t i = 0;; ++i) {
      std::string code = "C" + std::to_string(rng() % 5000);
      double amount = double(rng() % 1000) / 4;
      if (rng() % 4 == 0) {
        t->append({{"CODE", code}, {"AMOUNT", amount}, {"NOTE", note(code, amount)}});
      } else {
        t->go(1 + rng() % t->recordCount());
        t->replace({{"CODE", code}, {"AMOUNT", amount}, {"NOTE", note(code, amount)}});
      }
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "writer: %s\n", e.what());
  }
  _exit(3);
}

}  // namespace

TEST(KilledWriters, LeaveEveryRowUnderItsKeyAndItsMemoWithIt) {
  TempDir dir;
  const auto path = dir / "k.dbf";
  {
    CreateOptions opt;
    opt.tags = {{"CODE", "CODE", "", false, false, false}, {"AMOUNT", "AMOUNT", "", true, false, false}};
    auto t = Table::create(path, {{"CODE", 'C', 8}, {"AMOUNT", 'N', 8, 2}, {"NOTE", 'M', 4}}, opt);
    for (int i = 0; i < 300; ++i) {
      std::string code = "C" + std::to_string(i * 13 % 5000);
      t->append({{"CODE", code}, {"AMOUNT", i * 0.25}, {"NOTE", note(code, i * 0.25)}});
    }
  }
  const auto peer = xbase_test::peerEngine();
  std::mt19937 rng(2024);
  int staleRuns = 0, halfSplits = 0;
  constexpr int kRuns = 60;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) writer(path, unsigned(run));
    usleep(2000 + rng() % 20000);
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the writer stopped by itself (exit " << WEXITSTATUS(st) << ")";

    auto t = Table::open(path);
    auto& dbf = static_cast<DbfTable&>(*t);
    std::vector<std::string> stale;
    // No row is ever missing from a tag. The pages of one split are written one
    // after the other, so a kill between them can leave the split half made:
    // searches still go right (the parent is written first), check names the
    // page; it must stay rare.
    bool halfSplit = false;
    for (const auto& p : dbf.checkIndex(&stale)) {
      if (p.find("is missing") != std::string::npos || p.find("no longer has") != std::string::npos ||
          p.find("should not be") != std::string::npos)
        ADD_FAILURE() << p;
      halfSplit = true;
    }
    halfSplits += halfSplit;
    staleRuns += !stale.empty();
    std::set<std::string> staleTags;
    for (const auto& s : stale) staleTags.insert(s.substr(4, s.find(':') - 4));
    if (!halfSplit)
      for (const auto& p : checkTable(path)) ADD_FAILURE() << "check: " << p;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
      ASSERT_TRUE(t->go(r));
      std::string code = t->get("CODE").str();
      code.erase(code.find_last_not_of(' ') + 1);
      const double amount = t->get("AMOUNT").num();
      ASSERT_EQ(t->get("NOTE").str(), note(code, amount)) << "row " << r << ": memo and fields of different updates";
      for (const char* tag : {"CODE", "AMOUNT"}) {
        t->setOrder(tag);
        const Value key = std::string(tag) == "CODE" ? Value(code) : Value(amount);
        bool found = false;
        for (bool hit = t->seek(key, SeekMode::Exact); hit && !t->eof(); t->skip()) {
          if (std::string(tag) == "CODE" ? t->get("CODE").str().rfind(code + " ", 0) != 0 && t->get("CODE").str() != code
                                         : t->get("AMOUNT").num() != amount)
            break;
          found |= t->recno() == r;
        }
        EXPECT_TRUE(found) << "row " << r << " not found through " << tag;
        t->setOrder("");
      }
    }
    t.reset();
    if (!peer.empty()) {
      // Tag by tag: a tag without stale entries is exactly what the rows give.
      int status = 0;
      std::string out = xbase_test::run("'" + peer.string() + "' '" + path.string() + "' verify", &status);
      for (const char* tag : {"CODE", "AMOUNT"}) {
        if (!staleTags.count(tag) && !halfSplit) {
          EXPECT_NE(out.find(std::string("OK ") + tag), std::string::npos) << out;
        }
      }
    }
    if (HasFailure()) return;
    Table::open(path)->reindex();  // so that the next run's stale entries are its own
  }
  EXPECT_LE(halfSplits, kRuns / 10);
  RecordProperty("runs_with_stale_entries", staleRuns);
  RecordProperty("runs_with_a_split_half_made", halfSplits);
}

// What a writer stopped between a row's new key and its old one leaves in a
// unique tag: the old key's entry, on a row that holds another key now. A row
// given that key later takes the entry's place, rather than being refused
// (candidate) or left out of the tag (unique).
TEST(KilledWriters, AStaleEntryOfAUniqueTagGivesWayToTheRowThatHoldsTheKey) {
  TempDir dir;
  const auto path = dir / "u.dbf";
  CreateOptions opt;
  opt.tags = {{"CAND", "CODE", "", false, false, true}, {"UNIQ", "UPPER(CODE)", "", false, true, false}};
  auto t = Table::create(path, {{"CODE", 'C', 8}}, opt);
  t->append({{"CODE", "A"}});
  t->append({{"CODE", "Z"}});
  {
    // Row 1 moves from A to B as a writer killed before its old keys came out leaves it.
    auto& dbf = static_cast<DbfTable&>(*t);
    std::vector<uint8_t> row(dbf.rowBytes(), dbf.rowBytes() + dbf.header().recordLength);
    t->go(1);
    std::vector<uint8_t> moved(dbf.rowBytes(), dbf.rowBytes() + dbf.header().recordLength);
    moved[1] = 'B';
    dbf.index()->beginWrite();
    dbf.index()->stage(1, dbf.rowBytes(), moved.data());
    dbf.index()->addKeys(false);
    dbf.index()->endWrite();
    auto bytes = xbase_test::readBytes(path);
    bytes[dbf.header().headerLength + 1] = 'B';
    xbase_test::writeBytes(path, bytes);
  }
  t.reset();
  t = Table::open(path);
  std::vector<std::string> stale;
  EXPECT_TRUE(static_cast<DbfTable&>(*t).checkIndex(&stale).empty());
  EXPECT_EQ(stale.size(), 2u);
  EXPECT_EQ(t->append({{"CODE", "A"}}), 3u);
  for (const char* tag : {"CAND", "UNIQ"}) {
    t->setOrder(tag);
    ASSERT_TRUE(t->seek(Value("A"))) << tag;
    EXPECT_EQ(t->recno(), 3u) << tag;
    ASSERT_TRUE(t->seek(Value("B"))) << tag;
    EXPECT_EQ(t->recno(), 1u) << tag;
  }
  stale.clear();
  EXPECT_TRUE(static_cast<DbfTable&>(*t).checkIndex(&stale).empty());
  EXPECT_TRUE(stale.empty());
}
