#pragma once
// Pieces every text printout composes with. Texts are UTF-8 and widths count
// characters, as the printer sees one byte for each.
#include <cstddef>
#include <string>

#include "xbase/value.h"

namespace textprint {

// The printer's width controls.
constexpr char kNormal = 18;
constexpr char kCondensed = 15;

size_t chars(const std::string& s);
// The first n characters.
std::string left(const std::string& s, size_t n);
// The text as a field of width n holds it: cut or filled with blanks.
std::string fit(const std::string& s, size_t n);
// Without the blanks at either end.
std::string trim(const std::string& s);
// Right-aligned in 12 positions: "9,999,999.99".
std::string quantity(double v);
// Two digits, zero-filled: "05".
std::string twoDigits(int n);
// "Pag." and the page number in two positions.
std::string pageNumber(int page);
// "dd/mm/yyyy hh:mm:ss AM", 22 characters, the hour on the 12-hour dial.
std::string dateTimeText(xbase::DateTime t);
// The control marks under a form's signatures: Control-2 at column 56 on a
// page break, 46 on the last page.
std::string controlMarks(int control2Col);

}  // namespace textprint
