#include "shell/shell_support.h"

#include <stdlib.h>

#include <stdexcept>

#include "model/install.h"
#include "model/schema.h"
#include "xbase/table.h"

namespace shelltest {
namespace fs = std::filesystem;

namespace {

model::Installation installationAt(const fs::path& start) {
  model::Installation i;
  i.start = start;
  return model::withDefaults(i);
}

// The table made anew, with its tags, where the installation keeps it.
std::unique_ptr<xbase::Table> remake(const fs::path& start, const std::string& name) {
  const model::TableSchema& t = model::tableSchema(name);
  xbase::CreateOptions o;
  o.tags = t.tags;
  return xbase::Table::create(model::tablePath(installationAt(start), name), t.fieldSpecs(), o);
}

std::unique_ptr<xbase::Table> open(const fs::path& start, const std::string& name) {
  return xbase::Table::open(model::tablePath(installationAt(start), name));
}

}  // namespace

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "shell-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Installation::Installation() {
  model::createInstallation(installationAt(start()));
  writeStation(defaultStation());
  writeParamet("DISTRIBUIDORA DEMO, S.A.", 5, 2010);
}

fs::path Installation::file(const std::string& table) const {
  return model::tablePath(installationAt(start()), table);
}

Station Installation::defaultStation() const {
  Station st;
  st.datapath = (start() / "datos").string();
  st.datacenter = (start() / "central").string();
  st.localpath = start().string();
  st.tmppath = (start() / "temp").string();
  st.port_fact = "LPT1";
  st.port_reci = "LPT2";
  return st;
}

void Installation::writeStation(const Station& st) {
  auto t = remake(start(), "RUTAFILE");
  t->append({{"DATAPATH", "/nowhere/deleted"}, {"TMPPATH", "/nowhere/deleted"}, {"GARITA", 9},
             {"PORT_FACT", "DELETED"}});
  t->markDeleted();
  t->append({{"DATAPATH", st.datapath},
             {"DATACENTER", st.datacenter},
             {"LOCALPATH", st.localpath},
             {"TMPPATH", st.tmppath},
             {"GARITA", st.garita},
             {"PORT_FACT", st.port_fact},
             {"PORT_RECI", st.port_reci}});
}

void Installation::writeParamet(const std::string& empresa, int mes, int ano) {
  auto t = remake(start(), "PARAMET");
  t->append({{"EMPRESA", "EMPRESA BORRADA"}, {"NUM_EMP", 9}, {"MES_CORR", 1}, {"ANO_CORR", 1999}});
  t->markDeleted();
  t->append({{"EMPRESA", "  " + empresa},
             {"DIRECCION", "AV. CENTRAL 10  "},
             {"TELEFONO1", "2222-0000"},
             {"TELEFONO2", ""},
             {"FAX", "2222-0001"},
             {"NUM_EMP", 2},
             {"MES_CORR", mes},
             {"ANO_CORR", ano},
             {"ANTIGCXC", 30},
             {"IMPREC_CXC", 1}});
}

void Installation::addUsers(const std::vector<User>& users) {
  auto t = open(start(), "USUARIOS");
  for (const auto& u : users)
    t->append({{"USERNAME", u.username}, {"CLAVE", u.clave}, {"CODUSER", u.coduser}});
}

void Installation::grant(int coduser, int modulo, int opc) {
  auto t = open(start(), "PERFIL");
  t->append({{"CODUSER", coduser}, {"MODULO", modulo}, {"OPC", opc}});
}

void Installation::revoke(int coduser, int modulo, int opc) {
  auto t = open(start(), "PERFIL");
  for (t->goTop(); !t->eof(); t->skip())
    if (t->get("CODUSER").num() == coduser && t->get("MODULO").num() == modulo &&
        t->get("OPC").num() == opc)
      t->markDeleted();
}

}  // namespace shelltest
