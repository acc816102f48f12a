// Writes that fail half way: every write of the engine goes through a wrapper
// (linked in with --wrap=pwrite) that fails the n-th one with a full disk, an
// I/O error or a short write, for every n an operation has. Afterwards the
// table, its memo and its index are as they were, or the table refuses further
// writes naming the file; and every row is found through every tag by its key.
// The same wrapper ends a forked writer before its n-th write, for every n.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

#include "xbase/cdx.h"
#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::readBytes;
using xbase_test::TempDir;

namespace {

enum class Fault { Full, Io, Short };
Fault fault = Fault::Full;
int failAt = 0;  // 0: no fault
int seen = 0;
int stopAt = 0;  // a forked writer ends before this write, as if killed

}  // namespace

extern "C" ssize_t __real_pwrite(int fd, const void* buf, size_t n, off_t off);
extern "C" ssize_t __wrap_pwrite(int fd, const void* buf, size_t n, off_t off) {
  if (stopAt > 0 && --stopAt == 0) _exit(9);
  if (failAt > 0) {
    ++seen;
    if (seen == failAt) {
      if (fault == Fault::Short && n > 1) return __real_pwrite(fd, buf, n / 2, off);
      errno = fault == Fault::Io ? EIO : ENOSPC;
      return -1;
    }
    if (fault == Fault::Short && seen == failAt + 1) {  // the rest of a short write: the disk is full
      errno = ENOSPC;
      return -1;
    }
  }
  return __real_pwrite(fd, buf, n, off);
}

namespace {

std::vector<FieldSpec> columns() { return {{"CODE", 'C', 12}, {"AMOUNT", 'N', 10, 2}, {"NOTE", 'M', 4}}; }

std::string code(int i) { return "K" + std::to_string((i * 7919) % 100000); }

// Each tag's entries, in order.
std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> walks(DbfTable& t) {
  std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> out;
  for (const auto& info : t.tags()) {
    auto& w = out[info.name];
    t.index()->file().tag(info.name)->walk([&](std::string_view k, uint32_t r) {
      w.emplace_back(std::string(k), r);
      return true;
    });
  }
  return out;
}

// Every row seeks to itself through every tag, and the index checks clean.
void expectEveryRowFound(const std::filesystem::path& path) {
  auto t = Table::open(path);
  auto& dbf = static_cast<DbfTable&>(*t);
  std::vector<std::string> problems = dbf.checkIndex();
  for (const auto& p : problems) ADD_FAILURE() << p;
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    ASSERT_TRUE(t->go(r));
    if (t->deleted()) continue;  // in the tags, but no seek lands on it
    const std::string c = t->get("CODE").str();
    const double a = t->get("AMOUNT").num();
    t->setOrder("CODE");
    bool found = false;
    for (bool hit = t->seek(Value(c), SeekMode::Exact); hit && !t->eof() && t->get("CODE").str() == c; t->skip())
      found |= t->recno() == r;
    EXPECT_TRUE(found) << "row " << r << " by CODE " << c;
    t->setOrder("AMOUNT");
    found = false;
    for (bool hit = t->seek(Value(a)); hit && !t->eof() && t->get("AMOUNT").num() == a; t->skip())
      found |= t->recno() == r;
    EXPECT_TRUE(found) << "row " << r << " by AMOUNT " << a;
    t->setOrder("");
  }
}

struct Op {
  const char* name;
  std::function<void(Table&)> run;
};

}  // namespace

TEST(FailedWrites, LeaveTheTableAsItWasOrRefuseFurtherWrites) {
  TempDir dir;
  const auto base = dir / "base";
  std::filesystem::create_directories(base);
  {
    CreateOptions opt;
    opt.tags = {{"CODE", "CODE", "", false, false, false}, {"AMOUNT", "AMOUNT", "", false, false, false}};
    auto t = Table::create(base / "t.dbf", columns(), opt);
    // Enough rows for two-level tags whose leaves are nearly full, so that
    // the writes below split pages.
    for (int i = 1; i <= 400; ++i)
      t->append({{"CODE", code(i)}, {"AMOUNT", i * 0.5}, {"NOTE", "nota " + std::to_string(i)}});
  }
  const std::string longText(300, 'x');
  const std::vector<Op> ops = {
      {"append", [&](Table& t) { t.append({{"CODE", "K00000A"}, {"AMOUNT", 1.25}, {"NOTE", longText}}); }},
      {"replace of keys and memo",
       [&](Table& t) {
         t.go(17);
         t.replace({{"CODE", "K99999Z"}, {"AMOUNT", 9999.5}, {"NOTE", longText}});
       }},
      {"replace of one key", [](Table& t) {
         t.go(200);
         t.replace({{"AMOUNT", 0.25}});
       }},
      {"delete", [](Table& t) {
         t.go(3);
         t.markDeleted();
       }},
  };
  const std::pair<Fault, const char*> faults[] = {
      {Fault::Full, "full disk"}, {Fault::Io, "I/O error"}, {Fault::Short, "short write"}};
  int refused = 0, restored = 0;
  for (const Op& op : ops)
    for (auto [kind, faultName] : faults)
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(op.name) + ", " + faultName + " at write " + std::to_string(n));
        const auto work = dir / "work";
        std::filesystem::remove_all(work);
        std::filesystem::copy(base, work);
        const auto path = work / "t.dbf";
        const auto dbfBefore = readBytes(path), fptBefore = readBytes(work / "t.fpt");
        auto t = Table::open(path);
        auto& dbf = static_cast<DbfTable&>(*t);
        const auto walksBefore = walks(dbf);
        fault = kind;
        seen = 0;
        failAt = n;
        std::string error;
        try {
          op.run(*t);
        } catch (const Error& e) {
          error = e.what();
        }
        failAt = 0;
        if (error.empty()) {
          ASSERT_GT(n, 1) << "the operation writes nothing";
          break;  // fewer writes than n: the operation went through
        }
        EXPECT_NE(error.find(work.string()), std::string::npos) << "the error names the file: " << error;
        bool refuses = false;
        try {
          t->go(1);
          t->replace({{"AMOUNT", 0.75}});
        } catch (const Error& e) {
          refuses = true;
          EXPECT_NE(std::string(e.what()).find(work.string()), std::string::npos) << e.what();
        }
        if (refuses) {
          ++refused;
        } else {
          // As before: the same rows and memos byte for byte, the same entries.
          ++restored;
          t->go(1);
          t->replace({{"AMOUNT", 0.5}});  // row 1 as it was (its key moved away and back)
          t.reset();
          auto after = readBytes(path);
          ASSERT_EQ(after.size(), dbfBefore.size());
          after[1] = dbfBefore[1], after[2] = dbfBefore[2], after[3] = dbfBefore[3];  // the date of the last update
          EXPECT_TRUE(after == dbfBefore) << "header and rows as they were";
          EXPECT_EQ(readBytes(work / "t.fpt"), fptBefore);
          auto again = Table::open(path);
          EXPECT_EQ(walks(static_cast<DbfTable&>(*again)), walksBefore);
        }
        t.reset();
        // Whatever happened to the index, no part of a row is left past the last.
        auto bytes = readBytes(path);
        size_t headerLength = bytes[8] | bytes[9] << 8, recordLength = bytes[10] | bytes[11] << 8;
        EXPECT_LE((bytes.size() - headerLength) % recordLength, 1u) << "1: the end-of-file mark";
        if (refuses) {
          auto r = Table::open(path);
          r->reindex();  // the repair
        }
        expectEveryRowFound(path);
        if (HasFailure()) return;
      }
  // Both outcomes occur: failures before anything in use was written are undone.
  EXPECT_GT(restored, 0);
  EXPECT_GT(refused, 0);
}

// A writer stopped before any one write of an index update: every key it had
// before (but the one it takes out) is still found by a search, and the tag
// can be rebuilt. Keys of 100 bytes that share little, so that leaves hold
// four or five and interior pages four: inserts split the root, hand entries
// to a sibling with room and split interior pages; erases empty pages and
// hand the root down.
TEST(StoppedWriters, LeaveEveryKeyFoundAtEveryWriteOfAnInsertOrErase) {
  TempDir dir;
  const auto path = dir / "s.cdx", saved = dir / "saved.cdx";
  {
    auto f = CdxFile::create(path);
    f->createTag({"K", "K", "", 100, false, false, false, ' '}, [](std::string&, uint32_t&) { return false; });
    f->commit();
  }
  constexpr int kKeys = 90;
  auto key = [](int i) {
    char head[8];
    std::snprintf(head, sizeof head, "%04d", i * 389 % 1000);  // all over the tree
    return std::string(head) + std::string(96, 'x');
  };
  std::vector<bool> in(kKeys);
  int stops = 0, deepest = 0;
  for (int step = 0; step < 2 * kKeys; ++step) {
    const bool inserting = step < kKeys;
    const int k = inserting ? step : (step - kKeys) * 7 % kKeys;
    std::filesystem::copy_file(path, saved, std::filesystem::copy_options::overwrite_existing);
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(inserting ? "insert" : "erase") + " of key " + std::to_string(k) +
                   ", stopped before write " + std::to_string(n));
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        auto f = CdxFile::open(path);
        f->lockExclusive();
        if (inserting)
          f->tag("K")->insert(key(k), uint32_t(k + 1));
        else
          f->tag("K")->erase(key(k), uint32_t(k + 1));
        stopAt = n;
        f->commit(inserting ? CdxFile::Order::Inserts : CdxFile::Order::Erases);
        _exit(0);
      }
      int st = 0;
      waitpid(pid, &st, 0);
      ASSERT_TRUE(WIFEXITED(st));
      if (WEXITSTATUS(st) == 0) break;  // fewer writes than n: the update is in
      ++stops;
      auto f = CdxFile::open(path, true);
      CdxTag& t = *f->tag("K");
      deepest = std::max(deepest, t.depth());
      for (int j = 0; j < kKeys; ++j) {
        if (!in[size_t(j)] || j == k) continue;
        auto c = t.lowerBound(key(j), uint32_t(j + 1));
        EXPECT_TRUE(c.valid && c.key == key(j) && c.recno == uint32_t(j + 1)) << "key " << j << " is not found";
        // Moving on from it never comes back to what it passed: the copies a
        // page handed to its sibling and still holds are not given twice.
        auto n = c;
        t.next(n);
        EXPECT_TRUE(!n.valid || n.key > c.key || (n.key == c.key && n.recno > c.recno)) << "next of key " << j;
        auto p = c;
        t.prev(p);
        EXPECT_TRUE(!p.valid || p.key < c.key || (p.key == c.key && p.recno < c.recno)) << "prev of key " << j;
      }
      if (HasFailure()) return;
      // The rebuild that mends what the writer left goes through.
      auto w = CdxFile::open(path);
      w->lockExclusive();
      int at = 0;
      w->createTag(w->tag("K")->def(), [&](std::string& kk, uint32_t& r) {
        while (at < kKeys && !in[size_t(at)]) ++at;
        if (at == kKeys) return false;
        kk = key(at);
        r = uint32_t(++at);
        return true;
      });
      w->commit();
      w->unlock();
      ASSERT_TRUE(w->check().empty()) << w->check().front();
      std::filesystem::copy_file(saved, path, std::filesystem::copy_options::overwrite_existing);
    }
    in[size_t(k)] = inserting;
  }
  auto f = CdxFile::open(path, true);
  EXPECT_TRUE(f->check().empty()) << f->check().front();
  EXPECT_EQ(f->tag("K")->count(), 0u);
  EXPECT_GE(deepest, 4);
  EXPECT_GT(stops, 2 * kKeys * 2);
}
