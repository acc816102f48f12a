#pragma once
// Helpers shared by the table engine's tests.
#include <filesystem>
#include <string>
#include <vector>

namespace xbase_test {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The folder of tables written by an independent engine; empty when absent.
std::filesystem::path peerFolder();
// The independent engine's command-line program; empty when absent.
std::filesystem::path peerEngine();

std::vector<unsigned char> readBytes(const std::filesystem::path& p);
void writeBytes(const std::filesystem::path& p, const std::vector<unsigned char>& bytes);

// Runs a shell command, returns its standard output; exit status in *status.
std::string run(const std::string& command, int* status = nullptr);

}  // namespace xbase_test
