#pragma once
// The inventory window `creaprod` (products, categories, stock movements and
// product reports) and its movement query `moviprod` (moviprod.h), each opened
// modally on the session's tables; neither hands anything back.
class QWidget;

namespace shell {
class Session;
}

namespace inventory {

void openCreaprod(shell::Session& s, QWidget* from = nullptr);

// Registers "creaprod" and "moviprod" as areas of the shell. No button or menu
// of the system opens the inventory window; it is reached through the area
// registry, and opens "moviprod" from its third page.
void registerAreas();

}  // namespace inventory
