#pragma once
// Shared by the window tests: every report a window sends to the preview or
// the printer, kept instead of shown, with where it was to go.
#include <string>
#include <vector>

#include "common/report_print.h"
#include "report/engine.h"

class QWidget;

namespace stationtest {

// One laid-out report as it would have gone out.
struct Printed {
  report::Document doc;
  common::Output out = common::Output::Preview;
  report::Eject eject = report::Eject::None;  // as given, with a preview too
  std::vector<std::string> texts;              // every text placed on every page, in order

  const std::string& layout() const { return doc.name; }
  bool previewed() const { return out == common::Output::Preview; }
  size_t pages() const { return doc.pages.size(); }
  // How many placed texts are exactly `text`.
  size_t count(const std::string& text) const;
  bool has(const std::string& text) const { return count(text) > 0; }
  // Whether a placed text holds `part`.
  bool contains(const std::string& part) const;
};

// Takes the reports in place of the screen while it lives.
class ReportRecorder : public common::ReportOutput {
 public:
  // Pdf::Shots also writes each report to the shots folder as <layout>.pdf, for review.
  enum class Pdf { None, Shots };
  explicit ReportRecorder(Pdf pdf = Pdf::None);
  void deliver(const report::Document& doc, common::Output out, report::Eject eject, QWidget* parent) override;

  std::vector<Printed> printed;
  // The latest report; an empty one when none came.
  const Printed& last() const;
  // The layouts' names, in the order the reports came.
  std::vector<std::string> layouts() const;

 private:
  Pdf pdf_;
  common::ReportOutputScope scope_;
};

}  // namespace stationtest
