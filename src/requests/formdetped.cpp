#include "requests/formdetped.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "forms/rows.h"
#include "model/numbers.h"
#include "common/widgets.h"
#include "requests/opedidos.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace requests {
namespace {

using common::label;

using common::button;
using common::textBox;


forms::WindowOptions modeless() {
  forms::WindowOptions o;
  o.modal = false;
  o.placement = forms::WindowOptions::Placement::Centred;
  return o;
}

const std::vector<std::string> kRequestColumns = {"NOPED",    "FECHAOP",  "FACTURA", "FECHA",  "NOMBRE",
                                                  "OBSERVA",  "FTERMPED", "OBSESTAT", "ESTATUS"};
const std::vector<std::string> kLineColumns = {"CODIGO",     "DESPROD", "CANTIDAD", "UNIDAD",
                                               "SOLICITADO", "NOMPROV", "FECHSOL",  "LINEA"};

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// A cursor's rows into a grid's rows, column by column.
void fill(forms::MemorySource& rows, const query::Cursor& c, const std::vector<std::string>& columns) {
  rows.clear();
  for (size_t r = 0; r < c.rowCount(); ++r) {
    std::vector<xbase::Value> row;
    for (const std::string& col : columns) row.push_back(c.value(r, col));
    rows.append(std::move(row));
  }
}

std::string str(const xbase::Value& v) {
  return v.type() == xbase::Type::Character ? rtrim(v.str()) : std::string();
}

}  // namespace

RequestManagement::RequestManagement(shell::Session& s, QWidget* parent)
    : forms::Window(QString::fromUtf8("Gestión de Pedido"), modeless(), parent), s_(s), engine_(s.tables) {
  setObjectName(QStringLiteral("formdetped"));
  openTables();
  requests_ = std::make_unique<forms::MemorySource>(kRequestColumns, false);
  lines_ = std::make_unique<forms::MemorySource>(kLineColumns, false);
  build();
  upper_->setSource(requests_.get());
  lower_->setSource(lines_.get());
  resetLineBoxes();
  newStatus_->setCurrentIndex(-1);
  setFocusProxy(company_box_);
}

RequestManagement::~RequestManagement() {
  upper_->setSource(nullptr);
  lower_->setSource(nullptr);
}

void RequestManagement::openTables() {
  const auto central = xbase::Workspace::localPath(s_.datacenter_);
  const std::pair<const char*, const char*> tables[] = {{"OPEDIDOS", "pfactura"}, {"DOPEDIDOS", "dpfactura"},
                                                        {"DEPTOS", ""}};
  for (const auto& [alias, tag] : tables) {
    if (s_.tables.isOpen(alias)) s_.tables.close(alias);
    xbase::Table& t = s_.tables.open(central, alias);
    if (*tag) t.setOrder(tag);
  }
}

// Another window may have closed and reopened a table since: found by name each time.
xbase::Table& RequestManagement::table(const char* alias) const {
  if (xbase::Table* t = s_.tables.find(alias)) return *t;
  return s_.tables.open(xbase::Workspace::localPath(s_.datacenter_), alias);
}

void RequestManagement::build() {
  const int ch = fontMetrics().averageCharWidth();
  auto* heading = new QLabel(QStringLiteral("Consulta de Pedidos por Empresa y Departamento"), this);
  heading->setObjectName(QStringLiteral("lblTitulo"));
  heading->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold; color: #1f4e9c;"));

  company_box_ = new forms::Picker(this);
  company_box_->setObjectName(QStringLiteral("cboEmpresa"));
  company_box_->fill({{xbase::Value(1), QStringLiteral("GRUPO TABIRA - LS")},
                      {xbase::Value(2), QStringLiteral("GRUPO TABIRA - CH")}});
  department_ = new forms::Picker(this);
  department_->setObjectName(QStringLiteral("cboDepto"));
  department_->setMinimumWidth(ch * 26);
  {
    std::vector<forms::Picker::Entry> entries;
    for (const Department& d : departments(table("DEPTOS")))
      entries.push_back({xbase::Value(d.codigo), QString::fromStdString(d.nombre)});
    department_->fill(entries);
  }
  status_ = new forms::Picker(this);
  status_->setObjectName(QStringLiteral("cboEstatus"));
  status_->fill({{xbase::Value("P"), QStringLiteral("(P) EN PROCESO")},
                 {xbase::Value("T"), QStringLiteral("(T) TERMINADAS")},
                 {xbase::Value("A"), QStringLiteral("AMBAS")}});
  from_ = new forms::DateBox(this);
  from_->setObjectName(QStringLiteral("txtDesde"));
  from_->setFixedWidth(ch * 14);
  from_->setDate(forms::Clock::todayDate());
  to_ = new forms::DateBox(this);
  to_->setObjectName(QStringLiteral("txtHasta"));
  to_->setFixedWidth(ch * 14);
  to_->setDate(forms::Clock::todayDate());
  find_ = new forms::Button(QString(), QStringLiteral("Buscar"), this);
  find_->setObjectName(QStringLiteral("cmdBuscar"));
  find_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  find_->setAutoDefault(false);
  find_->setMinimumWidth(ch * 8);

  auto* filter = new QGroupBox(QStringLiteral("Filtro"), this);
  auto* f = new QGridLayout(filter);
  f->setHorizontalSpacing(8);
  f->setVerticalSpacing(8);
  f->addWidget(label(this, QStringLiteral("EMPRESA"), company_box_), 0, 0);
  f->addWidget(company_box_, 0, 1);
  f->addWidget(label(this, QStringLiteral("Departamento"), department_), 0, 2);
  f->addWidget(department_, 0, 3);
  f->addWidget(label(this, QStringLiteral("Estatus"), status_), 0, 4);
  f->addWidget(status_, 0, 5);
  auto* dates = new QHBoxLayout;
  dates->addWidget(label(this, QStringLiteral("Desde"), from_));
  dates->addWidget(from_);
  dates->addSpacing(12);
  dates->addWidget(label(this, QStringLiteral("Hasta"), to_));
  dates->addWidget(to_);
  dates->addStretch(1);
  dates->addWidget(find_);
  f->addLayout(dates, 1, 0, 1, 6);
  f->setColumnStretch(3, 1);

  upper_ = new forms::Grid(this);
  upper_->setObjectName(QStringLiteral("grdMaestro"));
  // Each column as wide as its header or its widest value, whichever is wider.
  auto wide = [this](const char* header, const char* sample) {
    return std::max(fontMetrics().horizontalAdvance(QString::fromUtf8(header)),
                    fontMetrics().horizontalAdvance(QString::fromUtf8(sample))) + 18;
  };
  upper_->setColumns({{QStringLiteral("# ORDEN"), "NOPED", wide("# ORDEN", "00000000")},
                      {QStringLiteral("FECHA ORD"), "FECHAOP", wide("FECHA ORD", "00/00/0000")},
                      {QStringLiteral("# FACT."), "FACTURA", wide("# FACT.", "00000000")},
                      {QStringLiteral("FECHA FACT."), "FECHA", wide("FECHA FACT.", "00/00/0000")},
                      {QStringLiteral("CLIENTE"), "NOMBRE", ch * 36},
                      {QStringLiteral("OBSERVACION"), "OBSERVA", ch * 36},
                      {QStringLiteral("FECHA TERM."), "FTERMPED", wide("FECHA TERM.", "00/00/0000")}});
  auto* master = new QGroupBox(QStringLiteral("Maestro de Pedidos"), this);
  auto* m = new QVBoxLayout(master);
  m->addWidget(upper_, 1);

  newStatus_ = new forms::Picker(this);
  newStatus_->setObjectName(QStringLiteral("cboCambiarEstatus"));
  newStatus_->fill({{xbase::Value("P"), QStringLiteral("(P) EN PROCESO")},
                    {xbase::Value("T"), QStringLiteral("(T) TERMINADA")}});
  statusRemark_ = new QPlainTextEdit(this);
  statusRemark_->setObjectName(QStringLiteral("edtObsestat"));
  statusRemark_->setTabChangesFocus(true);
  forms::guardInput(statusRemark_);
  statusRemark_->setFixedHeight(fontMetrics().lineSpacing() * 3 + 12);
  saveRequest_ = button(this, "cmdGuardarPedido", QStringLiteral("\\<Guardar"), QStringLiteral("Guardar el estatus del pedido"));
  auto* follow = new QGroupBox(QStringLiteral("Estatus del Pedido"), this);
  auto* fo = new QGridLayout(follow);
  fo->setHorizontalSpacing(8);
  fo->addWidget(label(this, QStringLiteral("Cambiar Estatus"), newStatus_), 0, 0);
  fo->addWidget(newStatus_, 0, 1);
  fo->addWidget(statusRemark_, 0, 2, 2, 1);
  fo->addWidget(saveRequest_, 0, 3, Qt::AlignTop);
  fo->setColumnStretch(2, 1);

  lower_ = new forms::Grid(this);
  lower_->setObjectName(QStringLiteral("grdDetalle"));
  lower_->setColumns({{QStringLiteral("CODIGO"), "CODIGO", wide("CODIGO", "000-000000")},
                      {QStringLiteral("DESCRIPCION"), "DESPROD", ch * 40},
                      {QStringLiteral("CANT."), "CANTIDAD", wide("CANT.", "9,999,999.99"), false, false, 2},
                      {QStringLiteral("UNIDAD"), "UNIDAD", wide("UNIDAD", "UNIDAD")},
                      {QStringLiteral("SOLICITADO"), "SOLICITADO", wide("SOLICITADO", "S")},
                      {QStringLiteral("PROVEEDOR"), "NOMPROV", ch * 32},
                      {QStringLiteral("FECHA SOL."), "FECHSOL", wide("FECHA SOL.", "00/00/0000")}});
  auto* detail = new QGroupBox(QStringLiteral("Detalle de Pedidos"), this);
  auto* dl = new QVBoxLayout(detail);
  dl->addWidget(lower_, 1);

  requested_ = new forms::Picker(this);
  requested_->setObjectName(QStringLiteral("cboSolicitado"));
  requested_->fill({{xbase::Value("N"), QStringLiteral("NO")}, {xbase::Value("S"), QStringLiteral("SI")}},
                   forms::Picker::Start::None);
  supplier_ = textBox(this, "txtProveedor", 30, 30);
  requestedOn_ = new forms::DateBox(this);
  requestedOn_->setObjectName(QStringLiteral("txtFechsol"));
  requestedOn_->setFixedWidth(ch * 14);
  saveLine_ = button(this, "cmdGuardarLinea", QStringLiteral("G\\<uardar"), QStringLiteral("Guardar la solicitud de la línea"));
  auto* lineBox = new QHBoxLayout;
  lineBox->addWidget(label(this, QStringLiteral("Solicitado?"), requested_));
  lineBox->addWidget(requested_);
  lineBox->addSpacing(12);
  lineBox->addWidget(label(this, QStringLiteral("Proveedor"), supplier_));
  lineBox->addWidget(supplier_, 1);
  lineBox->addSpacing(12);
  lineBox->addWidget(label(this, QStringLiteral("Fecha"), requestedOn_));
  lineBox->addWidget(requestedOn_);
  lineBox->addWidget(saveLine_);
  dl->addLayout(lineBox);

  quit_ = button(this, "cmdSalir", QStringLiteral("\\<Salir"));
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(quit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);
  layout->addWidget(heading);
  layout->addWidget(filter);
  layout->addWidget(master, 3);
  layout->addWidget(follow);
  layout->addWidget(detail, 3);
  layout->addLayout(bottom);
  resize(1010, 720);

  QWidget* order[] = {company_box_, department_, status_,  from_,      to_,          find_,
                      upper_,       newStatus_,  statusRemark_, saveRequest_, lower_, requested_,
                      supplier_,    requestedOn_, saveLine_, quit_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  find_->onClick([this] { search(); });
  forms::onEnter(upper_, [this] { selectRequest(); });
  connect(upper_, &forms::Grid::currentRowChanged, this, [this](int) {
    if (upper_->hasFocus()) selectRequest();
  });
  forms::onEnter(lower_, [this] { selectLine(); });
  connect(lower_, &forms::Grid::currentRowChanged, this, [this](int) {
    if (lower_->hasFocus()) selectLine();
  });
  saveRequest_->onClick([this] { saveRequest(); });
  saveLine_->onClick([this] { saveLine(); });
  quit_->onClick([this] { close(); });
}

void RequestManagement::search() {
  if (from_->isBlank() || to_->isBlank()) {
    forms::prompter().error(kCheckDates);
    return;
  }
  if (department_->currentIndex() < 0) {
    forms::prompter().error(kNoDepartmentChosen);
    return;
  }
  vt_estatus_ = status_->code().str();
  if (runRequestQuery()) upper_->setFocus(Qt::OtherFocusReason);
}

bool RequestManagement::runRequestQuery() {
  company_ = company_box_->currentIndex() + 1;
  const auto cursor = engine_.select(
      "curmoped",
      "SELECT noped, fechaop, factura, fecha, nombre, observa, ftermped, obsestat, estatus FROM OPEDIDOS "
      "WHERE depto = ?1 AND num_emp = ?2 AND fechaop >= ?3 AND fechaop <= ?4 AND (?5 = 'A' OR estatus = ?5) "
      "ORDER BY fechaop, _recno",
      {department_->code(), xbase::Value(company_), xbase::Value(from_->date()), xbase::Value(to_->date()),
       xbase::Value(vt_estatus_)});
  fill(*requests_, *cursor, kRequestColumns);
  upper_->refresh();
  resetLineBoxes();
  vp_np_.clear();
  if (requests_->rowCount() == 0) {
    lines_->clear();
    lower_->refresh();
    statusRemark_->clear();
    newStatus_->setCurrentIndex(-1);
    forms::prompter().plain(kNothingFound);
    return false;
  }
  upper_->setCurrentRow(0);
  selectRequest();
  return true;
}

void RequestManagement::selectRequest() {
  const int row = requests_->currentRow();
  if (row < 0) return;
  vp_np_ = str(requests_->value(row, "NOPED"));
  statusRemark_->setPlainText(QString::fromStdString(str(requests_->value(row, "OBSESTAT"))));
  newStatus_->setCurrentIndex(str(requests_->value(row, "ESTATUS")) == "P" ? 0 : 1);
  runLineQuery();
}

void RequestManagement::runLineQuery() {
  const auto cursor = engine_.select(
      "curdoped",
      "SELECT codigo, desprod, cantidad, unidad, solicitado, nomprov, fechsol, linea FROM DOPEDIDOS "
      "WHERE noped = ?1 AND num_emp = ?2 ORDER BY _recno",
      {xbase::Value(vp_np_), xbase::Value(company_)});
  fill(*lines_, *cursor, kLineColumns);
  lower_->refresh();
  lower_->setCurrentRow(lines_->rowCount() > 0 ? 0 : -1);
  resetLineBoxes();
}

void RequestManagement::resetLineBoxes() {
  requested_->setCurrentIndex(-1);
  supplier_->clear();
  requestedOn_->setDate(xbase::Date{});
}

void RequestManagement::selectLine() {
  const int row = lines_->currentRow();
  if (row < 0) return;
  supplier_->setText(QString::fromStdString(str(lines_->value(row, "NOMPROV"))));
  const xbase::Value d = lines_->value(row, "FECHSOL");
  requestedOn_->setDate(d.type() == xbase::Type::Date ? d.date() : xbase::Date{});
  requested_->setCurrentIndex(str(lines_->value(row, "SOLICITADO")) == "N" ? 0 : 1);
}

void RequestManagement::saveLine() {
  const int row = lines_->currentRow();
  if (row < 0 || vp_np_.empty()) return;  // no line on show
  const bool no = requested_->currentIndex() == 0;
  const std::string supplier = supplier_->text().toStdString();
  if (!no && model::trimBlanks(supplier).empty()) {
    forms::prompter().error(kNoSupplier);
    return;
  }
  const xbase::Date on = requestedOn_->isBlank() ? forms::Clock::todayDate() : requestedOn_->date();
  if (!forms::prompter().ask(kSaveChanges)) return;
  const std::string code = str(lines_->value(row, "CODIGO"));
  const int linea = int(lines_->value(row, "LINEA").num());
  std::string key = vp_np_;
  key.resize(8, ' ');
  std::string padded = code;
  padded.resize(10, ' ');
  key += padded + std::to_string(linea) + std::to_string(company_);
  xbase::Table& t = table("DOPEDIDOS");
  const std::string keep = t.order();
  t.setOrder("doped2");
  const bool found = seekRow(t, key, [&] {
    return text(t, "NOPED") == vp_np_ && text(t, "CODIGO") == code && int(t.get("LINEA").num()) == linea &&
           int(t.get("NUM_EMP").num()) == company_;
  });
  if (found) {
    t.replace({{"SOLICITADO", xbase::Value(no ? "N" : "S")},
               {"NOMPROV", xbase::Value(upper(supplier).substr(0, 30))},
               {"FECHSOL", xbase::Value(on)}});
    t.unlockAll();
  }
  t.setOrder(keep);
  if (found)
    forms::prompter().inform(kSaved, QStringLiteral("CONFIRMACION"));
  else
    forms::prompter().error(kNotSaved);
  runLineQuery();
}

void RequestManagement::saveRequest() {
  if (vp_np_.empty() || requests_->currentRow() < 0 || newStatus_->currentIndex() < 0) return;
  if (!forms::prompter().ask(kSaveChanges)) return;
  xbase::Table& t = table("OPEDIDOS");
  const std::string keep = t.order();
  t.setOrder("pnoped");
  std::string key = vp_np_;
  key.resize(8, ' ');
  key += std::to_string(company_);
  const bool found =
      seekRow(t, key, [&] { return text(t, "NOPED") == vp_np_ && int(t.get("NUM_EMP").num()) == company_; });
  if (found) {
    const bool finished = newStatus_->currentIndex() == 1;
    std::vector<std::pair<std::string, xbase::Value>> values{
        {"ESTATUS", xbase::Value(finished ? "T" : "P")},
        {"OBSESTAT", xbase::Value(statusRemark_->toPlainText().toStdString())}};
    if (finished) values.emplace_back("FTERMPED", xbase::Value(forms::Clock::todayDate()));
    t.replace(values);
    t.unlockAll();
  }
  t.setOrder(keep);
  if (!found) {
    forms::prompter().error(kNotSaved);
    return;
  }
  // The filter as it stands now, with the status of the last search.
  if (runRequestQuery()) upper_->setFocus(Qt::OtherFocusReason);
  forms::prompter().inform(kSaved, QStringLiteral("CONFIRMACION"));
}

void openFormdetped(shell::Session& s, QWidget* from) {
  auto* w = new RequestManagement(s, from);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
}

}  // namespace requests
