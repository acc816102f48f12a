#pragma once
// The structural index of one open table: the CDX file and, for each tag, its
// key and FOR expressions compiled for the table's records. Computes the keys
// of a row from its record bytes, keeps every tag current on each write, and
// checks and rebuilds tags. Private to the engine.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/codepage.h"
#include "xbase/dbf_format.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace xbase {

class MemoFile;

struct IndexedTag {
  CdxTag* tag = nullptr;
  std::string name;
  std::optional<Expression> expr, forExpr;
  std::string broken;   // why this tag cannot be evaluated; empty when it can
  char keyType = 'C';   // C, N (numbers, dates, date-times) or L
  int fastField = -1;   // key = the raw bytes of this character field
  bool descending() const { return tag->def().descending; }
};

// Calls fn(recno, bytes) for every row of the table, in order.
using RowSource = std::function<void(const std::function<void(uint32_t, const uint8_t*)>& fn)>;

class TableIndex {
 public:
  // The index file of a table (same base name, .cdx in the case of the table's extension).
  static std::filesystem::path pathFor(const std::filesystem::path& dbf, bool mustExist);
  static std::unique_ptr<TableIndex> open(const std::filesystem::path& cdx, const RecordFormat& format,
                                          const Codec& codec, const MemoFile* memo, std::string alias,
                                          bool readOnly);
  static std::unique_ptr<TableIndex> create(const std::filesystem::path& cdx, const RecordFormat& format,
                                            const Codec& codec, const MemoFile* memo, std::string alias);

  CdxFile& file() { return *file_; }
  const std::vector<IndexedTag>& tags() const { return tags_; }
  IndexedTag* find(std::string_view name);  // nullptr when absent
  uint64_t version() const { return version_; }  // changes whenever tags() is rebuilt
  std::vector<TagInfo> info() const;

  // Writes refuse while a tag cannot be evaluated.
  void requireWritable() const;

  // Reading: the shared index lock, and the cache checked against the change counter.
  void beginRead();
  void endRead();
  // A read without the lock over the cached pages, when nothing changed since
  // they were read (see CdxFile::unchanged). False: take beginRead instead.
  bool beginOptimistic();
  void endOptimistic();
  bool optimistic() const { return optimistic_; }
  // One look at the change counter for a run of reads (the probes of one
  // query): from here to endSnapshot, beginOptimistic trusts the cached pages
  // as they stood then, without reading the counter again. A row read through
  // them must still hold its key, so rows changed meanwhile are still found
  // right; only entries added since stay unseen until the next snapshot.
  void beginSnapshot();
  void endSnapshot() { snapshot_ = false; }
  // The cached pages need no look at the change counter: a read under the
  // lock, or without it over cached pages checked at its start or its snapshot's.
  bool cacheTrusted() const { return !writing_ && (readDepth_ > 0 || snapshot_); }
  // Writing: the exclusive lock; then the keys of a row; then commit (or
  // endWrite after the row's keys) or abandon.
  // requireEvaluable false: deleting a tag is allowed even then; repair: a
  // rebuild, allowed on a file a failed write damaged.
  void beginWrite(bool requireEvaluable = true, bool repair = false);
  // A row's keys move in two steps around the write of the row itself, so
  // that a writer killed at any point leaves every row under its key as the
  // file holds it, and at worst an entry under a key the row no longer has
  // (readers confirm the key of every row they reach through a tag):
  //   stage(recno, old, new)   every key evaluated, every uniqueness checked,
  //                            nothing changed yet (a refusal changes nothing)
  //   addKeys()                the entries of the new keys written
  //   ... the caller writes the row ...
  //   dropKeys()               the entries of the old keys taken out
  // (undoAdd() instead when the row could not be written), then endWrite().
  // oldBytes is nullptr for a new row.
  // readRow reads another row's bytes (false past the end), to tell a stale
  // entry of a unique tag from a row that holds the key.
  using RowReader = std::function<bool(uint32_t recno, std::vector<uint8_t>& bytes)>;
  void stage(uint32_t recno, const uint8_t* oldBytes, const uint8_t* newBytes, const RowReader& readRow = {});
  // always: commit even when no entry is added (raises the change counter).
  void addKeys(bool always);
  void dropKeys();
  void undoAdd();
  void endWrite();
  void commit();
  void abandon();

  // The key of a row in a tag; false when the FOR clause leaves the row out.
  bool keyOf(const IndexedTag& t, uint32_t recno, const uint8_t* rec, std::string& key) const;
  // The key a seek looks for: a prefix for partial seeks, the whole key for exact ones.
  // None when the key holds a character the code page cannot hold: no row can hold it either.
  std::optional<std::string> seekKey(const IndexedTag& t, const Value& v, bool exact) const;
  bool seekKey(const IndexedTag& t, const Value& v, bool exact, std::string& key) const;  // into key's room
  // The key of a row as a value (character keys as text of the key length).
  Value keyValue(const IndexedTag& t, uint32_t recno, const uint8_t* rec) const;

  void addTag(const TagSpec& tagSpec, const RowSource& rows);
  void deleteTag(std::string_view name);
  void reindex(const RowSource& rows);
  // Every tag against the rows: missing, extra and misplaced entries, and the
  // structural problems. Empty when all is well.
  // With stale given, entries a writer stopped half way leaves (see stage)
  // go there instead.
  std::vector<std::string> check(const RowSource& rows, std::vector<std::string>* stale = nullptr);

 private:
  TableIndex(std::unique_ptr<CdxFile> f, const RecordFormat& format, const Codec& codec, const MemoFile* memo,
             std::string alias);
  void sync();  // after the tag set may have changed
  void compile(IndexedTag& t) const;
  Value eval(const Expression& e, uint32_t recno, const uint8_t* rec) const;

  std::unique_ptr<CdxFile> file_;
  const RecordFormat& format_;
  const Codec& codec_;
  const MemoFile* memo_;
  std::string alias_;
  std::vector<IndexedTag> tags_;
  struct Move {
    IndexedTag* t;
    bool had, has;
    std::string oldKey, newKey;
  };
  std::vector<Move> moves_;  // staged
  struct Stale {
    IndexedTag* t;
    std::string key;
    uint32_t recno;
  };
  std::vector<Stale> staleUnique_;  // entries of unique tags that go before the staged keys come in
  uint32_t movesRecno_ = 0;
  int readDepth_ = 0;
  bool writing_ = false;
  bool optimistic_ = false;
  bool snapshot_ = false;
  uint64_t version_ = 0;
  mutable std::string badBuf_;  // seekKey's, for the room
};

}  // namespace xbase
