#include "shell/shell_support.h"

#include <stdlib.h>

#include <stdexcept>

#include "model/schema.h"
#include "xbase/table.h"

namespace shelltest {
namespace fs = std::filesystem;

namespace {

std::unique_ptr<xbase::Table> make(const fs::path& folder, const std::string& name) {
  const model::TableSchema& t = model::tableSchema(name);
  fs::create_directories(folder);
  xbase::CreateOptions o;
  o.tags = t.tags;
  return xbase::Table::create(folder / (name + ".dbf"), t.fieldSpecs(), o);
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
  for (const char* f : {"datos", "central", "temp"}) fs::create_directories(start() / f);
  writeStation(defaultStation());
  writeParamet("DISTRIBUIDORA DEMO, S.A.", 5, 2010);
  make(data(), "USUARIOS");
  make(data(), "PERFIL");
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
  auto t = make(start() / "tablas", "RUTAFILE");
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
  auto t = make(data(), "PARAMET");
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
  auto t = xbase::Table::open(data() / "USUARIOS.dbf");
  for (const auto& u : users)
    t->append({{"USERNAME", u.username}, {"CLAVE", u.clave}, {"CODUSER", u.coduser}});
}

void Installation::grant(int coduser, int modulo, int opc) {
  auto t = xbase::Table::open(data() / "PERFIL.dbf");
  t->append({{"CODUSER", coduser}, {"MODULO", modulo}, {"OPC", opc}});
}

void Installation::revoke(int coduser, int modulo, int opc) {
  auto t = xbase::Table::open(data() / "PERFIL.dbf");
  for (t->goTop(); !t->eof(); t->skip())
    if (t->get("CODUSER").num() == coduser && t->get("MODULO").num() == modulo &&
        t->get("OPC").num() == opc)
      t->markDeleted();
}

}  // namespace shelltest
