#pragma once
// The trip log MOVCARRO as the trip time reports read it: one row per trip of
// a period by departure date, joined with both catalogues. No Qt.
#include <cstdint>
#include <memory>
#include <optional>

#include "query/cursor.h"
#include "xbase/value.h"

namespace query {
class Engine;
}

namespace shipping {

enum class TripReport { ByDriver, ByVehicle };

// The result set curenttod (by driver) or curtimecar (by vehicle), kept by the
// engine under that name: fecha, codcar, h_sal, h_reg, k_sal, k_reg, codchof,
// cantent, detent, nomcar, nomchof, nsalreg. Trips whose driver or vehicle has
// no catalogue row are left out; open trips come with an empty return time and
// a return odometer of 0. Without a code: every trip by the driver's (vehicle's)
// name; with one: that driver's (vehicle's) trips by date and departure number.
// An empty date leaves its side of the period open.
std::shared_ptr<query::Cursor> tripTimes(query::Engine& q, TripReport kind, xbase::Date from, xbase::Date to,
                                         std::optional<int64_t> code);

}  // namespace shipping
