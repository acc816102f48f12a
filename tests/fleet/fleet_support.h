#pragma once
// Shared by the fleet tests: the application object, script failures reported
// as test failures, and a station whose data folder holds the fleet's tables.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/station_support.h"
#include "xbase/workspace.h"

class QWidget;
namespace forms {
class Grid;
}

namespace fleettest {

using stationtest::clickRow;
using stationtest::picturePath;
using stationtest::settle;
using stationtest::showActive;

struct Trip {
  int64_t nsalreg = 0, codcar = 0, codchof = 0, cantent = 1;
  std::string h_sal = "08:00 AM", h_reg, detent = "FACT 1001";
  double k_sal = 0, k_reg = 0;
  xbase::Date fecha;
};

// An installation (empty unless asked for the demo) with its session; or
// another station on the installation of that start folder.
class Station : public stationtest::Station {
 public:
  explicit Station(stationtest::Contents contents = stationtest::Contents::Empty)
      : stationtest::Station("fleet", contents) {}
  explicit Station(const std::filesystem::path& start) : stationtest::Station(start, "ADMIN") {}

  int64_t addVehicle(const std::string& name);
  int64_t addDriver(const std::string& name);
  void addTrip(const Trip& t);
  // The rows as another station reads them now.
  std::vector<Trip> trips();
  std::vector<std::pair<int64_t, std::string>> catalogue(const std::string& table);
  int64_t departureCounter();
  void setDepartureCounter(int64_t n);
};

}  // namespace fleettest
