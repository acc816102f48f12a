#include "report/engine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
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

class Runner {
 public:
  Runner(const Layout& layout, DataSource& src, const RunInput& in, int pageCount)
      : layout_(layout), src_(src), ctx_(src, in) {
    ctx_.pageCount = pageCount;
    doc_.name = layout.name;
    doc_.page = layout.page;
    const PageSetup& p = layout.page;
    const Band* footer = layout.band(BandKind::PageFooter);
    footerTop_ = p.height() - p.bottom - (footer ? footer->height : 0);
    for (const Band& b : layout.bands)
      for (const Item& it : b.items)
        if (it.total != Total::None) totals_.emplace(&it, Accumulator{});
  }

  Document run() {
    const size_t rows = src_.rowCount();
    const size_t groups = layout_.groups.size();
    startPage();
    if (const Band* title = layout_.band(BandKind::Title)) {
      place(*title);
      if (title->newPage) breakPage();
    }
    std::vector<xbase::Value> prev(groups), keys(groups);
    for (size_t r = 0; r < rows; ++r) {
      src_.moveTo(r);
      for (size_t g = 0; g < groups; ++g) keys[g] = eval(layout_.groups[g].expr, layout_.file, layout_.groups[g].line);
      size_t changed = 0;
      if (r > 0) {
        while (changed < groups && xbase::compareValues(keys[changed], prev[changed], true) == 0) ++changed;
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
            const Band* detail = layout_.band(BandKind::Detail);
            double whole = 0;
            if (h->keep && bodyUsed_ && (whole = groupHeight(r, g)) <= footerTop_ - bodyTop_ + 1e-6)
              room(whole);
            else
              room(h->height + (detail ? detail->height : 0));
            place(*h);
          }
        }
      }
      prev = keys;
      const Band* detail = layout_.band(BandKind::Detail);
      if (detail) room(detail->height);
      accumulate();
      if (detail) place(*detail);
    }
    if (rows) footers(0);
    if (const Band* summary = layout_.band(BandKind::Summary)) {
      if (summary->newPage && bodyUsed_) breakPage();
      room(summary->height);
      place(*summary);
    }
    endPage();
    return std::move(doc_);
  }

 private:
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
    doc_.pages.emplace_back();
    ctx_.pageNo = static_cast<int>(doc_.pages.size());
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
    Page& page = doc_.pages.back();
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
    y_ += band.height;
    if (body) bodyUsed_ = true;
  }

  const Layout& layout_;
  DataSource& src_;
  RowContext ctx_;
  Document doc_;
  std::unordered_map<const Item*, Accumulator> totals_;
  double y_ = 0;
  double footerTop_ = 0;
  double bodyTop_ = 0;
  bool bodyUsed_ = false;
};

}  // namespace

Document run(const Layout& layout, DataSource& source, const RunInput& input) {
  // The first pass counts the pages that _PAGECOUNT shows in the second;
  // band heights are fixed, so both passes break at the same rows.
  int pages = static_cast<int>(Runner(layout, source, input, 0).run().pages.size());
  return Runner(layout, source, input, pages).run();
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
