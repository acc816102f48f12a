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
#include "xbase/table.h"
#include "xbase/value.h"

class QDialog;
class QWidget;

namespace reqtest {

using Row = std::map<std::string, xbase::Value>;
using NewRow = std::vector<std::pair<std::string, xbase::Value>>;

// A demo installation in a temporary folder and the session started on it.
class Station {
 public:
  Station();
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  shell::Session session;
  std::filesystem::path start, data, central, temp;

  // Appends rows to a table of a folder as another program would, through its own handle.
  void append(const std::filesystem::path& folder, const std::string& table, const std::vector<NewRow>& rows);
  // Every row not marked deleted, text trimmed, in natural order.
  std::vector<Row> rows(const std::filesystem::path& folder, const std::string& table);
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

void settle();
void activate(QWidget& w);
void type(QWidget* w, const QString& text);
// Gives the field the focus and types over its text, staying in it.
void typeOver(QWidget* field, const QString& text);
// Gives the field the focus, types over its text and leaves it with Tab.
void enterText(QWidget* field, const QString& text);
// Where the tests put the pictures of the windows.
std::filesystem::path shotsFolder();

template <class W>
W* child(QWidget& parent, const char* name);

}  // namespace reqtest

#include <QWidget>
#include <gtest/gtest.h>

template <class W>
W* reqtest::child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}
