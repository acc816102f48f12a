#pragma once
// Shared by the fleet tests: the application object, script failures reported
// as test failures, and a station whose data folder holds the fleet's tables.
#include <QString>
#include <QTemporaryDir>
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

// One station working on a data folder: its own workspace, as another process would have.
class Station {
 public:
  enum class Kind { Empty, Demo };
  // A new installation made by the installation maker, empty or with its demo.
  explicit Station(Kind kind = Kind::Empty);
  explicit Station(const std::filesystem::path& data);  // another station on that folder
  const std::filesystem::path& data() const { return data_; }
  xbase::Workspace ws;

  int64_t addVehicle(const std::string& name);
  int64_t addDriver(const std::string& name);
  void addTrip(const Trip& t);
  // The rows as another station reads them now.
  std::vector<Trip> trips();
  std::vector<std::pair<int64_t, std::string>> catalogue(const std::string& table);
  int64_t departureCounter();
  void setDepartureCounter(int64_t n);

 private:
  QTemporaryDir dir_;
  std::filesystem::path data_;
};

}  // namespace fleettest
