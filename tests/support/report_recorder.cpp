#include "support/report_recorder.h"

#include <QString>
#include <algorithm>

#include "report/output.h"
#include "support/station_support.h"

namespace stationtest {

size_t Printed::count(const std::string& text) const { return size_t(std::count(texts.begin(), texts.end(), text)); }

bool Printed::contains(const std::string& part) const {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

ReportRecorder::ReportRecorder(Pdf pdf) : pdf_(pdf), scope_(*this) {}

void ReportRecorder::deliver(const report::Document& doc, common::Output out, report::Eject eject, QWidget*) {
  Printed p{doc, out, eject, {}};
  for (const report::Page& page : doc.pages)
    for (const report::PlacedText& t : page.texts) p.texts.push_back(t.text);
  if (pdf_ == Pdf::Shots) report::writePdf(doc, picturePath(QString::fromStdString(doc.name)).replace(".png", ".pdf"));
  printed.push_back(std::move(p));
}

const Printed& ReportRecorder::last() const {
  static const Printed none;
  return printed.empty() ? none : printed.back();
}

std::vector<std::string> ReportRecorder::layouts() const {
  std::vector<std::string> out;
  for (const Printed& p : printed) out.push_back(p.layout());
  return out;
}

}  // namespace stationtest
