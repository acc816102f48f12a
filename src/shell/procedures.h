#pragma once
// The shared procedures that windows, printouts and report layouts call by name:
// month and week-day texts, 12-hour times, elapsed time, amounts in words.
#include <string>
#include <string_view>

#include "xbase/value.h"

namespace shell {

// "ENERO" .. "DICIEMBRE"; empty text outside 1..12.
std::string NomMes(int month);
// Days of a month; any month outside 1..12 counts as 30.
int longmes(int month, int year);
// "hh:mm:ss" of the 24-hour clock -> "hh:mm AM|PM"; an empty text stays empty.
std::string Ampm(std::string_view clock);
// "Lunes 7 de MAYO de 2010"; empty text for an empty date.
std::string Dfech(xbase::Date d);
// Amount in words, "MIL UNO CON 00/100"; one blank outside 1..999999.99.
std::string descan(double amount);
// 12-hour dial hour and half -> 24-hour dial (12 AM is 24).
int HoraMilitar(int hour, std::string_view half);
// Elapsed "hh:mm" between two 12-hour time texts, across midnight.
std::string RestaHoras(std::string_view from, std::string_view to);

}  // namespace shell

namespace xbase {
class FunctionRegistry;
class Table;
}  // namespace xbase

namespace shell {

// 1 when the table has a visible row (it is left on the first), else 0 (at its end).
int HayRegs(xbase::Table& t);

// Makes the procedures callable by name from expressions and report layouts:
// NomMes, longmes, Ampm, Dfech, descan, HoraMilitar, RestaHoras.
void registerProcedures(xbase::FunctionRegistry& registry);

}  // namespace shell
