#include "common/layouts.h"

#include <QCoreApplication>
#include <cstdlib>

#include "forms/prompter.h"
#include "report/layout.h"
#include "shell/session.h"
#include "xbase/error.h"

namespace common {
namespace fs = std::filesystem;

std::vector<fs::path> layoutFolders(const fs::path& start, const fs::path& programFolder) {
  std::vector<fs::path> folders;
  if (const char* named = std::getenv("VORENTIA_LAYOUTS"); named && *named) folders.emplace_back(named);
  if (!start.empty()) folders.push_back(start / "layouts");
  if (!programFolder.empty()) folders.push_back((programFolder / kInstalledLayouts).lexically_normal());
#ifdef VORENTIA_SOURCE_LAYOUTS
  folders.emplace_back(VORENTIA_SOURCE_LAYOUTS);
#endif
  return folders;
}

std::vector<fs::path> layoutFolders(const shell::Session& s) {
  fs::path program;
  if (QCoreApplication::instance()) program = QCoreApplication::applicationDirPath().toStdString();
  return layoutFolders(s.start, program);
}

std::optional<fs::path> findLayout(const std::vector<fs::path>& folders, std::string_view name) {
  for (const fs::path& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) continue;
    try {
      return report::findLayout(folder, name);
    } catch (const xbase::Error&) {
      // not in this folder
    }
  }
  return std::nullopt;
}

std::optional<fs::path> findLayout(const shell::Session& s, std::string_view name) {
  return findLayout(layoutFolders(s), name);
}

QString missingLayoutMessage(const std::vector<fs::path>& folders, std::string_view name) {
  // The engine's own words, naming the file where it was looked for first.
  try {
    report::findLayout(folders.empty() ? fs::path("layouts") : folders.front(), name);
  } catch (const xbase::Error& e) {
    return QString::fromStdString(e.what());
  }
  return {};
}

std::optional<fs::path> layoutOrMessage(const shell::Session& s, std::string_view name) {
  const std::vector<fs::path> folders = layoutFolders(s);
  if (auto file = findLayout(folders, name)) return file;
  forms::prompter().error(missingLayoutMessage(folders, name));
  return std::nullopt;
}

}  // namespace common
