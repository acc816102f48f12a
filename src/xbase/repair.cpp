// Checking a table's files through, reading tag definitions out of a damaged
// index, and rebuilding the index from them.
#include "xbase/repair.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "xbase/cdx.h"
#include "xbase/dbf_table.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/file_io.h"

namespace xbase {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPage = CdxFile::kPage;
constexpr uint64_t kIndexLock = 0x7FFFFFFE;
constexpr size_t kMaxMemoProblems = 50;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// An index file read page by page, trusting nothing in it.
class RawIndex {
 public:
  RawIndex(int fd, uint64_t size, std::string name) : fd_(fd), size_(size), name_(std::move(name)) {}

  bool read(uint64_t off, uint8_t* out, size_t n) const {
    return off + n <= size_ && ::pread(fd_, out, n, off_t(off)) == ssize_t(n);
  }

  // The definition in the tag header at off, when it is one: a sound key
  // length and expressions that parse.
  bool tagAt(uint64_t off, const std::string& name, CdxTagDef& def) const {
    if (off % kPage || off < 2 * kPage || name.empty() || name.size() > 10) return false;
    for (char c : name)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    uint8_t h[2 * kPage];
    uint32_t root = 0;
    if (!read(off, h, sizeof h) || !cdxReadTagHeader(h, def, root) || def.expr.empty()) return false;
    try {
      Expression::parse(def.expr);
      if (!def.forExpr.empty()) Expression::parse(def.forExpr);
    } catch (const Error&) {
      return false;
    }
    def.name = name;
    return true;
  }

  // The entries (tag name, header offset) of a page of the tag directory;
  // false when the page is no directory node.
  bool directoryPage(uint64_t off, CdxNode& n) const {
    uint8_t page[kPage];
    if (off % kPage || off < 2 * kPage || !read(off, page, sizeof page)) return false;
    try {
      n.decode(page, 10, ' ', name_);
    } catch (const Error&) {
      return false;
    }
    return true;
  }

  // The tags under the directory node at off, depth first; the names of
  // those whose header is gone in lost.
  void walk(uint64_t off, int depth, std::set<uint64_t>& seen, std::vector<CdxTagDef>& out,
            std::vector<std::string>& lost) const {
    CdxNode n;
    if (depth > 16 || !seen.insert(off).second || !directoryPage(off, n)) return;
    for (int i = 0; i < n.size(); ++i) {
      if (!n.leaf()) {
        walk(n.children[size_t(i)], depth + 1, seen, out, lost);
        continue;
      }
      CdxTagDef def;
      if (tagAt(n.recnos[size_t(i)], nameOf(n.key(i)), def))
        out.push_back(def);
      else
        lost.push_back(nameOf(n.key(i)));
    }
  }

  // A leaf of the directory lying anywhere in the file: every entry of it a tag header.
  bool leafAt(uint64_t off, std::vector<CdxTagDef>& out) const {
    CdxNode n;
    if (!directoryPage(off, n) || !n.leaf() || n.size() == 0) return false;
    std::vector<CdxTagDef> found;
    for (int i = 0; i < n.size(); ++i) {
      CdxTagDef def;
      if (!tagAt(n.recnos[size_t(i)], nameOf(n.key(i)), def)) return false;
      found.push_back(def);
    }
    out.insert(out.end(), found.begin(), found.end());
    return true;
  }

  uint64_t size() const { return size_; }

 private:
  static std::string nameOf(std::string_view key) {
    std::string s(key);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
  }

  int fd_;
  uint64_t size_;
  std::string name_;
};

TagSpec specOf(const CdxTagDef& d) {
  TagSpec t;
  t.name = d.name;
  t.expr = d.expr;
  t.forExpr = d.forExpr;
  t.descending = d.descending;
  t.candidate = d.candidate;
  t.unique = d.unique && !d.candidate;
  return t;
}

// Puts the index built at `built` in the place of cdx.
void installIndex(const fs::path& built, const fs::path& cdx) {
  const std::string cdxName = cdx.string(), builtName = built.string();
  std::error_code ec;
  if (!fs::exists(cdx, ec)) {
    fs::rename(built, cdx);
  } else {
    // Rewritten in place under the index lock, not renamed over: another open
    // of the old file reads the new one, and sees a change counter it never had.
    Fd in{::open(builtName.c_str(), O_RDONLY | O_CLOEXEC)};
    Fd out{::open(cdxName.c_str(), O_RDWR | O_CLOEXEC)};
    if (in.fd < 0 || out.fd < 0) throw Error(kAccessDenied, "cannot rewrite the index file " + cdxName);
    io::BriefLock lock(out.fd, kIndexLock, cdxName);
    uint8_t oldCounter[4] = {};
    io::readAt(out.fd, oldCounter, 4, 8, cdxName);
    uint64_t size = io::fileSize(in.fd, builtName);
    std::vector<uint8_t> buf(1 << 20);
    for (uint64_t at = 0; at < size;) {
      size_t n = io::readAt(in.fd, buf.data(), std::min<uint64_t>(buf.size(), size - at), at, builtName);
      if (n == 0) throw Error(kIoError, "cannot read " + builtName);
      if (at == 0 && n >= 12) {
        uint32_t counter = (uint32_t(oldCounter[0]) << 24 | uint32_t(oldCounter[1]) << 16 |
                            uint32_t(oldCounter[2]) << 8 | oldCounter[3]) +
                           (uint32_t(buf[8]) << 24 | uint32_t(buf[9]) << 16 | uint32_t(buf[10]) << 8 | buf[11]) + 1;
        for (int i = 0; i < 4; ++i) buf[size_t(8 + i)] = uint8_t(counter >> (24 - 8 * i));
      }
      io::writeAt(out.fd, buf.data(), n, at, cdxName);
      at += n;
    }
    if (::ftruncate(out.fd, off_t(size)) != 0 || ::fsync(out.fd) != 0)
      throw Error(kIoError, "cannot rewrite the index file " + cdxName + ": " + std::strerror(errno));
    fs::remove(built, ec);
  }
}

}  // namespace

std::vector<TagSpec> readableTags(const fs::path& cdx, std::string* why, std::vector<std::string>* lost) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return std::vector<TagSpec>{};
  };
  const std::string name = cdx.string();
  Fd f{::open(name.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return fail("the index file " + name + " does not exist or cannot be opened");
  RawIndex raw(f.fd, io::fileSize(f.fd, name), name);
  if (raw.size() < 3 * kPage)
    return fail("the index file " + name + " holds no tag directory (" + std::to_string(raw.size()) + " bytes)");
  std::vector<CdxTagDef> defs;
  std::vector<std::string> gone;
  uint8_t head[4];
  if (raw.read(0, head, sizeof head)) {
    std::set<uint64_t> seen;
    raw.walk(le32(head), 0, seen, defs, gone);
  }
  if (lost) *lost = gone;
  // The directory's root is lost or damaged: its leaves may still be in the file.
  for (uint64_t off = 2 * kPage; defs.empty() && off + kPage <= raw.size(); off += kPage) raw.leafAt(off, defs);
  std::vector<TagSpec> out;
  std::set<std::string> names;
  for (const CdxTagDef& d : defs)
    if (names.insert(d.name).second) out.push_back(specOf(d));
  if (out.empty()) return fail("no tag definition can be read from the index file " + name);
  return out;
}

std::vector<std::string> checkTable(const fs::path& given) {
  std::vector<std::string> problems;
  const fs::path path = DbfTable::locate(given);
  const std::string name = path.string();
  Fd f{::open(name.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) throw Error(kFileNotFound, "file " + name + " does not exist or cannot be opened");
  uint64_t size = io::fileSize(f.fd, name);
  std::vector<uint8_t> head(std::min<uint64_t>(size, 65535 + 1));
  head.resize(io::readAt(f.fd, head.data(), head.size(), 0, name));
  try {
    ParsedHeader ph = parseHeader(head.data(), head.size(), name, &problems);
    RecordFormat(ph.fields, ph.header.recordLength, name);
    const bool fieldsReadable = problems.empty();
    uint64_t hl = uint64_t(ph.header.headerLength), rl = uint64_t(ph.header.recordLength);
    uint64_t rows = size > hl ? (size - hl) / rl : 0;
    // Rows are counted from the file size, so such a count misleads only other readers.
    if (ph.header.recordCount > rows)
      problems.push_back("table " + name + " is damaged: the header counts " + std::to_string(ph.header.recordCount) +
                         " rows, the file holds " + std::to_string(rows));
    if (!fieldsReadable) return problems;
  } catch (const Error& e) {
    problems.push_back(e.what());
    return problems;
  }

  std::unique_ptr<DbfTable> t;
  try {
    t = DbfTable::openForRepair(path);
  } catch (const Error& e) {
    problems.push_back(e.what());
    return problems;
  }
  // Every memo read through: a block or a length past the end of the memo file.
  std::vector<int> memos;
  for (size_t i = 0; i < t->fields().size(); ++i)
    if (std::strchr("MGW", t->fields()[i].type)) memos.push_back(int(i));
  size_t memoProblems = 0;
  if (!memos.empty()) {
    uint32_t n = t->recordCount();
    for (uint32_t r = 1; r <= n && t->go(r); ++r)
      for (int i : memos) {
        try {
          t->get(i);
        } catch (const Error& e) {
          if (++memoProblems <= kMaxMemoProblems)
            problems.push_back("row " + std::to_string(r) + ", field " + t->fields()[size_t(i)].name + " of " +
                               name + ": " + e.what());
        }
      }
    if (memoProblems > kMaxMemoProblems)
      problems.push_back(std::to_string(memoProblems - kMaxMemoProblems) + " more memos of " + name +
                         " cannot be read");
  }
  if (t->hasStructuralIndex()) {
    if (!t->indexProblem().empty()) {
      problems.push_back(t->indexProblem());
    } else {
      const std::string cdx = t->index()->file().path().string();
      try {
        std::vector<std::string> stale;  // what a writer stopped half way leaves: no damage
        for (const auto& p : t->checkIndex(&stale)) problems.push_back("index " + cdx + ": " + p);
      } catch (const Error& e) {
        problems.push_back(e.what());
      }
    }
  }
  return problems;
}

std::vector<std::string> DbfTable::rebuildIndex(const std::vector<TagSpec>& tags) {
  if (readOnly_) throw Error(kAccessDenied, "table " + name_ + " is read-only");
  if (tags.empty()) throw Error(kInvalidArgument, "no tag to build for " + name_);
  const fs::path cdx = TableIndex::pathFor(path_, false);
  fs::path built = cdx;
  built += ".new";
  std::vector<std::string> failed;
  size_t made = 0;
  try {
    auto fresh = TableIndex::create(built, format_, codec_, memo_.get(), alias_);
    for (const TagSpec& tag : tags) {
      fresh->beginWrite();
      try {
        fresh->addTag(tag, [this](const auto& fn) { forEachRow(fn); });
        fresh->commit();
        ++made;
      } catch (const Error& e) {
        fresh->abandon();
        failed.push_back("tag " + tag.name + " (" + tag.expr + ") of " + name_ + " not rebuilt: " + e.what());
      }
    }
  } catch (...) {
    std::error_code ec;
    fs::remove(built, ec);
    throw;
  }
  std::error_code ec;
  if (made == 0) {
    fs::remove(built, ec);
    std::string all;
    for (const auto& f : failed) all += (all.empty() ? "" : "; ") + f;
    throw Error(kIndexMismatch, "no tag of " + name_ + " could be rebuilt: " + all);
  }
  index_.reset();
  activeTag_ = nullptr;
  order_.clear();
  try {
    installIndex(built, cdx);
    if (!(header_.flags & 0x01)) setStructuralFlag();
    openIndex();
    indexProblem_.clear();
  } catch (const std::exception& e) {
    // The file may be half rewritten: no write goes on without its tags.
    fs::remove(built, ec);
    index_.reset();
    indexProblem_ = std::string("the index could not be rebuilt: ") + e.what();
    throw;
  }
  cursorStale_ = true;
  return failed;
}

}  // namespace xbase
