#include "reports/pending.h"

#include "forms/window.h"
#include "reports/pending_product.h"
#include "shell/areas.h"
#include "shell/session.h"

namespace reports {

void openFormpendiente2(shell::Session& s, QWidget* from) {
  PendingByProductWindow w(s, from);
  forms::dialogs().run(w);
}

void registerPendingAreas() {
  shell::registerArea("formpendiente2", openFormpendiente2);
}

}  // namespace reports
