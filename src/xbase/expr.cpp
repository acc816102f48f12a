#include "xbase/expr.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

#include "xbase/error.h"
#include "xbase/expr_impl.h"

namespace xbase {

namespace {

std::string upperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// An error that already carries its position inside the expression.
class LocatedError : public Error {
 public:
  using Error::Error;
};

[[noreturn]] void fail(int code, int pos, const std::string& what) {
  throw LocatedError(code, what + " at position " + std::to_string(pos));
}

}  // namespace

// ---------------------------------------------------------------- contexts

void VariableContext::set(std::string_view name, Value v) { vars[upperAscii(name)] = std::move(v); }

bool VariableContext::variable(std::string_view name, Value& out) const {
  auto it = vars.find(name);
  if (it == vars.end()) it = vars.find(upperAscii(name));
  if (it == vars.end()) return false;
  out = it->second;
  return true;
}

// ---------------------------------------------------------------- registry

void FunctionRegistry::add(std::string_view name, int minArgs, int maxArgs, Function f) {
  fns_[upperAscii(name)] = Entry{minArgs, maxArgs, std::move(f)};
}

const Function* FunctionRegistry::find(std::string_view name, int* minArgs, int* maxArgs) const {
  std::string key = upperAscii(name);
  auto it = fns_.find(key);
  if (it == fns_.end()) {
    // Callers' registries fall back to the built-ins.
    if (this != &builtins()) return builtins().find(key, minArgs, maxArgs);
    // xBase accepts the built-ins abbreviated to four letters or more (SUBS, ALLT, TRAN).
    if (key.size() < 4) return nullptr;
    auto lo = fns_.lower_bound(key);
    if (lo == fns_.end() || lo->first.compare(0, key.size(), key) != 0) return nullptr;
    auto next = std::next(lo);
    if (next != fns_.end() && next->first.compare(0, key.size(), key) == 0) return nullptr;
    it = lo;
  }
  if (minArgs) *minArgs = it->second.minArgs;
  if (maxArgs) *maxArgs = it->second.maxArgs;
  return &it->second.f;
}

const FunctionRegistry& FunctionRegistry::builtins() {
  static const FunctionRegistry* r = [] {
    auto* reg = new FunctionRegistry;
    detail::addBuiltins(*reg);
    return reg;
  }();
  return *r;
}

// ---------------------------------------------------------------- clock

namespace {
std::mutex clockMutex;
std::function<DateTime()>& clockFn() {
  static std::function<DateTime()> f;
  return f;
}
}  // namespace

void setClock(std::function<DateTime()> clock) {
  std::lock_guard lock(clockMutex);
  clockFn() = std::move(clock);
}

DateTime now() {
  {
    std::lock_guard lock(clockMutex);
    if (clockFn()) return clockFn()();
  }
  auto t = std::chrono::system_clock::now();
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  Date d = Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return DateTime{d.jd, int32_t((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + ms)};
}

// ---------------------------------------------------------------- comparisons

int compareValues(const Value& a, const Value& b, bool exact) {
  Type ta = a.type(), tb = b.type();
  if (ta == Type::Null || tb == Type::Null) return (ta == Type::Null ? 0 : 1) - (tb == Type::Null ? 0 : 1);
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  if (ta != tb) {
    // A date meets a date-time at its midnight.
    if ((ta == Type::Date || ta == Type::DateTime) && (tb == Type::Date || tb == Type::DateTime)) {
      DateTime x = ta == Type::Date ? DateTime{a.date().jd, 0} : a.dateTime();
      DateTime y = tb == Type::Date ? DateTime{b.date().jd, 0} : b.dateTime();
      return sign(x, y);
    }
    throw Error(kDataTypeMismatch,
                std::string("data type mismatch: ") + typeName(ta) + " compared with " + typeName(tb));
  }
  switch (ta) {
    case Type::Character: {
      const std::string& x = a.str();
      const std::string& y = b.str();
      size_t n = std::min(x.size(), y.size());
      int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
      if (c) return c < 0 ? -1 : 1;
      // Without exactness, the comparison stops at the end of the right-hand text.
      if (!exact && x.size() >= y.size()) return 0;
      return sign(x.size(), y.size());
    }
    case Type::Numeric: return sign(a.num(), b.num());
    case Type::Date: return sign(a.date().jd, b.date().jd);
    case Type::DateTime: return sign(a.dateTime(), b.dateTime());
    case Type::Logical: return sign(int(a.logical()), int(b.logical()));
    case Type::Null: break;
  }
  return 0;
}

// ---------------------------------------------------------------- tree

enum class Op : uint8_t {
  Const, Field, AliasField, Var, Call, UserCall, Iif,
  Str, Dtos, Trim,  // hot built-ins of index keys, run without the call machinery
  Neg, Not, And, Or,
  Add, Sub, Mul, Div, Mod, Pow,
  Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains,
};

struct Expression::Node {
  Op op = Op::Const;
  int pos = 1;         // 1-based byte position in the text
  Value value;         // Const
  std::string alias;   // AliasField, upper-case
  std::string name;    // Field, AliasField, Var, Call, UserCall: upper-case
  const Function* fn = nullptr;  // Call (a built-in, bound once)
  int minArgs = 0, maxArgs = 0;
  int width = 10, decimals = 0;  // Str with constant arguments
  bool trimLeft = false, trimRight = false;  // Trim
  std::vector<Node> kids;
};

using Node = Expression::Node;

namespace {

// ---------------------------------------------------------------- lexer

enum class Tok { End, Num, Str, DateLit, Logical, Null, Name, LParen, RParen, Comma, Op };

struct Token {
  Tok kind = Tok::End;
  int pos = 1;
  std::string text;   // Name: upper-case; Op: the operator ("AND", "OR", "NOT" for the dotted ones)
  std::string alias;  // Name with an alias ("M" for m.var)
  Value value;
};

bool nameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  Lexer(std::string_view s, const std::string& text) : s_(s), text_(text) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    for (;;) {
      while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
      Token t;
      t.pos = int(i_) + 1;
      if (i_ >= s_.size()) {
        out.push_back(std::move(t));
        return out;
      }
      char c = s_[i_];
      if (digit(c) || (c == '.' && i_ + 1 < s_.size() && digit(s_[i_ + 1]))) {
        number(t);
      } else if (c == '"' || c == '\'' || c == '[') {
        char close = c == '[' ? ']' : c;
        size_t e = s_.find(close, i_ + 1);
        if (e == std::string_view::npos) error(t.pos, "unterminated text");
        t.kind = Tok::Str;
        t.value = Value(s_.substr(i_ + 1, e - i_ - 1));
        i_ = e + 1;
      } else if (c == '{') {
        dateLiteral(t);
      } else if (c == '.') {
        dotted(t);
      } else if (nameStart(c)) {
        name(t);
      } else {
        op(t);
      }
      out.push_back(std::move(t));
    }
  }

  const std::string& text() const { return text_; }

  [[noreturn]] void error(int pos, const std::string& what) const {
    throw Error(kSyntaxError, "syntax error at position " + std::to_string(pos) + " in expression \"" +
                                  text_ + "\": " + what);
  }

 private:
  void number(Token& t) {
    size_t b = i_;
    while (i_ < s_.size() && digit(s_[i_])) ++i_;
    if (i_ + 1 < s_.size() && s_[i_] == '.' && digit(s_[i_ + 1])) {
      ++i_;
      while (i_ < s_.size() && digit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      size_t j = i_ + 1;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
      if (j < s_.size() && digit(s_[j])) {
        while (j < s_.size() && digit(s_[j])) ++j;
        i_ = j;
      }
    }
    double d = 0;
    auto r = std::from_chars(s_.data() + b, s_.data() + i_, d);
    if (r.ec != std::errc()) error(t.pos, "bad number");
    t.kind = Tok::Num;
    t.value = Value(d);
  }

  void dateLiteral(Token& t) {
    size_t e = s_.find('}', i_);
    if (e == std::string_view::npos) error(t.pos, "unterminated date");
    std::string_view body = s_.substr(i_ + 1, e - i_ - 1);
    i_ = e + 1;
    while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    t.kind = Tok::DateLit;
    if (body.empty() || body == "^" || body == "/" || body == "//" || body == "  /  /    ") {
      t.value = Value(Date{});
      return;
    }
    std::string_view timePart;
    if (size_t sp = body.find(' '); sp != std::string_view::npos) {
      timePart = body.substr(sp + 1);
      body = body.substr(0, sp);
      while (!timePart.empty() && timePart.front() == ' ') timePart.remove_prefix(1);
    }
    Date d;
    if (body.front() == '^') {
      // {^yyyy-mm-dd}: the unambiguous form; '/' and '.' separators are accepted too.
      int parts[3] = {0, 0, 0};
      int k = 0;
      size_t j = 1;
      bool ok = true;
      while (k < 3) {
        size_t b = j;
        while (j < body.size() && digit(body[j])) ++j;
        if (j == b || j - b > 4) { ok = false; break; }
        std::from_chars(body.data() + b, body.data() + j, parts[k]);
        ++k;
        if (k < 3) {
          if (j >= body.size() || (body[j] != '-' && body[j] != '/' && body[j] != '.')) { ok = false; break; }
          ++j;
        }
      }
      if (ok && j == body.size()) d = Date::fromYmd(parts[0], parts[1], parts[2]);
    } else if (auto dd = Date::fromDmy(body)) {
      d = *dd;
    }
    if (d.empty()) error(t.pos, "invalid date");
    if (timePart.empty()) {
      t.value = Value(d);
      return;
    }
    int hms[3] = {0, 0, 0};
    int k = 0;
    size_t j = 0;
    while (k < 3 && j < timePart.size()) {
      size_t b = j;
      while (j < timePart.size() && digit(timePart[j])) ++j;
      if (j == b || j - b > 2) error(t.pos, "invalid time");
      std::from_chars(timePart.data() + b, timePart.data() + j, hms[k++]);
      if (j < timePart.size()) {
        if (timePart[j] != ':') error(t.pos, "invalid time");
        ++j;
      }
    }
    if (j != timePart.size() || k < 2 || hms[0] > 23 || hms[1] > 59 || hms[2] > 59) error(t.pos, "invalid time");
    t.value = Value(DateTime{d.jd, (hms[0] * 3600 + hms[1] * 60 + hms[2]) * 1000});
  }

  // .T. .F. .Y. .N. .NULL. .AND. .OR. .NOT.
  void dotted(Token& t) {
    size_t e = s_.find('.', i_ + 1);
    std::string_view w = e == std::string_view::npos ? std::string_view() : s_.substr(i_ + 1, e - i_ - 1);
    if (iequals(w, "T") || iequals(w, "Y")) {
      t.kind = Tok::Logical;
      t.value = Value(true);
    } else if (iequals(w, "F") || iequals(w, "N")) {
      t.kind = Tok::Logical;
      t.value = Value(false);
    } else if (iequals(w, "NULL")) {
      t.kind = Tok::Null;
    } else if (iequals(w, "AND") || iequals(w, "OR") || iequals(w, "NOT")) {
      t.kind = Tok::Op;
      t.text = upperAscii(w);
    } else {
      error(t.pos, "unexpected '.'");
    }
    i_ = e + 1;
  }

  bool dottedOperatorAt(size_t j) const {
    for (std::string_view w : {".AND.", ".OR.", ".NOT."})
      if (j + w.size() <= s_.size() && iequals(s_.substr(j, w.size()), w)) return true;
    return false;
  }

  void name(Token& t) {
    size_t b = i_;
    while (i_ < s_.size() && nameChar(s_[i_])) ++i_;
    t.kind = Tok::Name;
    t.text = upperAscii(s_.substr(b, i_ - b));
    // alias.field and alias->field; a dotted operator right after a name is an operator.
    size_t j = i_;
    if (j + 1 < s_.size() && s_[j] == '.' && nameStart(s_[j + 1]) && !dottedOperatorAt(j)) {
      j += 1;
    } else if (j + 2 < s_.size() && s_[j] == '-' && s_[j + 1] == '>' && nameStart(s_[j + 2])) {
      j += 2;
    } else {
      return;
    }
    size_t nb = j;
    while (j < s_.size() && nameChar(s_[j])) ++j;
    t.alias = std::move(t.text);
    t.text = upperAscii(s_.substr(nb, j - nb));
    i_ = j;
  }

  void op(Token& t) {
    static const char* const ops[] = {"**", "==", "<>", "!=", "<=", ">=", "+", "-", "*", "/", "%", "^",
                                      "=",  "<",  ">",  "#",  "$",  "!",  "(", ")", ","};
    for (const char* o : ops) {
      std::string_view ov(o);
      if (s_.substr(i_, ov.size()) == ov) {
        i_ += ov.size();
        if (ov == "(") t.kind = Tok::LParen;
        else if (ov == ")") t.kind = Tok::RParen;
        else if (ov == ",") t.kind = Tok::Comma;
        else {
          t.kind = Tok::Op;
          t.text = ov == "!" ? "NOT" : ov == "^" ? "**" : ov == "!=" || ov == "#" ? "<>" : std::string(ov);
        }
        return;
      }
    }
    error(t.pos, std::string("unexpected '") + s_[i_] + "'");
  }

  std::string_view s_;
  const std::string& text_;
  size_t i_ = 0;
};

// ---------------------------------------------------------------- parser

class Parser {
 public:
  Parser(std::vector<Token> toks, const Lexer& lex) : t_(std::move(toks)), lex_(lex) {}

  Node parse() {
    if (t_[0].kind == Tok::End) lex_.error(1, "empty expression");
    Node n = orExpr();
    if (cur().kind != Tok::End) lex_.error(cur().pos, "unexpected " + describe(cur()));
    return n;
  }

 private:
  const Token& cur() const { return t_[k_]; }
  bool isOp(const char* o) const { return cur().kind == Tok::Op && cur().text == o; }

  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::End: return "end of expression";
      case Tok::Op: return "'" + t.text + "'";
      case Tok::RParen: return "')'";
      case Tok::LParen: return "'('";
      case Tok::Comma: return "','";
      case Tok::Name: return "name " + t.text;
      default: return "value";
    }
  }

  static Node binary(Op op, int pos, Node l, Node r) {
    Node n;
    n.op = op;
    n.pos = pos;
    n.kids.reserve(2);
    n.kids.push_back(std::move(l));
    n.kids.push_back(std::move(r));
    return n;
  }

  // Nesting is bounded so that a hostile filter cannot exhaust the stack.
  struct Depth {
    Parser& p;
    explicit Depth(Parser& parser) : p(parser) {
      if (++p.depth_ > 200) p.lex_.error(p.cur().pos, "expression nested too deeply");
    }
    ~Depth() { --p.depth_; }
  };

  Node orExpr() {
    Depth guard(*this);
    Node l = andExpr();
    while (isOp("OR")) {
      int p = cur().pos;
      ++k_;
      l = binary(Op::Or, p, std::move(l), andExpr());
    }
    return l;
  }

  Node andExpr() {
    Node l = notExpr();
    while (isOp("AND")) {
      int p = cur().pos;
      ++k_;
      l = binary(Op::And, p, std::move(l), notExpr());
    }
    return l;
  }

  Node notExpr() {
    if (isOp("NOT")) {
      Depth guard(*this);
      Node n;
      n.op = Op::Not;
      n.pos = cur().pos;
      ++k_;
      n.kids.push_back(notExpr());
      return n;
    }
    return comparison();
  }

  Node comparison() {
    Node l = additive();
    for (;;) {
      if (cur().kind != Tok::Op) return l;
      const std::string& o = cur().text;
      Op op;
      if (o == "=") op = Op::Eq;
      else if (o == "==") op = Op::ExactEq;
      else if (o == "<>") op = Op::Ne;
      else if (o == "<") op = Op::Lt;
      else if (o == ">") op = Op::Gt;
      else if (o == "<=") op = Op::Le;
      else if (o == ">=") op = Op::Ge;
      else if (o == "$") op = Op::Contains;
      else return l;
      int p = cur().pos;
      ++k_;
      l = binary(op, p, std::move(l), additive());
    }
  }

  Node additive() {
    Node l = multiplicative();
    while (isOp("+") || isOp("-")) {
      Op op = isOp("+") ? Op::Add : Op::Sub;
      int p = cur().pos;
      ++k_;
      l = binary(op, p, std::move(l), multiplicative());
    }
    return l;
  }

  Node multiplicative() {
    Node l = unary();
    while (isOp("*") || isOp("/") || isOp("%")) {
      Op op = isOp("*") ? Op::Mul : isOp("/") ? Op::Div : Op::Mod;
      int p = cur().pos;
      ++k_;
      l = binary(op, p, std::move(l), unary());
    }
    return l;
  }

  Node unary() {
    if (isOp("-") || isOp("+")) {
      Depth guard(*this);
      bool neg = isOp("-");
      int p = cur().pos;
      ++k_;
      Node operand = unary();
      if (!neg) return operand;
      if (operand.op == Op::Const && operand.value.type() == Type::Numeric) {
        operand.value = Value(-operand.value.num());
        operand.pos = p;
        return operand;
      }
      Node n;
      n.op = Op::Neg;
      n.pos = p;
      n.kids.push_back(std::move(operand));
      return n;
    }
    return power();
  }

  Node power() {
    Node l = primary();
    while (isOp("**")) {
      int p = cur().pos;
      ++k_;
      Node r;
      if (isOp("-") || isOp("+")) r = unary();
      else r = primary();
      l = binary(Op::Pow, p, std::move(l), std::move(r));
    }
    return l;
  }

  Node primary() {
    const Token& t = cur();
    Node n;
    n.pos = t.pos;
    switch (t.kind) {
      case Tok::Num:
      case Tok::Str:
      case Tok::DateLit:
      case Tok::Logical:
        n.value = t.value;
        ++k_;
        return n;
      case Tok::Null:
        ++k_;
        return n;
      case Tok::LParen: {
        ++k_;
        n = orExpr();
        expect(Tok::RParen, "')'");
        return n;
      }
      case Tok::Name: {
        ++k_;
        if (t.alias.empty() && cur().kind == Tok::LParen) return call(t);
        if (t.alias == "M") {
          n.op = Op::Var;
        } else if (t.alias.empty()) {
          n.op = Op::Field;
        } else {
          n.op = Op::AliasField;
          n.alias = t.alias;
        }
        n.name = t.text;
        return n;
      }
      default: lex_.error(t.pos, "expected a value, found " + describe(t));
    }
  }

  void expect(Tok kind, const char* what) {
    if (cur().kind != kind) lex_.error(cur().pos, std::string("expected ") + what + ", found " + describe(cur()));
    ++k_;
  }

  Node call(const Token& name) {
    Node n;
    n.pos = name.pos;
    n.name = name.text;
    ++k_;  // (
    if (cur().kind != Tok::RParen) {
      for (;;) {
        n.kids.push_back(orExpr());
        if (cur().kind != Tok::Comma) break;
        ++k_;
      }
    }
    expect(Tok::RParen, "',' or ')'");
    int argc = int(n.kids.size());
    const Function* fn = FunctionRegistry::builtins().find(n.name, &n.minArgs, &n.maxArgs);
    if (!fn) {
      n.op = Op::UserCall;
      return n;
    }
    if (argc < n.minArgs || argc > n.maxArgs)
      throw Error(kInvalidArgument, "wrong number of arguments to " + n.name + " (" + std::to_string(argc) +
                                        ") at position " + std::to_string(n.pos) + " in expression \"" +
                                        lexText() + "\"");
    n.op = n.name == "IIF" ? Op::Iif : Op::Call;
    n.fn = fn;
    specialize(n);
    return n;
  }

  const std::string& lexText() const { return lex_.text(); }

  static bool constNumber(const Node& n, int lo, int hi, int& out) {
    if (n.op != Op::Const || n.value.type() != Type::Numeric) return false;
    double d = std::trunc(n.value.num());
    if (d < lo || d > hi) return false;
    out = int(d);
    return true;
  }

  static void specialize(Node& n) {
    const FunctionRegistry& b = FunctionRegistry::builtins();
    if (n.fn == b.find("STR")) {
      if ((n.kids.size() < 2 || constNumber(n.kids[1], 0, 255, n.width)) &&
          (n.kids.size() < 3 || constNumber(n.kids[2], 0, 18, n.decimals)))
        n.op = Op::Str;
    } else if (n.fn == b.find("DTOS")) {
      n.op = Op::Dtos;
    } else if (n.fn == b.find("ALLTRIM") || n.fn == b.find("TRIM") || n.fn == b.find("RTRIM") ||
               n.fn == b.find("LTRIM")) {
      n.op = Op::Trim;
      n.trimLeft = n.fn == b.find("ALLTRIM") || n.fn == b.find("LTRIM");
      n.trimRight = n.fn != b.find("LTRIM");
    }
  }

  std::vector<Token> t_;
  const Lexer& lex_;
  size_t k_ = 0;
  int depth_ = 0;
};

// ---------------------------------------------------------------- evaluator

std::string& mutableStr(Value& v) {
  // The evaluator owns these values; str() hands out the stored text.
  return const_cast<std::string&>(v.str());
}

[[noreturn]] void mismatch(const Node& n, const char* op, const Value& a, const Value* b = nullptr) {
  std::string what = std::string("data type mismatch: ") + op + " of " + typeName(a.type());
  if (b) what += std::string(" and ") + typeName(b->type());
  fail(kDataTypeMismatch, n.pos, what);
}

const char* opName(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Pow: return "**";
    case Op::Eq: return "=";
    case Op::ExactEq: return "==";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
    case Op::Contains: return "$";
    case Op::And: return ".AND.";
    case Op::Or: return ".OR.";
    case Op::Not: return ".NOT.";
    case Op::Neg: return "-";
    default: return "?";
  }
}

bool asLogical(const Node& n, const Node& at, const Value& v) {
  if (v.type() != Type::Logical) mismatch(at, opName(n.op), v);
  return v.logical();
}

constexpr int kMsPerDay = 86400000;

// Julian days of 0001-01-01 and 9999-12-31: the dates a DBF can hold.
constexpr double kFirstJd = 1721426, kLastJd = 5373484;

Date addDays(const Node& n, Date d, double days) {
  if (d.empty()) return d;
  double jd = double(d.jd) + std::trunc(days);
  if (!(jd >= kFirstJd && jd <= kLastJd)) fail(kInvalidArgument, n.pos, "date out of range");
  return Date{int32_t(jd)};
}

DateTime addSeconds(const Node& n, DateTime t, double secs) {
  if (t.empty()) return t;
  double ms = double(t.jd) * kMsPerDay + t.ms + std::round(secs * 1000);
  if (!(ms >= kFirstJd * kMsPerDay && ms < (kLastJd + 1) * kMsPerDay)) fail(kInvalidArgument, n.pos, "date out of range");
  int64_t m = int64_t(ms);
  return DateTime{int32_t(m / kMsPerDay), int32_t(m % kMsPerDay)};
}

void ev(const Node& n, const EvalContext& ctx, Value& out);

void arith(const Node& n, const EvalContext& ctx, Value& out) {
  ev(n.kids[0], ctx, out);
  Value r;
  ev(n.kids[1], ctx, r);
  Type a = out.type(), b = r.type();
  if (a == Type::Null || b == Type::Null) {
    out = Value();
    return;
  }
  if (a == Type::Numeric && b == Type::Numeric) {
    double x = out.num(), y = r.num();
    switch (n.op) {
      case Op::Add: out = Value(x + y); return;
      case Op::Sub: out = Value(x - y); return;
      case Op::Mul: out = Value(x * y); return;
      case Op::Div:
        if (y == 0) fail(kInvalidArgument, n.pos, "division by zero");
        out = Value(x / y);
        return;
      case Op::Mod:
        if (y == 0) fail(kInvalidArgument, n.pos, "division by zero");
        // xBase: the result takes the sign of the divisor.
        out = Value(x - std::floor(x / y) * y);
        return;
      case Op::Pow: out = Value(std::pow(x, y)); return;
      default: break;
    }
  }
  if (a == Type::Character && b == Type::Character && (n.op == Op::Add || n.op == Op::Sub)) {
    std::string& s = mutableStr(out);
    if (n.op == Op::Add) {
      s += r.str();
    } else {
      // "-" moves the left text's trailing blanks to the end of the result.
      size_t keep = s.find_last_not_of(' ');
      keep = keep == std::string::npos ? 0 : keep + 1;
      size_t blanks = s.size() - keep;
      s.resize(keep);
      s += r.str();
      s.append(blanks, ' ');
    }
    return;
  }
  if (n.op == Op::Add) {
    if (a == Type::Date && b == Type::Numeric) {
      Date d = out.date();
      out = Value(addDays(n, d, r.num()));
      return;
    }
    if (a == Type::Numeric && b == Type::Date) {
      Date d = r.date();
      out = Value(addDays(n, d, out.num()));
      return;
    }
    if (a == Type::DateTime && b == Type::Numeric) {
      DateTime t = out.dateTime();
      out = Value(addSeconds(n, t, r.num()));
      return;
    }
    if (a == Type::Numeric && b == Type::DateTime) {
      DateTime t = r.dateTime();
      out = Value(addSeconds(n, t, out.num()));
      return;
    }
  }
  if (n.op == Op::Sub) {
    if (a == Type::Date && b == Type::Numeric) {
      Date d = out.date();
      out = Value(addDays(n, d, -r.num()));
      return;
    }
    if (a == Type::Date && b == Type::Date) {
      Date x = out.date(), y = r.date();
      out = Value(x.empty() || y.empty() ? 0.0 : double(x.jd - y.jd));
      return;
    }
    if (a == Type::DateTime && b == Type::Numeric) {
      DateTime t = out.dateTime();
      out = Value(addSeconds(n, t, -r.num()));
      return;
    }
    if (a == Type::DateTime && b == Type::DateTime) {
      DateTime x = out.dateTime(), y = r.dateTime();
      double secs = x.empty() || y.empty()
                        ? 0.0
                        : (double(x.jd - y.jd) * kMsPerDay + double(x.ms - y.ms)) / 1000.0;
      out = Value(secs);
      return;
    }
  }
  mismatch(n, opName(n.op), out, &r);
}

void compare(const Node& n, const EvalContext& ctx, Value& out) {
  ev(n.kids[0], ctx, out);
  Value r;
  ev(n.kids[1], ctx, r);
  if (out.isNull() || r.isNull()) {
    out = Value();
    return;
  }
  bool res;
  if (n.op == Op::Contains) {
    if (out.type() != Type::Character || r.type() != Type::Character) mismatch(n, "$", out, &r);
    const std::string& needle = out.str();
    res = !needle.empty() && r.str().find(needle) != std::string::npos;
  } else {
    int c;
    try {
      c = compareValues(out, r, n.op == Op::ExactEq);
    } catch (const Error&) {
      mismatch(n, opName(n.op), out, &r);
    }
    switch (n.op) {
      case Op::Eq:
      case Op::ExactEq: res = c == 0; break;
      case Op::Ne: res = c != 0; break;
      case Op::Lt: res = c < 0; break;
      case Op::Gt: res = c > 0; break;
      case Op::Le: res = c <= 0; break;
      default: res = c >= 0; break;
    }
  }
  out = Value(res);
}

void callFn(const Node& n, const Function& fn, const EvalContext& ctx, Value& out) {
  size_t argc = n.kids.size();
  Value small[4];
  std::vector<Value> big;
  Value* args = small;
  if (argc > 4) {
    big.resize(argc);
    args = big.data();
  }
  for (size_t i = 0; i < argc; ++i) ev(n.kids[i], ctx, args[i]);
  try {
    out = fn(std::span<const Value>(args, argc), ctx);
  } catch (const LocatedError&) {
    throw;
  } catch (const Error& e) {
    fail(e.code(), n.pos, std::string(e.what()));
  }
}

void ev(const Node& n, const EvalContext& ctx, Value& out) {
  switch (n.op) {
    case Op::Const: out = n.value; return;
    case Op::Field:
      if (ctx.field({}, n.name, out)) return;
      if (ctx.variable(n.name, out)) return;
      fail(kVariableNotFound, n.pos, "variable '" + n.name + "' not found");
    case Op::AliasField:
      if (ctx.field(n.alias, n.name, out)) return;
      fail(kVariableNotFound, n.pos, "variable '" + n.alias + "." + n.name + "' not found");
    case Op::Var:
      if (ctx.variable(n.name, out)) return;
      fail(kVariableNotFound, n.pos, "variable 'm." + n.name + "' not found");
    case Op::Call: callFn(n, *n.fn, ctx, out); return;
    case Op::UserCall: {
      const FunctionRegistry* reg = ctx.functions();
      int mn = 0, mx = 0;
      const Function* fn = reg ? reg->find(n.name, &mn, &mx) : nullptr;
      if (!fn) fail(kUnknownFunction, n.pos, "unknown function " + n.name + "()");
      int argc = int(n.kids.size());
      if (argc < mn || argc > mx)
        fail(kInvalidArgument, n.pos, "wrong number of arguments to " + n.name + " (" + std::to_string(argc) + ")");
      callFn(n, *fn, ctx, out);
      return;
    }
    case Op::Str:
      ev(n.kids[0], ctx, out);
      if (out.type() != Type::Numeric) break;
      out = Value(detail::strOf(out.num(), n.width, n.decimals));
      return;
    case Op::Dtos:
      ev(n.kids[0], ctx, out);
      if (out.type() != Type::Date) break;
      out = Value(detail::dtos(out.date()));
      return;
    case Op::Trim: {
      ev(n.kids[0], ctx, out);
      if (out.type() != Type::Character) break;
      // In place, through the same helpers the registered functions use.
      std::string& s = mutableStr(out);
      std::string_view v = s;
      if (n.trimRight) v = detail::trimRight(v);
      if (n.trimLeft) v = detail::trimLeft(v);
      const size_t from = size_t(v.data() - s.data());
      s.erase(from + v.size());
      s.erase(0, from);
      return;
    }
    case Op::Iif: {
      ev(n.kids[0], ctx, out);
      if (out.type() != Type::Logical && !out.isNull())
        fail(kDataTypeMismatch, n.pos, std::string("data type mismatch: IIF condition is ") + typeName(out.type()));
      bool c = !out.isNull() && out.logical();
      ev(n.kids[c ? 1 : 2], ctx, out);
      return;
    }
    case Op::Neg:
      ev(n.kids[0], ctx, out);
      if (out.isNull()) return;
      if (out.type() != Type::Numeric) mismatch(n, "-", out);
      out = Value(-out.num());
      return;
    case Op::Not:
      ev(n.kids[0], ctx, out);
      if (out.isNull()) return;
      out = Value(!asLogical(n, n, out));
      return;
    case Op::And:
    case Op::Or: {
      // Short-circuit, as xBase does; .NULL. is unknown (three-valued).
      bool isAnd = n.op == Op::And;
      ev(n.kids[0], ctx, out);
      bool leftNull = out.isNull();
      if (!leftNull && asLogical(n, n, out) != isAnd) return;
      ev(n.kids[1], ctx, out);
      if (out.isNull()) return;
      bool r = asLogical(n, n, out);
      if (r != isAnd) return;  // decides alone
      if (leftNull) out = Value();
      return;
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::Pow: arith(n, ctx, out); return;
    default: compare(n, ctx, out); return;
  }
  // A specialised call met an argument it does not handle: the general path decides.
  callFn(n, *n.fn, ctx, out);
}

void collectNames(const Node& n, std::vector<std::string>& out) {
  if ((n.op == Op::Field || n.op == Op::AliasField) &&
      std::find(out.begin(), out.end(), n.name) == out.end())
    out.push_back(n.name);
  for (const Node& k : n.kids) collectNames(k, out);
}

}  // namespace

// ---------------------------------------------------------------- Expression

Expression Expression::parse(std::string_view text) {
  Expression e;
  auto t = std::make_shared<std::string>(text);
  Lexer lex(*t, *t);
  Parser p(lex.run(), lex);
  e.root_ = std::make_shared<const Node>(p.parse());
  e.text_ = std::move(t);
  return e;
}

void Expression::eval(const EvalContext& ctx, Value& out) const {
  if (!root_) throw Error(kSyntaxError, "syntax error: empty expression");
  try {
    ev(*root_, ctx, out);
  } catch (const Error& e) {
    throw Error(e.code(), std::string(e.what()) + " in expression \"" + *text_ + "\"");
  }
}

Value Expression::eval(const EvalContext& ctx) const {
  Value v;
  eval(ctx, v);
  return v;
}

const std::string& Expression::text() const {
  static const std::string empty;
  return text_ ? *text_ : empty;
}

std::vector<std::string> Expression::names() const {
  std::vector<std::string> out;
  if (root_) collectNames(*root_, out);
  return out;
}

}  // namespace xbase
