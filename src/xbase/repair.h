#pragma once
// Finding and mending damage in a table's files: what `xbase check`, `xbase
// reindex` and the repair of an installation use.
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace xbase {

// Every problem found in a table, its memo file and its structural index,
// each naming its file; empty when all is sound. Throws only when the table
// file cannot be read at all.
std::vector<std::string> checkTable(const std::filesystem::path& dbf);

// The tags an index file still defines, read past damage: the tag directory,
// or when that is gone, any page of it left in the file, and each tag's
// header. Empty, with the reason in *why, when none can be read; the names
// the directory lists whose header cannot be read go to *lost.
std::vector<TagSpec> readableTags(const std::filesystem::path& cdx, std::string* why = nullptr,
                                  std::vector<std::string>* lost = nullptr);

}  // namespace xbase
