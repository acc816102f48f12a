#pragma once
// Shared by the installation makers; not for the windows.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/install.h"
#include "model/schema.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace model {

struct Today {
  int year, month, day, hour, minute, second;
  static Today now();
  xbase::Date date() const { return xbase::Date::fromYmd(year, month, day); }
  std::string time() const;  // hh:mm:ss
};

std::vector<std::filesystem::path> foldersOf(const Installation& inst, const TableSchema& t);
// The table's file in a folder: the one there in any case of its name, else a new lower-case name.
std::filesystem::path fileIn(const std::filesystem::path& folder, const TableSchema& t);
std::unique_ptr<xbase::Table> createTable(const std::filesystem::path& file, const TableSchema& t,
                                          bool withTags);
void buildTags(xbase::Table& table, const TableSchema& t);
// Checks, then creates the folders and every missing table (inst already with defaults).
void makeInstallation(const Installation& inst, bool withTags, std::ostream* log);
void addUser(const Installation& inst, const std::string& name, const std::string& password,
             bool returnsRight);

}  // namespace model
