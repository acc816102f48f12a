#pragma once
// The vehicles menu menucons2 and the openers of the fleet windows. Each
// window is opened modally with nothing but the station's open tables (the
// data folder is their default folder) and hands nothing back.
#include <functional>

#include "forms/controls.h"
#include "xbase/workspace.h"

class QWidget;

namespace fleet {

void openFormcarro(xbase::Workspace& ws, QWidget* from = nullptr);
void openFormchofer(xbase::Workspace& ws, QWidget* from = nullptr);
void openFormsalcarr(xbase::Workspace& ws, QWidget* from = nullptr);
void openFormregcarro(xbase::Workspace& ws, QWidget* from = nullptr);
void openFormdispcarr(xbase::Workspace& ws, QWidget* from = nullptr);

// What "6. Consulta y Reportes" runs; nothing until the trip reports are set.
void setTripReportsOpener(std::function<void(xbase::Workspace&, QWidget*)> open);

// The menu with its six entries, each opening its window when chosen; it is
// deleted once it has been shown and hidden. Not shown yet. "6. Consulta y
// Reportes" runs `reports` when given, else the trip reports opener.
forms::ShortcutMenu* makeMenucons2(xbase::Workspace& ws, QWidget* from = nullptr,
                                   std::function<void()> reports = {});
// Shows the menu at the mouse position without waiting.
void showMenucons2(xbase::Workspace& ws, QWidget* from = nullptr);

// Registers the menu and each window as areas of the shell, under their own
// names, opened on the session's tables: the main window's "Gestion de
// Vehiculos" shows "menucons2", and the delivery page opens "formsalcarr".
// That menu's "6. Consulta y Reportes" opens the area "formreptime".
void registerAreas();

}  // namespace fleet
