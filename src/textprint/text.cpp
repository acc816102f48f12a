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

std::string dateTimeText(xbase::DateTime t) {
  int secs = t.ms / 1000;
  int h = secs / 3600 % 24, m = secs / 60 % 60, s = secs % 60;
  char b[32];
  std::snprintf(b, sizeof b, " %02d:%02d:%02d %s", h > 12 ? h - 12 : h, m, s, h < 12 ? "AM" : "PM");
  return xbase::Date{t.jd}.dmy() + b;
}

std::string controlMarks(int control2Col) {
  std::string s = "    Control-1: _________";
  s.append(size_t(control2Col - 2) - s.size(), ' ');
  return s + "Control-2: _________";
}

FormPages::FormPages(PrintGrid& g, const FormRows& rows, std::string signatures, Header header)
    : g_(g), rows_(rows), signatures_(std::move(signatures)), header_(std::move(header)) {
  header_(top_, ++page_);
}

int FormPages::lineRow() {
  if (onPage_ == 6) {
    g_.at(top_ + rows_.signatures, 2, signatures_);
    g_.at(top_ + rows_.marks, 2, controlMarks(56));
    top_ += rows_.page;
    onPage_ = 0;
    header_(top_, ++page_);
  }
  return top_ + rows_.firstLine + onPage_;
}

void FormPages::finish() {
  g_.at(top_ + rows_.blank, 0, "");
  g_.at(top_ + rows_.signatures, 2, signatures_);
  g_.at(top_ + rows_.marks, 2, controlMarks(46));
  g_.control(top_ + rows_.page, 0, kNormal);
}

}  // namespace textprint
