#include "shell/areas.h"

#include <map>

#include "xbase/place.h"

namespace shell {
namespace {

struct Entry {
  Opener open;
  int line = 0;
};

std::map<std::string, Entry, std::less<>>& openers() {
  static std::map<std::string, Entry, std::less<>> m;
  return m;
}

}  // namespace

void registerArea(std::string_view window, Opener open, std::source_location where) {
  if (open)
    openers()[std::string(window)] = Entry{std::move(open), int(where.line())};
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
  Entry entry = it->second;  // the opener may register others while it runs
  xbase::Step step{std::function<xbase::Place()>(
      [name = std::string(window), line = entry.line] { return xbase::Place{name, "Load", line}; })};
  entry.open(s, from);
  return true;
}

}  // namespace shell
