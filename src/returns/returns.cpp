#include "returns/returns.h"

#include "returns/formbusqreg.h"
#include "returns/regreso.h"
#include "returns/regreso1.h"
#include "shell/areas.h"

namespace returns {

void registerAreas() {
  shell::registerArea("regreso", [](shell::Session& s, QWidget* from) { openRegreso(s, from); });
  shell::registerArea("regreso2", [](shell::Session& s, QWidget* from) { openRegreso2(s, from); });
  shell::registerArea("regreso1", [](shell::Session& s, QWidget* from) { openRegreso1(s, from); });
  shell::registerArea("formbusqreg", [](shell::Session& s, QWidget* from) { openFormbusqreg(s, from); });
  shell::registerArea("menureg", [](shell::Session& s, QWidget* from) { showMenureg(s, from); });
}

}  // namespace returns
