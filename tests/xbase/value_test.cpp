#include "xbase/value.h"

#include <gtest/gtest.h>

#include "xbase/error.h"

using xbase::Date;
using xbase::Value;

TEST(Date, RoundTripsAcrossCenturiesAndLeapDays) {
  struct Case { int y, m, d; int32_t jd; const char* dtos; const char* dmy; };
  const Case cases[] = {
      {2000, 1, 1, 2451545, "20000101", "01/01/2000"},
      {2024, 2, 29, 2460370, "20240229", "29/02/2024"},
      {1900, 3, 1, 2415080, "19000301", "01/03/1900"},
      {1999, 12, 31, 2451544, "19991231", "31/12/1999"},
  };
  for (const auto& c : cases) {
    Date d = Date::fromYmd(c.y, c.m, c.d);
    EXPECT_EQ(d.jd, c.jd) << c.dtos;
    EXPECT_EQ(d.dtos(), c.dtos);
    EXPECT_EQ(d.dmy(), c.dmy);
    EXPECT_EQ(Date::fromDtos(c.dtos), d);
    EXPECT_EQ(Date::fromDmy(c.dmy), d);
  }
}

TEST(Date, InvalidAndEmptyForms) {
  EXPECT_TRUE(Date::fromYmd(1900, 2, 29).empty());
  EXPECT_TRUE(Date::fromYmd(2010, 13, 1).empty());
  EXPECT_EQ(Date{}.dtos(), "        ");
  EXPECT_EQ(Date{}.dmy(), "          ");
  EXPECT_TRUE(Date::fromDtos("2024AB01").empty());
  for (const char* bad : {"", "31/02/2024", "1/1/24", "aa/01/2024", "01-01-2024", "01/01/20245"})
    EXPECT_FALSE(Date::fromDmy(bad).has_value()) << bad;
  EXPECT_EQ(Date::fromDmy("1/2/2024"), Date::fromYmd(2024, 2, 1));
}

TEST(Value, EmptinessAndTypeErrors) {
  EXPECT_TRUE(Value("   ").isEmpty());
  EXPECT_FALSE(Value(" x").isEmpty());
  EXPECT_TRUE(Value(0.0).isEmpty());
  EXPECT_TRUE(Value(false).isEmpty());
  EXPECT_TRUE(Value(Date{}).isEmpty());
  EXPECT_TRUE(Value().isEmpty());
  EXPECT_THROW(Value(1.0).str(), xbase::Error);
  try {
    Value("a").num();
  } catch (const xbase::Error& e) {
    EXPECT_EQ(e.code(), xbase::kDataTypeMismatch);
  }
  EXPECT_EQ(Value(12.5).toString(), "12.5");
  EXPECT_EQ(Value(Date::fromYmd(2010, 5, 7)).toString(), "07/05/2010");
}

TEST(Value, CopiesMovesAndAssignmentsBetweenEveryKind) {
  const Value kinds[] = {Value(),
                         Value("short"),
                         Value(std::string(40, 'x')),  // on the heap
                         Value(2.5),
                         Value(-0.0),
                         Value(Date::fromYmd(2010, 5, 7)),
                         Value(xbase::DateTime{2455324, 45296789}),
                         Value(true)};
  for (const Value& a : kinds) {
    for (const Value& b : kinds) {
      SCOPED_TRACE(a.toString() + " <- " + b.toString());
      Value copied(a);
      EXPECT_EQ(copied, a);
      copied = b;
      EXPECT_EQ(copied, b);
      EXPECT_EQ(copied.type(), b.type());
      Value moved(a);
      Value from(b);
      moved = std::move(from);
      EXPECT_EQ(moved, b);
      Value built(std::move(moved));
      EXPECT_EQ(built, b);
      EXPECT_EQ(a == b, &a == &b || (a.type() == xbase::Type::Numeric && b.type() == xbase::Type::Numeric &&
                                       a.num() == b.num()));
    }
    Value self(a);
    const Value& alias = self;
    self = alias;
    EXPECT_EQ(self, a);
  }
}
