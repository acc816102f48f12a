#pragma once
// Shared by the window tests of order requests: a demo installation with a
// started session, rows read back from the shared tables, keyboard helpers,
// and the report recorder.
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/session.h"
#include "support/report_recorder.h"
#include "support/station_support.h"
#include "xbase/table.h"
#include "xbase/value.h"

class QDialog;
class QWidget;

namespace reqtest {

using Row = std::map<std::string, xbase::Value>;
using NewRow = std::vector<std::pair<std::string, xbase::Value>>;

// A demo installation in a temporary folder and the session started on it,
// without the demo's own request: these tests count requests from none.
class Station : public stationtest::Station {
 public:
  Station();
  // The counter noped of the counters record.
  int64_t noped();
  void setNoped(int64_t v);
};

using stationtest::activate;
using stationtest::child;
using stationtest::enterText;
using stationtest::settle;
using stationtest::shotsFolder;
using stationtest::type;
using stationtest::typeOver;

}  // namespace reqtest
