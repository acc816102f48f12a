#pragma once
// Shared by the tests of the shell's dialogs: temporary folders and tables
// made from the data model.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xbase/table.h"
#include "xbase/value.h"

namespace dialogtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

using Row = std::vector<std::pair<std::string, xbase::Value>>;

// The table of the data model, with its tags, in folder; each row appended, and
// marked deleted when the row's "deleted" entry is true.
void makeTable(const std::filesystem::path& folder, const std::string& name, const std::vector<Row>& rows);

// Runs posted events and zero timers a few times over.
void settle();

// Base names (upper-case, without extension) of the .dbf files of a folder.
std::vector<std::string> tablesIn(const std::filesystem::path& folder);

// Where the tests put the pictures of the dialogs.
std::filesystem::path shotsFolder();

}  // namespace dialogtest
