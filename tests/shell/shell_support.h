#pragma once
// Installations for the shell's tests: a start folder with its station file,
// data, central and temp folders, the company parameters, users and rights.
#include <filesystem>
#include <string>
#include <vector>

namespace shelltest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Station {
  std::string datapath, datacenter, localpath, tmppath;
  int garita = 1;
  std::string port_fact, port_reci;
};

struct User {
  std::string username, clave;
  int coduser;
};

// An installation made by the installation maker, whose station file and
// company parameters hold a first row marked deleted (with other values)
// before the real one, so every read must skip it.
class Installation {
 public:
  // A new installation in a fresh folder: START/tablas/rutafile naming
  // START/datos, START/central, START/temp and the printer port "LPT1".
  Installation();
  const std::filesystem::path& start() const { return dir_.path(); }
  std::filesystem::path data() const { return dir_.path() / "datos"; }
  std::filesystem::path file(const std::string& table) const;

  // Rewrites the station file: a deleted decoy row, then this one.
  void writeStation(const Station& st);
  Station defaultStation() const;
  // Rewrites PARAMET: a deleted decoy row, then this company.
  void writeParamet(const std::string& empresa, int mes, int ano);
  void addUsers(const std::vector<User>& users);
  void grant(int coduser, int modulo, int opc);
  void revoke(int coduser, int modulo, int opc);  // marks the right's row deleted

 private:
  TempDir dir_;
};

}  // namespace shelltest
