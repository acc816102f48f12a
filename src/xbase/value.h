#pragma once
// Typed values of the table engine, the expression evaluator and the query layer.
// Text is UTF-8 in memory; the code page of a table applies only on disk.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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
  Value() = default;  // Null
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::in_place_type<std::string>, s) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(double d) : v_(d) {}
  Value(int i) : v_(static_cast<double>(i)) {}
  Value(int64_t i) : v_(static_cast<double>(i)) {}
  Value(Date d) : v_(d) {}
  Value(DateTime t) : v_(t) {}
  Value(bool b) : v_(b) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }

  // Typed access; throws Error(kDataTypeMismatch) on the wrong type.
  const std::string& str() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    wrongType("character");
  }
  double num() const {
    if (auto p = std::get_if<double>(&v_)) return *p;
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

  bool operator==(const Value& o) const = default;

 private:
  [[noreturn, gnu::noinline]] void wrongType(const char* want) const;
  std::variant<std::monostate, std::string, double, Date, DateTime, bool> v_;
};

const char* typeName(Type t);

}  // namespace xbase
