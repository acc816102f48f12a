#include "returns/regreso1.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "common/widgets.h"
#include "returns/regreso.h"
#include "returns/request_core.h"
#include "shell/areas.h"
#include "shell/session.h"
#include "xbase/table.h"

namespace returns {
namespace {

using common::text;

const char* const kTables[] = {"PEDIDOS", "DPEDIDOS", "ENTREGAS", "ENTREGA2"};

std::string field(const xbase::Table& t, const char* f) { return rtrim(t.get(f).str()); }

}  // namespace

Regreso1::Regreso1(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Regreso de Productos"),
                    [] {
                      forms::WindowOptions o;
                      o.placement = forms::WindowOptions::Placement::Maximised;
                      return o;
                    }(),
                    parent),
      s_(s) {
  setObjectName(QStringLiteral("regreso1"));
  for (const char* t : kTables) s_.tables.use(t);
  s_.tables.use("PEDIDOS").setOrder("pfactura");
  s_.tables.use("DPEDIDOS").setOrder("dpfactura");
  s_.set("vp_refreg", xbase::Value(""));
  s_.set("vp_userapro", xbase::Value(s_.vp_userapro));

  const int ch = fontMetrics().averageCharWidth();
  number_ = common::textBox(this, "txtNregreso", 8, 10);
  number_->setMaximumWidth(ch * 12);
  legibleWhenDisabled(number_);
  search_ = new forms::Button(QString(), QStringLiteral("Buscar solicitudes de regreso"), this);
  search_->setObjectName(QStringLiteral("cmdBuscar"));
  search_->setAutoDefault(false);
  search_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  const ReturnParts parts = makeReturnParts(this, false, QStringLiteral("Asignar cero(0) a todos"));
  order_ = displayBox(this, "txtFactura", 10);
  order_->setMaximumWidth(ch * 12);
  date_ = parts.date;
  client_ = parts.client;
  deliverTo_ = parts.deliverTo;
  address_ = parts.address;
  delivery_ = parts.delivery;
  devPor_ = displayBox(this, "txtDevpor", 40);
  reason_ = displayBox(this, "txtMotivo", 60);
  grid_ = parts.grid;
  zero_ = parts.zero;
  save_ = parts.save;
  undo_ = parts.undo;
  print_ = parts.print;
  quit_ = parts.quit;

  auto* request = new QGridLayout;
  request->setHorizontalSpacing(8);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(number_);
  numberRow->addWidget(search_);
  numberRow->addStretch(1);
  request->addWidget(common::fieldLabel(QStringLiteral("# Regreso"), number_), 0, 0);
  request->addLayout(numberRow, 0, 1);
  request->addWidget(common::fieldLabel(QStringLiteral("# Entrega"), delivery_), 1, 0);
  request->addWidget(delivery_, 1, 1);
  request->setRowStretch(2, 1);

  auto* top = new QHBoxLayout;
  top->addWidget(common::framed(QString(), request), 1);
  top->addWidget(common::framed(QStringLiteral("Pedido"), orderBoxes(parts, order_)), 3);
  layOutReturnWindow(this, QStringLiteral("Procesar Regreso de Mercancía"), top, parts, devPor_, reason_);

  setTabOrder(number_, search_);
  setTabOrder(search_, grid_);
  setTabOrder(grid_, save_);
  setTabOrder(save_, undo_);
  setTabOrder(undo_, print_);
  setTabOrder(print_, quit_);

  number_->onEnter([this] { clear(); });
  number_->onLeave([this] { return leaveNumber(); });
  forms::onClick(search_, [this] { search(); });
  forms::onClick(save_, [this] { save(); });
  forms::onClick(undo_, [this] { undo(); });
  forms::onClick(print_, [this] { print(); });
  forms::onClick(quit_, [this] { finish(Accepted); });

  zero_->setEnabled(false);
  print_->setEnabled(false);
  clear();
  number_->setFocus(Qt::OtherFocusReason);
}

Regreso1::~Regreso1() {
  for (const char* t : kTables) s_.tables.close(t);
}

void Regreso1::clear() {
  grid_->setSource(nullptr);
  curdped_.clear();
  factura_.clear();
  nregreso_.clear();
  nument_ = 0;
  for (QLineEdit* e : {static_cast<QLineEdit*>(number_), static_cast<QLineEdit*>(order_),
                       static_cast<QLineEdit*>(date_), static_cast<QLineEdit*>(client_),
                       static_cast<QLineEdit*>(deliverTo_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(delivery_), static_cast<QLineEdit*>(devPor_),
                       static_cast<QLineEdit*>(reason_)})
    e->clear();
  for (QWidget* w : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(order_), static_cast<QWidget*>(delivery_),
                     static_cast<QWidget*>(devPor_), static_cast<QWidget*>(reason_), static_cast<QWidget*>(save_),
                     static_cast<QWidget*>(undo_), static_cast<QWidget*>(zero_)})
    w->setEnabled(false);
  number_->setEnabled(true);
}

forms::Leave Regreso1::leaveNumber() {
  QWidget* to = QApplication::focusWidget();
  if (to == quit_ || to == search_) return forms::Leave::proceed();
  return load();
}

forms::Leave Regreso1::load() {
  if (trimmed(text(number_)).empty()) return forms::Leave::to(search_);
  const std::string nregreso = padReturnNumber(text(number_));
  number_->setText(QString::fromStdString(nregreso));
  xbase::Table& e2 = s_.tables.use("ENTREGA2");
  e2.setOrder("EREGRESO");
  if (!e2.seek(xbase::Value(nregreso), xbase::SeekMode::Exact)) {
    forms::prompter().error(
        QStringLiteral("EL NUMERO DE REGRESO INDICADO NO EXISTE EN LA BASE DE DATOS...POR FAVOR VERIFIQUE"));
    return forms::Leave::stay();
  }
  const std::string factura = field(e2, "FACTURA");
  const std::string explica = field(e2, "EXPLICA");
  const std::string observa = field(e2, "OBSERVA");
  const int64_t nument = int64_t(e2.get("NUMENT").num());
  const std::string estatus = trimmed(e2.get("ESTATUS").str());
  if (estatus == "T") {
    forms::prompter().error(QStringLiteral("LA ORDEN DE REGRESO INDICADA YA FUE TERMINADA...POR FAVOR VERIFIQUE"));
    return forms::Leave::stay();
  }
  if (estatus == "P") {
    const Approval a = approveRequest(
        s_, nregreso, QStringLiteral("EL REGRESO INDICADO NO HA SIDO APROBADO...¿DESEA APROBARLO?"),
        QStringLiteral("EL NUMERO DE REGRESO INDICADO NO SE HA ENCONTRADO EN LA BASE DE DATOS...POR FAVOR VERIFIQUE"),
        this);
    s_.set("vp_userapro", xbase::Value(s_.vp_userapro));
    if (a == Approval::NotFound) return forms::Leave::stay();
    if (a == Approval::Refused) {
      number_->clear();
      return forms::Leave::stay();
    }
  }
  xbase::Table& pedidos = s_.tables.use("PEDIDOS");
  pedidos.setOrder("pfactura");
  if (!pedidos.seek(xbase::Value(factura), xbase::SeekMode::Exact)) {
    forms::prompter().error(QStringLiteral("LA FACTURA INDICADA EN ESTE REGRESO NO EXISTE...POR FAVOR VERIFIQUE"));
    return forms::Leave::stay();
  }
  order_->setText(QString::fromStdString(field(pedidos, "FACTURA")));
  date_->setText(QString::fromStdString(pedidos.get("FECHA").date().dmy()));
  client_->setText(QString::fromStdString(field(pedidos, "NOMBRE")));
  deliverTo_->setText(QString::fromStdString(field(pedidos, "ENTREGARA")));
  address_->setText(QString::fromStdString(field(pedidos, "DIRECCION")));
  devPor_->setText(QString::fromStdString(explica));
  reason_->setText(QString::fromStdString(observa));
  delivery_->setText(QString::number(nument));
  for (QLineEdit* e : {static_cast<QLineEdit*>(client_), static_cast<QLineEdit*>(deliverTo_),
                       static_cast<QLineEdit*>(address_), static_cast<QLineEdit*>(devPor_),
                       static_cast<QLineEdit*>(reason_)})
    e->setCursorPosition(0);

  curdped_.clear();
  forEachRow(e2, nregreso, [&](xbase::Table& t) {
    if (field(t, "FACTURA") != factura || int64_t(t.get("NUMENT").num()) != nument) return;
    CurLine l;
    l.desprod = field(t, "DESPROD");
    l.codigo = field(t, "CODIGO");
    l.cantidad = t.get("CANTENT").num();
    l.cantreg = t.get("CANTIDAD").num();
    l.linea = int(t.get("LINEA").num());
    l.unidad = field(t, "UNIDAD");
    l.enlace = field(t, "ENLACE");
    curdped_.push_back(std::move(l));
  });
  if (curdped_.empty()) {
    forms::prompter().error(QStringLiteral("NO EXISTE DETALLE EN EL NUMERO DE REGRESO INDICADO...POR FAVOR VERIFIQUE"));
    QTimer::singleShot(0, this, [this] { finish(Accepted); });
    return forms::Leave::stay();
  }
  factura_ = factura;
  nregreso_ = nregreso;
  nument_ = nument;
  source_.setCurrentRow(0);
  grid_->setSource(&source_);
  grid_->setEnabled(true);
  number_->setEnabled(false);
  save_->setEnabled(true);
  undo_->setEnabled(true);
  return forms::Leave::to(grid_);
}

void Regreso1::search() {
  s_.set("vp_refreg", xbase::Value(""));
  number_->clear();
  shell::openArea("formbusqreg", s_, this);
  const auto ref = s_.get("vp_refreg");
  const std::string chosen = ref && ref->type() == xbase::Type::Character ? trimmed(ref->str()) : std::string();
  if (chosen.empty()) {
    number_->setFocus(Qt::OtherFocusReason);
    return;
  }
  number_->setText(QString::fromStdString(chosen));
  const forms::Leave next = load();
  if (next.target()) {
    next.target()->setFocus(Qt::OtherFocusReason);
  } else if (number_->isEnabled()) {
    number_->setFocus(Qt::OtherFocusReason);
  }
}

void Regreso1::save() {
  if (nregreso_.empty()) return;
  if (confirmReturn(curdped_, text(devPor_), text(reason_)) != ReturnCheck::Ready) return;
  if (!forms::prompter().ask(QStringLiteral("DESEA PROCESAR EL REGRESO DE MERCANCIA?"))) return;

  ReturnHeader h;
  h.factura = factura_;
  h.nument = nument_;
  h.nregreso = nregreso_;
  h.explica = trimmed(text(devPor_));
  h.observa = trimmed(text(reason_));
  h.withLine = true;
  // As a direct return: under the order's lock, and never more than the delivery still holds.
  if (!lockOrder(s_.tables, h.factura)) return;
  struct Unlock {
    xbase::Workspace& ws;
    ~Unlock() { unlockOrder(ws); }
  } unlock{s_.tables};
  if (!stillReturnable(s_.tables, h, curdped_)) return;
  {
    forms::Notice notice(QStringLiteral("GRABANDO REGRESO..."));
    SlipInputs in;
    in.vt_nument = nument_;
    in.vt_nregreso = nregreso_;
    in.vt_fact = trimmed(text(order_));
    in.vt_fechfact = xbase::Date::fromDmy(text(date_)).value_or(xbase::Date{});
    in.vt_regpor = h.explica;
    in.vt_nomcli = trimmed(text(client_));
    in.vt_dircli = trimmed(text(address_));
    in.vt_obsgen = h.observa;
    setSlipVariables(s_, in);
    if (!finishRequest(s_, nregreso_)) {
      forms::prompter().error(QStringLiteral(
          "NO SE HA ACTUALIZADO EL ESTATUS DEL REGRESO REALIZADO PORQUE NO SE HA ENCONTRADO EL NUMERO DE REGRESO "
          "...POR FAVOR VERIRIQUE"));
      return;
    }
    writeReturn(s_, h, curdped_);
  }
  print_->setEnabled(true);
  undo_->setEnabled(true);
  save_->setEnabled(false);
  forms::prompter().inform(
      QStringLiteral("REGRESO GUARDADO SATISFACTORIAMENTE...AHORA PUEDE IMPRIMIR EL COMPROBANTE DE REGRESO"),
      QStringLiteral("LISTO"));
}

void Regreso1::print() {
  if (!forms::prompter().ask(QStringLiteral("DESEA IMPRIMIR EL REGRESO DE MERCANCIA?"))) return;
  SlipInputs in = slipInputs(s_, slipLines(curdped_));
  in.codePage = s_.tables.use("ENTREGAS").codePage();
  imprregreso(in);
}

void Regreso1::undo() {
  save_->setEnabled(false);
  print_->setEnabled(false);
  number_->setEnabled(true);
  number_->setFocus(Qt::OtherFocusReason);
  clear();
}

void openRegreso1(shell::Session& s, QWidget* from) {
  Regreso1 w(s, from);
  forms::dialogs().run(w);
}

forms::ShortcutMenu* makeMenureg(shell::Session& s, QWidget* from) {
  auto* menu = new forms::ShortcutMenu(from);
  menu->setObjectName(QStringLiteral("menureg"));
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  shell::Session* session = &s;
  // Each window opens once the menu has closed and gone.
  const auto later = [session, from](void (*open)(shell::Session&, QWidget*)) {
    return [session, from, open] {
      QTimer::singleShot(0, qApp, [session, from, open] { forms::guarded([&] { open(*session, from); }); });
    };
  };
  menu->addItem(QStringLiteral("\\<1. Generar Solicitud de Regreso"), later(openRegreso2));
  menu->addSeparator();
  menu->addItem(QStringLiteral("\\<2. Procesar Solicitud de Regreso"), later(openRegreso1));
  return menu;
}

void showMenureg(shell::Session& s, QWidget* from) { makeMenureg(s, from)->popupAtMouse(); }

}  // namespace returns
