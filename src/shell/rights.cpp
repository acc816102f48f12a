#include "shell/rights.h"


namespace shell {
namespace {

// STR(n, width): right-aligned, asterisks when the number does not fit.
std::string str(int n, int width) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

}  // namespace

std::string rightsKey(int user, int module, int option) {
  return str(user, 2) + str(module, 2) + str(option, 4);
}

bool hasRight(Session& s, int user, int module, int option) {
  xbase::Table& perfil = s.tables.use("PERFIL");
  perfil.setOrder("PERFIL1");
  return perfil.seek(xbase::Value(rightsKey(user, module, option)), xbase::SeekMode::Exact);
}

bool userHasReturnsRight(Session& s) {
  if (s.coduser_.type() != xbase::Type::Numeric) return false;
  return hasRight(s, s.userCode());
}

}  // namespace shell
