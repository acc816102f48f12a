// A real filesystem that fills: a tmpfs of a few hundred KB mounted in a
// mount namespace of a child process (as root, or through a user namespace),
// filled by appends and then by replaces that move memos to new blocks. Every
// failure is an error naming a file, and the table stays sound. Skips where no
// filesystem can be mounted.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "xbase/error.h"
#include "xbase/repair.h"
#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;

namespace {

constexpr int kNoMount = 77;

bool writeFile(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}

bool mountSmallDisk(const std::filesystem::path& at) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=384k") == 0;
}

// The child's part: returns 0 when all held, kNoMount, or 1 with the faults in out.
int fill(const std::filesystem::path& at, std::ostringstream& out) {
  if (!mountSmallDisk(at)) return kNoMount;
  const auto path = at / "f.dbf";
  auto sound = [&](const char* when) {
    for (const auto& p : checkTable(path)) out << when << ": " << p << "\n";
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t hl = uint8_t(b[8]) | uint8_t(b[9]) << 8, rl = uint8_t(b[10]) | uint8_t(b[11]) << 8;
    if ((b.size() - hl) % rl > 1) out << when << ": part of a row at the end\n";
  };
  auto namesFile = [&](const Error& e, const char* when) {
    if (std::string(e.what()).find(at.string()) == std::string::npos)
      out << when << ": the error names no file: " << e.what() << "\n";
  };
  CreateOptions opt;
  opt.tags = {{"CODE", "CODE", "", false, false, false}, {"NAME", "NAME", "", false, false, false}};
  auto t = Table::create(path, {{"CODE", 'C', 10}, {"NAME", 'C', 60}, {"NOTE", 'M', 4}}, opt);
  uint32_t appended = 0;
  int failures = 0;
  // Appends until the disk is full, and a few more on the full disk.
  for (uint32_t i = 1; failures < 5 && i < 100000; ++i) {
    try {
      t->append({{"CODE", "C" + std::to_string(i * 7919 % 100000)},
                 {"NAME", "Nombre " + std::to_string(i) + std::string(40, 'n')},
                 {"NOTE", std::string(150 + i % 200, 'm')}});
      ++appended;
    } catch (const Error& e) {
      ++failures;
      namesFile(e, "append");
    }
  }
  if (!failures) out << "the disk never filled\n";
  if (t->recordCount() != appended) out << "rows " << t->recordCount() << ", appended " << appended << "\n";
  sound("after the appends");
  // Replaces: new memo blocks and new keys on the full disk.
  failures = 0;
  for (uint32_t r = 1; r <= appended && failures < 5; r += 3) {
    try {
      t->go(r);
      t->replace({{"NAME", "Cambiado " + std::to_string(r)}, {"NOTE", std::string(400, 'r')}});
    } catch (const Error& e) {
      ++failures;
      namesFile(e, "replace");
    }
  }
  if (!failures) out << "no replace failed\n";
  sound("after the replaces");
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    t->go(r);
    const std::string note = t->get("NOTE").str();
    if (note.find_first_not_of(note.empty() ? ' ' : note[0]) != std::string::npos)
      out << "row " << r << ": a memo of two writes\n";
  }
  return out.str().empty() ? 0 : 1;
}

}  // namespace

TEST(SmallDisk, FillingItLeavesTheTableSoundAndEveryErrorNamesTheFile) {
  xbase_test::TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    std::ostringstream out;
    int rc = 1;
    try {
      rc = fill(dir.path(), out);
    } catch (const std::exception& e) {
      out << "unexpected: " << e.what() << "\n";
    }
    std::string s = out.str();
    if (::write(fds[1], s.data(), s.size()) < 0) rc = 1;
    _exit(rc);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
  ::close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  if (WEXITSTATUS(st) == kNoMount) GTEST_SKIP() << "no filesystem can be mounted here";
  EXPECT_EQ(WEXITSTATUS(st), 0) << report;
  EXPECT_EQ(report, "");
}
