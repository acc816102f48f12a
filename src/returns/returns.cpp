#include "returns/returns.h"

#include "returns/regreso.h"
#include "shell/areas.h"

namespace returns {

void registerAreas() {
  shell::registerArea("regreso", [](shell::Session& s, QWidget* from) { openRegreso(s, from); });
}

}  // namespace returns
