#pragma once
// Pieces every text printout composes with. Texts are UTF-8 and widths count
// characters, as the printer sees one byte for each.
#include <cstddef>
#include <functional>
#include <string>

#include "textprint/textprint.h"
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

// Rows of a page of the six-line forms (the vouchers and the return slips),
// counted from the page's first row.
struct FormRows {
  int firstLine;  // the first product line
  int blank;      // the empty item that ends the lines on the last page
  int signatures;
  int marks;      // the control marks, two rows below the signatures
  int page;       // the rows of a page: the next page starts there
};

// The pages of a six-line form: a header on each page, at most six lines,
// the signatures and the control marks closing each page.
class FormPages {
 public:
  using Header = std::function<void(int top, int page)>;
  FormPages(PrintGrid& g, const FormRows& rows, std::string signatures, Header header);
  // The row of the next line; a full page is closed and the next begun first,
  // even for a line that then prints nothing.
  int lineRow();
  // The line at lineRow() took its row.
  void took() { ++onPage_; }
  int top() const { return top_; }
  // Closes the last page: the empty item, the signatures, the marks, normal width.
  void finish();

 private:
  PrintGrid& g_;
  FormRows rows_;
  std::string signatures_;
  Header header_;
  int top_ = 0, page_ = 0, onPage_ = 0;
};

}  // namespace textprint
