#pragma once
// The merchandise returns: the direct return `regreso`, the return requests
// (`menureg`, `regreso2`, `regreso1`), their search `formbusqreg` and the
// return slips.

namespace returns {

// Registers the windows the main window and the menus open by name.
void registerAreas();

}  // namespace returns
