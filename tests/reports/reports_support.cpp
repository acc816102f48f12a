#include "reports_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "qt_test_environment.h"

namespace rptest {
namespace fs = std::filesystem;
namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

}  // namespace

void Station::catalogue(const std::string& table, int code, const std::string& name) {
  append(table, {{{"CODIGO", code}, {"NOMBRE", name}}});
}

bool Printed::has(const std::string& text) const {
  for (const std::string& t : texts)
    if (t == text) return true;
  return false;
}

RecordingSink::RecordingSink() : scope_(*this) {}

void RecordingSink::deliver(const report::Document& doc, common::Output out, report::Eject eject, QWidget*) {
  Printed p{doc.name, out, eject, {}};
  for (const report::Page& page : doc.pages)
    for (const report::PlacedText& t : page.texts) p.texts.push_back(t.text);
  printed.push_back(std::move(p));
}


}  // namespace rptest
