#include "common/line_dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "forms/table_source.h"
#include "model/numbers.h"
#include "common/widgets.h"
#include "shell/lookups.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace common {
namespace {

forms::WindowOptions dialogOptions() {
  forms::WindowOptions o;
  o.closeBox = false;
  return o;
}

using model::rtrim;

std::string text(const xbase::Table& t, const char* field) { return rtrim(t.get(field).str()); }

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QWidget* b : buttons) row->addWidget(b);
  return row;
}

QLabel* note(QWidget* parent, const QString& s, const char* name) {
  auto* l = new QLabel(s, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// The code as stored: a part longer than its width is refused, never cut.
bool codePartsFit(const std::string& typed) {
  const size_t dash = typed.find('-');
  if (dash == std::string::npos) return true;
  return model::trimBlanks(std::string_view(typed).substr(0, dash)).size() <= 3 &&
         model::trimBlanks(std::string_view(typed).substr(dash + 1)).size() <= 6;
}

}  // namespace

// ---------------------------------------------------------------- insertar

LineDialog::LineDialog(shell::Session& session, std::string vr_numfac, xbase::Table& target, QWidget* parent)
    : forms::Window(QStringLiteral("Insertar Línea del Pedido"), dialogOptions(), parent),
      session_(session),
      numfac_(std::move(vr_numfac)),
      target_(target),
      tmpdup_(makeWorkTable(xbase::Workspace::localPath(session.tmppath_), tmpdupFields())) {
  setObjectName(QStringLiteral("insertar"));
  const int ch = fontMetrics().averageCharWidth();

  code_ = new forms::TextBox(this);
  code_->setObjectName(QStringLiteral("txtCodigo"));
  code_->setLimit(10).setSelectOnEntry();
  code_->setFixedWidth(ch * 15);
  search_ = new forms::Button(QString(), QStringLiteral("Buscar Producto"), this);
  search_->setObjectName(QStringLiteral("cmdBuscaProd"));
  search_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  search_->setAutoDefault(false);
  descrip_ = new forms::TextBox(this);
  descrip_->setObjectName(QStringLiteral("txtDescrip"));
  descrip_->setLimit(50).setSelectOnEntry();
  descrip_->setMinimumWidth(ch * 52);
  quantity_ = new forms::NumberBox(QStringLiteral("9,999,999.99"), this);
  quantity_->setObjectName(QStringLiteral("txtCantidad"));
  quantity_->setSelectOnEntry();
  quantity_->setFixedWidth(ch * 15);
  quantity_->setAlignment(Qt::AlignRight);
  unit_ = new forms::TextBox(this);
  unit_->setObjectName(QStringLiteral("txtUnidad"));
  unit_->setReadOnly(true);
  unit_->setFocusPolicy(Qt::NoFocus);
  unit_->setFixedWidth(ch * 14);
  accept_ = button(this, "cmdAceptar", QStringLiteral("\\<Aceptar"));
  cancel_ = button(this, "cmdCancelar", QStringLiteral("\\<Cancelar"));

  auto label = [this](const QString& s, QWidget* buddy) {
    auto* l = new QLabel(s, this);
    l->setBuddy(buddy);
    return l;
  };
  auto* box = new QGroupBox(this);
  auto* g = new QGridLayout(box);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(8);
  auto* codeRow = new QHBoxLayout;
  codeRow->addWidget(code_);
  codeRow->addWidget(search_);
  codeRow->addSpacing(12);
  auto* hint = note(this, QStringLiteral("PULSE ENTER PARA BUSCAR"), "lblPulse");
  hint->setStyleSheet(QStringLiteral("color: #1f4e9c; font-weight: bold;"));
  codeRow->addWidget(hint);
  codeRow->addStretch(1);
  g->addWidget(label(QStringLiteral("Código"), code_), 0, 0);
  g->addLayout(codeRow, 0, 1);
  g->addWidget(label(QStringLiteral("Descripción"), descrip_), 1, 0);
  g->addWidget(descrip_, 1, 1);
  auto* qtyRow = new QHBoxLayout;
  qtyRow->addWidget(quantity_);
  qtyRow->addWidget(unit_);
  qtyRow->addStretch(1);
  g->addWidget(label(QStringLiteral("Cantidad"), quantity_), 2, 0);
  g->addLayout(qtyRow, 2, 1);
  g->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(box);
  layout->addLayout(buttonRow({accept_, cancel_}));
  setTabOrder(code_, search_);
  setTabOrder(search_, descrip_);
  setTabOrder(descrip_, quantity_);
  setTabOrder(quantity_, accept_);
  setTabOrder(accept_, cancel_);

  descrip_->setEnabled(false);
  quantity_->setEnabled(false);
  accept_->setEnabled(false);
  code_->onEnter([this] { enterCode(); });
  code_->onLeave([this] { return leaveCode(); });
  quantity_->onEnter([this] { search_->setEnabled(false); });
  search_->onClick([this] { searchProduct(); });
  accept_->onClick([this] { accept(); });
  cancel_->onClick([this] { finish(Rejected); });
  enterCode();
  setFocusProxy(code_);
  code_->setFocus(Qt::OtherFocusReason);
}

LineDialog::~LineDialog() = default;

void LineDialog::enterCode() {
  taken_ = false;
  unit_->clear();
  descrip_->clear();
  quantity_->setValue(0);
  search_->setEnabled(true);
}

forms::Leave LineDialog::leaveCode() {
  QWidget* to = QApplication::focusWidget();
  if (to == cancel_) return forms::Leave::proceed();
  // The line is taken already: the focus only came back here (a window closing gives it back).
  if (taken_) return forms::Leave::proceed();
  const std::string typed = code_->text().toStdString();
  if (!codePartsFit(typed)) {
    forms::prompter().error(kCodeTooLong);
    return forms::Leave::stay();
  }
  const std::string code = model::padProductCode(typed);
  code_->setText(QString::fromStdString(code));
  if (code.empty()) {
    if (to == search_) return forms::Leave::proceed();  // its click searches
    searchProduct();
    return forms::Leave::stay();
  }
  const int found = findCandidates(code);
  if (found == 0) {
    forms::prompter().error(QStringLiteral("ESTE PRODUCTO NO FUE FACTURADO EN LA FACTURA INDICADA"));
    return forms::Leave::stay();
  }
  uint32_t recno = 0;
  if (found > 1) {
    const int64_t v_nreg = selline(*tmpdup_.table, this);
    if (v_nreg == 0) return forms::Leave::stay();
    recno = uint32_t(v_nreg);
  } else {
    tmpdup_.table->goTop();
    recno = uint32_t(tmpdup_.table->get("NREG").num());
  }
  takeLine(recno);
  descrip_->setEnabled(true);
  quantity_->setEnabled(true);
  accept_->setEnabled(true);
  taken_ = true;
  accept_->setFocus(Qt::OtherFocusReason);
  return forms::Leave::to(accept_);
}

void LineDialog::searchProduct() {
  session_.set("v_cprod", xbase::Value(""));
  const std::string v_cprod = shell::seekprod(session_, this);
  if (!v_cprod.empty()) code_->setText(QString::fromStdString(rtrim(v_cprod)));
  code_->setFocus(Qt::OtherFocusReason);
}

// The document's own lines: an order's in ORDEN2, an invoice's in DETVENTA.
int LineDialog::findCandidates(const std::string& code) {
  xbase::Table& cand = *tmpdup_.table;
  emptyTable(cand);
  const bool order = model::isOrderNumber(numfac_);
  xbase::Table& lines = session_.tables.use(order ? "ORDEN2" : "DETVENTA");
  lines.setOrder(order ? "ord21" : "devta4");
  std::string key = numfac_;
  if (!order) {
    key.resize(8, ' ');
    key += code;
  }
  int n = 0;
  for (bool at = lines.seek(xbase::Value(key)); at && !lines.eof(); lines.skip()) {
    if (text(lines, "NUMFAC") != numfac_) break;
    if (text(lines, "CODIGO") != code) {
      if (order) continue;
      break;
    }
    cand.append({{"DESCR", xbase::Value(text(lines, "DESCRIP").substr(0, 50))},
                 {"CANT", lines.get("CANTID")},
                 {"UNID", xbase::Value(text(lines, "UNIDAD").substr(0, 10))},
                 {"NREG", xbase::Value(int64_t(lines.recno()))}});
    ++n;
  }
  cand.goTop();
  return n;
}

void LineDialog::takeLine(uint32_t recno) {
  const bool order = model::isOrderNumber(numfac_);
  xbase::Table& lines = session_.tables.use(order ? "ORDEN2" : "DETVENTA");
  lines.go(recno);
  quantity_->setValue(lines.get("CANTID").num());
  descrip_->setText(QString::fromStdString(text(lines, "DESCRIP")));
  unit_->setText(QString::fromStdString(text(lines, "UNIDAD")));
}

void LineDialog::accept() {
  if (model::trimBlanks(code_->text().toStdString()).empty()) {
    forms::prompter().error(QStringLiteral("DEBE INDICAR EL CODIGO DEL PRODUCTO"));
    code_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (quantity_->value() == 0) {
    forms::prompter().error(QStringLiteral("DEBE INDICAR LA CANTIDAD DEL PEDIDO"));
    quantity_->setFocus(Qt::OtherFocusReason);
    return;
  }
  target_.append({{"CODIGO", xbase::Value(code_->text().toStdString())},
                  {"DESCRIP", xbase::Value(descrip_->text().toStdString())},
                  {"CANTID", xbase::Value(quantity_->value())},
                  {"UNIDAD", xbase::Value(unit_->text().toStdString())}});
  appended_ = true;
  finish(Accepted);
}

bool insertar(shell::Session& session, const std::string& vr_numfac, xbase::Table& target, QWidget* parent) {
  LineDialog d(session, vr_numfac, target, parent);
  forms::dialogs().run(d);
  return d.appended();
}

// ---------------------------------------------------------------- cargafac

void ponmarca(xbase::Table& detped) {
  if (!detped.eof()) detped.set("MARCA", xbase::Value("X"));
}

void quitamar(xbase::Table& detped) {
  if (!detped.eof()) detped.set("MARCA", xbase::Value(" "));
}

LineSelection::LineSelection(xbase::Table& detped, QWidget* parent)
    : forms::Window(QStringLiteral("Detalle de la Factura Indicada"), dialogOptions(), parent), detped_(detped) {
  setObjectName(QStringLiteral("cargafac"));
  detped_.goTop();
  rows_ = std::make_unique<forms::TableSource>(detped_);
  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  const int ch = fontMetrics().averageCharWidth();
  grid_->setColumns({{QStringLiteral("DESCRIPCION DEL PRODUCTO"), "DESCRIP", ch * 46},
                     {QStringLiteral("CODIGO"), "CODIGO", fontMetrics().horizontalAdvance(QStringLiteral("0000-0000000")) + 12},
                     {QStringLiteral("CANTIDAD"), "CANTID", ch * 14},
                     {QStringLiteral("UNIDAD"), "UNIDAD", ch * 12},
                     {QStringLiteral("X"), "MARCA", ch * 4}});
  grid_->setSource(rows_.get());
  grid_->setCurrentRow(rows_->rowCount() > 0 ? 0 : -1);

  auto* keys = new QGroupBox(this);
  auto* k = new QGridLayout(keys);
  auto* f5 = note(this, QStringLiteral("Pulse   F5   para marcar  (X)"), "lblF5");
  auto* f6 = note(this, QStringLiteral("F6   para desmarcar  "), "lblF6");
  auto* warn = note(this, QString::fromUtf8("Las Líneas marcadas (X), no serán cargadas al pedido"), "lblMarcadas");
  warn->setStyleSheet(QStringLiteral("color: #a01010; font-weight: bold;"));
  f5->setStyleSheet(QStringLiteral("font-weight: bold;"));
  f6->setStyleSheet(QStringLiteral("font-weight: bold;"));
  k->setHorizontalSpacing(40);
  k->addWidget(f5, 0, 0);
  k->addWidget(f6, 0, 1);
  k->setColumnStretch(2, 1);
  k->addWidget(warn, 1, 0, 1, 3);

  auto* accept = button(this, "cmdAceptar", QStringLiteral("\\<Aceptar"));
  auto* cancel = button(this, "cmdCancelar", QStringLiteral("\\<Cancelar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(grid_, 1);
  layout->addWidget(keys);
  layout->addLayout(buttonRow({accept, cancel}));
  resize(ch * 100, 420);

  forms::onEnter(grid_, [this] { assignKeys(true); });
  accept->onClick([this] { close(true); });
  cancel->onClick([this] { close(false); });
  setFocusProxy(grid_);
  grid_->setFocus(Qt::OtherFocusReason);
}

LineSelection::~LineSelection() { grid_->setSource(nullptr); }

void LineSelection::assignKeys(bool on) {
  if (on == keysAssigned_) return;
  keysAssigned_ = on;
  grid_->setKeyAction(Qt::Key_F5, on ? std::function<void()>([this] { ponmarca(detped_); }) : nullptr);
  grid_->setKeyAction(Qt::Key_F6, on ? std::function<void()>([this] { quitamar(detped_); }) : nullptr);
}

void LineSelection::close(bool accepted) {
  sigue_ = accepted;
  assignKeys(false);
  if (accepted) {
    for (detped_.goTop(); !detped_.eof(); detped_.skip())
      if (detped_.get("MARCA").str() == "X") detped_.markDeleted();
  }
  grid_->setSource(nullptr);
  detped_.goTop();
  finish(accepted ? Accepted : Rejected);
}

bool cargafac(xbase::Table& detped, QWidget* parent) {
  LineSelection d(detped, parent);
  forms::dialogs().run(d);
  return d.v_sigue();
}

// ---------------------------------------------------------------- selline

LinePicker::LinePicker(xbase::Table& tmpdup, QWidget* parent)
    : forms::Window(QStringLiteral("Seleccione la linea deseada y  de \"click\" en ACEPTAR"), dialogOptions(),
                    parent),
      tmpdup_(tmpdup) {
  setObjectName(QStringLiteral("selline"));
  const int ch = fontMetrics().averageCharWidth();
  auto* l1 = note(this, QStringLiteral("El Producto Inidicado fue facturado en varias lineas en la factura"),
                  "lblVarias");
  auto* l2 = note(this, QStringLiteral("Seleccione la LINEA que desea insertar en el PEDIDO"), "lblSeleccione");
  l1->setStyleSheet(QStringLiteral("font-weight: bold;"));
  l2->setStyleSheet(QStringLiteral("font-weight: bold; color: #1f4e9c;"));
  tmpdup_.goTop();
  rows_ = std::make_unique<forms::TableSource>(tmpdup_);
  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  grid_->setColumns({{QStringLiteral("DESCRIPCION DEL PRODUCTO"), "DESCR", ch * 46},
                     {QStringLiteral("CANTIDAD"), "CANT", ch * 14},
                     {QStringLiteral("UNIDAD"), "UNID", ch * 12}});
  grid_->setSource(rows_.get());
  grid_->setCurrentRow(rows_->rowCount() > 0 ? 0 : -1);
  auto* accept = button(this, "cmdAceptar", QStringLiteral("\\<Aceptar"));
  auto* cancel = button(this, "cmdCancelar", QStringLiteral("\\<Cancelar"));
  grid_->setEnterButton(accept);

  auto* texts = new QGroupBox(this);
  auto* t = new QVBoxLayout(texts);
  t->addWidget(l1);
  t->addWidget(l2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(texts);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttonRow({accept, cancel}));
  resize(ch * 84, 340);

  accept->onClick([this] {
    nreg_ = (rows_->currentRow() >= 0 && !tmpdup_.eof()) ? int64_t(tmpdup_.get("NREG").num()) : 0;
    grid_->setSource(nullptr);
    finish(Accepted);
  });
  cancel->onClick([this] {
    nreg_ = 0;
    grid_->setSource(nullptr);
    finish(Rejected);
  });
  setFocusProxy(grid_);
  grid_->setFocus(Qt::OtherFocusReason);
}

LinePicker::~LinePicker() { grid_->setSource(nullptr); }

int64_t selline(xbase::Table& tmpdup, QWidget* parent) {
  LinePicker d(tmpdup, parent);
  forms::dialogs().run(d);
  return d.v_nreg();
}

}  // namespace common
