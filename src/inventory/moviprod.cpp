#include "inventory/moviprod.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "common/report_print.h"
#include "forms/clock.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "forms/rows.h"
#include "inventory/widgets.h"
#include "model/numbers.h"
#include "query/engine.h"
#include "shell/lookups.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace inventory {
namespace {

forms::WindowOptions queryOptions() {
  forms::WindowOptions o;
  o.modal = true;
  o.placement = forms::WindowOptions::Placement::Centred;
  o.closeBox = false;
  return o;
}

const std::vector<std::string> kColumns = {"fechval", "descrip", "detalle", "documento",
                                           "cantidad", "unidad",  "explica", "codigo"};

// Only names of ours go into the text: the dates and the code are bound.
constexpr const char* kQuery =
    "SELECT k.fechval, p.descrip, k.detalle, k.documento, k.cantidad, k.unidad, k.explica, k.codigo "
    "FROM KARDEX01 k JOIN PRODUCTO p ON p.codigo = k.codigo "
    "WHERE k.fechvaln >= ?1 AND k.fechvaln <= ?2 AND (?3 = '' OR xeq(k.codigo, ?3)) "
    "ORDER BY k.fechvaln, k._recno";

}  // namespace

Moviprod::Moviprod(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Movimiento del Inventario"), queryOptions(), parent), s_(s) {
  setObjectName(QStringLiteral("FRMMOVI"));
  s_.tables.use("PRODUCTO");
  queries_ = std::make_unique<query::Engine>(s_.tables);
  s_.set("v_cprod", xbase::Value(""));
  build();
  from_->setDate(forms::Clock::todayDate());
  to_->setDate(forms::Clock::todayDate());
  print_->setEnabled(false);
  setFocusProxy(from_);
}

Moviprod::~Moviprod() { grid_->setSource(nullptr); }

void Moviprod::build() {
  from_ = new forms::DateBox(this);
  from_->setObjectName(QStringLiteral("txtDesde"));
  to_ = new forms::DateBox(this);
  to_->setObjectName(QStringLiteral("txtHasta"));
  for (forms::DateBox* d : {from_, to_}) d->setFixedWidth(fontMetrics().averageCharWidth() * 12 + 14);
  product_ = textBox(this, "txtProducto", 10, 12, false);
  seek_ = new forms::Button(QString(), QStringLiteral("Buscar producto"), this);
  seek_->setObjectName(QStringLiteral("cmdBusprod"));
  seek_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  seek_->setAutoDefault(false);
  seek_->setFixedWidth(34);
  accept_ = button(this, "cmdAceptar", QStringLiteral("\\<Aceptar"));
  print_ = button(this, "cmdImprimir", QStringLiteral("\\<Imprimir"));
  undo_ = button(this, "cmdDeshacer", QStringLiteral("\\<Deshacer"));
  exit_ = button(this, "cmdSalir", QStringLiteral("\\<Salir"));

  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("grdMovi"));
  const int ch = fontMetrics().averageCharWidth();
  grid_->setColumns({{QStringLiteral("Fecha"), "fechval", ch * 14},
                     {QStringLiteral("Producto"), "descrip", ch * 34},
                     {QStringLiteral("Operación"), "detalle", ch * 13},
                     {QStringLiteral("# Documento"), "documento", ch * 15},
                     {QStringLiteral("Cantidad"), "cantidad", ch * 14, false, false, 2},
                     {QStringLiteral("Unidad"), "unidad", ch * 11},
                     {QStringLiteral("Explicación"), "explica", ch * 34}});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setMinimumSize(ch * 140, 320);

  auto* filter = new QGroupBox(QStringLiteral("Período y producto"), this);
  auto* f = new QHBoxLayout(filter);
  f->setSpacing(8);
  f->addWidget(common::fieldLabel(QStringLiteral("Desde:"), from_));
  f->addWidget(from_);
  f->addSpacing(16);
  f->addWidget(common::fieldLabel(QStringLiteral("Hasta:"), to_));
  f->addWidget(to_);
  f->addSpacing(16);
  f->addWidget(common::fieldLabel(QStringLiteral("Producto:"), product_));
  f->addWidget(product_);
  f->addWidget(seek_);
  f->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (forms::Button* b : {accept_, print_, undo_, exit_}) buttons->addWidget(b);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(12, 12, 12, 12);
  root->addWidget(filter);
  root->addWidget(grid_, 1);
  root->addLayout(buttons);

  setTabOrder(from_, to_);
  setTabOrder(to_, product_);
  setTabOrder(product_, seek_);
  setTabOrder(seek_, accept_);
  setTabOrder(accept_, grid_);
  setTabOrder(grid_, print_);
  setTabOrder(print_, undo_);
  setTabOrder(undo_, exit_);

  from_->onEnter([this] { emptyGrid(); });
  product_->onLeave([this] { return leaveProduct(); });
  seek_->onClick([this] {
    const std::string chosen = shell::seekprod(s_, this);
    if (!chosen.empty()) product_->setText(QString::fromStdString(chosen));
    product_->setFocus(Qt::OtherFocusReason);
  });
  accept_->onClick([this] { accept(); });
  print_->onClick([this] { print(); });
  undo_->onClick([this] {
    accept_->setEnabled(true);
    emptyGrid();
    from_->setFocus(Qt::OtherFocusReason);
  });
  exit_->onClick([this] { finish(Accepted); });
}

forms::Leave Moviprod::leaveProduct() {
  const std::string typed(model::trimBlanks(product_->text().toStdString()));
  if (typed.empty()) return forms::Leave::proceed();
  // The beginning of a code is enough; a text no code begins with is dropped.
  query::Cursor c = queries_->query("SELECT count(*) FROM PRODUCTO WHERE xeq(codigo, ?1)", {xbase::Value(typed)});
  if (c.rowCount() == 0 || c.value(0, 0).num() == 0) product_->clear();
  return forms::Leave::proceed();
}

void Moviprod::emptyGrid() {
  grid_->setSource(nullptr);
  rows_.reset();
}

void Moviprod::accept() {
  if (from_->isBlank() && to_->isBlank()) {
    forms::prompter().error(QStringLiteral("INDIQUE EL RANGO"));
    from_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (from_->isBlank()) from_->setDate(to_->date());
  if (to_->isBlank()) to_->setDate(from_->date());
  const std::string code(model::trimBlanks(product_->text().toStdString()));
  auto cur = queries_->select("CurMovi", kQuery,
                              {xbase::Value(from_->date().dtos()), xbase::Value(to_->date().dtos()),
                               xbase::Value(code)});
  emptyGrid();
  if (cur->rowCount() == 0) {
    forms::prompter().error(QStringLiteral("NO SE ENCONTRO MOVIMIENTO"));
    from_->setFocus(Qt::OtherFocusReason);
    return;
  }
  rows_ = std::make_unique<forms::MemorySource>(kColumns, false);
  for (size_t r = 0; r < cur->rowCount(); ++r) {
    std::vector<xbase::Value> row;
    for (size_t c = 0; c < kColumns.size(); ++c) row.push_back(cur->value(r, int(c)));
    rows_->append(std::move(row));
  }
  grid_->setSource(rows_.get());
  grid_->setCurrentRow(0);
  grid_->setFocus(Qt::OtherFocusReason);
  print_->setEnabled(true);
}

void Moviprod::print() {
  auto cur = queries_->cursor("CurMovi");
  if (!cur) return;
  cur->goTop();
  const report::Variables header = {{"vr_fech1", xbase::Value(from_->date())},
                                    {"vr_fech2", xbase::Value(to_->date())},
                                    {"vr_cprod", xbase::Value(product_->text().toStdString())}};
  for (const auto& [name, value] : header) s_.set(name, value);
  struct Release {
    shell::Session& s;
    ~Release() {
      for (const char* n : {"vr_fech1", "vr_fech2", "vr_cprod"}) s.release(n);
    }
  } release{s_};
  common::CursorSource rows(*cur);
  common::previewOrPrint(s_, "RPMovip", rows, header, this);
}

void openMoviprod(shell::Session& s, QWidget* from) {
  Moviprod w(s, from);
  forms::dialogs().run(w);
}

}  // namespace inventory
