#include "xbase/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "xbase/error.h"

namespace xbase::io {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& file) {
  throw Error(kIoError, "cannot " + what + " " + file + ": " + std::strerror(errno));
}

// Pause between attempts at a record lock; with 5 retries a busy row is
// reported after about a tenth of a second.
constexpr auto kRetryPause = std::chrono::milliseconds(20);

}  // namespace

size_t readAt(int fd, void* buf, size_t n, uint64_t off, const std::string& file) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, off_t(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("read", file);
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return done;
}

void writeAt(int fd, const void* buf, size_t n, uint64_t off, const std::string& file) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, off_t(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("write", file);
    }
    done += size_t(r);
  }
}

uint64_t fileSize(int fd, const std::string& file) {
  struct stat st;
  if (::fstat(fd, &st) != 0) fail("examine", file);
  return uint64_t(st.st_size);
}

FileId fileId(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

FileId fileIdAt(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

bool tryLock(int fd, uint64_t start, uint64_t len, bool exclusive, const std::string& file) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(start);
  fl.l_len = off_t(len);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    fail("lock", file);
  }
}

void unlock(int fd, uint64_t start, uint64_t len) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(start);
  fl.l_len = off_t(len);
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

bool lockRetrying(int fd, uint64_t start, uint64_t len, bool exclusive, int retries, const std::string& file) {
  for (int attempt = 0;; ++attempt) {
    if (tryLock(fd, start, len, exclusive, file)) return true;
    if (attempt >= retries) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
}

void lockBriefly(int fd, uint64_t start, uint64_t len, const std::string& file) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  auto pause = std::chrono::microseconds(50);
  while (!tryLock(fd, start, len, true, file)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw Error(kFileLocked, "file " + file + " is locked by another user");
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
}

}  // namespace xbase::io
