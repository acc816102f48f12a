#include "shipping/schedule_windows.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/widgets.h"
#include "forms/clock.h"
#include "forms/focus.h"
#include "forms/prompter.h"
#include "model/numbers.h"
#include "shell/session.h"
#include "shipping/ui.h"

namespace shipping {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A box wide enough for that many characters of ordinary text.
void widthFor(QWidget* w, int chars) { w->setFixedWidth(w->fontMetrics().averageCharWidth() * chars + 16); }

const QString kConfirmed = QStringLiteral("CONFIRMACION");

}  // namespace

// ---------------------------------------------------------------- picker

OrderPicker::OrderPicker(xbase::Workspace& ws, QWidget* parent)
    : forms::Window(QStringLiteral("CONSULTA DE FACTURAS DE ENVIOS"), {}, parent), engine_(ws) {
  ws.use("PEDIDOS");
  setObjectName(QStringLiteral("formfacenvio2"));

  from_ = dateBox(QStringLiteral("desde"));
  to_ = dateBox(QStringLiteral("hasta"));
  search_ = pictureButton(Picture::Search, QStringLiteral("Buscar"));
  search_->setObjectName(QStringLiteral("buscar"));
  list_ = readOnlyList(QStringLiteral("lista"), {{QStringLiteral("FECHA"), "fecha", 86},
                                                 {QStringLiteral("#FACTURA"), "factura", 80},
                                                 {QStringLiteral("#CLI"), "numcli", 70},
                                                 {QStringLiteral("CLIENTE"), "nombre", 230},
                                                 {QStringLiteral("DIRECCION"), "direccion", 250},
                                                 {QStringLiteral("ENTREGA"), "entrega", 70}});
  list_->setMinimumSize(820, 260);
  choose_ = button(QStringLiteral("Seleccionar"));
  exit_ = button(QStringLiteral("Salir"));
  list_->setEnterButton(choose_);

  auto* period = new QGroupBox(QStringLiteral("Período"));
  auto* pl = new QHBoxLayout(period);
  pl->addWidget(common::fieldLabel(QStringLiteral("Desde"), from_));
  pl->addWidget(from_);
  pl->addSpacing(12);
  pl->addWidget(common::fieldLabel(QStringLiteral("Hasta"), to_));
  pl->addWidget(to_);
  auto* top = new QHBoxLayout;
  top->addWidget(period);
  top->addWidget(search_, 0, Qt::AlignBottom);
  top->addStretch();

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Consultar Facturas Procesadas en Caja para Enviar")));
  root->addLayout(top);
  root->addWidget(list_, 1);
  root->addLayout(buttonRow({choose_, exit_}));

  setTabOrder(from_, to_);
  setTabOrder(to_, search_);
  setTabOrder(search_, list_);
  setTabOrder(list_, choose_);
  setTabOrder(choose_, exit_);

  chooseOnEntry(list_, this, &reloading_, [this](int row) { pick(row); });
  search_->onClick([this] { search(); });
  choose_->onClick([this] {
    if (facsel_.isEmpty()) {
      forms::prompter().error(
          QStringLiteral("DEBE SELECCIONAR UNA FACTURA PARA REALIZAR LA OPERACION...POR FAVOR VERIFIQUE"));
      list_->setFocus(Qt::OtherFocusReason);
      return;
    }
    finish(Accepted);
  });
  exit_->onClick([this] {
    facsel_.clear();
    finish(Rejected);
  });

  list_->setSource(&rows_);
  from_->setFocus();
}

OrderPicker::~OrderPicker() { list_->setSource(nullptr); }

void OrderPicker::search() {
  if (from_->date().empty() || to_->date().empty()) {
    forms::prompter().error(
        QStringLiteral("DEBE INDICAR LA FECHA COMPLETA PARA INICIAR LA BUSQUEDA...POR FAVOR VERIFIQUE"));
    from_->setFocus(Qt::OtherFocusReason);
    return;
  }
  fillRows(rows_, ordersToShip(engine_, from_->date(), to_->date()));
  reloading_ = true;
  list_->refresh();
  reloading_ = false;
  if (rows_.rowCount() == 0)
    forms::prompter().error(QStringLiteral("NO SE ENCONTRARON REGISTROS PARA LA FECHA INDICADA"));
}

void OrderPicker::pick(int row) {
  if (row < 0 || row >= rows_.rowCount()) {
    facsel_.clear();
    return;
  }
  facsel_ = q(std::string(model::trimBlanks(rows_.value(row, "factura").str())));
}

// -------------------------------------------------------------- schedule

ScheduleWindow::ScheduleWindow(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("REGISTRO DE DOCUMENTOS DE ENVIOS"), {}, parent), s_(s), engine_(s.tables) {
  setObjectName(QStringLiteral("formsalfac"));
  // The driver list is read afresh each time the window opens.
  s.tables.close("CHOFER");
  s.tables.use("CHOFER");

  date_ = dateBox(QStringLiteral("fecha"));
  invoice_ = new forms::TextBox;
  invoice_->setObjectName(QStringLiteral("factura"));
  invoice_->setCapitals().setLimit(8);
  invoice_->setFixedWidth(date_->width());
  invoiceDate_ = new forms::DateBox;
  invoiceDate_->setObjectName(QStringLiteral("fechafactura"));
  invoiceDate_->setReadOnly(true);
  invoiceDate_->setFocusPolicy(Qt::NoFocus);
  invoiceDate_->setFixedWidth(date_->width());
  clientNumber_ = shownBox(QStringLiteral("numcli"), 8);
  clientName_ = shownBox(QStringLiteral("nomcli"), 8);
  widthFor(clientName_, 40);
  address_ = new forms::TextBox;
  address_->setObjectName(QStringLiteral("direccion"));
  address_->setCapitals().setLimit(50);
  widthFor(address_, 50);
  phone_ = new forms::TextBox;
  phone_->setObjectName(QStringLiteral("telefono"));
  phone_->setLimit(50);
  widthFor(phone_, 50);
  condition_ = shownBox(QStringLiteral("condicion"), 8);
  remark_ = shownBox(QStringLiteral("observacion"), 8);
  remark_->setLimit(50);
  widthFor(remark_, 50);
  driver_ = new forms::Picker;
  driver_->setObjectName(QStringLiteral("conductor"));
  driver_->setMinimumContentsLength(30);
  driver_->fill(catalogueEntries(engine_, "chofer"), forms::Picker::Start::None);
  sent_ = choices(QStringLiteral("enviada"), {"N", "S"}, forms::Picker::Start::None);
  sent_->setMinimumContentsLength(3);
  pick_ = button(QStringLiteral("Ver Facturas para Enviar"));
  save_ = button(QStringLiteral("Grabar"));
  undo_ = button(QStringLiteral("Deshacer"));
  exit_ = button(QStringLiteral("Salir"));

  auto* invoiceBox = new QGroupBox(QStringLiteral("Factura"));
  auto* g = new QGridLayout(invoiceBox);
  g->addWidget(common::fieldLabel(QStringLiteral("No. Factura"), invoice_), 0, 0);
  auto* numberLine = new QHBoxLayout;
  numberLine->addWidget(invoice_);
  numberLine->addSpacing(16);
  numberLine->addWidget(common::fieldLabel(QStringLiteral("Fecha-Factura"), invoiceDate_));
  numberLine->addWidget(invoiceDate_);
  numberLine->addStretch();
  g->addLayout(numberLine, 0, 1);
  g->addWidget(common::fieldLabel(QStringLiteral("Cliente"), clientNumber_), 1, 0);
  auto* clientLine = new QHBoxLayout;
  clientLine->addWidget(clientNumber_);
  clientLine->addWidget(clientName_);
  clientLine->addStretch();
  g->addLayout(clientLine, 1, 1);
  g->addWidget(common::fieldLabel(QStringLiteral("Dirección:"), address_), 2, 0);
  g->addWidget(address_, 2, 1, Qt::AlignLeft);
  g->addWidget(common::fieldLabel(QStringLiteral("Tel."), phone_), 3, 0);
  g->addWidget(phone_, 3, 1, Qt::AlignLeft);
  g->addWidget(common::fieldLabel(QStringLiteral("Condición"), condition_), 4, 0);
  g->addWidget(condition_, 4, 1, Qt::AlignLeft);
  g->addWidget(common::fieldLabel(QStringLiteral("Observación"), remark_), 5, 0);
  g->addWidget(remark_, 5, 1, Qt::AlignLeft);

  auto* sendBox = new QGroupBox(QStringLiteral("Envío"));
  auto* sg = new QGridLayout(sendBox);
  sg->addWidget(common::fieldLabel(QStringLiteral("Conductor"), driver_), 0, 0);
  sg->addWidget(driver_, 0, 1);
  sg->addWidget(common::fieldLabel(QStringLiteral("Enviada"), sent_), 0, 2);
  sg->addWidget(sent_, 0, 3);
  sg->setColumnStretch(4, 1);

  auto* dateLine = new QHBoxLayout;
  dateLine->addWidget(common::fieldLabel(QStringLiteral("Fecha"), date_));
  dateLine->addWidget(date_);
  dateLine->addStretch();
  dateLine->addWidget(pick_);

  auto* left = new QVBoxLayout;
  left->addLayout(dateLine);
  left->addWidget(invoiceBox);
  left->addWidget(sendBox);
  left->addStretch();
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addWidget(common::calendarPicture(), 0, Qt::AlignTop);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("PROGRAMACIÓN DE ENVIO DE FACTURAS")));
  root->addLayout(body);
  root->addLayout(buttonRow({save_, undo_, exit_}));

  setTabOrder(date_, invoice_);
  setTabOrder(invoice_, address_);
  setTabOrder(address_, phone_);
  setTabOrder(phone_, driver_);
  setTabOrder(driver_, sent_);
  setTabOrder(sent_, save_);
  setTabOrder(save_, undo_);
  setTabOrder(undo_, pick_);
  setTabOrder(pick_, exit_);

  invoice_->onEnter([this] { enterInvoice(); });
  invoice_->onLeave([this] {
    // Going to the picker or out of the window is no request for a look-up.
    QWidget* to = QApplication::focusWidget();
    if (to == exit_ || to == pick_) return forms::Leave::proceed();
    if (!lookUp()) return forms::Leave::stay();
    // By Tab or Enter the address comes next; a click has chosen its own place.
    return to == invoice_ ? forms::Leave::to(address_) : forms::Leave::proceed();
  });
  pick_->onClick([this] { pickOrder(); });
  save_->onClick([this] { save(); });
  undo_->onClick([this] { undo(); });
  exit_->onClick([this] { finish(Accepted); });

  enterInvoice();
  invoice_->setFocus();
}

void ScheduleWindow::enterInvoice() {
  shown_ = false;
  doc_ = SalesDocument{};
  for (forms::TextBox* t : {clientNumber_, clientName_, address_, phone_, condition_, remark_}) t->clear();
  invoiceDate_->setDate(xbase::Date{});
  address_->setEnabled(false);
  phone_->setEnabled(false);
  driver_->setCurrentIndex(-1);
  sent_->setCurrentIndex(-1);
  save_->setEnabled(false);
  undo_->setEnabled(false);
}

void ScheduleWindow::show(const SalesDocument& d) {
  doc_ = d;
  invoiceDate_->setDate(d.fechfac);
  clientNumber_->setText(d.numcli ? q(model::counterText(d.numcli)) : QString());
  clientName_->setText(q(d.nomcli));
  address_->setText(q(d.dircli).left(50));
  remark_->setText(q(d.obsgen));
  condition_->setText(d.condic == 1 ? QStringLiteral("CONTADO") : QStringLiteral("CREDITO"));
  address_->setEnabled(true);
  invoice_->setEnabled(false);
  save_->setEnabled(true);
  undo_->setEnabled(true);
  shown_ = true;
}

bool ScheduleWindow::lookUp() {
  const std::string number = model::normalizeDocumentNumber(invoice_->text().toStdString());
  invoice_->setText(q(number));
  std::optional<SalesDocument> d = findSalesDocument(s_.tables, number);
  if (!d) {
    forms::prompter().error(QStringLiteral("LA FACTURA INDICADA NO EXISTE"));
    invoice_->clear();
    return false;
  }
  show(*d);
  return true;
}

void ScheduleWindow::openInvoice() {
  invoice_->setEnabled(true);
  invoice_->setFocus(Qt::OtherFocusReason);
  // The focus may not come while the window is inactive: the data go all the same.
  enterInvoice();
}

void ScheduleWindow::undo() { openInvoice(); }

void ScheduleWindow::pickOrder() {
  QString facsel;
  {
    OrderPicker picker(s_.tables, this);
    forms::dialogs().run(picker);
    facsel = picker.facsel();
  }
  if (facsel.isEmpty()) {
    if (invoice_->isEnabled()) invoice_->setFocus(Qt::OtherFocusReason);
    return;
  }
  openInvoice();
  invoice_->setText(facsel);
  if (lookUp()) address_->setFocus(Qt::OtherFocusReason);
}

void ScheduleWindow::save() {
  auto& p = forms::prompter();
  const xbase::Date fecha = date_->date();
  const std::string number = invoice_->text().trimmed().toStdString();
  s_.tables.close("FACENVIO");
  xbase::Table& facenvio = s_.tables.use("FACENVIO");

  const Duplicate dup = findDuplicate(facenvio, fecha, number);
  const QString unsent = QStringLiteral(
      "EL NUMERO DE FACTURA INDICADA YA ESTA REGISTRADA PARA LA FECHA INDICADA Y TODAVIA NO HA SIDO MARCADA COMO "
      "ENVIADA...");
  if (dup == Duplicate::Unsent) {
    p.error(unsent);
    return;
  }
  if (dup == Duplicate::Sent)
    p.inform(QStringLiteral("EL NUMERO DE FACTURA INDICADA YA ESTA REGISTRADA PARA LA FECHA INDICADA Y HA SIDO ENVIADA."),
             QStringLiteral("INFORMACION"));

  NewEntry e;
  e.fecha = fecha;
  e.doc = doc_;
  e.doc.numfac = number;
  e.doc.condic = condition_->text() == QStringLiteral("CONTADO") ? 1 : 2;
  e.doc.dircli = address_->text().trimmed().toStdString();
  e.sent = sent_->code().type() == xbase::Type::Character && sent_->code().str() == "S";
  e.h_sal = e.sent ? common::tripTime().toStdString() : std::string();
  e.usuario = s_.usuario;

  if (fecha.empty()) {
    p.error(QStringLiteral("DEBE INDICAR LA FECHA DEL ENVIO...POR FAVOR VERIFIQUE"));
    return;
  }
  if (number.empty()) {
    p.error(QStringLiteral("DEBE INDICAR UN NUMERO DE FACTURA...POR FAVOR VERIFIQUE"));
    return;
  }
  if (clientName_->text().trimmed().isEmpty()) {
    p.error(QStringLiteral(
        "NO SE HA INDICADO UN NOMBRE DE CLIENTE...VUELVA A INGRESAR EL NUMERO DE FACTURA PARA BUSCAR SUS DATOS"));
    return;
  }
  if (driver_->currentIndex() < 0) {
    p.error(QStringLiteral("DEBE INDICAR EL CONDUCTOR AL CUAL SE ENTREGA LOS DOCUMENTOS"));
    return;
  }
  if (sent_->currentIndex() < 0) {
    p.error(QStringLiteral("DEBE INDICAR SI LA FACTURA FUE ENVIADA"));
    return;
  }
  e.codchof = static_cast<int64_t>(driver_->code().num());
  if (!p.ask(QStringLiteral("¿DESEA GRABAR LA SALIDA DE DOCUMENTOS DE ENVIO?..."))) return;

  // Another station may have stored the same entry while the question was up.
  const bool stored = insertEntry(facenvio, e);
  s_.tables.close("FACENVIO");
  if (!stored) {
    p.error(unsent);
    return;
  }
  p.inform(QStringLiteral("LA FACTURA FUE REGISTRADA SATISFACTORIAMENTE"), kConfirmed);
  openInvoice();
}

}  // namespace shipping
