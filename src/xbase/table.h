#pragma once
// One open DBF table, always shared: a current row, navigation over the rows
// not marked deleted (in natural order or by an index tag), typed field values,
// writes that go straight to the shared file, and record locks that other
// stations see. Every index tag of the structural CDX is kept current by every
// write.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/value.h"

namespace xbase {

enum class CodePage { Unset, CP437, CP850, CP1252, CP852, CP866, CP865, CP1250, CP1251 };

struct Field {
  std::string name;   // upper-case as stored
  char type = 'C';    // C N F D L M T I Y B G V Q W
  int length = 0;
  int decimals = 0;
  bool nullable = false;
  bool binary = false;  // no code-page translation
};

// A field of a table to create: "NAME", 'C', 30 ...
struct FieldSpec {
  std::string name;
  char type;
  int length;
  int decimals = 0;
  bool nullable = false;
};

// A tag to create: INDEX ON expr TAG name [FOR for] [DESCENDING] [UNIQUE|CANDIDATE].
struct TagSpec {
  std::string name;
  std::string expr;
  std::string forExpr;  // empty: every row
  bool descending = false;
  bool unique = false;
  bool candidate = false;
};

struct TagInfo {
  std::string name;
  std::string expr;
  std::string forExpr;
  bool descending = false;
  bool unique = false;
  bool candidate = false;
  int keyLength = 0;
  char keyType = 'C';  // C, N (numeric, date, date-time keys) or L
};

enum class SeekMode {
  Partial,  // a shorter key finds the first key that begins with it (xBase default)
  Exact,    // the whole key must match (trailing blanks of character keys ignored)
  Soft,     // like Partial, but when nothing matches stay on the next key (SET NEAR ON)
};

struct CreateOptions {
  CodePage codePage = CodePage::CP1252;
  std::vector<TagSpec> tags;  // a structural CDX is made when not empty
};

class Table {
 public:
  // Opens a table shared. Throws Error(kFileNotFound / kNotATable / ...) naming the file.
  static std::unique_ptr<Table> open(const std::filesystem::path& dbf);
  // Creates (or overwrites without question) a 0x30 table, with FPT when it has
  // memo fields and a structural CDX when tags are given, then opens it.
  static std::unique_ptr<Table> create(const std::filesystem::path& dbf,
                                       const std::vector<FieldSpec>& fields,
                                       const CreateOptions& options = {});
  virtual ~Table() = default;

  // Structure.
  virtual const std::filesystem::path& path() const = 0;
  virtual const std::string& alias() const = 0;  // upper-case base name
  virtual const std::vector<Field>& fields() const = 0;
  virtual int fieldIndex(std::string_view name) const = 0;  // -1 when absent; any case
  virtual CodePage codePage() const = 0;
  virtual uint8_t version() const = 0;

  // Navigation over the rows not marked deleted that pass the filter, in the
  // active order. Moving re-reads the row from the file.
  virtual void goTop() = 0;
  virtual void goBottom() = 0;
  virtual bool go(uint32_t recno) = 0;  // a physical row, deleted or not; false if out of range
  virtual void skip(int64_t n = 1) = 0;
  virtual bool eof() const = 0;
  virtual bool bof() const = 0;
  virtual uint32_t recno() const = 0;        // reccount() + 1 at EOF
  virtual uint32_t recordCount() = 0;        // physical rows, re-read from the file
  virtual uint32_t count() = 0;              // rows visible to navigation
  virtual void refresh() = 0;                // re-read the current row

  // The current row. Text comes trimmed of nothing: C fields keep their blanks.
  virtual Value get(int field) const = 0;
  virtual Value get(std::string_view field) const = 0;  // throws Error(kFieldNotFound)
  virtual bool deleted() const = 0;

  // Writes to the current row go to the file at once, under the row's lock (taken
  // and released for the write when this station does not hold it). Every tag is
  // kept current. Throws on a value that does not fit (too long, wrong type, a
  // character the code page cannot hold) and writes nothing then.
  virtual void set(std::string_view field, const Value& v) = 0;
  virtual void replace(const std::vector<std::pair<std::string, Value>>& values) = 0;
  // Appends a row (blank, then the given values) under the header lock; it becomes current.
  virtual uint32_t append(const std::vector<std::pair<std::string, Value>>& values = {}) = 0;
  virtual void markDeleted() = 0;
  virtual void recall() = 0;

  // Record locks, seen by other processes. Each attempt is retried lockRetries()
  // times before it fails. Several rows may be held at once.
  virtual bool lock(uint32_t recno) = 0;
  virtual bool lock() = 0;  // the current row
  virtual void unlock(uint32_t recno) = 0;
  virtual void unlockAll() = 0;
  virtual bool isLocked(uint32_t recno) const = 0;  // held by this table object
  virtual void setLockRetries(int n) = 0;           // default 5

  // Index tags of the structural CDX.
  virtual std::vector<TagInfo> tags() const = 0;
  virtual void setOrder(std::string_view tag) = 0;  // "" = natural order; throws if unknown
  virtual const std::string& order() const = 0;
  // Seeks the active order's tag. The key is a value of the tag's type (text
  // for a character tag). Found: positions on the row. Not found: EOF, except
  // Soft, which positions on the next key (EOF when none).
  virtual bool seek(const Value& key, SeekMode mode = SeekMode::Partial) = 0;
  // The key of the active tag for the current row, as text for character keys.
  virtual Value currentKey() const = 0;
  virtual void addTag(const TagSpec& tag) = 0;
  virtual void deleteTag(std::string_view name) = 0;
  virtual void reindex() = 0;

  // A filter over navigation; nullptr clears it.
  virtual void setFilter(std::function<bool(const Table&)> filter) = 0;
};

}  // namespace xbase
