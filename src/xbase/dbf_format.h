#pragma once
// The on-disk layout of a DBF table: its header, its field descriptors and the
// bytes of one record. Pure functions over byte buffers, so the table, the
// index maintenance (keys from a row's old and new bytes) and the fuzzer share
// one reader of hostile input: every length is checked against the buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace xbase {

class MemoFile;

// Where one field lies in a record and which _NullFlags bits belong to it.
struct FieldSlot {
  Field field;
  int offset = 0;       // in the record; the deletion byte is at 0
  int nullBit = -1;     // bit in _NullFlags, -1 when not nullable
  int varlenBit = -1;   // V/Q: bit telling that the last byte holds the length
};

struct DbfHeader {
  uint8_t version = 0x30;
  int year = 0, month = 0, day = 0;  // last update
  uint32_t recordCount = 0;          // as stored; the file size is what counts
  int headerLength = 0;
  int recordLength = 0;
  uint8_t flags = 0;                 // 0x01 structural CDX, 0x02 memo, 0x04 database container
  uint8_t codePageMark = 0;
};

// The record layout of a table: the visible fields (what Table::fields() lists,
// in order) and the hidden _NullFlags field.
class RecordFormat {
 public:
  RecordFormat() = default;
  // Builds the layout; offsets are computed by summing the lengths. Throws
  // Error(kTableCorrupt) naming `file` when the fields do not fit recordLength.
  RecordFormat(std::vector<Field> all, int recordLength, const std::string& file);

  const std::vector<Field>& fields() const { return visible_; }
  const std::vector<FieldSlot>& slots() const { return slots_; }
  int recordLength() const { return recordLength_; }
  bool hasMemo() const;
  int fieldIndex(std::string_view name) const;

  // Everything below reads and writes only within [rec, rec + recordLength()).
  bool isNull(int field, const uint8_t* rec) const;
  // The typed value of a visible field. Memo fields read through memo; with no
  // memo file they give their text as empty (what index keys need of them).
  Value decode(int field, const uint8_t* rec, const Codec& codec, const MemoFile* memo) const;
  // A memo field's block number, 0 when it has none.
  uint32_t memoBlock(int field, const uint8_t* rec) const;
  void setMemoBlock(int field, uint8_t* rec, uint32_t block) const;
  // Writes a non-memo value into rec. Throws Error naming file and field when
  // the value has the wrong type, does not fit, or holds a character the code
  // page lacks; rec is then unchanged.
  void encode(int field, uint8_t* rec, const Value& v, const Codec& codec, const std::string& file) const;
  void setNull(int field, uint8_t* rec, bool null) const;
  // A blank record: deletion byte ' ', blanks and zeros as xBase has them.
  void blank(uint8_t* rec) const;

 private:
  [[gnu::noinline]] Value decodeRest(int field, const uint8_t* rec, const Codec& codec, const MemoFile* memo) const;

  // What decode makes inline, the fields scans read most: text that is not
  // null, and numbers.
  struct Quick {
    // Small: 1 to 15 bytes, with 15 bytes of the record from the field on.
    enum Kind : uint8_t { Other, Text, Bytes, SmallText, SmallBytes, Number, NumberInRecord };
    int offset = 0;
    int length = 0;
    int8_t decimals = 0;  // of numbers, 0 to 15
    Kind kind = Other;
  };
  std::vector<Quick> quick_;
  std::vector<Field> visible_;
  std::vector<FieldSlot> slots_;
  int nullFlagsOffset_ = -1, nullFlagsLength_ = 0;
  int recordLength_ = 0;
};

// The value of the text of a numeric (N, F) field of length bytes at p: blanks
// and NULs around it ignored, 0 for none or for what is no number.
double numberField(const uint8_t* p, int length);
// The same for a field of 1 to 16 bytes that ends 16 or more bytes into its
// record, which lets it read the 16 bytes ending the field in one piece;
// decimals are the field's, the faster when its number has as many.
double numberFieldInRecord(const uint8_t* p, int length, int decimals);

// Whether the n bytes at a are those at b. For keys and the fields they come
// from, which are short: a word at a time, without a call.
inline bool sameBytes(const uint8_t* a, const char* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n; --n)
    if (*a++ != uint8_t(*b++)) return false;
  return true;
}

// Whether the n (1 to 15) bytes at p are ASCII, where 15 bytes can be read.
inline bool smallAscii(const uint8_t* p, int n) {
  uint64_t a, b;
  std::memcpy(&a, p, 8);
  if (n >= 8) {
    std::memcpy(&b, p + n - 8, 8);
    a |= b;
  } else {
    a &= ~uint64_t(0) >> (64 - 8 * n);
  }
  return (a & 0x8080808080808080ULL) == 0;
}

[[gnu::always_inline]] inline Value RecordFormat::decode(int field, const uint8_t* rec, const Codec& codec, const MemoFile* memo) const {
  const Quick& q = quick_[size_t(field)];
  const uint8_t* p = rec + q.offset;
  switch (q.kind) {
    case Quick::Text:
      if (!Codec::ascii(p, size_t(q.length))) break;
      [[fallthrough]];
    case Quick::Bytes: return Value(std::string_view(reinterpret_cast<const char*>(p), size_t(q.length)));
    case Quick::SmallText:
      if (!smallAscii(p, q.length)) break;
      [[fallthrough]];
    case Quick::SmallBytes: return Value::shortText(reinterpret_cast<const char*>(p), size_t(q.length));
    case Quick::Number: return Value(numberField(p, q.length));
    case Quick::NumberInRecord: return Value(numberFieldInRecord(p, q.length, q.decimals));
    case Quick::Other: break;
  }
  return decodeRest(field, rec, codec, memo);
}

// Parses the 32-byte header and the descriptors from the start of a file.
// Throws Error(kNotATable / kTableCorrupt) naming file on anything malformed;
// with problems given, damage that still lets the header be read (a wrong
// header length, an unknown field type) is added there instead.
struct ParsedHeader {
  DbfHeader header;
  std::vector<Field> fields;  // every descriptor, _NullFlags included
};
ParsedHeader parseHeader(const uint8_t* data, size_t size, const std::string& file,
                         std::vector<std::string>* problems = nullptr);
bool supportedVersion(uint8_t version);
bool isVisualVersion(uint8_t version);  // 0x30-0x32: 263-byte backlink, 4-byte memo blocks

// The header bytes of a new, empty 0x30 table (descriptors, terminator, backlink).
std::vector<uint8_t> buildHeader(const std::vector<Field>& all, uint8_t flags, CodePage cp,
                                 int recordLength);

}  // namespace xbase
