#pragma once
// What a report reads: rows of named, typed columns with a current row. The
// query layer's cursors and open tables are adapted to it; MemorySource serves
// tests and small lists built by hand.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace report {

class DataSource {
 public:
  virtual ~DataSource() = default;
  // The alias a layout may name the columns by ("curEnt.nument").
  virtual std::string alias() const = 0;
  virtual size_t columnCount() const = 0;
  virtual std::string columnName(size_t column) const = 0;
  virtual size_t rowCount() const = 0;
  // Makes row (0-based, < rowCount()) the current one.
  virtual void moveTo(size_t row) = 0;
  virtual size_t currentRow() const = 0;
  // A column of the current row.
  virtual xbase::Value value(size_t column) const = 0;

  // The column of that name, without regard to case.
  std::optional<size_t> find(std::string_view name) const;
};

class MemorySource : public DataSource {
 public:
  MemorySource(std::string alias, std::vector<std::string> columns);
  // Throws xbase::Error(kInvalidArgument) when the row has the wrong width.
  void add(std::vector<xbase::Value> row);

  std::string alias() const override { return alias_; }
  size_t columnCount() const override { return columns_.size(); }
  std::string columnName(size_t column) const override { return columns_.at(column); }
  size_t rowCount() const override { return rows_.size(); }
  void moveTo(size_t row) override;
  size_t currentRow() const override { return current_; }
  xbase::Value value(size_t column) const override;

 private:
  std::string alias_;
  std::vector<std::string> columns_;
  std::vector<std::vector<xbase::Value>> rows_;
  size_t current_ = 0;
};

}  // namespace report
