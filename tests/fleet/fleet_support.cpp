#include "fleet/fleet_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <memory>

#include "fleet/trips.h"
#include "forms/application.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "qt_test_environment.h"
#include "xbase/table.h"

namespace fleettest {
namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

int64_t whole(const xbase::Value& v) { return v.isNull() ? 0 : static_cast<int64_t>(std::llround(v.num())); }
std::string trimmed(const xbase::Value& v) { return stationtest::rtrim(v.str()); }

}  // namespace


int64_t Station::addVehicle(const std::string& name) { return fleet::addCatalogueRow(session.tables.use("CARROS"), name); }
int64_t Station::addDriver(const std::string& name) { return fleet::addCatalogueRow(session.tables.use("CHOFER"), name); }

void Station::addTrip(const Trip& t) {
  session.tables.use("MOVCARRO").append({{"FECHA", t.fecha.empty() ? xbase::Date::fromYmd(2010, 5, 7) : t.fecha},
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

std::vector<Trip> Station::trips() {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "MOVCARRO"));
  std::vector<Trip> out;
  for (t->goTop(); !t->eof(); t->skip()) {
    Trip r;
    r.fecha = t->get("FECHA").date();
    r.nsalreg = whole(t->get("NSALREG"));
    r.codcar = whole(t->get("CODCAR"));
    r.h_sal = trimmed(t->get("H_SAL"));
    r.h_reg = trimmed(t->get("H_REG"));
    r.k_sal = t->get("K_SAL").num();
    r.k_reg = t->get("K_REG").num();
    r.codchof = whole(t->get("CODCHOF"));
    r.cantent = whole(t->get("CANTENT"));
    r.detent = trimmed(t->get("DETENT"));
    out.push_back(r);
  }
  return out;
}

std::vector<std::pair<int64_t, std::string>> Station::catalogue(const std::string& table) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, table));
  std::vector<std::pair<int64_t, std::string>> out;
  for (t->goTop(); !t->eof(); t->skip()) out.emplace_back(whole(t->get("CODIGO")), trimmed(t->get("NOMBRE")));
  return out;
}

int64_t Station::departureCounter() {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "NUMEROS"));
  t->goTop();
  return t->eof() ? -1 : whole(t->get("NSALREG"));
}

void Station::setDepartureCounter(int64_t n) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, "NUMEROS"));
  t->goTop();
  t->set("NSALREG", n);
}

}  // namespace fleettest
