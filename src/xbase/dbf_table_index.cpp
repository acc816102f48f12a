// The structural index of a DbfTable: opening it, navigation in tag order,
// seeks, and the tag operations. Writes keep the tags current in
// writeRecord / appendRecord (dbf_table.cpp).
#include <algorithm>
#include <cstring>

#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/file_io.h"

namespace xbase {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  return out;
}

struct ReadGuard {
  TableIndex& index;
  explicit ReadGuard(TableIndex& i) : index(i) { index.beginRead(); }
  ~ReadGuard() { index.endRead(); }
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;
};

constexpr size_t kChunkBytes = 256 * 1024;
// Moves in tag order read the rows of the next entries along when they lie
// within this many bytes of the file (the lines of one document, a tag that
// follows the record order).
constexpr size_t kTagWindowBytes = 16 * 1024;
constexpr int kTagLookahead = 32;

}  // namespace

void DbfTable::openIndex() {
  index_ = TableIndex::open(TableIndex::pathFor(path_, true), format_, codec_, memo_.get(), alias_, readOnly_);
}

void DbfTable::forEachRow(const std::function<void(uint32_t, const uint8_t*)>& fn) {
  countFromFile();
  const size_t rl = size_t(header_.recordLength);
  size_t per = std::max<size_t>(1, kChunkBytes / rl);
  std::vector<uint8_t> chunk(per * rl);
  for (uint32_t r = 1; r <= count_;) {
    size_t want = std::min<size_t>(per, size_t(count_ - r + 1));
    size_t got = io::readAt(fd_, chunk.data(), want * rl, recordOffset(r), name_) / rl;
    for (size_t i = 0; i < got; ++i) fn(r + uint32_t(i), chunk.data() + i * rl);
    if (got < want) break;
    r += uint32_t(got);
  }
}

IndexedTag& DbfTable::activeTag() {
  if (activeTag_ && activeTagVersion_ == index_->version()) return *activeTag_;
  activeTag_ = nullptr;
  IndexedTag* t = index_ ? index_->find(order_) : nullptr;
  if (!t) throw Error(kIndexMismatch, "index tag " + order_ + " does not exist in " + name_);
  if (!t->broken.empty()) throw Error(kIndexMismatch, t->broken);
  activeTag_ = t;
  activeTagVersion_ = index_->version();
  return *t;
}

// dir +1 follows the tag's order: stored order, or backwards for a descending tag.
void DbfTable::tagStep(CdxTag& tag, int dir) {
  if ((dir > 0) != tag.def().descending)
    tag.next(cursor_);
  else
    tag.prev(cursor_);
}

// Lands on the row of cursor_. The row must still have the key the index
// gives it: read without the index lock, the read is made again under the
// lock; under the lock, the entry is one a writer left behind (killed, or
// between writing a row and taking its old keys out) and is passed over.
bool DbfTable::tagVisible(IndexedTag& t, const uint8_t* bytes) {
  if (!bytes) return false;
  bool visible = land(cursor_.recno, bytes);
  if (!index_->keyOf(t, cursor_.recno, cur_, keyBuf_) || keyBuf_ != cursor_.key) {
    if (index_->optimistic()) throw CdxNeedLock{};
    return false;
  }
  return visible;
}

const uint8_t* DbfTable::tagFetch(IndexedTag& t, int dir, std::string_view key) {
  const uint32_t r = cursor_.recno;
  const uint64_t generation = index_->file().generation();
  const size_t rl = size_t(header_.recordLength);
  if (tagBufCount_ && tagBufGeneration_ == generation && r >= tagBufFirst_ && r < tagBufFirst_ + tagBufCount_)
    return tagBuf_.data() + size_t(r - tagBufFirst_) * rl;
  tagBufCount_ = 0;
  // The record numbers of the next entries (of the key sought, when given), as
  // far as they stay within one window of the file and within the pages already read.
  uint32_t lo = r, hi = r;
  const uint64_t cap = std::max<uint64_t>(1, kTagWindowBytes / rl);
  auto take = [&](uint32_t recno) {
    uint32_t a = std::min(lo, recno), b = std::max(hi, recno);
    if (uint64_t(b - a) + 1 > cap) return false;
    lo = a, hi = b;
    return true;
  };
  try {
    CdxTag& tag = *t.tag;
    if ((dir > 0) != tag.def().descending) {
      ahead_.clear();
      tag.following(cursor_, keepTagWindow_ ? 4 * kTagLookahead : kTagLookahead, key, ahead_);
      for (uint32_t recno : ahead_)
        if (!take(recno)) break;
    } else {
      CdxTag::Cursor c = cursor_;
      for (int i = 0; i < kTagLookahead; ++i) {
        tag.prev(c);
        if (!c.valid || !take(c.recno)) break;
      }
    }
  } catch (const CdxNeedLock&) {
  }
  if (lo == hi) return fetch(r, 0);
  if (hi > count_ && hi > countFromFile()) hi = std::max(r, count_);
  if (lo == hi) return fetch(r, 0);
  pinRow();
  tagBuf_.resize(size_t(hi - lo + 1) * rl);
  size_t got = io::readAt(fd_, tagBuf_.data(), tagBuf_.size(), recordOffset(lo), name_) / rl;
  if (r >= lo + got) return nullptr;
  tagBufFirst_ = lo;
  tagBufCount_ = uint32_t(got);
  tagBufGeneration_ = generation;
  return tagBuf_.data() + size_t(r - lo) * rl;
}

bool DbfTable::tagLand(IndexedTag& t, int dir) {
  while (cursor_.valid) {
    if (tagVisible(t, tagFetch(t, dir))) return true;
    tagStep(*t.tag, dir);
  }
  return false;
}

// Runs a move in tag order without the index lock when the cached pages are
// current, else (or when it meets a page it lacks) under the shared lock.
template <class F>
auto DbfTable::readIndexed(F f) {
  if (index_->beginOptimistic()) {
    savedRow_.assign(cur_, cur_ + row_.size());
    uint32_t recno = recno_;
    bool eof = eof_, bof = bof_, stale = cursorStale_;
    CdxTag::Cursor cursor = cursor_;
    try {
      auto r = f();
      index_->endOptimistic();
      return r;
    } catch (const CdxNeedLock&) {
      index_->endOptimistic();
      row_.swap(savedRow_);
      cur_ = row_.data();
      recno_ = recno;
      eof_ = eof;
      bof_ = bof;
      cursorStale_ = stale;
      cursor_ = std::move(cursor);
    } catch (...) {
      index_->endOptimistic();
      throw;
    }
  }
  ReadGuard g(*index_);
  return f();
}

void DbfTable::tagGoTop() {
  dropReadAhead();
  countFromFile();
  readIndexed([&] {
    IndexedTag& t = activeTag();
    CdxTag& tag = *t.tag;
    cursor_ = tag.def().descending ? tag.last() : tag.first();
    cursorStale_ = false;
    if (!tagLand(t, +1)) {
      setEof();
      bof_ = true;
    }
    return 0;
  });
}

void DbfTable::tagGoBottom() {
  dropReadAhead();
  countFromFile();
  readIndexed([&] {
    IndexedTag& t = activeTag();
    CdxTag& tag = *t.tag;
    cursor_ = tag.def().descending ? tag.first() : tag.last();
    cursorStale_ = false;
    if (!tagLand(t, -1)) {
      setEof();
      bof_ = true;
    }
    return 0;
  });
}

// Puts cursor_ back on the current row after it changed (its key may have moved).
void DbfTable::syncCursor(IndexedTag& t) {
  if (!cursorStale_ && cursor_.valid && cursor_.recno == recno_) return;
  std::string k;
  cursorStale_ = false;
  if (index_->keyOf(t, recno_, cur_, k)) {
    cursor_ = t.tag->lowerBound(k, recno_);
    if (cursor_.valid && (cursor_.key != k || cursor_.recno != recno_)) cursor_.index = -1 - cursor_.index;
  } else {
    cursor_ = t.tag->first();  // the row is outside the FOR clause: start over
    if (cursor_.valid) cursor_.index = -1 - cursor_.index;
  }
}

// The leaf the cursor stands in, when moves over it onto the rows read ahead
// need no other check: the cached pages trusted, the rows read ahead read
// under the same cache, no filter to ask.
[[gnu::always_inline]] inline const CdxNode* DbfTable::windowLeaf() {
  if (filter_ || !tagBufCount_ || !activeTag_ || !index_->cacheTrusted() || activeTagVersion_ != index_->version() ||
      tagBufGeneration_ != index_->file().generation())
    return nullptr;
  return activeTag_->tag->leafOf(cursor_);
}

// The row of an entry of windowLeaf() from the rows read ahead, when they hold
// it and it still has the entry's key; nullptr otherwise (the moves that read
// the row, under the lock when need be, decide).
[[gnu::always_inline]] inline const uint8_t* DbfTable::windowRow(IndexedTag& t, const CdxNode& leaf, int index) {
  const uint32_t r = leaf.recnos[size_t(index)];
  if (r - tagBufFirst_ >= tagBufCount_) return nullptr;
  const uint8_t* row = tagBuf_.data() + size_t(r - tagBufFirst_) * size_t(header_.recordLength);
  std::string_view key = leaf.key(index);
  if (t.fastField >= 0) {
    if (!sameBytes(row + format_.slots()[size_t(t.fastField)].offset, key.data(), key.size())) return nullptr;
  } else if (!index_->keyOf(t, r, row, keyBuf_) || keyBuf_ != key) {
    return nullptr;
  }
  return row;
}

bool DbfTable::tagStepInWindow(int dir) {
  if (eof_ || cursorStale_ || cursor_.recno != recno_) return false;
  const CdxNode* leaf = windowLeaf();
  if (!leaf) return false;
  IndexedTag& t = *activeTag_;
  const int step = (dir > 0) != t.descending() ? 1 : -1;
  for (int i = cursor_.index + step; i >= 0 && i < leaf->size(); i += step) {
    const uint8_t* row = windowRow(t, *leaf, i);
    if (!row) return false;
    t.tag->moveInLeaf(cursor_, *leaf, i);
    if (land(cursor_.recno, row)) return true;
  }
  return false;
}

// An exact seek from the leaf the cursor stands in onto rows read ahead: the
// probes of a join, which come in key order. None when that cannot tell;
// seek() then looks from the root.
std::optional<bool> DbfTable::seekInWindow(const Value& key) {
  if (!windowLeaf() || activeTag_->descending()) return std::nullopt;
  IndexedTag& t = *activeTag_;
  CdxTag& tag = *t.tag;
  std::string& sought = soughtBuf_;
  if (!index_->seekKey(t, key, true, sought) || !tag.lowerBoundNear(cursor_, sought)) return std::nullopt;
  cursorStale_ = false;
  for (;;) {
    if (!cursor_.valid || cursor_.key.compare(0, sought.size(), sought) != 0) {
      setEof();
      return false;
    }
    const CdxNode* leaf = tag.leafOf(cursor_);
    const uint8_t* row = leaf ? windowRow(t, *leaf, cursor_.index) : nullptr;
    if (!row) return std::nullopt;
    if (land(cursor_.recno, row)) return true;
    if (cursor_.index + 1 >= leaf->size()) return std::nullopt;
    tag.moveInLeaf(cursor_, *leaf, cursor_.index + 1);
  }
}

void DbfTable::tagSkip(int64_t n) {
  dropScanAhead();
  readIndexed([&] {
    IndexedTag& t = activeTag();
    CdxTag& tag = *t.tag;
    int dir = n > 0 ? 1 : -1;
    for (int64_t i = 0; i < (n > 0 ? n : -n); ++i) {
      if (dir > 0 && eof_) return 0;
      if (dir < 0 && eof_) {
        cursor_ = tag.def().descending ? tag.first() : tag.last();
        if (!tagLand(t, -1)) {
          setEof();
          bof_ = true;
          return 0;
        }
        continue;
      }
      syncCursor(t);
      // A cursor standing just after the row (the row is not in the tag as it
      // is) already points at the next entry in stored order.
      bool past = cursor_.valid && cursor_.index < 0;
      if (past) cursor_.index = -1 - cursor_.index;
      bool storedNext = (dir > 0) != tag.def().descending;
      if (!(past && storedNext)) tagStep(tag, dir);
      if (!tagLand(t, dir)) {
        if (dir > 0) {
          setEof();
          return 0;
        }
        // Before the first row: BOF, on the first visible row.
        cursor_ = tag.def().descending ? tag.last() : tag.first();
        if (!tagLand(t, +1)) setEof();
        bof_ = true;
        return 0;
      }
    }
    return 0;
  });
}

std::vector<TagInfo> DbfTable::tags() const { return index_ ? index_->info() : std::vector<TagInfo>{}; }

void DbfTable::setOrder(std::string_view tag) {
  std::string name = upper(tag);
  activeTag_ = nullptr;
  if (name.empty()) {
    order_.clear();
    return;
  }
  if (!index_) throw Error(kIndexMismatch, "index tag " + name + " does not exist in " + name_);
  ReadGuard g(*index_);
  IndexedTag* t = index_->find(name);
  if (!t) throw Error(kIndexMismatch, "index tag " + name + " does not exist in " + name_);
  if (!t->broken.empty()) throw Error(kIndexMismatch, t->broken);
  order_ = name;
  cursorStale_ = true;
}

const std::string& DbfTable::order() const { return order_; }

bool DbfTable::seek(const Value& key, SeekMode mode) {
  if (order_.empty()) throw Error(kIndexMismatch, "table " + name_ + " has no index order set for a seek");
  if (keepTagWindow_) {
    dropScanAhead();
    if (mode == SeekMode::Exact)
      if (std::optional<bool> found = seekInWindow(key)) return *found;
  } else {
    dropReadAhead();
  }
  return readIndexed([&] {
    IndexedTag& t = activeTag();
    CdxTag& tag = *t.tag;
    std::optional<std::string> sought = index_->seekKey(t, key, mode == SeekMode::Exact);
    if (!sought) {  // a key no row can hold, typed from a box that let it through
      setEof();
      return false;
    }
    const std::string& k = *sought;
    if (tag.def().descending)
      cursor_ = tag.lastAtMost(k);
    else if (!tag.lowerBoundNear(cursor_, k))
      cursor_ = tag.lowerBound(k);
    cursorStale_ = false;
    auto matches = [&] { return cursor_.valid && cursor_.key.compare(0, k.size(), k) == 0; };
    if (mode != SeekMode::Soft) {
      while (matches()) {
        if (tagVisible(t, tagFetch(t, +1, keepTagWindow_ ? std::string_view() : std::string_view(k)))) return true;
        tagStep(tag, +1);
      }
      setEof();
      return false;
    }
    if (!tagLand(t, +1)) {
      setEof();
      return false;
    }
    return matches();
  });
}

Value DbfTable::currentKey() const {
  if (order_.empty()) throw Error(kIndexMismatch, "table " + name_ + " has no index order set");
  const IndexedTag* t = index_ ? index_->find(order_) : nullptr;
  if (!t) throw Error(kIndexMismatch, "index tag " + order_ + " does not exist in " + name_);
  return index_->keyValue(*t, recno_, cur_);
}

void DbfTable::addTag(const TagSpec& tagSpec) {
  if (readOnly_) throw Error(kAccessDenied, "table " + name_ + " is read-only");
  if (!indexProblem_.empty())
    throw Error(kIndexCorrupt, "table " + name_ + " is open for repair only: " + indexProblem_);
  if (!index_) {
    // The first tag makes the structural index and sets its flag in the header.
    auto p = TableIndex::pathFor(path_, false);
    index_ = TableIndex::create(p, format_, codec_, memo_.get(), alias_);
    setStructuralFlag();
  }
  index_->beginWrite();
  try {
    index_->addTag(tagSpec, [this](const auto& fn) { forEachRow(fn); });
  } catch (...) {
    index_->abandon();
    throw;
  }
  index_->commit();
  cursorStale_ = true;
}

void DbfTable::setStructuralFlag() {
  io::BriefLock lock(fd_, headerLockOffset(), name_);  // where the table locked until now
  uint8_t flags = 0;
  io::readAt(fd_, &flags, 1, 28, name_);
  flags |= 0x01;
  io::writeAt(fd_, &flags, 1, 28, name_);
  header_.flags = flags;
  cdxLocks_ = true;
}

void DbfTable::deleteTag(std::string_view name) {
  if (!index_) throw Error(kIndexMismatch, "index tag " + std::string(name) + " does not exist in " + name_);
  if (readOnly_) throw Error(kAccessDenied, "table " + name_ + " is read-only");
  index_->beginWrite(false);
  try {
    index_->deleteTag(name);
  } catch (...) {
    index_->abandon();
    throw;
  }
  index_->commit();
  activeTag_ = nullptr;
  if (upper(name) == order_) order_.clear();
}

void DbfTable::reindex() {
  if (!index_) throw Error(kIndexMismatch, "table " + name_ + " has no index to rebuild");
  if (readOnly_) throw Error(kAccessDenied, "table " + name_ + " is read-only");
  index_->beginWrite(true, true);
  try {
    index_->reindex([this](const auto& fn) { forEachRow(fn); });
  } catch (...) {
    index_->abandon();
    throw;
  }
  index_->commit();
  cursorStale_ = true;
}

std::vector<std::string> DbfTable::checkIndex(std::vector<std::string>* stale) {
  if (!index_) return {};
  ReadGuard g(*index_);
  return index_->check([this](const auto& fn) { forEachRow(fn); }, stale);
}

}  // namespace xbase
