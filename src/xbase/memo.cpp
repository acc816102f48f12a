#include "xbase/memo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "xbase/error.h"
#include "xbase/file_io.h"

namespace xbase {
namespace {

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
void putBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr uint64_t kHeaderSize = 512;
constexpr uint64_t kMaxMemo = uint64_t(1) << 31;  // larger lengths are damage, not data

[[noreturn]] void damaged(const std::string& file, const std::string& what) {
  throw Error(kMemoCorrupt, "memo file " + file + " is damaged: " + what);
}

}  // namespace

MemoFile::MemoFile(std::filesystem::path path, MemoKind kind, int fd, bool readOnly)
    : path_(std::move(path)), kind_(kind), fd_(fd), readOnly_(readOnly) {}

MemoFile::~MemoFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<MemoFile> MemoFile::open(const std::filesystem::path& path, MemoKind kind, bool readOnly) {
  std::string name = path.string();
  int fd = ::open(name.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0 && !readOnly && (errno == EACCES || errno == EROFS)) {
    readOnly = true;
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) throw Error(kFileNotFound, "memo file " + name + " does not exist or cannot be opened");
  std::unique_ptr<MemoFile> m(new MemoFile(path, kind, fd, readOnly));
  uint8_t h[kHeaderSize];
  if (io::readAt(fd, h, sizeof h, 0, name) < sizeof h) damaged(name, "the header is truncated");
  switch (kind) {
    case MemoKind::Fpt: m->blockSize_ = be32(h + 4); break;
    case MemoKind::Dbt3: m->blockSize_ = 512; break;
    case MemoKind::Dbt4: m->blockSize_ = uint32_t(h[20] | h[21] << 8); if (!m->blockSize_) m->blockSize_ = 512; break;
  }
  if (m->blockSize_ == 0 || m->blockSize_ > (1u << 20))
    damaged(name, "block size " + std::to_string(m->blockSize_));
  return m;
}

void MemoFile::create(const std::filesystem::path& path, MemoKind kind) {
  std::string name = path.string();
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw Error(kAccessDenied, "cannot create memo file " + name + ": " + std::strerror(errno));
  uint8_t h[kHeaderSize] = {};
  if (kind == MemoKind::Fpt) {
    putBe32(h, uint32_t(kHeaderSize / 64));
    h[7] = 64;
  } else {
    putLe32(h, 1);
    if (kind == MemoKind::Dbt4) h[21] = 2;  // 512
  }
  try {
    io::writeAt(fd, h, sizeof h, 0, name);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

std::string MemoFile::read(uint32_t block) const {
  if (block == 0) return {};
  std::string name = path_.string();
  uint64_t size = io::fileSize(fd_, name);
  uint64_t off = uint64_t(block) * blockSize_;
  if (off < kHeaderSize || off >= size)
    damaged(name, "block " + std::to_string(block) + " lies outside the file");
  uint8_t h[8];
  size_t got = io::readAt(fd_, h, 8, off, name);
  bool counted = kind_ == MemoKind::Fpt || (kind_ == MemoKind::Dbt4 && got == 8 && h[0] == 0xFF &&
                                              h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00);
  if (counted) {
    if (got < 8) damaged(name, "block " + std::to_string(block) + " is truncated");
    uint64_t len = kind_ == MemoKind::Fpt ? be32(h + 4) : le32(h + 4);
    if (kind_ == MemoKind::Dbt4) len = len >= 8 ? len - 8 : 0;
    if (len > size - off - 8 || len > kMaxMemo)
      damaged(name, "the memo at block " + std::to_string(block) + " runs beyond the end of the file");
    std::string out(len, '\0');
    if (io::readAt(fd_, out.data(), len, off + 8, name) < len) damaged(name, "short read");
    return out;
  }
  // dBase III: text up to the first 0x1A.
  std::string out;
  std::vector<char> buf(512);
  for (uint64_t pos = off; pos < size;) {
    size_t n = io::readAt(fd_, buf.data(), std::min<uint64_t>(buf.size(), size - pos), pos, name);
    if (n == 0) break;
    auto end = std::find(buf.begin(), buf.begin() + long(n), char(0x1A));
    out.append(buf.begin(), end);
    if (end != buf.begin() + long(n)) break;
    pos += n;
  }
  return out;
}

// True when block holds exactly bytes (as write() lays them out), so that a
// row written again with the same text keeps its block.
bool MemoFile::holds(uint32_t block, const std::vector<uint8_t>& bytes, uint64_t size) const {
  uint64_t off = uint64_t(block) * blockSize_;
  if (block == 0 || off < kHeaderSize || off + bytes.size() > size || kind_ == MemoKind::Dbt3) return false;
  std::vector<uint8_t> stored(bytes.size());
  if (io::readAt(fd_, stored.data(), 8, off, path_.string()) < 8 || std::memcmp(stored.data(), bytes.data(), 8) != 0)
    return false;
  size_t rest = bytes.size() - 8;
  return io::readAt(fd_, stored.data() + 8, rest, off + 8, path_.string()) == rest &&
         std::memcmp(stored.data() + 8, bytes.data() + 8, rest) == 0;
}

uint32_t MemoFile::write(uint32_t oldBlock, std::string_view data, bool text, Written* written) {
  std::string name = path_.string();
  if (readOnly_) throw Error(kAccessDenied, "memo file " + name + " is read-only");
  if (data.empty()) return 0;
  if (data.size() > kMaxMemo) throw Error(kValueTooLong, "memo too long for " + name);
  io::BriefLock lock(fd_, 0, name);
  uint64_t size = io::fileSize(fd_, name);

  std::vector<uint8_t> bytes;
  if (kind_ == MemoKind::Dbt3) {
    bytes.assign(data.begin(), data.end());
    bytes.push_back(0x1A);
    bytes.push_back(0x1A);
  } else {
    bytes.resize(8 + data.size());
    if (kind_ == MemoKind::Fpt) {
      putBe32(bytes.data(), text ? 1 : 0);
      putBe32(bytes.data() + 4, uint32_t(data.size()));
    } else {
      bytes[0] = 0xFF, bytes[1] = 0xFF, bytes[2] = 0x08, bytes[3] = 0;
      putLe32(bytes.data() + 4, uint32_t(data.size() + 8));
    }
    std::memcpy(bytes.data() + 8, data.data(), data.size());
  }

  if (holds(oldBlock, bytes, size)) return oldBlock;
  uint8_t h[4];
  if (io::readAt(fd_, h, 4, 0, name) < 4) damaged(name, "the header is truncated");
  uint64_t oldNext = kind_ == MemoKind::Fpt ? be32(h) : le32(h);
  // Never below the header nor over another writer's bytes past a stale "next free".
  uint64_t next = std::max({oldNext, (kHeaderSize + blockSize_ - 1) / blockSize_, (size + blockSize_ - 1) / blockSize_});
  uint64_t blocks = (bytes.size() + blockSize_ - 1) / blockSize_;
  if (next + blocks > UINT32_MAX) throw Error(kIoError, "memo file " + name + " is full");
  bytes.resize(blocks * blockSize_, 0);
  uint32_t newNext = uint32_t(next + blocks);
  try {
    io::writeAt(fd_, bytes.data(), bytes.size(), next * blockSize_, name);
    uint8_t n[4];
    if (kind_ == MemoKind::Fpt)
      putBe32(n, newNext);
    else
      putLe32(n, newNext);
    io::writeAt(fd_, n, 4, 0, name);
  } catch (const Error& e) {
    // Blocks past the old end are no one's yet: the file goes back to its size.
    try {
      io::writeAt(fd_, h, 4, 0, name);
    } catch (...) {
    }
    if (::ftruncate(fd_, off_t(size)) != 0)
      throw Error(kIoError, std::string(e.what()) + "; memo file " + name + " keeps unused blocks at its end");
    throw Error(e.code(), std::string(e.what()) + "; memo file " + name + " was left as it was");
  }
  if (written) *written = {size, uint64_t(newNext) * blockSize_, uint32_t(oldNext)};
  return uint32_t(next);
}

void MemoFile::takeBack(const Written& w) noexcept {
  if (!w.end || readOnly_) return;
  std::string name = path_.string();
  try {
    io::BriefLock lock(fd_, 0, name);
    uint8_t h[4];
    if (io::fileSize(fd_, name) != w.end || io::readAt(fd_, h, 4, 0, name) < 4) return;
    uint64_t next = kind_ == MemoKind::Fpt ? be32(h) : le32(h);
    if (next * blockSize_ != w.end) return;  // another writer's blocks came after
    if (kind_ == MemoKind::Fpt)
      putBe32(h, w.oldNext);
    else
      putLe32(h, w.oldNext);
    io::writeAt(fd_, h, 4, 0, name);
    if (::ftruncate(fd_, off_t(w.start)) != 0) {
    }
  } catch (...) {
  }
}

}  // namespace xbase
