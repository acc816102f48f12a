#pragma once
// The table tool run as people and scripts run it.
#include <string>

namespace tooltest {

// The path of the built tool.
const std::string& toolPath();
// Runs `xbase ARGS` with `input` on standard input; returns what it printed
// (both streams) and sets its exit status.
std::string tool(const std::string& args, int* status, const std::string& input = "");

}  // namespace tooltest
