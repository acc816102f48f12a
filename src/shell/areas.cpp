#include "shell/areas.h"

#include <map>

namespace shell {
namespace {

std::map<std::string, Opener, std::less<>>& openers() {
  static std::map<std::string, Opener, std::less<>> m;
  return m;
}

}  // namespace

void registerArea(std::string_view window, Opener open) {
  if (open)
    openers()[std::string(window)] = std::move(open);
  else if (auto it = openers().find(window); it != openers().end())
    openers().erase(it);
}

bool hasArea(std::string_view window) { return openers().count(window) != 0; }

std::vector<std::string> areaNames() {
  std::vector<std::string> names;
  for (const auto& [name, open] : openers()) names.push_back(name);
  return names;
}

bool openArea(std::string_view window, Session& s, QWidget* from) {
  auto it = openers().find(window);
  if (it == openers().end()) return false;
  Opener open = it->second;  // the opener may register others while it runs
  open(s, from);
  return true;
}

}  // namespace shell
