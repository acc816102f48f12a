#pragma once
// The windows of pending material, opened by their window names from the
// reports menu: formpendiente2 (by product, with its drill-downs formpend2,
// formpend5, formpend6 and formpend3), formpendiente3 (by invoice, with
// formpend4) and formdetpednr (pending orders without any delivery, which
// does not make its opener wait), and the older summary formpendiente, which
// no window opens.
class QWidget;

namespace shell {
class Session;
}

namespace reports {

void openFormpendiente2(shell::Session& s, QWidget* from = nullptr);
void openFormpendiente3(shell::Session& s, QWidget* from = nullptr);
void openFormpendiente(shell::Session& s, QWidget* from = nullptr);
// Shows the window and returns at once; it deletes itself when closed.
void openFormdetpednr(shell::Session& s, QWidget* from = nullptr);

// Registers the windows as areas of the shell under their own names.
void registerPendingAreas();

}  // namespace reports
