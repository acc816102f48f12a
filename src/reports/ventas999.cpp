#include "reports/ventas999.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "common/widgets.h"
#include "forms/application.h"
#include "forms/clock.h"
#include "forms/focus.h"
#include "forms/notice.h"
#include "forms/prompter.h"
#include "reports/pictures.h"
#include "shell/session.h"

namespace reports {
namespace {

forms::WindowOptions notModal() {
  forms::WindowOptions o;
  o.modal = false;
  return o;
}

forms::Grid* readOnlyGrid(const char* name, std::vector<forms::Column> columns) {
  auto* g = new forms::Grid;
  g->setObjectName(QString::fromLatin1(name));
  g->setColumns(std::move(columns));
  g->setEditable(false);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

forms::Button* button(const char* name, const QString& caption) {
  auto* b = new forms::Button(caption);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setMinimumWidth(96);
  return b;
}

forms::DateBox* dateBox(const char* name) {
  auto* d = new forms::DateBox;
  d->setObjectName(QString::fromLatin1(name));
  d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
  return d;
}

void fill(forms::MemorySource& rows, const query::Cursor& c, const std::vector<std::string>& columns) {
  rows.clear();
  for (size_t r = 0; r < c.rowCount(); ++r) {
    std::vector<xbase::Value> row;
    for (const std::string& col : columns) row.push_back(c.value(r, col));
    rows.append(std::move(row));
  }
  rows.setCurrentRow(rows.rowCount() > 0 ? 0 : -1);
}

}  // namespace

Formventa999::Formventa999(shell::Session& s, QWidget* parent)
    : forms::Window(QStringLiteral("Consulta de Ventas 999"), notModal(), parent), s_(s), engine_(s.tables) {
  setObjectName(QStringLiteral("formventa999"));
  s_.tables.use("VENTAS");
  s_.tables.use("DETVENTA");

  de_ = dateBox("txtDe");
  hasta_ = dateBox("txtHasta");
  search_ = new forms::Button(QString(), QStringLiteral("Buscar las ventas del período"));
  search_->setObjectName(QStringLiteral("cmdBuscar"));
  search_->setAutoDefault(false);
  search_->setIcon(picture(Picture::Magnifier));
  search_->setIconSize(QSize(26, 26));
  search_->setFixedSize(44, 38);
  search_->setToolTip(QStringLiteral("Buscar las ventas del período"));
  again_ = button("cmdNueva", QStringLiteral("Nueva Consulta"));
  again_->setMinimumWidth(again_->sizeHint().width() + 16);
  exit1_ = button("cmdSalir", QStringLiteral("Salir"));
  exit2_ = button("cmdSalir2", QStringLiteral("Salir"));

  master_ = readOnlyGrid("grdMaestro", {{QStringLiteral("FECHA"), "fechval", 90},
                                        {QStringLiteral("NUMFAC"), "numfac", 90},
                                        {QStringLiteral("NUMCLI"), "numcli", 80},
                                        {QStringLiteral("NOMBRE - CLIENTE"), "nomcli", 330},
                                        {QStringLiteral("CODVEN"), "codven", 70},
                                        {QStringLiteral("CONDICION"), "condic", 80}});
  master_->setMinimumSize(800, 190);
  detail_ = readOnlyGrid("grdDetalle", {{QStringLiteral("CODIGO"), "codigo", 90},
                                        {QStringLiteral("DESCRIPCION"), "descrip", 270},
                                        {QStringLiteral("CANT."), "cantid", 80, false, false, 2},
                                        {QStringLiteral("UNIDAD"), "unidad", 80},
                                        {QStringLiteral("COSTO"), "costo", 90, false, false, 2},
                                        {QStringLiteral("PRECIO"), "precio", 90, false, false, 2},
                                        {QStringLiteral("% UTILIDAD"), "porutil", 80, false, false, 2}});
  detail_->setMinimumSize(800, 150);
  note_ = new QLabel;
  note_->setObjectName(QStringLiteral("lblNota"));
  note_->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));

  auto* period = new QHBoxLayout;
  period->addWidget(common::fieldLabel(QStringLiteral("DE"), de_));
  period->addWidget(de_);
  period->addSpacing(12);
  period->addWidget(common::fieldLabel(QStringLiteral("HASTA"), hasta_));
  period->addWidget(hasta_);
  period->addSpacing(12);
  period->addWidget(search_);
  period->addStretch();
  period->addWidget(again_);
  period->addWidget(exit1_);

  auto* masterBox = new QGroupBox(QStringLiteral("Maestro de Ventas"));
  auto* ml = new QVBoxLayout(masterBox);
  ml->addWidget(master_);
  auto* detailBox = new QGroupBox(QStringLiteral("Detalle de Ventas"));
  auto* dl = new QVBoxLayout(detailBox);
  dl->addWidget(detail_);
  dl->addWidget(note_);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(exit2_);

  auto* root = new QVBoxLayout(this);
  root->addWidget(common::heading(QStringLiteral("Consulta de Ventas con Código 999")));
  root->addLayout(period);
  root->addWidget(masterBox, 3);
  root->addWidget(detailBox, 2);
  root->addLayout(bottom);

  QWidget* order[] = {de_, hasta_, search_, master_, detail_, again_, exit1_, exit2_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  master_->setSource(&invoiceRows_);
  detail_->setSource(&lineRows_);
  de_->setDate(forms::Clock::todayDate());
  hasta_->setDate(forms::Clock::todayDate());

  for (forms::DateBox* d : {de_, hasta_}) {
    forms::onEnter(d, [this] { emptyGrids(); });
    d->installEventFilter(this);
  }
  forms::onEnter(master_, [this] { chooseInvoice(); });
  connect(master_, &forms::Grid::currentRowChanged, this, [this](int) { forms::guarded([this] { chooseInvoice(); }); });
  search_->onClick([this] { search(); });
  again_->onClick([this] { de_->setFocus(Qt::OtherFocusReason); });
  exit1_->onClick([this] { finish(Accepted); });
  exit2_->onClick([this] { finish(Accepted); });
  de_->setFocus();
}

Formventa999::~Formventa999() {
  master_->setSource(nullptr);
  detail_->setSource(nullptr);
}

bool Formventa999::eventFilter(QObject* watched, QEvent* e) {
  // A click in a date box that already has the focus empties the grids too.
  if (e->type() == QEvent::MouseButtonPress && (watched == de_ || watched == hasta_)) emptyGrids();
  return forms::Window::eventFilter(watched, e);
}

void Formventa999::emptyGrids() {
  invoiceRows_.clear();
  lineRows_.clear();
  master_->refresh();
  detail_->refresh();
  note_->clear();
}

void Formventa999::search() {
  auto& p = forms::prompter();
  if (de_->isBlank() || hasta_->isBlank()) {
    p.error(QStringLiteral("DEBE INDICAR EL PERIODO DE BUSQUEDA DE LAS VENTAS...POR FAVOR VERIFIQUE"));
    return;
  }
  forms::Notice wait(QStringLiteral("ESPERE UN MOMENTO...BUSCANDO REGISTROS"));
  s_.tables.use("VENTAS");
  s_.tables.use("DETVENTA");
  const query::Params period{xbase::Value(de_->date()), xbase::Value(hasta_->date())};
  // The date text orders the list, day first, as the sales system keeps it.
  auto invoices = engine_.select(
      "curmventas2",
      "SELECT v.fechval, v.numfac, v.numcli, v.nomcli, v.codven, v.condic FROM VENTAS v"
      " WHERE ctod(v.fechval) BETWEEN ?1 AND ?2"
      " AND EXISTS (SELECT 1 FROM DETVENTA d WHERE d.numfac = v.numfac AND teq(d.codigo, '999'))"
      " GROUP BY v.numfac ORDER BY v.fechval, v.numfac",
      period);
  auto lines = engine_.select("curdventas1",
                              "SELECT codigo, descrip, cantid, unidad, costo, precio, porutil, numfac FROM DETVENTA"
                              " WHERE teq(codigo, '999') AND ctod(fechval) BETWEEN ?1 AND ?2",
                              period);
  searched_ = true;
  note_->clear();
  lineRows_.clear();
  detail_->refresh();
  if (lines->rowCount() == 0) {
    invoiceRows_.clear();
    master_->refresh();
    p.error(QStringLiteral("NO SE ENCONTRARON REGISTROS"), QStringLiteral("ATENCIÓN"));
    return;
  }
  fill(invoiceRows_, *invoices, {"fechval", "numfac", "numcli", "nomcli", "codven", "condic"});
  master_->refresh();
  master_->setFocus(Qt::OtherFocusReason);
  chooseInvoice();
}

void Formventa999::chooseInvoice() {
  // Before the first search there is nothing to choose from.
  if (!searched_) return;
  const int row = master_->currentRow();
  if (row < 0 || row >= invoiceRows_.rowCount()) return;
  const std::string numfac = invoiceRows_.value(row, "numfac").str();
  s_.set("vp_nfactura", xbase::Value(numfac));
  auto chosen = engine_.select("curdetvta",
                               "SELECT codigo, descrip, cantid, unidad, costo, precio, porutil FROM curdventas1"
                               " WHERE numfac = ?1",
                               {xbase::Value(numfac)});
  fill(lineRows_, *chosen, {"codigo", "descrip", "cantid", "unidad", "costo", "precio", "porutil"});
  detail_->refresh();
  note_->setText(chosen->rowCount() == 0
                     ? QStringLiteral("LA FACTURA %1 NO TIENE LINEAS CON CODIGO 999 EN EL PERIODO")
                           .arg(QString::fromStdString(numfac))
                     : QString());
}

}  // namespace reports
