#pragma once
// The shipping shortcut menu menucons3 and the openers of the shipping and
// trip report windows. Each window opens modally on the session's tables,
// takes no arguments and hands nothing back.
#include "forms/controls.h"

class QWidget;

namespace shell {
class Session;
}

namespace shipping {

void openFormsalfac(shell::Session& s, QWidget* from = nullptr);
void openFormfacenvio(shell::Session& s, QWidget* from = nullptr);
void openFormrepenvio(shell::Session& s, QWidget* from = nullptr);
void openFormreptime(shell::Session& s, QWidget* from = nullptr);

// The menu with its three entries, each opening its window when chosen; it is
// deleted once it has been shown and hidden. Not shown yet.
forms::ShortcutMenu* makeMenucons3(shell::Session& s, QWidget* from = nullptr);
// Shows the menu at the mouse position without waiting.
void showMenucons3(shell::Session& s, QWidget* from = nullptr);

// Registers the menu and each window as areas of the shell under their own
// names: the main window's "Gestión ENVIOS" shows "menucons3", and the
// vehicles menu's "6. Consulta y Reportes" opens "formreptime".
void registerAreas();

}  // namespace shipping
