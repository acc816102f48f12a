#include "requests/request_reports.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/report_print.h"
#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/prompter.h"
#include "common/widgets.h"
#include "report/datasource.h"
#include "requests/opedidos.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace requests {
namespace {

using common::label;

using common::button;


QLabel* heading(QWidget* parent, const QString& s) {
  auto* h = new QLabel(s, parent);
  h->setObjectName(QStringLiteral("lblTitulo"));
  h->setAlignment(Qt::AlignCenter);
  h->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold; color: #1f4e9c;"));
  return h;
}

// The tables the reports read: as open, else from the central data folder.
void ensureOpen(shell::Session& s, const char* alias) {
  if (!s.tables.isOpen(alias)) s.tables.open(xbase::Workspace::localPath(s.datacenter_), alias);
}

}  // namespace

RequestReport::RequestReport(shell::Session& s, Kind kind, QWidget* parent)
    : forms::Window(QStringLiteral("Reporte de Entregas"), {}, parent), s_(s), kind_(kind), engine_(s.tables) {
  const bool one = kind == Kind::OneDepartment;
  setObjectName(one ? QStringLiteral("formopeddep") : QStringLiteral("formopedidom"));
  ensureOpen(s_, "OPEDIDOS");
  ensureOpen(s_, "DEPTOS");
  const int ch = fontMetrics().averageCharWidth();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(12);
  layout->addWidget(heading(this, one ? QStringLiteral("Consulta de Ordenes de Pedido por Depto")
                                      : QStringLiteral("Consulta de Ordenes de Pedido")));
  if (one) {
    department_ = new forms::Picker(this);
    department_->setObjectName(QStringLiteral("cboDepto"));
    department_->setMinimumWidth(ch * 30);
    std::vector<forms::Picker::Entry> entries;
    for (const Department& d : departments(*s_.tables.find("DEPTOS")))
      entries.push_back({xbase::Value(d.codigo), QString::fromStdString(d.nombre)});
    department_->fill(entries);
    auto* row = new QHBoxLayout;
    row->addWidget(label(this, QStringLiteral("Departamento"), department_));
    row->addWidget(department_, 1);
    layout->addLayout(row);
  }
  from_ = new forms::DateBox(this);
  from_->setObjectName(QStringLiteral("txtDesde"));
  from_->setFixedWidth(ch * 14);
  from_->setDate(forms::Clock::todayDate());
  to_ = new forms::DateBox(this);
  to_->setObjectName(QStringLiteral("txtHasta"));
  to_->setFixedWidth(ch * 14);
  to_->setDate(forms::Clock::todayDate());
  auto* period = new QGroupBox(QString::fromUtf8("Período"), this);
  auto* p = new QHBoxLayout(period);
  p->addWidget(label(this, QStringLiteral("Desde"), from_));
  p->addWidget(from_);
  p->addSpacing(16);
  p->addWidget(label(this, QStringLiteral("Hasta"), to_));
  p->addWidget(to_);
  p->addStretch(1);
  layout->addWidget(period);

  auto* accept = button(this, "cmdAceptar", QStringLiteral("\\<Aceptar"));
  auto* quit = button(this, "cmdSalir", QStringLiteral("\\<Salir"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(accept);
  buttons->addWidget(quit);
  layout->addLayout(buttons);
  if (department_) setTabOrder(department_, from_);
  setTabOrder(from_, to_);
  setTabOrder(to_, accept);
  setTabOrder(accept, quit);
  accept->onClick([this] { print(); });
  quit->onClick([this] { finish(Accepted); });
  setFocusProxy(department_ ? static_cast<QWidget*>(department_) : from_);
}

void RequestReport::print() {
  const bool one = kind_ == Kind::OneDepartment;
  const xbase::Value from(from_->date()), to(to_->date());
  std::shared_ptr<query::Cursor> c;
  if (one) {
    // An empty department table leaves nothing to choose: no request matches then.
    const xbase::Value code = department_->code();
    s_.set("vp_ndepto", xbase::Value(department_->name().toStdString()));
    c = engine_.select("curopeddep",
                       "SELECT fechaop, noped, fecha, factura, ftermped, nombre FROM OPEDIDOS "
                       "WHERE depto = ?1 AND fechaop >= ?2 AND fechaop <= ?3 ORDER BY fechaop, factura, _recno",
                       {code, from, to});
  } else {
    c = engine_.select("curopedm",
                       "SELECT o.fechaop, o.noped, o.fecha, o.factura, o.ftermped, o.nombre, d.nombre AS nomdep "
                       "FROM OPEDIDOS o JOIN DEPTOS d ON d.codigo = o.depto "
                       "WHERE o.fechaop >= ?1 AND o.fechaop <= ?2 ORDER BY o.fechaop, o.factura, o._recno",
                       {from, to});
  }
  if (c->rowCount() == 0) {
    forms::prompter().error(one ? kNoDepartmentRequestsInPeriod : kNoRequestsInPeriod);
    engine_.closeCursor(c->name());
    from_->setFocus(Qt::OtherFocusReason);
    return;
  }
  common::CursorSource rows(*c);
  s_.set("vr_desde", from);
  s_.set("vr_hasta", to);
  report::Variables header{{"vr_desde", from}, {"vr_hasta", to}};
  if (one) header["vp_ndepto"] = *s_.get("vp_ndepto");
  common::previewOrPrint(s_, one ? "rpopedidodep" : "rpopedidom", rows, header, this);
  engine_.closeCursor(c->name());
  s_.release("vr_desde");
  s_.release("vr_hasta");
}

RequestReportMenu::RequestReportMenu(QWidget* parent)
    : forms::Window(QStringLiteral("Reporte de Entregas"), {}, parent) {
  setObjectName(QStringLiteral("formopcoped"));
  auto* byDate = button(this, "cmdPorFecha", QStringLiteral("Consulta de Ordenes por \\<Fecha"));
  auto* byDept = button(this, "cmdPorDepto", QStringLiteral("Consulta de Ordenes por \\<Depto."));
  auto* quit = button(this, "cmdSalir", QStringLiteral("\\<Salir"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 16, 24, 16);
  layout->setSpacing(10);
  layout->addWidget(heading(this, QString::fromUtf8("Menú de Opciones")));
  for (QWidget* b : {static_cast<QWidget*>(byDate), static_cast<QWidget*>(byDept)}) {
    b->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    layout->addWidget(b);
  }
  layout->addSpacing(6);
  layout->addWidget(quit, 0, Qt::AlignRight);
  byDate->onClick([this] {
    choice_ = ByDate;
    finish(Accepted);
  });
  byDept->onClick([this] {
    choice_ = ByDepartment;
    finish(Accepted);
  });
  quit->onClick([this] { finish(Rejected); });
  setFocusProxy(byDate);
}

void openFormopedidom(shell::Session& s, QWidget* from) {
  RequestReport w(s, RequestReport::Kind::AllDepartments, from);
  forms::dialogs().run(w);
}

void openFormopeddep(shell::Session& s, QWidget* from) {
  RequestReport w(s, RequestReport::Kind::OneDepartment, from);
  forms::dialogs().run(w);
}

void openFormopcoped(shell::Session& s, QWidget* from) {
  RequestReportMenu::Choice choice;
  {
    RequestReportMenu menu(from);
    forms::dialogs().run(menu);
    choice = menu.choice();
  }
  if (choice == RequestReportMenu::ByDate) openFormopedidom(s, from);
  if (choice == RequestReportMenu::ByDepartment) openFormopeddep(s, from);
}

}  // namespace requests
