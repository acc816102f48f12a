#pragma once
// The windows of pending material, opened by their window names from the
// reports menu: formpendiente2 (by product, with its drill-downs formpend2,
// formpend5, formpend6 and formpend3).
class QWidget;

namespace shell {
class Session;
}

namespace reports {

void openFormpendiente2(shell::Session& s, QWidget* from = nullptr);
// Registers the windows as areas of the shell under their own names.
void registerPendingAreas();

}  // namespace reports
