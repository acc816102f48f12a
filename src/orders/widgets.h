#pragma once
// Controls as the orders windows make them: named as the system names them,
// sized in characters, buttons that the Enter of a box never presses.
#include <QString>

#include "forms/controls.h"
#include "forms/fields.h"

class QLineEdit;
class QWidget;

namespace orders {

forms::Button* button(QWidget* parent, const char* name, const QString& caption,
                      const QString& tip = QString());
// A box of at most `limit` characters in capitals, its text selected on entry, `chars` wide.
forms::TextBox* textBox(QWidget* parent, const char* name, int limit, int chars);
// A box that only shows a value: read only and never in the tab order.
void displayOnly(QLineEdit* e);

}  // namespace orders
