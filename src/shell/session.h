#pragma once
// The program globals of one run: what the station file and the company
// parameters say, who is logged in, and the station's open tables. One Session
// is made at start-up and handed to every window. Members keep the names the
// windows and report layouts know them by; the same values can be read and
// written by name, as layouts and expressions do.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr.h"
#include "xbase/value.h"
#include "xbase/workspace.h"

namespace shell {

class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The folder the program was started from; it holds tablas/rutafile.
  std::filesystem::path start;

  // From the station file. Folders are paths of this machine (see startup.h).
  std::string datapath_;    // the default folder of every table opened by name
  std::string datacenter_;  // product master and order requests
  std::string locpath_;     // read, used by nothing
  std::string tmppath_;     // ends in a separator: work tables and print files go right after it
  int vp_garita = 0;        // 1 warehouse, 2 yard
  std::string portfact_;    // printer port for text printouts, trailing blanks kept
  std::string portreci_;    // read, used by nothing

  // From the company parameters.
  std::string empresa_;
  std::string direcc_;
  xbase::Value telefo1_, telefo2_, fax_;  // as stored
  int vp_nemp = 0;                        // company number, 1 or 2
  int vp_mescorr = 0;
  int vp_anocorr = 0;
  std::string corriente_;  // "MAYO DE 2010"
  xbase::Value antigcxc_, vp_imprec;
  // The code page of the company's tables (PARAMET's): what text boxes take.
  xbase::CodePage codePage = xbase::CodePage::CP1252;

  // The logged-in user; empty before the login.
  std::string usuario;
  xbase::Value coduser_ = xbase::Value("");  // empty text before the login, then a number
  int coduser = 0;
  std::string usermod_;
  int grupuser_ = 0;  // nothing loads user groups: always 0
  bool milped_ = false;
  bool milent_ = false;

  // The last supervisor approval: the approver's login name, empty when refused.
  std::string vp_userapro;

  // The station's open tables; the default folder is datapath_ after start-up.
  xbase::Workspace tables;

  // By name, without regard to case: the globals above, then the public
  // variables (hand-back values, report header values, the flags windows make).
  std::optional<xbase::Value> get(std::string_view name) const;
  // A global takes a value of its own type (throws Error(kDataTypeMismatch)
  // otherwise); any other name becomes or stays a public variable.
  void set(std::string_view name, const xbase::Value& v);
  // Releases a public variable; the globals themselves are never released.
  void release(std::string_view name);
  bool exists(std::string_view name) const { return get(name).has_value(); }
  // Names of the globals that have members, in upper case.
  static std::vector<std::string> globalNames();

  // The user code of the logged-in user, 0 before the login.
  int userCode() const;

 private:
  std::map<std::string, xbase::Value, std::less<>> vars_;  // keys upper-case
};

// What an expression or a report layout sees of the session: its globals and
// public variables, no fields.
class SessionContext : public xbase::EvalContext {
 public:
  explicit SessionContext(const Session& s) : s_(s) {}
  bool field(std::string_view, std::string_view, xbase::Value&) const override { return false; }
  bool variable(std::string_view name, xbase::Value& out) const override;

 private:
  const Session& s_;
};

}  // namespace shell
