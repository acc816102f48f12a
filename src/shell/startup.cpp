#include "shell/startup.h"

#include <cctype>
#include <system_error>

#include "model/install.h"
#include "shell/ctrlerror.h"
#include "shell/procedures.h"
#include "xbase/error.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

std::string_view trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string textOf(const xbase::Table& t, std::string_view field) {
  xbase::Value v = t.get(field);
  return v.type() == xbase::Type::Character ? v.str() : v.toString();
}

int numberOf(const xbase::Table& t, std::string_view field) {
  xbase::Value v = t.get(field);
  if (v.type() != xbase::Type::Numeric)
    throw xbase::Error(xbase::kDataTypeMismatch,
                       "field " + std::string(field) + " of " + t.path().string() + " is not a number");
  return static_cast<int>(v.num());
}

// The first row not marked deleted; the engine hides marked rows from navigation.
void firstRow(xbase::Table& t) {
  t.setOrder("");
  t.goTop();
  if (t.eof()) throw xbase::Error(xbase::kEndOfFile, t.path().string() + " holds no row");
}

}  // namespace

fs::path startFolder(int argc, char** argv) {
  std::error_code ec;
  fs::path p = argc > 1 && argv[1] && *argv[1] ? fs::path(argv[1]) : fs::current_path(ec);
  fs::path a = fs::absolute(p, ec);
  return (ec ? p : a).lexically_normal();
}

fs::path stationFolder(const fs::path& start, std::string_view written) {
  return model::stationFolder(start, written);
}

std::string tempFolder(const fs::path& start, std::string_view written) {
  std::string_view w = trimmed(written);
  std::string folder = stationFolder(start, w).string();
  bool closed = !w.empty() && (w.back() == '\\' || w.back() == '/');
  if (closed && (folder.empty() || folder.back() != '/')) folder += '/';
  return folder + '/';
}

void readStation(Session& s) {
  fs::path tablas = xbase::Workspace::localPath((s.start / "tablas").string());
  std::error_code ec;
  if (!fs::is_directory(tablas, ec))
    throw xbase::Error(xbase::kFileNotFound, "the folder " + tablas.string() + " does not exist");
  xbase::Table& t = s.tables.open(xbase::Workspace::findFile(tablas, "rutafile"), "RUTAFILE");
  struct Closer {
    Session& s;
    ~Closer() { s.tables.close("RUTAFILE"); }
  } closer{s};
  firstRow(t);
  s.datapath_ = stationFolder(s.start, textOf(t, "DATAPATH")).string();
  s.datacenter_ = stationFolder(s.start, textOf(t, "DATACENTER")).string();
  s.locpath_ = stationFolder(s.start, textOf(t, "LOCALPATH")).string();
  s.tmppath_ = tempFolder(s.start, textOf(t, "TMPPATH"));
  s.vp_garita = numberOf(t, "GARITA");
  s.portfact_ = textOf(t, "PORT_FACT");
  s.portreci_ = textOf(t, "PORT_RECI");
}

void enterDataFolder(Session& s) {
  std::error_code ec;
  if (!fs::is_directory(s.datapath_, ec))
    throw xbase::Error(xbase::kFileNotFound,
                       "the data folder " + s.datapath_ + " named in tablas/rutafile cannot be reached");
  s.tables.setDefaultFolder(s.datapath_);
}

void readParamet(Session& s) {
  xbase::Table& t = s.tables.use("PARAMET");
  struct Closer {
    Session& s;
    ~Closer() { s.tables.close("PARAMET"); }
  } closer{s};
  firstRow(t);
  s.codePage = t.codePage();
  s.empresa_ = std::string(trimmed(textOf(t, "EMPRESA")));
  s.direcc_ = std::string(trimmed(textOf(t, "DIRECCION")));
  s.telefo1_ = t.get("TELEFONO1");
  s.telefo2_ = t.get("TELEFONO2");
  s.fax_ = t.get("FAX");
  s.vp_nemp = numberOf(t, "NUM_EMP");
  s.vp_mescorr = numberOf(t, "MES_CORR");
  s.vp_anocorr = numberOf(t, "ANO_CORR");
  s.antigcxc_ = t.get("ANTIGCXC");
  s.vp_imprec = t.get("IMPREC_CXC");
  s.corriente_ = NomMes(s.vp_mescorr) + " DE " + std::to_string(s.vp_anocorr);
}

void startSession(Session& s, int argc, char** argv) {
  Step step("principal", "Start");
  s.milped_ = false;
  s.milent_ = false;
  s.start = startFolder(argc, argv);
  readStation(s);
  enterDataFolder(s);
  readParamet(s);
}

}  // namespace shell
