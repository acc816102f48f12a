#include "inventory/creaprod.h"

#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "inventory/inventory.h"
#include "inventory/moviprod.h"
#include "query/engine.h"
#include "shell/areas.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace inventory {
namespace {

forms::WindowOptions frameOptions() {
  forms::WindowOptions o;
  o.modal = true;
  o.placement = forms::WindowOptions::Placement::Maximised;
  o.minButton = false;
  return o;
}

}  // namespace

Creaprod::Creaprod(shell::Session& session, QWidget* parent)
    : forms::Window(QStringLiteral("Inventario"), frameOptions(), parent), session_(session) {
  setObjectName(QStringLiteral("FRMINVE"));
  xbase::Workspace& ws = session_.tables;
  producto_ = &ws.use("PRODUCTO");
  producto_->setOrder("produ2");
  producto_->goTop();
  categor_ = &ws.use("CATEGOR");
  categor_->setOrder("categ2");
  categor_->goTop();
  proveed_ = &ws.use("PROVEED");
  proveed_->setOrder("prove2");
  proveed_->goTop();
  queries_ = std::make_unique<query::Engine>(ws);
  session_.set("gl_Nuevo", xbase::Value(false));
  session_.set("v_cprod", xbase::Value(""));
  session_.set("v_npro", xbase::Value(0));

  pf1_ = new QTabWidget(this);
  pf1_->setObjectName(QStringLiteral("pf1"));
  pages_[Products] = makeProductsPage(*this);
  pages_[Movements] = makeMovementsPage(*this);
  pages_[Reports] = makeReportsPage(*this);
  pages_[Categories] = makeCategoriesPage(*this);
  const QString captions[] = {QStringLiteral("Crear Modificar Productos"),
                              QStringLiteral("Registrar Producción  y  Otras Salidas"),
                              QStringLiteral("Consultas y Reportes"), QStringLiteral("Clasifiación")};
  for (int i = 0; i < 4; ++i) {
    pages_[size_t(i)]->setObjectName(QStringLiteral("page%1").arg(i + 1));
    pf1_->addTab(pages_[size_t(i)], captions[i]);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(pf1_);
  resize(1000, 700);
  connect(pf1_, &QTabWidget::currentChanged, this, [this](int i) { pageShown(i); });
}

Creaprod::~Creaprod() {
  release();
  delete pf1_;
}

void Creaprod::showPage(Page p) {
  if (pf1_->currentIndex() == p) {
    pageShown(p);
  } else {
    pf1_->setCurrentIndex(p);
  }
}

void Creaprod::pageShown(int index) {
  if (index < 0 || index > 3 || released_) return;
  pages_[size_t(index)]->shown();
}

void Creaprod::exit() { finish(Accepted); }

void Creaprod::showEvent(QShowEvent* e) {
  forms::Window::showEvent(e);
  pageShown(pf1_->currentIndex());
}

void Creaprod::release() {
  if (released_) return;
  released_ = true;
  for (InventoryPage* p : pages_)
    if (p) p->release();
}

void Creaprod::done(int r) {
  release();
  queries_.reset();
  // As the system always did: every table open in the program is closed, not
  // only those this window took.
  session_.tables.closeAll();
  producto_ = categor_ = proveed_ = nullptr;
  forms::Window::done(r);
}

void openCreaprod(shell::Session& s, QWidget* from) {
  Creaprod w(s, from);
  forms::dialogs().run(w);
}

void registerAreas() {
  shell::registerArea("creaprod", openCreaprod);
  shell::registerArea("moviprod", [](shell::Session& s, QWidget* from) { openMoviprod(s, from); });
}

}  // namespace inventory
