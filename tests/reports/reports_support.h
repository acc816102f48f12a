#pragma once
// Shared by the report window tests: a small installation with a started
// session, rows appended as other stations would, the report recorder, and
// helpers that type and leave fields.
#include <QString>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "shell/session.h"
#include "support/report_recorder.h"
#include "support/station_support.h"
#include "xbase/value.h"

class QWidget;

namespace rptest {

using stationtest::Row;

// An empty installation in a temporary folder and the session started on it.
class Station : public stationtest::Station {
 public:
  explicit Station(int garita = 1) : stationtest::Station("reports", stationtest::Contents::Empty, garita) {}
  // Appends a catalogue entry (vehicle or driver) with its code.
  void catalogue(const std::string& table, int code, const std::string& name);
};

using stationtest::activate;
using stationtest::enterText;
using stationtest::settle;
using stationtest::typeOver;
using stationtest::picturePath;
using stationtest::showActive;

}  // namespace rptest
