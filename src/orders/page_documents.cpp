#include "orders/page_documents.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/prompter.h"
#include "model/numbers.h"
#include "orders/seekent.h"
#include "common/widgets.h"
#include "shell/netok.h"
#include "shell/session.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace orders {
namespace {

using common::displayBox;

using model::rtrim;

std::string text(const xbase::Table& t, const char* field) { return rtrim(t.get(field).str()); }

int64_t cents(double v) { return std::llround(v * 100); }


forms::NumberBox* amountBox(QWidget* parent, const char* name) {
  auto* n = new forms::NumberBox(QStringLiteral("999,999.99"), parent);
  n->setObjectName(QString::fromLatin1(name));
  n->setAlignment(Qt::AlignRight);
  n->setFixedWidth(n->fontMetrics().averageCharWidth() * 14);
  common::displayOnly(n);
  // Disabled while nothing is loaded, yet an amount shown must read plainly.
  QPalette p = n->palette();
  p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
  n->setPalette(p);
  return n;
}

void keepPlaceWhenHidden(QWidget* w) {
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
}

// The check picture beside a document marked received.
QPixmap checkPixmap(int side) {
  QPixmap pm(side, side);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tick;
  tick.moveTo(side * 0.18, side * 0.55);
  tick.lineTo(side * 0.42, side * 0.78);
  tick.lineTo(side * 0.84, side * 0.24);
  p.setPen(QPen(QColor(0x1e, 0x8c, 0x3a), side * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(tick);
  return pm;
}

}  // namespace

QString receiptAmountMessage(double amount) {
  return QStringLiteral("EL VALOR DEL RECIBO (") + QString::number(amount, 'f', 2) +
         QStringLiteral(")  NO COINCIDE CON EL TOTAL DE LA FACTURA");
}

int64_t deliveryNumber(const QString& typed) {
  const std::string s = typed.toStdString();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) n = n * 10 + (s[i] - '0');
  return negative ? -n : n;
}

DocumentsPage::DocumentsPage(Pedent& frame) : PedentPage(frame) {
  build();
  clearPage();
}

QWidget* DocumentsPage::entryField() { return number_; }

void DocumentsPage::build() {
  const int ch = fontMetrics().averageCharWidth();
  auto label = [this](const QString& s, QWidget* buddy) {
    auto* l = new QLabel(s, this);
    l->setBuddy(buddy);
    return l;
  };

  number_ = new forms::TextBox(this);
  number_->setObjectName(QStringLiteral("txtNument"));
  number_->setLimit(8).setSelectOnEntry();
  number_->setFixedWidth(ch * 13);
  number_->setAlignment(Qt::AlignRight);
  search_ = common::button(this, "cmdBuscar", QStringLiteral("\\<Buscar"), QStringLiteral("Buscar Entregas"));
  search_->setMinimumWidth(ch * 10);
  deliveryDate_ = new forms::DateBox(this);
  deliveryDate_->setObjectName(QStringLiteral("txtFechaEnt"));
  deliveryDate_->setFixedWidth(ch * 14);
  common::displayOnly(deliveryDate_);
  receiver_ = displayBox(this, "txtRecibido", 36);

  factura_ = displayBox(this, "txtFactura", 10);
  factura_->setFixedWidth(ch * 13);
  fecha_ = new forms::DateBox(this);
  fecha_->setObjectName(QStringLiteral("txtFecha"));
  fecha_->setFixedWidth(ch * 14);
  common::displayOnly(fecha_);
  clientNo_ = new forms::NumberBox(QStringLiteral("99999999"), this);
  clientNo_->setObjectName(QStringLiteral("txtNumcli"));
  clientNo_->setFixedWidth(ch * 12);
  clientNo_->setAlignment(Qt::AlignRight);
  common::displayOnly(clientNo_);
  clientName_ = displayBox(this, "txtNomcli", 40);
  deliverTo_ = displayBox(this, "txtEntregara", 40);
  address_ = displayBox(this, "txtDireccion", 40);
  total_ = amountBox(this, "txtMonto");

  auto diffMark = [this](const char* name) {
    auto* l = new QLabel(QStringLiteral("≠"), this);
    l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold; font-size: 16pt;"));
    l->setToolTip(QStringLiteral("El valor del recibo no coincide con el total de la factura"));
    keepPlaceWhenHidden(l);
    return l;
  };
  totalDiff_ = diffMark("lblDifMonto");
  amountDiff_ = diffMark("lblDifValor");

  // The delivery.
  auto* delivery = new QGroupBox(QStringLiteral("Entrega"), this);
  auto* e = new QGridLayout(delivery);
  e->setHorizontalSpacing(8);
  e->setVerticalSpacing(8);
  e->addWidget(label(QStringLiteral("No. Entrega"), number_), 0, 0);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(number_);
  numberRow->addWidget(search_);
  numberRow->addSpacing(24);
  numberRow->addWidget(label(QStringLiteral("Fech-Entrega"), deliveryDate_));
  numberRow->addWidget(deliveryDate_);
  numberRow->addSpacing(24);
  numberRow->addWidget(label(QStringLiteral("Recibido por"), receiver_));
  numberRow->addWidget(receiver_, 1);
  e->addLayout(numberRow, 0, 1);
  e->setColumnStretch(1, 1);
  e->setColumnMinimumWidth(0, ch * 12);

  // The pending order and its invoice.
  auto* order = new QGroupBox(QStringLiteral("Pedido"), this);
  auto* o = new QGridLayout(order);
  o->setHorizontalSpacing(8);
  o->setVerticalSpacing(8);
  o->addWidget(label(QStringLiteral("Factura"), factura_), 0, 0);
  auto* facturaRow = new QHBoxLayout;
  facturaRow->addWidget(factura_);
  facturaRow->addSpacing(24);
  facturaRow->addWidget(label(QStringLiteral("Fecha"), fecha_));
  facturaRow->addWidget(fecha_);
  facturaRow->addStretch(1);
  facturaRow->addWidget(label(QStringLiteral("Monto"), total_));
  facturaRow->addWidget(total_);
  facturaRow->addWidget(totalDiff_);
  o->addLayout(facturaRow, 0, 1);
  o->addWidget(label(QStringLiteral("Cliente"), clientNo_), 1, 0);
  auto* clientRow = new QHBoxLayout;
  clientRow->addWidget(clientNo_);
  clientRow->addWidget(clientName_, 1);
  o->addLayout(clientRow, 1, 1);
  o->addWidget(label(QStringLiteral("Entregar a"), deliverTo_), 2, 0);
  o->addWidget(deliverTo_, 2, 1);
  o->addWidget(label(QStringLiteral("Dirección"), address_), 3, 0);
  o->addWidget(address_, 3, 1);
  o->setColumnStretch(1, 1);
  o->setColumnMinimumWidth(0, ch * 12);

  // The documents: what went out, what came back.
  const QString names[] = {QStringLiteral("ORIGINAL"), QStringLiteral("COPIA - 1"), QStringLiteral("COPIA - 2")};
  const char* sentNames[] = {"lblEnvOriginal", "lblEnvCopia1", "lblEnvCopia2"};
  const char* toggleNames[] = {"cmdRecOriginal", "cmdRecCopia1", "cmdRecCopia2"};
  const char* pictureNames[] = {"imgOriginal", "imgCopia1", "imgCopia2"};
  const int markWidth = ch * 16;
  const int side = fontMetrics().height() + 8;
  const int markHeight = fontMetrics().height() * 2 + 4;
  const QPixmap tick = checkPixmap(side);
  for (int i = 0; i < 3; ++i) {
    auto* sent = new QLabel(names[i], this);
    sent->setObjectName(QString::fromLatin1(sentNames[i]));
    sent->setAlignment(Qt::AlignCenter);
    sent->setFixedSize(markWidth, markHeight);
    sent->setStyleSheet(QStringLiteral(
        "QLabel { border: 1px solid #8fa3c0; border-radius: 3px; background: #eef3fa; padding: 3px; }"));
    keepPlaceWhenHidden(sent);
    sentMark_[size_t(i)] = sent;
    auto* toggle = common::button(this, toggleNames[i], names[i], QStringLiteral("Marcar como recibido"));
    toggle->setFixedSize(markWidth, markHeight);
    keepPlaceWhenHidden(toggle);
    receivedToggle_[size_t(i)] = toggle;
    auto* pic = new QLabel(this);
    pic->setObjectName(QString::fromLatin1(pictureNames[i]));
    pic->setPixmap(tick);
    pic->setFixedSize(side, side);
    keepPlaceWhenHidden(pic);
    checkPicture_[size_t(i)] = pic;
  }
  all_ = new forms::CheckBox(QStringLiteral("TODOS"), this);
  all_->setObjectName(QStringLiteral("chkTodos"));

  receipt_ = new forms::TextBox(this);
  receipt_->setObjectName(QStringLiteral("txtNumrecibo"));
  receipt_->setLimit(8).setSelectOnEntry();
  receipt_->setFixedWidth(ch * 13);
  amount_ = amountBox(this, "txtValor");
  remark_ = new forms::TextBox(this);
  remark_->setObjectName(QStringLiteral("txtObserva"));
  remark_->setLimit(30).setCapitals().setSelectOnEntry();
  remark_->setMinimumWidth(ch * 34);

  auto* docs = new QGroupBox(QStringLiteral("Documetos"), this);
  auto* d = new QHBoxLayout(docs);
  d->setSpacing(24);
  auto* marks = new QGridLayout;
  marks->setHorizontalSpacing(12);
  marks->setVerticalSpacing(10);
  auto* sentHead = new QLabel(QStringLiteral("Documentos Enviados"), this);
  auto* recvHead = new QLabel(QStringLiteral("Documentos Recibidos"), this);
  for (QLabel* h : {sentHead, recvHead}) h->setStyleSheet(QStringLiteral("font-weight: bold;"));
  marks->addWidget(sentHead, 0, 0);
  marks->addWidget(recvHead, 0, 1, 1, 2);
  for (int i = 0; i < 3; ++i) {
    marks->addWidget(sentMark_[size_t(i)], i + 1, 0);
    marks->addWidget(receivedToggle_[size_t(i)], i + 1, 1);
    marks->addWidget(checkPicture_[size_t(i)], i + 1, 2);
  }
  marks->addWidget(all_, 4, 1);
  marks->setRowStretch(5, 1);
  d->addLayout(marks);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  d->addWidget(line);

  auto* r = new QGridLayout;
  r->setHorizontalSpacing(8);
  r->setVerticalSpacing(8);
  r->addWidget(label(QStringLiteral("No. DE RECIBO"), receipt_), 0, 0);
  r->addWidget(receipt_, 0, 1);
  r->addWidget(label(QStringLiteral(" VALOR"), amount_), 1, 0);
  auto* amountRow = new QHBoxLayout;
  amountRow->addWidget(amount_);
  amountRow->addWidget(amountDiff_);
  amountRow->addStretch(1);
  r->addLayout(amountRow, 1, 1);
  r->addWidget(label(QStringLiteral("Observación"), remark_), 2, 0);
  r->addWidget(remark_, 2, 1);
  r->setColumnStretch(1, 1);
  r->setRowStretch(3, 1);
  d->addLayout(r, 1);

  save_ = common::button(this, "cmdGrabar", QStringLiteral("\\<Grabar"), QStringLiteral("Registrar Entrega"));
  undo_ = common::button(this, "cmdDeshacer", QStringLiteral("\\<Deshacer"), QStringLiteral("Seleccionar Otra Factura"));
  quit_ = common::button(this, "cmdSalir", QStringLiteral("\\<Salir"), QStringLiteral("Salir"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(undo_);
  buttons->addWidget(save_);
  buttons->addSpacing(16);
  buttons->addWidget(quit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);
  layout->addWidget(delivery);
  layout->addWidget(order);
  layout->addWidget(docs);
  layout->addStretch(1);
  layout->addLayout(buttons);

  setTabOrder(number_, search_);
  setTabOrder(search_, receivedToggle_[Original]);
  setTabOrder(receivedToggle_[Original], receivedToggle_[Copy1]);
  setTabOrder(receivedToggle_[Copy1], receivedToggle_[Copy2]);
  setTabOrder(receivedToggle_[Copy2], all_);
  setTabOrder(all_, receipt_);
  setTabOrder(receipt_, remark_);
  setTabOrder(remark_, save_);
  setTabOrder(save_, undo_);
  setTabOrder(undo_, quit_);

  number_->onEnter([this] { clearPage(); });
  number_->onLeave([this] { return leaveNumber(); });
  receipt_->onEnter([this] { enterReceipt(); });
  receipt_->onLeave([this] { return leaveReceipt(); });
  remark_->onEnter([this] { save_->setEnabled(true); });
  for (int i = 0; i < 3; ++i) receivedToggle_[size_t(i)]->onClick([this, i] { toggle(Doc(i)); });
  forms::onClick(all_, [this] { setAll(all_->isChecked()); });
  search_->onClick([this] { search(); });
  save_->onClick([this] { record(); });
  undo_->onClick([this] { undo(); });
  quit_->onClick([this] { this->frame().exit(); });
}

void DocumentsPage::clearHeader() {
  factura_->clear();
  fecha_->setDate(xbase::Date{});
  clientNo_->setValue(0);
  clientName_->clear();
  deliverTo_->clear();
  address_->clear();
}

void DocumentsPage::clearPage() {
  nument_ = 0;
  recno_ = 0;
  sent_ = {};
  received_ = {};
  deliveryDate_->setDate(xbase::Date{});
  receiver_->clear();
  receipt_->clear();
  amount_->setValue(0);
  remark_->clear();
  clearHeader();
  total_->setValue(0);
  for (size_t i = 0; i < 3; ++i) {
    sentMark_[i]->hide();
    receivedToggle_[i]->hide();
    checkPicture_[i]->hide();
  }
  totalDiff_->hide();
  amountDiff_->hide();
  all_->setChecked(false);
  for (QWidget* w : {static_cast<QWidget*>(all_), static_cast<QWidget*>(receipt_),
                     static_cast<QWidget*>(amount_), static_cast<QWidget*>(remark_),
                     static_cast<QWidget*>(save_)})
    w->setEnabled(false);
}

bool DocumentsPage::leavesWithoutCheck(QWidget* to) const {
  // Back in "No. Entrega" the page is given up.
  if (to == number_ || to == search_ || to == undo_ || to == quit_ || to == save_ || to == all_) return true;
  for (forms::Button* b : receivedToggle_)
    if (to == b) return true;
  return false;
}

forms::Leave DocumentsPage::leaveNumber() {
  QWidget* to = QApplication::focusWidget();
  if (to == search_ || to == undo_ || to == quit_) return forms::Leave::proceed();
  return load(deliveryNumber(number_->text()));
}

forms::Leave DocumentsPage::load(int64_t nument) {
  Pedent& f = frame();
  xbase::Table& mentrega = f.table("MENTREGA");
  mentrega.setOrder("MENT1");
  if (!mentrega.seek(xbase::Value(nument), xbase::SeekMode::Exact)) {
    forms::prompter().error(kNoSuchDelivery);
    return forms::Leave::stay();
  }
  if (!mentrega.get("F_RECIBIDO").isEmpty()) {
    forms::prompter().error(kAlreadyRecorded);
    return forms::Leave::stay();
  }
  const uint32_t recno = mentrega.recno();
  const std::array<bool, 3> sent = {mentrega.get("E_ORIGINAL").num() == 1, mentrega.get("E_COPIA1").num() == 1,
                                    mentrega.get("E_COPIA2").num() == 1};
  deliveryDate_->setDate(mentrega.get("FECHA").date());
  receiver_->setText(QString::fromStdString(text(mentrega, "RECIBIDO")));
  const std::string numfac = text(mentrega, "NUMFAC");

  // The invoice total: the invoice, else the order of that number, else 0.
  double total = 0;
  xbase::Table& ventas = f.table("VENTAS");
  ventas.setOrder("venta1");
  if (ventas.seek(xbase::Value(numfac), xbase::SeekMode::Exact)) {
    total = ventas.get("TOTAL").num();
  } else {
    xbase::Table& orden1 = f.table("ORDEN1");
    orden1.setOrder("ord11");
    if (orden1.seek(xbase::Value(numfac), xbase::SeekMode::Exact)) total = orden1.get("TOTAL").num();
  }
  total_->setValue(total);

  xbase::Table& pedidos = f.table("PEDIDOS");
  pedidos.setOrder("pfactura");
  if (!pedidos.seek(xbase::Value(numfac), xbase::SeekMode::Exact)) {
    clearHeader();
    forms::prompter().error(kOrderMissing + QString::fromStdString(numfac));
    return forms::Leave::stay();
  }
  factura_->setText(QString::fromStdString(text(pedidos, "FACTURA")));
  fecha_->setDate(pedidos.get("FECHA").date());
  clientNo_->setValue(pedidos.get("NUMCLI").num());
  clientName_->setText(QString::fromStdString(text(pedidos, "NOMBRE")));
  deliverTo_->setText(QString::fromStdString(text(pedidos, "ENTREGARA")));
  address_->setText(QString::fromStdString(text(pedidos, "DIRECCION")));

  nument_ = nument;
  recno_ = recno;
  sent_ = sent;
  received_ = {};
  for (size_t i = 0; i < 3; ++i) {
    sentMark_[i]->setVisible(sent_[i]);
    receivedToggle_[i]->setVisible(sent_[i]);
    checkPicture_[i]->hide();
  }
  receipt_->setEnabled(sent_[Original]);
  if (!sent_[Original]) remark_->setEnabled(true);
  all_->setEnabled(sent_[Original] && sent_[Copy1] && sent_[Copy2]);

  // On to the first document that went out, else to the remark.
  for (size_t i = 0; i < 3; ++i)
    if (sent_[i]) return forms::Leave::to(receivedToggle_[i]);
  return forms::Leave::to(remark_);
}

void DocumentsPage::showReceived() {
  for (size_t i = 0; i < 3; ++i) checkPicture_[i]->setVisible(sent_[i] && received_[i]);
  const QSignalBlocker block(all_);
  all_->setChecked(received_[Original] && received_[Copy1] && received_[Copy2]);
}

void DocumentsPage::toggle(Doc d) {
  if (nument_ == 0 || !sent_[size_t(d)]) return;
  received_[size_t(d)] = !received_[size_t(d)];
  showReceived();
  if (d == Original) {
    receipt_->clear();
    amount_->setValue(0);
    if (received_[Original]) {
      receipt_->setEnabled(false);
      remark_->setEnabled(true);
      remark_->setFocus(Qt::OtherFocusReason);
    } else {
      receipt_->setEnabled(true);
      receipt_->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  if (receiptPending()) {
    receipt_->setFocus(Qt::OtherFocusReason);
  } else {
    remark_->setEnabled(true);
    remark_->setFocus(Qt::OtherFocusReason);
  }
}

void DocumentsPage::setAll(bool received) {
  if (nument_ == 0 || !(sent_[Original] && sent_[Copy1] && sent_[Copy2])) return;
  received_ = {received, received, received};
  showReceived();
  // The original's mark decides the receipt box, as its own toggle does.
  receipt_->clear();
  amount_->setValue(0);
  receipt_->setEnabled(!received);
  if (received) {
    remark_->setEnabled(true);
    remark_->setFocus(Qt::OtherFocusReason);
  } else {
    receipt_->setFocus(Qt::OtherFocusReason);
  }
}

void DocumentsPage::enterReceipt() {
  save_->setEnabled(true);
  if (sent_[Original] && received_[Original]) {
    remark_->setEnabled(true);
    remark_->setFocus(Qt::OtherFocusReason);
  }
}

forms::Leave DocumentsPage::leaveReceipt() {
  if (leavesWithoutCheck(QApplication::focusWidget())) return forms::Leave::proceed();
  if (!checkReceipt()) {
    receipt_->clear();
    return forms::Leave::stay();
  }
  remark_->setEnabled(true);
  return forms::Leave::to(remark_);
}

bool DocumentsPage::checkReceipt() {
  if (!receiptPending()) {
    receipt_->clear();
    return true;
  }
  const std::string typed = receipt_->text().toStdString();
  if (model::trimBlanks(typed).empty()) {
    forms::prompter().error(kReceiptNeeded);
    return false;
  }
  // Cutting a longer number would check some other receipt.
  const std::string numrecibo = model::normalizeReceiptNumber(typed);
  if (numrecibo.size() > 8) {
    forms::prompter().error(kReceiptTooLong);
    return false;
  }
  receipt_->setText(QString::fromStdString(numrecibo));

  bool found = false;
  double credito = 0;
  double numcli = 0;
  {
    const auto histocxc = xbase::Table::open(
        xbase::Workspace::findFile(xbase::Workspace::localPath(frame().session().datapath_), "HISTOCXC"));
    histocxc->setOrder("hcxc2");
    for (bool at = histocxc->seek(xbase::Value(numrecibo), xbase::SeekMode::Exact); at && !histocxc->eof();
         histocxc->skip()) {
      if (text(*histocxc, "NUMDOC") != numrecibo) break;
      if (histocxc->get("CODTRA").num() != 2) continue;
      found = true;
      credito = histocxc->get("CREDITO").num();
      numcli = histocxc->get("NUMCLI").num();
      break;
    }
  }
  if (!found || credito == 0) {
    forms::prompter().error(kReceiptNotFound);
    receipt_->clear();
    return false;
  }
  amount_->setValue(credito);
  if (numcli != clientNo_->value()) {
    forms::prompter().error(kReceiptOtherClient);
    return false;
  }
  if (cents(credito) != cents(total_->value())) {
    totalDiff_->show();
    amountDiff_->show();
    forms::prompter().error(receiptAmountMessage(credito));
    totalDiff_->hide();
    amountDiff_->hide();
    return false;
  }
  return true;
}

void DocumentsPage::record() {
  if (nument_ == 0) return;
  if (!checkReceipt()) {
    receipt_->clear();
    if (sent_[Original]) {
      receipt_->setFocus(Qt::OtherFocusReason);
    } else {
      remark_->setEnabled(true);
      remark_->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  if (!forms::prompter().ask(kConfirmRecording)) return;

  const std::string numrecibo = receiptPending() ? receipt_->text().toStdString() : std::string();
  bool recordedElsewhere = false;
  {
    xbase::Table& mentrega = frame().table("MENTREGA");
    mentrega.go(recno_);
    shell::netok(mentrega);
    struct Unlock {
      xbase::Table& t;
      uint32_t r;
      ~Unlock() { t.unlock(r); }
    } unlock{mentrega, recno_};
    // Another station may have recorded the documents since the load.
    mentrega.refresh();
    recordedElsewhere = !mentrega.get("F_RECIBIDO").isEmpty();
    if (!recordedElsewhere)
      mentrega.replace({{"R_ORIGINAL", xbase::Value(received_[Original] ? 1 : 0)},
                        {"R_COPIA1", xbase::Value(received_[Copy1] ? 1 : 0)},
                        {"R_COPIA2", xbase::Value(received_[Copy2] ? 1 : 0)},
                        {"NUMRECIBO", xbase::Value(numrecibo)},
                        {"F_RECIBIDO", xbase::Value(xbase::now())},
                        {"USER_DOC", xbase::Value(frame().session().usuario)},
                        {"OBSERVA", xbase::Value(remark_->text().toStdString())}});
  }
  if (recordedElsewhere) forms::prompter().error(kAlreadyRecorded);
  clearPage();
  number_->setFocus(Qt::OtherFocusReason);
}

void DocumentsPage::undo() {
  frame().setRegisterEnabled(true);
  number_->clear();
  number_->setEnabled(true);
  clearPage();
  number_->setFocus(Qt::OtherFocusReason);
}

void DocumentsPage::search() {
  shell::Session& s = frame().session();
  s.set("vg_nument", xbase::Value(0));
  const int64_t vg_nument = seekent(s, this);
  clearPage();
  number_->setText(QString::number(vg_nument));
  number_->setFocus(Qt::OtherFocusReason);
  // The Enter that loads the delivery as on leaving the box.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(number_, &enter);
}

PedentPage* makeDocumentsPage(Pedent& frame) { return new DocumentsPage(frame); }

}  // namespace orders
