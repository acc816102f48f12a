// The built-in functions of xBase expressions, TRANSFORM and the text helpers.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/expr_impl.h"

namespace xbase {
namespace detail {

// ---------------------------------------------------------------- UTF-8

size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

size_t utf8Offset(std::string_view s, size_t n) {
  size_t i = 0;
  while (i < s.size() && n > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

namespace {

// Decodes one code point at s[i]; a malformed byte stands for itself.
char32_t decode(std::string_view s, size_t& i) {
  unsigned char c = s[i];
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return c;
  }
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = s[i + k];
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Latin-1, Latin Extended-A and Cyrillic: the letters the installation's code pages hold.
char32_t toUpper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~char32_t(1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
  }
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

char32_t toLower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return c;
  }
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

template <char32_t (*Map)(char32_t)>
std::string mapCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out += char(Map(c));
      ++i;
    } else {
      size_t b = i;
      char32_t cp = decode(s, i);
      if (i - b == 1 && cp >= 0x80) out += char(c);  // a stray byte stays as it was
      else encode(Map(cp), out);
    }
  }
  return out;
}

}  // namespace

std::string upper(std::string_view s) { return mapCase<toUpper>(s); }
std::string lower(std::string_view s) { return mapCase<toLower>(s); }

// ---------------------------------------------------------------- numbers

namespace {
double pow10(int e) {
  static const double t[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                             1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  return e >= 0 && e <= 18 ? t[e] : std::pow(10.0, e);
}
}  // namespace

double roundHalfAway(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  double p = pow10(decimals);
  double x = v * p;
  if (!std::isfinite(x) || std::fabs(x) >= 1e15) return std::isfinite(x) ? std::round(x) / p : v;
  // A few ulps of slack at the half so that 1.005 (stored as 1.00499999...) rounds as written.
  double t = std::trunc(x);
  double r = std::fabs(x - t) >= 0.5 - 4 * DBL_EPSILON * std::fabs(x) ? t + std::copysign(1.0, x) : t;
  double out = r / p;
  return out == 0 ? 0.0 : out;  // no "-0"
}

namespace {

// Fixed notation of an already rounded value.
std::string fixed(double r, int decimals) {
  if (decimals == 0 && std::fabs(r) < 1e18) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(r));
    return std::string(buf, res.ptr);
  }
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
  if (n < 0 || n >= int(sizeof buf)) return std::string(399, '*');
  return std::string(buf, size_t(n));
}

}  // namespace

std::string strOf(double n, int width, int decimals) {
  if (width <= 0) return std::string();
  width = std::min(width, 255);
  decimals = std::clamp(decimals, 0, std::max(0, width - 2));
  decimals = std::min(decimals, 18);
  if (!std::isfinite(n)) return std::string(size_t(width), '*');
  if (decimals == 0 && std::fabs(n) < 1e15) {
    // The usual index key: a whole number right-aligned, written straight into place.
    double t = std::trunc(n);
    long long v = static_cast<long long>(t == n ? t : roundHalfAway(n, 0));
    char buf[24];
    char* e = buf + sizeof buf;
    char* b = e;
    unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      *--b = char('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) *--b = '-';
    size_t len = size_t(e - b);
    if (len > size_t(width)) return std::string(size_t(width), '*');
    std::string s(size_t(width), ' ');
    std::copy(b, e, s.end() - std::ptrdiff_t(len));
    return s;
  }
  // Decimals give way first; asterisks only when the integer part does not fit.
  for (int d = decimals; d >= 0; --d) {
    std::string s = fixed(roundHalfAway(n, d), d);
    if (int(s.size()) <= width) {
      if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), ' ');
      return s;
    }
  }
  return std::string(size_t(width), '*');
}

// As Date::dtos, without the formatting machinery: index keys call it for every row.
std::string_view trimLeft(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? s.substr(s.size()) : s.substr(b);
}

std::string_view trimRight(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? s.substr(0, 0) : s.substr(0, e + 1);
}

std::string dtos(Date d) {
  if (d.empty()) return std::string(8, ' ');
  int y, m, dd;
  d.ymd(y, m, dd);
  std::string s(8, '0');
  for (int k = 3; k >= 0; --k, y /= 10) s[size_t(k)] = char('0' + y % 10);
  s[4] = char('0' + m / 10);
  s[5] = char('0' + m % 10);
  s[6] = char('0' + dd / 10);
  s[7] = char('0' + dd % 10);
  return s;
}

std::string textOf(const Value& v) {
  if (v.type() == Type::Numeric) {
    double d = v.num();
    if (d == 0) return "0";
    if (std::floor(d) == d && std::fabs(d) < 1e15) return fixed(d, 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10f", d);
    std::string s(buf);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  return v.toString();
}

// ---------------------------------------------------------------- built-ins

namespace {

using Args = std::span<const Value>;

[[noreturn]] void badArg(const char* fn, size_t i, const char* want, const Value& got) {
  throw Error(kDataTypeMismatch, std::string("data type mismatch: argument ") + std::to_string(i + 1) + " of " +
                                     fn + " must be " + want + ", not " + typeName(got.type()));
}

const std::string& argStr(Args a, size_t i, const char* fn) {
  if (a[i].type() != Type::Character) badArg(fn, i, "character", a[i]);
  return a[i].str();
}

double argNum(Args a, size_t i, const char* fn) {
  if (a[i].type() != Type::Numeric) badArg(fn, i, "numeric", a[i]);
  return a[i].num();
}

// Counts and lengths: truncated, and bounded so a stray value cannot ask for gigabytes.
long argCount(Args a, size_t i, const char* fn) {
  double d = std::trunc(argNum(a, i, fn));
  if (d > 16 * 1024 * 1024)
    throw Error(kInvalidArgument, std::string("argument ") + std::to_string(i + 1) + " of " + fn + " is too large");
  return d < 0 ? -1 : long(d);
}

Date argDate(Args a, size_t i, const char* fn) {
  if (a[i].type() == Type::Date) return a[i].date();
  if (a[i].type() == Type::DateTime) return Date{a[i].dateTime().jd};
  badArg(fn, i, "a date", a[i]);
}

// The leftmost n characters.
std::string_view leftChars(std::string_view s, size_t n) { return s.substr(0, utf8Offset(s, n)); }

enum class Pad { Left, Right, Center };

Value pad(Args a, const char* fn, Pad how) {
  std::string s = a[0].type() == Type::Character ? a[0].str() : textOf(a[0]);
  long n = argCount(a, 1, fn);
  if (n <= 0) return Value(std::string());
  std::string fill = " ";
  if (a.size() > 2) {
    const std::string& f = argStr(a, 2, fn);
    if (!f.empty()) fill = std::string(leftChars(f, 1));
  }
  size_t len = utf8Length(s);
  if (len >= size_t(n)) return Value(std::string(leftChars(s, size_t(n))));
  size_t missing = size_t(n) - len;
  size_t before = how == Pad::Left ? missing : how == Pad::Right ? 0 : missing / 2;
  std::string out;
  out.reserve(s.size() + missing * fill.size());
  for (size_t k = 0; k < before; ++k) out += fill;
  out += s;
  for (size_t k = before; k < missing; ++k) out += fill;
  return Value(std::move(out));
}

Value minMax(Args a, bool max) {
  size_t best = 0;
  for (size_t i = 1; i < a.size(); ++i) {
    int c = compareValues(a[i], a[best], true);
    if (max ? c > 0 : c < 0) best = i;
  }
  return a[best];
}

Value val(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  size_t b = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digitsStart = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  if (i == digitsStart || (i == digitsStart + 1 && s[digitsStart] == '.')) return Value(0.0);
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  std::string_view num = s.substr(b, i - b);
  if (!num.empty() && num[0] == '+') num.remove_prefix(1);
  double d = 0;
  std::from_chars(num.data(), num.data() + num.size(), d);
  return Value(d == 0 ? 0.0 : d);
}

std::string timeText(int ms) {
  int s = ms / 1000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  return buf;
}

}  // namespace

void addBuiltins(FunctionRegistry& r) {
  r.add("STR", 1, 3, [](Args a, const EvalContext&) {
    double n = argNum(a, 0, "STR");
    int w = a.size() > 1 ? int(std::clamp<long>(argCount(a, 1, "STR"), 0, 255)) : 10;
    int d = a.size() > 2 ? int(std::clamp<long>(argCount(a, 2, "STR"), 0, 18)) : 0;
    return Value(strOf(n, w, d));
  });
  r.add("VAL", 1, 1, [](Args a, const EvalContext&) { return val(argStr(a, 0, "VAL")); });
  r.add("LTRIM", 1, 1, [](Args a, const EvalContext&) { return Value(trimLeft(argStr(a, 0, "LTRIM"))); });
  r.add("RTRIM", 1, 1, [](Args a, const EvalContext&) { return Value(trimRight(argStr(a, 0, "RTRIM"))); });
  r.add("TRIM", 1, 1, [](Args a, const EvalContext&) { return Value(trimRight(argStr(a, 0, "TRIM"))); });
  r.add("ALLTRIM", 1, 1,
        [](Args a, const EvalContext&) { return Value(trimRight(trimLeft(argStr(a, 0, "ALLTRIM")))); });
  r.add("UPPER", 1, 1, [](Args a, const EvalContext&) { return Value(upper(argStr(a, 0, "UPPER"))); });
  r.add("LOWER", 1, 1, [](Args a, const EvalContext&) { return Value(lower(argStr(a, 0, "LOWER"))); });
  r.add("SUBSTR", 2, 3, [](Args a, const EvalContext&) {
    std::string_view s = argStr(a, 0, "SUBSTR");
    long start = argCount(a, 1, "SUBSTR");
    if (start < 1) return Value(std::string());
    size_t b = utf8Offset(s, size_t(start - 1));
    std::string_view rest = s.substr(b);
    if (a.size() < 3) return Value(rest);
    long n = argCount(a, 2, "SUBSTR");
    if (n <= 0) return Value(std::string());
    return Value(leftChars(rest, size_t(n)));
  });
  r.add("LEFT", 2, 2, [](Args a, const EvalContext&) {
    std::string_view s = argStr(a, 0, "LEFT");
    long n = argCount(a, 1, "LEFT");
    return Value(n <= 0 ? std::string_view() : leftChars(s, size_t(n)));
  });
  r.add("RIGHT", 2, 2, [](Args a, const EvalContext&) {
    std::string_view s = argStr(a, 0, "RIGHT");
    long n = argCount(a, 1, "RIGHT");
    if (n <= 0) return Value(std::string());
    size_t len = utf8Length(s);
    if (size_t(n) >= len) return Value(s);
    return Value(s.substr(utf8Offset(s, len - size_t(n))));
  });
  r.add("PADL", 2, 3, [](Args a, const EvalContext&) { return pad(a, "PADL", Pad::Left); });
  r.add("PADR", 2, 3, [](Args a, const EvalContext&) { return pad(a, "PADR", Pad::Right); });
  r.add("PADC", 2, 3, [](Args a, const EvalContext&) { return pad(a, "PADC", Pad::Center); });
  r.add("SPACE", 1, 1, [](Args a, const EvalContext&) {
    long n = argCount(a, 0, "SPACE");
    return Value(std::string(size_t(std::max(0L, n)), ' '));
  });
  r.add("REPLICATE", 2, 2, [](Args a, const EvalContext&) {
    const std::string& s = argStr(a, 0, "REPLICATE");
    long n = argCount(a, 1, "REPLICATE");
    if (n <= 0 || s.empty()) return Value(std::string());
    if (s.size() * size_t(n) > 16 * 1024 * 1024) throw Error(kInvalidArgument, "REPLICATE result is too large");
    std::string out;
    out.reserve(s.size() * size_t(n));
    for (long k = 0; k < n; ++k) out += s;
    return Value(std::move(out));
  });
  r.add("LEN", 1, 1, [](Args a, const EvalContext&) { return Value(double(utf8Length(argStr(a, 0, "LEN")))); });
  r.add("AT", 2, 3, [](Args a, const EvalContext&) {
    const std::string& needle = argStr(a, 0, "AT");
    const std::string& hay = argStr(a, 1, "AT");
    long occ = a.size() > 2 ? argCount(a, 2, "AT") : 1;
    if (needle.empty() || occ < 1) return Value(0.0);
    size_t p = std::string::npos, from = 0;
    for (long k = 0; k < occ; ++k) {
      p = hay.find(needle, from);
      if (p == std::string::npos) return Value(0.0);
      from = p + 1;
    }
    return Value(double(utf8Length(std::string_view(hay).substr(0, p)) + 1));
  });
  r.add("DTOS", 1, 1, [](Args a, const EvalContext&) { return Value(dtos(argDate(a, 0, "DTOS"))); });
  r.add("DTOC", 1, 2, [](Args a, const EvalContext&) {
    Date d = argDate(a, 0, "DTOC");
    // DTOC(d, 1) is the sortable form, as DTOS.
    if (a.size() > 1 && argNum(a, 1, "DTOC") == 1) return Value(d.dtos());
    return Value(d.dmy());
  });
  r.add("CTOD", 1, 1, [](Args a, const EvalContext&) {
    std::string_view s = trimRight(trimLeft(argStr(a, 0, "CTOD")));
    auto d = Date::fromDmy(s);
    return Value(d ? *d : Date{});
  });
  r.add("DATE", 0, 0, [](Args, const EvalContext&) { return Value(Date{now().jd}); });
  r.add("TIME", 0, 1, [](Args a, const EvalContext&) {
    DateTime t = now();
    std::string s = timeText(t.ms);
    if (!a.empty()) {  // TIME(n): with hundredths
      char buf[8];
      std::snprintf(buf, sizeof buf, ".%02d", t.ms % 1000 / 10);
      s += buf;
    }
    return Value(s);
  });
  auto part = [](int which) {
    return [which](Args a, const EvalContext&) {
      static const char* names[] = {"YEAR", "MONTH", "DAY"};
      Date d = argDate(a, 0, names[which]);
      int y, m, dd;
      d.ymd(y, m, dd);
      return Value(double(which == 0 ? y : which == 1 ? m : dd));
    };
  };
  r.add("YEAR", 1, 1, part(0));
  r.add("MONTH", 1, 1, part(1));
  r.add("DAY", 1, 1, part(2));
  r.add("EMPTY", 1, 1, [](Args a, const EvalContext&) { return Value(a[0].isEmpty()); });
  // The evaluator runs IIF itself so that only one branch is evaluated; this entry
  // serves callers that look functions up by name.
  r.add("IIF", 3, 3, [](Args a, const EvalContext&) {
    if (a[0].type() != Type::Logical) badArg("IIF", 0, "logical", a[0]);
    return a[0].logical() ? a[1] : a[2];
  });
  r.add("INT", 1, 1, [](Args a, const EvalContext&) {
    double t = std::trunc(argNum(a, 0, "INT"));
    return Value(t == 0 ? 0.0 : t);
  });
  r.add("ROUND", 2, 2, [](Args a, const EvalContext&) {
    double d = std::trunc(argNum(a, 1, "ROUND"));
    return Value(roundHalfAway(argNum(a, 0, "ROUND"), int(std::clamp(d, -18.0, 18.0))));
  });
  r.add("ABS", 1, 1, [](Args a, const EvalContext&) { return Value(std::fabs(argNum(a, 0, "ABS"))); });
  r.add("MAX", 2, 64, [](Args a, const EvalContext&) { return minMax(a, true); });
  r.add("MIN", 2, 64, [](Args a, const EvalContext&) { return minMax(a, false); });
  r.add("DELETED", 0, 1, [](Args a, const EvalContext& ctx) {
    return Value(ctx.deleted(a.empty() ? std::string_view() : std::string_view(argStr(a, 0, "DELETED"))));
  });
  r.add("RECNO", 0, 1, [](Args a, const EvalContext& ctx) {
    return Value(double(ctx.recno(a.empty() ? std::string_view() : std::string_view(argStr(a, 0, "RECNO")))));
  });
  r.add("TRANSFORM", 1, 2, [](Args a, const EvalContext&) {
    return Value(transform(a[0], a.size() > 1 ? std::string_view(argStr(a, 1, "TRANSFORM")) : std::string_view()));
  });
  // The type letter of the value of an expression given as text, "U" when it
  // cannot be evaluated here (a name that is neither a column nor a variable):
  // one layout can then serve callers that hand it different columns.
  r.add("TYPE", 1, 1, [](Args a, const EvalContext& ctx) {
    Value v;
    try {
      v = Expression::parse(argStr(a, 0, "TYPE")).eval(ctx);
    } catch (const Error&) {
      return Value("U");
    }
    switch (v.type()) {
      case Type::Character: return Value("C");
      case Type::Numeric: return Value("N");
      case Type::Date: return Value("D");
      case Type::DateTime: return Value("T");
      case Type::Logical: return Value("L");
      case Type::Null: break;
    }
    return Value("U");
  });
}

}  // namespace detail

// ---------------------------------------------------------------- TRANSFORM

namespace {

bool digitSlot(char c) { return c == '9' || c == '#'; }

int pictureDecimals(std::string_view pic) {
  size_t dot = pic.find('.');
  if (dot == std::string_view::npos) return 0;
  return int(std::count_if(pic.begin() + std::ptrdiff_t(dot) + 1, pic.end(), digitSlot));
}

std::string numberPicture(double n, std::string_view pic, bool leadingZeros) {
  size_t dot = pic.find('.');
  std::string_view ip = pic.substr(0, dot);
  std::string_view dp = dot == std::string_view::npos ? std::string_view() : pic.substr(dot + 1);
  int decimals = pictureDecimals(pic);
  int slots = int(std::count_if(ip.begin(), ip.end(), digitSlot));
  double r = detail::roundHalfAway(n, decimals);
  bool neg = r < 0;
  char buf[400];
  int len = std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(r));
  if (len < 0 || len >= int(sizeof buf)) return std::string(pic.size(), '*');
  std::string_view all(buf, size_t(len));
  std::string_view id = all.substr(0, all.find('.'));
  std::string_view dd = decimals ? all.substr(all.find('.') + 1) : std::string_view();
  if (id == "0" && slots == 0) id = {};
  if (int(id.size()) + (neg ? 1 : 0) > slots) return std::string(pic.size(), '*');

  std::string out(pic);
  size_t j = id.size();
  bool minusDone = !neg;
  for (size_t k = ip.size(); k-- > 0;) {
    char c = ip[k];
    if (!digitSlot(c) && c != ',') continue;  // a literal stays
    if (j > 0) {
      out[k] = digitSlot(c) ? id[--j] : ',';
    } else if (leadingZeros) {
      out[k] = digitSlot(c) ? '0' : ',';
    } else if (!minusDone) {
      out[k] = '-';
      minusDone = true;
    } else {
      out[k] = ' ';
    }
  }
  if (leadingZeros && neg) {
    size_t first = out.find_first_of("0123456789,");
    if (first != std::string::npos) out[first] = '-';
  }
  if (dot != std::string_view::npos) {
    size_t k = 0;
    for (size_t p = 0; p < dp.size(); ++p)
      if (digitSlot(dp[p])) out[dot + 1 + p] = dd[k++];
  }
  return out;
}

std::string textPicture(std::string_view s, std::string_view pic) {
  std::string out;
  size_t i = 0;
  for (char c : pic) {
    bool slot = c == '!' || c == 'X' || c == 'x' || c == '9' || c == '#' || c == 'A' || c == 'a' || c == 'N' ||
                c == 'n' || c == 'L' || c == 'Y';
    if (!slot) {
      out += c;
      continue;
    }
    if (i >= s.size()) {
      out += ' ';
      continue;
    }
    size_t b = i;
    i = detail::utf8Offset(s.substr(b), 1) + b;
    std::string_view ch = s.substr(b, i - b);
    out += c == '!' ? detail::upper(ch) : std::string(ch);
  }
  return out;
}

}  // namespace

std::string transform(const Value& v, std::string_view mask) {
  std::string_view fns, pic = mask;
  if (!mask.empty() && mask[0] == '@') {
    size_t sp = mask.find(' ');
    fns = mask.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
    pic = sp == std::string_view::npos ? std::string_view() : mask.substr(sp + 1);
  }
  auto has = [&](char f) {
    return std::any_of(fns.begin(), fns.end(), [&](char c) { return c == f || c == f + 32; });
  };
  bool zeroBlank = has('Z'), up = fns.find('!') != std::string_view::npos, left = has('B'), lz = has('L');
  std::string out;
  switch (v.type()) {
    case Type::Numeric: {
      double n = v.num();
      out = pic.empty() ? detail::textOf(v) : numberPicture(n, pic, lz);
      if (zeroBlank && detail::roundHalfAway(n, pictureDecimals(pic)) == 0) out.assign(detail::utf8Length(out), ' ');
      if (left) {
        size_t b = out.find_first_not_of(' ');
        if (b != std::string::npos && b > 0) out = out.substr(b) + std::string(b, ' ');
      }
      return out;
    }
    case Type::Character:
      out = pic.empty() ? v.str() : textPicture(v.str(), pic);
      return up ? detail::upper(out) : out;
    case Type::Date:
      if (zeroBlank && v.date().empty()) return std::string(10, ' ');
      return v.date().dmy();
    default: return v.toString();
  }
}

}  // namespace xbase
