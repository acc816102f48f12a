#include "xbase_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace xbase_test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "xbase-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

// Beside the checkout, or beside the folder of worktrees it is one of.
std::filesystem::path shared(const std::string& below) {
  std::error_code ec;
  for (const char* up : {"/../shared/", "/../../shared/"}) {
    std::filesystem::path p = std::filesystem::path(VORENTIA_SOURCE_DIR + std::string(up) + below);
    if (std::filesystem::exists(p, ec)) return p;
  }
  return {};
}

}  // namespace

std::filesystem::path peerFolder() {
  std::filesystem::path p = shared("fixtures/peer");
  std::error_code ec;
  return std::filesystem::is_directory(p, ec) ? p : std::filesystem::path();
}

std::filesystem::path peerEngine() { return shared("tools/peer-engine/hbcheck"); }

std::vector<unsigned char> readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) throw std::runtime_error("popen failed");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  int st = pclose(f);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

}  // namespace xbase_test
