#pragma once
// Buttons with hot keys, drop-down lists that show a name and keep a code,
// option groups, check boxes, shortcut menus and the status line.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <functional>
#include <source_location>
#include <utility>
#include <vector>

#include "xbase/value.h"

class QButtonGroup;
class QLabel;
class QRadioButton;
class QTimer;

namespace forms {

// "\<Añadir" -> "&Añadir": the letter after "\<" is the hot key; a literal "&" stays one.
QString caption(const QString& text);

// A push button whose caption may carry a hot key. Its hot key, like a click,
// moves the focus to it first, so the leave handler of the control being left
// runs before the action (and a refusal cancels the action).
class Button : public QPushButton {
 public:
  explicit Button(const QString& text, const QString& tip = QString(), QWidget* parent = nullptr);
  void onClick(std::function<void()> action, std::source_location where = std::source_location::current());
  // What the hot key does: take the focus, then click.
  void activate();

 protected:
  bool event(QEvent* e) override;
};

// Focus then click for any button: the hot-key path of a Button.
void activate(QAbstractButton* b);

class CheckBox : public QCheckBox {
 public:
  explicit CheckBox(const QString& text, QWidget* parent = nullptr);
};

// A drop-down list: each entry shows a name and carries a code.
class Picker : public QComboBox {
 public:
  struct Entry {
    xbase::Value code;
    QString name;
  };
  enum class Start { FirstEntry, None };

  explicit Picker(QWidget* parent = nullptr);
  void fill(const std::vector<Entry>& entries, Start start = Start::FirstEntry);
  // The code of the chosen entry; Null when none is chosen.
  xbase::Value code() const;
  QString name() const { return currentIndex() < 0 ? QString() : currentText(); }
  // Chooses the entry with this code; none when no entry has it. False then.
  bool setCode(const xbase::Value& code);
  // Never narrower than its longest name.
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  std::vector<xbase::Value> codes_;
};

// Option buttons in a frame; the value is the 1-based number of the chosen
// option, 0 when none is.
class OptionGroup : public QGroupBox {
 public:
  explicit OptionGroup(const QString& title = QString(), Qt::Orientation o = Qt::Vertical,
                       QWidget* parent = nullptr);
  QRadioButton* addOption(const QString& text);
  int value() const;
  void setValue(int n);
  void onChange(std::function<void(int)> f, std::source_location where = std::source_location::current());

 private:
  QButtonGroup* group_;
};

// A shortcut menu shown at the mouse position; items may carry hot keys
// ("\<1 Salida de Vehiculos") and be parted by separators.
class ShortcutMenu : public QMenu {
 public:
  explicit ShortcutMenu(QWidget* parent = nullptr);
  QAction* addItem(const QString& text, std::function<void()> action,
                   std::source_location where = std::source_location::current());
  // Shows the menu at the mouse without waiting; the chosen item runs its action.
  void popupAtMouse();
};

// The status line with the clock at its right.
class StatusLine : public QStatusBar {
 public:
  explicit StatusLine(QWidget* parent = nullptr);
  // Re-reads the clock (a timer does it every second).
  void refreshClock();
  QString clockText() const;

 private:
  QLabel* clock_;
  QTimer* timer_;
};

// Times as the clock shows them: "03:07:09 PM".
QString clockTime(const QTime& t);

}  // namespace forms
