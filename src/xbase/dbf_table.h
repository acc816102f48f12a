#pragma once
// The Table of a DBF file (private to the engine). Rows are read from the file
// when navigation lands on them; writes go straight to the file under the
// row's lock (or, for appends, the header lock).
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "xbase/cdx_index.h"
#include "xbase/codepage.h"
#include "xbase/dbf_format.h"
#include "xbase/file_io.h"
#include "xbase/memo.h"
#include "xbase/table.h"

namespace xbase {

class DbfTable : public Table {
 public:
  static std::unique_ptr<DbfTable> openFile(const std::filesystem::path& dbf);
  // Opens a table whose structural index is missing or damaged, for repair:
  // without the index (indexProblem() says why), writes refused until
  // rebuildIndex. A sound index is opened as usual.
  static std::unique_ptr<DbfTable> openForRepair(const std::filesystem::path& dbf);
  // The file a table's path names: as given, else its name in any case (extension .dbf when none).
  static std::filesystem::path locate(const std::filesystem::path& dbf);
  ~DbfTable() override;

  const std::filesystem::path& path() const override { return path_; }
  const std::string& alias() const override { return alias_; }
  const std::vector<Field>& fields() const override { return format_.fields(); }
  int fieldIndex(std::string_view name) const override { return format_.fieldIndex(name); }
  CodePage codePage() const override { return codec_.codePage(); }
  uint8_t version() const override { return header_.version; }

  void goTop() override;
  void goBottom() override;
  bool go(uint32_t recno) override;
  void skip(int64_t n = 1) override;
  bool eof() const override { return eof_; }
  bool bof() const override { return bof_; }
  uint32_t recno() const override { return recno_; }
  uint32_t recordCount() override;
  uint32_t count() override;
  void refresh() override;

  Value get(int field) const override;
  Value get(std::string_view field) const override;
  bool deleted() const override { return cur_[0] == '*'; }

  void set(std::string_view field, const Value& v) override;
  void replace(const std::vector<std::pair<std::string, Value>>& values) override;
  uint32_t append(const std::vector<std::pair<std::string, Value>>& values = {}) override;
  void markDeleted() override;
  void recall() override;

  bool lock(uint32_t recno) override;
  bool lock() override { return lock(recno_); }
  void unlock(uint32_t recno) override;
  void unlockAll() override;
  bool isLocked(uint32_t recno) const override { return locked_.count(recno) != 0; }
  void setLockRetries(int n) override { retries_ = n < 0 ? 0 : n; }

  std::vector<TagInfo> tags() const override;
  void setOrder(std::string_view tag) override;
  const std::string& order() const override;
  bool seek(const Value& key, SeekMode mode = SeekMode::Partial) override;
  // While on, seeks keep the rows read ahead in tag order and read on past
  // the key sought: for the probes of a join, which read a snapshot of the
  // index (TableIndex::beginSnapshot) and take its rows as read with it.
  // Turning it off drops them.
  void keepTagWindow(bool on) {
    keepTagWindow_ = on;
    if (!on) tagBufCount_ = 0;
  }
  // While on, go() may give a row from blocks of rows it read earlier while
  // on, as they were then: for the lookups by record number of one query,
  // which take rows as read with it. A number past the count known still
  // re-reads the count; a write, and turning it off, drop the blocks (their
  // memory stays for the next query: fresh pages cost more than the reads).
  void keepRowBlocks(bool on) {
    keepRowBlocks_ = on;
    if (!on) dropRowBlocks();
  }
  Value currentKey() const override;
  void addTag(const TagSpec& tag) override;
  void deleteTag(std::string_view name) override;
  void reindex() override;

  void setFilter(std::function<bool(const Table&)> filter) override { filter_ = std::move(filter); }

  // For index maintenance and tools.
  const RecordFormat& format() const { return format_; }
  const Codec& codec() const { return codec_; }
  const DbfHeader& header() const { return header_; }
  const uint8_t* rowBytes() const { return cur_; }
  bool hasStructuralIndex() const { return header_.flags & 0x01; }
  MemoFile* memo() const { return memo_.get(); }
  TableIndex* index() const { return index_.get(); }
  // Every tag against the rows (see TableIndex::check); empty without an index.
  std::vector<std::string> checkIndex(std::vector<std::string>* stale = nullptr);
  const std::string& indexProblem() const { return indexProblem_; }
  // Whether this object still reads what its path names: the same table,
  // memo and index files (none replaced or removed since it opened them) and
  // the structure its header had then. Rows need no such look: every move
  // reads them, and the index checks its change counter.
  bool stillCurrent() const;
  // Whether another object reads the very files this one does (so that one
  // look of stillCurrent serves both).
  bool sameFiles(const DbfTable& other) const { return files_ == other.files_; }
  // Replaces the structural index by a new one holding these tags, built from
  // the rows (repair.cpp). A tag that cannot be built is left out and named in
  // the result; throws when none can. The file is rewritten in place under
  // its lock, so that other opens of it see a changed file.
  std::vector<std::string> rebuildIndex(const std::vector<TagSpec>& tags);

 private:
  DbfTable() = default;
  static std::unique_ptr<DbfTable> openFile(const std::filesystem::path& dbf, bool forRepair);

  // ---- The write path. Index maintenance hooks in at exactly these two places:
  // writeRecord runs with the row's lock held and knows the row's bytes as they
  // were in the file just before (re-read under the lock) and as they will be;
  // appendRecord runs under the header lock with the new row's bytes and
  // returns its number. Keys come from RecordFormat::decode over those bytes.
  void writeRecord(uint32_t recno, const uint8_t* oldBytes, const uint8_t* newBytes);
  uint32_t appendRecord(const uint8_t* newBytes);

  // A row update: takes the row's lock unless held, re-reads the row, lets
  // change() edit a copy, writes it through writeRecord.
  template <class F>
  void updateRow(F change);
  struct Prepared;  // values checked and converted before anything is written
  Prepared prepare(const std::vector<std::pair<std::string, Value>>& values, const uint8_t* base) const;
  void apply(const Prepared& p, const uint8_t* old, uint8_t* rec, std::vector<MemoFile::Written>& written);
  void takeBackMemos(const std::vector<MemoFile::Written>& written) noexcept;
  void writeRow(uint32_t recno, const uint8_t* oldBytes, const uint8_t* newBytes);
  void requireSound() const;
  TableIndex::RowReader rowReader();

  uint64_t recordOffset(uint32_t recno) const {
    return uint64_t(header_.headerLength) + uint64_t(recno - 1) * uint64_t(header_.recordLength);
  }
  uint64_t rowLockOffset(uint32_t recno) const;
  uint64_t headerLockOffset() const;
  uint32_t countFromFile();
  void requireWritable() const;
  void requireRow() const;
  [[noreturn, gnu::noinline]] void noField(int field) const;

  // Navigation.
  const uint8_t* fetch(uint32_t recno, int direction);
  // Makes bytes (row_, or a row of a read-ahead buffer, pinned before that is
  // read into again) the current row; true when visible.
  bool land(uint32_t recno, const uint8_t* bytes) {
    cur_ = bytes;
    recno_ = recno;
    eof_ = bof_ = false;
    if (cur_[0] == '*') return false;
    return !filter_ || filter_(*this);
  }
  void setEof();
  const uint8_t* fetchByNumber(uint32_t recno);
  void dropRowBlocks() { blocks_.block.clear(); }
  void dropReadAhead() { dropScanAhead(); tagBufCount_ = 0; }
  void dropScanAhead() { bufCount_ = 0; streak_ = 0; }
  bool seekVisible(uint32_t from, int direction);
  [[gnu::noinline]] void skipRows(int64_t n);
  [[gnu::noinline]] void skipHidden(uint32_t recno);  // the row a scan landed on is hidden: on from it

  std::filesystem::path path_;
  std::string name_;  // path_ as text, for messages
  std::string alias_;
  int fd_ = -1;
  bool readOnly_ = false;
  DbfHeader header_;
  RecordFormat format_;
  Codec codec_{CodePage::CP1252};
  std::unique_ptr<MemoFile> memo_;
  std::vector<uint8_t> head_;  // the header as opened, for stillCurrent
  std::vector<std::pair<std::string, io::FileId>> files_;  // the files opened, by the names they were opened by
  std::string damage_;  // why writes are refused: a failed write that could not be undone
  bool cdxLocks_ = true;  // lock offsets of tables with a structural index, else those of older tables

  uint32_t count_ = 0;  // records in the file when last looked
  uint32_t recno_ = 1;
  bool eof_ = true, bof_ = true;
  std::vector<uint8_t> row_;
  // The current row's bytes: row_, or a row of the read-ahead a scan landed
  // on, which stays as read until pinRow() copies it to row_ before that
  // buffer is read into again.
  const uint8_t* cur_ = nullptr;
  void pinRow();
  std::set<uint32_t> locked_;
  int retries_ = 5;
  std::function<bool(const Table&)> filter_;

  // Read-ahead for scans. Positioning (go, goTop, goBottom, refresh, lock) and
  // every write drop it, and a skip reads its row from the file unless it is
  // one of a run of single-row skips in one direction: so a row a window lands
  // on is always read fresh, and only a long sequential scan sees rows as they
  // were up to one buffer (128 KiB) earlier.
  std::vector<uint8_t> buf_;
  uint32_t bufFirst_ = 0, bufCount_ = 0;
  int streak_ = 0;
  int streakDir_ = 0;

  // Blocks of rows kept for go() while keepRowBlocks is on: aligned runs of
  // rows, each in the slot of its number (modulo the slots), read with one
  // pread. A block read for one row pays only when other rows of it are asked
  // for later: while few lookups find their block read (random lookups over a
  // large table), a miss reads its row alone and only notes its block, and
  // lookups into noted blocks count as found.
  struct RowBlocks {
    std::unique_ptr<uint8_t[]> bytes;  // not cleared: a slot is read into before it is read
    size_t capacity = 0;  // bytes'
    std::vector<uint32_t> block;  // per slot: the block's number + 1, 0 none
    std::vector<uint32_t> rows;   // per slot: rows held from its first (0: only noted)
    uint32_t blockRows = 0;
    int reuse = 0;  // the share of recent lookups that found their block read or noted
  };
  RowBlocks blocks_;
  bool keepRowBlocks_ = false;

  // ---- The structural index and navigation in tag order (dbf_table_index.cpp).
  void openIndex();
  void setStructuralFlag();  // byte 28 bit 0: the table has a structural index, locked as such
  void forEachRow(const std::function<void(uint32_t, const uint8_t*)>& fn);
  IndexedTag& activeTag();
  // cursor_'s row, read together with the next ones (those of the key sought, when given).
  const uint8_t* tagFetch(IndexedTag& t, int dir, std::string_view key = {});
  bool tagLand(IndexedTag& t, int dir);  // from cursor_ on in walk direction dir: the first visible row
  bool tagVisible(IndexedTag& t, const uint8_t* bytes);  // lands on cursor_'s row; true when visible
  template <class F>
  auto readIndexed(F f);
  void tagStep(CdxTag& tag, int dir);
  void syncCursor(IndexedTag& t);
  void tagGoTop();
  void tagGoBottom();
  void tagSkip(int64_t n);
  // Moves over the rows read ahead in tag order and the cached pages, when
  // they need no check (see TableIndex::cacheTrusted); false when they cannot
  // finish the move, which the moves above then make.
  bool tagStepInWindow(int dir);
  std::optional<bool> seekInWindow(const Value& key);
  const CdxNode* windowLeaf();
  const uint8_t* windowRow(IndexedTag& t, const CdxNode& leaf, int index);

  std::unique_ptr<TableIndex> index_;
  std::string indexProblem_;  // why a table opened for repair has no index
  std::string order_;  // active tag, "" for natural order
  IndexedTag* activeTag_ = nullptr;  // order_'s, while the index's tag set is the one it was found in
  uint64_t activeTagVersion_ = 0;
  std::vector<uint8_t> savedRow_;  // the row before a read without the lock, to go back to
  std::vector<uint32_t> ahead_;
  std::string keyBuf_;
  std::string soughtBuf_;  // seekInWindow's key
  CdxTag::Cursor cursor_;
  bool cursorStale_ = false;  // the current row changed since cursor_ was set

  // Rows read ahead for moves in tag order: the rows of the next entries of
  // the tag when they lie close together in the file, read with one pread.
  // Every write of a row to an indexed table moves the index's change
  // counter, and the window holds only while the index cache has the
  // generation it was read under (a changed counter drops the cache): so a
  // row served from here is the row the file holds (within a snapshot of the
  // index, see TableIndex::beginSnapshot, as it held when the window was read).
  std::vector<uint8_t> tagBuf_;
  uint32_t tagBufFirst_ = 0, tagBufCount_ = 0;
  uint64_t tagBufGeneration_ = 0;
  bool keepTagWindow_ = false;
};

}  // namespace xbase
