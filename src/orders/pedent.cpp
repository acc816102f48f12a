#include "orders/pedent.h"

#include <QCloseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/window.h"
#include "orders/conspent.h"
#include "shell/areas.h"
#include "shell/session.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace orders {
namespace {

forms::WindowOptions frameOptions() {
  forms::WindowOptions o;
  o.modal = true;
  o.placement = forms::WindowOptions::Placement::Centred;
  return o;
}

// The tables the window opens and the tag each gets. The window's own tables
// and the product master are opened afresh; the sales tables are taken as
// they stand when already open.
struct Opening {
  const char* alias;
  const char* tag;  // "" keeps the natural order
  bool central;
  bool reopen;
};
constexpr Opening kOpenings[] = {
    {"VENTAS", "venta1", false, false},  {"DETVENTA", "devta4", false, false},
    {"ORDEN1", "", false, false},        {"ORDEN2", "", false, false},
    {"PEDIDOS", "pfactura", false, true}, {"DPEDIDOS", "dpfactura", false, true},
    {"MENTREGA", "", false, true},       {"ENTREGAS", "", false, true},
    {"PRODUCTO", "produ1", true, true},  {"CARROS", "", false, true},
    {"CHOFER", "", false, true},         {"MOVCARRO", "", false, true},
};

}  // namespace

PedentPage::PedentPage(Pedent& frame) : QWidget(nullptr), frame_(frame) {}

Pedent::Pedent(shell::Session& session, QWidget* parent)
    : forms::Window(QStringLiteral("Pedidos y Entregas"), frameOptions(), parent), session_(session) {
  setObjectName(QStringLiteral("pedent"));
  openTables();
  detped_ = common::makeWorkTable(xbase::Workspace::localPath(session_.tmppath_), common::detpedFields());
  session_.set("adetped", xbase::Value(detped_.name));

  pf1_ = new QTabWidget(this);
  pf1_->setObjectName(QStringLiteral("pf1"));
  pages_[Register] = makeRegisterPage(*this);
  pages_[Deliveries] = makeDeliveriesPage(*this);
  pages_[Documents] = makeDocumentsPage(*this);
  const QString captions[] = {QStringLiteral("Registrar &Pedidos Pendientes  (Facturas)"),
                              QStringLiteral("Registrar &Entregas"),
                              QStringLiteral("Recibo de Documentos (del conductor)")};
  for (int i = 0; i < 3; ++i) {
    pages_[size_t(i)]->setObjectName(QStringLiteral("p%1").arg(i + 1));
    pf1_->addTab(pages_[size_t(i)], captions[i]);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(pf1_);
  resize(1000, 700);

  // Page 1 waits for "Deshacer" on another page; the window opens on deliveries.
  setRegisterEnabled(false);
  pf1_->setCurrentIndex(Deliveries);
  connect(pf1_, &QTabWidget::currentChanged, this, [this](int i) { pageShown(i); });
  setFocusProxy(pages_[Deliveries]->entryField());
}

Pedent::~Pedent() {
  releasePages();
  // The pages read the work table: they go before it does.
  delete pf1_;
}

xbase::Workspace& Pedent::tables() const { return session_.tables; }

xbase::Table& Pedent::table(const char* alias) const {
  xbase::Table* t = session_.tables.find(alias);
  if (!t) throw xbase::Error(xbase::kAliasNotFound, std::string("Table ") + alias + " is not open");
  return *t;
}

void Pedent::openTables() {
  xbase::Workspace& ws = session_.tables;
  const auto data = xbase::Workspace::localPath(session_.datapath_);
  const auto central = xbase::Workspace::localPath(session_.datacenter_);
  for (const Opening& o : kOpenings) {
    const bool wasOpen = ws.isOpen(o.alias);
    if (wasOpen && !o.reopen) continue;
    if (wasOpen) ws.close(o.alias);
    xbase::Table& t = ws.open(o.central ? central : data, o.alias);
    if (*o.tag) t.setOrder(o.tag);
  }
}

void Pedent::setRegisterEnabled(bool on) { pf1_->setTabEnabled(Register, on); }

bool Pedent::registerEnabled() const { return pf1_->isTabEnabled(Register); }

void Pedent::showPage(Page p) { pf1_->setCurrentIndex(p); }

void Pedent::pageShown(int index) {
  if (index < 0 || index > 2) return;
  if (QWidget* w = pages_[size_t(index)]->entryField()) {
    setFocusProxy(w);
    if (w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
  }
}

void Pedent::exit() { finish(Accepted); }

void Pedent::releasePages() {
  if (released_) return;
  released_ = true;
  for (PedentPage* p : pages_)
    if (p) p->windowClosing();
}

void Pedent::closeEvent(QCloseEvent* e) {
  forms::Window::closeEvent(e);
  if (e->isAccepted()) releasePages();
}

void Pedent::showEvent(QShowEvent* e) {
  forms::Window::showEvent(e);
  pageShown(pf1_->currentIndex());
}

void Pedent::done(int r) {
  releasePages();
  forms::Window::done(r);
}

void openPedent(shell::Session& session, QWidget* from) {
  Pedent w(session, from);
  forms::dialogs().run(w);
}

void registerAreas() {
  shell::registerArea("pedent", openPedent);
  shell::registerArea("conspent", openConspent);
  shell::registerArea("modipe", openModipe);
}

}  // namespace orders
