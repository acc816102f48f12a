#pragma once
// Pieces the fleet windows share: headings, labels beside their fields, the
// calendar picture, list frames and the clock as a trip time text.
#include <QString>

class QGroupBox;
class QLabel;
class QWidget;

namespace fleet {

// The window's heading line.
QLabel* heading(const QString& text);
// A label standing left of its field, aligned to the field's right edge column.
QLabel* fieldLabel(const QString& text, QWidget* buddy);
// A frame titled with the list's caption around one widget.
QGroupBox* framed(const QString& title, QWidget* inside);
// The calendar picture: a month sheet showing today, for decoration only.
QWidget* calendarPicture();
// The clock's time now as a trip time text ("03:07 PM").
QString tripTime();

}  // namespace fleet
