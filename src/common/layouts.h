#pragma once
// The one lookup of report layouts that every print goes through. A layout
// is looked for by name (without regard to case) in these folders, in order:
//   1. the folder the installation names in VORENTIA_LAYOUTS,
//   2. `layouts` in the start folder,
//   3. where the program is installed: ../share/vorentia/layouts from the
//      program's own folder,
//   4. the `layouts` of the source tree the program was built from.
// The first folder that holds the layout serves it, so a firm's folder needs
// hold only the layouts it replaces.
#include <QString>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace shell {
class Session;
}

namespace common {

// The installed layouts, relative to the program's folder.
inline constexpr std::string_view kInstalledLayouts = "../share/vorentia/layouts";

// The folders searched, in order (empty entries left out).
std::vector<std::filesystem::path> layoutFolders(const std::filesystem::path& start,
                                                 const std::filesystem::path& programFolder);
// The same for the session's start folder and this program.
std::vector<std::filesystem::path> layoutFolders(const shell::Session& s);

// The file of the named layout in the first folder that holds it.
std::optional<std::filesystem::path> findLayout(const std::vector<std::filesystem::path>& folders,
                                                std::string_view name);
std::optional<std::filesystem::path> findLayout(const shell::Session& s, std::string_view name);

// "No existe el formato de reporte NAME (file)", naming the file in the
// first folder searched.
QString missingLayoutMessage(const std::vector<std::filesystem::path>& folders, std::string_view name);

// The named layout's file; when no folder holds it, the message in a box
// (stop icon, OK) and nothing, so the window carries on.
std::optional<std::filesystem::path> layoutOrMessage(const shell::Session& s, std::string_view name);

}  // namespace common
