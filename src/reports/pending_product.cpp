#include "reports/pending_product.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

#include "forms/application.h"
#include "forms/clock.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "shell/session.h"

namespace reports {
namespace {

const QString kCaption = QStringLiteral("Consulta y Reportes");
const QString kNoneForCode =
    QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL CODIGO SELECCIONADO...POR FAVOR VERIFIQUE");

std::string textVar(const shell::Session& s, const char* name) {
  auto v = s.get(name);
  if (!v || v->type() != xbase::Type::Character) return {};
  std::string t = v->str();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

xbase::Date dateVar(const shell::Session& s, const char* name) {
  auto v = s.get(name);
  return v && v->type() == xbase::Type::Date ? v->date() : xbase::Date{};
}

double numberVar(const shell::Session& s, const char* name) {
  auto v = s.get(name);
  return v && v->type() == xbase::Type::Numeric ? v->num() : 0;
}

const std::vector<std::string> kProductVars = {"vt_fecha1", "vt_fecha2", "vt_codigo", "vt_descrip"};
const std::vector<std::string> kClientVars = {"vt_fecha1", "vt_fecha2", "vt_codigo",
                                              "vt_descrip", "vt_numcli", "vt_nomcli"};

// The tables the windows read, opened at once so that a missing one is named before anything shows.
void openTables(xbase::Workspace& ws) {
  ws.use("PEDIDOS");
  ws.use("DPEDIDOS");
}

// The product of a summary row, for the drill-down.
void handOverProduct(shell::Session& s, const CursorRows& rows, int row) {
  if (!rows.cursor() || row < 0 || row >= rows.rowCount()) return;
  s.set("vt_codigo", rows.value(row, "codigo"));
  s.set("vt_descrip", rows.value(row, "desprod"));
}

}  // namespace

// ---------------------------------------------------------------- summary

PendingByProductWindow::PendingByProductWindow(shell::Session& s, QWidget* parent)
    : SummaryWindow(s, kCaption, QStringLiteral("formpendiente2"),
                    {{QStringLiteral("CODIGO"), "codigo", 90},
                     {QStringLiteral("DESCRIPCION"), "desprod", 380},
                     {QStringLiteral("CANT-PEND."), "cantpend", 100},
                     {QStringLiteral("CANT. ENT."), "cantent", 100},
                     {QStringLiteral("UNIDAD"), "unimin", 80}},
                    parent) {
  for (const char* t : {"vt_codigo", "vt_descrip"}) s_.set(t, xbase::Value(""));
  choice_ = new forms::OptionGroup(QStringLiteral("Líneas"), Qt::Vertical);
  choice_->setObjectName(QStringLiteral("optiongroup1"));
  choice_->addOption(QStringLiteral("Solo pendientes"));
  choice_->addOption(QStringLiteral("Todas "));
  choice_->addOption(QStringLiteral("Solo Entregadas"));
  toDate_ = new forms::CheckBox(QStringLiteral("A la Fecha"));
  toDate_->setObjectName(QStringLiteral("chkalafecha"));
  layOut(QStringLiteral("Consulta de Material Pendiente Resumido por Producto"), {periodFrame(toDate_), choice_},
         {toDate_, choice_->findChildren<QRadioButton*>().constFirst()}, "codigo");
  choice_->setValue(int(LineChoice::Pending));
}

void PendingByProductWindow::followRow(int row) {
  handOverProduct(s_, rows_, row);
}

void PendingByProductWindow::search() {
  emptyGrid();
  const Period p = takePeriod(toDate_->isChecked());
  std::shared_ptr<query::Cursor> found;
  {
    forms::Notice wait(kWaitSearching);
    found = productSummary(engine_, p.from, p.to, LineChoice(choice_->value()));
  }
  summary_ = found;
  showFound(found, kNoneForFilter);
}

void PendingByProductWindow::print() {
  if (!forms::prompter().ask(QStringLiteral("¿DESEA IMPRIMIRLO DETALLADO POR PRODUCTO?"))) {
    if (summary_) printCursor(s_, "rpmatpend1", *summary_, kPreviewQuestion, kProductVars, this);
    return;
  }
  consultadetallada();
}

void PendingByProductWindow::consultadetallada() {
  rows_.setCursor(nullptr);
  grid_->refresh();
  const Period p = takePeriod(toDate_->isChecked());
  std::shared_ptr<query::Cursor> lines;
  {
    forms::Notice wait(kWaitSearching);
    lines = productDetail(engine_, p.from, p.to, LineChoice(choice_->value()));
  }
  // An empty report says less than the message does.
  if (lines->rowCount() == 0) {
    forms::prompter().error(kNoneForFilter, kTitleAccented);
    return;
  }
  printCursor(s_, "rpprodxentr", *lines, kPreviewQuestion, kProductVars, this);
}

void PendingByProductWindow::drillDown(int row) {
  if (!rows_.cursor() || row < 0 || row >= rows_.rowCount()) return;
  followRow(row);
  ProductLinesWindow w(s_, LineChoice(choice_->value()), this);
  forms::dialogs().run(w);
}

// ---------------------------------------------------------------- older summary

PendingSummaryWindow::PendingSummaryWindow(shell::Session& s, QWidget* parent)
    : SummaryWindow(s, kCaption, QStringLiteral("formpendiente"),
                    {{QStringLiteral("CODIGO"), "codigo", 90},
                     {QStringLiteral("DESCRIPCION"), "desprod", 420},
                     {QStringLiteral("CANT. PEND."), "cantid", 120, false, false, 4},
                     {QStringLiteral("UNIDAD"), "unimin", 80}},
                    parent) {
  for (const char* t : {"vt_codigo", "vt_descrip"}) s_.set(t, xbase::Value(""));
  layOut(QStringLiteral("Consulta de Material Pendiente"), {periodFrame()}, {}, "codigo");
}

void PendingSummaryWindow::followRow(int row) {
  handOverProduct(s_, rows_, row);
}

void PendingSummaryWindow::search() {
  emptyGrid();
  const Period p = takePeriod(false);
  std::shared_ptr<query::Cursor> found;
  {
    forms::Notice wait(kWaitSearching);
    found = pendingSummary(engine_, p.from, p.to);
  }
  showFound(found, QStringLiteral("NO SE ENCONTRARON REGISTROS"));
}

void PendingSummaryWindow::print() {
  if (rows_.cursor()) printCursor(s_, "rpmatpend1", *rows_.cursor(), kPreviewQuestion, kProductVars, this);
}

void PendingSummaryWindow::drillDown(int row) {
  if (!rows_.cursor() || row < 0 || row >= rows_.rowCount()) return;
  followRow(row);
  ProductLinesWindow w(s_, LineChoice::Pending, this);
  forms::dialogs().run(w);
}

// ---------------------------------------------------------------- by product

const char* ProductLinesWindow::windowName(LineChoice c) {
  switch (c) {
    case LineChoice::Delivered: return "formpend5";
    case LineChoice::All: return "formpend6";
    case LineChoice::Pending: break;
  }
  return "formpend2";
}

ProductLinesWindow::ProductLinesWindow(shell::Session& s, LineChoice choice, QWidget* parent)
    : LinesWindow(s, kCaption, QString::fromLatin1(windowName(choice)),
                  {"rpmatpend2", kPreviewOrderQuestion, kProductVars}, parent),
      choice_(choice) {
  openTables(s.tables);
  s_.set("vt_numcli", xbase::Value(0));
  s_.set("vt_nomcli", xbase::Value(""));

  code_ = valueLabel(QStringLiteral("txtcodigo"));
  code_->setFixedWidth(140);
  description_ = valueLabel(QStringLiteral("txtdescrip"));
  description_->setFixedWidth(480);
  auto* grid = readOnlyGrid(QStringLiteral("grid1"), {{QStringLiteral("FECHA"), "fecha", 90},
                                                      {QStringLiteral("# FACTURA"), "factura", 90},
                                                      {QStringLiteral("CANT. PEND."), "porentrega", 100},
                                                      {QStringLiteral("UNIDAD"), "unidad", 80},
                                                      {QStringLiteral("#CLIENTE"), "numcli", 80},
                                                      {QStringLiteral("NOMBRE"), "nombre", 300}});
  grid->setMinimumSize(780, 300);
  layOut(QStringLiteral("Movimiento por Producto"), {},
         {{QStringLiteral("Código:"), code_}, {QStringLiteral("Descripción:"), description_}}, grid);
  onGridDoubleClick(grid_, this, "numcli", [this](int row) { openClient(row); });
  grid_->setKeyAction(Qt::Key_Return, [this] { openClient(grid_->currentRow()); });
  buscardet();
}

void ProductLinesWindow::buscardet() {
  const std::string codigo = textVar(s_, "vt_codigo");
  code_->setText(QString::fromStdString(codigo));
  description_->setText(QString::fromStdString(textVar(s_, "vt_descrip")));
  std::shared_ptr<query::Cursor> found;
  {
    forms::Notice wait(kWaitSearching);
    found = productLines(engine_, codigo, dateVar(s_, "vt_fecha1"), dateVar(s_, "vt_fecha2"), choice_);
  }
  showFound(std::move(found), kNoneForCode);
}

void ProductLinesWindow::openClient(int row) {
  if (!rows_.cursor() || row < 0 || row >= rows_.rowCount()) return;
  s_.set("vt_numcli", rows_.value(row, "numcli"));
  s_.set("vt_nomcli", rows_.value(row, "nombre"));
  ClientLinesWindow w(s_, this);
  forms::dialogs().run(w);
}

// ---------------------------------------------------------------- by client

ClientLinesWindow::ClientLinesWindow(shell::Session& s, QWidget* parent)
    : LinesWindow(s, kCaption, QStringLiteral("formpend3"), {"rpmatpend3", kPreviewOrderQuestion, kClientVars},
                  parent) {
  openTables(s.tables);

  client_ = valueLabel(QStringLiteral("txtnumcli"));
  client_->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), client_->font().pointSize()));
  client_->setFixedWidth(140);
  name_ = valueLabel(QStringLiteral("txtnomcli"));
  name_->setFixedWidth(480);
  auto* grid = readOnlyGrid(QStringLiteral("grid1"), {{QStringLiteral("FECHA"), "fecha", 90},
                                                      {QStringLiteral("# FACTURA"), "factura", 90},
                                                      {QStringLiteral("CODIGO"), "codigo", 90},
                                                      {QStringLiteral("DESCRIPCION"), "desprod", 300},
                                                      {QStringLiteral("CANT. PEND."), "porentrega", 100},
                                                      {QStringLiteral("UNIDAD"), "unidad", 80}});
  grid->setMinimumSize(800, 300);
  layOut(QStringLiteral("Movimiento por Cliente"), {},
         {{QStringLiteral("# Cliente:"), client_}, {QStringLiteral("Nombre:"), name_}}, grid);
  buscardet();
}

void ClientLinesWindow::buscardet() {
  const double numcli = numberVar(s_, "vt_numcli");
  char shown[32];
  std::snprintf(shown, sizeof shown, "%10.0f", numcli);
  client_->setText(QString::fromLatin1(shown));
  name_->setText(QString::fromStdString(textVar(s_, "vt_nomcli")));
  std::shared_ptr<query::Cursor> found;
  {
    forms::Notice wait(kWaitSearching);
    found = clientLines(engine_, numcli, dateVar(s_, "vt_fecha1"), dateVar(s_, "vt_fecha2"));
  }
  showFound(std::move(found), kInconsistency);
}

}  // namespace reports
