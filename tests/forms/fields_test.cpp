#include "forms/fields.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include "forms/forms_support.h"
#include "forms/scripted.h"

namespace {

// A box under test with a field after it to Tab to.
template <class Box>
struct Host {
  QDialog dlg;
  Box* box;
  forms::TextBox* after = new forms::TextBox;
  template <class... A>
  explicit Host(A&&... a) : box(new Box(std::forward<A>(a)...)) {
    auto* l = new QVBoxLayout(&dlg);
    l->addWidget(box);
    l->addWidget(after);
    EXPECT_TRUE(formstest::showActive(dlg));
    after->setFocus();
    box->setFocus(Qt::TabFocusReason);
    formstest::settle();
  }
  void type(const QString& s) {
    QTest::keyClicks(box, s);
    QTest::keyClick(box, Qt::Key_Tab);
    formstest::settle();
  }
};

}  // namespace

TEST(TextBox, CapitalsAndLengthLimit) {
  Host<forms::TextBox> h;
  h.box->setCapitals().setLimit(8);
  QTest::keyClicks(h.box, "o12");
  QTest::sendKeyEvent(QTest::Click, h.box, Qt::Key_Ntilde, QString("ñ"), Qt::NoModifier);
  QTest::keyClicks(h.box, "ab-cdef");
  EXPECT_EQ(h.box->text(), QString("O12ÑAB-C"));
  h.box->setText("mixed");
  EXPECT_EQ(h.box->text(), "MIXED");
}

TEST(TextBox, SelectOnEntryWholeTextEvenByMouse) {
  for (bool select : {true, false}) {
    Host<forms::TextBox> h;
    h.box->setSelectOnEntry(select);
    h.box->setText("ALMACEN");
    h.after->setFocus();
    formstest::settle();
    QTest::mouseClick(h.box, Qt::LeftButton, {}, QPoint(4, h.box->height() / 2));
    formstest::settle();
    EXPECT_EQ(h.box->selectedText(), select ? QString("ALMACEN") : QString()) << select;
  }
}

TEST(TextBox, PasswordHidesWhatIsTyped) {
  Host<forms::TextBox> h;
  h.box->setPassword().setLimit(10);
  QTest::keyClicks(h.box, "secreto");
  EXPECT_EQ(h.box->text(), "secreto");
  EXPECT_NE(h.box->displayText(), "secreto");
}

TEST(NumberBox, MasksLimitDigitsAndFormatOnLeaving) {
  struct Case { const char* mask; const char* typed; const char* shown; double value; };
  const Case cases[] = {
      {"9,999,999.99", "1234567.891", "1,234,567.89", 1234567.89},  // third decimal refused
      {"9,999,999.99", "12345678", "1,234,567.00", 1234567},        // eighth digit refused
      {"9,999,999.99", "abc12", "12.00", 12},
      {"9,999,999.99", "", "0.00", 0},
      {"999,999.99", "1000", "1,000.00", 1000},
      {"999,999.99", "1234567", "123,456.00", 123456},
      {"999,999.99", ".5", "0.50", 0.5},
      {"999,999.99", "-5", "5.00", 5},               // no sign without "-" in the mask
      {"-9999999.99", "-5", "-5.00", -5},
      {"-9999999.99", "-12345678", "-1234567.00", -1234567},
      {"-9999999.99", "5-", "5.00", 5},              // the sign only leads
      {"-9999999.99", "-", "0.00", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " <- " + c.typed);
    Host<forms::NumberBox> h{QString(c.mask)};
    EXPECT_EQ(h.box->selectedText(), "0.00") << "the old value is replaced by typing";
    QTest::keyClick(h.box, Qt::Key_Delete);
    h.type(c.typed);
    EXPECT_EQ(h.box->text(), c.shown);
    EXPECT_DOUBLE_EQ(h.box->value(), c.value);
  }
  forms::NumberBox b("999,999.99");
  b.setValue(1234.5);
  EXPECT_EQ(b.text(), "1,234.50");
  EXPECT_EQ(b.integerDigits(), 6);
  EXPECT_EQ(b.decimals(), 2);
}

TEST(DateBox, TypedAndShownDayMonthFourDigitYear) {
  struct Case { const char* typed; bool ok; int y, m, d; };
  const Case cases[] = {
      {"25122024", true, 2024, 12, 25},
      {"29022024", true, 2024, 2, 29},
      {"", true, 0, 0, 0},           // empty is allowed
      {"31022024", false, 0, 0, 0},  // no such day
      {"251224", false, 0, 0, 0},    // two-digit year
      {"2512", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    forms::ScriptedPrompter script;
    if (!c.ok) script.expectError("FECHA INVALIDA");
    Host<forms::DateBox> h;
    h.type(c.typed);
    EXPECT_EQ(h.dlg.focusWidget(), c.ok ? static_cast<QWidget*>(h.after) : h.box);
    EXPECT_EQ(h.box->isValid(), c.ok);
    EXPECT_EQ(h.box->date(), c.ok && c.y ? xbase::Date::fromYmd(c.y, c.m, c.d) : xbase::Date{});
  }
  forms::DateBox b;
  b.setDate(xbase::Date::fromYmd(1900, 3, 1));
  EXPECT_EQ(b.displayText(), "01/03/1900");
  b.setDate({});
  EXPECT_TRUE(b.isBlank());
}
