// Record locks between stations: byte-range locks at the offsets xBase engines
// use, seen by every other open of the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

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
  auto a = Table::create(path, {{"N", 'N', 5}});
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
