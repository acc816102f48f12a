#include "xbase/workspace.h"

#include <system_error>

#include "xbase/error.h"

namespace xbase {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

bool sameName(std::string_view a, std::string_view b) { return a.size() == b.size() && upper(a) == upper(b); }

// The entry of dir named like name, exact spelling first; empty when none.
std::filesystem::path matchEntry(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) return dir / name;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (sameName(it->path().filename().string(), name)) return it->path();
  return {};
}

}  // namespace

std::filesystem::path Workspace::localPath(std::string_view written) {
  std::string s(written);
  for (char& c : s)
    if (c == '\\') c = '/';
  std::filesystem::path in(s);
  if (s.empty()) return {};
  // Each folder of the path found without regard to case, as far as it exists.
  std::filesystem::path out = in.is_absolute() ? in.root_path() : std::filesystem::path();
  for (const auto& part : in.relative_path()) {
    std::string p = part.string();
    if (p.empty() || p == ".") continue;
    std::filesystem::path base = out.empty() ? std::filesystem::path(".") : out;
    std::filesystem::path found = p == ".." ? std::filesystem::path() : matchEntry(base, p);
    out = found.empty() ? out / p : (out.empty() ? found.filename() : out / found.filename());
  }
  return out;
}

std::filesystem::path Workspace::findFile(const std::filesystem::path& folder, std::string_view name,
                                          std::string_view ext) {
  std::string file(name);
  if (std::filesystem::path(file).extension().empty()) file += ext;
  std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  std::filesystem::path found = matchEntry(dir, file);
  if (!found.empty()) return folder.empty() ? found.filename() : found;
  return folder.empty() ? std::filesystem::path(file) : folder / file;
}

Table& Workspace::use(std::string_view name) {
  std::string alias = upper(std::filesystem::path(std::string(name)).stem().string());
  if (auto* t = find(alias)) return *t;
  return open(findFile(default_, name), alias);
}

Table& Workspace::open(const std::filesystem::path& given, std::string_view aliasIn) {
  std::filesystem::path p = localPath(given.string());
  std::error_code ec;
  std::filesystem::path file;
  if (!aliasIn.empty() && std::filesystem::is_directory(p, ec))
    file = findFile(p, aliasIn);
  else
    file = findFile(p.parent_path(), p.filename().string());
  std::string alias = aliasIn.empty() ? upper(file.stem().string()) : upper(aliasIn);
  if (auto it = tables_.find(alias); it != tables_.end()) {
    if (std::filesystem::equivalent(it->second->path(), file, ec)) return *it->second;
    throw Error(kFileInUse, "alias " + alias + " is already in use by " + it->second->path().string());
  }
  auto t = Table::open(file);
  Table& ref = *t;
  tables_.emplace(alias, std::move(t));
  return ref;
}

Table* Workspace::find(std::string_view alias) {
  auto it = tables_.find(upper(alias));
  return it == tables_.end() ? nullptr : it->second.get();
}

bool Workspace::isOpen(std::string_view alias) const { return tables_.count(upper(alias)) != 0; }

void Workspace::close(std::string_view alias) {
  auto it = tables_.find(upper(alias));
  if (it != tables_.end()) tables_.erase(it);
}

void Workspace::closeAll() { tables_.clear(); }

void Workspace::setDefaultFolder(const std::string& folder) { default_ = localPath(folder); }

const std::filesystem::path& Workspace::defaultFolder() const { return default_; }

}  // namespace xbase
