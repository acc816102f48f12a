#include "returns/formbusqreg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <map>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "common/widgets.h"
#include "returns/request_core.h"
#include "returns/return_ui.h"
#include "shell/acceso.h"
#include "shell/netok.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "xbase/table.h"

namespace returns {
namespace {

const char kStates[] = {'P', 'T', 'A'};  // the options in their order
const QString kNotFound = QStringLiteral("EL NUMERO DE REGRESO INDICADO NO EXISTE...POR FAVOR VERIFIQUE");

std::string field(const xbase::Table& t, const char* f) { return rtrim(t.get(f).str()); }

}  // namespace

Formbusqreg::Formbusqreg(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Consulta de Pedidos"), forms::WindowOptions{}, parent),
      s_(s),
      requests_({"fecha", "nregreso", "nument", "factura", "nomcli", "observa", "numndc", "estatus"}, false),
      lines_({"codigo", "desprod", "cantent", "cantidad", "unidad"}, false) {
  setObjectName(QStringLiteral("formbusqreg"));
  // Opened afresh: the caller must not rely on their row or order afterwards.
  for (const char* t : {"ENTREGA2", "ENTREGAS"}) {
    s_.tables.close(t);
    s_.tables.use(t);
  }
  s_.set("vp_refreg", xbase::Value(""));

  const int ch = fontMetrics().averageCharWidth();
  from_ = new forms::DateBox(this);
  from_->setObjectName(QStringLiteral("txtDesde"));
  to_ = new forms::DateBox(this);
  to_->setObjectName(QStringLiteral("txtHasta"));
  for (forms::DateBox* d : {from_, to_}) {
    d->setDate(forms::Clock::todayDate());
    d->setFixedWidth(ch * 13);
  }
  option_ = new forms::OptionGroup(QString(), Qt::Horizontal, this);
  option_->setObjectName(QStringLiteral("opgEstatus"));
  option_->addOption(QStringLiteral("En Proceso"));
  option_->addOption(QStringLiteral("Terminadas"));
  option_->addOption(QStringLiteral("Aprobadas"));
  option_->setValue(1);
  search_ = new forms::Button(QString(), QStringLiteral("Buscar"), this);
  search_->setObjectName(QStringLiteral("cmdBuscar"));
  search_->setAutoDefault(false);
  search_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

  master_ = new forms::Grid(this);
  master_->setObjectName(QStringLiteral("grdMaestro"));
  // Wide enough for the widest value of each column.
  const auto w = [this](const char* sample) { return fontMetrics().horizontalAdvance(QString::fromUtf8(sample)) + 18; };
  master_->setColumns({{QStringLiteral("FECHA"), "fecha", w("00/00/0000")},
                       {QStringLiteral("#REG"), "nregreso", w("00000000")},
                       {QStringLiteral("#ENT"), "nument", w("0000000"), false, false, 0},
                       {QStringLiteral("#FACT"), "factura", w("O0000000")},
                       {QStringLiteral("CLIENTE"), "nomcli", ch * 30},
                       {QStringLiteral("MOTIVO DEL REGRESO"), "observa", ch * 32},
                       {QStringLiteral("NUM-N/C"), "numndc", w("NUM-N/C 0000")}});
  int across = 4;
  for (int c = 0; c < master_->model()->columnCount(); ++c) across += master_->columnWidth(c);
  master_->setMinimumSize(across, fontMetrics().height() * 10);
  detail_ = new forms::Grid(this);
  detail_->setObjectName(QStringLiteral("grdDetalle"));
  detail_->setColumns({{QStringLiteral("CODIGO"), "codigo", w("000-000000")},
                       {QStringLiteral("DESCRIPCION"), "desprod", ch * 52},
                       {QStringLiteral("CANT-ENT"), "cantent", w("9,999,999.99"), false, false, 2},
                       {QStringLiteral("CANT-REG"), "cantidad", w("9,999,999.99"), false, false, 2},
                       {QStringLiteral("UNIDAD"), "unidad", w("UNIDADES00")}});
  detail_->setMinimumHeight(fontMetrics().height() * 7);
  detail_->setFocusPolicy(Qt::ClickFocus);
  select_ = common::button(this, "cmdSeleccionar", QStringLiteral("\\<Seleccionar"));
  approve_ = common::button(this, "cmdAprobar", QStringLiteral("\\<Aprobar"));
  delete_ = common::button(this, "cmdEliminar", QStringLiteral("\\<Eliminar"));
  quit_ = common::button(this, "cmdSalir", QStringLiteral("Sa\\<lir"));

  auto* filter = new QGridLayout;
  filter->setHorizontalSpacing(8);
  filter->addWidget(common::fieldLabel(QStringLiteral("Desde"), from_), 0, 0);
  filter->addWidget(from_, 0, 1);
  filter->addWidget(common::fieldLabel(QStringLiteral("Hasta"), to_), 0, 2);
  filter->addWidget(to_, 0, 3);
  filter->addWidget(option_, 0, 4);
  filter->addWidget(search_, 0, 5);
  filter->setColumnStretch(6, 1);

  auto* masterBox = new QVBoxLayout;
  masterBox->addWidget(master_);
  auto* detailBox = new QVBoxLayout;
  detailBox->addWidget(detail_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QWidget* b : {static_cast<QWidget*>(select_), static_cast<QWidget*>(approve_),
                     static_cast<QWidget*>(delete_), static_cast<QWidget*>(quit_)})
    buttons->addWidget(b);
  buttons->addStretch(1);

  auto* v = new QVBoxLayout(this);
  v->addWidget(common::heading(QStringLiteral("Consulta de Solicitudes de Regreso de Mercancia")));
  v->addWidget(common::framed(QString(), filter));
  v->addWidget(common::framed(QStringLiteral("Maestro de Regresos"), masterBox), 2);
  v->addWidget(common::framed(QStringLiteral("Detalle del Regreso"), detailBox), 1);
  v->addLayout(buttons);

  setTabOrder(from_, to_);
  setTabOrder(to_, option_);
  setTabOrder(option_, search_);
  setTabOrder(search_, master_);
  setTabOrder(master_, select_);
  setTabOrder(select_, approve_);
  setTabOrder(approve_, delete_);
  setTabOrder(delete_, quit_);

  forms::onClick(search_, [this] { searchClicked(); });
  forms::onClick(select_, [this] { select(); });
  forms::onClick(approve_, [this] { approve(); });
  forms::onClick(delete_, [this] { remove(); });
  forms::onClick(quit_, [this] {
    s_.set("vp_refreg", xbase::Value(""));
    finish(Rejected);
  });
  forms::onEnter(master_, [this] { choose(); });
  connect(master_, &forms::Grid::currentRowChanged, this, [this](int row) {
    if (master_->hasFocus()) choose(row);
  });
  master_->setEnterButton(select_);
  from_->setFocus(Qt::OtherFocusReason);
}

std::string Formbusqreg::vp_refreg() const {
  auto v = s_.get("vp_refreg");
  return v && v->type() == xbase::Type::Character ? v->str() : std::string();
}

char Formbusqreg::state() const {
  const int o = option_->value();
  return o >= 1 && o <= 3 ? kStates[o - 1] : 'P';
}

void Formbusqreg::searchClicked() {
  if (from_->isBlank() || to_->isBlank()) {
    forms::prompter().error(QStringLiteral("NO SE PUEDE REALIZAR LA CONSULTA...POR FAVOR VERIFIQUE LA FECHA"));
    return;
  }
  buscarmoped();
}

void Formbusqreg::buscarmoped() {
  master_->setSource(nullptr);
  detail_->setSource(nullptr);
  requests_.clear();
  lines_.clear();
  const xbase::Date from = from_->date(), to = to_->date();
  const std::string want(1, state());
  xbase::Table& e2 = s_.tables.use("ENTREGA2");
  e2.setOrder("");
  // One row per request, its values from its first row; in number order.
  std::map<std::string, std::vector<xbase::Value>> found;
  for (e2.goTop(); !e2.eof(); e2.skip()) {
    const xbase::Date d = e2.get("FECHA").date();
    if (d < from || d > to || trimmed(e2.get("ESTATUS").str()) != want) continue;
    const std::string n = field(e2, "NREGRESO");
    if (found.count(n)) continue;
    found[n] = {e2.get("FECHA"),          xbase::Value(n),
                e2.get("NUMENT"),         xbase::Value(field(e2, "FACTURA")),
                xbase::Value(field(e2, "NOMCLI")), xbase::Value(field(e2, "OBSERVA")),
                xbase::Value(field(e2, "NUMNDC")), xbase::Value(want)};
  }
  if (want == "T") {
    // Processed requests are listed with their return, which gives the credit-note number.
    xbase::Table& entregas = s_.tables.use("ENTREGAS");
    entregas.setOrder("EREGRESO");
    for (auto it = found.begin(); it != found.end();) {
      if (!entregas.seek(xbase::Value(it->first), xbase::SeekMode::Exact)) {
        it = found.erase(it);
        continue;
      }
      it->second[6] = xbase::Value(field(entregas, "NUMNDC"));
      ++it;
    }
  }
  for (auto& [n, row] : found) requests_.append(std::move(row));
  if (requests_.rowCount() == 0) {
    forms::prompter().error(QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO..."));
    return;
  }
  requests_.setCurrentRow(0);
  master_->setSource(&requests_);
  master_->setFocus(Qt::OtherFocusReason);
  if (master_->hasFocus()) choose();
}

void Formbusqreg::choose(int r) {
  if (r < 0) r = requests_.currentRow();
  if (r < 0 || r >= requests_.rowCount()) return;
  estatus_ = requests_.value(r, "estatus").str();
  s_.set("vp_refreg", requests_.value(r, "nregreso"));
  buscardoped();
}

void Formbusqreg::unchoose() {
  estatus_.clear();
  s_.set("vp_refreg", xbase::Value(""));
}

void Formbusqreg::buscardoped() {
  detail_->setSource(nullptr);
  lines_.clear();
  const std::string n = vp_refreg();
  if (!n.empty()) {
    xbase::Table& e2 = s_.tables.use("ENTREGA2");
    e2.setOrder("");
    for (e2.goTop(); !e2.eof(); e2.skip())
      if (field(e2, "NREGRESO") == n)
        lines_.append({xbase::Value(field(e2, "CODIGO")), xbase::Value(field(e2, "DESPROD")), e2.get("CANTENT"),
                       e2.get("CANTIDAD"), xbase::Value(field(e2, "UNIDAD"))});
  }
  lines_.setCurrentRow(lines_.rowCount() ? 0 : -1);
  detail_->setSource(&lines_);
}

void Formbusqreg::select() {
  if (vp_refreg().empty()) {
    forms::prompter().error(QStringLiteral("DEBE SELECCIONAR UN REGISTRO PARA CONTINUAR CON EL PROCESO..."));
    return;
  }
  finish(Accepted);
}

void Formbusqreg::approve() {
  if (vp_refreg().empty()) {
    forms::prompter().error(QStringLiteral("DEBE SELECCIONAR UN REGISTRO PARA APROBAR EL REGRESO..."));
    return;
  }
  if (estatus_ == "T") {
    forms::prompter().error(QStringLiteral("LA ORDEN DE REGRESO INDICADA YA FUE TERMINADA...POR FAVOR VERIFIQUE"));
    return;
  }
  if (estatus_ == "A") {
    forms::prompter().error(QStringLiteral("LA ORDEN DE REGRESO INDICADA YA ESTA AUTORIZADA...POR FAVOR VERIFIQUE"));
    return;
  }
  if (approveRequest(s_, vp_refreg(), QStringLiteral("¿DESEA APROBAR EL REGRESO?"), kNotFound, this) !=
      Approval::Approved)
    return;
  buscarmoped();
  unchoose();
}

void Formbusqreg::remove() {
  if (vp_refreg().empty()) {
    forms::prompter().error(QStringLiteral("DEBE SELECCIONAR UN REGISTRO PARA REALIZAR LA ELIMINACION..."));
    return;
  }
  const bool right = shell::userHasReturnsRight(s_);
  if (estatus_ == "T") {
    if (!forms::prompter().ask(QStringLiteral(
            "¿LA SOLICITUD DE REGRESO INDICADA YA FUE TERMINADA...DESEA ELIMINAR EL REGRESO PROCESADO?")))
      return;
    if (right) {
      if (!forms::prompter().ask(QStringLiteral("¿ESTA SEGURO QUE DESEA BORRAR EL REGRESO YA PROCESADO?"))) return;
    } else {
      if (!forms::prompter().ask(QStringLiteral(
              "EL USUARIO ACTUAL NO ESTA AUTORIZADO PARA ELIMINAR REGRESOS PROCESADOS...¿DESEA REVERSARLO?")))
        return;
      if (shell::askApproval(s_, this).empty()) return;
    }
    if (reversarreg()) unchoose();
    return;
  }
  if (right) {
    if (!forms::prompter().ask(QStringLiteral("¿DESEA BORRAR LA SOLICITUD DE REGRESO INDICADA?"))) return;
  } else {
    if (!forms::prompter().ask(QStringLiteral(
            "EL USUARIO ACTUAL NO ESTA AUTORIZADO PARA ELIMINAR SOLICITUDES DE REGRESOS...¿DESEA BORRARLO?")))
      return;
    if (shell::askApproval(s_, this).empty()) return;
  }
  removeRequest(right);
}

void Formbusqreg::removeRequest(bool byRight) {
  if (!deleteRequest(s_.tables.use("ENTREGA2"), vp_refreg())) {
    forms::prompter().error(byRight ? kNotFound
                                    : QStringLiteral("EL NUMERO DE SOLICITUD DE REGRESO INDICADO NO EXISTE...POR "
                                                     "FAVOR VERIFIQUE"));
    return;
  }
  buscarmoped();
  unchoose();
}

bool Formbusqreg::reversarreg() {
  const std::string n = vp_refreg();
  xbase::Table& entregas = s_.tables.use("ENTREGAS");
  entregas.setOrder("EREGRESO");
  if (!entregas.seek(xbase::Value(n), xbase::SeekMode::Exact)) {
    forms::prompter().error(
        QStringLiteral("EL NUMERO DE REGRESO INDICADO NO EXISTE EN LA TABLA ENTREGAS...POR FAVOR VERIFIQUE"));
    return false;
  }
  if (!field(entregas, "NUMNDC").empty()) {
    forms::prompter().error(QStringLiteral(
        "NO SE PUEDE ELIMINAR ESTE REGRESO PORQUE YA SE HA REALIZADO UNA DEVOLUCION...POR FAVOR VERIFIQUE"));
    return false;
  }
  const std::string factura = field(entregas, "FACTURA");
  struct Taken {
    uint32_t recno;
    std::string enlace;
    double q;
  };
  std::vector<Taken> rows;
  for (; !entregas.eof() && field(entregas, "NREGRESO") == n; entregas.skip())
    rows.push_back({entregas.recno(), field(entregas, "ENLACE"), entregas.get("CANTIDAD").num()});

  // The order lines change under the order's lock, as a delivery changes them.
  if (!lockOrder(s_.tables, factura)) return false;
  struct Unlock {
    xbase::Workspace& ws;
    ~Unlock() { unlockOrder(ws); }
  } unlock{s_.tables};
  xbase::Table& dped = s_.tables.use("DPEDIDOS");
  dped.setOrder("DPENLACE");
  // Goods delivered again since their return cannot be taken back: the pending
  // quantity would go below zero.
  for (const Taken& t : rows)
    if (dped.seek(xbase::Value(t.enlace), xbase::SeekMode::Exact) &&
        cents(dped.get("PORENTREGA").num()) < cents(t.q)) {
      forms::prompter().error(QStringLiteral("NO SE PUEDE ELIMINAR ESTE REGRESO PORQUE LA MERCANCIA REGRESADA YA FUE "
                                             "ENTREGADA NUEVAMENTE...POR FAVOR VERIFIQUE"));
      return false;
    }
  for (const Taken& t : rows) {
    entregas.go(t.recno);
    entregas.markDeleted();
    dped.setOrder("DPENLACE");
    if (!dped.seek(xbase::Value(t.enlace), xbase::SeekMode::Exact)) {
      forms::prompter().error(QStringLiteral(
          "EL PRODUCTO INDICADO NO FUE ENCONTRADO EN LA TABLA DE DETALLE DE PEDIDOS...POR FAVOR VERIFIQUE"));
      continue;
    }
    shell::netok(dped);
    dped.replace({{"ENTREGADO", xbase::Value(dped.get("ENTREGADO").num() + t.q)},
                  {"PORENTREGA", xbase::Value(dped.get("PORENTREGA").num() - t.q)}});
    dped.unlock(dped.recno());
  }
  if (!deleteRequest(s_.tables.use("ENTREGA2"), n)) {
    forms::prompter().error(
        QStringLiteral("EL NUMERO DE REGRESO INDICADO NO EXISTE EN LA TABLA ENTREGAS 2...POR FAVOR VERIFIQUE"));
    return true;
  }
  buscarmoped();
  return true;
}

void openFormbusqreg(shell::Session& s, QWidget* from) {
  Formbusqreg w(s, from);
  forms::dialogs().run(w);
}

}  // namespace returns
