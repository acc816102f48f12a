#include "query/cursor.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "xbase/error.h"

namespace query {
namespace {

// What xBase says when a read-only cursor is written to.
constexpr int kCursorReadOnly = 111;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

xbase::Type Column::valueType() const {
  switch (type) {
    case 'C': case 'M': case 'V': case 'G': case 'W': case 'Q': return xbase::Type::Character;
    case 'D': return xbase::Type::Date;
    case 'T': return xbase::Type::DateTime;
    case 'L': return xbase::Type::Logical;
    default: return xbase::Type::Numeric;
  }
}

Cursor::Cursor(std::string name, std::vector<Column> columns, Mode mode)
    : name_(std::move(name)), columns_(std::move(columns)), mode_(mode) {
  for (const Column& c : columns_) empty_.push_back(xbase::Value::emptyOf(c.valueType()));
}

int Cursor::columnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (sameName(columns_[i].name, name)) return int(i);
  return -1;
}

int Cursor::requireColumn(std::string_view name) const {
  int i = columnIndex(name);
  if (i < 0)
    throw xbase::Error(xbase::kFieldNotFound,
                       "column " + std::string(name) + " not found in cursor " + name_);
  return i;
}

void Cursor::requireEditable(const char* what) const {
  if (!editable())
    throw xbase::Error(kCursorReadOnly, std::string("cannot ") + what + ": cursor " + name_ + " is read-only");
}

const xbase::Value& Cursor::value(size_t row, int column) const {
  if (row >= rows_.size() || column < 0 || size_t(column) >= columns_.size())
    throw xbase::Error(xbase::kRecordOutOfRange, "row or column out of range in cursor " + name_);
  return rows_[row][size_t(column)];
}

const xbase::Value& Cursor::value(size_t row, std::string_view column) const {
  return value(row, requireColumn(column));
}

void Cursor::appendRow(std::vector<xbase::Value> values) {
  if (values.size() != columns_.size())
    throw xbase::Error(xbase::kInternal, "row of " + std::to_string(values.size()) + " values for cursor " +
                                             name_ + " of " + std::to_string(columns_.size()) + " columns");
  rows_.push_back(std::move(values));
}

void Cursor::settleForward(size_t from) {
  for (size_t i = from; i < rows_.size(); ++i)
    if (visible(i)) {
      pos_ = i;
      eof_ = false;
      return;
    }
  pos_ = rows_.size();
  eof_ = true;
}

void Cursor::goTop() {
  bof_ = false;
  settleForward(0);
  if (eof_) bof_ = true;
}

void Cursor::goBottom() {
  bof_ = false;
  for (size_t i = rows_.size(); i-- > 0;)
    if (visible(i)) {
      pos_ = i;
      eof_ = false;
      return;
    }
  pos_ = rows_.size();
  eof_ = bof_ = true;
}

void Cursor::skip(int64_t n) {
  if (n >= 0) {
    bof_ = false;
    for (; n > 0 && !eof_; --n) settleForward(pos_ + 1);
    return;
  }
  if (eof_) {
    goBottom();
    if (eof_) return;
    ++n;
  }
  for (; n < 0; ++n) {
    size_t i = pos_;
    bool found = false;
    while (i-- > 0)
      if (visible(i)) {
        pos_ = i;
        found = true;
        break;
      }
    if (!found) {
      bof_ = true;  // stays on the first row, as xBase does
      return;
    }
  }
}

bool Cursor::go(size_t recno) {
  bof_ = false;
  if (recno < 1 || recno > rows_.size() || !visible(recno - 1)) {
    pos_ = rows_.size();
    eof_ = true;
    return false;
  }
  pos_ = recno - 1;
  eof_ = false;
  return true;
}

size_t Cursor::count() const {
  if (!filter_) return rows_.size();
  size_t n = 0;
  for (size_t i = 0; i < rows_.size(); ++i) n += visible(i);
  return n;
}

const xbase::Value& Cursor::get(int column) const {
  if (column < 0 || size_t(column) >= columns_.size())
    throw xbase::Error(xbase::kFieldNotFound, "column out of range in cursor " + name_);
  if (eof_) return empty_[size_t(column)];
  return rows_[pos_][size_t(column)];
}

const xbase::Value& Cursor::get(std::string_view column) const { return get(requireColumn(column)); }

void Cursor::set(std::string_view column, xbase::Value v) {
  requireEditable("change a value");
  int c = requireColumn(column);
  if (eof_) throw xbase::Error(xbase::kEndOfFile, "end of cursor " + name_ + " reached");
  if (!v.isNull() && v.type() != columns_[size_t(c)].valueType())
    throw xbase::Error(xbase::kDataTypeMismatch, "data type mismatch for column " + columns_[size_t(c)].name +
                                                     " of cursor " + name_);
  rows_[pos_][size_t(c)] = std::move(v);
}

void Cursor::remove() {
  requireEditable("remove a row");
  if (eof_) throw xbase::Error(xbase::kEndOfFile, "end of cursor " + name_ + " reached");
  rows_.erase(rows_.begin() + std::ptrdiff_t(pos_));
  settleForward(pos_);
}

void Cursor::removeWhere(const std::function<bool(size_t row)>& drop) {
  requireEditable("remove rows");
  // The kept rows move down behind the pass, so drop(r) still finds row r where it was.
  size_t kept = 0;
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (drop(r)) continue;
    if (kept != r) rows_[kept] = std::move(rows_[r]);
    ++kept;
  }
  rows_.resize(kept);
  goTop();
}

void Cursor::setFilter(Filter filter) {
  filter_ = std::move(filter);
  if (!eof_ && !visible(pos_)) settleForward(pos_);
}

std::vector<xbase::FieldSpec> fieldSpecs(const std::vector<Column>& columns) {
  std::vector<xbase::FieldSpec> specs;
  std::set<std::string> used;
  for (const Column& c : columns) {
    std::string base;
    for (char ch : c.name) {
      unsigned char u = static_cast<unsigned char>(ch);
      base += std::isalnum(u) && u < 0x80 ? char(std::toupper(u)) : '_';
    }
    if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0]))) base = "F" + base;
    base.resize(std::min<size_t>(base.size(), 10));
    std::string name = base;
    for (int n = 2; used.count(name); ++n) {
      std::string suffix = "_" + std::to_string(n);
      name = base.substr(0, std::min(base.size(), 10 - suffix.size())) + suffix;
    }
    used.insert(name);

    xbase::FieldSpec f{name, c.type, c.width, c.decimals};
    switch (c.type) {
      case 'C':
      case 'V':
        f.type = 'C';
        f.decimals = 0;
        f.length = std::clamp(c.width, 1, 254);
        if (c.width > 254) f = {name, 'M', 4, 0};
        break;
      case 'N':
      case 'F':
        f.length = std::clamp(c.width, 1, 20);
        f.decimals = std::clamp(c.decimals, 0, std::max(0, f.length - 2));
        break;
      case 'I': f.length = 4; f.decimals = 0; break;
      case 'Y': f.length = 8; f.decimals = 4; break;
      case 'B': f.length = 8; break;
      case 'D': case 'T': f.length = 8; f.decimals = 0; break;
      case 'L': f.length = 1; f.decimals = 0; break;
      default: f = {name, 'M', 4, 0}; break;
    }
    specs.push_back(f);
  }
  return specs;
}

}  // namespace query
