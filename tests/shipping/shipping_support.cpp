#include "shipping/shipping_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>

#include "fleet/trips.h"
#include "forms/grid.h"
#include "model/numbers.h"
#include "qt_test_environment.h"
#include "xbase/table.h"


namespace shiptest {
namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

std::string text(const xbase::Value& v) {
  return v.type() == xbase::Type::Character ? std::string(model::trimBlanks(v.str())) : std::string();
}
int64_t whole(const xbase::Value& v) {
  return v.type() == xbase::Type::Numeric ? static_cast<int64_t>(std::llround(v.num())) : 0;
}

}  // namespace


xbase::Date day(int days) { return xbase::Date{xbase::Date::fromYmd(2010, 5, 7).jd + days}; }

int64_t Station::addDriver(const std::string& name) { return fleet::addCatalogueRow(session.tables.use("CHOFER"), name); }
int64_t Station::addVehicle(const std::string& name) { return fleet::addCatalogueRow(session.tables.use("CARROS"), name); }

void Station::drivers(std::initializer_list<const char*> names) {
  addDriver("(NINGUNO)");
  for (const char* n : names) addDriver(n);
}

void Station::vehicles(std::initializer_list<const char*> names) {
  addVehicle("(NINGUNO)");
  for (const char* n : names) addVehicle(n);
}

void Station::addDoc(const Doc& d) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, model::isOrderNumber(d.numfac) ? "ORDEN1" : "VENTAS"));
  t->append({{"NUMFAC", d.numfac},
             {"FECHVAL", d.fecha.dmy()},
             {"NUMCLI", d.numcli},
             {"NOMCLI", d.nomcli},
             {"DIRCLI", d.dircli},
             {"OBSGEN", d.obsgen},
             {"CONDIC", d.condic}});
}

void Station::addPending(const std::string& factura, xbase::Date fecha, const std::string& nombre,
                         const std::string& entrega, int64_t numcli) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "PEDIDOS"));
  t->append({{"FACTURA", factura},
             {"FECHA", fecha},
             {"NOMBRE", nombre},
             {"NUMCLI", numcli},
             {"DIRECCION", "CALLE " + nombre},
             {"ENTREGA", entrega}});
}

void Station::addEntry(const Entry& e) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "FACENVIO"));
  t->append({{"FECHA", e.fecha},
             {"FECHVALN", e.fecha.dtos()},
             {"NUMFAC", e.numfac},
             {"FECHFAC", e.fechfac},
             {"CONDIC", e.condic},
             {"NUMCLI", e.numcli},
             {"NOMCLI", e.nomcli},
             {"DIRCLI", e.dircli},
             {"OBSGEN", e.obsgen},
             {"CODCHOF", e.codchof},
             {"H_SAL", e.h_sal},
             {"USUARIO", e.usuario},
             {"ENVIADA", e.enviada},
             {"COMPLETA", e.completa}});
}

void Station::addTrip(const Trip& t) {
  auto m = xbase::Table::open(xbase::Workspace::findFile(data, "MOVCARRO"));
  m->append({{"FECHA", t.fecha},
             {"NSALREG", t.nsalreg},
             {"CODCAR", t.codcar},
             {"H_SAL", t.h_sal},
             {"H_REG", t.h_reg},
             {"K_SAL", t.k_sal},
             {"K_REG", t.k_reg},
             {"CODCHOF", t.codchof},
             {"CANTENT", t.cantent},
             {"DETENT", t.detent}});
}

std::vector<Entry> Station::entries() {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "FACENVIO"));
  std::vector<Entry> out;
  for (t->goTop(); !t->eof(); t->skip()) {
    Entry e;
    e.fecha = t->get("FECHA").date();
    EXPECT_EQ(text(t->get("FECHVALN")), e.fecha.empty() ? "" : e.fecha.dtos());
    e.numfac = text(t->get("NUMFAC"));
    e.fechfac = t->get("FECHFAC").date();
    e.condic = static_cast<int>(whole(t->get("CONDIC")));
    e.numcli = whole(t->get("NUMCLI"));
    e.nomcli = text(t->get("NOMCLI"));
    e.dircli = text(t->get("DIRCLI"));
    e.obsgen = text(t->get("OBSGEN"));
    e.codchof = whole(t->get("CODCHOF"));
    e.h_sal = text(t->get("H_SAL"));
    e.usuario = text(t->get("USUARIO"));
    e.enviada = text(t->get("ENVIADA"));
    e.completa = text(t->get("COMPLETA"));
    out.push_back(e);
  }
  return out;
}

}  // namespace shiptest
