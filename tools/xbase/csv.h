#pragma once
// CSV as the table tool reads and writes it: comma-separated, fields quoted
// with double quotes when they hold a comma, a quote or a line break.
#include <istream>
#include <string>
#include <vector>

namespace xbase_tool {

std::string csvField(const std::string& s);
std::string csvLine(const std::vector<std::string>& fields);

// Reads one record (which may span lines inside quotes). False at the end of
// input; throws std::runtime_error on an unterminated quote.
bool readCsvRecord(std::istream& in, std::vector<std::string>& out, int& line);

}  // namespace xbase_tool
