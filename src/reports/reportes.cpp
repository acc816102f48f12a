#include "reports/reportes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/widgets.h"
#include "shell/areas.h"
#include "shell/session.h"

namespace reports {

const char* const ReportesWindow::kWindows[6] = {"rpdiario",      "rpdetalle",   "formpendiente2",
                                                 "formpendiente3", "formdetpednr", "formventa999"};

ReportesWindow::ReportesWindow(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Consultas y Reportes"), {}, parent), s_(s) {
  setObjectName(QStringLiteral("reportes"));

  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("lstReportes"));
  list_->addItems({QStringLiteral("Diario de Entregas"), QStringLiteral("Entregas por Pedido"),
                   QStringLiteral("Material Pendiente por Producto"), QStringLiteral("Material Pendiente por Factura"),
                   QStringLiteral("Consulta de Facturas sin Registrar en entregas"),
                   QStringLiteral("Consulta de Ventas con Código 999")});
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setCurrentRow(-1);
  list_->setMinimumWidth(list_->sizeHintForColumn(0) + 40);
  list_->setMinimumHeight(list_->sizeHintForRow(0) * 6 + 12);

  preview_ = new forms::CheckBox(QStringLiteral("Vista Preliminar"));
  preview_->setObjectName(QStringLiteral("chkVistaPre"));
  accept_ = new forms::Button(QStringLiteral("Aceptar"));
  accept_->setObjectName(QStringLiteral("cmdAceptar"));
  exit_ = new forms::Button(QStringLiteral("Salir"));
  exit_->setObjectName(QStringLiteral("cmdSalir"));
  for (forms::Button* b : {accept_, exit_}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(preview_);
  buttons->addStretch();
  buttons->addWidget(accept_);
  buttons->addWidget(exit_);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Consultas y Reportes")));
  root->addWidget(common::framed(QStringLiteral("Reportes"), list_), 1);
  root->addLayout(buttons);

  setTabOrder(list_, preview_);
  setTabOrder(preview_, accept_);
  setTabOrder(accept_, exit_);

  s_.set("vr_vistapre", xbase::Value(false));
  connect(preview_, &QCheckBox::toggled, this, [this](bool on) { s_.set("vr_vistapre", xbase::Value(on)); });
  accept_->onClick([this] { accept(); });
  exit_->onClick([this] { finish(Accepted); });
  list_->setFocus();
}

ReportesWindow::~ReportesWindow() {
  for (forms::Window* w : findChildren<forms::Window*>(Qt::FindDirectChildrenOnly)) {
    if (w->options().modal || !w->isVisible()) continue;
    const QRect where = w->geometry();
    w->setParent(parentWidget(), w->windowFlags());
    w->setGeometry(where);
    w->show();
  }
}

void ReportesWindow::accept() {
  const QList<QListWidgetItem*> chosen = list_->selectedItems();
  if (chosen.isEmpty()) return;
  const int row = list_->row(chosen.front());
  if (row < 0 || row >= 6) return;
  shell::openArea(kWindows[row], s_, this);
}

}  // namespace reports
