#include "shipping/list_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/widgets.h"
#include "forms/prompter.h"
#include "model/numbers.h"
#include "shipping/schedule.h"
#include "shipping/ui.h"

namespace shipping {
namespace {

const QString kConfirmed = QStringLiteral("CONFIRMACION");
const QString kLost = QStringLiteral(
    "LOS SIENTO...NO SE HA ENCONTRADO EL REGISTRO SELECCIONADO...POR FAVOR VERIFIQUE SUS DATOS");
const QString kBusy =
    QStringLiteral("EL REGISTRO ESTA SIENDO MODIFICADO EN OTRA ESTACION...POR FAVOR INTENTE DE NUEVO");

std::string trimmed(const xbase::Value& v) {
  return v.type() == xbase::Type::Character ? std::string(model::trimBlanks(v.str())) : std::string();
}

}  // namespace

ShippingList::ShippingList(xbase::Workspace& ws, QWidget* parent)
    : forms::Window(QStringLiteral("GESTION DE ENVIOS"), {}, parent), facenvio_(ws.use("FACENVIO")), engine_(ws) {
  ws.use("CHOFER");
  setObjectName(QStringLiteral("formfacenvio"));

  from_ = dateBox(QStringLiteral("desde"));
  to_ = dateBox(QStringLiteral("hasta"));
  kind_ = choices(QStringLiteral("tipo"), {"NO ENVIADAS", "ENVIADAS", "AMBAS"});
  searchDriver_ = new forms::Picker;
  searchDriver_->setObjectName(QStringLiteral("conductores"));
  searchDriver_->setMinimumContentsLength(26);
  allDrivers_ = new forms::CheckBox(QStringLiteral("Todas los Conductores"));
  allDrivers_->setObjectName(QStringLiteral("todos"));
  search_ = pictureButton(Picture::Search, QStringLiteral("Buscar"));
  search_->setObjectName(QStringLiteral("buscar"));
  list_ = readOnlyList(QStringLiteral("lista"), {{QStringLiteral("FECHA"), "fecha", 80},
                                                 {QStringLiteral("#FACTURA"), "numfac", 74},
                                                 {QStringLiteral("#CLI"), "numcli", 56},
                                                 {QStringLiteral("CLIENTE"), "nomcli", 190},
                                                 {QStringLiteral("DIRECCION"), "dircli", 190},
                                                 {QStringLiteral("ENVIADA"), "enviada", 62},
                                                 {QStringLiteral("COMPLETA"), "completa", 70},
                                                 {QStringLiteral("CONDUCTOR"), "nomchof", 150},
                                                 {QStringLiteral("HORA_SAL"), "h_sal", 70}});
  list_->setMinimumSize(960, 280);
  driver_ = new forms::Picker;
  driver_->setObjectName(QStringLiteral("conductor"));
  driver_->setMinimumContentsLength(30);
  sent_ = button(QStringLiteral("Marcar como ENVIADA"));
  complete_ = button(QStringLiteral("Marcar como COMPLETA"));
  exit_ = button(QStringLiteral("Salir"));

  const auto drivers = catalogueEntries(engine_, "chofer");
  searchDriver_->fill(drivers);
  driver_->fill(drivers);

  auto* filters = new QGroupBox;
  auto* fg = new QGridLayout(filters);
  auto* period = new QGroupBox(QStringLiteral("Período"));
  auto* pg = new QGridLayout(period);
  pg->addWidget(common::fieldLabel(QStringLiteral("Desde"), from_), 0, 0);
  pg->addWidget(from_, 0, 1);
  pg->addWidget(common::fieldLabel(QStringLiteral("Hasta"), to_), 1, 0);
  pg->addWidget(to_, 1, 1);
  fg->addWidget(period, 0, 0, 2, 1);
  fg->addWidget(common::fieldLabel(QStringLiteral("TIPO"), kind_), 0, 1);
  fg->addWidget(kind_, 0, 2, Qt::AlignLeft);
  fg->addWidget(common::fieldLabel(QStringLiteral("CONDUCTOR"), searchDriver_), 1, 1);
  fg->addWidget(searchDriver_, 1, 2);
  fg->addWidget(allDrivers_, 1, 3);
  fg->addWidget(search_, 0, 4, 2, 1, Qt::AlignVCenter);
  fg->setColumnStretch(5, 1);

  auto* marks = new QGroupBox;
  auto* mg = new QHBoxLayout(marks);
  mg->addWidget(common::fieldLabel(QStringLiteral("Conductor"), driver_));
  mg->addWidget(driver_);
  mg->addSpacing(16);
  mg->addWidget(sent_);
  mg->addWidget(complete_);
  mg->addStretch();

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Gestión de ENVIO de FACTURAS")));
  root->addWidget(filters);
  root->addWidget(list_, 1);
  root->addWidget(marks);
  root->addLayout(buttonRow({exit_}));

  setTabOrder(from_, to_);
  setTabOrder(to_, kind_);
  setTabOrder(kind_, searchDriver_);
  setTabOrder(searchDriver_, allDrivers_);
  setTabOrder(allDrivers_, search_);
  setTabOrder(search_, list_);
  setTabOrder(list_, driver_);
  setTabOrder(driver_, sent_);
  setTabOrder(sent_, complete_);
  setTabOrder(complete_, exit_);

  chooseOnEntry(list_, this, &reloading_, [this](int row) { select(row); });
  search_->onClick([this] { search(); });
  sent_->onClick([this] { markSent(); });
  complete_->onClick([this] { markComplete(); });
  exit_->onClick([this] { finish(Accepted); });

  list_->setSource(&rows_);
  from_->setFocus();
}

ShippingList::~ShippingList() { list_->setSource(nullptr); }

void ShippingList::search() { searchAgain(); }

bool ShippingList::searchAgain() {
  const SentFilter sent = kind_->currentIndex() == 1   ? SentFilter::Sent
                          : kind_->currentIndex() == 2 ? SentFilter::Both
                                                       : SentFilter::Unsent;
  std::optional<int64_t> code;
  if (!allDrivers_->isChecked()) {
    const xbase::Value c = searchDriver_->code();
    code = c.isNull() ? 0 : static_cast<int64_t>(c.num());
  }
  fillRows(rows_, listEntries(engine_, {from_->date(), to_->date()}, sent, code));
  reloading_ = true;
  list_->refresh();
  // Nothing is chosen after a search: no row highlighted until one is.
  list_->setCurrentRow(-1);
  reloading_ = false;
  if (rows_.rowCount() > 0) return true;
  forms::prompter().error(QStringLiteral("NO SE ENCONTRARON REGISTROS PARA LAS OPCIONES SELECCIONADAS"));
  return false;
}

void ShippingList::select(int row) {
  if (row < 0 || row >= rows_.rowCount()) {
    clearSelection();
    return;
  }
  enviad_ = trimmed(rows_.value(row, "enviada"));
  refer_ = entryKey(trimmed(rows_.value(row, "fechvaln")), trimmed(rows_.value(row, "numfac")), enviad_);
  driver_->setCode(rows_.value(row, "codchof"));
}

void ShippingList::clearSelection() {
  enviad_.clear();
  refer_.clear();
}

void ShippingList::markSent() {
  auto& p = forms::prompter();
  if (refer_.empty()) {
    p.error(QStringLiteral("DEBE SELECCIONAR UN REGISTRO PARA GRABAR EL ENVIO...POR FAVOR VERIFIQUE"));
    return;
  }
  if (enviad_ == "S") {
    p.error(QStringLiteral("NO SE PUEDE CONTINUAR PORQUE ESTE PEDIDO YA FUE MARCADO COMO ENVIADO"));
    return;
  }
  if (driver_->currentIndex() <= 0) {
    p.error(QStringLiteral("DEBE INDICAR EL CONDUCTOR QUE LLEVA EL PEDIDO"));
    return;
  }
  if (!p.ask(QStringLiteral("¿DESEA GRABAR EL ENVIO DE LA FACTURA DE ENVIO?..."))) return;
  const std::string time = common::tripTime().toStdString();
  switch (shipping::markSent(facenvio_, refer_, static_cast<int64_t>(driver_->code().num()), time)) {
    case Mark::Done:
      clearSelection();
      p.inform(QStringLiteral("EL REGISTRO FUE GRABADO SATISFACTORIAMENTE"), kConfirmed);
      driver_->setCurrentIndex(driver_->count() > 0 ? 0 : -1);
      searchAgain();
      return;
    case Mark::Locked: p.error(kBusy); return;
    case Mark::NotFound:
    case Mark::AlreadyComplete: p.error(kLost); return;
  }
}

void ShippingList::markComplete() {
  auto& p = forms::prompter();
  if (refer_.empty()) {
    p.error(QStringLiteral("DEBE SELECCIONAR UN REGISTRO...POR FAVOR VERIFIQUE"));
    return;
  }
  if (enviad_ != "S") {
    p.error(QStringLiteral("NO SE PUEDE CONTINUAR PORQUE ESTE PEDIDO NO HA SIDO ENVIADO...POR FAVOR VERIFIQUE"));
    return;
  }
  if (!p.ask(QStringLiteral("¿DESEA MARCAR ESTA FACTURA COMO ENVIADA COMPLETAMENTE?..."))) return;
  switch (shipping::markComplete(facenvio_, refer_)) {
    case Mark::Done:
      clearSelection();
      searchAgain();
      p.inform(QStringLiteral("LA FACTURA FUE MARCADA SATISFACTORIAMENTE"), kConfirmed);
      return;
    case Mark::AlreadyComplete: p.error(QStringLiteral("ESTA FACTURA YA FUE MARCADA COMO COMPLETA")); return;
    case Mark::Locked: p.error(kBusy); return;
    case Mark::NotFound: p.error(kLost); return;
  }
}

}  // namespace shipping
