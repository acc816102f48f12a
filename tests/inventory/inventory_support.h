#pragma once
// Shared by the inventory window tests: the shared station with the demo's
// six categories of products, suppliers and two movements, or an empty one
// with no category, product or movement.
#include "support/station_support.h"

namespace invtest {

using Row = std::map<std::string, xbase::Value>;

class Station : public stationtest::Station {
 public:
  enum class Kind { Empty, Demo };
  explicit Station(Kind kind = Kind::Demo)
      : stationtest::Station("inventory", kind == Kind::Demo ? stationtest::Contents::Demo
                                                              : stationtest::Contents::Empty) {}
};

using stationtest::activate;
using stationtest::child;
using stationtest::enterText;
using stationtest::picturePath;
using stationtest::settle;
using stationtest::tab;
using stationtest::type;
using stationtest::typeOver;

}  // namespace invtest
