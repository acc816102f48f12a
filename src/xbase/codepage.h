#pragma once
// Code pages of DBF text. Every supported code page is single-byte, so each is
// turned (through iconv, once per process) into a byte -> UTF-8 table and its
// reverse; converting a field then costs a table look-up per non-ASCII byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace xbase {

CodePage codePageFromMark(uint8_t mark);  // the header's byte 29
uint8_t codePageMark(CodePage cp);
const char* codePageName(CodePage cp);    // "CP1252" ...; tables without a mark read as CP1252
bool parseCodePage(std::string_view name, CodePage& out);  // "cp850", "1252", "CP437" ...

class Codec {
 public:
  explicit Codec(CodePage cp);
  CodePage codePage() const { return cp_; }
  // Bytes of the code page -> UTF-8. Never fails: bytes the code page leaves
  // undefined become the C1 control of the same number, and come back as that byte.
  void decode(const uint8_t* p, size_t n, std::string& out) const;
  // The same into out, which holds n * kMaxUtf8PerByte bytes; returns the length written.
  static constexpr size_t kMaxUtf8PerByte = 4;
  size_t decode(const uint8_t* p, size_t n, char* out) const;
  std::string decode(std::string_view bytes) const;
  // True when the n bytes at p are all ASCII, which every code page keeps as it is.
  static bool ascii(const uint8_t* p, size_t n) {
    uint64_t any = 0, w;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::memcpy(&w, p + i, 8);
      any |= w;
    }
    if (i < n) {
      if (n >= 8) {  // the last word again, overlapping
        std::memcpy(&w, p + n - 8, 8);
        any |= w;
      } else {
        for (; i < n; ++i) any |= p[i];
      }
    }
    return (any & 0x8080808080808080ULL) == 0;
  }
  // UTF-8 -> bytes of the code page. Returns false and sets bad to the first
  // character the code page cannot hold (or to the invalid UTF-8 sequence).
  bool encode(std::string_view utf8, std::string& out, std::string& bad) const;

  struct Tables;

 private:
  CodePage cp_;
  const Tables* t_;
};

}  // namespace xbase
