// The CDX file: page cache over pread/pwrite, the tag directory, the free
// list, the change counter and the index lock; and the B+tree operations of a tag.
#include "xbase/cdx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "xbase/error.h"
#include "xbase/file_io.h"

namespace xbase {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
// A guard against loops in damaged files, not a limit of sound ones: a tree of
// two keys a page needs 32 levels for 2^32 rows.
constexpr int kMaxDepth = 64;

// The casts come before the shifts: a byte of 0x80 or more shifted by 24 as an int would run into
// the sign bit.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF; }
// Needed for the change counter, which is stored high byte first while the other header numbers
// are little-endian.
void putBe32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[3 - i] = (v >> (8 * i)) & 0xFF; }

// Changes the letters a to z and leaves other bytes alone, so the result does not depend on the
// locale.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// memcmp of n bytes, inline: keys are short and a seek compares many.
int compareBytes(const char* a, const char* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  for (; n; --n, ++a, ++b)
    if (*a != *b) return uint8_t(*a) < uint8_t(*b) ? -1 : 1;
  return 0;
}

// (entry key prefix, entry recno) against (target, recno).
int compareEntry(std::string_view key, uint32_t rec, std::string_view target, uint32_t recno) {
  int c = compareBytes(key.data(), target.data(), target.size());
  if (c) return c;
  return rec < recno ? -1 : rec > recno ? 1 : 0;
}

// First index whose entry >= (target, recno); n when none.
int lowerIndex(const CdxNode& n, std::string_view target, uint32_t recno) {
  // Entries before lo are known to be smaller, entries from hi on are known not to be; the loop
  // ends when the two meet.
  int lo = 0, hi = n.size();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compareEntry(n.key(mid), n.recnos[mid], target, recno) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// First index whose key prefix > target (records ignored).
int upperIndex(const CdxNode& n, std::string_view target) {
  int lo = 0, hi = n.size();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compareBytes(n.key(mid).data(), target.data(), target.size()) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Keys lie in one flat buffer of keyLength bytes per entry, parallel to recnos and, in interior
// nodes, children. The key must be exactly keyLength bytes, or the entries after it shift out of
// step, and it must not point into n.keys, which the insertion may move.
void insertAt(CdxNode& n, int i, std::string_view key, uint32_t recno, uint32_t child) {
  n.keys.insert(n.keys.begin() + static_cast<ptrdiff_t>(i) * n.keyLength, key.begin(), key.end());
  n.recnos.insert(n.recnos.begin() + i, recno);
  if (!n.leaf()) n.children.insert(n.children.begin() + i, child);
  n.inserted(i);
}

void removeAt(CdxNode& n, int i) {
  n.removed(i);
  auto k = n.keys.begin() + static_cast<ptrdiff_t>(i) * n.keyLength;
  n.keys.erase(k, k + n.keyLength);
  n.recnos.erase(n.recnos.begin() + i);
  if (!n.leaf()) n.children.erase(n.children.begin() + i);
}

// Moves entries [0, count) of from into the empty node to.
void moveFront(CdxNode& from, CdxNode& to, int count) {
  from.changed();
  to.changed();
  size_t kb = static_cast<size_t>(count) * from.keyLength;
  to.keys.assign(from.keys.begin(), from.keys.begin() + kb);
  to.recnos.assign(from.recnos.begin(), from.recnos.begin() + count);
  from.keys.erase(from.keys.begin(), from.keys.begin() + kb);
  from.recnos.erase(from.recnos.begin(), from.recnos.begin() + count);
  if (!from.leaf()) {
    to.children.assign(from.children.begin(), from.children.begin() + count);
    from.children.erase(from.children.begin(), from.children.begin() + count);
  }
}

// Cuts or extends a key to exactly keyLength bytes, as the flat key buffer needs: "AB" with length
// 4 and a blank as fill becomes "AB" and two blanks.
std::string padKey(std::string_view key, int keyLength, char fill) {
  std::string k(key.substr(0, static_cast<size_t>(keyLength)));
  k.resize(static_cast<size_t>(keyLength), fill);
  return k;
}

}  // namespace

bool cdxReadTagHeader(const uint8_t* h, CdxTagDef& def, uint32_t& root) {
  def.keyLength = le16(h + 12);
  root = le32(h);
  if (def.keyLength < 1 || def.keyLength > 240) return false;
  uint8_t opt = h[14];
  def.unique = opt & 0x01;
  def.candidate = (opt & 0x05) == 0x05;
  def.descending = le16(h + 502) != 0;
  auto poolString = [&](int pos, int len) {
    std::string s;
    if (pos < 0 || len <= 0 || pos + len > 512) return s;
    const char* p = reinterpret_cast<const char*>(h + 512 + pos);
    s.assign(p, strnlen(p, static_cast<size_t>(len)));
    return s;
  };
  def.expr = poolString(le16(h + 508), le16(h + 510));
  def.forExpr.clear();
  if (opt & 0x08) def.forExpr = poolString(le16(h + 504), le16(h + 506));
  return true;
}

// ---------------------------------------------------------------- CdxFile

CdxFile::CdxFile(std::filesystem::path p, int fd, bool readOnly)
    : path_(std::move(p)), fd_(fd), readOnly_(readOnly) {}

// Releases the lock and the descriptor but does not commit: changed pages that are still in memory
// are dropped.
CdxFile::~CdxFile() {
  if (locked_) unlock();
  if (fd_ >= 0) ::close(fd_);
}

// Does not return, and callers rely on that: the code after a failed test uses the tested value
// without a second check.
void CdxFile::corrupt(const std::string& what) const {
  throw Error(kIndexCorrupt, "Index file " + path_.string() + " is corrupt: " + what);
}

std::unique_ptr<CdxFile> CdxFile::open(const std::filesystem::path& path, bool readOnly) {
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == ENOENT) throw Error(kFileNotFound, "File " + path.string() + " does not exist");
    if (e == EACCES || e == EROFS) throw Error(kAccessDenied, "Access to " + path.string() + " is denied");
    throw Error(kIoError, "Cannot open " + path.string() + ": " + std::strerror(e));
  }
  std::unique_ptr<CdxFile> f(new CdxFile(path, fd, readOnly));
  // Under the shared lock: a writer in the middle of an update would show
  // tag roots beyond the file's size as it was a moment before.
  f->lockShared(1500);
  try {
    f->load();
  } catch (...) {
    // Releases the lock right away on a failed load; the exception then destroys f, which closes
    // the descriptor.
    f->unlock();
    throw;
  }
  f->unlock();
  return f;
}

std::unique_ptr<CdxFile> CdxFile::create(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    throw Error(kIoError, "Cannot create " + path.string() + ": " + std::strerror(errno));
  std::unique_ptr<CdxFile> f(new CdxFile(path, fd, false));
  f->clearDamage();  // a new file, whatever the old one of its name went through
  CdxTagDef dir;
  dir.keyLength = 10;
  f->writeTagHeader(0, dir, 1024, true);
  CdxNode root;
  root.attr = 3;
  root.keyLength = 10;
  uint8_t page[512];
  root.encode(page);
  f->writeRaw(1024, page, 512);
  f->load();
  return f;
}

void CdxFile::readPage(uint32_t offset, uint8_t* out) const {
  ssize_t r = ::pread(fd_, out, kPage, offset);
  if (r != static_cast<ssize_t>(kPage))
    corrupt("page at " + std::to_string(offset) + " lies beyond the end of the file");
}

void CdxFile::writeRaw(uint32_t offset, const void* data, size_t n) {
  if (readOnly_) throw Error(kAccessDenied, "Index file " + path_.string() + " is open read-only");
  if (offset < diskEnd_) inPlace_ = true;  // from here a failure cannot put the file back
  io::writeAt(fd_, data, n, offset, path_.string());
}

namespace {
// Files whose index a failed write left half changed, by device, inode and
// name (an inode is reused once its file is gone), so that every object of
// this process refuses to write to them.
using FileId = std::tuple<uint64_t, uint64_t, std::string>;
std::mutex damageMutex;
std::map<FileId, std::string>& damagedFiles() {
  static auto* files = new std::map<FileId, std::string>();
  return *files;
}
bool fileId(int fd, const std::filesystem::path& path, FileId& id) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), path.string()};
  return true;
}
}  // namespace

std::string CdxFile::damage() const {
  std::lock_guard<std::mutex> g(damageMutex);
  FileId id;
  if (damagedFiles().empty() || !fileId(fd_, path_, id)) return {};
  auto it = damagedFiles().find(id);
  return it == damagedFiles().end() ? std::string() : it->second;
}

void CdxFile::clearDamage() {
  std::lock_guard<std::mutex> g(damageMutex);
  FileId id;
  if (!damagedFiles().empty() && fileId(fd_, path_, id)) damagedFiles().erase(id);
}

void CdxFile::failedWrite(const Error& e) {
  const std::string name = path_.string();
  if (!inPlace_ && ::ftruncate(fd_, static_cast<off_t>(diskEnd_)) == 0) {
    try {
      load();
    } catch (...) {
    }
    throw Error(e.code(), std::string(e.what()) + "; index file " + name + " was left as it was");
  }
  std::string why = "index file " + name + " is damaged: a write failed half way (" + e.what() +
                    "); rebuild it (xbase reindex) before changing the table again";
  {
    std::lock_guard<std::mutex> g(damageMutex);
    FileId id;
    if (fileId(fd_, path_, id)) damagedFiles()[id] = why;
  }
  try {
    load();
  } catch (...) {
  }
  throw Error(kIoError, why);
}

// Fills the two pages of a header and writes them at once, not at commit(). For the directory, at
// offset 0, this also zeroes the free list head and the change counter in bytes 4 to 11.
void CdxFile::writeTagHeader(uint32_t offset, const CdxTagDef& def, uint32_t root, bool directory) {
  uint8_t h[1024] = {};
  put32(h, root);
  put16(h + 12, static_cast<uint32_t>(def.keyLength));
  if (directory) {
    h[14] = 0xE0;
  } else {
    h[14] = 0x60;
    // A candidate tag carries both bits, 0x01 and 0x04; loadTags() recognizes it by the pair.
    if (def.unique || def.candidate) h[14] |= 0x01;
    if (def.candidate) h[14] |= 0x04;
    if (!def.forExpr.empty()) h[14] |= 0x08;
  }
  h[15] = 0x01;
  put16(h + 502, def.descending ? 1 : 0);
  // Both lengths include a terminating zero. With the key expression "NAME" kl is 5, so the FOR
  // expression starts at position 5 of the text area at byte 512; an empty one still takes one
  // byte.
  size_t kl = def.expr.size() + 1, fl = def.forExpr.size() + 1;
  if (kl + fl > 512)
    throw Error(kInvalidArgument, "The expressions of tag " + def.name + " are too long for " + path_.string());
  put16(h + 504, static_cast<uint32_t>(kl));
  put16(h + 506, static_cast<uint32_t>(fl));
  put16(h + 508, 0);
  put16(h + 510, static_cast<uint32_t>(kl));
  std::memcpy(h + 512, def.expr.data(), def.expr.size());
  std::memcpy(h + 512 + kl, def.forExpr.data(), def.forExpr.size());
  writeRaw(offset, h, sizeof h);
}

void CdxFile::load() {
  uint8_t h[512];
  ssize_t r = ::pread(fd_, h, sizeof h, 0);
  if (r != static_cast<ssize_t>(sizeof h)) corrupt("shorter than its header");
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw Error(kIoError, "Cannot read " + path_.string());
  if (st.st_size % kPage != 0 && st.st_size > 0xFFFFFFFFLL)
    corrupt("size " + std::to_string(st.st_size));
  end_ = static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFE00) / kPage * kPage);
  diskEnd_ = static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFE00));
  inPlace_ = tookFromDisk_ = false;
  reused_.clear();
  int kl = le16(h + 12);
  if (kl != 10) corrupt("tag directory key length " + std::to_string(kl));
  std::memcpy(stamp_, h + 4, 8);
  freeHead_ = le32(h + 4);
  if (freeHead_ == kNone) freeHead_ = 0;
  diskFreeHead_ = freeHead_;
  counter_ = static_cast<uint32_t>(h[8]) << 24 | h[9] << 16 | h[10] << 8 | h[11];
  uint32_t root = le32(h);
  if (root % kPage || root < 1024 || root >= end_) corrupt("tag directory root " + std::to_string(root));
  CdxTagDef dir;
  dir.keyLength = 10;
  if (!directory_)
    directory_.reset(new CdxTag(*this, 0, dir, root));
  else
    directory_->root_ = directory_->diskRoot_ = root;
  forgetLast();
  cache_.clear();
  imaged_.clear();
  written_.clear();
  dirty_.clear();
  early_.clear();
  pendingFree_.clear();
  ++generation_;
  loadTags();
}

void CdxFile::loadTags() {
  std::vector<std::pair<std::string, uint32_t>> found;
  directory_->walk([&](std::string_view key, uint32_t rec) {
    std::string name(key);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    found.emplace_back(name, rec);
    return true;
  });
  std::vector<std::unique_ptr<CdxTag>> next;
  for (auto& [name, off] : found) {
    if (off % kPage || off < 1024 || off + 1024 > end_)
      corrupt("tag " + name + " header at " + std::to_string(off));
    uint8_t h[1024];
    if (::pread(fd_, h, sizeof h, off) != static_cast<ssize_t>(sizeof h)) corrupt("tag " + name + " header");
    CdxTagDef def;
    uint32_t root = 0;
    if (!cdxReadTagHeader(h, def, root))
      corrupt("tag " + name + " key length " + std::to_string(def.keyLength));
    def.name = name;
    if (root % kPage || root < 1024 || root >= end_) corrupt("tag " + name + " root " + std::to_string(root));
    std::unique_ptr<CdxTag> t;
    for (auto& old : tags_)
      if (old && old->def_.name == name) {
        t = std::move(old);
        break;
      }
    if (t) {
      def.fill = t->def_.fill;
      t->def_ = def;
      t->header_ = off;
      t->root_ = t->diskRoot_ = root;
    } else {
      t.reset(new CdxTag(*this, off, def, root));
    }
    next.push_back(std::move(t));
  }
  // Tags another process deleted stay allocated so that pointers held by callers do not dangle.
  for (auto& old : tags_)
    if (old) {
      old->root_ = kNone;
      next.push_back(std::move(old));
    }
  tags_ = std::move(next);
  tagsLoaded_ = true;
}

void CdxFile::lock(short type, int retries) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockByte;
  fl.l_len = 1;
  for (int i = 0;; ++i) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      locked_ = true;
      exclusive_ = type == F_WRLCK;
      raised_ = false;
      return;
    }
    if (errno != EAGAIN && errno != EACCES && errno != EINTR)
      throw Error(kIoError, "Cannot lock " + path_.string() + ": " + std::strerror(errno));
    if (i >= retries) throw Error(kFileLocked, "Index file " + path_.string() + " is locked by another user");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void CdxFile::lockShared(int retries) { lock(F_RDLCK, retries); }
void CdxFile::lockExclusive(int retries) { lock(F_WRLCK, retries); }

void CdxFile::unlock() {
  struct flock fl = {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockByte;
  fl.l_len = 1;
  ::fcntl(fd_, F_OFD_SETLK, &fl);
  locked_ = exclusive_ = raised_ = false;
}

// Returns true when another station had committed and everything was reloaded. A reload drops
// uncommitted changes, so this belongs before an update, not in the middle of one.
bool CdxFile::refresh() {
  uint8_t s[8];
  if (::pread(fd_, s, 8, 4) != 8) corrupt("shorter than its header");
  if (std::memcmp(s, stamp_, 8) == 0) return false;
  load();
  return true;
}

void CdxFile::discard() {
  // Pages written at the end for the update go; nothing in use points at them.
  struct stat st;
  if (!inPlace_ && !readOnly_ && ::fstat(fd_, &st) == 0 && st.st_size > static_cast<off_t>(diskEnd_))
    if (::ftruncate(fd_, static_cast<off_t>(diskEnd_)) != 0) {
    }
  load();
}

// A read without the lock that needs a page it lacks: the shared lock, if it
// is free, and the change counter as it was make the cached pages and the
// page read now one version of the file, and the read goes on under the lock.
bool CdxFile::lockForMiss() {
  struct flock fl = {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockByte;
  fl.l_len = 1;
  if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) return false;  // a writer: the caller waits for the lock
  locked_ = true;
  // Compared after the lock is held: before that, a writer could still commit between the
  // comparison and the read.
  if (!unchanged()) {
    unlock();
    return false;
  }
  // Further misses of the same read now go straight to the file; setOptimistic(false) sees
  // lockedForMiss_ and gives the lock back.
  optimistic_ = false;
  lockedForMiss_ = true;
  return true;
}

// Switching off ends the read and must follow each switching on, otherwise a lock taken by
// lockForMiss() stays held. A lock the caller took itself is left alone.
void CdxFile::setOptimistic(bool on) {
  optimistic_ = on;
  if (!on && lockedForMiss_) {
    lockedForMiss_ = false;
    unlock();
  }
}

// A failed read counts as changed, so the caller falls back to locking instead of getting an
// error.
bool CdxFile::unchanged() {
  uint8_t s[8];
  if (::pread(fd_, s, 8, 4) != 8) return false;
  return std::memcmp(s, stamp_, 8) == 0;
}

namespace {
bool identify(int fd, CdxFile::KeptPages& k) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  k.dev = static_cast<uint64_t>(st.st_dev);
  k.ino = static_cast<uint64_t>(st.st_ino);
  k.size = static_cast<uint64_t>(st.st_size);
  // Nanoseconds in one number, so that two writes within the same second can still be told apart.
  k.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}
}  // namespace

CdxFile::KeptPages CdxFile::keepPages() {
  KeptPages k;
  if (locked_ || optimistic_ || !dirty_.empty() || !pendingFree_.empty() || cache_.empty()) return k;
  if (!identify(fd_, k) || !unchanged()) return k;
  std::memcpy(k.stamp, stamp_, 8);
  forgetLast();
  for (auto& [p, n] : imaged_) dropImage(*n);
  imaged_.clear();
  k.pages = std::move(cache_);
  cache_.clear();
  ++generation_;
  return k;
}

void CdxFile::adoptPages(KeptPages&& kept) {
  KeptPages now;
  if (kept.pages.empty() || locked_ || optimistic_ || !dirty_.empty() || !identify(fd_, now)) return;
  // The same file, size, time and stamp are all required, and unchanged() compares the stamp with
  // the file as it is now. On any difference the kept pages are not used, since they may describe
  // another version.
  if (now.dev != kept.dev || now.ino != kept.ino || now.size != kept.size || now.mtime != kept.mtime ||
      std::memcmp(stamp_, kept.stamp, 8) != 0 || !unchanged())
    return;
  cache_.merge(kept.pages);  // the pages read since the open stay as they are
  ++generation_;
}

// The same page may be listed many times; commit() sorts the list and drops the repeats.
void CdxFile::markDirty(uint32_t page) { dirty_.push_back(page); }

void CdxFile::keepImage(CdxNode& n, const uint8_t* image) {
  std::unique_ptr<uint8_t[]> spare;
  if (!spareImages_.empty()) {
    spare = std::move(spareImages_.back());
    spareImages_.pop_back();
  }
  n.keepImage(image, spare);
  if (spare) spareImages_.push_back(std::move(spare));
}

void CdxFile::dropImage(CdxNode& n) {
  if (auto room = n.dropImage(); room && spareImages_.size() < 64) spareImages_.push_back(std::move(room));
}

void CdxFile::uncache(uint32_t page) {
  cache_.erase(page);
  imaged_.erase(std::remove_if(imaged_.begin(), imaged_.end(), [&](const auto& e) { return e.first == page; }),
                imaged_.end());
}

void CdxFile::writeStamp() {
  uint8_t s[8];
  put32(s, freeHead_);
  putBe32(s + 4, counter_ + 1);
  io::writeAt(fd_, s, sizeof s, 4, path_.string());  // a raised counter alone changes nothing
  ++counter_;
  std::memcpy(stamp_, s, 8);
  diskFreeHead_ = freeHead_;
}

void CdxFile::commit(Order order) {
  if (readOnly_) throw Error(kAccessDenied, "Index file " + path_.string() + " is open read-only");
  std::sort(dirty_.begin(), dirty_.end());
  dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
  // Every page encoded before the first write: one that overflows fails the
  // update with the file untouched.
  outs_.clear();
  written_.clear();
  images_.resize(dirty_.size() * kPage);
  for (uint32_t p : dirty_) {
    auto it = cache_.find(p);
    if (it == cache_.end()) continue;  // freed since
    uint8_t* image = images_.data() + outs_.size() * kPage;
    if (!it->second->encode(image)) corrupt("page " + std::to_string(p) + " overflows");
    if (it->second->leaf()) {
      keepImage(*it->second, image);
      written_.emplace_back(p, it->second.get());
    }
    outs_.push_back({p, it->second->leaf()});
  }
  auto imageOf = [&](size_t i) { return images_.data() + i * kPage; };
  // Pages in the given order, where one follows the other in the file and in
  // images_ in one write: its pages still reach the file in that order (a
  // write stopped half way leaves a first part), in fewer calls.
  auto writeInOrder = [&](const std::vector<size_t>& order) {
    for (size_t k = 0; k < order.size();) {
      size_t e = k + 1;
      while (e < order.size() && order[e] == order[e - 1] + 1 && outs_[order[e]].at == outs_[order[e - 1]].at + kPage)
        ++e;
      writeRaw(outs_[order[k]].at, imageOf(order[k]), (e - k) * kPage);
      k = e;
    }
  };
  try {
    // 1. Pages past the file's old end, which nothing in use points at yet.
    inUse_.clear();
    for (size_t i = 0; i < outs_.size(); ++i)
      if (outs_[i].at >= diskEnd_) inUse_.push_back(i);
    writeInOrder(inUse_);
    // 2. The change counter, once for each hold of the lock (before any page in
    // use changes, so that a writer killed later still makes the others read
    // the file again), with pages taken off the free list off the file's list
    // before they are overwritten: a writer killed after leaks them, no worse.
    if (!raised_ || !exclusive_) {
      uint32_t head = freeHead_;
      if (tookFromDisk_) freeHead_ = diskFreeNext_;
      else freeHead_ = diskFreeHead_;
      try {
        writeStamp();
      } catch (...) {
        freeHead_ = head;
        throw;
      }
      freeHead_ = head;
      raised_ = true;
    } else if (tookFromDisk_) {
      uint8_t h[4];
      put32(h, diskFreeNext_);
      io::writeAt(fd_, h, 4, 4, path_.string());
      std::memcpy(stamp_, h, 4);
      diskFreeHead_ = diskFreeNext_;
    }
    // 3. The pages off the free list, as new as those past the end; then the
    // pages in use, in the order that keeps each step readable.
    std::sort(reused_.begin(), reused_.end());
    auto reused = [&](uint32_t at) { return std::binary_search(reused_.begin(), reused_.end(), at); };
    inUse_.clear();
    for (size_t i = 0; i < outs_.size(); ++i)
      if (outs_[i].at < diskEnd_ && reused(outs_[i].at)) inUse_.push_back(i);
    writeInOrder(inUse_);
    // A tag's new root (its old root split in two) before the old root lets
    // go of the half the new page took; when keys come out, after the pages
    // in use (a root handed down to its child).
    auto writeRoots = [&] {
      for (auto& t : tags_)
        if (t && t->root_ != kNone && t->root_ != t->diskRoot_) {
          uint8_t r[4];
          put32(r, t->root_);
          writeRaw(t->header_, r, 4);
          t->diskRoot_ = t->root_;
        }
      if (directory_->root_ != directory_->diskRoot_) {
        uint8_t r[4];
        put32(r, directory_->root_);
        writeRaw(0, r, 4);
        directory_->diskRoot_ = directory_->root_;
      }
    };
    if (order == Order::Inserts) writeRoots();
    // A page that takes an entry from its sibling (shiftToSibling) before
    // the parent that sends searches to it and the sibling that lets go.
    std::sort(early_.begin(), early_.end());
    auto early = [&](uint32_t at) { return std::binary_search(early_.begin(), early_.end(), at); };
    inUse_.clear();
    for (size_t i = 0; i < outs_.size(); ++i)
      if (outs_[i].at < diskEnd_ && !reused(outs_[i].at) && early(outs_[i].at)) inUse_.push_back(i);
    writeInOrder(inUse_);
    // Each page in use after (for Inserts; before, for Erases) every changed
    // page above it: a parent that takes a new page's entry before the page it
    // split from lets go of its keys, a separator that rises before its key.
    inUse_.clear();
    for (size_t i = 0; i < outs_.size(); ++i)
      if (outs_[i].at < diskEnd_ && !reused(outs_[i].at) && !early(outs_[i].at)) inUse_.push_back(i);
    if (inUse_.size() > 1) {
      auto index = [&](uint32_t at) -> long {
        auto it = std::lower_bound(outs_.begin(), outs_.end(), at, [](const Out& o, uint32_t a) { return o.at < a; });
        return it != outs_.end() && it->at == at ? long(it - outs_.begin()) : -1;
      };
      // Depth below the highest changed page: the changed pages above it, new
      // ones too (a page whose parent split hangs from the new page, which
      // hangs from the page in use above). Each page's changed parent is found
      // in one pass over their children.
      std::vector<long> parent(outs_.size(), -1);
      for (size_t i = 0; i < outs_.size(); ++i) {
        if (outs_[i].leaf) continue;
        for (uint32_t c : cache_.at(outs_[i].at)->children) {
          long j = index(c);
          if (j >= 0) parent[size_t(j)] = long(i);
        }
      }
      std::vector<int> depth(outs_.size(), 0);
      for (size_t i : inUse_)
        for (long p = parent[i]; p >= 0 && depth[i] < kMaxDepth; p = parent[size_t(p)]) ++depth[i];
      // Interior pages, then leaves, each from the top (for Erases the reverse).
      auto rank = [&](size_t i) {
        int r = (outs_[i].leaf ? 1 : 0) * (kMaxDepth + 1) + depth[i];
        return order == Order::Inserts ? r : -r;
      };
      std::stable_sort(inUse_.begin(), inUse_.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
    }
    writeInOrder(inUse_);
    // 4. Pages no tree points at any more join the free list, once the
    // roots no longer point at them either (a root handed down to its child).
    writeRoots();
    for (auto& [p, next] : pendingFree_) {
      uint8_t raw[512] = {};
      put32(raw, next);
      writeRaw(p, raw, sizeof raw);
    }
    if (freeHead_ != diskFreeHead_) {
      uint8_t h[4];
      put32(h, freeHead_);
      writeRaw(4, h, 4);
      std::memcpy(stamp_, h, 4);
      diskFreeHead_ = freeHead_;
    }
  } catch (const Error& e) {
    failedWrite(e);
  }
  for (auto& t : tags_)
    if (t && t->root_ != kNone) t->diskRoot_ = t->root_;
  directory_->diskRoot_ = directory_->root_;
  // Images stay with the pages just written, which the next update is the
  // likeliest to change (the last leaf, for keys that come in order).
  for (auto& [p, n] : imaged_)
    if (!std::binary_search(dirty_.begin(), dirty_.end(), p)) dropImage(*n);
  imaged_.swap(written_);
  written_.clear();
  dirty_.clear();
  early_.clear();
  pendingFree_.clear();
  diskEnd_ = std::max(diskEnd_, end_);
  inPlace_ = tookFromDisk_ = false;
  reused_.clear();
}

CdxNode* CdxFile::cachedNode(uint32_t page, int keyLength, char fill) {
  CdxNode* n = nullptr;
  if (lastNode_ && lastPage_ == page) {
    n = lastNode_;
  } else if (const Recent& r = recent(page); r.epoch == epoch_ && r.page == page) {
    n = r.node;
  } else if (auto it = cache_.find(page); it != cache_.end()) {
    n = it->second.get();
  }
  if (!n || n->fill != fill || n->keyLength != keyLength) return nullptr;
  lastPage_ = page;  // as node() does: the next move asks for it again
  lastNode_ = n;
  return n;
}

CdxNode& CdxFile::node(uint32_t page, int keyLength, char fill) {
  // Moves along a leaf ask for the same page again and again.
  if (lastNode_ && lastPage_ == page && lastNode_->fill == fill && lastNode_->keyLength == keyLength)
    return *lastNode_;
  Recent& r = recent(page);
  if (r.epoch == epoch_ && r.page == page && r.node->fill == fill && r.node->keyLength == keyLength) {
    lastPage_ = page;
    lastNode_ = r.node;
    return *r.node;
  }
  auto it = cache_.find(page);
  if (it != cache_.end()) {
    CdxNode& n = *it->second;
    if (n.fill != fill || n.keyLength != keyLength) {
      if (optimistic_ && !lockForMiss()) throw CdxNeedLock{};
      uint8_t raw[512];
      readPage(page, raw);
      n.decode(raw, keyLength, fill, path_.native());
    }
    lastPage_ = page;
    lastNode_ = &n;
    r = {page, epoch_, &n};
    return n;
  }
  if (optimistic_ && !lockForMiss()) throw CdxNeedLock{};
  if (page % kPage || page < 1024 || page >= end_) corrupt("node offset " + std::to_string(page));
  uint8_t raw[512];
  readPage(page, raw);
  auto n = std::make_unique<CdxNode>();
  n->decode(raw, keyLength, fill, path_.native());
  // A leaf read for an update is likely to be written by it. Only a page
  // packed as this engine packs it (its key bytes known) is copied from.
  if (exclusive_ && n->leaf() && n->cost_ >= 0) {
    keepImage(*n, raw);
    imaged_.emplace_back(page, n.get());
  }
  CdxNode& ref = *n;
  forgetLast();
  cache_[page] = std::move(n);
  size_t pages = std::min<size_t>(end_ / kPage, 65536);
  if (recent_.size() < pages) recent_.assign(std::bit_ceil(pages), Recent{});
  recent(page) = {page, epoch_, &ref};
  return ref;
}

uint32_t CdxFile::allocPage() {
  uint32_t p;
  if (freeHead_ != 0 && freeHead_ != kNone) {
    p = freeHead_;
    if (p % kPage || p < 1024 || p >= end_) corrupt("free list entry " + std::to_string(p));
    auto pending = pendingFree_.find(p);
    if (pending != pendingFree_.end()) {
      freeHead_ = pending->second;
      pendingFree_.erase(pending);
    } else {
      uint8_t raw[512];
      readPage(p, raw);
      freeHead_ = le32(raw);
      tookFromDisk_ = true;
      diskFreeNext_ = freeHead_;
      reused_.push_back(p);
    }
  } else {
    p = end_;
    end_ += kPage;
  }
  forgetLast();
  uncache(p);
  return p;
}

// A header needs two adjacent pages, and the free list hands out single ones, so headers come from
// the end of the file.
uint32_t CdxFile::allocHeader() {
  uint32_t p = end_;
  end_ += 2 * kPage;
  return p;
}

void CdxFile::freePage(uint32_t page) {
  // Written at commit, so that a discarded update leaves the pages as they were.
  forgetLast();
  uncache(page);
  pendingFree_[page] = freeHead_;
  freeHead_ = page;
}

std::vector<std::string> CdxFile::tagNames() {
  if (!tagsLoaded_) loadTags();
  std::vector<std::string> r;
  for (auto& t : tags_)
    if (t->root_ != kNone) r.push_back(t->def_.name);
  return r;
}

// Ignores the case of ASCII letters. The object belongs to the file; null means that there is no
// such tag or that it was deleted.
CdxTag* CdxFile::tag(std::string_view name) {
  if (!tagsLoaded_) loadTags();
  std::string u = upper(name);
  for (auto& t : tags_)
    if (t->root_ != kNone && upper(t->def_.name) == u) return t.get();
  return nullptr;
}

// Entries must be sorted, not empty, and have keys of exactly keyLength bytes. The pages go
// straight to the end of the file without passing through the cache; nothing refers to them until
// the caller stores the returned root.
uint32_t CdxFile::buildTree(std::vector<std::pair<std::string, uint32_t>>& entries, int keyLength,
                            char fill) {
  // Leaves first, each filled as far as it goes, then each level above.
  std::vector<CdxNode> level;
  {
    uint32_t maxRec = 0;
    for (auto& e : entries) maxRec = std::max(maxRec, e.second);
    CdxNode probe;
    probe.keyLength = keyLength;
    probe.attr = 2;
    probe.fill = fill;
    probe.recnos.push_back(maxRec);
    probe.keys.assign(static_cast<size_t>(keyLength), 0);
    // Entry width for the largest record number bounds every page's width.
    int nb = 3;
    {
      // Finds the bytes an entry needs besides its key text: two counts of `bits` bits each and
      // the record number. For key length 10, bits is 4, so 3 bytes leave 16 bits for the record;
      // record 70000 does not fit, and a fourth byte makes it 24.
      int bits = 0;
      for (uint32_t v = static_cast<uint32_t>(keyLength); v; v >>= 1) ++bits;
      nb = bits <= 8 ? 3 : bits <= 12 ? 4 : 5;
      int recBits = 8 * nb - 2 * bits;
      // The test against 32 comes first because shifting a 32-bit value by 32 is undefined.
      while (recBits < 32 && (maxRec >> recBits) != 0) {
        ++nb;
        recBits += 8;
      }
    }
    CdxNode cur;
    cur.attr = 2;
    cur.keyLength = keyLength;
    cur.fill = fill;
    int used = 24;
    std::string_view prev;
    for (auto& e : entries) {
      std::string_view k = e.first;
      // Trailing fill bytes and leading bytes shared with the previous key are not stored. With
      // key length 6, "SMYTH " after "SMITH " has trail 1 and dup 2, so 3 key bytes remain, and
      // with nb at 3 the entry needs 6. Limiting dup to the part before the trail keeps a byte
      // from being counted twice.
      int trail = 0;
      while (trail < keyLength && k[keyLength - 1 - trail] == fill) ++trail;
      int dup = 0;
      if (!prev.empty())
        while (dup < keyLength - trail && k[dup] == prev[dup]) ++dup;
      int need = nb + keyLength - dup - trail;
      // The first entry of a page has no predecessor to share bytes with, so its need is computed
      // again without dup.
      if (cur.size() > 0 && used + need > 512) {
        level.push_back(std::move(cur));
        cur = CdxNode();
        cur.attr = 2;
        cur.keyLength = keyLength;
        cur.fill = fill;
        used = 24;
        dup = 0;
        need = nb + keyLength - trail;
      }
      cur.keys.insert(cur.keys.end(), k.begin(), k.end());
      cur.recnos.push_back(e.second);
      used += need;
      prev = k;
    }
    level.push_back(std::move(cur));
  }
  // All levels are gathered in out and written in one piece from here. With first at 2048 and
  // three leaves, these take 2048, 2560 and 3072, and the root above them lands at 3584, which is
  // returned.
  uint32_t first = end_;
  std::vector<uint8_t> out;
  for (;;) {
    uint32_t base = end_;
    end_ += static_cast<uint32_t>(level.size()) * kPage;
    bool top = level.size() == 1;
    size_t at = out.size();
    out.resize(at + level.size() * kPage);
    for (size_t i = 0; i < level.size(); ++i) {
      CdxNode& n = level[i];
      n.left = i ? base + static_cast<uint32_t>(i - 1) * kPage : kNone;
      n.right = i + 1 < level.size() ? base + static_cast<uint32_t>(i + 1) * kPage : kNone;
      // A level of a single node is the root; when all entries fit one leaf, that leaf carries
      // both flags.
      if (top) n.attr |= 1;
      if (!n.encode(out.data() + at + i * kPage)) corrupt("built page overflows");
    }
    if (top) {
      writeRaw(first, out.data(), out.size());
      return base;
    }
    std::vector<CdxNode> up;
    int cap = CdxNode::interiorCapacity(keyLength);
    for (size_t i = 0; i < level.size(); ++i) {
      if (up.empty() || up.back().size() >= cap) {
        up.emplace_back();
        up.back().attr = 0;
        up.back().keyLength = keyLength;
        up.back().fill = fill;
      }
      CdxNode& c = level[i];
      // A parent entry repeats the last key and record of its child. Searches, fixSeparators() and
      // check() all depend on this rule.
      std::string_view last = c.key(c.size() - 1);
      CdxNode& p = up.back();
      p.keys.insert(p.keys.end(), last.begin(), last.end());
      p.recnos.push_back(c.recnos.back());
      p.children.push_back(base + static_cast<uint32_t>(i) * kPage);
    }
    level = std::move(up);
  }
}

// Collects the entries from next() until it returns false, then sorts and builds, so they may
// arrive in any order. Names and keys are checked before anything in the file changes. The
// returned tag belongs to the file, and commit() must follow for the directory entry to be
// written.
CdxTag& CdxFile::createTag(const CdxTagDef& d,
                           const std::function<bool(std::string& key, uint32_t& recno)>& next) {
  CdxTagDef def = d;
  def.name = upper(def.name);
  if (def.name.empty() || def.name.size() > 10)
    throw Error(kInvalidArgument, "Tag name \"" + def.name + "\" must have 1 to 10 characters");
  if (def.keyLength < 1 || def.keyLength > 240)
    throw Error(kInvalidArgument, "Key of tag " + def.name + " is " + std::to_string(def.keyLength) +
                                      " bytes long; at most 240 are allowed");
  if (def.candidate) def.unique = true;
  std::vector<std::pair<std::string, uint32_t>> entries;
  std::string key;
  uint32_t rec = 0;
  while (next(key, rec)) {
    if (static_cast<int>(key.size()) != def.keyLength) key = padKey(key, def.keyLength, def.fill);
    entries.emplace_back(std::move(key), rec);
    // The string was moved into entries; clearing it gives next() a defined, empty key to fill.
    key.clear();
  }
  // std::string compares bytes as unsigned, like the memcmp() of the searches, and equal keys are
  // ordered by record number, so the built tree is in search order.
  std::sort(entries.begin(), entries.end());
  if (def.unique) {
    auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
    auto it = std::adjacent_find(entries.begin(), entries.end(), same);
    if (it != entries.end() && def.candidate)
      throw Error(kUniqueViolation, "Uniqueness of index " + def.name + " is violated in " + path_.string());
    // The lowest record of a key survives: of records 3 and 7 with the same key, 3 stays.
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
  }
  uint32_t header = 0;
  if (CdxTag* old = tag(def.name)) {
    header = old->header_;  // a rebuilt tag keeps its header
    // The old object stays in the list without a root, so pointers to it throw when used; callers
    // must go on with the tag returned here.
    deleteTag(def.name);
  } else {
    header = allocHeader();
  }
  uint32_t root;
  // buildTree() needs at least one entry, so an empty tag gets a lone leaf through the cache,
  // written at commit().
  if (entries.empty()) {
    root = allocPage();
    auto n = std::make_unique<CdxNode>();
    n->attr = 3;
    n->keyLength = def.keyLength;
    n->fill = def.fill;
    forgetLast();
    cache_[root] = std::move(n);
    markDirty(root);
  } else {
    root = buildTree(entries, def.keyLength, def.fill);
  }
  writeTagHeader(header, def, root, false);
  directory_->insert(padKey(def.name, 10, ' '), header);
  std::unique_ptr<CdxTag> t(new CdxTag(*this, header, def, root));
  CdxTag& ref = *t;
  tags_.push_back(std::move(t));
  // Sorting moves the owning pointers, not the tags, so ref stays good.
  std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a->def_.name < b->def_.name; });
  ++generation_;
  return ref;
}

void CdxFile::freeTree(uint32_t root, int keyLength, char fill) {
  std::vector<uint32_t> pages;
  std::vector<std::pair<uint32_t, int>> stack{{root, 0}};
  std::set<uint32_t> seen;
  while (!stack.empty()) {
    auto [p, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxDepth) corrupt("tree loops at page " + std::to_string(p));
    // Reached twice: a writer stopped between a page taking an entry from its
    // sibling and the sibling letting go of it. Freed once, so that the
    // rebuild that mends it goes through.
    if (!seen.insert(p).second) continue;
    CdxNode& n = node(p, keyLength, fill);
    if (!n.leaf())
      for (uint32_t c : n.children) stack.emplace_back(c, depth + 1);
    pages.push_back(p);
  }
  for (uint32_t p : pages) freePage(p);
}

// The object stays in tags_ without a root, for the sake of pointers that callers still hold. The
// tree goes first, while the root is still known.
void CdxFile::deleteTag(std::string_view name) {
  CdxTag* t = tag(name);
  if (!t) throw Error(kIndexMismatch, "Tag " + std::string(name) + " is not in " + path_.string());
  freeTree(t->root_, t->def_.keyLength, t->def_.fill);
  directory_->erase(padKey(t->def_.name, 10, ' '), t->header_);
  // The header's two pages are left out of the free list: pages there are single.
  t->root_ = kNone;
  ++generation_;
}

std::vector<std::string> CdxFile::check() {
  std::vector<std::string> out = directory_->check();
  if (!tagsLoaded_) loadTags();
  for (auto& t : tags_)
    if (t->root_ != kNone)
      for (auto& s : t->check()) out.push_back("tag " + t->def_.name + ": " + s);
  std::set<uint32_t> seen;
  for (uint32_t p = freeHead_; p != 0 && p != kNone;) {
    if (p % kPage || p < 1024 || p >= end_) {
      out.push_back("free list entry " + std::to_string(p) + " is out of range");
      break;
    }
    if (!seen.insert(p).second) {
      out.push_back("free list loops at " + std::to_string(p));
      break;
    }
    // The tree checks above have brought the pages in use into the cache, so a free page found
    // there belongs to a tree as well.
    if (cache_.count(p)) out.push_back("free page " + std::to_string(p) + " is in use");
    uint8_t raw[512];
    // The links are read from the file, so the walk holds for a committed state; pending frees
    // have their links in memory alone.
    readPage(p, raw);
    p = le32(raw);
  }
  return out;
}

// ---------------------------------------------------------------- CdxTag

void CdxTag::setFill(char fill) { def_.fill = fill; }

// Descents start here, which makes the use of a deleted tag an error instead of a read at a
// meaningless offset.
uint32_t CdxTag::root() {
  if (root_ == kNone) throw Error(kIndexMismatch, "Tag " + def_.name + " no longer exists in " + file_.path_.string());
  return root_;
}

// Changes memory only; commit() sees the difference from diskRoot_ and patches the header.
void CdxTag::setRoot(uint32_t page) { root_ = page; }

CdxNode& CdxTag::node(uint32_t page) { return file_.node(page, def_.keyLength, def_.fill); }

// Takes an index one step outside the leaf as well: in a leaf of 5 entries, 5 means the first
// entry of the right sibling and -1 the last entry of the left one. Where the chain ends, the
// cursor becomes invalid.
void CdxTag::positionAt(Cursor& c, uint32_t page, int index) {
  CdxNode* n = &node(page);
  int guard = 0;
  // Skip empty leaves and run off the end of a leaf onto its right sibling.
  while (index >= n->size()) {
    if (n->right == kNone) {
      c.valid = false;
      return;
    }
    // A chain with more steps than the file has pages must visit one twice.
    if (++guard > static_cast<int>(file_.end_ / CdxFile::kPage)) file_.corrupt("sibling links loop");
    page = n->right;
    n = &node(page);
    index = 0;
  }
  while (index < 0) {
    if (n->left == kNone) {
      c.valid = false;
      return;
    }
    if (++guard > static_cast<int>(file_.end_ / CdxFile::kPage)) file_.corrupt("sibling links loop");
    page = n->left;
    n = &node(page);
    index = n->size() - 1;
  }
  if (!n->leaf()) file_.corrupt("sibling of a leaf is not a leaf");
  c.valid = true;
  c.page = page;
  c.index = index;
  // The cursor keeps copies of key and record, so restore() can find the place again after the
  // page has changed or gone.
  c.key.assign(n->key(index));
  c.recno = n->recnos[index];
  c.generation = file_.generation_;
}

CdxTag::Cursor CdxTag::first() {
  Cursor c;
  uint32_t p = root();
  for (int d = 0;; ++d) {
    if (d > kMaxDepth) file_.corrupt("tree deeper than " + std::to_string(kMaxDepth));
    CdxNode& n = node(p);
    if (n.leaf()) break;
    if (n.size() == 0) file_.corrupt("empty interior node at " + std::to_string(p));
    p = n.children[0];
  }
  // In an empty tree the root leaf has no entry 0 and no sibling, so the cursor comes back
  // invalid.
  positionAt(c, p, 0);
  return c;
}

CdxTag::Cursor CdxTag::last() {
  Cursor c;
  uint32_t p = root();
  for (int d = 0;; ++d) {
    if (d > kMaxDepth) file_.corrupt("tree deeper than " + std::to_string(kMaxDepth));
    CdxNode& n = node(p);
    if (n.leaf()) break;
    if (n.size() == 0) file_.corrupt("empty interior node at " + std::to_string(p));
    p = n.children.back();
  }
  positionAt(c, p, node(p).size() - 1);
  return c;
}

// Finds the first entry not less than (prefix, recno). A prefix longer than the key is cut to the
// key length, since the comparison would otherwise read past the entry.
CdxTag::Cursor CdxTag::lowerBound(std::string_view prefix, uint32_t recno) {
  Cursor c;
  if (static_cast<int>(prefix.size()) > def_.keyLength) prefix = prefix.substr(0, def_.keyLength);
  uint32_t p = root();
  for (int d = 0;; ++d) {
    if (d > kMaxDepth) file_.corrupt("tree deeper than " + std::to_string(kMaxDepth));
    CdxNode& n = node(p);
    if (n.leaf()) {
      positionAt(c, p, lowerIndex(n, prefix, recno));
      return c;
    }
    if (n.size() == 0) file_.corrupt("empty interior node at " + std::to_string(p));
    int i = lowerIndex(n, prefix, recno);
    // An interior entry is the greatest of its subtree, so when all are smaller, nothing in the
    // tree can match.
    if (i == n.size()) {
      c.valid = false;
      return c;
    }
    p = n.children[i];
  }
}

// Finds the last entry whose key prefix is at most the given one. With leaves A C and F H, "D"
// leads into the second leaf, because the separator C is not greater and H is; there the index
// becomes -1, and positionAt() steps left to C.
CdxTag::Cursor CdxTag::lastAtMost(std::string_view prefix) {
  Cursor c;
  if (static_cast<int>(prefix.size()) > def_.keyLength) prefix = prefix.substr(0, def_.keyLength);
  uint32_t p = root();
  for (int d = 0;; ++d) {
    if (d > kMaxDepth) file_.corrupt("tree deeper than " + std::to_string(kMaxDepth));
    CdxNode& n = node(p);
    int i = upperIndex(n, prefix);
    if (n.leaf()) {
      positionAt(c, p, i - 1);
      return c;
    }
    if (n.size() == 0) file_.corrupt("empty interior node at " + std::to_string(p));
    // When no separator is greater, the answer is in the rightmost child.
    if (i == n.size()) i = n.size() - 1;
    p = n.children[i];
  }
}

void CdxTag::restore(Cursor& c) {
  if (c.generation == file_.generation_) return;
  // The tree changed under the cursor: find its entry again, or the one after it.
  std::string key = c.key;
  uint32_t rec = c.recno;
  c = lowerBound(key, rec);
  // Index i is stored as -1 - i, which is negative even for 0: 3 becomes -4, and the same formula
  // turns -4 back into 3.
  if (c.valid && (c.key != key || c.recno != rec)) c.index = -1 - c.index;  // marks "already past"
}

void CdxTag::next(Cursor& c) {
  if (!c.valid) return;
  if (c.generation != file_.generation_) {
    restore(c);
    if (!c.valid) return;
    if (c.index < 0) {
      c.index = -1 - c.index;
      return;
    }
  }
  if (c.index + 1 < node(c.page).size()) {
    positionAt(c, c.page, c.index + 1);
    return;
  }
  // A writer stopped after a page's entries went to its right sibling and
  // before the page let go of them leaves them in both: pass over the copies.
  const std::string key = c.key;
  const uint32_t rec = c.recno;
  positionAt(c, c.page, c.index + 1);
  while (c.valid && (c.key < key || (c.key == key && c.recno <= rec))) positionAt(c, c.page, c.index + 1);
}

void CdxTag::following(const Cursor& c, int max, std::string_view prefix, std::vector<uint32_t>& out) {
  if (!c.valid || c.generation != file_.generation_ || c.index < 0) return;
  const CdxNode* n = &node(c.page);
  int index = c.index + 1, guard = 0;
  // Written in place and cut to what was found: a look ahead takes a hundred entries or more.
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(std::max(max, 0)));
  uint32_t* to = out.data() + start;
  size_t got = 0;
  while (static_cast<int>(got) < max) {
    if (index >= n->size()) {
      if (n->right == kNone) break;
      if (++guard > static_cast<int>(file_.end_ / CdxFile::kPage)) file_.corrupt("sibling links loop");
      if (file_.optimistic_ && !file_.cached(n->right)) break;  // a look ahead is no reason to lock
      n = &node(n->right);
      if (!n->leaf()) file_.corrupt("sibling of a leaf is not a leaf");
      index = 0;
      continue;
    }
    const int end = std::min(n->size(), index + max - static_cast<int>(got));
    if (prefix.empty()) {
      for (; index < end; ++index) to[got++] = n->recnos[static_cast<size_t>(index)];
      continue;
    }
    for (; index < end; ++index) {
      to[got++] = n->recnos[static_cast<size_t>(index)];
      if (compareBytes(n->key(index).data(), prefix.data(), prefix.size()) != 0) {
        out.resize(start + got);
        return;
      }
    }
  }
  out.resize(start + got);
}

bool CdxTag::lowerBoundNear(Cursor& c, std::string_view prefix) {
  if (static_cast<int>(prefix.size()) > def_.keyLength) prefix = prefix.substr(0, def_.keyLength);
  const CdxNode* n = leafOf(c);
  if (!n) return false;
  auto below = [&](const CdxNode& m, int i) { return compareBytes(m.key(i).data(), prefix.data(), prefix.size()) < 0; };
  // Seeks in key order often ask for the entry the last walk stopped on.
  if (c.index > 0 && below(*n, c.index - 1) && !below(*n, c.index)) return true;
  // Only an entry of this leaf below the bound shows that no earlier leaf reaches it.
  if (!below(*n, 0)) return false;
  uint32_t page = c.page;
  for (int hop = 0;; ++hop) {
    if (n->size() > 0 && !below(*n, n->size() - 1)) {
      positionAt(c, page, lowerIndex(*n, prefix, 0));
      return true;
    }
    if (n->right == kNone) {  // every entry is below the bound
      c.valid = false;
      return true;
    }
    if (hop == 2) return false;
    page = n->right;
    n = file_.cachedNode(page, def_.keyLength, def_.fill);
    if (!n || !n->leaf()) return false;
  }
}

void CdxTag::prev(Cursor& c) {
  if (!c.valid) return;
  if (c.generation != file_.generation_) {
    restore(c);
    if (!c.valid) {
      c = last();  // everything from the old entry on went
      return;
    }
    if (c.index < 0) c.index = -1 - c.index;
  }
  if (c.index > 0) {
    positionAt(c, c.page, c.index - 1);
    return;
  }
  // The copies such a writer leaves in the left sibling, as in next().
  const std::string key = c.key;
  const uint32_t rec = c.recno;
  positionAt(c, c.page, c.index - 1);
  while (c.valid && (c.key > key || (c.key == key && c.recno >= rec))) positionAt(c, c.page, c.index - 1);
}

// Goes through the leaves by their right links until fn returns false. The key points into the
// node, so fn must copy what it keeps and must not change the tree.
void CdxTag::walk(const std::function<bool(std::string_view key, uint32_t recno)>& fn) {
  Cursor c = first();
  if (!c.valid) return;
  uint32_t page = c.page;
  int guard = 0;
  const int limit = static_cast<int>(file_.end_ / CdxFile::kPage) + 1;
  while (page != kNone) {
    if (++guard > limit) file_.corrupt("sibling links loop");
    CdxNode& n = node(page);
    if (!n.leaf()) file_.corrupt("sibling of a leaf is not a leaf");
    for (int i = 0; i < n.size(); ++i)
      if (!fn(n.key(i), n.recnos[i])) return;
    page = n.right;
  }
}

uint64_t CdxTag::count() {
  uint64_t n = 0;
  walk([&](std::string_view, uint32_t) {
    ++n;
    return true;
  });
  return n;
}

// Counts the levels along the leftmost path; a tree of a single leaf has depth 1.
int CdxTag::depth() {
  int d = 1;
  for (uint32_t p = root(); !node(p).leaf(); ++d) {
    if (d > kMaxDepth || node(p).size() == 0) file_.corrupt("tree has no leaf under page " + std::to_string(p));
    p = node(p).children[0];
  }
  return d;
}

bool CdxTag::contains(std::string_view key) {
  std::string k = padKey(key, def_.keyLength, def_.fill);
  // Record 0 sorts before the real records of the key, so the search stops at its first entry
  // whichever record that is.
  Cursor c = lowerBound(k, 0);
  return c.valid && c.key == k;
}

// Restores the rule that a parent entry equals its child's last entry. Each path element holds a
// page and the index of the child taken there.
void CdxTag::fixSeparators(std::vector<std::pair<uint32_t, int>>& path, size_t level) {
  // path[level] is a node whose last entry may have changed: carry it upwards.
  for (size_t l = level; l > 0; --l) {
    CdxNode& child = node(path[l].first);
    if (child.size() == 0) return;
    CdxNode& parent = node(path[l - 1].first);
    int i = path[l - 1].second;
    std::string_view last = child.key(child.size() - 1);
    uint32_t rec = child.recnos.back();
    if (parent.key(i) == last && parent.recnos[i] == rec) return;
    std::memcpy(parent.keys.data() + static_cast<size_t>(i) * def_.keyLength, last.data(), last.size());
    parent.recnos[i] = rec;
    file_.markDirty(path[l - 1].first);
    // Unless the changed entry is the parent's last, the parent's own greatest entry is the same
    // as before and the levels above still agree.
    if (i != parent.size() - 1) return;
  }
}

// Entries of an overflowing node that go to the new left page. Both halves
// stay at least half full; where the halves cannot be even (an odd count, a
// node of two keys of 160 bytes and more) the half that took the new entry is
// the smaller, so that keys fed in order fill the nodes they leave behind
// instead of leaving a trail of one-key nodes (and a tree one level deeper per
// split). Leaves are halved by their bytes, interior nodes by their keys.
int CdxTag::splitPoint(const CdxNode& n, int inserted, int* leftBytes, int* rightBytes) {
  const int count = n.size();
  if (!n.leaf()) return inserted < count / 2 ? count / 2 : count - count / 2;
  // Bytes of each entry as the node stores it (key bytes and about 4 of
  // record number and counts); the first entry of the right half loses its
  // shared prefix.
  constexpr int kEntry = 4;
  std::vector<int> fresh(static_cast<size_t>(count)), alone(static_cast<size_t>(count));
  int total = 0;
  for (int i = 0; i < count; ++i) {
    int dup, trail;
    n.entryCounts(i, dup, trail);
    alone[static_cast<size_t>(i)] = n.keyLength - trail;
    total += fresh[static_cast<size_t>(i)] = alone[static_cast<size_t>(i)] - dup;
  }
  int best = count / 2, bestSmaller = -1, left = 0, bestLeft = 0;
  for (int h = 1; h < count; ++h) {
    left += kEntry + fresh[static_cast<size_t>(h - 1)];
    int right = total + count * kEntry - left - fresh[static_cast<size_t>(h)] + alone[static_cast<size_t>(h)];
    int smaller = std::min(left, right);
    bool newOnSmallerSide = inserted < h ? left <= right : right <= left;
    if (smaller > bestSmaller || (smaller == bestSmaller && newOnSmallerSide)) {
      best = h;
      bestSmaller = smaller;
      bestLeft = left - h * kEntry;
    }
  }
  if (leftBytes) *leftBytes = bestLeft;
  if (rightBytes)
    *rightBytes = total - bestLeft - fresh[static_cast<size_t>(best)] + alone[static_cast<size_t>(best)];
  return best;
}

// path[level] overflowed: split it, the new page taking the first part and going to its left.
// An interior node one key over: moves its first key to the sibling on its
// left, or its last to the one on its right, under the same parent, when that
// has room. With two keys a page (keys of 160 bytes and more) this is what
// keeps the tree from growing a level where its pages still have room.
bool CdxTag::shiftToSibling(std::vector<std::pair<uint32_t, int>>& path, size_t level) {
  if (level == 0) return false;
  const uint32_t page = path[level].first, parentPage = path[level - 1].first;
  const int at = path[level - 1].second, cap = CdxNode::interiorCapacity(def_.keyLength);
  CdxNode& n = node(page);
  if (n.leaf()) return false;
  const size_t kl = static_cast<size_t>(def_.keyLength);
  if (at > 0) {
    const uint32_t lp = node(parentPage).children[static_cast<size_t>(at - 1)];
    CdxNode& l = node(lp);
    if (l.size() < cap) {
      insertAt(l, l.size(), n.key(0), n.recnos[0], n.children[0]);
      removeAt(n, 0);
      CdxNode& parent = node(parentPage);
      std::memcpy(parent.keys.data() + static_cast<size_t>(at - 1) * kl, l.key(l.size() - 1).data(), kl);
      parent.recnos[static_cast<size_t>(at - 1)] = l.recnos.back();
      file_.early_.push_back(lp);
      file_.markDirty(lp);
      file_.markDirty(page);
      file_.markDirty(parentPage);
      return true;
    }
  }
  if (at + 1 < node(parentPage).size()) {
    const uint32_t rp = node(parentPage).children[static_cast<size_t>(at + 1)];
    CdxNode& r = node(rp);
    CdxNode& self = node(page);
    if (r.size() < cap) {
      insertAt(r, 0, self.key(self.size() - 1), self.recnos.back(), self.children.back());
      removeAt(self, self.size() - 1);
      CdxNode& parent = node(parentPage);
      std::memcpy(parent.keys.data() + static_cast<size_t>(at) * kl, self.key(self.size() - 1).data(), kl);
      parent.recnos[static_cast<size_t>(at)] = self.recnos.back();
      file_.early_.push_back(rp);
      file_.markDirty(rp);
      file_.markDirty(page);
      file_.markDirty(parentPage);
      return true;
    }
  }
  return false;
}

void CdxTag::insertInterior(std::vector<std::pair<uint32_t, int>>& path, size_t level, uint32_t) {
  for (;;) {
    uint32_t page = path[level].first;
    CdxNode& n = node(page);
    if (n.fits() || shiftToSibling(path, level)) return;
    uint32_t np = file_.allocPage();
    auto fresh = std::make_unique<CdxNode>();
    CdxNode& l = *fresh;
    l.keyLength = n.keyLength;
    l.fill = n.fill;
    l.attr = n.leaf() ? 2 : 0;
    int leftBytes = -1, rightBytes = -1;
    moveFront(n, l, splitPoint(n, path[level].second, &leftBytes, &rightBytes));
    if (n.leaf()) {
      l.setKeyBytes(leftBytes);  // known from the split: fits() need not work them out again
      n.setKeyBytes(rightBytes);
      while (!l.fits() && l.size() > 1) {  // rare: the halves compress unevenly
        insertAt(n, 0, l.key(l.size() - 1), l.recnos.back(), 0);
        removeAt(l, l.size() - 1);
      }
      while (!n.fits() && n.size() > 1) {
        insertAt(l, l.size(), n.key(0), n.recnos[0], 0);
        removeAt(n, 0);
      }
    }
    file_.forgetLast();
    file_.cache_[np] = std::move(fresh);
    CdxNode& nn = node(page);  // rehash may have moved nothing, but stay safe
    CdxNode& ln = node(np);
    ln.left = nn.left;
    ln.right = page;
    if (nn.left != kNone) {
      CdxNode& ll = node(nn.left);
      ll.right = np;
      file_.markDirty(nn.left);
    }
    nn.left = np;
    file_.markDirty(page);
    file_.markDirty(np);
    std::string sepKey(ln.key(ln.size() - 1));
    uint32_t sepRec = ln.recnos.back();
    if (level == 0) {
      // The root split: a new root above both halves.
      nn.attr &= static_cast<uint16_t>(~1u);
      ln.attr = nn.attr;
      uint32_t rp = file_.allocPage();
      auto r = std::make_unique<CdxNode>();
      r->attr = 1;
      r->keyLength = def_.keyLength;
      r->fill = def_.fill;
      insertAt(*r, 0, sepKey, sepRec, np);
      insertAt(*r, 1, nn.key(nn.size() - 1), nn.recnos.back(), page);
      file_.forgetLast();
      file_.cache_[rp] = std::move(r);
      file_.markDirty(rp);
      setRoot(rp);
      return;
    }
    CdxNode& parent = node(path[level - 1].first);
    insertAt(parent, path[level - 1].second, sepKey, sepRec, np);
    file_.markDirty(path[level - 1].first);
    --level;
  }
}

void CdxTag::insert(std::string_view keyIn, uint32_t recno) {
  std::string key = padKey(keyIn, def_.keyLength, def_.fill);
  auto& path = path_;
  path.clear();
  uint32_t p = root();
  bool beyond = false;
  for (int d = 0;; ++d) {
    if (d > kMaxDepth) file_.corrupt("tree deeper than " + std::to_string(kMaxDepth));
    CdxNode& n = node(p);
    int i = lowerIndex(n, key, recno);
    if (n.leaf()) {
      path.emplace_back(p, i);
      break;
    }
    if (n.size() == 0) file_.corrupt("empty interior node at " + std::to_string(p));
    if (i == n.size()) {
      i = n.size() - 1;
      beyond = true;
    }
    path.emplace_back(p, i);
    p = n.children[i];
  }
  CdxNode& leaf = node(path.back().first);
  int i = path.back().second;
  if (i < leaf.size() && leaf.key(i) == key && leaf.recnos[i] == recno) return;  // already there
  if (def_.unique && contains(key)) {
    // Unique tags keep the first record of a key; candidate tags refuse the second.
    if (def_.candidate)
      throw Error(kUniqueViolation, "Uniqueness of index " + def_.name + " is violated in " + file_.path_.string());
    return;
  }
  insertAt(leaf, i, key, recno, 0);
  file_.markDirty(path.back().first);
  ++file_.generation_;
  if (beyond || i == leaf.size() - 1) fixSeparators(path, path.size() - 1);
  insertInterior(path, path.size() - 1, 0);
}

void CdxTag::removeFromParent(std::vector<std::pair<uint32_t, int>>& path, size_t level) {
  // path[level] is empty and not the root: unlink it, free it, drop its entry above.
  for (;;) {
    uint32_t page = path[level].first;
    CdxNode& n = node(page);
    // Read before freePage() destroys the node that n refers to.
    uint32_t l = n.left, r = n.right;
    if (l != kNone) {
      node(l).right = r;
      file_.markDirty(l);
    }
    if (r != kNone) {
      node(r).left = l;
      file_.markDirty(r);
    }
    file_.freePage(page);
    CdxNode& parent = node(path[level - 1].first);
    int i = path[level - 1].second;
    removeAt(parent, i);
    file_.markDirty(path[level - 1].first);
    --level;
    // A parent that lost its last child is now itself an empty node, so the same steps are
    // repeated one level up.
    if (parent.size() == 0) {
      if (level == 0) {
        // Everything went: the root becomes an empty leaf.
        parent.attr = 3;
        parent.children.clear();
        return;
      }
      continue;
    }
    // The entry removed was the parent's greatest, so the one now in its place has to be carried
    // upwards.
    if (i == parent.size()) fixSeparators(path, level);
    return;
  }
}

bool CdxTag::erase(std::string_view keyIn, uint32_t recno) {
  std::string key = padKey(keyIn, def_.keyLength, def_.fill);
  auto& path = path_;
  path.clear();
  uint32_t p = root();
  for (int d = 0;; ++d) {
    if (d > kMaxDepth) file_.corrupt("tree deeper than " + std::to_string(kMaxDepth));
    CdxNode& n = node(p);
    int i = lowerIndex(n, key, recno);
    if (i == n.size()) return false;
    path.emplace_back(p, i);
    if (n.leaf()) break;
    p = n.children[i];
  }
  CdxNode& leaf = node(path.back().first);
  int i = path.back().second;
  if (leaf.key(i) != key || leaf.recnos[i] != recno) return false;
  removeAt(leaf, i);
  file_.markDirty(path.back().first);
  ++file_.generation_;
  if (leaf.size() == 0 && path.size() > 1)
    removeFromParent(path, path.size() - 1);
  else if (i == leaf.size())
    fixSeparators(path, path.size() - 1);
  // A root left with one child hands the root over to it.
  for (;;) {
    CdxNode& r = node(root_);
    if (r.leaf() || r.size() != 1) break;
    uint32_t child = r.children[0];
    uint32_t old = root_;
    CdxNode& c = node(child);
    c.attr |= 1;
    c.left = c.right = kNone;
    file_.markDirty(child);
    setRoot(child);
    file_.freePage(old);
  }
  return true;
}

void CdxTag::checkNode(uint32_t page, int depth, int& leafDepth, std::string* lastKey, uint32_t* lastRec,
                       std::set<uint32_t>& seen, std::vector<std::string>& out, bool isRoot) {
  if (depth > kMaxDepth) {
    out.push_back("deeper than " + std::to_string(kMaxDepth));
    return;
  }
  if (!seen.insert(page).second) {
    out.push_back("page " + std::to_string(page) + " is reached twice");
    return;
  }
  CdxNode& n = node(page);
  std::string at = "page " + std::to_string(page);
  if (n.isRoot() != isRoot) out.push_back(at + ": root flag " + std::to_string(n.attr));
  if (!n.fits()) out.push_back(at + ": overflows");
  if (n.leaf()) {
    if (leafDepth < 0) leafDepth = depth;
    if (leafDepth != depth) out.push_back(at + ": leaf at depth " + std::to_string(depth));
    if (n.size() == 0 && !isRoot) out.push_back(at + ": empty leaf");
    for (int i = 0; i < n.size(); ++i) {
      std::string_view k = n.key(i);
      if (!lastKey->empty() && compareEntry(k, n.recnos[i], *lastKey, *lastRec) <= 0)
        out.push_back(at + ": entry " + std::to_string(i) + " out of order");
      lastKey->assign(k);
      *lastRec = n.recnos[i];
    }
    return;
  }
  if (n.size() == 0) out.push_back(at + ": empty interior node");
  for (int i = 0; i < n.size(); ++i) {
    checkNode(n.children[i], depth + 1, leafDepth, lastKey, lastRec, seen, out, false);
    // A separator is its child's last key, or (a writer stopped between the
    // pages of one update) above it but below the next child's first: every
    // search still goes where its key is.
    CdxNode& c = node(n.children[i]);
    CdxNode& self = node(page);
    bool below = c.size() && compareEntry(self.key(i), self.recnos[i], c.key(c.size() - 1), c.recnos.back()) < 0;
    bool over = false;
    if (i + 1 < self.size() && !below) {
      uint32_t p = self.children[static_cast<size_t>(i) + 1];
      for (int d = 0; d <= kMaxDepth && !node(p).leaf() && node(p).size(); ++d) p = node(p).children[0];
      CdxNode& next = node(p);
      over = next.size() && compareEntry(next.key(0), next.recnos[0], node(page).key(i), node(page).recnos[i]) <= 0;
    }
    if (below || over)
      out.push_back(at + ": separator " + std::to_string(i) + " is not the last key of its child");
  }
}

std::vector<std::string> CdxTag::check() {
  std::vector<std::string> out;
  try {
    std::string lastKey;
    uint32_t lastRec = 0;
    int leafDepth = -1;
    std::set<uint32_t> seen;
    checkNode(root(), 0, leafDepth, &lastKey, &lastRec, seen, out, true);
    if (!out.empty()) return out;  // the sibling pass below assumes a tree
    // Sibling chains, level by level, must list the nodes in tree order.
    std::vector<uint32_t> levelNodes{root()};
    // Goes down one level at a time; the children gathered from one level, in order, are the
    // sequence that the links of the next must follow.
    while (!levelNodes.empty()) {
      for (size_t i = 0; i < levelNodes.size(); ++i) {
        CdxNode& n = node(levelNodes[i]);
        uint32_t wantL = i ? levelNodes[i - 1] : kNone;
        uint32_t wantR = i + 1 < levelNodes.size() ? levelNodes[i + 1] : kNone;
        if (n.left != wantL || n.right != wantR)
          out.push_back("page " + std::to_string(levelNodes[i]) + ": sibling links " + std::to_string(n.left) +
                        "/" + std::to_string(n.right) + ", expected " + std::to_string(wantL) + "/" +
                        std::to_string(wantR));
      }
      std::vector<uint32_t> below;
      for (uint32_t p : levelNodes) {
        CdxNode& n = node(p);
        if (!n.leaf()) below.insert(below.end(), n.children.begin(), n.children.end());
      }
      levelNodes = std::move(below);
    }
    if (def_.unique) {
      std::string prev;
      bool any = false;
      // The order has already been verified, so equal keys lie side by side and comparing
      // neighbours is enough.
      walk([&](std::string_view k, uint32_t) {
        if (any && k == prev) out.push_back("unique tag holds key twice");
        prev.assign(k);
        any = true;
        return true;
      });
    }
  } catch (const Error& e) {
    // An error that ends the walk becomes one more finding, so what was found before it is still
    // returned.
    out.push_back(e.what());
  }
  return out;
}

}  // namespace xbase
