#pragma once
// Shared by the report window tests: a small installation with a started
// session, rows appended as other stations would, a sink that records each
// report instead of showing it, and helpers that type and leave fields.
#include <QString>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/report_print.h"
#include "shell/session.h"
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

// One laid-out report as it would have gone out.
struct Printed {
  std::string layout;
  common::Output out;
  report::Eject eject;
  std::vector<std::string> texts;  // every text placed on every page
  bool has(const std::string& text) const;
};

class RecordingSink : public common::ReportOutput {
 public:
  RecordingSink();
  void deliver(const report::Document& doc, common::Output out, report::Eject eject, QWidget* parent) override;
  std::vector<Printed> printed;

 private:
  common::ReportOutputScope scope_;
};

using stationtest::activate;
using stationtest::enterText;
using stationtest::settle;
using stationtest::typeOver;
using stationtest::picturePath;
using stationtest::showActive;

}  // namespace rptest
