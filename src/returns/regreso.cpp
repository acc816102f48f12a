#include "returns/regreso.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "model/numbering.h"
#include "model/numbers.h"
#include "common/widgets.h"
#include "returns/transfe3.h"
#include "shell/session.h"
#include "xbase/table.h"

namespace returns {
namespace {

using common::text;

const char* const kTables[] = {"PEDIDOS", "DPEDIDOS", "ENTREGAS", "NUMEROS", "MENTREGA", "ENTREGA2"};

forms::WindowOptions maximised() {
  forms::WindowOptions o;
  o.placement = forms::WindowOptions::Placement::Maximised;
  return o;
}

std::string field(const xbase::Table& t, const char* f) { return rtrim(t.get(f).str()); }

}  // namespace

Regreso::Regreso(shell::Session& s, Mode mode, QWidget* parent)
    : forms::Window(mode == Mode::Direct ? QStringLiteral("Regreso de Productos")
                                         : QStringLiteral("Solicitud de Regreso"),
                    maximised(), parent),
      s_(s),
      mode_(mode) {
  setObjectName(mode == Mode::Direct ? QStringLiteral("regreso") : QStringLiteral("regreso2"));
  for (const char* t : {"ENTREGAS", "NUMEROS"}) s_.tables.use(t);
  if (mode_ == Mode::Request) s_.tables.use("ENTREGA2");
  s_.tables.use("PEDIDOS").setOrder("pfactura");
  s_.tables.use("DPEDIDOS").setOrder("dpfactura");

  const int ch = fontMetrics().averageCharWidth();
  number_ = common::textBox(this, "txtFactura", 8, 10);
  number_->setMaximumWidth(ch * 12);
  const ReturnParts parts = makeReturnParts(this, true, QStringLiteral("Asignar cero(\\<0) a todos"));
  date_ = parts.date;
  client_ = parts.client;
  deliverTo_ = parts.deliverTo;
  address_ = parts.address;
  delivery_ = parts.delivery;
  choose_ = common::button(this, "cmdEscojer", QStringLiteral("\\<Escojer"));
  if (mode_ == Mode::Request) {
    returnNo_ = displayBox(this, "txtNregreso", 10);
    returnNo_->setMaximumWidth(ch * 12);
  }
  grid_ = parts.grid;
  zero_ = parts.zero;
  devPor_ = common::textBox(this, "txtDevpor", 78, 40);
  reason_ = new forms::TextBox(this);
  reason_->setObjectName(QStringLiteral("txtMotivo"));
  reason_->setLimit(80);
  reason_->setMinimumWidth(ch * 60);
  save_ = parts.save;
  undo_ = parts.undo;
  print_ = parts.print;
  quit_ = parts.quit;
  for (QLineEdit* e : {static_cast<QLineEdit*>(number_), static_cast<QLineEdit*>(devPor_),
                       static_cast<QLineEdit*>(reason_)})
    legibleWhenDisabled(e);

  // The order and the delivery.
  auto* pick = new QGridLayout;
  pick->setHorizontalSpacing(8);
  int r = 0;
  if (returnNo_) {
    pick->addWidget(common::fieldLabel(QStringLiteral("# Regreso"), returnNo_), r, 0);
    pick->addWidget(returnNo_, r++, 1);
  }
  pick->addWidget(common::fieldLabel(QStringLiteral("Entrega"), delivery_), r, 0);
  pick->addWidget(delivery_, r++, 1);
  pick->addWidget(choose_, r++, 1);
  pick->setRowStretch(r, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(common::framed(QStringLiteral("Pedido"), orderBoxes(parts, number_)), 3);
  top->addWidget(common::framed(QString(), pick), 1);
  layOutReturnWindow(this,
                     mode_ == Mode::Direct ? QStringLiteral("Regreso de Mercancía")
                                           : QStringLiteral("Solicitud de Regreso de Mercancía"),
                     top, parts, devPor_, reason_);

  setTabOrder(number_, choose_);
  setTabOrder(choose_, grid_);
  setTabOrder(grid_, zero_);
  setTabOrder(zero_, devPor_);
  setTabOrder(devPor_, reason_);
  setTabOrder(reason_, save_);
  setTabOrder(save_, undo_);
  setTabOrder(undo_, print_);
  setTabOrder(print_, quit_);

  number_->onEnter([this] { clear(); });
  number_->onLeave([this] { return leaveNumber(); });
  forms::onClick(choose_, [this] { choose(); });
  forms::onClick(zero_, [this] { zeroAll(); });
  forms::onClick(save_, [this] { save(); });
  forms::onClick(undo_, [this] { undo(); });
  forms::onClick(print_, [this] { print(); });
  forms::onClick(quit_, [this] { finish(Accepted); });
  source_.onWrite([this](int row) { checkCap(row); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) {
            if (now.isValid() && now.column() == grid_->columnOf("cantreg")) cellEntered(now.row());
          });

  print_->setEnabled(false);
  clear();
  number_->setFocus(Qt::OtherFocusReason);
}

Regreso::~Regreso() {
  for (const char* name : {"vt_nfac", "v_nument"}) s_.release(name);
  for (const char* t : kTables) s_.tables.close(t);
}

void Regreso::clear() {
  nument_ = 0;
  grid_->setSource(nullptr);
  curdped_.clear();
  caps_.clear();
  for (QLineEdit* e : {static_cast<QLineEdit*>(date_), static_cast<QLineEdit*>(client_),
                       static_cast<QLineEdit*>(deliverTo_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(delivery_), static_cast<QLineEdit*>(devPor_),
                       static_cast<QLineEdit*>(reason_)})
    e->clear();
  for (QWidget* w : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(delivery_), static_cast<QWidget*>(choose_),
                     static_cast<QWidget*>(devPor_), static_cast<QWidget*>(save_), static_cast<QWidget*>(undo_),
                     static_cast<QWidget*>(zero_)})
    w->setEnabled(false);
  if (mode_ == Mode::Request) {
    reason_->setEnabled(false);
    returnNo_->setText(QString::fromStdString(peekReturnNumber(s_.tables)));
  }
  number_->setEnabled(true);
}

forms::Leave Regreso::leaveNumber() {
  // Leaving for "SALIR" gives the number up rather than looking it up.
  if (QApplication::focusWidget() == quit_) return forms::Leave::proceed();
  const std::string number = model::normalizeDocumentNumber(trimmed(text(number_)));
  number_->setText(QString::fromStdString(number));
  xbase::Table& pedidos = s_.tables.use("PEDIDOS");
  pedidos.setOrder("pfactura");
  if (!pedidos.seek(xbase::Value(number), xbase::SeekMode::Exact)) {
    forms::prompter().error(QStringLiteral("LA FACTURA INDICADA NO EXISTE"));
    clear();
    return forms::Leave::stay();
  }
  number_->setText(QString::fromStdString(field(pedidos, "FACTURA")));
  date_->setText(QString::fromStdString(pedidos.get("FECHA").date().dmy()));
  client_->setText(QString::fromStdString(field(pedidos, "NOMBRE")));
  deliverTo_->setText(QString::fromStdString(field(pedidos, "ENTREGARA")));
  address_->setText(QString::fromStdString(field(pedidos, "DIRECCION")));
  for (QLineEdit* e : {static_cast<QLineEdit*>(client_), static_cast<QLineEdit*>(deliverTo_),
                       static_cast<QLineEdit*>(address_)})
    e->setCursorPosition(0);
  choose_->setEnabled(true);
  return forms::Leave::to(choose_);
}

void Regreso::choose() {
  const std::string number = trimmed(text(number_));
  s_.set("vt_nfac", xbase::Value(number));
  const int64_t n = transfe3(s_, number, this);
  delivery_->setText(n ? QString::number(n) : QString());
  loadDelivery(n);
}

bool Regreso::openRequestFor(int64_t nument) {
  xbase::Table& e2 = s_.tables.use("ENTREGA2");
  e2.setOrder("EENTREGA");
  if (!e2.seek(xbase::Value(nument), xbase::SeekMode::Exact)) return false;
  for (; !e2.eof(); e2.skip())
    if (int64_t(e2.get("NUMENT").num()) == nument && trimmed(e2.get("ESTATUS").str()) != "T") return true;
  return false;
}

void Regreso::loadDelivery(int64_t nument) {
  if (nument == 0) {
    choose_->setFocus(Qt::OtherFocusReason);
    return;
  }
  xbase::Table& mentrega = s_.tables.use("MENTREGA");
  mentrega.setOrder("MENT1");
  if (!mentrega.seek(xbase::Value(nument), xbase::SeekMode::Exact)) {
    forms::prompter().error(QStringLiteral("EL NUMERO DE ENTREGA INDICADO NO EXISTE...POR FAVOR VERIFIQUE"));
    choose_->setFocus(Qt::OtherFocusReason);
    return;
  }
  const xbase::Value garita = mentrega.get("GARITA");
  if (!garita.isNull() && int(garita.num()) != 0 && int(garita.num()) != s_.vp_garita) {
    forms::prompter().error(QStringLiteral(
        "NO SE PUEDE PROCEDER CON EL REGRESO PORQUE LA ENTREGA INDICADA FUE PROCESADA EN LA OTRA GARITA...DEBE "
        "REALIZARLO DESDE DICHA GARITA"));
    choose_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (mode_ == Mode::Request && openRequestFor(nument)) {
    forms::prompter().error(QStringLiteral(
        "NO SE PUEDE CONTINUAR CON LA OPERACION DEBIDO A QUE EXISTEN SOLICITUDES DE REGRESO PENDIENTE PARA ESTE "
        "NUMERO DE ENTREGA"));
    number_->clear();
    clear();
    number_->setFocus(Qt::OtherFocusReason);
    return;
  }
  choose_->setEnabled(false);
  curdped_ = deliveryLines(s_.tables, trimmed(text(number_)), nument);
  for (const CurLine& l : curdped_)
    if (cents(l.cantreg) < 0)
      forms::prompter().inform(QStringLiteral("ATENCION...EL PRODUCTO: ") + QStringLiteral("( ") +
                                   QString::fromStdString(trimmed(l.desprod)) +
                                   QStringLiteral(
                                       ") TIENE UN VALOR NEGATIVO EN LA CANTIDAD A REGRESAR...POR FAVOR VERIFIQUE"),
                               QStringLiteral("INFORMACION"));
  if (curdped_.empty()) {
    forms::prompter().error(QStringLiteral("NO EXISTE DETALLE DE LA ENTREGA INDICADA"));
    if (mode_ == Mode::Direct) {
      finish(Accepted);
      return;
    }
    number_->setFocus(Qt::OtherFocusReason);
    return;
  }
  nument_ = nument;
  caps_ = curdped_;
  source_.setCurrentRow(0);
  grid_->setSource(&source_);
  number_->setEnabled(false);
  setLoaded(true);
  grid_->setFocus(Qt::OtherFocusReason);
}

void Regreso::setLoaded(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(undo_), static_cast<QWidget*>(grid_),
                     static_cast<QWidget*>(devPor_), static_cast<QWidget*>(zero_)})
    w->setEnabled(on);
  if (mode_ == Mode::Request) reason_->setEnabled(on);
}

void Regreso::cellEntered(int row) {
  // Deferred: a box inside the view's own focus change is no place for a modal box.
  QTimer::singleShot(0, this, [this, row] {
    if (row < int(curdped_.size()) && !checking_) checkCap(row);
  });
}

void Regreso::checkCap(int row) {
  if (row < 0 || row >= int(curdped_.size())) return;
  CurLine& l = curdped_[size_t(row)];
  double cap = 0;
  for (const CurLine& c : caps_)
    if (c.enlace == l.enlace) {
      cap = c.cantreg;
      break;
    }
  if (cents(l.cantreg) <= cents(cap)) return;
  l.cantreg = cap;
  checking_ = true;
  QTimer::singleShot(0, this, [this, cap] {
    forms::prompter().error(capMessage(cap), kCapTitle);
    checking_ = false;
    grid_->viewport()->update();
  });
}

void Regreso::zeroAll() {
  for (CurLine& l : curdped_) l.cantreg = 0;
  source_.setCurrentRow(curdped_.empty() ? -1 : 0);
  grid_->refresh();
  grid_->setFocus(Qt::OtherFocusReason);
  forms::prompter().inform(QStringLiteral("REGISTROS ACTUALIZADOS CON VALOR DE CERO(0)"), forms::kErrorTitle);
}

void Regreso::save() {
  const ReturnCheck found = confirmReturn(curdped_, text(devPor_), text(reason_));
  if (found == ReturnCheck::WhoOrWhyMissing) devPor_->setFocus(Qt::OtherFocusReason);
  if (found != ReturnCheck::Ready) return;
  if (!forms::prompter().ask(mode_ == Mode::Direct ? QStringLiteral("DESEA GRABAR EL REGRESO DE MERCANCIA?")
                                                   : QStringLiteral("DESEA GRABAR ESTA SOLICITUD DE REGRESO?")))
    return;
  if (mode_ == Mode::Direct)
    storeReturn();
  else
    storeRequest();
}

SlipInputs Regreso::slip() const {
  SlipInputs in;
  in.vt_nument = nument_;
  in.vt_fact = trimmed(text(number_));
  in.vt_fechfact = xbase::Date::fromDmy(text(date_)).value_or(xbase::Date{});
  in.vt_regpor = trimmed(text(devPor_));
  in.vt_nomcli = trimmed(text(client_));
  in.vt_dircli = trimmed(text(address_));
  in.vt_obsgen = trimmed(text(reason_));
  return in;
}

void Regreso::storeReturn() {
  ReturnHeader h;
  h.factura = trimmed(text(number_));
  h.nument = nument_;
  h.explica = explicaText(text(devPor_));
  h.observa = trimmed(text(reason_));
  // The order lines change under the order's lock, as a delivery changes them;
  // what is still returnable is read again under it.
  if (!lockOrder(s_.tables, h.factura)) return;
  struct Unlock {
    xbase::Workspace& ws;
    ~Unlock() { unlockOrder(ws); }
  } unlock{s_.tables};
  if (!stillReturnable(s_.tables, h, curdped_)) return;
  {
    forms::Notice notice(QStringLiteral("GRABANDO REGRESO..."));
    h.nregreso = takeReturnNumber(s_.tables);
    SlipInputs in = slip();
    in.vt_nregreso = h.nregreso;
    setSlipVariables(s_, in);
    writeReturn(s_, h, curdped_);
  }
  print_->setEnabled(true);
  undo_->setEnabled(true);
  save_->setEnabled(false);
  forms::prompter().inform(QStringLiteral("REGRESO GUARDADO...AHORA PUEDE IMPRIMIR EL COMPROBANTE DE REGRESO"),
                           QStringLiteral("LISTO"));
}

void Regreso::storeRequest() {
  const std::string factura = trimmed(text(number_));
  const QDateTime now = forms::Clock::now();
  const xbase::Date today = forms::Clock::todayDate();
  const std::string hora = now.time().toString(QStringLiteral("HH:mm:ss")).toStdString();
  bool blocked = false;
  {
    forms::Notice notice(QStringLiteral("GRABANDO SOLICITUD..."));
    xbase::Table& e2 = s_.tables.use("ENTREGA2");
    // Under the numbering lock, so that two stations never leave two open
    // requests for one delivery.
    const int64_t n = model::takeCounter(s_.tables.use("NUMEROS"), model::Counter::Return, [&](int64_t value) {
      if (openRequestFor(nument_)) {
        blocked = true;
        return;
      }
      const std::string nregreso = model::counterText(value);
      SlipInputs in = slip();
      in.vt_nregreso = nregreso;
      setSlipVariables(s_, in);
      for (const CurLine& l : curdped_) {
        if (cents(l.cantreg) <= 0) continue;
        e2.append({{"FACTURA", xbase::Value(factura)},
                   {"FECHA", xbase::Value(today)},
                   {"CODIGO", xbase::Value(l.codigo)},
                   {"DESPROD", xbase::Value(l.desprod)},
                   {"CANTIDAD", xbase::Value(l.cantreg)},
                   {"CANTENT", xbase::Value(l.cantidad)},
                   {"UNIDAD", xbase::Value(l.unidad)},
                   {"NOMCLI", xbase::Value(trimmed(text(client_)))},
                   {"DIRECCION", xbase::Value(trimmed(text(address_)))},
                   {"FECHASIS", xbase::Value(today)},
                   {"HORASIS", xbase::Value(hora)},
                   {"USUARIO", xbase::Value(s_.usuario)},
                   {"ENLACE", xbase::Value(model::linkKey(factura, l.linea))},
                   {"EXPLICA", xbase::Value(explicaText(text(devPor_)))},
                   {"NUMENT", xbase::Value(nument_)},
                   {"NREGRESO", xbase::Value(nregreso)},
                   {"OBSERVA", xbase::Value(trimmed(text(reason_)))},
                   {"ESTATUS", xbase::Value("P")},
                   {"LINEA", xbase::Value(l.linea)}});
      }
    });
    if (!blocked) returnNo_->setText(QString::fromStdString(model::counterText(n)));
  }
  if (blocked) {
    forms::prompter().error(QStringLiteral(
        "NO SE PUEDE CONTINUAR CON LA OPERACION DEBIDO A QUE EXISTEN SOLICITUDES DE REGRESO PENDIENTE PARA ESTE "
        "NUMERO DE ENTREGA"));
    return;
  }
  print_->setEnabled(true);
  undo_->setEnabled(true);
  for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(grid_), static_cast<QWidget*>(devPor_),
                     static_cast<QWidget*>(reason_)})
    w->setEnabled(false);
  forms::prompter().inform(QStringLiteral("SOLICITUD DE REGRESO GUARDADA SATISFACTORIAMENTE..."),
                           QStringLiteral("NOTIFICACION"));
}

void Regreso::print() {
  const QString question = mode_ == Mode::Direct ? QStringLiteral("DESEA IMPRIMIR EL REGRESO DE MERCANCIA?")
                                                 : QStringLiteral("DESEA IMPRIMIR LA SOLICITUD DE REGRESO DE MERCANCIA?");
  if (!forms::prompter().ask(question)) return;
  SlipInputs in = slipInputs(s_, slipLines(curdped_));
  in.codePage = s_.tables.use("ENTREGAS").codePage();
  if (mode_ == Mode::Direct)
    imprregreso(in);
  else
    imprsolreg(in);
}

void Regreso::undo() {
  save_->setEnabled(false);
  print_->setEnabled(false);
  number_->setEnabled(true);
  number_->setFocus(Qt::OtherFocusReason);
  clear();
}

void openRegreso(shell::Session& s, QWidget* from) {
  Regreso w(s, Regreso::Mode::Direct, from);
  forms::dialogs().run(w);
}

void openRegreso2(shell::Session& s, QWidget* from) {
  Regreso w(s, Regreso::Mode::Request, from);
  forms::dialogs().run(w);
}

}  // namespace returns
