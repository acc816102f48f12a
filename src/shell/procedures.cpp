#include "shell/procedures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace shell {
namespace {

const char* const kMonths[] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                               "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
const char* const kDays[] = {"Domingo", "Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado"};
const char* const kUnits[] = {"", "UNO", "DOS", "TRES", "CUATRO", "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};
const char* const kTeens[] = {"DIEZ", "ONCE", "DOCE", "TRECE", "CATORCE", "QUINCE"};
const char* const kTens[] = {"", "", "VEINTE", "TREINTA", "CUARENTA", "CINCUENTA",
                             "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
const char* const kHundreds[] = {"", "CIEN", "DOSCIENTOS", "TRESCIENTOS", "CUATROCIENTOS",
                                 "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS",
                                 "NOVECIENTOS"};

// Number of the two characters at pos (1-based) of a text, 0 when not digits.
int numberAt(std::string_view s, size_t pos, size_t len) {
  if (s.size() < pos - 1 + len) return 0;
  int v = 0;
  for (char c : s.substr(pos - 1, len)) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string tensWords(int n) {  // 10..99
  if (n < 16) return kTeens[n - 10];
  if (n < 20) return std::string("DIECI") + kUnits[n - 10];
  if (n == 20) return "VEINTE";
  if (n < 30) return std::string("VEINTI") + kUnits[n - 20];
  if (n % 10 == 0) return kTens[n / 10];
  return std::string(kTens[n / 10]) + " Y " + kUnits[n % 10];
}

std::string belowHundred(int n) { return n < 10 ? kUnits[n] : tensWords(n); }

std::string hundredsWords(int n) {  // 100..999
  int rest = n % 100;
  if (rest == 0) return kHundreds[n / 100];
  std::string head = n / 100 == 1 ? "CIENTO" : kHundreds[n / 100];
  return head + " " + belowHundred(rest);
}

// "UNO" at the end of the thousands becomes "UN" (VEINTIUN MIL, CIENTO UN MIL).
std::string shortenUno(std::string s) {
  if (s.size() >= 3 && s.compare(s.size() - 3, 3, "UNO") == 0) s.pop_back();
  return s;
}

std::string wholeWords(long n, int digits) {
  if (digits == 1) return kUnits[n];
  if (digits == 2) return tensWords(int(n));
  if (digits == 3) return hundredsWords(int(n));
  long thousands = n / 1000;
  int last = int(n % 1000);
  int td = digits - 3;
  std::string out;
  if (td == 1)
    out = thousands == 1 ? "MIL" : std::string(kUnits[thousands]) + " MIL";
  else if (td == 2)
    out = shortenUno(tensWords(int(thousands))) + " MIL";
  else
    out = shortenUno(hundredsWords(int(thousands))) + " MIL";
  if (last == 0) return out;
  if (last < 10) return out + " " + kUnits[last];
  if (last < 100) return out + " " + tensWords(last);
  return out + " " + hundredsWords(last);
}

}  // namespace

std::string NomMes(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

int longmes(int month, int year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default: return 30;
  }
}

std::string Ampm(std::string_view clock) {
  bool blank = true;
  for (char c : clock)
    if (c != ' ') blank = false;
  if (blank) return std::string(clock);
  int hour = numberAt(clock, 1, 2);
  const char* half = hour >= 12 ? "PM" : "AM";
  int written = hour > 12 ? hour - 12 : hour;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", written % 100);
  std::string minutes(clock.size() >= 5 ? clock.substr(2, 3) : std::string_view(":00"));
  return std::string(buf) + minutes + " " + half;
}

std::string Dfech(xbase::Date d) {
  if (d.empty()) return "";
  int y, m, day;
  d.ymd(y, m, day);
  int weekday = int((int64_t(d.jd) + 1) % 7);  // Julian day 0 fell on a Monday
  return std::string(kDays[weekday]) + " " + std::to_string(day) + " de " + NomMes(m) + " de " +
         std::to_string(y);
}

std::string descan(double amount) {
  if (!(amount >= 1) || amount > 999999.99) return " ";
  // Half-cents round up as the amount is written (1.005 -> 1.01), despite binary fractions.
  long cents = std::lround(amount * 100 + 1e-7);
  long whole = cents / 100;
  int frac = int(cents % 100);
  int digits = int(std::to_string(whole).size());
  char dec[4];
  std::snprintf(dec, sizeof dec, "%02d", frac);
  return wholeWords(whole, digits) + " CON " + dec + "/100";
}

int HoraMilitar(int hour, std::string_view half) {
  if (half == "PM" && hour != 12) return hour + 12;
  if (half == "AM" && hour == 12) return 24;
  return hour;
}

std::string RestaHoras(std::string_view from, std::string_view to) {
  auto half = [](std::string_view s) { return s.size() >= 8 ? s.substr(6, 2) : std::string_view(); };
  int h1 = HoraMilitar(numberAt(from, 1, 2), half(from));
  int h2 = HoraMilitar(numberAt(to, 1, 2), half(to));
  int m1 = numberAt(from, 4, 2), m2 = numberAt(to, 4, 2);
  auto a = half(from), b = half(to);
  if ((a == "PM" && b == "AM" && h2 < 12) || (a == "AM" && h1 == 24 && b == "AM" && h2 < 12)) h2 += 24;
  int diff = (h2 * 60 + m2) - (h1 * 60 + m1);
  if (diff < 0) diff = 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", diff / 60 % 100, diff % 60);
  return buf;
}

}  // namespace shell

#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace shell {

int HayRegs(xbase::Table& t) {
  t.goTop();
  return t.eof() ? 0 : 1;
}

void registerProcedures(xbase::FunctionRegistry& r) {
  using xbase::Value;
  using Args = std::span<const Value>;
  using Ctx = const xbase::EvalContext&;
  auto num = [](const Value& v, const char* fn) {
    if (v.type() != xbase::Type::Numeric)
      throw xbase::Error(xbase::kInvalidArgument, std::string(fn) + ": a number is expected");
    return v.num();
  };
  auto text = [](const Value& v, const char* fn) -> const std::string& {
    if (v.type() != xbase::Type::Character)
      throw xbase::Error(xbase::kInvalidArgument, std::string(fn) + ": a text is expected");
    return v.str();
  };
  r.add("NOMMES", 1, 1, [=](Args a, Ctx) { return Value(NomMes(int(num(a[0], "NomMes")))); });
  r.add("LONGMES", 2, 2, [=](Args a, Ctx) {
    return Value(longmes(int(num(a[0], "longmes")), int(num(a[1], "longmes"))));
  });
  r.add("AMPM", 1, 1, [=](Args a, Ctx) { return Value(Ampm(text(a[0], "Ampm"))); });
  r.add("DFECH", 1, 1, [](Args a, Ctx) {
    if (a[0].type() != xbase::Type::Date)
      throw xbase::Error(xbase::kInvalidArgument, "Dfech: a date is expected");
    return Value(Dfech(a[0].date()));
  });
  r.add("DESCAN", 1, 1, [=](Args a, Ctx) { return Value(descan(num(a[0], "descan"))); });
  r.add("HORAMILITAR", 2, 2, [=](Args a, Ctx) {
    return Value(HoraMilitar(int(num(a[0], "HoraMilitar")), text(a[1], "HoraMilitar")));
  });
  r.add("RESTAHORAS", 2, 2, [=](Args a, Ctx) {
    return Value(RestaHoras(text(a[0], "RestaHoras"), text(a[1], "RestaHoras")));
  });
}

}  // namespace shell
