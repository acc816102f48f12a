#pragma once
// The compound compact index (CDX) on raw key bytes: tag directory, tag
// headers, compact leaves and interior nodes, free list and change counter.
// Keys are byte strings of the tag's key length, ordered by bytes, ties by
// record number. Knows nothing of tables or expressions: the table engine
// evaluates the keys and calls in here under the index lock.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xbase/value.h"

namespace xbase {

// Key encodings of xBase (machine collation).
std::string cdxNumericKey(double v);          // 8 bytes
double cdxNumericFromKey(std::string_view key);  // inverse; 0 for a key of the wrong length
// A value as a key of keyLength bytes. Character values go through toCodePage
// (identity when empty) and are blank-padded or cut; numbers, dates and
// date-times become 8-byte numeric keys; logicals "T"/"F".
std::string cdxKeyOf(const Value& v, int keyLength,
                     const std::function<std::string(std::string_view)>& toCodePage = {});
// The key length a value's type calls for (character: the text's length).
int cdxKeyLengthOf(const Value& v);

// The shape of a tag, as stored in its header.
struct CdxTagDef {
  std::string name;  // up to 10 characters, stored upper-case
  std::string expr;
  std::string forExpr;
  int keyLength = 0;
  bool descending = false;
  bool unique = false;
  bool candidate = false;
  char fill = ' ';  // trailing fill of leaf keys: blank for character keys, 0 otherwise
};

// The definition a tag's 1024-byte header holds (all but the name, which is
// in the directory) and its root offset; false when the key length is outside 1..240.
bool cdxReadTagHeader(const uint8_t* header, CdxTagDef& def, uint32_t& root);

struct CdxNode;  // a decoded page

// Thrown by a read without the index lock that needs a page not in the cache:
// the caller takes the lock and reads again.
struct CdxNeedLock {};

class CdxFile;
class Error;

// One tag of an open CDX. Valid while its file is open and the tag exists.
class CdxTag {
 public:
  const CdxTagDef& def() const { return def_; }
  uint32_t headerOffset() const { return header_; }
  int keyLength() const { return def_.keyLength; }
  // Changes the fill byte used to decode and encode this tag's keys (the file
  // does not store the key type).
  void setFill(char fill);

  // Inserts (key, recno); the key is padded with the fill or cut to the key length.
  void insert(std::string_view key, uint32_t recno);
  // Removes exactly (key, recno); false when it is not there.
  bool erase(std::string_view key, uint32_t recno);
  // True when some entry has this full key (any record).
  bool contains(std::string_view key);
  uint64_t count();  // entries, by walking the leaves
  int depth();       // levels of the tree, 1 for a lone leaf

  // A position in the tag's stored (ascending) order.
  struct Cursor {
    bool valid = false;
    std::string key;
    uint32_t recno = 0;
    // private to the tag
    uint32_t page = 0;
    int index = 0;
    uint64_t generation = 0;
  };
  Cursor first();
  Cursor last();
  // The first entry with (key prefix, recno) >= (prefix, recno): the first
  // prefix.size() bytes of the entry compared with prefix, then the record.
  Cursor lowerBound(std::string_view prefix, uint32_t recno = 0);
  // The last entry whose first prefix.size() bytes are <= prefix.
  Cursor lastAtMost(std::string_view prefix);
  void next(Cursor& c);
  void prev(Cursor& c);
  // The record numbers of up to max entries after c in stored order, while
  // their keys begin with prefix; none when the tree changed since c was set.
  void following(const Cursor& c, int max, std::string_view prefix, std::vector<uint32_t>& out);
  // Moves that read no page: the leaf c stands in while the tree is as c saw
  // it (nullptr otherwise), and c put on another entry of it.
  inline const CdxNode* leafOf(const Cursor& c);
  inline void moveInLeaf(Cursor& c, const CdxNode& leaf, int index);
  // c put on lowerBound(prefix) when that lies in the leaf c stands in or in
  // a cached one after it (seeks in key order, the probes of a join, find the
  // next key beside the last); false, c as it was, when it cannot tell so.
  bool lowerBoundNear(Cursor& c, std::string_view prefix);

  // Walks every entry in stored order; stop by returning false.
  void walk(const std::function<bool(std::string_view key, uint32_t recno)>& fn);

  // Structural check: order, sibling links, separators, counts, attributes.
  // Returns the problems found (empty when sound).
  std::vector<std::string> check();

 private:
  friend class CdxFile;
  CdxTag(CdxFile& f, uint32_t header, CdxTagDef def, uint32_t root)
      : file_(f), header_(header), def_(std::move(def)), root_(root), diskRoot_(root) {}
  CdxNode& node(uint32_t page);
  uint32_t root();
  void setRoot(uint32_t page);
  void positionAt(Cursor& c, uint32_t page, int index);
  void restore(Cursor& c);
  void fixSeparators(std::vector<std::pair<uint32_t, int>>& path, size_t level);
  // leftBytes, rightBytes: the key bytes each half of a leaf stores.
  static int splitPoint(const CdxNode& n, int inserted, int* leftBytes = nullptr, int* rightBytes = nullptr);
  bool shiftToSibling(std::vector<std::pair<uint32_t, int>>& path, size_t level);
  void insertInterior(std::vector<std::pair<uint32_t, int>>& path, size_t level, uint32_t leftPage);
  void removeFromParent(std::vector<std::pair<uint32_t, int>>& path, size_t level);
  void checkNode(uint32_t page, int depth, int& leafDepth, std::string* lastKey, uint32_t* lastRec,
                 std::set<uint32_t>& seen, std::vector<std::string>& out, bool isRoot);

  CdxFile& file_;
  uint32_t header_;
  CdxTagDef def_;
  uint32_t root_;
  uint32_t diskRoot_ = 0xFFFFFFFF;  // the root offset as the file holds it
  std::vector<std::pair<uint32_t, int>> path_;  // insert's and erase's way down, kept for its room
};

class CdxFile {
 public:
  static constexpr uint32_t kPage = 512;
  static constexpr off_t kLockByte = 0x7FFFFFFE;

  // Opens an existing index. Throws Error(kFileNotFound / kIndexCorrupt) naming the file.
  static std::unique_ptr<CdxFile> open(const std::filesystem::path& path, bool readOnly = false);
  // Creates (or empties) an index holding no tags.
  static std::unique_ptr<CdxFile> create(const std::filesystem::path& path);
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  int descriptor() const { return fd_; }

  // The index lock: shared to read, exclusive to write; retried `retries`
  // times with a short sleep. Throws Error(kFileLocked) when it stays taken.
  void lockShared(int retries = 50);
  void lockExclusive(int retries = 50);
  void unlock();

  // Re-reads the change counter and free-list head; drops every cached page
  // when another process changed the file. Returns true when it did.
  bool refresh();
  // Raises the change counter and writes every changed page. Call at the end
  // of each update, under the exclusive lock. The writes go in an order that
  // a writer killed half way leaves readable: new pages (from the end of the
  // file, or off the free list once the header no longer lists them) before
  // the pages that come to point at them; of the pages already in use, for
  // Order::Inserts a tag's new root and a page taking an entry from its
  // sibling first, then the interior pages before the leaves, each after
  // every changed page above it, new ones included (a separator raised
  // before its key arrives, a new page's entry before its old neighbour lets
  // go of its keys), for Order::Erases the leaves first; then the tag roots,
  // the freed pages and the free-list head. A failed write before any
  // page in use was touched truncates the file to where it was and leaves
  // it as before; one after marks the file damaged (see damage()).
  enum class Order { Inserts, Erases };
  void commit(Order order = Order::Inserts);
  // Drops changes not yet committed (after a failed update), and the pages
  // they added at the end of the file when nothing in use was written yet.
  void discard();
  // Why writes to this file are refused, empty when they are not: a write
  // that failed after pages in use were changed, in this process or by any
  // object of the same file in it. Cleared by a commit that rebuilds every
  // tag (clearDamage).
  std::string damage() const;
  void clearDamage();

  std::vector<std::string> tagNames();  // sorted
  CdxTag* tag(std::string_view name);   // nullptr when absent; any case
  // Creates a tag from (key, recno) pairs in any order, built bottom-up.
  // `next` fills key and recno and returns false when done. Unique tags keep
  // the first record per key; candidate tags throw Error(kUniqueViolation).
  CdxTag& createTag(const CdxTagDef& def,
                    const std::function<bool(std::string& key, uint32_t& recno)>& next);
  void deleteTag(std::string_view name);

  // Generation of the cache: changes whenever pages were dropped or the tree changed.
  uint64_t generation() const { return generation_; }
  uint32_t freeHead() const { return freeHead_; }
  uint32_t fileSize() const { return end_; }
  // Directory-level structural check (directory tree, free list, tags).
  std::vector<std::string> check();

  // Reads without the lock: allowed only over cached pages while the change
  // counter stays as it was. Another page takes the shared lock for the rest
  // of the read when the lock is free and the counter still as it was, and
  // otherwise throws CdxNeedLock.
  bool unchanged();  // the change counter and free list are as last seen
  void setOptimistic(bool on);  // off: lets go of a lock taken for a missing page

  // Reads one page (for tools and tests).
  void readPage(uint32_t offset, uint8_t* out) const;

  // The decoded pages of one object of this file, handed to a later object
  // of the same file, which keeps them only while the file is as it was when
  // they were given up: the same file, size, modification time and change
  // counter (the test a read without the lock makes, and then some).
  struct KeptPages {
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtime = 0;  // nanoseconds
    uint8_t stamp[8] = {};
    std::unordered_map<uint32_t, std::unique_ptr<CdxNode>> pages;
  };
  // Empty pages when there is nothing current to give (changes not committed,
  // the file changed since the pages were read, the lock held).
  KeptPages keepPages();
  void adoptPages(KeptPages&& kept);
  size_t cachedPages() const { return cache_.size(); }

 private:
  friend class CdxTag;
  CdxFile(std::filesystem::path p, int fd, bool readOnly);
  void load();
  void loadTags();
  [[noreturn]] void corrupt(const std::string& what) const;
  CdxNode& node(uint32_t page, int keyLength, char fill);
  void markDirty(uint32_t page);
  uint32_t allocPage();
  uint32_t allocHeader();  // two adjacent pages
  void freePage(uint32_t page);
  void writeRaw(uint32_t offset, const void* data, size_t n);
  [[noreturn]] void failedWrite(const Error& e);
  void writeTagHeader(uint32_t offset, const CdxTagDef& def, uint32_t root, bool directory);
  uint32_t buildTree(std::vector<std::pair<std::string, uint32_t>>& entries, int keyLength, char fill);
  void freeTree(uint32_t root, int keyLength, char fill);
  void lock(short type, int retries);
  bool lockForMiss();

  std::filesystem::path path_;
  int fd_ = -1;
  bool readOnly_ = false;
  bool locked_ = false;
  uint8_t stamp_[8] = {};  // bytes 4-11 of the directory header as last seen
  uint32_t counter_ = 0;
  uint32_t freeHead_ = 0;
  uint32_t end_ = 0;
  void writeStamp();           // free-list head and the change counter raised
  struct Out {
    uint32_t at;
    bool leaf;
  };
  std::vector<Out> outs_;       // commit's pages, and their images
  std::vector<uint8_t> images_;
  std::vector<size_t> inUse_;   // outs_ of one step of commit, in the order they are written
  bool exclusive_ = false;
  bool raised_ = false;         // the counter was raised under this hold of the exclusive lock
  uint32_t diskFreeHead_ = 0;   // the free-list head as the file holds it
  uint32_t diskEnd_ = 0;        // the file's size when the update began
  bool inPlace_ = false;        // a page in use was written in this update
  bool tookFromDisk_ = false;   // pages came off the free list the file holds
  uint32_t diskFreeNext_ = 0;   // the free list the file holds, once those are off it
  std::vector<uint32_t> reused_;  // pages taken off the file's free list in this update
  uint64_t generation_ = 1;
  std::unordered_map<uint32_t, std::unique_ptr<CdxNode>> cache_;
  // The page node() gave last, and the pages it gave by their place in the
  // file, ahead of the hash map (one entry a page of the file, up to 32 MiB
  // of it): a seek reads a page of each level. Forgotten wherever a cached
  // page may go away (a new epoch makes every entry stale).
  uint32_t lastPage_ = 0;
  CdxNode* lastNode_ = nullptr;
  struct Recent {
    uint32_t page = 0;
    uint32_t epoch = 0;
    CdxNode* node = nullptr;
  };
  std::vector<Recent> recent_ = std::vector<Recent>(64);  // a power of two
  uint32_t epoch_ = 1;
  void forgetLast() {
    lastNode_ = nullptr;
    if (++epoch_ == 0) {  // wrapped: no entry may look current
      recent_.assign(recent_.size(), Recent{});
      epoch_ = 1;
    }
  }
  Recent& recent(uint32_t page) { return recent_[(page / kPage) & (recent_.size() - 1)]; }
  // The page when cached and decoded for this key length and fill, else nullptr; reads nothing.
  CdxNode* cachedNode(uint32_t page, int keyLength, char fill);
  bool cached(uint32_t page) {
    const Recent& r = recent(page);
    return (r.epoch == epoch_ && r.page == page) || cache_.count(page);
  }
  std::vector<uint32_t> dirty_;
  std::vector<uint32_t> early_;   // pages in use written before the others (see commit)
  // Cached pages whose node keeps its image (CdxNode::image_), and those
  // given one by the commit under way.
  std::vector<std::pair<uint32_t, CdxNode*>> imaged_, written_;
  std::vector<std::unique_ptr<uint8_t[]>> spareImages_;  // room of images dropped, for the next
  void keepImage(CdxNode& n, const uint8_t* image);
  void dropImage(CdxNode& n);
  void uncache(uint32_t page);  // out of cache_, and out of imaged_
  std::unordered_map<uint32_t, uint32_t> pendingFree_;  // freed page -> next, not yet written
  std::unique_ptr<CdxTag> directory_;
  std::vector<std::unique_ptr<CdxTag>> tags_;
  bool tagsLoaded_ = false;
  bool optimistic_ = false;
  bool lockedForMiss_ = false;
};

// Decoding and encoding of one page, exposed for the fuzz target and tests.
struct CdxNode {
  uint16_t attr = 3;
  uint32_t left = 0xFFFFFFFF;
  uint32_t right = 0xFFFFFFFF;
  int keyLength = 0;
  char fill = ' ';
  std::vector<uint8_t> keys;  // n * keyLength
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // interior only
  bool leaf() const { return attr & 2; }
  bool isRoot() const { return attr & 1; }
  int size() const { return static_cast<int>(recnos.size()); }
  std::string_view key(int i) const {
    return {reinterpret_cast<const char*>(keys.data()) + static_cast<size_t>(i) * keyLength,
            static_cast<size_t>(keyLength)};
  }
  // Throws Error(kIndexCorrupt) with `what` describing the problem; `name` names the file.
  void decode(const uint8_t* page, int keyLength, char fill, const std::string& name);
  // False when the entries do not fit in one page.
  bool encode(uint8_t* page) const;
  bool encodeFrom(uint8_t* page, int from) const;  // leaves; from: image_'s entries kept
  bool fits() const;
  static int interiorCapacity(int keyLength) { return 500 / (keyLength + 8); }

  // Key bytes a leaf stores after compression, kept up to date by inserts so
  // that fits() does not compress the whole page each time; -1 = unknown.
  mutable int cost_ = -1;
  mutable uint32_t maxRec_ = 0;
  // A leaf's page as last read or written, while its first clean_ entries
  // are as they were then: encode() copies those and packs only the rest
  // (one entry, for a key that goes at the end).
  std::unique_ptr<uint8_t[]> image_;
  int clean_ = 0;
  // page holds the leaf as it is now; spare: room to copy it to, when the
  // node has none (spare comes back when unused).
  void keepImage(const uint8_t* page, std::unique_ptr<uint8_t[]>& spare);
  std::unique_ptr<uint8_t[]> dropImage() {  // the room it took
    clean_ = 0;
    return std::move(image_);
  }
  void changed() { cost_ = -1; clean_ = 0; }
  void removed(int i) { cost_ = -1; clean_ = std::min(clean_, i); }
  void inserted(int i);  // entry i was just inserted into a leaf
  void setKeyBytes(int bytes);  // the key bytes a leaf stores, worked out elsewhere
  int entryCost(int i, int prev) const;  // prev -1: none
  void entryCounts(int i, int& dup, int& trail) const;  // against entry i - 1
};

inline const CdxNode* CdxTag::leafOf(const Cursor& c) {
  if (!c.valid || c.index < 0 || c.generation != file_.generation_) return nullptr;
  const CdxNode* n = file_.lastNode_ && file_.lastPage_ == c.page && file_.lastNode_->fill == def_.fill &&
                             file_.lastNode_->keyLength == def_.keyLength
                         ? file_.lastNode_
                         : file_.cachedNode(c.page, def_.keyLength, def_.fill);
  return n && n->leaf() && c.index < n->size() ? n : nullptr;
}

inline void CdxTag::moveInLeaf(Cursor& c, const CdxNode& leaf, int index) {
  c.index = index;
  c.recno = leaf.recnos[static_cast<size_t>(index)];
  const char* k = reinterpret_cast<const char*>(leaf.keys.data()) + static_cast<size_t>(index) * leaf.keyLength;
  size_t n = static_cast<size_t>(leaf.keyLength);
  if (c.key.size() != n) {
    c.key.assign(k, n);
    return;
  }
  // Keys are short: a word at a time, without a call.
  char* to = c.key.data();
  for (; n >= 8; to += 8, k += 8, n -= 8) std::memcpy(to, k, 8);
  if (n) std::memcpy(to, k, n);
}

}  // namespace xbase
