#include "orders/page_register.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "forms/table_source.h"
#include "model/numbering.h"
#include "model/numbers.h"
#include "common/line_dialogs.h"
#include "common/sales_documents.h"
#include "common/widgets.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace orders {
namespace {

using common::text;


bool registered(xbase::Table& pedidos, const std::string& number) {
  pedidos.setOrder("pfactura");
  return pedidos.seek(xbase::Value(number), xbase::SeekMode::Exact);
}

}  // namespace

RegisterPage::RegisterPage(Pedent& frame) : PedentPage(frame) {
  build();
  rows_ = std::make_unique<forms::TableSource>(this->frame().detped());
  grid_->setSource(rows_.get());
  idle();
}

RegisterPage::~RegisterPage() { grid_->setSource(nullptr); }

QWidget* RegisterPage::entryField() { return number_; }

void RegisterPage::build() {
  const int ch = fontMetrics().averageCharWidth();
  auto label = [this](const QString& s, QWidget* buddy) {
    auto* l = new QLabel(s, this);
    l->setBuddy(buddy);
    return l;
  };

  number_ = common::textBox(this, "txtFactura", 8, 12);
  number_->setMaximumWidth(ch * 14);
  date_ = new forms::DateBox(this);
  date_->setObjectName(QStringLiteral("txtFecha"));
  date_->setFixedWidth(ch * 14);
  common::displayOnly(date_);
  clientNo_ = new forms::NumberBox(QStringLiteral("99999999"), this);
  clientNo_->setObjectName(QStringLiteral("txtNumcli"));
  clientNo_->setFixedWidth(ch * 12);
  clientNo_->setAlignment(Qt::AlignRight);
  common::displayOnly(clientNo_);
  clientName_ = common::textBox(this, "txtNomcli", 50, 40);
  common::displayOnly(clientName_);
  findClient_ = common::button(this, "cmdBuscli", QStringLiteral("Buscar"), QString());
  findClient_->setMinimumWidth(ch * 10);
  deliverTo_ = common::textBox(this, "txtEntregara", 50, 40);
  phone_ = common::textBox(this, "txtEntTel", 50, 22);
  address_ = common::textBox(this, "txtDireccion", 50, 40);

  // The document.
  auto* doc = new QGroupBox(QStringLiteral("Documento"), this);
  auto* d = new QGridLayout(doc);
  d->setHorizontalSpacing(8);
  d->setVerticalSpacing(8);
  d->addWidget(label(QStringLiteral("No. Factura"), number_), 0, 0);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(number_);
  numberRow->addSpacing(24);
  numberRow->addWidget(label(QStringLiteral("Fecha:"), date_));
  numberRow->addWidget(date_);
  numberRow->addStretch(1);
  d->addLayout(numberRow, 0, 1);
  d->addWidget(label(QStringLiteral("Cliente"), clientNo_), 1, 0);
  auto* clientRow = new QHBoxLayout;
  clientRow->addWidget(clientNo_);
  clientRow->addWidget(clientName_, 1);
  clientRow->addWidget(findClient_);
  d->addLayout(clientRow, 1, 1);
  d->setColumnStretch(1, 1);
  d->setColumnMinimumWidth(0, ch * 12);

  // Where it goes.
  auto* to = new QGroupBox(QStringLiteral("Entrega"), this);
  auto* e = new QGridLayout(to);
  e->setHorizontalSpacing(8);
  e->setVerticalSpacing(8);
  e->addWidget(label(QStringLiteral("Entregar a:"), deliverTo_), 0, 0);
  e->addWidget(deliverTo_, 0, 1);
  e->addWidget(label(QStringLiteral("Tel."), phone_), 0, 2);
  e->addWidget(phone_, 0, 3);
  e->addWidget(label(QString::fromUtf8("Dirección:"), address_), 1, 0);
  e->addWidget(address_, 1, 1, 1, 3);
  e->setColumnMinimumWidth(0, ch * 12);
  e->setColumnStretch(1, 3);
  e->setColumnStretch(3, 2);

  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  grid_->setColumns({{QStringLiteral("DESCRIPCION DEL PRODUCTO"), "DESCRIP", ch * 50},
                     {QStringLiteral("CODIGO"), "CODIGO", fontMetrics().horizontalAdvance(QStringLiteral("0000-0000000")) + 12},
                     {QStringLiteral("CANTIDAD"), "CANTID", ch * 15},
                     {QStringLiteral("UNIDAD"), "UNIDAD", ch * 12}});

  insert_ = common::button(this, "cmdInsertar", QStringLiteral("\\<Insertar"), QString());
  delete_ = common::button(this, "cmdBorrar", QStringLiteral("\\<Borrar"), QString());
  undo_ = common::button(this, "cmdDeshacer", QStringLiteral("\\<Deshacer"), QStringLiteral("Deshacer Registro de Factura"));
  save_ = common::button(this, "cmdGrabar", QStringLiteral("\\<Grabar"), QStringLiteral("Grabar Factura"));
  quit_ = common::button(this, "cmdSalir", QStringLiteral("\\<Salir"), QStringLiteral("Salir Sin Grabar Factura"));

  auto* lines = new QGroupBox(QStringLiteral("Detalle del Pedido"), this);
  auto* l = new QVBoxLayout(lines);
  l->addWidget(grid_, 1);
  auto* lineButtons = new QHBoxLayout;
  lineButtons->addWidget(insert_);
  lineButtons->addWidget(delete_);
  lineButtons->addStretch(1);
  l->addLayout(lineButtons);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(undo_);
  buttons->addWidget(save_);
  buttons->addSpacing(16);
  buttons->addWidget(quit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);
  layout->addWidget(doc);
  layout->addWidget(to);
  layout->addWidget(lines, 1);
  layout->addLayout(buttons);

  setTabOrder(number_, deliverTo_);
  setTabOrder(deliverTo_, phone_);
  setTabOrder(phone_, address_);
  setTabOrder(address_, insert_);
  setTabOrder(insert_, grid_);
  setTabOrder(grid_, delete_);
  setTabOrder(delete_, undo_);
  setTabOrder(undo_, save_);
  setTabOrder(save_, quit_);

  number_->onEnter([this] { enterNumber(); });
  number_->onLeave([this] { return leaveNumber(); });
  address_->onEnter([this] { enterAddress(); });
  address_->onLeave([this] {
    // Sent back to "Entregar a:", or the clerk goes back there himself.
    QWidget* to = QApplication::focusWidget();
    if (to == deliverTo_ || to == phone_) return forms::Leave::proceed();
    insert_->setEnabled(true);
    return forms::Leave::to(insert_);
  });
  forms::onEnter(grid_, [this] { delete_->setEnabled(hasLines()); });
  insert_->onClick([this] { insertLine(); });
  delete_->onClick([this] { deleteLine(); });
  undo_->onClick([this] { idle(); });
  save_->onClick([this] { save(); });
  quit_->onClick([this] { this->frame().exit(); });
}

void RegisterPage::enterNumber() {
  date_->setDate(forms::Clock::todayDate());
  clientNo_->setValue(0);
  for (QLineEdit* e : {static_cast<QLineEdit*>(clientName_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(deliverTo_), static_cast<QLineEdit*>(phone_)})
    e->clear();
  for (QWidget* w : {static_cast<QWidget*>(deliverTo_), static_cast<QWidget*>(phone_),
                     static_cast<QWidget*>(address_), static_cast<QWidget*>(insert_),
                     static_cast<QWidget*>(delete_), static_cast<QWidget*>(save_),
                     static_cast<QWidget*>(findClient_)})
    w->setEnabled(false);
}

forms::Leave RegisterPage::leaveNumber() {
  // Leaving for "Salir" or "Deshacer" gives the document up rather than loading it.
  QWidget* to = QApplication::focusWidget();
  if (to == quit_ || to == undo_) return forms::Leave::proceed();
  const std::string number = model::normalizeDocumentNumber(text(number_));
  number_->setText(QString::fromStdString(number));
  return load(number);
}

forms::Leave RegisterPage::load(const std::string& number) {
  Pedent& f = frame();
  if (registered(f.table("PEDIDOS"), number)) {
    forms::prompter().error(kAlreadyRegistered);
    number_->clear();
    return forms::Leave::stay();
  }
  const auto doc = common::readHead(f.table(common::headTable(number)), number);
  if (!doc) {
    forms::prompter().error(QStringLiteral("LA FACTURA INDICADA NO EXISTE"));
    number_->clear();
    return forms::Leave::stay();
  }
  date_->setDate(doc->date);
  clientNo_->setValue(doc->numcli);
  clientName_->setText(QString::fromStdString(doc->nomcli));
  address_->setText(QString::fromStdString(doc->dircli));
  deliverTo_->setText(QString::fromStdString(doc->entPer));
  phone_->setText(QString::fromStdString(doc->entTel));

  copyLines(number);
  if (!hasLines()) {
    forms::prompter().error(QStringLiteral("LA FACTURA NO TIENE DETALLE"));
    insert_->setEnabled(true);
    save_->setEnabled(false);
  } else {
    const bool v_sigue = common::cargafac(f.detped(), this);
    if (!v_sigue) {
      common::emptyTable(f.detped());
      showLines();
      return forms::Leave::stay();
    }
    save_->setEnabled(hasLines());
  }
  showLines();
  for (QWidget* w : {static_cast<QWidget*>(deliverTo_), static_cast<QWidget*>(phone_),
                     static_cast<QWidget*>(address_)})
    w->setEnabled(true);
  deliverTo_->setFocus(Qt::OtherFocusReason);
  number_->setEnabled(false);
  return forms::Leave::to(deliverTo_);
}

void RegisterPage::copyLines(const std::string& number) {
  Pedent& f = frame();
  xbase::Table& lines = f.table(common::linesTable(number));
  lines.setOrder(model::isOrderNumber(number) ? "ord21" : "devta4");
  common::copyLines(lines, f.table("PRODUCTO"), number, f.detped());
}

void RegisterPage::enterAddress() {
  if (!model::trimBlanks(text(deliverTo_)).empty()) return;
  // Out of the focus event before the box goes up.
  QTimer::singleShot(0, this, [this] {
    forms::prompter().error(QStringLiteral("POR FAVOR INDIQUE A QUIEN SE VA A ENTREGAR EL MATERIAL"));
    deliverTo_->setFocus(Qt::OtherFocusReason);
  });
}

void RegisterPage::deleteLine() {
  xbase::Table& work = frame().detped();
  if (!forms::prompter().ask(QStringLiteral("DESEA ELIMINAR LA LINEA SELECCIONADA"))) return;
  if (rows_->currentRow() >= 0 && !work.eof()) work.markDeleted();
  showLines();
  save_->setEnabled(hasLines());
  insert_->setEnabled(true);
  delete_->setEnabled(false);
  insert_->setFocus(Qt::OtherFocusReason);
}

void RegisterPage::insertLine() {
  delete_->setEnabled(false);
  shell::Session& s = frame().session();
  const std::string vr_numfac = text(number_);
  s.set("vr_numfac", xbase::Value(vr_numfac));
  common::insertar(s, vr_numfac, frame().detped(), this);
  const bool any = hasLines();
  save_->setEnabled(any);
  if (!any) delete_->setEnabled(false);
  showLines();
}

void RegisterPage::save() {
  Pedent& f = frame();
  xbase::Table& work = f.detped();
  if (common::rowCount(work) > 999) {
    forms::prompter().error(kTooManyLines);
    return;
  }
  if (!forms::prompter().ask(QStringLiteral("DESEA GRABAR ESTE PEDIDO"), forms::Answer::No)) return;
  const std::string number = text(number_);
  bool taken = false;
  {
    forms::Notice notice(QStringLiteral("Grabando Pedido..."));
    xbase::Table& pedidos = f.table("PEDIDOS");
    xbase::Table& lines = f.table("DPEDIDOS");
    // Another station may have registered the number since the load: the check
    // and the rows go under one lock, which every registering station takes.
    model::NumberLock lock(pedidos);
    taken = registered(pedidos, number);
    if (!taken) {
      const QDateTime now = forms::Clock::now();
      pedidos.append({{"FACTURA", xbase::Value(number)},
                      {"FECHA", xbase::Value(date_->date())},
                      {"NOMBRE", xbase::Value(text(clientName_))},
                      {"NUMCLI", xbase::Value(clientNo_->value())},
                      {"ENTREGARA", xbase::Value(text(deliverTo_))},
                      {"ENT_TEL", xbase::Value(text(phone_))},
                      {"DIRECCION", xbase::Value(text(address_))},
                      {"FECHASIS", xbase::Value(forms::Clock::todayDate())},
                      {"HORASIS", xbase::Value(now.time().toString(QStringLiteral("HH:mm:ss")).toStdString())}});
      int linea = 0;
      for (work.goTop(); !work.eof(); work.skip()) {
        ++linea;
        const xbase::Value cantid = work.get("CANTID");
        lines.append({{"FACTURA", xbase::Value(number)},
                      {"LINEA", xbase::Value(linea)},
                      {"CODIGO", work.get("CODIGO")},
                      {"DESPROD", work.get("DESCRIP")},
                      {"CANTIDAD", cantid},
                      {"UNIDAD", work.get("UNIDAD")},
                      {"ENTREGADO", xbase::Value(0)},
                      {"PORENTREGA", cantid},
                      {"ENLACE", xbase::Value(model::linkKey(number, linea))},
                      {"BASE", work.get("BASE")},
                      {"ALTO", work.get("ALTO")},
                      {"LARG", work.get("LARG")},
                      {"COSTO", work.get("COSTO")},
                      {"PRECMADE", work.get("PRECMADE")},
                      {"PRECSIN5", work.get("PRECSIN5")},
                      {"FACTOR", work.get("FACTOR")},
                      {"UNIMIN", work.get("UNIMIN")}});
      }
    }
  }
  if (taken) forms::prompter().error(kAlreadyRegistered);
  idle();
}

void RegisterPage::idle() {
  common::emptyTable(frame().detped());
  showLines();
  number_->clear();
  number_->setEnabled(true);
  enterNumber();
  if (isVisible()) number_->setFocus(Qt::OtherFocusReason);
}

void RegisterPage::showLines() {
  frame().detped().goTop();
  grid_->refresh();
  grid_->setCurrentRow(rows_->rowCount() > 0 ? 0 : -1);
}

bool RegisterPage::hasLines() const { return common::rowCount(frame().detped()) > 0; }

PedentPage* makeRegisterPage(Pedent& frame) { return new RegisterPage(frame); }

}  // namespace orders
