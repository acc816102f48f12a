#include "shell/principal.h"

#include "forms/application.h"
#include "forms/fields.h"
#include "forms/notice.h"
#include "query/engine.h"
#include "shell/errorscreen.h"
#include "shell/garita.h"
#include "shell/session.h"
#include "shell/startup.h"

namespace shell {

bool startUp(Session& s, int argc, char** argv) {
  try {
    startSession(s, argc, argv);
    forms::setTablesCodePage(s.codePage);
    return true;
  } catch (...) {
    ctrlerror(s, describe(std::current_exception()));
    return false;
  }
}

int principal(int argc, char** argv) {
  forms::Application app(argc, argv);  // takes Qt's own arguments out of argv
  query::setLongRun({forms::busy});  // a search of more than half a second shows the busy cursor
  Session s;
  installErrorHandler(s);
  if (!startUp(s, argc, argv)) return 1;
  Garita garita(s);
  forms::dialogs().run(garita);
  return 0;
}

}  // namespace shell
