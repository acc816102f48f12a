// One report of every area printed from a program started as the README
// starts it: a demo made by the installation maker, the program started in
// that folder with no arguments, the layouts found by the program's own
// lookup (the demo holds none and the test puts none anywhere).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDate>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/report_print.h"
#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/scripted.h"
#include "inventory/creaprod.h"
#include "orders/conspent.h"
#include "qt_test_environment.h"
#include "reports/deliveries.h"
#include "requests/request_reports.h"
#include "shell/principal.h"
#include "shell/session.h"
#include "shipping/report_windows.h"
#include "support/report_recorder.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

void settle() {
  for (int i = 0; i < 5; ++i) QTest::qWait(0);
}

template <class W>
W* child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

class Started : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = fs::temp_directory_path() / ("vorentia_started_" + std::to_string(::getpid()));
    fs::remove_all(demo_);
    const std::string make = std::string(VORENTIA_SETUP) + " demo " + demo_.string() + " > /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_FALSE(fs::exists(demo_ / "layouts"));
    before_ = fs::current_path();
    fs::current_path(demo_);
    static char name[] = "vorentia";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(shell::startUp(s_, 1, argv));
    s_.usuario = "ADMIN";
  }
  void TearDown() override {
    s_.tables.closeAll();
    fs::current_path(before_);
    fs::remove_all(demo_);
  }
  fs::path demo_, before_;
  shell::Session s_;
};

TEST_F(Started, EveryAreaPrintsAReport) {
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  stationtest::ReportRecorder sent;
  const xbase::Date today = forms::Clock::todayDate();
  auto preview = [&] { prompter.expectQuestion(common::kAskPreview, forms::Answer::Yes); };

  // Orders: the deliveries of a delivered invoice.
  {
    orders::Conspent w(s_, orders::Conspent::Mode::Query);
    w.show();
    settle();
    auto* number = child<forms::TextBox>(w, "txtFactura");
    number->setFocus();
    number->setText(QStringLiteral("1002"));
    QTest::keyClick(number, Qt::Key_Tab);
    settle();
    preview();
    child<QAbstractButton>(w, "cmdImprimir")->click();
    settle();
  }
  // Requests: the requests of every department in the last two months.
  {
    requests::RequestReport w(s_, requests::RequestReport::Kind::AllDepartments);
    w.show();
    child<forms::DateBox>(w, "txtDesde")->setDate(xbase::Date{today.jd - 60});
    child<forms::DateBox>(w, "txtHasta")->setDate(today);
    preview();
    child<QAbstractButton>(w, "cmdAceptar")->click();
    settle();
  }
  // Shipping: the schedule of the opening period, any state and condition.
  {
    shipping::ShippingReport w(s_);
    w.complete()->setCurrentIndex(2);
    w.condition()->setCurrentIndex(2);
    preview();
    w.print();
    settle();
  }
  // Reports: the day's deliveries.
  {
    reports::RpdiarioWindow w(s_);
    w.show();
    settle();
    preview();
    w.reportButton()->click();
    settle();
  }
  // Inventory: the stock report, and the movements, whose printing ended the program.
  {
    inventory::Creaprod w(s_);
    w.show();
    w.showPage(inventory::Creaprod::Reports);
    settle();
    preview();
    forms::activate(child<QAbstractButton>(*w.page(inventory::Creaprod::Reports), "cmdExistencia"));
    settle();
    w.finish();
  }
  EXPECT_TRUE(prompter.done());
  EXPECT_EQ(sent.layouts(), (std::vector<std::string>{"rpEntreg", "rpopedidom", "rpsalenvio", "RPDIARIO", "rpExProd"}));
  for (const stationtest::Printed& p : sent.printed) EXPECT_GT(p.pages(), 0u) << p.layout();
}

}  // namespace
