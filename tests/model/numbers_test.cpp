#include "model/numbers.h"

#include <gtest/gtest.h>

#include "xbase/error.h"

namespace {

TEST(DocumentNumber, TypedFormsBecomeStoredForms) {
  struct Case { const char* typed; const char* stored; bool order; };
  const Case cases[] = {
      {"123", "00000123", false},   {"o45", "O0000045", true},   {"O45", "O0000045", true},
      {"O1234567", "O1234567", true}, {"O", "O0000000", true},    {"", "00000000", false},
      {"12A", "0000012A", false},   {"  77 ", "00000077", false}, {"o 9", "O0000009", true},
      {"12345678", "12345678", false}, {"   ", "00000000", false},
  };
  for (const auto& c : cases) {
    std::string s = model::normalizeDocumentNumber(c.typed);
    EXPECT_EQ(s, c.stored) << '"' << c.typed << '"';
    EXPECT_EQ(model::isOrderNumber(s), c.order) << c.typed;
    EXPECT_EQ(model::normalizeDocumentNumber(s), s) << "stored form is stable: " << s;
  }
}

TEST(DocumentNumber, LongerTextIsNeverCut) {
  EXPECT_EQ(model::normalizeDocumentNumber("123456789"), "123456789");
  EXPECT_EQ(model::normalizeDocumentNumber("O12345678"), "O12345678");
}

TEST(ReceiptNumber, TypedFormsBecomeQtAndSixCharacters) {
  struct Case { const char* typed; const char* stored; };
  const Case cases[] = {
      {"123", "QT000123"}, {"QT45", "QT000045"}, {" QT 45 ", "QT000045"}, {"QT000045", "QT000045"},
      {"QT", "QT000000"},  {"", "QT000000"},     {"qt45", "QT00qt45"},   {"1234567", "QT1234567"},
  };
  for (const auto& c : cases) EXPECT_EQ(model::normalizeReceiptNumber(c.typed), c.stored) << c.typed;
}

TEST(LinkKey, OrderNumberThenLineRightAlignedInThree) {
  EXPECT_EQ(model::linkKey("00000123", 7), "00000123  7");
  EXPECT_EQ(model::linkKey("00000123", 123), "00000123123");
  EXPECT_EQ(model::linkKey("O0000045", 45), "O0000045 45");
  EXPECT_EQ(model::linkKey("123", 1), "123       1");  // a trimmed number keeps its 8 places
  EXPECT_EQ(model::linkKey("00000123", 7).size(), 11u);
  for (int bad : {-1, 1000}) EXPECT_THROW(model::linkKey("00000123", bad), xbase::Error) << bad;
}

TEST(ProductCode, TypedCodesWithDashArePaddedOnBothSides) {
  struct Case { const char* typed; const char* stored; };
  const Case cases[] = {
      {"1-25", "001-000025"},         {" 1 - 25 ", "001-000025"},  {"001-000025", "001-000025"},
      {"-", "000-000000"},            {"12-", "012-000000"},       {"999", "999"},
      {"  ABC  ", "ABC"},             {"1-2-3", "001-0002-3"},     {"1234-1", "1234-000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(model::padProductCode(c.typed), c.stored) << c.typed;
}

TEST(ProductCode, NumberingWithinCategories) {
  EXPECT_EQ(model::productCode("001", 1), "001-000001");
  EXPECT_EQ(model::productCode("042", 999999), "042-999999");
  EXPECT_EQ(model::nextCategoryCode(""), "001");
  EXPECT_EQ(model::nextCategoryCode("009"), "010");
  EXPECT_EQ(model::nextCategoryCode("998"), "999");
}

TEST(CounterText, DecimalZeroPaddedToEight) {
  EXPECT_EQ(model::counterText(42), "00000042");
  EXPECT_EQ(model::counterText(1), "00000001");
  EXPECT_EQ(model::counterText(12345678), "12345678");
}

}  // namespace
