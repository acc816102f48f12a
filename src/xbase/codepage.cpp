#include "xbase/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "xbase/error.h"

namespace xbase {

struct Codec::Tables {
  std::array<std::string, 256> toUtf8;                  // entries for 0x80..0xFF
  std::array<uint32_t, 256> packed{};                   // the same bytes in one word, first byte lowest
  std::array<uint8_t, 256> length{};
  std::vector<std::pair<uint32_t, uint8_t>> fromCode;  // code point -> byte, sorted
};

namespace {

struct CpInfo {
  CodePage cp;
  uint8_t mark;
  const char* name;
};
constexpr CpInfo kPages[] = {
    {CodePage::Unset, 0x00, "CP1252"}, {CodePage::CP437, 0x01, "CP437"},
    {CodePage::CP850, 0x02, "CP850"},  {CodePage::CP1252, 0x03, "CP1252"},
    {CodePage::CP852, 0x64, "CP852"},  {CodePage::CP866, 0x65, "CP866"},
    {CodePage::CP865, 0x66, "CP865"},  {CodePage::CP1250, 0xC8, "CP1250"},
    {CodePage::CP1251, 0xC9, "CP1251"},
};
constexpr int kPageCount = sizeof kPages / sizeof kPages[0];

int pageIndex(CodePage cp) {
  for (int i = 0; i < kPageCount; ++i)
    if (kPages[i].cp == cp) return i;
  return 0;
}

void appendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t nextCodePoint(std::string_view s, size_t i, uint32_t& c) {
  auto b = uint8_t(s[i]);
  size_t len;
  if (b < 0x80) { c = b; return 1; }
  if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
  else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
  else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto t = uint8_t(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

Codec::Tables build(const char* name) {
  Codec::Tables t;
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == iconv_t(-1))
    throw Error(kCodePage, std::string("code page ") + name + " is not available on this system");
  for (int b = 0; b < 256; ++b) {
    std::string out;
    if (b < 0x80) {
      out = char(b);
    } else {
      char in = char(b);
      char buf[8];
      char* ip = &in;
      size_t il = 1;
      char* op = buf;
      size_t ol = sizeof buf;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0 && op != buf)
        out.assign(buf, op);
      else
        appendUtf8(uint32_t(b), out);  // undefined byte: the C1 control of that number
    }
    if (out.size() > 3) throw Error(kCodePage, std::string("code page ") + name + " is not single-byte");
    t.toUtf8[b] = out;
    t.length[b] = uint8_t(out.size());
    for (size_t k = out.size(); k-- > 0;) t.packed[b] = (t.packed[b] << 8) | uint8_t(out[k]);
    uint32_t c = 0;
    if (nextCodePoint(out, 0, c) == out.size()) t.fromCode.emplace_back(c, uint8_t(b));
  }
  iconv_close(cd);
  std::sort(t.fromCode.begin(), t.fromCode.end());
  // Two bytes with one meaning: keep the lower byte, as iconv itself would.
  t.fromCode.erase(std::unique(t.fromCode.begin(), t.fromCode.end(),
                               [](auto& a, auto& b) { return a.first == b.first; }),
                   t.fromCode.end());
  return t;
}

const Codec::Tables* tablesFor(CodePage cp) {
  static std::once_flag once[kPageCount];
  static Codec::Tables tables[kPageCount];
  int i = pageIndex(cp);
  std::call_once(once[i], [&] { tables[i] = build(kPages[i].name); });
  return &tables[i];
}

}  // namespace

CodePage codePageFromMark(uint8_t mark) {
  if (mark >= 0x57 && mark <= 0x59) return CodePage::CP1252;
  for (auto& p : kPages)
    if (p.mark == mark) return p.cp;
  return CodePage::Unset;
}

uint8_t codePageMark(CodePage cp) { return kPages[pageIndex(cp)].mark; }
const char* codePageName(CodePage cp) { return kPages[pageIndex(cp)].name; }

bool parseCodePage(std::string_view name, CodePage& out) {
  std::string n;
  for (char c : name) n += char(std::toupper(uint8_t(c)));
  if (n.rfind("WINDOWS-", 0) == 0) n = "CP" + n.substr(8);
  if (!n.empty() && std::isdigit(uint8_t(n[0]))) n = "CP" + n;
  for (auto& p : kPages)
    if (p.cp != CodePage::Unset && n == p.name) {
      out = p.cp;
      return true;
    }
  return false;
}

Codec::Codec(CodePage cp) : cp_(cp), t_(tablesFor(cp)) {}

size_t Codec::decode(const uint8_t* p, size_t n, char* out) const {
  // A word of eight bytes at a time, stored whole and then byte by byte
  // beyond ASCII: each such byte goes through the table and the rest of the
  // word is stored again after it. No byte makes more than 3 (see build), so
  // with i bytes read q is at most 3 i bytes on and every 8-byte store stays
  // within the 4 n bytes the output holds.
  char* q = out;
  size_t i = 0;
  auto word = [&](uint64_t w, size_t bytes) {  // the next `bytes` bytes, in w's low bytes
    std::memcpy(q, &w, 8);
    uint64_t high = w & 0x8080808080808080ULL;
    size_t left = bytes;
    while (high) {
      size_t ascii = size_t(std::countr_zero(high)) / 8;
      q += ascii;
      uint8_t b = uint8_t(w >> (8 * ascii));
      uint32_t u = t_->packed[b];
      std::memcpy(q, &u, 4);
      q += t_->length[b];
      w = (w >> (8 * ascii)) >> 8;
      high = (high >> (8 * ascii)) >> 8;
      left -= ascii + 1;
      std::memcpy(q, &w, 8);
    }
    q += left;
    i += bytes;
  };
  if (n >= 8) {
    while (i + 8 <= n) {  // word() moves i on
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      word(w, 8);
    }
    if (size_t rest = n - i) {  // the last bytes, from the word that ends them
      uint64_t w;
      std::memcpy(&w, p + n - 8, 8);
      word(w >> (8 * (8 - rest)), rest);
    }
    return size_t(q - out);
  }
  for (; i < n; ++i) {
    uint8_t b = p[i];
    uint32_t u = t_->packed[b];
    std::memcpy(q, &u, 4);
    q += t_->length[b];
  }
  return size_t(q - out);
}

void Codec::decode(const uint8_t* p, size_t n, std::string& out) const {
  if (ascii(p, n)) {
    out.assign(reinterpret_cast<const char*>(p), n);
    return;
  }
  out.resize(n * kMaxUtf8PerByte);
  out.resize(decode(p, n, out.data()));
}

std::string Codec::decode(std::string_view bytes) const {
  std::string out;
  decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  return out;
}

bool Codec::encode(std::string_view s, std::string& out, std::string& bad) const {
  // ASCII stands for itself: the run of it at the start is copied whole.
  size_t i = 0;
  for (uint64_t w; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ULL) break;
  }
  while (i < s.size() && uint8_t(s[i]) < 0x80) ++i;
  out.assign(s.data(), i);
  if (i == s.size()) return true;
  out.reserve(s.size());
  while (i < s.size()) {
    auto b = uint8_t(s[i]);
    if (b < 0x80) {
      out += char(b);
      ++i;
      continue;
    }
    uint32_t c = 0;
    size_t len = nextCodePoint(s, i, c);
    if (len == 0) {
      bad = "invalid UTF-8";
      return false;
    }
    auto it = std::lower_bound(t_->fromCode.begin(), t_->fromCode.end(), std::make_pair(c, uint8_t(0)));
    if (it == t_->fromCode.end() || it->first != c) {
      char u[16];
      std::snprintf(u, sizeof u, " (U+%04X)", unsigned(c));
      bad.assign(1, '"').append(s.substr(i, len)).append(1, '"').append(u);
      return false;
    }
    out += char(it->second);
    i += len;
  }
  return true;
}

}  // namespace xbase
