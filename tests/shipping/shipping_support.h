#pragma once
// Shared by the shipping tests: the application object, small installations
// with the sales documents, drivers, vehicles, schedule entries and trips a
// case needs.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/session.h"
#include "support/report_recorder.h"
#include "support/station_support.h"

class QWidget;
namespace forms {
class Grid;
}

namespace shiptest {

using stationtest::clickRow;
using stationtest::picturePath;
using stationtest::settle;
using stationtest::showActive;
// 7 May 2010 + days.
xbase::Date day(int days = 0);

struct Doc {
  std::string numfac;  // stored form; "O..." goes to ORDEN1
  xbase::Date fecha = day(-3);
  int64_t numcli = 1001;
  std::string nomcli = "FERRETERIA EL CLAVO", dircli = "AV. CENTRAL 12, SAN JOSE", obsgen = "ENTREGAR EN BODEGA";
  int condic = 1;
};

struct Entry {
  xbase::Date fecha = day();
  std::string numfac = "00001001";
  int64_t codchof = 2;
  std::string enviada = "N", completa = "N", h_sal, usuario = "CAJERA";
  std::string nomcli = "FERRETERIA EL CLAVO";
  int condic = 1;
  xbase::Date fechfac = day(-3);
  int64_t numcli = 1001;
  std::string dircli = "AV. CENTRAL 12", obsgen;
};

struct Trip {
  xbase::Date fecha = day();
  int64_t nsalreg = 1, codcar = 2, codchof = 2, cantent = 1;
  std::string h_sal = "08:00 AM", h_reg;
  double k_sal = 1000, k_reg = 0;
  std::string detent = "00001001";
};

// A new empty installation in a temp folder, its session started on it with
// user CAJERA; or a second station, as PEDRO, on the installation of that start folder.
class Station : public stationtest::Station {
 public:
  Station() : stationtest::Station("shipping", stationtest::Contents::Empty) { session.usuario = "CAJERA"; }
  explicit Station(const std::filesystem::path& start) : stationtest::Station(start, "PEDRO") {}

  int64_t addDriver(const std::string& name);
  int64_t addVehicle(const std::string& name);
  // "(NINGUNO)" first, then the names.
  void drivers(std::initializer_list<const char*> names);
  void vehicles(std::initializer_list<const char*> names);
  void addDoc(const Doc& d);
  void addPending(const std::string& factura, xbase::Date fecha, const std::string& nombre,
                  const std::string& entrega, int64_t numcli = 1001);
  void addEntry(const Entry& e);
  void addTrip(const Trip& t);
  // FACENVIO as another station reads it now, in the order rows were added.
  std::vector<Entry> entries();
};

}  // namespace shiptest
