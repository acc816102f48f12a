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
#include "support/station_support.h"
#include "xbase/table.h"
#include "xbase/value.h"

class QDialog;
class QWidget;

namespace returnstest {

// A demo installation in a temporary folder and the session started on it.
class Station : public stationtest::Station {
 public:
  Station() : stationtest::Station("returns") {}
};

using stationtest::activate;
using stationtest::child;
using stationtest::enterText;
using stationtest::settle;
using stationtest::shotsFolder;
using stationtest::type;
using stationtest::typeOver;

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

}  // namespace returnstest
