// Record locks between stations: byte-range locks at the offsets xBase engines
// use, seen by every other open of the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::TempDir;

namespace {

// Whether another open file description could take an exclusive lock on byte off.
bool byteIsLocked(const std::filesystem::path& file, uint64_t off) {
  int fd = ::open(file.c_str(), O_RDWR);
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(off);
  fl.l_len = 1;
  ::fcntl(fd, F_OFD_GETLK, &fl);
  ::close(fd);
  return fl.l_type != F_UNLCK;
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

TEST(RecordLocks, TwoOpensExcludeEachOtherAndSeveralRowsAreHeld) {
  TempDir dir;
  auto path = dir / "l.dbf";
  CreateOptions indexed;
  indexed.tags = {{"N", "N", ""}};
  auto a = Table::create(path, {{"N", 'N', 5}}, indexed);
  for (int i = 1; i <= 5; ++i) a->append({{"N", i}});
  auto b = Table::open(path);
  b->setLockRetries(0);
  EXPECT_TRUE(a->lock(2));
  EXPECT_TRUE(a->lock(4));
  EXPECT_TRUE(a->isLocked(2) && a->isLocked(4));
  EXPECT_TRUE(byteIsLocked(path, 0x7FFFFFFEu - 2));
  EXPECT_FALSE(byteIsLocked(path, 0x7FFFFFFEu - 3));
  EXPECT_FALSE(b->lock(2));
  EXPECT_FALSE(b->isLocked(2));
  EXPECT_TRUE(b->lock(3));
  // A write to a row locked elsewhere is refused; one to a free row takes and releases its lock.
  b->go(2);
  EXPECT_EQ(throwsCode([&] { b->set("N", 20); }), kRecordInUse);
  b->go(5);
  b->set("N", 50);
  EXPECT_FALSE(b->isLocked(5));
  EXPECT_FALSE(byteIsLocked(path, 0x7FFFFFFEu - 5));
  // Closing another descriptor of the file drops none of a's locks.
  Table::open(path).reset();
  EXPECT_TRUE(byteIsLocked(path, 0x7FFFFFFEu - 2));
  a->go(2);
  a->set("N", 21);  // a holds it: written under its own lock, which stays
  EXPECT_TRUE(a->isLocked(2));
  a->unlock(2);
  b->go(2);
  EXPECT_TRUE(b->lock());
  EXPECT_EQ(b->get("N").num(), 21);
  a->unlockAll();
  EXPECT_FALSE(a->isLocked(4));
  EXPECT_FALSE(byteIsLocked(path, 0x7FFFFFFEu - 4));
  EXPECT_EQ(throwsCode([&] { a->lock(99); }), kRecordOutOfRange);
}

TEST(RecordLocks, AFailedAttemptIsRetriedBeforeItIsReported) {
  TempDir dir;
  auto path = dir / "r.dbf";
  auto a = Table::create(path, {{"N", 'N', 5}});
  a->append();
  auto b = Table::open(path);
  ASSERT_TRUE(a->lock(1));
  // The holder lets go while b is still retrying.
  pid_t pid = fork();
  if (pid == 0) {
    auto c = Table::open(path);
    c->setLockRetries(5);
    _exit(c->lock(1) ? 0 : 1);
  }
  usleep(30000);
  a->unlock(1);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the lock was taken on a retry";
}

TEST(RecordLocks, OlderTablesLockAtTheirRecordOffsets) {
  if (xbase_test::peerFolder().empty()) GTEST_SKIP() << "peer fixtures not present";
  TempDir dir;
  std::filesystem::copy_file(xbase_test::peerFolder() / "db3.dbf", dir / "db3.dbf");
  std::filesystem::permissions(dir / "db3.dbf", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  auto t = Table::open(dir / "db3.dbf");
  ASSERT_TRUE(t->lock(1));
  uint64_t hl = 0x62;  // the fixture's header length
  EXPECT_TRUE(byteIsLocked(dir / "db3.dbf", 0x40000000u + hl));
}

namespace {

// Where the other engines lock a table of each kind.
struct Offsets {
  uint64_t header, fileStart, fileLength;
  uint64_t row(uint32_t r, int hl, int rl) const {
    return header == 0x7FFFFFFE ? header - r : header + uint64_t(hl) + uint64_t(r - 1) * uint64_t(rl);
  }
};
constexpr Offsets kWithCdx{0x7FFFFFFE, 0x77FFFFFF, 0x07FFFFFF};
constexpr Offsets kWithoutCdx{0x40000000, 0x40000001, 0x3FFFFFFD};

uint16_t le16At(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A station of another engine, in its own process: takes a classic lock of
// [start, start + len), reads what it is about to change, tells the parent,
// and only after a pause writes from what it read: NAME = "PEER" into row
// `row`, or, with row 0, a new row after the ones it counted. The parent's
// write lands inside that window unless it waits for the lock.
pid_t peerStation(const std::filesystem::path& dbf, uint64_t start, uint64_t len, uint32_t row, int& ready) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid != 0) {
    ::close(fds[1]);
    ready = fds[0];
    return pid;
  }
  ::close(fds[0]);
  int fd = ::open(dbf.c_str(), O_RDWR);
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(start);
  fl.l_len = off_t(len);
  if (fd < 0 || ::fcntl(fd, F_SETLK, &fl) != 0) _exit(3);
  unsigned char h[12];
  if (::pread(fd, h, sizeof h, 0) != ssize_t(sizeof h)) _exit(4);
  int hl = h[8] | h[9] << 8, rl = h[10] | h[11] << 8;
  off_t size = ::lseek(fd, 0, SEEK_END);
  uint32_t rows = uint32_t((size - hl) / rl);
  uint32_t r = row ? row : rows + 1;
  std::vector<unsigned char> rec(size_t(rl), ' ');
  if (row && ::pread(fd, rec.data(), rec.size(), hl + off_t(r - 1) * rl) != ssize_t(rec.size())) _exit(5);
  if (::write(fds[1], "1", 1) != 1) _exit(6);
  usleep(400000);
  std::memcpy(rec.data() + 1, "PEER      ", 10);  // NAME is the first field
  if (!row) rec.push_back(0x1A);
  if (::pwrite(fd, rec.data(), rec.size(), hl + off_t(r - 1) * rl) != ssize_t(rec.size())) _exit(7);
  if (!row) {
    unsigned char n[4] = {uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), uint8_t(r >> 24)};
    if (::pwrite(fd, n, 4, 4) != 4) _exit(8);
  }
  _exit(0);  // the lock goes with the process
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

TEST(RecordLocks, EachKindOfTableWaitsForAnotherEngineAtItsOffsets) {
  struct Case {
    const char* what;
    bool cdx;
    enum { Append, Replace, ReplaceUnderFileLock } op;
  };
  const Case cases[] = {
      {"append, structural index", true, Case::Append},
      {"append, no structural index", false, Case::Append},
      {"replace, structural index", true, Case::Replace},
      {"replace, no structural index", false, Case::Replace},
      {"replace under a file lock, structural index", true, Case::ReplaceUnderFileLock},
      {"replace under a file lock, no structural index", false, Case::ReplaceUnderFileLock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto path = dir / "t.dbf";
    CreateOptions opt;
    if (c.cdx) opt.tags = {{"NOTE", "NOTE", ""}};
    auto t = Table::create(path, {{"NAME", 'C', 10}, {"NOTE", 'C', 10}}, opt);
    for (int i = 1; i <= 3; ++i) t->append({{"NAME", "R" + std::to_string(i)}});
    auto bytes = xbase_test::readBytes(path);
    ASSERT_EQ(bytes[28] & 1, c.cdx ? 1 : 0);
    int hl = le16At(bytes, 8), rl = le16At(bytes, 10);
    const Offsets& o = c.cdx ? kWithCdx : kWithoutCdx;
    uint64_t start = c.op == Case::Append    ? o.header
                     : c.op == Case::Replace ? o.row(2, hl, rl)
                                             : o.fileStart;
    uint64_t len = c.op == Case::ReplaceUnderFileLock ? o.fileLength : 1;
    int ready = -1;
    pid_t pid = peerStation(path, start, len, c.op == Case::Append ? 0 : 2, ready);
    ASSERT_GT(pid, 0);
    char b = 0;
    ASSERT_EQ(::read(ready, &b, 1), 1) << "the other station did not take its lock";
    ::close(ready);
    t->setLockRetries(200);
    if (c.op == Case::Append) {
      t->append({{"NAME", "OURS"}});
    } else {
      ASSERT_TRUE(t->go(2));
      t->replace({{"NOTE", "OURS"}});
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << WEXITSTATUS(st);
    auto r = Table::open(path);
    std::multiset<std::string> names;
    for (uint32_t i = 1; i <= r->recordCount(); ++i) {
      ASSERT_TRUE(r->go(i));
      names.insert(trimmed(r->get("NAME").str()) + "/" + trimmed(r->get("NOTE").str()));
    }
    if (c.op == Case::Append)
      EXPECT_EQ(names, (std::multiset<std::string>{"R1/", "R2/", "R3/", "PEER/", "OURS/"}));
    else
      EXPECT_EQ(names, (std::multiset<std::string>{"R1/", "PEER/OURS", "R3/"}));
  }
}

// The independent engine appends beside this one on a table without a
// structural index, both at once: every row of both is there once.
TEST(RecordLocks, AppendsBesideTheOtherEngineLoseNoRow) {
  auto peer = xbase_test::peerEngine();
  if (peer.empty()) GTEST_SKIP() << "the peer engine is not present";
  constexpr int kEach = 4000;
  bool overlapped = false;
  // Started together the two runs nearly always overlap; a run that did not is made again.
  for (int attempt = 0; attempt < 5 && !overlapped; ++attempt) {
    TempDir dir;
    auto path = dir / "n.dbf";
    auto t = Table::create(path, {{"NAME", 'C', 10}, {"N", 'N', 6}});
    ASSERT_EQ(xbase_test::readBytes(path)[28] & 1, 0);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
      char b;
      ::close(go[1]);
      if (::read(go[0], &b, 1) != 1) _exit(126);
      execl(peer.c_str(), peer.c_str(), path.c_str(), "append", std::to_string(kEach).c_str(), "NAME",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "1", 1), 1);
    ::close(go[1]);
    for (int i = 1; i <= kEach; ++i) t->append({{"NAME", "US" + std::to_string(i)}, {"N", i}});
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    std::map<std::string, int> seen;
    int switches = 0;
    bool lastOurs = false;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
      ASSERT_TRUE(t->go(r));
      std::string name = trimmed(t->get("NAME").str());
      ++seen[name];
      bool ours = name.rfind("US", 0) == 0;
      if (r > 1 && ours != lastOurs) ++switches;
      lastOurs = ours;
    }
    ASSERT_EQ(t->recordCount(), 2u * kEach);
    for (int i = 1; i <= kEach; ++i) {
      char hb[16];
      std::snprintf(hb, sizeof hb, "HB%05d", i);
      ASSERT_EQ(seen[hb], 1) << hb;
      ASSERT_EQ(seen["US" + std::to_string(i)], 1) << i;
    }
    overlapped = switches >= 4;
  }
  EXPECT_TRUE(overlapped) << "the two engines never appended at the same time";
}
