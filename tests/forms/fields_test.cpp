#include "forms/fields.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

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

// What a box takes of typed and pasted text: the code page of its table decides
// which characters it holds, and control characters never get in.
TEST(TextBox, TakesOnlyWhatItsTableCanHold) {
  struct Case {
    const char* what;
    std::optional<xbase::CodePage> cp;  // none: the installation's (CP1252 here)
    bool capitals;
    QString before, typed, pasted;
    QString kept;
    QString message;  // empty: no message
  };
  const QString one = QStringLiteral("CARACTER NO VALIDO EN ESTE CAMPO: ");
  const QString many = QStringLiteral("CARACTERES NO VALIDOS EN ESTE CAMPO: ");
  const Case cases[] = {
      {"a typed omega", {}, false, "", "A\u03a9", "", "A", one + "\u03a9"},
      {"a pasted omega with a line break", {}, true, "", "", "camion \u03a9\ndos", "CAMION  DOS", one + "\u03a9"},
      {"several refused in one paste: one message", {}, false, "", "", "\u03a9x\u03a8\u03a9", "x",
       many + "\u03a9\u03a8"},
      {"what was typed before stays", {}, false, "JUAN ", "", "\u03a9", "JUAN ", one + "\u03a9"},
      {"control characters and escape sequences", {}, false, "", "",
       "A\x01" "B\x07" "C\x1b[0mD\tE\r\nF\rG", "ABC[0mD E F G", ""},
      {"a character outside the basic plane", {}, false, "", "", "OK\U0001F600", "OK", one + "\U0001F600"},
      {"the euro sign in CP1252", xbase::CodePage::CP1252, false, "", "\u20ac5", "", "\u20ac5", ""},
      {"the euro sign in CP437", xbase::CodePage::CP437, false, "", "\u20ac5", "", "5", one + "\u20ac"},
      {"an n with tilde in CP437, in capitals", xbase::CodePage::CP437, true, "", "a\u00f1o", "", "A\u00d1O", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host<forms::TextBox> h;
    if (c.cp) h.box->setCodePage(*c.cp);
    h.box->setCapitals(c.capitals);
    h.box->setText(c.before);
    h.box->end(false);
    forms::ScriptedPrompter prompter;
    if (!c.message.isEmpty()) prompter.expectError(c.message);
    for (char32_t u : c.typed.toUcs4())  // one key each, as the keyboard sends them
      QTest::sendKeyEvent(QTest::Click, h.box, Qt::Key_unknown, QString::fromUcs4(&u, 1), Qt::NoModifier);
    if (!c.pasted.isEmpty()) {
      QGuiApplication::clipboard()->setText(c.pasted);
      QTest::keyClick(h.box, Qt::Key_V, Qt::ControlModifier);
    }
    formstest::settle();
    EXPECT_EQ(h.box->text(), c.kept);
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(prompter.shown().size(), c.message.isEmpty() ? 0u : 1u);
  }
}

// A memo's box keeps the user's line breaks and takes the rest by the same rules.
TEST(TextBox, AMemoBoxKeepsLineBreaksAndNothingElseItsTableCannotHold) {
  QDialog dlg;
  auto* memo = new QPlainTextEdit(&dlg);
  (new QVBoxLayout(&dlg))->addWidget(memo);
  forms::guardInput(memo);
  ASSERT_TRUE(formstest::showActive(dlg));
  memo->setFocus();
  forms::ScriptedPrompter prompter;
  prompter.expectError(QString::fromUtf8("CARACTER NO VALIDO EN ESTE CAMPO: \u03a9"));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("l\u00ednea uno\r\n\u03a9 dos\x07\ttres"));
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClicks(memo, "!");
  formstest::settle();
  EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("l\u00ednea uno\n dos tres!"));
  EXPECT_TRUE(prompter.done());
  EXPECT_EQ(prompter.shown().size(), 1u);
}
