#include "requests/requests.h"

#include "requests/ordenped.h"
#include "shell/areas.h"

namespace requests {

void registerAreas() { shell::registerArea("ordenped", openOrdenped); }

}  // namespace requests
