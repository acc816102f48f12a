#pragma once
// Positional file I/O and open-file-description byte-range locks, the one
// kind of lock that two stations, two open()s of one process and a closed
// second descriptor all agree on.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace xbase::io {

// Whole reads and writes at an offset; throw Error(kIoError) naming file.
// readAt returns the bytes read, fewer only at the end of the file.
size_t readAt(int fd, void* buf, size_t n, uint64_t off, const std::string& file);
void writeAt(int fd, const void* buf, size_t n, uint64_t off, const std::string& file);
uint64_t fileSize(int fd, const std::string& file);

// Which file: what a descriptor reads, or what a path names now (all zero
// when it names none). A file replaced under its name has another.
struct FileId {
  uint64_t dev = 0, ino = 0;
  bool operator==(const FileId&) const = default;
};
FileId fileId(int fd);
FileId fileIdAt(const std::string& path);

// One attempt at a lock of len bytes at start; false when another holds it.
bool tryLock(int fd, uint64_t start, uint64_t len, bool exclusive, const std::string& file);
void unlock(int fd, uint64_t start, uint64_t len);
// The first attempt and then `retries` more, a short pause apart.
bool lockRetrying(int fd, uint64_t start, uint64_t len, bool exclusive, int retries, const std::string& file);
// For locks held only for the moment of a write (header, memo): keeps trying
// for up to two seconds, then throws Error(kFileLocked) naming file.
void lockBriefly(int fd, uint64_t start, uint64_t len, const std::string& file);

// Unlocks on scope exit.
class BriefLock {
 public:
  BriefLock(int fd, uint64_t start, const std::string& file) : fd_(fd), start_(start) {
    lockBriefly(fd, start, 1, file);
  }
  ~BriefLock() { unlock(fd_, start_, 1); }
  BriefLock(const BriefLock&) = delete;
  BriefLock& operator=(const BriefLock&) = delete;

 private:
  int fd_;
  uint64_t start_;
};

}  // namespace xbase::io
