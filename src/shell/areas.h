#pragma once
// The areas the main window and the shortcut menus open, by window name
// ("pedent", "conspent", "regreso", "menucons3" ...). Each subsystem registers
// the opener of its windows at start-up; a button whose window is not
// registered does nothing.
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace shell {

class Session;

using Opener = std::function<void(Session& s, QWidget* from)>;

// Registers (or replaces) the opener of a window; an empty opener removes it.
// An error that leaves the opener is reported as the window's Load, at the
// line of the registration.
void registerArea(std::string_view window, Opener open,
                  std::source_location where = std::source_location::current());
bool hasArea(std::string_view window);
// The names of every registered window, in name order.
std::vector<std::string> areaNames();
// Opens the window; false when no opener is registered.
bool openArea(std::string_view window, Session& s, QWidget* from);

}  // namespace shell
