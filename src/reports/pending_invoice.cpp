#include "reports/pending_invoice.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "forms/application.h"
#include "forms/clock.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "shell/session.h"

namespace reports {
namespace {

const std::vector<std::string> kInvoiceVars = {"vt_fecha1", "vt_fecha2", "vp_facped", "vp_nomcliente"};

std::string textVar(const shell::Session& s, const char* name) {
  auto v = s.get(name);
  if (!v || v->type() != xbase::Type::Character) return {};
  std::string t = v->str();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace

// ---------------------------------------------------------------- by invoice

PendingByInvoiceWindow::PendingByInvoiceWindow(shell::Session& s, QWidget* parent)
    : SummaryWindow(s, QStringLiteral("Consulta de Material Pendiente"), QStringLiteral("formpendiente3"),
                    {{QStringLiteral("FECHA"), "fecha", 90},
                     {QStringLiteral("FACTURA"), "factura", 90},
                     {QStringLiteral("#CLI"), "numcli", 70},
                     {QStringLiteral("NOMBRE-CLIENTE"), "nombre", 280},
                     {QStringLiteral("DIRECCION"), "direccion", 280}},
                    parent) {
  for (const char* t : {"vp_facped", "vp_nomcliente"}) s_.set(t, xbase::Value(""));
  choice_ = new forms::OptionGroup(QStringLiteral("Facturas"), Qt::Vertical);
  choice_->setObjectName(QStringLiteral("optiongroup1"));
  choice_->addOption(QStringLiteral("Solo pendientes"));
  choice_->addOption(QStringLiteral("Todas "));
  choice_->addOption(QStringLiteral("Solo entregadas"));
  toDate_ = new forms::CheckBox(QStringLiteral("A la Fecha"));
  toDate_->setObjectName(QStringLiteral("chkalafecha"));
  grid_->setMinimumSize(860, 330);
  layOut(QStringLiteral("Consulta de Material Pendiente por Facturas"), {periodFrame(toDate_), choice_},
         {toDate_, choice_->findChildren<QRadioButton*>().constFirst()}, "factura");
  choice_->setValue(int(OrderChoice::Pending));
}

void PendingByInvoiceWindow::followRow(int row) {
  if (!rows_.cursor() || row < 0 || row >= rows_.rowCount()) return;
  s_.set("vp_facped", rows_.value(row, "factura"));
  s_.set("vp_nomcliente", rows_.value(row, "nombre"));
}

void PendingByInvoiceWindow::search() {
  emptyGrid();
  const Period p = takePeriod(toDate_->isChecked());
  std::shared_ptr<query::Cursor> found;
  {
    forms::Notice wait(kWaitSearching);
    found = invoiceSummary(engine_, p.from, p.to, OrderChoice(choice_->value()));
  }
  showFound(found, kNoneForFilter);
}

void PendingByInvoiceWindow::print() {
  if (rows_.cursor()) printCursor(s_, "rpmatpend4", *rows_.cursor(), kPreviewQuestion, kInvoiceVars, this);
}

void PendingByInvoiceWindow::drillDown(int row) {
  if (!rows_.cursor() || row < 0 || row >= rows_.rowCount()) return;
  followRow(row);
  InvoiceLinesWindow w(s_, this);
  forms::dialogs().run(w);
}

// ---------------------------------------------------------------- one invoice

InvoiceLinesWindow::InvoiceLinesWindow(shell::Session& s, QWidget* parent)
    : LinesWindow(s, QStringLiteral("Consulta de Factura"), QStringLiteral("formpend4"),
                  {"rpmatpend5", kPreviewQuestion, kInvoiceVars}, parent) {
  s.tables.use("DPEDIDOS");

  invoice_ = valueLabel(QStringLiteral("txtfactura"));
  invoice_->setFixedWidth(140);
  client_ = valueLabel(QStringLiteral("txtcliente"));
  client_->setFixedWidth(480);
  auto* grid = readOnlyGrid(QStringLiteral("grid1"), {{QStringLiteral("CODIGO"), "codigo", 90},
                                                      {QStringLiteral("DESCRIPCION"), "desprod", 340},
                                                      {QStringLiteral("CANT. ENT."), "cantent", 100},
                                                      {QStringLiteral("CANT-PEND."), "cantpend", 100},
                                                      {QStringLiteral("UNIDAD"), "unidad", 80}});
  grid->setMinimumSize(780, 300);
  layOut(QStringLiteral("Material Pendiente"), QStringLiteral("DETALLE"),
         {{QStringLiteral("# Factura:"), invoice_}, {QStringLiteral("Cliente:"), client_}}, grid);
  buscardet();
}

void InvoiceLinesWindow::buscardet() {
  const std::string factura = textVar(s_, "vp_facped");
  invoice_->setText(QString::fromStdString(factura));
  client_->setText(QString::fromStdString(textVar(s_, "vp_nomcliente")));
  showFound(invoiceLines(engine_, factura), kInconsistency);
}

// ---------------------------------------------------------------- without delivery

UndeliveredWindow::UndeliveredWindow(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Consulta de Pedidos"), [] {
        forms::WindowOptions o;
        o.modal = false;
        return o;
      }(), parent),
      s_(s),
      engine_(s.tables) {
  setObjectName(QStringLiteral("formdetpednr"));
  // Each search reads the files through table objects of its own, so the rows
  // are those on disk now; the station's open tables stay open for the windows
  // that hold them.
  for (const char* t : {"PEDIDOS", "DPEDIDOS", "MENTREGA"}) s.tables.use(t);

  from_ = dateBox(QStringLiteral("txtDesde"));
  to_ = dateBox(QStringLiteral("txtHasta"));
  search_ = reports::searchButton(QStringLiteral("Command3"));
  master_ = readOnlyGrid(QStringLiteral("grid1"), {{QStringLiteral("FECHA"), "fecha", 90},
                                                   {QStringLiteral("FACTURA"), "factura", 90},
                                                   {QStringLiteral("NUMCLI"), "numcli", 70},
                                                   {QStringLiteral("CLIENTE"), "nombre", 280},
                                                   {QStringLiteral("DIRECCION"), "direccion", 260}});
  master_->setMinimumSize(840, 220);
  detail_ = readOnlyGrid(QStringLiteral("grid2"), {{QStringLiteral("CODIGO"), "codigo", 90},
                                                   {QStringLiteral("DESCRIPCION"), "desprod", 400},
                                                   {QStringLiteral("CANT."), "cantidad", 100},
                                                   {QStringLiteral("UNIDAD"), "unidad", 80}});
  detail_->setMinimumSize(840, 160);
  exit_ = button(QStringLiteral("Salir"), QStringLiteral("cmdsalir"));

  auto* period = new QHBoxLayout;
  period->addWidget(fieldLabel(QStringLiteral("Desde"), from_));
  period->addWidget(from_);
  period->addSpacing(16);
  period->addWidget(fieldLabel(QStringLiteral("Hasta"), to_));
  period->addWidget(to_);
  period->addSpacing(16);
  period->addWidget(search_);
  period->addStretch();
  auto* masterBox = new QGroupBox(QStringLiteral("Maestro de Pedidos"));
  (new QVBoxLayout(masterBox))->addWidget(master_);
  auto* detailBox = new QGroupBox(QStringLiteral("Detalle de Pedidos"));
  (new QVBoxLayout(detailBox))->addWidget(detail_);

  auto* root = new QVBoxLayout(this);
  root->addWidget(heading(QStringLiteral("Consulta de Facturas no registradas en entregas")));
  root->addLayout(period);
  root->addWidget(masterBox, 3);
  root->addWidget(detailBox, 2);
  root->addLayout(buttonRow({exit_}));
  setTabOrder(from_, to_);
  setTabOrder(to_, search_);
  setTabOrder(search_, master_);
  setTabOrder(master_, detail_);
  setTabOrder(detail_, exit_);

  search_->onClick([this] { search(); });
  exit_->onClick([this] { finish(Accepted); });
  connect(master_, &forms::Grid::currentRowChanged, this,
          [this](int row) { forms::guarded([this, row] { showLines(row); }); });
  forms::onEnter(master_, [this] { showLines(master_->currentRow()); });

  master_->setSource(&orders_);
  detail_->setSource(&lines_);
  from_->setFocus();
}

UndeliveredWindow::~UndeliveredWindow() {
  master_->setSource(nullptr);
  detail_->setSource(nullptr);
}

void UndeliveredWindow::search() {
  if (from_->isBlank() || to_->isBlank() || !from_->isValid() || !to_->isValid()) {
    forms::prompter().error(QStringLiteral("NO SE PUEDE REALIZAR LA CONSULTA...POR FAVOR VERIFIQUE LA FECHA"));
    return;
  }
  orders_.setCursor(nullptr);
  master_->refresh();
  auto found = undelivered(engine_, from_->date(), to_->date());
  if (found->rowCount() == 0) {
    lines_.setCursor(nullptr);
    detail_->refresh();
    forms::prompter().error(
        QStringLiteral("NO HAY FACTURAS PENDIENTES POR REGISTRAR EN ENTREGA PARA LA FECHA ESTABLECIDA..."));
    return;
  }
  orders_.setCursor(found);
  master_->refresh();
  master_->setCurrentRow(0);
  master_->setFocus();
  showLines(0);
}

void UndeliveredWindow::showLines(int row) {
  if (!orders_.cursor() || row < 0 || row >= orders_.rowCount()) {
    lines_.setCursor(nullptr);
    detail_->refresh();
    return;
  }
  const xbase::Value factura = orders_.value(row, "factura");
  lines_.setCursor(orderLines(engine_, factura.isNull() ? std::string() : factura.str()));
  detail_->refresh();
}

}  // namespace reports
