#include "tools/tool_support.h"

#include <fstream>

#include "xbase/xbase_support.h"

namespace tooltest {

const std::string& toolPath() {
  static const std::string path = VORENTIA_BINARY_DIR "/tools/vorentia-xbase";
  return path;
}

std::string tool(const std::string& args, int* status, const std::string& input) {
  xbase_test::TempDir in;
  std::ofstream(in / "in.csv") << input;
  return xbase_test::run(toolPath() + " " + args + " < " + (in / "in.csv").string() + " 2>&1", status);
}

}  // namespace tooltest
