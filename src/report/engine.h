#pragma once
// The report engine: a layout run over a data source becomes a Document, a
// list of pages of placed texts, lines and boxes, which output.h paints.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/datasource.h"
#include "report/layout.h"
#include "xbase/expr.h"

namespace report {

// Positions in millimetres from the top left corner of the paper.
struct PlacedText {
  double x, y, w, h;
  std::string text;
  FontSpec font;
  Align align;
};

struct PlacedLine {
  double x1, y1, x2, y2, pen;
};

struct PlacedBox {
  double x, y, w, h, pen;
};

struct Page {
  std::vector<PlacedText> texts;
  std::vector<PlacedLine> lines;
  std::vector<PlacedBox> boxes;
};

struct Document {
  std::string name;  // the layout's
  PageSetup page;
  std::vector<Page> pages;
};

// Named values a layout reads beside the columns; names without regard to case.
using Variables = std::map<std::string, xbase::Value>;

struct RunInput {
  Variables header;   // the window's report variables (vr_desde, vr_hasta ...)
  Variables globals;  // the program globals (empresa_, usuario ...)
  // The shared procedures callable from layouts; nullptr: built-ins only.
  const xbase::FunctionRegistry* functions = nullptr;
};

// A report laid out a slice at a time, so that a window shows its first pages
// while the rest are made. A quick first pass counts the pages (_PAGECOUNT),
// then each page is laid out and kept packed (some 30 bytes a text), so even
// a report of 15,000 pages stays within a few hundred megabytes. The source
// and the function registry must outlive the job; the job reads the source
// only inside advance().
class Job {
 public:
  Job(Layout layout, DataSource& source, RunInput input);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  const std::string& name() const;
  const PageSetup& page() const;

  // Works until the deadline passes (at least one row) or the report is
  // finished; true when it is. Throws xbase::Error as run() does; the job is
  // finished after that, with the pages made so far.
  bool advance(std::chrono::steady_clock::time_point until);
  // Lays out every page that is left.
  void finish();
  bool done() const;
  // The number of pages, known once the counting pass is over; 0 before.
  int pageCount() const;
  size_t pagesReady() const;
  // Page i (< pagesReady()) not yet dropped.
  Page page(size_t i) const;
  // Drops the pages before i, for outputs that take each page once.
  void release(size_t i);
  // Every page, laid out to the end, as one document.
  Document document();

  struct State;

 private:
  std::unique_ptr<State> s_;
};

// Lays the rows of source out as the layout says; header variables hide
// globals of the same name. Variables _PAGENO and _PAGECOUNT give the page
// number and the number of pages. Throws xbase::Error naming the layout file
// and line of an item whose expression fails.
Document run(const Layout& layout, DataSource& source, const RunInput& input);

// The named layout of a layouts folder (found without regard to case), read
// and run: what a window does when it prints.
Document run(const std::filesystem::path& layouts, std::string_view name, DataSource& source, const RunInput& input);

// A value as layouts print it when no mask is given: dates dd/mm/yyyy,
// date-times with the 12-hour time, whole numbers without decimals, others
// with two, logicals .T./.F., texts without trailing blanks.
std::string display(const xbase::Value& v);

}  // namespace report
