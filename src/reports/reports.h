#pragma once
// The queries and reports: the reports menu "reportes" and the windows behind
// it. Each window is opened on the session (its open tables, globals and
// public variables) and hands nothing back.
class QWidget;

namespace shell {
class Session;
}

namespace reports {

void openReportes(shell::Session& s, QWidget* from = nullptr);
void openRpdiario(shell::Session& s, QWidget* from = nullptr);
void openRpdetalle(shell::Session& s, QWidget* from = nullptr);
// Shown without waiting; it deletes itself when closed.
void openFormventa999(shell::Session& s, QWidget* from = nullptr);

// The deliveries-by-distributor menu, shown at the mouse without waiting, and its two windows.
void showMenucons(shell::Session& s, QWidget* from = nullptr);
void openConsvta(shell::Session& s, QWidget* from = nullptr);
void openConsvta2(shell::Session& s, QWidget* from = nullptr);

// Registers the menu and its windows as areas of the shell under their own
// names: the main window's "Consultas y Reportes" opens "reportes".
void registerAreas();

}  // namespace reports
