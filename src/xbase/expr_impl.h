#pragma once
// Private to the expression module: text helpers shared by the evaluator and
// the built-in functions.
#include <cstddef>
#include <string>
#include <string_view>

#include "xbase/expr.h"

namespace xbase::detail {

// Characters of a UTF-8 text (a DBF text is single-byte on disk, so users count characters).
size_t utf8Length(std::string_view s);
// Byte offset of character n (the size when the text is shorter).
size_t utf8Offset(std::string_view s, size_t n);

std::string upper(std::string_view s);
std::string lower(std::string_view s);

// Half away from zero, as xBase rounds; tolerant of binary fractions like 1.005.
double roundHalfAway(double v, int decimals);
// STR(n, width, decimals): right-aligned, fewer decimals when they do not fit,
// asterisks when the integer part does not.
std::string strOf(double n, int width, int decimals);
// Without the blanks on the left or the right (a view into the same text).
std::string_view trimLeft(std::string_view s);
std::string_view trimRight(std::string_view s);
// DTOS() of a date: "YYYYMMDD", blanks when empty.
std::string dtos(Date d);
// A value as text without padding (PADL of a number, TRANSFORM without a mask).
std::string textOf(const Value& v);

void addBuiltins(FunctionRegistry& r);

}  // namespace xbase::detail
