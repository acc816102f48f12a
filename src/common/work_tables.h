#pragma once
// The work tables of the pending-order windows: the order lines being
// prepared (`detped`, also the layout of the order-request window's own) and
// the candidate sales lines of the line dialog (`tmpdup`). Each lies in the
// temp folder under a unique 8-character name and is opened for one window
// alone, outside the station's workspace.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace common {

const std::vector<xbase::FieldSpec>& detpedFields();
const std::vector<xbase::FieldSpec>& tmpdupFields();

// A work table made in folder under a name no file of the folder bears.
struct WorkTable {
  std::string name;  // 8 characters
  std::unique_ptr<xbase::Table> table;
};
WorkTable makeWorkTable(const std::filesystem::path& folder, const std::vector<xbase::FieldSpec>& fields);

// Marks every row deleted: the table reads as empty, as after ZAP.
void emptyTable(xbase::Table& t);
// Rows visible to navigation.
int rowCount(xbase::Table& t);

}  // namespace common
