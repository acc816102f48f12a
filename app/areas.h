#pragma once
// Every subsystem's windows registered under their names, as the main window
// and the menus open them; the program and the every-window check share it.
namespace app {
void registerAreas();
}
