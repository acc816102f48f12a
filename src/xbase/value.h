#pragma once
// Typed values of the table engine, the expression evaluator and the query layer.
// Text is UTF-8 in memory; the code page of a table applies only on disk.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <new>

namespace xbase {

// A calendar date as its Julian day number; 0 is the empty date.
struct Date {
  int32_t jd = 0;

  static Date fromYmd(int y, int m, int d);  // invalid dates give the empty date
  bool empty() const { return jd == 0; }
  void ymd(int& y, int& m, int& d) const;    // 0/0/0 when empty
  std::string dtos() const;                  // "YYYYMMDD", 8 blanks when empty
  static Date fromDtos(std::string_view s);  // inverse of dtos; blanks or junk -> empty
  std::string dmy() const;                   // "dd/mm/yyyy", 10 blanks when empty
  static std::optional<Date> fromDmy(std::string_view s);  // "d/m/yyyy"; nullopt if invalid
  auto operator<=>(const Date&) const = default;
};

// A date-time: Julian day and milliseconds since midnight; jd 0 is empty.
struct DateTime {
  int32_t jd = 0;
  int32_t ms = 0;
  bool empty() const { return jd == 0; }
  auto operator<=>(const DateTime&) const = default;
};

enum class Type { Null, Character, Numeric, Date, DateTime, Logical };

class Value {
 public:
  Value() noexcept : d_(0) {}  // Null
  Value(std::string s) noexcept : t_(Type::Character) { new (&s_) std::string(std::move(s)); }
  Value(std::string_view s) {
    new (&s_) std::string(s);
    t_ = Type::Character;
  }
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(double d) noexcept : t_(Type::Numeric), d_(d) {}
  Value(int i) noexcept : Value(static_cast<double>(i)) {}
  Value(int64_t i) noexcept : Value(static_cast<double>(i)) {}
  Value(Date d) noexcept : t_(Type::Date), date_(d) {}
  Value(DateTime t) noexcept : t_(Type::DateTime), dateTime_(t) {}
  Value(bool b) noexcept : t_(Type::Logical), b_(b) {}
  // Text of n <= 15 bytes at p, where 15 bytes can be read: copied as one
  // piece of fixed length, which needs no call.
  static Value shortText(const char* p, size_t n) {
    Value v;
    new (&v.s_) std::string(p, 15);
    v.t_ = Type::Character;
    v.s_.erase(n);
    return v;
  }

  Value(const Value& o) { copyFrom(o); }
  Value(Value&& o) noexcept { moveFrom(std::move(o)); }
  Value& operator=(const Value& o) {
    if (this != &o) {
      if (t_ == Type::Character && o.t_ == Type::Character) {
        s_ = o.s_;
      } else {
        Value copy(o);
        reset();
        moveFrom(std::move(copy));
      }
    }
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      if (t_ == Type::Character && o.t_ == Type::Character) {
        s_ = std::move(o.s_);
      } else {
        reset();
        moveFrom(std::move(o));
      }
    }
    return *this;
  }
  // Only text needs its destructor run: the rest goes with no call or jump.
  ~Value() { reset(); }

  Type type() const { return t_; }
  bool isNull() const { return t_ == Type::Null; }

  // Typed access; throws Error(kDataTypeMismatch) on the wrong type.
  const std::string& str() const {
    if (t_ == Type::Character) return s_;
    wrongType("character");
  }
  double num() const {
    if (t_ == Type::Numeric) return d_;
    wrongType("numeric");
  }
  Date date() const;
  DateTime dateTime() const;
  bool logical() const;

  // The empty value of a type: "" / 0 / empty date / false.
  static Value emptyOf(Type t);
  // True for "", blank text, 0, an empty date, false and Null (xBase EMPTY()).
  bool isEmpty() const;

  // Readable form for messages and tools: dates dd/mm/yyyy, logicals .T./.F.
  std::string toString() const;

  // Same type and equal value (numbers compare as doubles do).
  bool operator==(const Value& o) const;

 private:
  [[noreturn, gnu::noinline]] void wrongType(const char* want) const;
  void reset() noexcept {
    if (t_ == Type::Character) s_.~basic_string();
    t_ = Type::Null;
  }
  void copyFrom(const Value& o) {
    if (o.t_ == Type::Character)
      new (&s_) std::string(o.s_);
    else
      std::memcpy(static_cast<void*>(&d_), &o.d_, sizeof d_);  // every other kind fits in 8 bytes
    t_ = o.t_;
  }
  void moveFrom(Value&& o) noexcept {
    if (o.t_ == Type::Character)
      new (&s_) std::string(std::move(o.s_));
    else
      std::memcpy(static_cast<void*>(&d_), &o.d_, sizeof d_);  // every other kind fits in 8 bytes
    t_ = o.t_;
  }

  // Not a std::variant: its destructor visits every alternative through a
  // table even when the value is a number, and rows are read field by field.
  Type t_ = Type::Null;
  union {
    std::string s_;
    double d_;
    Date date_;
    DateTime dateTime_;
    bool b_;
  };
  static_assert(sizeof(Date) <= sizeof(double) && sizeof(DateTime) <= sizeof(double));
};

const char* typeName(Type t);

}  // namespace xbase
