#include "textprint/text.h"

#include <cstdio>

#include "xbase/expr.h"

namespace textprint {
namespace {

size_t byteOfChar(const std::string& s, size_t n) {
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (seen++ == n) return i;
  }
  return s.size();
}

}  // namespace

size_t chars(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string left(const std::string& s, size_t n) { return s.substr(0, byteOfChar(s, n)); }

std::string fit(const std::string& s, size_t n) {
  std::string r = left(s, n);
  const size_t have = chars(r);
  if (have < n) r.append(n - have, ' ');
  return r;
}

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string quantity(double v) { return xbase::transform(xbase::Value(v), "9,999,999.99"); }

std::string twoDigits(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

std::string pageNumber(int page) {
  char b[16];
  std::snprintf(b, sizeof b, "%2d", page);
  return std::string("Pag.") + b;
}

}  // namespace textprint
