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

}  // namespace rptest
