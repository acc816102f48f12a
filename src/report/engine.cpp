#include "report/engine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "xbase/error.h"

namespace report {

namespace {

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The row's columns, the header variables over the globals, and the page
// numbers, as expressions see them.
class RowContext : public xbase::EvalContext {
 public:
  RowContext(DataSource& src, const RunInput& in) : src_(src), functions_(in.functions) {
    for (auto& [k, v] : in.globals) vars_[upper(k)] = v;
    for (auto& [k, v] : in.header) vars_[upper(k)] = v;
    for (size_t i = 0; i < src.columnCount(); ++i) columns_.emplace(upper(src.columnName(i)), i);
    alias_ = upper(src.alias());
  }

  bool field(std::string_view alias, std::string_view name, xbase::Value& out) const override {
    if (!alias.empty() && upper(alias) != alias_) return false;
    auto it = columns_.find(upper(name));
    if (it == columns_.end()) return false;
    // With no row at all the columns still exist, empty.
    out = src_.rowCount() ? src_.value(it->second) : xbase::Value();
    return true;
  }

  bool variable(std::string_view name, xbase::Value& out) const override {
    std::string n = upper(name);
    if (n == "_PAGENO") return out = xbase::Value(pageNo), true;
    if (n == "_PAGECOUNT") return out = xbase::Value(pageCount), true;
    auto it = vars_.find(n);
    if (it == vars_.end()) return false;
    out = it->second;
    return true;
  }

  uint32_t recno(std::string_view alias) const override {
    if ((!alias.empty() && upper(alias) != alias_) || !src_.rowCount()) return 0;
    return static_cast<uint32_t>(src_.currentRow() + 1);
  }

  const xbase::FunctionRegistry* functions() const override { return functions_; }

  int pageNo = 0;
  int pageCount = 0;

 private:
  DataSource& src_;
  const xbase::FunctionRegistry* functions_;
  std::unordered_map<std::string, size_t> columns_;
  std::unordered_map<std::string, xbase::Value> vars_;
  std::string alias_;
};

struct Accumulator {
  double sum = 0;
  long count = 0;
};

// Pages as the job keeps them: positions in micrometres, one text buffer a
// page, fonts and text boxes by number.
int32_t um(double mm) { return int32_t(std::lround(mm * 1000)); }
double mm(int32_t um) { return um / 1000.0; }

// A text's box, font and alignment come from its item, so pages share them.
struct Shape {
  int32_t x, w, h;
  uint8_t font, align;
  bool operator==(const Shape&) const = default;
};
struct ShapeHash {
  size_t operator()(const Shape& k) const {
    return std::hash<uint64_t>()((uint64_t(uint32_t(k.x)) << 32 | uint32_t(k.w)) ^ (uint64_t(uint32_t(k.h)) << 16) ^
                                 (k.font << 8 | k.align));
  }
};

struct PackedText {
  int32_t y;
  uint32_t at;
  uint16_t len;
  uint16_t shape;
};
struct PackedLine {
  int32_t x1, y1, x2, y2, pen;
};
struct PackedPage {
  std::vector<PackedText> texts;
  std::vector<PackedLine> lines;  // lines, then boxes from boxesAt as x, y, w, h, pen
  size_t boxesAt = 0;
  std::string chars;
};

class PageStore {
 public:
  void add(const Page& p) {
    PackedPage& k = pages_.emplace_back();
    k.texts.reserve(p.texts.size());
    size_t chars = 0;
    for (const PlacedText& t : p.texts) chars += std::min<size_t>(t.text.size(), 0xffff);
    k.chars.reserve(chars);
    for (const PlacedText& t : p.texts) {
      const size_t len = std::min<size_t>(t.text.size(), 0xffff);
      k.texts.push_back({um(t.y), uint32_t(k.chars.size()), uint16_t(len),
                         shape({um(t.x), um(t.w), um(t.h), font(t.font), uint8_t(t.align)})});
      k.chars.append(t.text, 0, len);
    }
    k.lines.reserve(p.lines.size() + p.boxes.size());
    for (const PlacedLine& l : p.lines) k.lines.push_back({um(l.x1), um(l.y1), um(l.x2), um(l.y2), um(l.pen)});
    k.boxesAt = k.lines.size();
    for (const PlacedBox& b : p.boxes) k.lines.push_back({um(b.x), um(b.y), um(b.w), um(b.h), um(b.pen)});
  }

  size_t size() const { return base_ + pages_.size(); }

  Page page(size_t i) const {
    if (i < base_ || i >= size())
      throw xbase::Error(xbase::kInvalidArgument, "página " + std::to_string(i + 1) + " fuera del reporte");
    const PackedPage& k = pages_[i - base_];
    Page p;
    p.texts.reserve(k.texts.size());
    for (const PackedText& t : k.texts) {
      const Shape& b = shapes_[t.shape];
      p.texts.push_back({mm(b.x), mm(t.y), mm(b.w), mm(b.h), k.chars.substr(t.at, t.len), fonts_[b.font], Align(b.align)});
    }
    for (size_t j = 0; j < k.lines.size(); ++j) {
      const PackedLine& l = k.lines[j];
      if (j < k.boxesAt) p.lines.push_back({mm(l.x1), mm(l.y1), mm(l.x2), mm(l.y2), mm(l.pen)});
      else p.boxes.push_back({mm(l.x1), mm(l.y1), mm(l.x2), mm(l.y2), mm(l.pen)});
    }
    return p;
  }

  void release(size_t i) {
    while (base_ < i && !pages_.empty()) {
      pages_.pop_front();
      ++base_;
    }
  }

 private:
  uint8_t font(const FontSpec& f) {
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i] == f) return uint8_t(i);
    if (fonts_.size() == 256) throw xbase::Error(xbase::kInvalidArgument, "demasiados tipos de letra en el reporte");
    fonts_.push_back(f);
    return uint8_t(fonts_.size() - 1);
  }

  uint16_t shape(const Shape& b) {
    auto [it, added] = shapeIndex_.try_emplace(b, shapes_.size());
    if (added) {
      if (shapes_.size() > 0xffff) throw xbase::Error(xbase::kInvalidArgument, "demasiados campos en el reporte");
      shapes_.push_back(b);
    }
    return uint16_t(it->second);
  }

  std::deque<PackedPage> pages_;
  size_t base_ = 0;  // pages dropped from the front
  std::vector<FontSpec> fonts_;
  std::vector<Shape> shapes_;
  std::unordered_map<Shape, size_t, ShapeHash> shapeIndex_;
};

// One pass over the rows, a row at a time. Counting, it only follows the
// bands' heights and the group keys, which decide every page break; band
// heights are fixed, so both passes break at the same rows.
class Runner {
 public:
  Runner(const Layout& layout, DataSource& src, const RunInput& in, int pageCount, PageStore* out)
      : layout_(layout), src_(src), ctx_(src, in), out_(out) {
    ctx_.pageCount = pageCount;
    const PageSetup& p = layout.page;
    const Band* footer = layout.band(BandKind::PageFooter);
    footerTop_ = p.height() - p.bottom - (footer ? footer->height : 0);
    if (out_)
      for (const Band& b : layout.bands)
        for (const Item& it : b.items)
          if (it.total != Total::None) totals_.emplace(&it, Accumulator{});
    detail_ = layout_.band(BandKind::Detail);
    prev_.resize(layout.groups.size());
    keys_.resize(layout.groups.size());
  }

  int pages() const { return pages_; }
  bool done() const { return done_; }

  // One step: the start, one row, or the end. False once done.
  bool step() {
    if (done_) return false;
    if (!started_) {
      started_ = true;
      startPage();
      if (const Band* title = layout_.band(BandKind::Title)) {
        place(*title);
        if (title->newPage) breakPage();
      }
      return true;
    }
    if (row_ < src_.rowCount()) {
      stepRow(row_++);
      return true;
    }
    if (src_.rowCount()) footers(0);
    if (const Band* summary = layout_.band(BandKind::Summary)) {
      if (summary->newPage && bodyUsed_) breakPage();
      room(summary->height);
      place(*summary);
    }
    endPage();
    done_ = true;
    return false;
  }

 private:
  void stepRow(size_t r) {
    const size_t groups = layout_.groups.size();
    src_.moveTo(r);
    for (size_t g = 0; g < groups; ++g) keys_[g] = eval(layout_.groups[g].expr, layout_.file, layout_.groups[g].line);
    size_t changed = 0;
    if (r > 0) {
      while (changed < groups && xbase::compareValues(keys_[changed], prev_[changed], true) == 0) ++changed;
      if (changed < groups) {
        // Footers speak of the group that ends, so they see its last row.
        src_.moveTo(r - 1);
        footers(changed);
        src_.moveTo(r);
      }
    }
    if (r == 0 || changed < groups) {
      for (size_t g = changed; g < groups; ++g) {
        for (auto& [item, acc] : totals_)
          if (item->reset.kind == Reset::Group && item->reset.group >= g) acc = {};
        if (const Band* h = layout_.band(BandKind::GroupHeader, g)) {
          if (h->newPage && bodyUsed_) breakPage();
          double whole = 0;
          if (h->keep && bodyUsed_ && (whole = groupHeight(r, g)) <= footerTop_ - bodyTop_ + 1e-6)
            room(whole);
          else
            room(h->height + (detail_ ? detail_->height : 0));
          place(*h);
        }
      }
    }
    std::swap(prev_, keys_);
    if (detail_) room(detail_->height);
    if (out_) accumulate();
    if (detail_) place(*detail_);
  }

  xbase::Value eval(const xbase::Expression& e, const std::string& file, int line) {
    try {
      return e.eval(ctx_);
    } catch (const xbase::Error& err) {
      throw xbase::Error(err.code(), file + ":" + std::to_string(line) + ": " + err.what());
    }
  }

  // The height of the group of level g that starts at row r, from its header
  // down to its footer, inner groups included. Leaves the source on row r.
  double groupHeight(size_t r, size_t g) {
    const size_t groups = layout_.groups.size();
    auto height = [&](BandKind kind, size_t i = 0) {
      const Band* b = layout_.band(kind, i);
      return b ? b->height : 0.0;
    };
    auto keysAt = [&](size_t row) {
      src_.moveTo(row);
      std::vector<xbase::Value> k(groups);
      for (size_t i = 0; i < groups; ++i) k[i] = eval(layout_.groups[i].expr, layout_.file, layout_.groups[i].line);
      return k;
    };
    double total = 0;
    for (size_t i = g; i < groups; ++i) total += height(BandKind::GroupHeader, i) + height(BandKind::GroupFooter, i);
    std::vector<xbase::Value> prev = keysAt(r);
    for (size_t row = r; row < src_.rowCount(); ++row) {
      if (row > r) {
        std::vector<xbase::Value> keys = keysAt(row);
        size_t changed = 0;
        while (changed < groups && xbase::compareValues(keys[changed], prev[changed], true) == 0) ++changed;
        if (changed <= g) break;
        for (size_t i = changed; i < groups; ++i)
          total += height(BandKind::GroupHeader, i) + height(BandKind::GroupFooter, i);
        prev = std::move(keys);
      }
      total += height(BandKind::Detail);
      // Only whether it fits on an empty page matters.
      if (total > footerTop_ - bodyTop_ + 1e-6) break;
    }
    src_.moveTo(r);
    return total;
  }

  void footers(size_t outermost) {
    for (size_t g = layout_.groups.size(); g-- > outermost;)
      if (const Band* f = layout_.band(BandKind::GroupFooter, g)) {
        room(f->height);
        place(*f);
      }
  }

  void accumulate() {
    for (auto& [item, acc] : totals_) {
      if (item->total == Total::Count) {
        if (!item->expr || !eval(*item->expr, layout_.file, item->line).isEmpty()) ++acc.count;
        continue;
      }
      xbase::Value v = eval(*item->expr, layout_.file, item->line);
      if (v.isNull()) continue;
      if (v.type() != xbase::Type::Numeric)
        throw xbase::Error(xbase::kDataTypeMismatch, layout_.file + ":" + std::to_string(item->line) +
                                                         ": la suma necesita un número, no " + typeName(v.type()));
      acc.sum += v.num();
      ++acc.count;
    }
  }

  void startPage() {
    ++pages_;
    page_ = Page{};
    ctx_.pageNo = pages_;
    y_ = layout_.page.top;
    bodyUsed_ = false;
    for (auto& [item, acc] : totals_)
      if (item->reset.kind == Reset::Page) acc = {};
    if (const Band* h = layout_.band(BandKind::PageHeader)) place(*h, false);
    if (const Band* h = layout_.band(BandKind::ColumnHeader)) place(*h, false);
    bodyTop_ = y_;
  }

  void endPage() {
    if (const Band* f = layout_.band(BandKind::PageFooter)) {
      y_ = footerTop_;
      place(*f, false);
    }
    if (out_) out_->add(page_);
  }

  void breakPage() {
    endPage();
    startPage();
  }

  // Starts a new page unless height fits above the page footer.
  void room(double height) {
    if (bodyUsed_ && y_ + height > footerTop_ + 1e-6) breakPage();
  }

  void place(const Band& band, bool body = true) {
    if (out_) placeItems(band);
    y_ += band.height;
    if (body) bodyUsed_ = true;
  }

  void placeItems(const Band& band) {
    Page& page = page_;
    const double x0 = layout_.page.left, y0 = y_;
    for (const Item& it : band.items) {
      switch (it.kind) {
        case ItemKind::Line:
          page.lines.push_back({x0 + it.x, y0 + it.y, x0 + it.x + it.w, y0 + it.y + it.h, it.penWidth});
          break;
        case ItemKind::Box:
          page.boxes.push_back({x0 + it.x, y0 + it.y, it.w, it.h, it.penWidth});
          break;
        case ItemKind::Text:
          page.texts.push_back({x0 + it.x, y0 + it.y, it.w, it.h, it.text, it.font, it.align});
          break;
        case ItemKind::Field: {
          xbase::Value v;
          if (it.total == Total::Sum) v = xbase::Value(totals_.at(&it).sum);
          else if (it.total == Total::Count) v = xbase::Value(static_cast<double>(totals_.at(&it).count));
          else v = eval(*it.expr, layout_.file, it.line);
          std::string s;
          try {
            s = it.mask.empty() ? display(v) : xbase::transform(v, it.mask);
          } catch (const xbase::Error& err) {
            throw xbase::Error(err.code(), layout_.file + ":" + std::to_string(it.line) + ": " + err.what());
          }
          // A mask pads numbers for fixed-width print; here alignment is the item's.
          if (!it.mask.empty()) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
          while (!s.empty() && s.back() == ' ') s.pop_back();
          if (!s.empty()) page.texts.push_back({x0 + it.x, y0 + it.y, it.w, it.h, std::move(s), it.font, it.align});
          break;
        }
      }
    }
  }

  const Layout& layout_;
  DataSource& src_;
  RowContext ctx_;
  PageStore* out_;  // nullptr: counting
  Page page_;
  int pages_ = 0;
  const Band* detail_ = nullptr;
  std::vector<xbase::Value> prev_, keys_;
  size_t row_ = 0;
  bool started_ = false, done_ = false;
  std::unordered_map<const Item*, Accumulator> totals_;
  double y_ = 0;
  double footerTop_ = 0;
  double bodyTop_ = 0;
  bool bodyUsed_ = false;
};

}  // namespace

struct Job::State {
  Layout layout;
  DataSource& source;
  RunInput input;
  PageStore store;
  std::unique_ptr<Runner> counter, maker;
  int pageCount = 0;
  bool done = false;
};

Job::Job(Layout layout, DataSource& source, RunInput input)
    : s_(std::make_unique<State>(State{std::move(layout), source, std::move(input), {}, {}, {}, 0, false})) {
  s_->counter = std::make_unique<Runner>(s_->layout, s_->source, s_->input, 0, nullptr);
}

Job::~Job() = default;

const std::string& Job::name() const { return s_->layout.name; }
const PageSetup& Job::page() const { return s_->layout.page; }
bool Job::done() const { return s_->done; }
int Job::pageCount() const { return s_->pageCount; }
size_t Job::pagesReady() const { return s_->store.size(); }
Page Job::page(size_t i) const { return s_->store.page(i); }
void Job::release(size_t i) { s_->store.release(i); }

bool Job::advance(std::chrono::steady_clock::time_point until) {
  State& s = *s_;
  try {
    unsigned n = 0;
    while (!s.done) {
      if (s.counter) {
        if (!s.counter->step()) {
          s.pageCount = s.counter->pages();
          s.counter.reset();
          s.maker = std::make_unique<Runner>(s.layout, s.source, s.input, s.pageCount, &s.store);
        }
      } else if (!s.maker->step()) {
        s.done = true;
        s.maker.reset();
        break;
      }
      // The clock is read every few rows; a row takes microseconds.
      if (++n % 16 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
  } catch (...) {
    s.done = true;
    s.counter.reset();
    s.maker.reset();
    throw;
  }
  return s.done;
}

void Job::finish() { advance(std::chrono::steady_clock::time_point::max()); }

Document Job::document() {
  finish();
  Document doc;
  doc.name = s_->layout.name;
  doc.page = s_->layout.page;
  doc.pages.reserve(pagesReady());
  for (size_t i = 0; i < pagesReady(); ++i) doc.pages.push_back(page(i));
  return doc;
}

Document run(const Layout& layout, DataSource& source, const RunInput& input) {
  return Job(layout, source, input).document();
}

Document run(const std::filesystem::path& layouts, std::string_view name, DataSource& source, const RunInput& input) {
  return run(Layout::load(findLayout(layouts, name)), source, input);
}

std::string display(const xbase::Value& v) {
  char buf[64];
  switch (v.type()) {
    case xbase::Type::Null:
      return "";
    case xbase::Type::Character: {
      std::string s = v.str();
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    }
    case xbase::Type::Numeric: {
      double d = v.num();
      if (d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d == 0 ? 0.0 : d);
      else std::snprintf(buf, sizeof buf, "%.2f", d);
      return buf;
    }
    case xbase::Type::Date:
      return v.date().empty() ? "" : v.date().dmy();
    case xbase::Type::DateTime: {
      xbase::DateTime t = v.dateTime();
      if (t.empty()) return "";
      int secs = t.ms / 1000, h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
      int h12 = h > 12 ? h - 12 : h;
      std::snprintf(buf, sizeof buf, " %02d:%02d:%02d %s", h12, m, s, h < 12 ? "AM" : "PM");
      return xbase::Date{t.jd}.dmy() + buf;
    }
    case xbase::Type::Logical:
      return v.logical() ? ".T." : ".F.";
  }
  return "";
}

}  // namespace report
