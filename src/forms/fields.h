#pragma once
// Text, number, date and password boxes with the behaviour the windows ask
// for: forced capitals, length limits, numeric masks, dates dd/mm/yyyy with a
// four-digit year, the whole text selected on entry, enter and leave handlers.
#include <QLineEdit>
#include <optional>

class QPlainTextEdit;

#include "forms/focus.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace forms {

// What a box feeding a table takes, typed, pasted or set: no control
// characters (a tab or a line break becomes a blank), and no character the
// code page of its table cannot hold; those are left out with one message, and
// the rest of the text stays. A box not told its table's code page has the
// one of the installation's tables.
void setTablesCodePage(xbase::CodePage cp);
xbase::CodePage tablesCodePage();
// The text such a box keeps of `text`; `refused` gets the characters left out
// for the code page, each once.
QString acceptedText(const QString& text, xbase::CodePage cp, QString* refused = nullptr, bool lineBreaks = false);
// Gives a line edit those rules (a grid's cell editor, say), with capitals
// when asked; without a code page it has the installation's.
void guardInput(QLineEdit* edit, bool capitals = false, std::optional<xbase::CodePage> cp = {});
// The same for a box of several lines (a memo's), whose line breaks are the user's.
void guardInput(QPlainTextEdit* edit, std::optional<xbase::CodePage> cp = {});

// Every letter typed into or set in the line edit becomes a capital.
void forceCapitals(QLineEdit* edit);

class TextBox : public QLineEdit {
 public:
  explicit TextBox(QWidget* parent = nullptr);

  // Every letter typed or set becomes a capital.
  TextBox& setCapitals(bool on = true);
  TextBox& setLimit(int maxChars);
  TextBox& setSelectOnEntry(bool on = true);
  TextBox& setPassword(bool on = true);
  // The code page of the table the box feeds, when it is not the installation's.
  TextBox& setCodePage(xbase::CodePage cp);
  bool capitals() const { return capitals_; }
  bool selectOnEntry() const { return selectOnEntry_; }

  void onEnter(EnterHandler h, std::source_location where = std::source_location::current()) {
    forms::onEnter(this, std::move(h), where);
  }
  void onLeave(LeaveHandler h, std::source_location where = std::source_location::current()) {
    forms::onLeave(this, std::move(h), where);
  }

 protected:
  void focusInEvent(QFocusEvent* e) override;

 private:
  bool capitals_ = false;
  bool selectOnEntry_ = false;
  std::optional<xbase::CodePage> codePage_;
};

// A number typed and shown through a mask of 9s, "," and "." ("9,999,999.99"):
// as many integer digits and decimals as the mask holds, thousands grouped
// when the mask groups them. A mask that begins with "-" takes a leading minus
// sign; any other has no sign. Empty reads as 0.
class NumberBox : public TextBox {
 public:
  explicit NumberBox(const QString& mask = QStringLiteral("9,999,999.99"), QWidget* parent = nullptr);

  double value() const;
  void setValue(double v);
  const QString& mask() const { return mask_; }
  int integerDigits() const { return intDigits_; }
  int decimals() const { return decimals_; }
  bool isSigned() const { return signed_; }
  // The text the mask gives a value: "1,234.50".
  QString format(double v) const;

 protected:
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QString mask_;
  int intDigits_ = 0;
  int decimals_ = 0;
  bool grouped_ = false;
  bool signed_ = false;
};

// A date typed and shown as dd/mm/yyyy. Empty is allowed; an incomplete or
// impossible date keeps the focus with an error.
class DateBox : public TextBox {
 public:
  explicit DateBox(QWidget* parent = nullptr);

  // The empty date when the box is empty or holds no valid date.
  xbase::Date date() const;
  void setDate(xbase::Date d);
  bool isBlank() const;
  bool isValid() const;  // blank or a real date
};

}  // namespace forms
