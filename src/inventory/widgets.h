#pragma once
// Controls as the inventory windows make them: named as the system names
// them, sized in characters, labels standing left of their fields.
#include <QString>

#include "common/widgets.h"
#include "forms/controls.h"
#include "forms/fields.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace inventory {

forms::Button* button(QWidget* parent, const char* name, const QString& caption);
// A box of at most `limit` characters, `chars` wide, its text selected on entry.
forms::TextBox* textBox(QWidget* parent, const char* name, int limit, int chars, bool capitals = true);
forms::NumberBox* numberBox(QWidget* parent, const char* name, const QString& mask);
// The banner of an entry ("Nuevo Producto"): a box that is never enabled.
forms::TextBox* banner(QWidget* parent, const char* name);
// A box that only shows a value: never enabled, never in the tab order.
void showOnly(QLineEdit* e);

}  // namespace inventory
