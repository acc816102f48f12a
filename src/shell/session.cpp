#include "shell/session.h"

#include <functional>

#include "xbase/error.h"

namespace shell {
namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

[[noreturn]] void mismatch(std::string_view name, xbase::Type want, const xbase::Value& v) {
  throw xbase::Error(xbase::kDataTypeMismatch, "the global " + std::string(name) + " takes a " +
                                                   xbase::typeName(want) + " value, not " +
                                                   xbase::typeName(v.type()));
}

const std::string& text(std::string_view name, const xbase::Value& v) {
  if (v.type() != xbase::Type::Character) mismatch(name, xbase::Type::Character, v);
  return v.str();
}

int whole(std::string_view name, const xbase::Value& v) {
  if (v.type() != xbase::Type::Numeric) mismatch(name, xbase::Type::Numeric, v);
  return static_cast<int>(v.num());
}

bool flag(std::string_view name, const xbase::Value& v) {
  if (v.type() != xbase::Type::Logical) mismatch(name, xbase::Type::Logical, v);
  return v.logical();
}

struct Global {
  const char* name;
  std::function<xbase::Value(const Session&)> get;
  std::function<void(Session&, const xbase::Value&)> set;
};

#define TEXT_GLOBAL(m)                                                   \
  Global {                                                               \
    #m, [](const Session& s) { return xbase::Value(s.m); },              \
        [](Session& s, const xbase::Value& v) { s.m = text(#m, v); }     \
  }
#define NUMBER_GLOBAL(m)                                                 \
  Global {                                                               \
    #m, [](const Session& s) { return xbase::Value(s.m); },              \
        [](Session& s, const xbase::Value& v) { s.m = whole(#m, v); }    \
  }
#define FLAG_GLOBAL(m)                                                   \
  Global {                                                               \
    #m, [](const Session& s) { return xbase::Value(s.m); },              \
        [](Session& s, const xbase::Value& v) { s.m = flag(#m, v); }     \
  }
#define ANY_GLOBAL(m)                                                    \
  Global {                                                               \
    #m, [](const Session& s) { return s.m; },                            \
        [](Session& s, const xbase::Value& v) { s.m = v; }               \
  }

const std::vector<Global>& globals() {
  static const std::vector<Global> g = {
      TEXT_GLOBAL(datapath_),  TEXT_GLOBAL(datacenter_), TEXT_GLOBAL(locpath_),
      TEXT_GLOBAL(tmppath_),   NUMBER_GLOBAL(vp_garita), TEXT_GLOBAL(portfact_),
      TEXT_GLOBAL(portreci_),  TEXT_GLOBAL(empresa_),    TEXT_GLOBAL(direcc_),
      ANY_GLOBAL(telefo1_),    ANY_GLOBAL(telefo2_),     ANY_GLOBAL(fax_),
      NUMBER_GLOBAL(vp_nemp),  NUMBER_GLOBAL(vp_mescorr), NUMBER_GLOBAL(vp_anocorr),
      TEXT_GLOBAL(corriente_), ANY_GLOBAL(antigcxc_),    ANY_GLOBAL(vp_imprec),
      TEXT_GLOBAL(usuario),    NUMBER_GLOBAL(coduser),   TEXT_GLOBAL(usermod_),
      NUMBER_GLOBAL(grupuser_), FLAG_GLOBAL(milped_),    FLAG_GLOBAL(milent_),
      TEXT_GLOBAL(vp_userapro),
      // Empty text before the login, a number after it.
      Global{"coduser_", [](const Session& s) { return s.coduser_; },
             [](Session& s, const xbase::Value& v) {
               if (v.type() != xbase::Type::Character && v.type() != xbase::Type::Numeric)
                 mismatch("coduser_", xbase::Type::Numeric, v);
               s.coduser_ = v;
             }},
  };
  return g;
}

#undef TEXT_GLOBAL
#undef NUMBER_GLOBAL
#undef FLAG_GLOBAL
#undef ANY_GLOBAL

const Global* findGlobal(std::string_view name) {
  std::string u = upper(name);
  for (const auto& g : globals())
    if (upper(g.name) == u) return &g;
  return nullptr;
}

}  // namespace

Session::Session() {
  // Declared at start-up and never given a value by the system; layouts may read them.
  for (const char* n : {"localpath_", "usuario_", "anocorr", "mescorr", "coddes", "anocor_cxc",
                        "mescor_cxc", "imprec"})
    vars_[upper(n)] = xbase::Value(false);
}

std::optional<xbase::Value> Session::get(std::string_view name) const {
  if (const Global* g = findGlobal(name)) return g->get(*this);
  auto it = vars_.find(upper(name));
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

void Session::set(std::string_view name, const xbase::Value& v) {
  if (const Global* g = findGlobal(name)) return g->set(*this, v);
  vars_[upper(name)] = v;
}

void Session::release(std::string_view name) {
  auto it = vars_.find(upper(name));
  if (it != vars_.end()) vars_.erase(it);
}

std::vector<std::string> Session::globalNames() {
  std::vector<std::string> names;
  for (const auto& g : globals()) names.push_back(upper(g.name));
  return names;
}

int Session::userCode() const {
  return coduser_.type() == xbase::Type::Numeric ? static_cast<int>(coduser_.num()) : 0;
}

bool SessionContext::variable(std::string_view name, xbase::Value& out) const {
  auto v = s_.get(name);
  if (!v) return false;
  out = *v;
  return true;
}

}  // namespace shell
