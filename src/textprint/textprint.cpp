#include "textprint/textprint.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workspace.h"

extern char** environ;

namespace textprint {
namespace {

// Columns count characters, not UTF-8 bytes: the printer sees one byte each.
int columns(std::string_view utf8) {
  int n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

std::string deviceFor(const char* base, int n) {
  std::string dev = std::string("/dev/") + base + std::to_string(n);
  if (std::strcmp(base, "lp") == 0 && ::access(dev.c_str(), F_OK) != 0) {
    std::string usb = "/dev/usb/lp" + std::to_string(n);
    if (::access(usb.c_str(), F_OK) == 0) return usb;
  }
  return dev;
}

}  // namespace

void PrintGrid::put(int rowsDown, int col, std::string_view utf8) {
  if (rowsDown > 0) {
    for (int i = 0; i < rowsDown; ++i) out_ += "\r\n";
    row_ += rowsDown;
    col_ = 0;
  } else if (col < col_) {
    out_ += '\r';
    col_ = 0;
  }
  if (col > col_) {
    out_.append(size_t(col - col_), ' ');
    col_ = col;
  }
  out_ += utf8;
  col_ += columns(utf8);
}

void PrintGrid::at(int row, int col, std::string_view utf8) {
  if (row < row_)
    throw xbase::Error(xbase::kInvalidArgument, "print grid: row " + std::to_string(row) +
                                                    " lies above the current row " + std::to_string(row_));
  put(row - row_, col, utf8);
}

std::filesystem::path createUniqueFile(const std::filesystem::path& folder, std::string_view ext) {
  static std::atomic<unsigned> counter{0};
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Time in tenths of milliseconds, the process and a counter: distinct across
    // stations in practice; O_EXCL makes it certain.
    uint64_t t = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count() / 100);
    uint64_t v = t * 7919u + uint64_t(::getpid()) * 104729u + counter.fetch_add(1) * 15485863u;
    std::string name(8, '0');
    for (int i = 7; i >= 0; --i) {
      name[size_t(i)] = digits[v % 36];
      v /= 36;
    }
    auto path = folder / (name + std::string(ext));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST)
      throw xbase::Error(xbase::kIoError, "cannot create a print file in " + folder.string() + ": " +
                                              std::strerror(errno));
  }
  throw xbase::Error(xbase::kIoError, "no free print file name in " + folder.string());
}

PortTarget resolvePort(std::string_view port) {
  while (!port.empty() && (port.back() == ' ' || port.back() == ':')) port.remove_suffix(1);
  while (!port.empty() && port.front() == ' ') port.remove_prefix(1);
  if (port.empty()) return {};
  std::string up = upper(port);
  auto numbered = [&](std::string_view prefix, int& n) {
    if (up.size() != prefix.size() + 1 || up.compare(0, prefix.size(), prefix) != 0) return false;
    char c = up.back();
    if (c < '1' || c > '9') return false;
    n = c - '1';
    return true;
  };
  int n = 0;
  if (up == "PRN") return {PortTarget::Path, deviceFor("lp", 0), true};
  if (numbered("LPT", n)) return {PortTarget::Path, deviceFor("lp", n), true};
  if (numbered("COM", n)) return {PortTarget::Path, deviceFor("ttyS", n), true};
  if (port.size() > 2 && (port.substr(0, 2) == "\\\\" || port.substr(0, 2) == "//")) {
    std::string_view rest = port.substr(2);
    size_t cut = rest.find_last_of("\\/");
    std::string_view queue = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    if (queue.empty()) return {};
    return {PortTarget::Queue, std::string(queue)};
  }
  if (port.find('/') != std::string_view::npos || port.find('\\') != std::string_view::npos)
    return {PortTarget::Path, xbase::Workspace::localPath(port).string()};
  return {PortTarget::Queue, std::string(port)};
}

std::string copyToPort(const std::filesystem::path& file, std::string_view port) {
  PortTarget t = resolvePort(port);
  if (t.kind == PortTarget::None) return "the station file names no printer port";
  if (t.kind == PortTarget::Path) {
    int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return file.string() + ": " + std::strerror(errno);
    // A missing printer is not a file to make in /dev.
    const int create = t.device ? 0 : O_CREAT;
    int out = ::open(t.name.c_str(), O_WRONLY | O_APPEND | create | O_CLOEXEC | O_NOCTTY, 0666);
    std::string why;
    if (out < 0) {
      why = t.name + ": " + std::strerror(errno);
    } else {
      char buf[65536];
      ssize_t r;
      while (why.empty() && (r = ::read(in, buf, sizeof buf)) != 0) {
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || !writeAll(out, buf, size_t(r))) why = t.name + ": " + std::strerror(errno);
      }
      if (::close(out) != 0 && why.empty()) why = t.name + ": " + std::strerror(errno);
    }
    ::close(in);
    return why;
  }
  // An argument vector, never a shell: the queue name is the station file's text.
  std::string fileArg = file.string();
  std::vector<char*> argv = {const_cast<char*>("lp"), const_cast<char*>("-s"),
                             const_cast<char*>("-o"), const_cast<char*>("raw"),
                             const_cast<char*>("-d"), t.name.data(),
                             const_cast<char*>("--"), fileArg.data(), nullptr};
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return std::string("lp: ") + std::strerror(errno);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, "lp", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(err[1]);
  // What lp says on refusing is the reason shown; read to its end so lp never waits on it.
  std::string said;
  char buf[512];
  ssize_t r;
  while ((r = ::read(err[0], buf, sizeof buf)) != 0) {
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (said.size() < 400) said.append(buf, size_t(r));
  }
  ::close(err[0]);
  if (spawned != 0) return std::string("lp: ") + std::strerror(spawned);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
  if (!said.empty()) return said;
  return WIFEXITED(status) ? "lp ended with status " + std::to_string(WEXITSTATUS(status))
                           : std::string("lp did not end");
}

namespace {

PortFailureHandler& portFailure() {
  static PortFailureHandler h;
  return h;
}

}  // namespace

void setPortFailureHandler(PortFailureHandler h) { portFailure() = std::move(h); }

bool print(const PrintGrid& grid, const std::filesystem::path& folder, std::string_view port,
           xbase::CodePage cp, std::string_view ext) {
  xbase::Codec codec(cp);
  std::string bytes, bad;
  if (!codec.encode(grid.text(), bytes, bad))
    throw xbase::Error(xbase::kCodePage, std::string("the printout holds \"") + bad +
                                             "\", which code page " + xbase::codePageName(cp) +
                                             " cannot print");
  auto file = createUniqueFile(folder, ext);
  int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
  if (fd >= 0) ok = (::close(fd) == 0) && ok;
  if (!ok) {
    int err = errno;
    std::filesystem::remove(file);
    throw xbase::Error(xbase::kIoError, "cannot write the print file " + file.string() + ": " +
                                            std::strerror(err));
  }
  const std::string why = copyToPort(file, port);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (why.empty()) return true;
  if (portFailure()) {
    portFailure()(port, why);
  } else {
    std::fprintf(stderr, "nothing printed on %.*s: %s\n", int(port.size()), port.data(), why.c_str());
  }
  return false;
}

}  // namespace textprint
