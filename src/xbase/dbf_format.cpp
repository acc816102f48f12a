#include "xbase/dbf_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "xbase/error.h"
#include "xbase/memo.h"

namespace xbase {
namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
int64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return int64_t(v);
}
void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

[[noreturn]] void corrupt(const std::string& file, const std::string& what) {
  throw Error(kTableCorrupt, "table " + file + " is damaged: " + what);
}

bool isBinaryMemo(const Field& f) { return f.type == 'M' || f.type == 'G' || f.type == 'W'; }

// Lengths the binary types must have, 0 when free.
int fixedLength(char type) {
  switch (type) {
    case 'D': case 'T': case 'Y': case 'B': return 8;
    case 'I': return 4;
    case 'L': return 1;
    default: return 0;
  }
}

void blankSlot(const FieldSlot& s, uint8_t* p) {
  switch (s.field.type) {
    case 'I': case 'Y': case 'B': case 'T': case 'Q': std::memset(p, 0, s.field.length); break;
    case 'M': case 'G': case 'W': std::memset(p, s.field.length == 4 ? 0 : ' ', s.field.length); break;
    default: std::memset(p, ' ', s.field.length); break;
  }
}

std::string fieldLabel(const Field& f, const std::string& file) {
  return "field " + f.name + " of " + file;
}

}  // namespace

bool supportedVersion(uint8_t v) {
  switch (v) {
    case 0x03: case 0x30: case 0x31: case 0x32: case 0x83: case 0x8B: case 0xF5: return true;
    default: return false;
  }
}

bool isVisualVersion(uint8_t v) { return v >= 0x30 && v <= 0x32; }

// Types of the xBase tables this engine reads; any other byte is damage.
bool knownType(char type) { return type && std::strchr("CNFDLMGWPIYBTVQ0", type) != nullptr; }

ParsedHeader parseHeader(const uint8_t* d, size_t size, const std::string& file,
                         std::vector<std::string>* problems) {
  // Damage that leaves the rest readable: thrown, or listed when problems is given.
  auto damage = [&](const std::string& what) {
    if (!problems) corrupt(file, what);
    problems->push_back("table " + file + " is damaged: " + what);
  };
  ParsedHeader out;
  if (size < 32) throw Error(kNotATable, file + " is not a table: the file is too short");
  DbfHeader& h = out.header;
  h.version = d[0];
  if (!supportedVersion(h.version)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " is not a table of a known kind (version byte 0x%02X)", h.version);
    throw Error(kNotATable, file + buf);
  }
  h.year = d[1];
  h.month = d[2];
  h.day = d[3];
  h.recordCount = le32(d + 4);
  h.headerLength = le16(d + 8);
  h.recordLength = le16(d + 10);
  h.flags = d[28];
  h.codePageMark = d[29];
  if (h.headerLength < 32 + 32 + 1) corrupt(file, "header length " + std::to_string(h.headerLength));
  if (size_t(h.headerLength) > size) corrupt(file, "the header is truncated");
  if (h.recordLength < 2) corrupt(file, "record length " + std::to_string(h.recordLength));
  bool visual = isVisualVersion(h.version);
  size_t off = 32;
  for (; off + 32 <= size_t(h.headerLength) && d[off] != 0x0D; off += 32) {
    const uint8_t* p = d + off;
    Field f;
    for (int i = 0; i < 11 && p[i]; ++i) {
      char c = char(p[i]);
      f.name += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    f.type = char(p[11]);
    if (f.type >= 'a' && f.type <= 'z') f.type = char(f.type - 32);
    f.length = p[16];
    f.decimals = p[17];
    if (visual) {
      f.nullable = p[18] & 0x02;
      f.binary = p[18] & 0x04;
    }
    if (f.type == 'C' && !visual && f.decimals) {  // long character fields of Clipper-style writers
      f.length += 256 * f.decimals;
      f.decimals = 0;
    }
    if (f.name.empty()) corrupt(file, "a field without a name");
    if (f.length == 0) corrupt(file, "field " + f.name + " has length 0");
    int fixed = fixedLength(f.type);
    if (fixed && f.length != fixed)
      corrupt(file, "field " + f.name + " of type " + f.type + " has length " + std::to_string(f.length));
    if (isBinaryMemo(f) && f.length != 4 && f.length != 10)
      corrupt(file, "memo field " + f.name + " has length " + std::to_string(f.length));
    if (!knownType(f.type)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X", uint8_t(f.type));
      damage("field " + f.name + " has the unknown type " +
             (f.type > ' ' && f.type < 0x7F ? std::string(1, f.type) : std::string(buf)));
    }
    out.fields.push_back(std::move(f));
  }
  if (out.fields.empty()) corrupt(file, "no field descriptors");
  // The rows begin right after the terminator (and, in Visual tables, the
  // 263-byte backlink); some older writers leave one 0 byte after it. Any
  // other header length would read every field shifted.
  if (off >= size_t(h.headerLength) || d[off] != 0x0D) {
    damage("header length " + std::to_string(h.headerLength) + " ends inside the field descriptors");
  } else {
    size_t expect = off + 1 + (visual ? 263 : 0);
    bool olderPad = !visual && size_t(h.headerLength) == expect + 1 && d[expect] == 0x00;
    if (size_t(h.headerLength) != expect && !olderPad)
      damage("header length " + std::to_string(h.headerLength) + " where the field descriptors call for " +
             std::to_string(expect));
  }
  return out;
}

RecordFormat::RecordFormat(std::vector<Field> all, int recordLength, const std::string& file)
    : recordLength_(recordLength) {
  int offset = 1;
  int bits = 0;
  for (auto& f : all) {
    FieldSlot s;
    s.field = f;
    s.offset = offset;
    offset += f.length;
    if (offset > recordLength)
      corrupt(file, "the fields need more than the record length " + std::to_string(recordLength));
    if (f.type == '0') {
      nullFlagsOffset_ = s.offset;
      nullFlagsLength_ = f.length;
      continue;  // hidden, not a slot
    }
    if (f.type == 'V' || f.type == 'Q') s.varlenBit = bits++;
    if (f.nullable) s.nullBit = bits++;
    Quick q{s.offset, f.length, int8_t(f.decimals >= 0 && f.decimals <= 15 ? f.decimals : 0), Quick::Other};
    if (!f.nullable && f.type == 'C') {
      bool small = f.length >= 1 && f.length <= 15 && s.offset + 15 <= recordLength;
      q.kind = f.binary ? (small ? Quick::SmallBytes : Quick::Bytes) : (small ? Quick::SmallText : Quick::Text);
    }
    if (!f.nullable && (f.type == 'N' || f.type == 'F'))
      q.kind = f.length <= 16 && s.offset + f.length >= 16 ? Quick::NumberInRecord : Quick::Number;
    quick_.push_back(q);
    slots_.push_back(s);
    visible_.push_back(f);
  }
  if (bits > 8 * nullFlagsLength_) {
    // Without (enough) _NullFlags the flags cannot be honoured: read such fields as not null.
    for (auto& s : slots_) {
      if (s.nullBit >= 8 * nullFlagsLength_) s.nullBit = -1;
      if (s.varlenBit >= 8 * nullFlagsLength_) s.varlenBit = -1;
    }
  }
}

bool RecordFormat::hasMemo() const {
  for (auto& s : slots_)
    if (isBinaryMemo(s.field)) return true;
  return false;
}

int RecordFormat::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < visible_.size(); ++i) {
    const std::string& n = visible_[i].name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < n.size() && same; ++k) {
      char c = name[k];
      if (c >= 'a' && c <= 'z') c = char(c - 32);
      same = c == n[k];
    }
    if (same) return int(i);
  }
  return -1;
}

bool RecordFormat::isNull(int field, const uint8_t* rec) const {
  int bit = slots_[field].nullBit;
  if (bit < 0) return false;
  return rec[nullFlagsOffset_ + (bit >> 3)] & (1 << (bit & 7));
}

void RecordFormat::setNull(int field, uint8_t* rec, bool null) const {
  int bit = slots_[field].nullBit;
  if (bit < 0) return;
  uint8_t& b = rec[nullFlagsOffset_ + (bit >> 3)];
  if (null)
    b = uint8_t(b | (1 << (bit & 7)));
  else
    b = uint8_t(b & ~(1 << (bit & 7)));
}

uint32_t RecordFormat::memoBlock(int field, const uint8_t* rec) const {
  const FieldSlot& s = slots_[field];
  const uint8_t* p = rec + s.offset;
  if (s.field.length == 4) return le32(p);
  uint64_t v = 0;
  bool any = false;
  for (int i = 0; i < s.field.length; ++i) {
    if (p[i] == ' ' || p[i] == 0) continue;
    if (p[i] < '0' || p[i] > '9') return UINT32_MAX;  // rejected by the memo reader, naming its file
    v = v * 10 + (p[i] - '0');
    if (v > UINT32_MAX) return UINT32_MAX;
    any = true;
  }
  return any ? uint32_t(v) : 0;
}

void RecordFormat::setMemoBlock(int field, uint8_t* rec, uint32_t block) const {
  const FieldSlot& s = slots_[field];
  uint8_t* p = rec + s.offset;
  if (s.field.length == 4) {
    put32(p, block);
    return;
  }
  std::memset(p, ' ', s.field.length);
  if (block == 0) return;
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%*u", s.field.length, unsigned(block));
  if (n == s.field.length) std::memcpy(p, buf, n);
}

namespace {

// The number of a numeric field's text without its blanks. Up to 15 digits the
// digits make an exact integer and one division by an exact power of ten
// rounds once, to the double nearest the decimal, as from_chars would give;
// anything else goes to from_chars.
constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

double parseNumber(const char* b, const char* e) {
  const char* q = b;
  bool negative = false;
  if (q < e && (*q == '-' || *q == '+')) negative = *q++ == '-';
  uint64_t m = 0;  // wraps past 19 digits, which go to from_chars anyway
  const char* point = nullptr;
  int digits = 0;
  for (; q < e; ++q) {
    unsigned c = unsigned(uint8_t(*q)) - '0';
    if (c <= 9) {
      m = m * 10 + c;
      ++digits;
    } else if (*q == '.' && !point) {
      point = q;
    } else {
      break;
    }
  }
  if (q == e && digits > 0 && digits <= 15) {
    double d = double(int64_t(m)) / kTens[point ? e - point - 1 : 0];
    return negative ? -d : d;
  }
  double d = 0;
  if (*b == '+' && (e - b < 2 || b[1] != '-')) ++b;  // from_chars takes no plus, and "+-1" is no number
  auto r = std::from_chars(b, e, d);
  if (r.ec != std::errc() || !std::isfinite(d)) d = 0;  // "*****" overflow marks
  return d;
}

// The right-aligned number of the 16 bytes ending a field (NULs standing in
// for any before the field), with no loop or branch on the digits: blanks, an
// optional minus, digits with at most one point, and up to 15 digits give what
// parseNumber gives them; false for any other shape. decimals (0 to 15) tell
// where the field's own point stands, which keeps the point's place off the
// digits' path when it is there.
#ifdef __SSE2__
alignas(16) constexpr uint8_t kAfter[16][16] = {  // row j: 0xFF for the bytes after byte j
#define AFTER(j) {0 > j ? 0xFF : 0, 1 > j ? 0xFF : 0, 2 > j ? 0xFF : 0, 3 > j ? 0xFF : 0, 4 > j ? 0xFF : 0, \
                  5 > j ? 0xFF : 0, 6 > j ? 0xFF : 0, 7 > j ? 0xFF : 0, 8 > j ? 0xFF : 0, 9 > j ? 0xFF : 0, \
                  10 > j ? 0xFF : 0, 11 > j ? 0xFF : 0, 12 > j ? 0xFF : 0, 13 > j ? 0xFF : 0, 14 > j ? 0xFF : 0, 15 > j ? 0xFF : 0}
    AFTER(0), AFTER(1), AFTER(2),  AFTER(3),  AFTER(4),  AFTER(5),  AFTER(6),  AFTER(7),
    AFTER(8), AFTER(9), AFTER(10), AFTER(11), AFTER(12), AFTER(13), AFTER(14), AFTER(15)};
#undef AFTER

[[gnu::always_inline]] inline bool windowNumber(const __m128i v, int decimals, double& out) {
  const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
  const __m128i isBlank = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(' ')), _mm_set1_epi8(' '));  // or NUL
  const __m128i isPoint = _mm_cmpeq_epi8(v, _mm_set1_epi8('.')), isMinus = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
  const unsigned known = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(isDigit, isBlank),
                                                                  _mm_or_si128(isPoint, isMinus))));
  const unsigned blank = unsigned(_mm_movemask_epi8(isBlank));  // bit i: byte i
  const unsigned point = unsigned(_mm_movemask_epi8(isPoint));
  const unsigned minus = unsigned(_mm_movemask_epi8(isMinus));
  // Blanks first, then at most one minus, then digits (1 to 15) and at most one point.
  const unsigned other = blank | point | minus;
  if (known != 0xFFFF || (blank & (blank + 1)) || (minus && minus != blank + 1) || (point & (point - 1)) ||
      other == 0xFFFF || other == 0)
    return false;
  __m128i d = _mm_and_si128(t, isDigit);  // digit values, 0 elsewhere
  if (point) {
    // The digits before the point move up into its place.
    __m128i later;
    if (point == 1u << (15 - decimals)) {
      later = _mm_load_si128(reinterpret_cast<const __m128i*>(kAfter[15 - decimals]));
    } else {
      int j = std::countr_zero(point);
      later = _mm_load_si128(reinterpret_cast<const __m128i*>(kAfter[j]));
      decimals = 15 - j;
    }
    d = _mm_or_si128(_mm_and_si128(later, d), _mm_andnot_si128(later, _mm_slli_si128(d, 1)));
  } else {
    decimals = 0;
  }
  // Pairs, fours and eights of digits, the first digit the most significant.
  const __m128i zero = _mm_setzero_si128(), tens = _mm_set1_epi32(0x0001000A);
  __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(d, zero), tens),
                                  _mm_madd_epi16(_mm_unpackhi_epi8(d, zero), tens));
  __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
  // Both eights as doubles at once; with at most 15 digits the number is below
  // 2^53, so the first times 1e8 plus the second is exact. The sign goes with
  // the divisor, away from the digits' path.
  const __m128d halves = _mm_cvtepi32_pd(eights);
  const double m = _mm_cvtsd_f64(halves) * 1e8 + _mm_cvtsd_f64(_mm_unpackhi_pd(halves, halves));
  out = m / (minus ? -kTens[decimals] : kTens[decimals]);
  return true;
}
#endif

double anyNumber(const uint8_t* p, int length);

}  // namespace

double numberField(const uint8_t* p, int length) {
  // Most fields end in their last digit, the number within the last 16 bytes.
#ifdef __SSE2__
  if (length >= 1 && p[length - 1] != ' ' && p[length - 1] != 0) {
    uint64_t first = 0, second = 0, before = 0;  // before: the bytes of the field ahead of those
    if (length >= 8) {
      std::memcpy(&second, p + length - 8, 8);
      if (length >= 16) {
        std::memcpy(&first, p + length - 16, 8);
        for (int k = 0; k + 8 <= length - 16; k += 8) {
          uint64_t x;
          std::memcpy(&x, p + k, 8);
          before |= x;
        }
        for (int k = (length - 16) / 8 * 8; k < length - 16; ++k) before |= p[k];
      } else if (length > 8) {
        std::memcpy(&first, p, 8);
        first <<= 8 * (16 - length);
      }
    } else {
      for (int k = 0; k < length; ++k) second |= uint64_t(p[k]) << (8 * (8 - length + k));
    }
    double d;
    if ((before & ~0x2020202020202020ULL) == 0 &&
        windowNumber(_mm_set_epi64x(int64_t(second), int64_t(first)), 0, d))
      return d;
  }
#endif
  return anyNumber(p, length);
}

double numberFieldInRecord(const uint8_t* p, int length, int decimals) {
#ifdef __SSE2__
  if (p[length - 1] != ' ' && p[length - 1] != 0) {
    // The 16 bytes ending the field, those before it as NULs.
    static const uint8_t mask[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                     0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + length - 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + length)));
    double d;
    if (windowNumber(v, decimals >= 0 && decimals < length ? decimals : 0, d)) return d;
  }
  return anyNumber(p, length);
#else
  return numberField(p, length);
#endif
}

namespace {

// Every other shape, blanks and NULs around it trimmed.
[[gnu::noinline]] double anyNumber(const uint8_t* p, int length) {
  int b = 0, e = length;
  while (e - b >= 8) {  // numbers stand right-aligned behind blanks
    uint64_t w;
    std::memcpy(&w, p + b, 8);
    w ^= 0x2020202020202020ULL;
    if (w) {
      b += std::countr_zero(w) / 8;
      break;
    }
    b += 8;
  }
  while (b < e && (p[b] == ' ' || p[b] == 0)) ++b;
  while (e > b && (p[e - 1] == ' ' || p[e - 1] == 0)) --e;
  return b < e ? parseNumber(reinterpret_cast<const char*>(p + b), reinterpret_cast<const char*>(p + e)) : 0;
}


// Text beyond ASCII, through the code page's table into a buffer on the stack.
[[gnu::noinline]] Value decodedText(const uint8_t* p, size_t n, const Codec& codec) {
  constexpr size_t kShort = 255;  // longer fields are those of Clipper-style writers
  if (n > kShort) return Value(codec.decode(std::string_view(reinterpret_cast<const char*>(p), n)));
  char buf[kShort * Codec::kMaxUtf8PerByte];
  return Value(std::string_view(buf, codec.decode(p, n, buf)));
}

}  // namespace

Value RecordFormat::decodeRest(int field, const uint8_t* rec, const Codec& codec, const MemoFile* memo) const {
  const FieldSlot& s = slots_[field];
  const Field& f = s.field;
  if (s.nullBit >= 0 && isNull(field, rec)) return Value();
  const uint8_t* p = rec + s.offset;
  switch (f.type) {
    case 'C': {
      size_t n = size_t(f.length);
      if (f.binary || Codec::ascii(p, n)) return Value(std::string_view(reinterpret_cast<const char*>(p), n));
      return decodedText(p, n, codec);
    }
    case 'N':
    case 'F': return Value(numberField(p, f.length));
    case 'D': return Value(Date::fromDtos(std::string_view(reinterpret_cast<const char*>(p), 8)));
    case 'L': return Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    case 'I': return Value(double(int32_t(le32(p))));
    case 'Y': return Value(double(le64(p)) / 10000.0);
    case 'B': {
      uint64_t bits = uint64_t(le64(p));
      double d;
      std::memcpy(&d, &bits, 8);
      return Value(d);
    }
    case 'T': {
      DateTime t{int32_t(le32(p)), int32_t(le32(p + 4))};
      if (t.jd <= 0) return Value(DateTime{});
      return Value(t);
    }
    case 'M':
    case 'G':
    case 'W': {
      uint32_t block = memoBlock(field, rec);
      if (!memo || block == 0) return Value(std::string());
      std::string raw = memo->read(block);
      if (f.type != 'M' || f.binary) return Value(std::move(raw));
      return Value(codec.decode(raw));
    }
    case 'V':
    case 'Q': {
      int n = f.length;
      if (s.varlenBit >= 0 && (rec[nullFlagsOffset_ + (s.varlenBit >> 3)] & (1 << (s.varlenBit & 7))))
        n = std::min<int>(p[f.length - 1], f.length - 1);
      return Value(std::string(reinterpret_cast<const char*>(p), n));
    }
    default: return Value(std::string(reinterpret_cast<const char*>(p), f.length));
  }
}

void RecordFormat::encode(int field, uint8_t* rec, const Value& v, const Codec& codec,
                          const std::string& file) const {
  const FieldSlot& s = slots_[field];
  const Field& f = s.field;
  uint8_t* p = rec + s.offset;
  auto mismatch = [&](const char* want) {
    throw Error(kDataTypeMismatch, fieldLabel(f, file) + " takes " + want + " values, not " +
                                       typeName(v.type()));
  };
  if (v.isNull()) {
    if (s.nullBit < 0) throw Error(kDataTypeMismatch, fieldLabel(f, file) + " does not accept null values");
    blankSlot(s, p);  // blank bytes under a null, as xBase writes it
    setNull(field, rec, true);
    return;
  }
  switch (f.type) {
    case 'C': {
      if (v.type() != Type::Character) mismatch("character");
      std::string bytes, bad;
      if (f.binary)
        bytes = v.str();
      else if (!codec.encode(v.str(), bytes, bad))
        throw Error(kCodePage, fieldLabel(f, file) + ": the character " + bad +
                                   " cannot be stored in code page " + codePageName(codec.codePage()));
      size_t n = bytes.size();
      while (n > size_t(f.length) && bytes[n - 1] == ' ') --n;  // trailing blanks are padding anyway
      if (n > size_t(f.length))
        throw Error(kValueTooLong, fieldLabel(f, file) + ": the value is longer than " +
                                       std::to_string(f.length) + " characters");
      std::memcpy(p, bytes.data(), n);
      std::memset(p + n, ' ', f.length - n);
      break;
    }
    case 'N':
    case 'F': {
      if (v.type() != Type::Numeric) mismatch("numeric");
      double d = v.num();
      if (!std::isfinite(d)) throw Error(kInvalidArgument, fieldLabel(f, file) + ": not a finite number");
      char buf[400];
      int n = std::snprintf(buf, sizeof buf, "%*.*f", f.length, std::min(f.decimals, 30), d);
      // "-0.00" reads back as 0; store it as 0.
      if (n > 0 && std::strchr(buf, '-') && std::strtod(buf, nullptr) == 0)
        n = std::snprintf(buf, sizeof buf, "%*.*f", f.length, std::min(f.decimals, 30), 0.0);
      if (n < 0 || n > f.length)
        throw Error(kValueTooLong, fieldLabel(f, file) + ": the number " + v.toString() + " does not fit N(" +
                                       std::to_string(f.length) + "," + std::to_string(f.decimals) + ")");
      std::memcpy(p, buf, f.length);
      break;
    }
    case 'D': {
      if (v.type() != Type::Date) mismatch("date");
      std::memcpy(p, v.date().dtos().data(), 8);
      break;
    }
    case 'L': {
      if (v.type() != Type::Logical) mismatch("logical");
      p[0] = v.logical() ? 'T' : 'F';
      break;
    }
    case 'I': {
      if (v.type() != Type::Numeric) mismatch("numeric");
      double d = std::round(v.num());
      if (!(d >= -2147483648.0 && d <= 2147483647.0))
        throw Error(kValueTooLong, fieldLabel(f, file) + ": " + v.toString() + " is out of the integer range");
      put32(p, uint32_t(int32_t(d)));
      break;
    }
    case 'Y': {
      if (v.type() != Type::Numeric) mismatch("numeric");
      double d = std::round(v.num() * 10000.0);
      if (!(d > -9.2e18 && d < 9.2e18))
        throw Error(kValueTooLong, fieldLabel(f, file) + ": " + v.toString() + " is out of the currency range");
      put64(p, uint64_t(int64_t(d)));
      break;
    }
    case 'B': {
      if (v.type() != Type::Numeric) mismatch("numeric");
      double d = v.num();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      put64(p, bits);
      break;
    }
    case 'T': {
      DateTime t;
      if (v.type() == Type::DateTime)
        t = v.dateTime();
      else if (v.type() == Type::Date)
        t = DateTime{v.date().jd, 0};
      else
        mismatch("date-time");
      if (t.empty()) t = DateTime{};
      if (t.ms < 0 || t.ms >= 86400000)
        throw Error(kInvalidArgument, fieldLabel(f, file) + ": the time of day is out of range");
      put32(p, uint32_t(t.jd));
      put32(p + 4, uint32_t(t.ms));
      break;
    }
    default:
      throw Error(kDataTypeMismatch,
                  fieldLabel(f, file) + ": fields of type " + std::string(1, f.type) + " are read-only here");
  }
  setNull(field, rec, false);
}

void RecordFormat::blank(uint8_t* rec) const {
  std::memset(rec, ' ', recordLength_);
  for (auto& s : slots_) blankSlot(s, rec + s.offset);
  if (nullFlagsOffset_ >= 0) std::memset(rec + nullFlagsOffset_, 0, nullFlagsLength_);
}

std::vector<uint8_t> buildHeader(const std::vector<Field>& all, uint8_t flags, CodePage cp, int recordLength) {
  size_t hl = 32 + 32 * all.size() + 1 + 263;
  std::vector<uint8_t> h(hl, 0);
  h[0] = 0x30;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = uint8_t(tm.tm_year % 100);
  h[2] = uint8_t(tm.tm_mon + 1);
  h[3] = uint8_t(tm.tm_mday);
  h[8] = uint8_t(hl);
  h[9] = uint8_t(hl >> 8);
  h[10] = uint8_t(recordLength);
  h[11] = uint8_t(recordLength >> 8);
  h[28] = flags;
  h[29] = codePageMark(cp);
  int offset = 1;
  for (size_t i = 0; i < all.size(); ++i) {
    uint8_t* p = h.data() + 32 + 32 * i;
    const Field& f = all[i];
    std::memcpy(p, f.name.data(), std::min<size_t>(f.name.size(), 10));
    p[11] = uint8_t(f.type);
    put32(p + 12, uint32_t(offset));
    p[16] = uint8_t(f.length);
    p[17] = uint8_t(f.decimals);
    p[18] = uint8_t((f.type == '0' ? 0x05 : 0) | (f.nullable ? 0x02 : 0) | (f.binary ? 0x04 : 0));
    offset += f.length;
  }
  h[32 + 32 * all.size()] = 0x0D;
  return h;
}

}  // namespace xbase
