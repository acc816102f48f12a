#pragma once
// The fleet's data as the trip windows read and write it: the catalogues
// sorted by name, the available vehicles, the vehicles out on an open trip,
// departure numbers and the trip rows of MOVCARRO.
#include <cstdint>
#include <string>
#include <vector>

#include "common/catalogues.h"
#include "xbase/table.h"

namespace query {
class Engine;
}

namespace fleet {

// The vehicle that stands for "none chosen"; never available for a trip.
constexpr int64_t kPlaceholderVehicle = 1;

using common::Entry;

// Adds a row to a catalogue (CARROS, CHOFER) with the next code, taken under
// the table's numbering lock so that two stations never store the same one.
// The name is stored as given, empty or repeated. Returns the code.
int64_t addCatalogueRow(xbase::Table& catalogue, const std::string& name);
// The code the next row would get; reserves nothing.
int64_t nextCatalogueCode(xbase::Table& catalogue);

// Drivers (or any catalogue) sorted by name, the placeholder first.
using common::byName;

// True when CARROS holds a vehicle other than the placeholder.
bool vehiclesConfigured(query::Engine& q);
// Vehicles other than the placeholder with no open trip, sorted by name.
std::vector<Entry> availableVehicles(query::Engine& q);

struct TripOut {
  int64_t codcar = 0;
  std::string vehicle;
  std::string h_sal;
  std::string driver;
  int64_t nsalreg = 0;
  double k_sal = 0;
  int64_t cantent = 0;
  std::string detent;
};
// Open trips whose vehicle and driver both have catalogue rows, sorted by vehicle name.
std::vector<TripOut> vehiclesOut(query::Engine& q);

// Takes the next departure number of the counters record; 0 when the table
// holds no record to take it from.
int64_t takeDepartureNumber(xbase::Table& numeros);

struct Departure {
  xbase::Date fecha;
  int64_t nsalreg = 0;
  int64_t codcar = 0;
  std::string h_sal;
  double k_sal = 0;
  int64_t codchof = 0;
  int64_t cantent = 0;
  std::string detent;  // stored without blanks at either end
};
void appendTrip(xbase::Table& movcarro, const Departure& d);

// Writes the return of the trip with that departure number, open or not;
// false when no trip has it.
bool closeTrip(xbase::Table& movcarro, int64_t nsalreg, double k_reg, const std::string& h_reg);

}  // namespace fleet
