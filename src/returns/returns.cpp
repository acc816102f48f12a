#include "returns/returns.h"

#include "shell/areas.h"

namespace returns {

void registerAreas() {}

}  // namespace returns
