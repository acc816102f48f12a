#pragma once
// The fleet's catalogues (CARROS, CHOFER) as the pickers of several areas
// list them: code and name, sorted by name.
#include <cstdint>
#include <string>
#include <vector>

namespace query {
class Engine;
}

namespace common {

struct Entry {
  int64_t code = 0;
  std::string name;
};

// Every row of the catalogue by name, then code.
std::vector<Entry> byName(query::Engine& q, const std::string& catalogue);

}  // namespace common
