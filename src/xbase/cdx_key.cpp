// Key encodings: numbers as big-endian doubles whose sign is folded into the
// byte order, so that a plain byte comparison orders them.
#include <cmath>
#include <cstring>

#include "xbase/cdx.h"
#include "xbase/error.h"

namespace xbase {

std::string cdxNumericKey(double v) {
  if (v == 0) v = 0;  // -0 sorts as 0
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  if (v >= 0 || std::isnan(v))
    bits ^= 0x8000000000000000ULL;
  else
    bits = ~bits;
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[i] = static_cast<char>(bits >> (56 - 8 * i));
  return k;
}

double cdxNumericFromKey(std::string_view key) {
  if (key.size() != 8) return 0;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | static_cast<uint8_t>(key[i]);
  if (bits & 0x8000000000000000ULL)
    bits ^= 0x8000000000000000ULL;
  else
    bits = ~bits;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

int cdxKeyLengthOf(const Value& v) {
  switch (v.type()) {
    case Type::Character: return static_cast<int>(v.str().size());
    case Type::Logical: return 1;
    case Type::Numeric:
    case Type::Date:
    case Type::DateTime: return 8;
    case Type::Null: break;
  }
  throw Error(kDataTypeMismatch, "an index key cannot be of type " + std::string(typeName(v.type())));
}

std::string cdxKeyOf(const Value& v, int keyLength,
                     const std::function<std::string(std::string_view)>& toCodePage) {
  std::string k;
  switch (v.type()) {
    case Type::Character:
      k = toCodePage ? toCodePage(v.str()) : v.str();
      k.resize(static_cast<size_t>(keyLength), ' ');
      return k;
    case Type::Numeric: k = cdxNumericKey(v.num()); break;
    case Type::Date: k = cdxNumericKey(v.date().jd); break;
    case Type::DateTime: {
      DateTime t = v.dateTime();
      k = cdxNumericKey(t.jd == 0 ? 0.0 : t.jd + t.ms / 86400000.0);
      break;
    }
    // One char, not a C string: GCC 12 at -O3 warns falsely of an overlapping
    // copy (-Wrestrict) in std::string's assignment from a literal.
    case Type::Logical: k.assign(1, v.logical() ? 'T' : 'F'); break;
    case Type::Null:
      throw Error(kDataTypeMismatch, "an index key cannot be null");
  }
  k.resize(static_cast<size_t>(keyLength), '\0');
  return k;
}

}  // namespace xbase
