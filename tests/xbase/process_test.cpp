// Several processes on one table at once, as stations share a folder: appends
// and locks from all of them, and a process killed in the middle of appends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::TempDir;

namespace {

constexpr int kShared = 20;  // rows every process fights over

std::vector<FieldSpec> columns() {
  return {{"P", 'N', 3}, {"SEQ", 'N', 6}, {"CHECK", 'C', 12}, {"HOLDER", 'N', 3}, {"TXT", 'M', 4}};
}

std::string check(int p, int s) { return std::to_string(p) + "-" + std::to_string(s); }

// One station: appends its rows and, between them, takes shared rows' locks,
// proving that nobody else holds them while it does. Returns the exit code.
int station(const std::filesystem::path& path, int p, int appends) {
  try {
    auto t = Table::open(path);  // its own open: locks of the parent are not shared
    for (int s = 1; s <= appends; ++s) {
      t->append({{"P", p}, {"SEQ", s}, {"CHECK", check(p, s)}, {"TXT", "memo " + check(p, s)}});
      if (s % 5) continue;
      uint32_t k = uint32_t((s * 7 + p) % kShared + 1);
      if (!t->lock(k)) continue;  // busy beyond the retries: allowed, just not two holders
      t->go(k);
      if (t->get("HOLDER").num() != 0) return 2;
      t->set("HOLDER", p);
      usleep(300);
      t->go(k);
      if (t->get("HOLDER").num() != p) return 3;
      t->set("HOLDER", 0);
      t->unlock(k);
    }
    return 0;
  } catch (const std::exception& e) {
    fprintf(stderr, "station %d: %s\n", p, e.what());
    return 4;
  }
}

}  // namespace

TEST(Processes, ConcurrentAppendsAndLocksLoseNothing) {
  TempDir dir;
  auto path = dir / "shared.dbf";
  {
    auto t = Table::create(path, columns());
    for (int i = 0; i < kShared; ++i) t->append({{"P", 0}, {"SEQ", i + 1}, {"CHECK", check(0, i + 1)}});
  }
  const int procs = 6, appends = 400;
  std::vector<pid_t> kids;
  for (int p = 1; p <= procs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(station(path, p, appends));
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st)) << "station crashed";
    EXPECT_EQ(WEXITSTATUS(st), 0) << "2/3: two holders of one lock; 4: an error";
  }
  auto t = Table::open(path);
  ASSERT_EQ(t->recordCount(), uint32_t(kShared + procs * appends));
  std::map<std::pair<int, int>, int> seen;
  for (t->goTop(); !t->eof(); t->skip()) {
    int p = int(t->get("P").num()), s = int(t->get("SEQ").num());
    ++seen[{p, s}];
    std::string c = t->get("CHECK").str();
    EXPECT_EQ(c.substr(0, c.find(' ')), check(p, s)) << "torn row " << t->recno();
    EXPECT_EQ(t->get("HOLDER").num(), 0);
    if (p) {
      EXPECT_EQ(t->get("TXT").str(), "memo " + check(p, s));
    }
  }
  EXPECT_EQ(seen.size(), size_t(kShared + procs * appends));
  for (auto& [key, n] : seen) EXPECT_EQ(n, 1) << key.first << "-" << key.second;
}

TEST(Processes, AKilledAppenderLeavesEveryReturnedRowIntact) {
  TempDir dir;
  auto path = dir / "killed.dbf";
  Table::create(path, columns());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    auto t = Table::open(path);
    for (int s = 1;; ++s) {
      uint32_t r = t->append({{"SEQ", s}, {"CHECK", check(9, s)}, {"TXT", check(9, s)}});
      uint32_t msg[2] = {r, uint32_t(s)};
      if (write(fds[1], msg, sizeof msg) != sizeof msg) _exit(1);
    }
  }
  close(fds[1]);
  std::vector<std::pair<uint32_t, int>> returned;
  uint32_t msg[2];
  while (returned.size() < 3000 && read(fds[0], msg, sizeof msg) == sizeof msg)
    returned.emplace_back(msg[0], int(msg[1]));
  kill(pid, SIGKILL);
  while (read(fds[0], msg, sizeof msg) == sizeof msg) returned.emplace_back(msg[0], int(msg[1]));
  close(fds[0]);
  waitpid(pid, nullptr, 0);

  auto t = Table::open(path);
  ASSERT_GE(t->recordCount(), returned.size());
  for (auto [r, s] : returned) {
    ASSERT_TRUE(t->go(r));
    EXPECT_EQ(t->get("SEQ").num(), s);
    EXPECT_EQ(t->get("TXT").str(), check(9, s));
  }
  uint32_t r = t->append({{"SEQ", -1}});
  EXPECT_EQ(r, t->recordCount());
}
