#include "requests/requests.h"

#include "requests/formdetped.h"
#include "requests/ordenped.h"
#include "requests/request_reports.h"
#include "shell/areas.h"

namespace requests {

void registerAreas() {
  shell::registerArea("ordenped", openOrdenped);
  shell::registerArea("formdetped", openFormdetped);
  // No window of the system opens these; they are known by name all the same.
  shell::registerArea("formopcoped", openFormopcoped);
  shell::registerArea("formopedidom", openFormopedidom);
  shell::registerArea("formopeddep", openFormopeddep);
}

}  // namespace requests
