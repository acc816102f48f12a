#pragma once
// Shared by the window tests of returns: the application object, script
// failures as test failures, a demo installation with a started session, and
// helpers that type, leave fields and read stored rows.
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/scripted.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/value.h"

class QDialog;
class QWidget;

namespace returnstest {

// A demo installation in a temporary folder and the session started on it.
class Station {
 public:
  Station();
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  shell::Session session;
  std::filesystem::path start, data, central, temp;

  // Appends rows to a table of the data folder as another program would, through its own handle.
  void append(const std::string& table, const std::vector<std::vector<std::pair<std::string, xbase::Value>>>& rows);
  // The rows not marked deleted of a data-folder table whose `field` trimmed is `value`, in natural order.
  std::vector<std::map<std::string, xbase::Value>> rows(const std::string& table, const std::string& field,
                                                        const std::string& value);
};

// Runs posted events and zero timers a few times over.
void settle();
// Makes the window active again (offscreen does not when a dialog closes).
void activate(QWidget& w);
// Types as the keyboard does.
void type(QWidget* w, const QString& text);
// Gives the field the focus and types over its text, staying in it.
void typeOver(QWidget* field, const QString& text);
// Gives the field the focus, types over its text and leaves it with Tab.
void enterText(QWidget* field, const QString& text);

template <class W>
W* child(QWidget& parent, const char* name);

// A small order of its own: 00007001 has three lines (50, 10 and 5 ordered),
// delivered by 501 (20, 10 and 2.5) and 502 (10 of the first line); 503 was
// delivered at the other gatehouse (1 of the second line), 504 at none (1 of
// the first). Dated kToday.
extern const std::string kOrder;
extern const xbase::Date kToday;
void addOrder(Station& st);
// A row of ENTREGAS of the order's line: a delivery line, or a return row with its number.
std::vector<std::pair<std::string, xbase::Value>> deliveryLine(int64_t nument, int linea, double q,
                                                               const std::string& nregreso = "");
// Picks the delivery with this number in transfe3, or cancels with 0.
forms::ScriptedRunner::Driver pick(int64_t nument);
// Logs the user in: the name and the user code the rights are looked up by.
void logInAs(Station& st, const std::string& user);
// The counter of return numbers in NUMEROS.
int64_t returnCounter(Station& st);

// Where the tests put the pictures of the windows.
std::filesystem::path shotsFolder();

}  // namespace returnstest

#include <QWidget>
#include <gtest/gtest.h>

template <class W>
W* returnstest::child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}
