#pragma once
// The pictures of the buttons that carry no caption, drawn here so that they
// look the same on every platform style.
#include <QIcon>

namespace reports {

enum class Picture { Report, Driver, Vehicle, Magnifier };

QIcon picture(Picture p);

}  // namespace reports
