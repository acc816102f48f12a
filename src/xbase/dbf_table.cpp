#include "xbase/dbf_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/workspace.h"

namespace xbase {
namespace {

constexpr size_t kReadAheadBytes = 128 * 1024;
constexpr int kStreakForReadAhead = 8;  // single-row skips in a row before reading ahead
// Blocks of rows kept for lookups by record number. A block read from the
// page cache costs about 1.6 rows read alone (4 KiB against 132 bytes, at
// random): a miss reads its block while four in ten lookups or more lately
// found theirs read or noted, and its row alone otherwise.
constexpr size_t kRowBlockBytes = 4096;
constexpr size_t kRowBlocksBytes = 2 * 1024 * 1024;
constexpr int kReuseOne = 1024;  // the share of lookups that found their block, in 1/1024
constexpr int kReuseSpan = 32;   // over about the last this many lookups
constexpr int kBlockReuse = 400;
constexpr uint64_t kCdxHeaderLock = 0x7FFFFFFE;
constexpr uint64_t kOldLockBase = 0x40000000;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

MemoKind memoKindOf(uint8_t version) {
  if (version == 0x83) return MemoKind::Dbt3;
  if (version == 0x8B) return MemoKind::Dbt4;
  return MemoKind::Fpt;
}

}  // namespace

// Values converted to record bytes (or, for memos, to code-page bytes) before
// any lock is taken, so that a bad value fails with nothing written.
struct DbfTable::Prepared {
  std::vector<uint8_t> scratch;  // non-memo fields encoded here
  std::vector<int> fields;
  struct Memo { int field; std::string bytes; bool text; };
  std::vector<Memo> memos;
};

std::unique_ptr<DbfTable> DbfTable::openFile(const std::filesystem::path& dbf) { return openFile(dbf, false); }

std::unique_ptr<DbfTable> DbfTable::openForRepair(const std::filesystem::path& dbf) { return openFile(dbf, true); }

std::filesystem::path DbfTable::locate(const std::filesystem::path& given) {
  std::filesystem::path path = given;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    std::string ext = path.extension().string();
    path = Workspace::findFile(path.parent_path().empty() ? "." : path.parent_path(), path.stem().string(),
                               ext.empty() ? ".dbf" : ext);
    if (given.parent_path().empty()) path = path.filename();
  }
  return path;
}

std::unique_ptr<DbfTable> DbfTable::openFile(const std::filesystem::path& given, bool forRepair) {
  std::filesystem::path path = locate(given);
  std::error_code ec;
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->path_ = path;
  t->name_ = path.string();
  t->alias_ = upper(path.stem().string());
  int fd = ::open(t->name_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    fd = ::open(t->name_.c_str(), O_RDONLY | O_CLOEXEC);
    t->readOnly_ = true;
  }
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw Error(kFileNotFound, "file " + t->name_ + " does not exist");
    throw Error(kAccessDenied, "cannot open " + t->name_ + ": " + std::strerror(errno));
  }
  t->fd_ = fd;
  if (std::filesystem::is_directory(path, ec)) throw Error(kNotATable, t->name_ + " is a folder, not a table");

  uint64_t size = io::fileSize(fd, t->name_);
  // The header is at most 32 + 255 descriptors + backlink; read what there is of it.
  std::vector<uint8_t> head(std::min<uint64_t>(size, 65535 + 1));
  head.resize(io::readAt(fd, head.data(), head.size(), 0, t->name_));
  ParsedHeader ph = parseHeader(head.data(), head.size(), t->name_);
  t->header_ = ph.header;
  t->format_ = RecordFormat(ph.fields, t->header_.recordLength, t->name_);
  t->codec_ = Codec(codePageFromMark(t->header_.codePageMark));
  // The header's structural-index flag, not the version, decides where the other engines lock.
  t->cdxLocks_ = t->header_.flags & 0x01;
  t->row_.assign(t->header_.recordLength, ' ');
  t->format_.blank(t->row_.data());
  t->cur_ = t->row_.data();

  if (t->format_.hasMemo()) {
    MemoKind kind = memoKindOf(t->header_.version);
    auto memoPath = Workspace::findFile(path.parent_path().empty() ? "." : path.parent_path(),
                                        path.stem().string(), kind == MemoKind::Fpt ? ".fpt" : ".dbt");
    if (path.parent_path().empty()) memoPath = memoPath.filename();
    if (!std::filesystem::exists(memoPath, ec))
      throw Error(kFileNotFound, "memo file " + memoPath.string() + " of table " + t->name_ + " does not exist");
    t->memo_ = MemoFile::open(memoPath, kind, t->readOnly_);
  }
  if (t->header_.flags & 0x01) {
    try {
      t->openIndex();
    } catch (const Error& e) {
      if (!forRepair) throw;
      t->index_.reset();
      t->indexProblem_ = e.what();
    }
  }
  t->head_.assign(head.begin(), head.begin() + std::min<size_t>(head.size(), t->header_.headerLength));
  t->files_.emplace_back(t->name_, io::fileId(t->fd_));
  if (t->memo_) t->files_.emplace_back(t->memo_->path().string(), io::fileId(t->memo_->descriptor()));
  if (t->index_) t->files_.emplace_back(t->index_->file().path().string(), io::fileId(t->index_->file().descriptor()));
  t->goTop();
  return t;
}

bool DbfTable::stillCurrent() const {
  if (files_.size() != size_t(1 + (memo_ ? 1 : 0) + (index_ ? 1 : 0))) return false;
  for (const auto& [name, id] : files_)
    if (id == io::FileId{} || io::fileIdAt(name) != id) return false;
  // The date and record count (bytes 1-7) change with every append; the rest
  // only with the structure.
  std::vector<uint8_t> now(head_.size());
  if (::pread(fd_, now.data(), now.size(), 0) != static_cast<ssize_t>(now.size())) return false;
  return now.size() >= 8 && now[0] == head_[0] && std::equal(now.begin() + 8, now.end(), head_.begin() + 8);
}

std::unique_ptr<Table> Table::open(const std::filesystem::path& dbf) { return DbfTable::openFile(dbf); }

std::unique_ptr<Table> Table::create(const std::filesystem::path& dbf, const std::vector<FieldSpec>& specs,
                                     const CreateOptions& options) {
  const std::string name = dbf.string();
  if (specs.empty()) throw Error(kInvalidArgument, "cannot create " + name + ": a table needs a field");
  std::vector<Field> all;
  int recordLength = 1, nullBits = 0;
  bool memo = false;
  for (const auto& s : specs) {
    Field f;
    f.name = upper(s.name);
    f.type = char(upper(std::string(1, s.type))[0]);
    f.length = s.length;
    f.decimals = s.decimals;
    f.nullable = s.nullable;
    auto bad = [&](const std::string& why) {
      throw Error(kInvalidArgument, "cannot create " + name + ": field " + f.name + " " + why);
    };
    if (f.name.empty() || f.name.size() > 10) bad("needs a name of 1 to 10 characters");
    if (!(f.name[0] >= 'A' && f.name[0] <= 'Z')) bad("must begin with a letter");
    for (char c : f.name)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) bad("has a character not allowed in names");
    for (auto& o : all)
      if (o.name == f.name) bad("appears twice");
    switch (f.type) {
      case 'C':
        if (f.length < 1 || f.length > 254) bad("needs a length of 1 to 254");
        f.decimals = 0;
        break;
      case 'N': case 'F':
        if (f.length < 1 || f.length > 20) bad("needs a length of 1 to 20");
        if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2)) bad("has too many decimals");
        break;
      case 'D': f.length = 8; f.decimals = 0; break;
      case 'T': f.length = 8; f.decimals = 0; break;
      case 'L': f.length = 1; f.decimals = 0; break;
      case 'M': f.length = 4; f.decimals = 0; memo = true; break;
      case 'I': f.length = 4; f.decimals = 0; break;
      case 'Y': f.length = 8; f.decimals = 4; break;
      case 'B':
        f.length = 8;
        if (f.decimals < 0 || f.decimals > 18) bad("has too many decimals");
        break;
      default: bad(std::string("has type ") + f.type + ", which new tables cannot have");
    }
    if (f.nullable) ++nullBits;
    recordLength += f.length;
    all.push_back(f);
  }
  if (nullBits) {
    Field nf;
    nf.name = "_NullFlags";
    nf.type = '0';
    nf.length = (nullBits + 7) / 8;
    nf.binary = true;
    recordLength += nf.length;
    all.push_back(nf);
  }
  if (recordLength > 65500) throw Error(kInvalidArgument, "cannot create " + name + ": the record is too long");

  // Overwrite without question, taking the old memo and index files with it.
  std::filesystem::path folder = dbf.parent_path().empty() ? "." : dbf.parent_path();
  std::error_code ec;
  for (const char* ext : {".fpt", ".cdx"}) {
    auto old = Workspace::findFile(folder, dbf.stem().string(), ext);
    std::filesystem::remove(old, ec);
  }
  std::vector<uint8_t> h = buildHeader(all, memo ? 0x02 : 0x00, options.codePage, recordLength);
  h.push_back(0x1A);
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw Error(kAccessDenied, "cannot create " + name + ": " + std::strerror(errno));
  try {
    io::writeAt(fd, h.data(), h.size(), 0, name);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (memo) {
    auto fpt = dbf;
    fpt.replace_extension(dbf.extension() == ".DBF" ? ".FPT" : ".fpt");
    MemoFile::create(fpt, MemoKind::Fpt);
  }
  auto t = DbfTable::openFile(dbf);
  for (const auto& tag : options.tags) t->addTag(tag);
  return t;
}

DbfTable::~DbfTable() {
  if (fd_ >= 0) {
    unlockAll();
    ::close(fd_);
  }
}

// ---- Navigation -------------------------------------------------------------

uint32_t DbfTable::countFromFile() {
  uint64_t size = io::fileSize(fd_, name_);
  uint64_t hl = uint64_t(header_.headerLength);
  // Trailing bytes short of a record (the EOF mark, a torn append) are not a row.
  uint64_t n = size > hl ? (size - hl) / uint64_t(header_.recordLength) : 0;
  count_ = uint32_t(std::min<uint64_t>(n, UINT32_MAX - 1));
  return count_;
}

uint32_t DbfTable::recordCount() { return countFromFile(); }

// The bytes of row recno, or nullptr past the end. direction 0 reads the row
// itself from the file; +1/-1 may serve it from the read-ahead of a scan.
const uint8_t* DbfTable::fetch(uint32_t recno, int direction) {
  if (recno < 1) return nullptr;
  if (recno > count_ && recno > countFromFile()) return nullptr;
  const size_t rl = size_t(header_.recordLength);
  if (direction == 0) {
    if (io::readAt(fd_, row_.data(), rl, recordOffset(recno), name_) < rl) return nullptr;
    return row_.data();
  }
  if (recno >= bufFirst_ && recno < bufFirst_ + bufCount_) return buf_.data() + size_t(recno - bufFirst_) * rl;
  size_t cap = std::max<size_t>(1, kReadAheadBytes / rl);
  pinRow();
  uint32_t first = recno;
  if (direction < 0) first = recno > cap ? uint32_t(recno - cap + 1) : 1;
  size_t n = std::min<size_t>(cap, size_t(count_ - first + 1));
  buf_.resize(n * rl);
  size_t got = io::readAt(fd_, buf_.data(), n * rl, recordOffset(first), name_);
  bufFirst_ = first;
  bufCount_ = uint32_t(got / rl);
  if (recno >= bufFirst_ + bufCount_) return nullptr;
  return buf_.data() + size_t(recno - bufFirst_) * rl;
}

void DbfTable::pinRow() {
  if (cur_ == row_.data()) return;
  std::memcpy(row_.data(), cur_, row_.size());
  cur_ = row_.data();
}

void DbfTable::setEof() {
  recno_ = count_ + 1;
  eof_ = true;
  format_.blank(row_.data());
  cur_ = row_.data();
}

// Moves to the first visible row from `from` on in direction; false when none.
bool DbfTable::seekVisible(uint32_t from, int direction) {
  bool scanning = streak_ >= kStreakForReadAhead && streakDir_ == direction;
  for (uint32_t r = from; r >= 1;) {
    const uint8_t* p = fetch(r, scanning ? direction : 0);
    if (!p) return false;
    if (land(r, p)) return true;
    scanning = true;  // a run of hidden rows within one move is read ahead
    if (direction > 0) {
      ++r;
    } else {
      if (r == 1) break;
      --r;
    }
  }
  return false;
}

void DbfTable::goTop() {
  if (!order_.empty()) return tagGoTop();
  dropReadAhead();
  countFromFile();
  if (!seekVisible(1, +1)) {
    setEof();
    bof_ = true;
  }
}

void DbfTable::goBottom() {
  if (!order_.empty()) return tagGoBottom();
  dropReadAhead();
  countFromFile();
  if (count_ == 0 || !seekVisible(count_, -1)) {
    setEof();
    bof_ = true;
  }
}

// Row recno (within the count) from the blocks kept, reading it or its block
// on a miss; in row_, so that no current row points into a slot read into again.
const uint8_t* DbfTable::fetchByNumber(uint32_t recno) {
  RowBlocks& b = blocks_;
  const size_t rl = size_t(header_.recordLength);
  if (b.block.empty()) {
    b.blockRows = uint32_t(std::max<size_t>(1, kRowBlockBytes / rl));
    // A power of two at most the bound; no more than the file's blocks need.
    size_t inFile = (size_t(count_) + b.blockRows - 1) / b.blockRows;
    size_t bound = std::bit_floor(std::max<size_t>(1, kRowBlocksBytes / (b.blockRows * rl)));
    size_t slots = std::min(std::bit_ceil(inFile), bound);
    b.block.assign(slots, 0);
    b.rows.assign(slots, 0);
    if (b.capacity < slots * b.blockRows * rl) {
      b.capacity = slots * b.blockRows * rl;
      b.bytes.reset(new uint8_t[b.capacity]);
    }
    b.reuse = kReuseOne;
  }
  const uint32_t block = (recno - 1) / b.blockRows;
  const uint32_t first = block * b.blockRows + 1, at = recno - first;
  const size_t slot = block & (b.block.size() - 1);
  uint8_t* bytes = b.bytes.get() + slot * b.blockRows * rl;
  const bool seen = b.block[slot] == block + 1;
  b.reuse += ((seen ? kReuseOne : 0) - b.reuse) / kReuseSpan;
  if (seen && at < b.rows[slot]) {
    std::memcpy(row_.data(), bytes + size_t(at) * rl, rl);
    return row_.data();
  }
  b.block[slot] = block + 1;
  b.rows[slot] = 0;
  if (b.reuse < kBlockReuse) return fetch(recno, 0);
  size_t n = std::min<size_t>(b.blockRows, size_t(count_ - first + 1));
  b.rows[slot] = uint32_t(io::readAt(fd_, bytes, n * rl, recordOffset(first), name_) / rl);
  if (at >= b.rows[slot]) return nullptr;
  std::memcpy(row_.data(), bytes + size_t(at) * rl, rl);
  return row_.data();
}

bool DbfTable::go(uint32_t recno) {
  dropReadAhead();
  if (recno < 1 || (recno > count_ && recno > countFromFile())) return false;
  const uint8_t* p = keepRowBlocks_ ? fetchByNumber(recno) : fetch(recno, 0);
  if (!p) return false;
  land(recno, p);
  return true;
}

void DbfTable::refresh() {
  dropReadAhead();
  if (eof_) {
    countFromFile();
    recno_ = count_ + 1;
    return;
  }
  if (fetch(recno_, 0) == nullptr)
    setEof();
  else
    cur_ = row_.data();
}

void DbfTable::skip(int64_t n) {
  if (!order_.empty()) {
    if ((n == 1 || n == -1) && tagStepInWindow(int(n))) {
      dropScanAhead();
      return;
    }
    return skipRows(n);
  }
  // A scan forward takes its next row from the read-ahead when that holds it.
  const uint32_t r = recno_ + 1;
  if (n == 1 && r - bufFirst_ < bufCount_ && streak_ >= kStreakForReadAhead && streakDir_ == 1 && !eof_) {
    if (!land(r, buf_.data() + size_t(r - bufFirst_) * size_t(header_.recordLength))) skipHidden(r);
    return;
  }
  skipRows(n);
}

void DbfTable::skipHidden(uint32_t recno) {
  if (!seekVisible(recno + 1, +1)) setEof();
}

void DbfTable::skipRows(int64_t n) {
  if (n == 0) {
    refresh();
    return;
  }
  if (!order_.empty()) return tagSkip(n);
  int dir = n > 0 ? 1 : -1;
  if ((n == 1 || n == -1) && streakDir_ == dir) {
    if (streak_ < kStreakForReadAhead) ++streak_;
  } else {
    streak_ = (n == 1 || n == -1) ? 1 : 0;
    streakDir_ = dir;
    bufCount_ = 0;
  }
  for (int64_t i = 0; i < (n > 0 ? n : -n); ++i) {
    if (dir > 0) {
      if (eof_) return;
      if (!seekVisible(recno_ + 1, +1)) {
        setEof();
        return;
      }
    } else {
      uint32_t here = recno_;
      if (eof_) countFromFile(), here = count_ + 1;
      if (here <= 1 || !seekVisible(here - 1, -1)) {
        // Before the first row: BOF, on the first visible row.
        dropReadAhead();
        if (!seekVisible(1, +1)) {
          setEof();
        }
        bof_ = true;
        return;
      }
    }
  }
}

uint32_t DbfTable::count() {
  uint32_t saved = recno_;
  bool wasEof = eof_;
  uint32_t n = 0;
  countFromFile();
  if (!filter_) {
    // Only the deletion bytes matter: read the file in large pieces.
    const size_t rl = size_t(header_.recordLength);
    size_t per = std::max<size_t>(1, kReadAheadBytes / rl);
    std::vector<uint8_t> chunk(per * rl);
    for (uint32_t r = 1; r <= count_;) {
      size_t want = std::min<size_t>(per, size_t(count_ - r + 1));
      size_t got = io::readAt(fd_, chunk.data(), want * rl, recordOffset(r), name_) / rl;
      for (size_t i = 0; i < got; ++i) n += chunk[i * rl] != '*';
      if (got < want) break;
      r += uint32_t(got);
    }
    return n;
  }
  for (goTop(); !eof_; skip(1)) ++n;
  if (wasEof)
    setEof();
  else
    go(saved);
  return n;
}

void DbfTable::noField(int field) const {
  throw Error(kFieldNotFound, "field number " + std::to_string(field) + " does not exist in " + name_);
}

Value DbfTable::get(int field) const {
  if (field < 0 || size_t(field) >= format_.slots().size()) noField(field);
  return format_.decode(field, cur_, codec_, memo_.get());
}

Value DbfTable::get(std::string_view field) const {
  int i = format_.fieldIndex(field);
  if (i < 0) throw Error(kFieldNotFound, "field " + std::string(field) + " does not exist in " + name_);
  return format_.decode(i, cur_, codec_, memo_.get());
}

// ---- Writes -----------------------------------------------------------------

void DbfTable::requireWritable() const {
  if (readOnly_) throw Error(kAccessDenied, "table " + name_ + " is read-only");
  requireSound();
  if (!indexProblem_.empty())
    throw Error(kIndexCorrupt, "table " + name_ + " is open for repair only: " + indexProblem_);
  if (index_) index_->requireWritable();
}

void DbfTable::requireRow() const {
  if (eof_) throw Error(kEndOfFile, "table " + name_ + " has no current row (end of file)");
}

DbfTable::Prepared DbfTable::prepare(const std::vector<std::pair<std::string, Value>>& values,
                                     const uint8_t* base) const {
  Prepared p;
  p.scratch.assign(base, base + row_.size());
  for (const auto& [name, v] : values) {
    int i = format_.fieldIndex(name);
    if (i < 0) throw Error(kFieldNotFound, "field " + name + " does not exist in " + name_);
    const Field& f = format_.fields()[size_t(i)];
    if (f.type == 'M' || f.type == 'G' || f.type == 'W') {
      if (!memo_) throw Error(kMemoCorrupt, "table " + name_ + " has no memo file");
      if (f.type != 'M') throw Error(kDataTypeMismatch, "field " + f.name + " of " + name_ + " is read-only here");
      Prepared::Memo m{i, {}, true};
      format_.setNull(i, p.scratch.data(), v.isNull());
      if (v.isNull()) {
        if (!f.nullable) throw Error(kDataTypeMismatch, "field " + f.name + " of " + name_ + " does not accept null values");
      } else {
        if (v.type() != Type::Character)
          throw Error(kDataTypeMismatch, "field " + f.name + " of " + name_ + " takes character values, not " +
                                             typeName(v.type()));
        std::string bad;
        if (f.binary)
          m.bytes = v.str();
        else if (!codec_.encode(v.str(), m.bytes, bad))
          throw Error(kCodePage, "field " + f.name + " of " + name_ + ": the character " + bad +
                                     " cannot be stored in code page " + codePageName(codec_.codePage()));
      }
      p.memos.push_back(std::move(m));
      p.fields.push_back(i);
      continue;
    }
    format_.encode(i, p.scratch.data(), v, codec_, name_);
    p.fields.push_back(i);
  }
  return p;
}

// Copies the prepared fields over rec (which holds the row as it is in the
// file) and stores memo texts. A changed text always goes to new blocks, so
// the row's old text stays whole until the row points elsewhere; what was
// written is noted in `written` to be taken back if the row is not.
void DbfTable::apply(const Prepared& p, const uint8_t* old, uint8_t* rec, std::vector<MemoFile::Written>& written) {
  const auto& slots = format_.slots();
  for (int i : p.fields) {
    const FieldSlot& s = slots[size_t(i)];
    bool isMemo = false;
    for (auto& m : p.memos) isMemo |= m.field == i;
    if (!isMemo) std::memcpy(rec + s.offset, p.scratch.data() + s.offset, size_t(s.field.length));
    format_.setNull(i, rec, format_.isNull(i, p.scratch.data()));
  }
  for (const auto& m : p.memos) {
    uint32_t oldBlock = old ? format_.memoBlock(m.field, old) : 0;
    if (oldBlock == UINT32_MAX) oldBlock = 0;
    MemoFile::Written w;
    uint32_t block = memo_->write(oldBlock, m.bytes, m.text, &w);
    if (w.end) written.push_back(w);
    format_.setMemoBlock(m.field, rec, block);
  }
}

void DbfTable::takeBackMemos(const std::vector<MemoFile::Written>& written) noexcept {
  for (auto it = written.rbegin(); it != written.rend(); ++it) memo_->takeBack(*it);
}

void DbfTable::requireSound() const {
  if (!damage_.empty()) throw Error(kIoError, damage_);
}

// The row's bytes over the old ones. A failed write puts the old bytes back;
// when even that fails the table refuses writes from here on.
void DbfTable::writeRow(uint32_t recno, const uint8_t* oldBytes, const uint8_t* newBytes) {
  const size_t rl = size_t(header_.recordLength);
  try {
    io::writeAt(fd_, newBytes, rl, recordOffset(recno), name_);
  } catch (const Error& e) {
    try {
      io::writeAt(fd_, oldBytes, rl, recordOffset(recno), name_);
    } catch (...) {
      damage_ = "table " + name_ + " is damaged: row " + std::to_string(recno) + " was written only in part (" +
                e.what() + "); check it before changing it again";
      throw Error(kIoError, damage_);
    }
    throw Error(e.code(), std::string(e.what()) + "; row " + std::to_string(recno) + " was left as it was");
  }
}

TableIndex::RowReader DbfTable::rowReader() {
  return [this](uint32_t recno, std::vector<uint8_t>& bytes) {
    bytes.resize(size_t(header_.recordLength));
    return recno >= 1 && io::readAt(fd_, bytes.data(), bytes.size(), recordOffset(recno), name_) == bytes.size();
  };
}

void DbfTable::writeRecord(uint32_t recno, const uint8_t* oldBytes, const uint8_t* newBytes) {
  dropRowBlocks();
  if (!index_) {
    writeRow(recno, oldBytes, newBytes);
    return;
  }
  // The new keys go in before the row is written and the old ones come out
  // after it (see TableIndex::stage), all under the index lock.
  index_->beginWrite();
  try {
    index_->stage(recno, oldBytes, newBytes, rowReader());
    index_->addKeys(false);
  } catch (...) {
    index_->abandon();
    throw;
  }
  try {
    writeRow(recno, oldBytes, newBytes);
  } catch (...) {
    try {
      index_->undoAdd();
    } catch (...) {
    }
    index_->abandon();
    throw;
  }
  cursorStale_ = true;
  try {
    index_->dropKeys();
  } catch (const Error& e) {
    // The row goes back as it was and its new entries out again; where that
    // fails too, the row is still found under its new keys and the table
    // refuses writes (an index left half written is marked damaged by itself).
    std::string what = e.what();
    bool back = true;
    try {
      io::writeAt(fd_, oldBytes, size_t(header_.recordLength), recordOffset(recno), name_);
    } catch (...) {
      back = false;
    }
    if (back) {
      try {
        index_->undoAdd();
      } catch (...) {
      }
    } else if (damage_.empty()) {
      damage_ = "table " + name_ + " is damaged: row " + std::to_string(recno) + " was written but its index not (" +
                what + "); check it before changing it again";
    }
    index_->abandon();
    throw Error(kIoError, damage_.empty() ? what : damage_);
  }
  index_->endWrite();
}

uint32_t DbfTable::appendRecord(const uint8_t* newBytes) {
  dropRowBlocks();
  io::BriefLock headerLock(fd_, headerLockOffset(), name_);
  uint64_t size = io::fileSize(fd_, name_);
  uint64_t hl = uint64_t(header_.headerLength), rl = uint64_t(header_.recordLength);
  if (size < hl) throw Error(kTableCorrupt, "table " + name_ + " is damaged: the header is truncated");
  uint64_t n = (size - hl) / rl;
  if (n >= UINT32_MAX - 1) throw Error(kIoError, "table " + name_ + " is full");
  uint32_t recno = uint32_t(n + 1);
  // The row's keys are in the index before the row is in the table: a writer
  // killed in between leaves entries of a row past the end, which readers skip.
  if (index_) {
    index_->beginWrite();
    try {
      index_->stage(recno, nullptr, newBytes, rowReader());
      index_->addKeys(true);
    } catch (...) {
      index_->abandon();
      throw;
    }
  }
  try {
    std::vector<uint8_t> out(newBytes, newBytes + rl);
    out.push_back(0x1A);
    io::writeAt(fd_, out.data(), out.size(), hl + n * rl, name_);
    uint8_t h[7];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    h[0] = uint8_t(tm.tm_year % 100);
    h[1] = uint8_t(tm.tm_mon + 1);
    h[2] = uint8_t(tm.tm_mday);
    for (int i = 0; i < 4; ++i) h[3 + i] = uint8_t(recno >> (8 * i));
    try {
      io::writeAt(fd_, h, sizeof h, 1, name_);
    } catch (...) {
      for (int i = 0; i < 4; ++i) h[3 + i] = uint8_t(n >> (8 * i));
      io::writeAt(fd_, h + 3, 4, 4, name_);  // the count as it was, or the table is damaged below
      throw;
    }
  } catch (const Error& e) {
    // No part of the row stays for other readers to show as one; the file
    // ends as it did (with its end-of-file mark, which the row overwrote).
    std::string what = e.what();
    const uint64_t rowAt = hl + n * rl;
    bool undone = ::ftruncate(fd_, off_t(rowAt)) == 0;
    if (undone && size > rowAt) {
      const uint8_t eof = 0x1A;
      try {
        io::writeAt(fd_, &eof, 1, rowAt, name_);
      } catch (...) {
      }
    }
    if (!undone && damage_.empty())
      damage_ = "table " + name_ + " is damaged: an append failed (" + what + ") and its part of a row stays at the end";
    if (index_) {
      try {
        index_->undoAdd();
      } catch (...) {
      }
      index_->abandon();
    }
    if (!damage_.empty()) throw Error(kIoError, damage_);
    throw Error(e.code(), what + "; table " + name_ + " was left as it was");
  } catch (...) {
    if (index_) index_->abandon();
    throw;
  }
  if (index_) index_->endWrite();
  cursorStale_ = true;
  count_ = recno;
  return recno;
}

template <class F>
void DbfTable::updateRow(F change) {
  requireWritable();
  requireRow();
  uint32_t r = recno_;
  bool ownLock = !isLocked(r);
  if (ownLock && !io::lockRetrying(fd_, rowLockOffset(r), 1, true, retries_, name_))
    throw Error(kRecordInUse, "row " + std::to_string(r) + " of " + name_ + " is in use by another user");
  try {
    std::vector<uint8_t> old(row_.size());
    if (io::readAt(fd_, old.data(), old.size(), recordOffset(r), name_) < old.size())
      throw Error(kRecordOutOfRange, "row " + std::to_string(r) + " of " + name_ + " no longer exists");
    std::vector<uint8_t> rec = old;
    std::vector<MemoFile::Written> written;
    try {
      change(old.data(), rec.data(), written);
      writeRecord(r, old.data(), rec.data());
    } catch (...) {
      takeBackMemos(written);
      throw;
    }
    row_ = rec;
    cur_ = row_.data();
  } catch (...) {
    if (ownLock) io::unlock(fd_, rowLockOffset(r), 1);
    dropReadAhead();
    throw;
  }
  if (ownLock) io::unlock(fd_, rowLockOffset(r), 1);
  dropReadAhead();
}

void DbfTable::set(std::string_view field, const Value& v) { replace({{std::string(field), v}}); }

void DbfTable::replace(const std::vector<std::pair<std::string, Value>>& values) {
  requireWritable();
  requireRow();
  Prepared p = prepare(values, cur_);
  updateRow([&](const uint8_t* old, uint8_t* rec, std::vector<MemoFile::Written>& written) {
    apply(p, old, rec, written);
  });
}

uint32_t DbfTable::append(const std::vector<std::pair<std::string, Value>>& values) {
  requireWritable();
  std::vector<uint8_t> rec(row_.size());
  format_.blank(rec.data());
  Prepared p = prepare(values, rec.data());
  std::vector<MemoFile::Written> written;
  uint32_t r;
  try {
    apply(p, nullptr, rec.data(), written);
    r = appendRecord(rec.data());
  } catch (...) {
    takeBackMemos(written);
    throw;
  }
  dropReadAhead();
  row_ = rec;
  cur_ = row_.data();
  recno_ = r;
  eof_ = bof_ = false;
  return r;
}

void DbfTable::markDeleted() {
  updateRow([](const uint8_t*, uint8_t* rec, std::vector<MemoFile::Written>&) { rec[0] = '*'; });
}

void DbfTable::recall() {
  updateRow([](const uint8_t*, uint8_t* rec, std::vector<MemoFile::Written>&) { rec[0] = ' '; });
}

// ---- Locks ------------------------------------------------------------------

uint64_t DbfTable::rowLockOffset(uint32_t recno) const {
  if (cdxLocks_) return kCdxHeaderLock - recno;
  return kOldLockBase + recordOffset(recno);
}

uint64_t DbfTable::headerLockOffset() const { return cdxLocks_ ? kCdxHeaderLock : kOldLockBase; }

bool DbfTable::lock(uint32_t recno) {
  if (readOnly_) throw Error(kAccessDenied, "table " + name_ + " is read-only and cannot be locked");
  if (recno < 1 || (recno > count_ && recno > countFromFile()))
    throw Error(kRecordOutOfRange, "row " + std::to_string(recno) + " is out of range in " + name_);
  if (isLocked(recno)) return true;
  if (!io::lockRetrying(fd_, rowLockOffset(recno), 1, true, retries_, name_)) return false;
  locked_.insert(recno);
  if (recno == recno_ && !eof_) refresh();  // what we now hold is what is in the file
  return true;
}

void DbfTable::unlock(uint32_t recno) {
  if (locked_.erase(recno)) io::unlock(fd_, rowLockOffset(recno), 1);
}

void DbfTable::unlockAll() {
  for (uint32_t r : locked_) io::unlock(fd_, rowLockOffset(r), 1);
  locked_.clear();
}

}  // namespace xbase
