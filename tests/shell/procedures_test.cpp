#include "shell/procedures.h"

#include <gtest/gtest.h>

using namespace shell;

TEST(Procedures, DescanWritesAmountsInWords) {
  struct Case { double amount; const char* words; };
  const Case cases[] = {
      {1, "UNO CON 00/100"},
      {16, "DIECISEIS CON 00/100"},
      {21, "VEINTIUNO CON 00/100"},
      {30, "TREINTA CON 00/100"},
      {31, "TREINTA Y UNO CON 00/100"},
      {100, "CIEN CON 00/100"},
      {101, "CIENTO UNO CON 00/100"},
      {115, "CIENTO QUINCE CON 00/100"},
      {1001, "MIL UNO CON 00/100"},
      {1234.56, "MIL DOSCIENTOS TREINTA Y CUATRO CON 56/100"},
      {2020, "DOS MIL VEINTE CON 00/100"},
      {10000, "DIEZ MIL CON 00/100"},
      {21000, "VEINTIUN MIL CON 00/100"},
      {31000, "TREINTA Y UN MIL CON 00/100"},
      {1100, "MIL CIEN CON 00/100"},
      {100000, "CIEN MIL CON 00/100"},
      {101000, "CIENTO UN MIL CON 00/100"},
      {500500, "QUINIENTOS MIL QUINIENTOS CON 00/100"},
      {999999.99, "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE CON 99/100"},
      {1.005, "UNO CON 01/100"},
      {0.99, " "},
      {1000000, " "},
      {-5, " "},
  };
  for (const auto& c : cases) EXPECT_EQ(descan(c.amount), c.words) << c.amount;
}

TEST(Procedures, TwelveHourTimes) {
  struct Case { const char* clock; const char* text; };
  const Case cases[] = {
      {"00:05:09", "00:05 AM"}, {"09:30:00", "09:30 AM"}, {"12:00:00", "12:00 PM"},
      {"12:59:59", "12:59 PM"}, {"13:00:00", "01:00 PM"}, {"23:59:59", "11:59 PM"},
      {"", ""},                 {"        ", "        "},
  };
  for (const auto& c : cases) EXPECT_EQ(Ampm(c.clock), c.text) << c.clock;
}

TEST(Procedures, MilitaryHoursAndElapsedTime) {
  EXPECT_EQ(HoraMilitar(12, "AM"), 24);
  EXPECT_EQ(HoraMilitar(12, "PM"), 12);
  EXPECT_EQ(HoraMilitar(0, "AM"), 0);
  EXPECT_EQ(HoraMilitar(3, "PM"), 15);
  struct Case { const char* from; const char* to; const char* elapsed; };
  const Case cases[] = {
      {"11:30 PM", "01:15 AM", "01:45"},  // across midnight
      {"12:30 PM", "02:00 PM", "01:30"},  // across noon
      {"12:30 AM", "01:00 AM", "00:30"},  // 12 AM read as 24
      {"10:00 AM", "09:00 AM", "00:00"},  // earlier on the same half day
      {"08:15 AM", "", "00:00"},          // no return yet
      {"08:15 AM", "05:40 PM", "09:25"},
  };
  for (const auto& c : cases) EXPECT_EQ(RestaHoras(c.from, c.to), c.elapsed) << c.from << " " << c.to;
}

TEST(Procedures, MonthsAndDates) {
  EXPECT_EQ(NomMes(1), "ENERO");
  EXPECT_EQ(NomMes(9), "SEPTIEMBRE");
  EXPECT_EQ(NomMes(12), "DICIEMBRE");
  EXPECT_EQ(NomMes(13), "");
  struct Case { int month, year, days; };
  const Case cases[] = {{2, 1900, 28}, {2, 2000, 29}, {2, 2008, 29}, {2, 2010, 28},
                        {1, 2010, 31}, {4, 2010, 30}, {12, 2010, 31}, {13, 2010, 30}};
  for (const auto& c : cases) EXPECT_EQ(longmes(c.month, c.year), c.days) << c.month << "/" << c.year;
  EXPECT_EQ(Dfech(xbase::Date::fromYmd(2010, 5, 7)), "Viernes 7 de MAYO de 2010");
  EXPECT_EQ(Dfech(xbase::Date::fromYmd(2026, 12, 20)), "Domingo 20 de DICIEMBRE de 2026");
  EXPECT_EQ(Dfech(xbase::Date::fromYmd(2025, 1, 1)), "Miércoles 1 de ENERO de 2025");
  EXPECT_EQ(Dfech(xbase::Date::fromYmd(2000, 1, 1)), "Sábado 1 de ENERO de 2000");
}

#include <filesystem>

#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/table.h"

TEST(Procedures, CallableByNameFromExpressions) {
  xbase::FunctionRegistry reg;
  registerProcedures(reg);
  struct Ctx : xbase::VariableContext {
    const xbase::FunctionRegistry* r;
    const xbase::FunctionRegistry* functions() const override { return r; }
  } ctx;
  ctx.r = &reg;
  ctx.set("vr_desde", xbase::Value(xbase::Date::fromYmd(2010, 5, 7)));
  struct Case { const char* expr; xbase::Value want; };
  const Case cases[] = {
      {"descan(1234.56)", xbase::Value("MIL DOSCIENTOS TREINTA Y CUATRO CON 56/100")},
      {"Dfech(vr_desde)", xbase::Value("Viernes 7 de MAYO de 2010")},
      {"LONGMES(2, 2000)", xbase::Value(29)},
      {"nommes(MONTH(vr_desde))", xbase::Value("MAYO")},
      {"RestaHoras('11:30 PM', Ampm('01:15:00'))", xbase::Value("01:45")},
      {"HoraMilitar(12, 'AM')", xbase::Value(24)},
  };
  for (const auto& c : cases) EXPECT_EQ(xbase::Expression::parse(c.expr).eval(ctx), c.want) << c.expr;
  EXPECT_THROW(xbase::Expression::parse("descan('x')").eval(ctx), xbase::Error);
  EXPECT_THROW(xbase::Expression::parse("Dfech(3)").eval(ctx), xbase::Error);
}

TEST(Procedures, HayRegsSeesOnlyVisibleRows) {
  char tmpl[] = "/tmp/vorentia-hr-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  auto t = xbase::Table::create(dir / "t.dbf", {{"NAME", 'C', 10}});
  EXPECT_EQ(HayRegs(*t), 0);
  t->append({{"NAME", xbase::Value("a")}});
  t->append({{"NAME", xbase::Value("b")}});
  EXPECT_EQ(HayRegs(*t), 1);
  EXPECT_EQ(t->get("NAME"), xbase::Value("a         "));
  for (t->goTop(); !t->eof(); t->skip()) t->markDeleted();
  EXPECT_EQ(HayRegs(*t), 0);
  EXPECT_TRUE(t->eof());
  t.reset();
  std::filesystem::remove_all(dir);
}
