#include "reports/pending.h"

#include "forms/window.h"
#include "reports/pending_invoice.h"
#include "reports/pending_product.h"
#include "shell/areas.h"
#include "shell/session.h"

namespace reports {

void openFormpendiente2(shell::Session& s, QWidget* from) {
  PendingByProductWindow w(s, from);
  forms::dialogs().run(w);
}

void openFormpendiente(shell::Session& s, QWidget* from) {
  PendingSummaryWindow w(s, from);
  forms::dialogs().run(w);
}

void openFormpendiente3(shell::Session& s, QWidget* from) {
  PendingByInvoiceWindow w(s, from);
  forms::dialogs().run(w);
}

void openFormdetpednr(shell::Session& s, QWidget* from) {
  auto* w = new UndeliveredWindow(s, from);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  w->raise();
  w->activateWindow();
}

void registerPendingAreas() {
  shell::registerArea("formpendiente2", openFormpendiente2);
  shell::registerArea("formpendiente3", openFormpendiente3);
  shell::registerArea("formdetpednr", openFormdetpednr);
  // No window of the system opens this one; it is known by name all the same.
  shell::registerArea("formpendiente", openFormpendiente);
}

}  // namespace reports
