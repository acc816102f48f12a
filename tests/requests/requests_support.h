#pragma once
// Shared by the window tests of order requests: a demo installation with a
// started session, rows read back from the shared tables, keyboard helpers,
// and the reports the windows lay out, caught before preview or printer.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "report/engine.h"
#include "common/report_print.h"
#include "shell/session.h"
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

// The reports laid out while it lives, with where each was to go.
class ReportCatcher : public common::ReportOutput {
 public:
  ReportCatcher();
  void deliver(const report::Document& doc, common::Output out, report::Eject eject, QWidget* parent) override;
  struct Caught {
    report::Document doc;
    common::Output where;
  };
  std::vector<Caught> caught;
  // Every text placed on the pages of report i.
  QStringList texts(size_t i = 0) const;

 private:
  common::ReportOutputScope scope_;
};

using stationtest::activate;
using stationtest::child;
using stationtest::enterText;
using stationtest::settle;
using stationtest::shotsFolder;
using stationtest::type;
using stationtest::typeOver;

}  // namespace reqtest
