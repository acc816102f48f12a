#include "report/report_support.h"

#include <QApplication>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace report::test {

void ensureApp() {
  // No display on the build machines.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "report_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

std::filesystem::path layoutsDir() { return std::filesystem::path(VORENTIA_SOURCE_DIR) / "layouts"; }

std::filesystem::path scratchDir(const std::string& name) {
  auto dir = std::filesystem::path(VORENTIA_BINARY_DIR) / "test-scratch" / "report" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

xbase::FunctionRegistry standIns() {
  xbase::FunctionRegistry r;
  r.add("Dfech", 1, 1, [](std::span<const xbase::Value> a, const xbase::EvalContext&) {
    return xbase::Value("DFECH(" + a[0].date().dmy() + ")");
  });
  r.add("descan", 1, 1, [](std::span<const xbase::Value> a, const xbase::EvalContext&) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "DESCAN(%.2f)", a[0].num());
    return xbase::Value(std::string(buf));
  });
  r.add("longmes", 2, 2, [](std::span<const xbase::Value> a, const xbase::EvalContext&) {
    return xbase::Value(a[0].num() == 2 ? 28 : 31);
  });
  r.add("RestaHoras", 2, 2, [](std::span<const xbase::Value>, const xbase::EvalContext&) {
    return xbase::Value("01:30");
  });
  return r;
}

std::string capture(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  if (pclose(p) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

std::vector<std::string> texts(const Page& page) {
  std::vector<std::string> r;
  for (const PlacedText& t : page.texts) r.push_back(t.text);
  return r;
}

bool hasText(const Document& doc, const std::string& text) {
  for (const Page& p : doc.pages)
    for (const PlacedText& t : p.texts)
      if (t.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace report::test
