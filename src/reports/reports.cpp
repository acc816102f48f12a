#include "reports/reports.h"

#include "forms/window.h"
#include "reports/consvta.h"
#include "reports/deliveries.h"
#include "reports/reportes.h"
#include "reports/ventas999.h"
#include "shell/areas.h"
#include "shell/session.h"

namespace reports {
namespace {

template <class W>
void run(shell::Session& s, QWidget* from) {
  W w(s, from);
  forms::dialogs().run(w);
}

}  // namespace

void openReportes(shell::Session& s, QWidget* from) { run<ReportesWindow>(s, from); }
void openRpdiario(shell::Session& s, QWidget* from) { run<RpdiarioWindow>(s, from); }
void openRpdetalle(shell::Session& s, QWidget* from) { run<RpdetalleWindow>(s, from); }

void openFormventa999(shell::Session& s, QWidget* from) {
  // Not modal: the opener goes on while it is open; it goes when closed.
  auto* w = new Formventa999(s, from);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
}

void openConsvta(shell::Session& s, QWidget* from) { run<ConsvtaWindow>(s, from); }
void openConsvta2(shell::Session& s, QWidget* from) { run<Consvta2Window>(s, from); }
void showMenucons(shell::Session& s, QWidget* from) { makeMenucons(s, from)->popupAtMouse(); }

void registerAreas() {
  shell::registerArea("reportes", openReportes);
  shell::registerArea("rpdiario", openRpdiario);
  shell::registerArea("rpdetalle", openRpdetalle);
  shell::registerArea("formventa999", openFormventa999);
  shell::registerArea("menucons", showMenucons);
  shell::registerArea("consvta", openConsvta);
  shell::registerArea("consvta2", openConsvta2);
}

}  // namespace reports
