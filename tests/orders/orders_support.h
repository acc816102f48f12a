#pragma once
// Shared by the window tests of orders: the application object, script
// failures as test failures, a demo installation with a started session, and
// helpers that type, leave fields and read stored rows.
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/session.h"
#include "support/station_support.h"
#include "xbase/table.h"
#include "xbase/value.h"

class QDialog;
class QWidget;

namespace orderstest {

// A demo installation in a temporary folder and the session started on it.
class Station : public stationtest::Station {
 public:
  Station() : stationtest::Station("orders") {}
};

using stationtest::activate;
using stationtest::child;
using stationtest::enterText;
using stationtest::settle;
using stationtest::shotsFolder;
using stationtest::type;
using stationtest::typeOver;

}  // namespace orderstest
