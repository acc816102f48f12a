#pragma once
// Controls as the windows make them: named as the system names them, sized
// in characters, buttons that the Enter of a box never presses; headings,
// labels beside their fields, framed parts, the calendar picture and the
// clock as a trip time text.
#include <QString>
#include <string>

#include "forms/controls.h"
#include "forms/fields.h"

class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QWidget;

namespace common {

forms::Button* button(QWidget* parent, const char* name, const QString& caption,
                      const QString& tip = QString());
// A box of at most `limit` characters in capitals, its text selected on entry, `chars` wide.
forms::TextBox* textBox(QWidget* parent, const char* name, int limit, int chars);
// A box that only shows a value: read only and never in the tab order.
void displayOnly(QLineEdit* e);
// A box that only shows a value, at least `chars` wide.
forms::TextBox* displayBox(QWidget* parent, const char* name, int chars);
// What a box holds, as the tables take it.
std::string text(const QLineEdit* e);
// A label whose hot key goes to its field.
QLabel* label(QWidget* parent, const QString& text, QWidget* buddy);

// The window's heading line.
QLabel* heading(const QString& text);
// A label standing left of its field, aligned to the field's right edge column.
QLabel* fieldLabel(const QString& text, QWidget* buddy);
// A frame titled with the list's caption around one widget, or around a layout.
QGroupBox* framed(const QString& title, QWidget* inside);
QGroupBox* framed(const QString& title, QLayout* inside);
// The calendar picture: a month sheet showing today, for decoration only.
QWidget* calendarPicture();
// The clock's time now as a trip time text ("03:07 PM").
QString tripTime();

}  // namespace common
