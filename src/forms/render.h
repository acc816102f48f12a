#pragma once
// Renders a widget offscreen to a PNG file, for review of windows.
#include <QString>

class QWidget;

namespace forms {

// Shows the widget first when it is hidden (and hides it again after).
// False when the file cannot be written.
bool renderToPng(QWidget& w, const QString& path);

}  // namespace forms
