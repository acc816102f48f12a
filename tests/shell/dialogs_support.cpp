#include "shell/dialogs_support.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <stdexcept>

#include "model/schema.h"

namespace dialogtest {
namespace fs = std::filesystem;
// The application object comes from windows_support.cpp.

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "shell-dialogs-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void makeTable(const fs::path& folder, const std::string& name, const std::vector<Row>& rows) {
  const model::TableSchema& s = model::tableSchema(name);
  fs::create_directories(folder);
  xbase::CreateOptions o;
  o.tags = s.tags;
  auto t = xbase::Table::create(folder / (name + ".dbf"), s.fieldSpecs(), o);
  for (const Row& r : rows) {
    Row values;
    bool deleted = false;
    for (const auto& [field, v] : r) {
      if (field == "deleted") {
        deleted = v.logical();
      } else {
        values.emplace_back(field, v);
      }
    }
    t->append(values);
    if (deleted) t->markDeleted();
  }
}

void settle() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

std::vector<std::string> tablesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != ".dbf") continue;
    std::string stem = e.path().stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(), ::toupper);
    out.push_back(stem);
  }
  std::sort(out.begin(), out.end());
  return out;
}

fs::path shotsFolder() {
  fs::path p = fs::path(VORENTIA_BINARY_DIR) / "shots";
  fs::create_directories(p);
  return p;
}

}  // namespace dialogtest
