#pragma once
// Helpers of the report tests: the application object, a deliveries source,
// stand-ins for the shared procedures, and the poppler tools.
#include <filesystem>
#include <string>
#include <vector>

#include "report/datasource.h"
#include "report/engine.h"
#include "xbase/expr.h"

namespace report::test {

// The one QApplication of the test program (offscreen).
void ensureApp();

std::filesystem::path layoutsDir();
// A fresh folder under the build tree for this test.
std::filesystem::path scratchDir(const std::string& name);

// Stand-ins for the shared procedures; their texts show the arguments they got.
xbase::FunctionRegistry standIns();

// Output of a command (stdout); the exit status must be 0.
std::string capture(const std::string& command);

// Every text of a page, in placement order.
std::vector<std::string> texts(const Page& page);
// Whether some placed text holds text.
bool hasText(const Document& doc, const std::string& text);

}  // namespace report::test
