#pragma once
// xbase sql FOLDER "SELECT ..." [PARAM ...]: a query over the tables of a
// folder, printed as CSV like dump prints a table.
#include <string>
#include <vector>

namespace xbase_tool {

// Parameters are bound as text, in order, to ?1, ?2 ...; throws xbase::Error.
int cmdSql(const std::string& folder, const std::string& sql, const std::vector<std::string>& params);

}  // namespace xbase_tool
