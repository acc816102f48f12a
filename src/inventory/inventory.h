#pragma once
// The inventory window `creaprod` (products, categories, stock movements and
// product reports), opened modally on the session's tables; it hands nothing back.
class QWidget;

namespace shell {
class Session;
}

namespace inventory {

void openCreaprod(shell::Session& s, QWidget* from = nullptr);

// Registers "creaprod" as an area of the shell. No button or menu of the
// system opens it; it is reached through the area registry.
void registerAreas();

}  // namespace inventory
