#pragma once
// The open tables of a station by alias, and the default folder bare names
// come from. Folder paths may come with backslashes (station files written on
// another OS); file names are found without regard to case.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace xbase {

class Workspace {
 public:
  // The table already open under that alias (from whichever folder), otherwise
  // the file of that name in the default folder, opened and kept.
  Table& use(std::string_view name);
  // Opens a file of a given folder under its base name as alias (or the one given).
  Table& open(const std::filesystem::path& folderOrFile, std::string_view alias = {});
  Table* find(std::string_view alias);  // nullptr when not open
  bool isOpen(std::string_view alias) const;
  void close(std::string_view alias);
  void closeAll();

  void setDefaultFolder(const std::string& folder);  // accepts backslashes
  const std::filesystem::path& defaultFolder() const;

  // A folder written as station files write it, as a path of this machine.
  static std::filesystem::path localPath(std::string_view written);
  // The file NAME (with its extension, default .dbf) in folder, matched without regard to case.
  static std::filesystem::path findFile(const std::filesystem::path& folder, std::string_view name,
                                        std::string_view ext = ".dbf");

 private:
  std::map<std::string, std::unique_ptr<Table>, std::less<>> tables_;
  std::filesystem::path default_;
};

}  // namespace xbase
