#include "forms/fields.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <cmath>

#include "forms/prompter.h"
#include "xbase/codepage.h"

namespace forms {
namespace {

xbase::CodePage& installationCodePage() {
  static xbase::CodePage cp = xbase::CodePage::CP1252;
  return cp;
}

// One message for what one action brought in, however many characters it held.
void sayRefused(const QString& chars) {
  static bool pending = false;
  if (pending) return;
  pending = true;
  QTimer::singleShot(0, qApp, [chars] {
    pending = false;
    const QString shown = chars.toUcs4().size() > 1 ? QStringLiteral("CARACTERES NO VALIDOS")
                                                    : QStringLiteral("CARACTER NO VALIDO");
    prompter().error(shown + QStringLiteral(" EN ESTE CAMPO: ") + chars);
  });
}

// Runs on every change of the box's text, so nothing reaches the text that a
// table, a key or a printout could not take.
class InputValidator : public QValidator {
 public:
  InputValidator(bool capitals, std::optional<xbase::CodePage> cp, QObject* parent)
      : QValidator(parent), capitals_(capitals), cp_(cp) {}
  State validate(QString& input, int& pos) const override {
    if (capitals_) input = input.toUpper();
    const xbase::CodePage cp = cp_ ? *cp_ : installationCodePage();
    QString refused;
    QString kept = acceptedText(input, cp, &refused);
    if (kept.size() != input.size()) pos = int(acceptedText(input.left(pos), cp).size());
    input = std::move(kept);
    if (!refused.isEmpty()) sayRefused(refused);
    return Acceptable;
  }

 private:
  bool capitals_;
  std::optional<xbase::CodePage> cp_;
};

class NumberValidator : public QValidator {
 public:
  NumberValidator(int intDigits, int decimals, bool sign, QObject* parent)
      : QValidator(parent), intDigits_(intDigits), decimals_(decimals), sign_(sign) {}
  State validate(QString& input, int&) const override {
    QString s = input;
    s.remove(QLatin1Char(','));
    s = s.trimmed();
    if (sign_ && s.startsWith(QLatin1Char('-'))) s = s.mid(1).trimmed();
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    if (dot >= 0 && decimals_ == 0) return Invalid;
    for (QChar c : whole + frac)
      if (!c.isDigit()) return Invalid;
    QString significant = whole;
    while (significant.size() > 1 && significant.startsWith(QLatin1Char('0'))) significant.remove(0, 1);
    if (significant.size() > intDigits_ || frac.size() > decimals_) return Invalid;
    return Acceptable;
  }

 private:
  int intDigits_, decimals_;
  bool sign_;
};

}  // namespace

void setTablesCodePage(xbase::CodePage cp) { installationCodePage() = cp; }
xbase::CodePage tablesCodePage() { return installationCodePage(); }

QString acceptedText(const QString& text, xbase::CodePage cp, QString* refused, bool lineBreaks) {
  const xbase::Codec codec(cp);
  QString out;
  out.reserve(text.size());
  std::string bytes, bad;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) continue;
    if (lineBreaks && (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)) {
      out += QLatin1Char('\n');
      continue;
    }
    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
        c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      out += QLatin1Char(' ');
      continue;
    }
    if (c.category() == QChar::Other_Control) continue;
    if (c.unicode() < 0x80) {
      out += c;
      continue;
    }
    const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const QString one = text.mid(i, n);
    i += n - 1;
    bytes.clear();
    if (codec.encode(one.toStdString(), bytes, bad)) {
      out += one;
    } else if (refused && !refused->contains(one)) {
      *refused += one;
    }
  }
  return out;
}

void guardInput(QLineEdit* edit, bool capitals, std::optional<xbase::CodePage> cp) {
  edit->setValidator(new InputValidator(capitals, cp, edit));
  edit->setText(edit->text());  // what was there already goes through the rules too
}

void guardInput(QPlainTextEdit* edit, std::optional<xbase::CodePage> cp) {
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, cp] {
    const QString text = edit->toPlainText();
    QString refused;
    const xbase::CodePage page = cp ? *cp : installationCodePage();
    const QString kept = acceptedText(text, page, &refused, true);
    if (kept == text) return;  // also what ends the change made here
    const int at = int(acceptedText(text.left(edit->textCursor().position()), page, nullptr, true).size());
    edit->setPlainText(kept);
    QTextCursor c = edit->textCursor();
    c.setPosition(std::min(at, int(kept.size())));
    edit->setTextCursor(c);
    if (!refused.isEmpty()) sayRefused(refused);
  });
}

void forceCapitals(QLineEdit* edit) { guardInput(edit, true); }

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
  // Installs the focus hooks, so Enter moves on even without handlers.
  forms::onEnter(this, nullptr);
  guardInput(this);
}

TextBox& TextBox::setCapitals(bool on) {
  capitals_ = on;
  guardInput(this, capitals_, codePage_);
  return *this;
}

TextBox& TextBox::setCodePage(xbase::CodePage cp) {
  codePage_ = cp;
  guardInput(this, capitals_, codePage_);
  return *this;
}

TextBox& TextBox::setLimit(int maxChars) {
  setMaxLength(maxChars);
  return *this;
}

TextBox& TextBox::setSelectOnEntry(bool on) {
  selectOnEntry_ = on;
  return *this;
}

TextBox& TextBox::setPassword(bool on) {
  setEchoMode(on ? Password : Normal);
  return *this;
}

void TextBox::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (selectOnEntry_ && e->reason() != Qt::ActiveWindowFocusReason &&
      e->reason() != Qt::PopupFocusReason) {
    // After the mouse press that may have placed the cursor.
    QTimer::singleShot(0, this, [this] { selectAll(); });
  }
}

NumberBox::NumberBox(const QString& mask, QWidget* parent) : TextBox(parent), mask_(mask) {
  signed_ = mask.startsWith(QLatin1Char('-'));
  const qsizetype dot = mask.indexOf(QLatin1Char('.'));
  const QString whole = dot < 0 ? mask : mask.left(dot);
  intDigits_ = int(whole.count(QLatin1Char('9')));
  decimals_ = dot < 0 ? 0 : int(mask.mid(dot + 1).count(QLatin1Char('9')));
  grouped_ = whole.contains(QLatin1Char(','));
  setValidator(new NumberValidator(intDigits_, decimals_, signed_, this));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setMaxLength(int(mask.size()) + 4);
  setSelectOnEntry(true);
  setValue(0);
}

double NumberBox::value() const {
  QString s = text();
  s.remove(QLatin1Char(','));
  s = s.trimmed();
  if (signed_ && s.startsWith(QLatin1Char('-'))) return -s.mid(1).trimmed().toDouble();
  return s.toDouble();
}

QString NumberBox::format(double v) const {
  QString s = QString::number(std::fabs(v), 'f', decimals_);
  if (grouped_) {
    qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0) dot = s.size();
    for (qsizetype i = dot - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(','));
  }
  if (signed_ && v < 0 && s.count(QLatin1Char('0')) + s.count(QLatin1Char(',')) + s.count(QLatin1Char('.')) != s.size())
    s.prepend(QLatin1Char('-'));
  return s;
}

void NumberBox::setValue(double v) { setText(format(v)); }

void NumberBox::focusOutEvent(QFocusEvent* e) {
  setValue(value());
  TextBox::focusOutEvent(e);
}

DateBox::DateBox(QWidget* parent) : TextBox(parent) {
  setValidator(nullptr);  // the mask takes digits only
  setInputMask(QStringLiteral("99/99/9999"));
  setSelectOnEntry(true);
  setLeaveCheck(this, [this] {
    if (isValid()) return Leave::proceed();
    prompter().error(QStringLiteral("FECHA INVALIDA"));
    return Leave::stay();
  });
}

namespace {
bool splitDate(const QString& shown, QString& d, QString& m, QString& y) {
  const QStringList parts = shown.split(QLatin1Char('/'));
  if (parts.size() != 3) return false;
  d = parts[0].trimmed();
  m = parts[1].trimmed();
  y = parts[2].trimmed();
  return true;
}
}  // namespace

bool DateBox::isBlank() const {
  QString d, m, y;
  return !splitDate(displayText(), d, m, y) || (d.isEmpty() && m.isEmpty() && y.isEmpty());
}

xbase::Date DateBox::date() const {
  QString d, m, y;
  if (!splitDate(displayText(), d, m, y) || y.size() != 4) return {};
  auto parsed = xbase::Date::fromDmy((d + '/' + m + '/' + y).toStdString());
  return parsed ? *parsed : xbase::Date{};
}

bool DateBox::isValid() const { return isBlank() || !date().empty(); }

void DateBox::setDate(xbase::Date d) {
  if (d.empty()) {
    clear();
  } else {
    setText(QString::fromStdString(d.dmy()));
  }
}

}  // namespace forms
