// The third page, "Consultas y Reportes": the movement query and the three
// product reports, which print straight from the product master and the
// categories.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/report_print.h"
#include "inventory/creaprod.h"
#include "inventory/moviprod.h"
#include "inventory/widgets.h"

namespace inventory {
namespace {

class ReportsPage : public InventoryPage {
 public:
  explicit ReportsPage(Creaprod& frame) : InventoryPage(frame) {
    auto* box = new QGroupBox(QStringLiteral("Consultas y Reportes"), this);
    auto* v = new QVBoxLayout(box);
    v->setSpacing(10);
    const auto add = [&](const char* name, const QString& caption) {
      forms::Button* b = button(this, name, caption);
      b->setMinimumWidth(fontMetrics().averageCharWidth() * 46);
      b->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 12px;"));
      v->addWidget(b);
      return b;
    };
    production_ = add("cmdProduccion", QStringLiteral("\\<1.   Reporte de Producción"));
    movements_ = add("cmdMovimiento", QStringLiteral("\\<2.   Movimiento General del Inventario"));
    stock_ = add("cmdExistencia", QStringLiteral("\\<3.   Reporte de Existencia"));
    prices_ = add("cmdPrecios", QStringLiteral("\\<4.   Listado de Precios y Costo"));
    categories_ = add("cmdCategorias", QStringLiteral("\\<5.   Listado de Categorías"));
    exit_ = button(this, "cmdSalir", QStringLiteral("\\<Salir"));

    // "Reporte de Producción" has never printed anything.
    production_->onClick([] {});
    movements_->onClick([this] { openMoviprod(this->frame().session(), this); });
    stock_->onClick([this] { print("rpExProd", "produ2", false); });
    prices_->onClick([this] { print("rpPreCos", "produ2", false); });
    categories_->onClick([this] { print("rpCateg", "categ1", true); });
    exit_->onClick([this] { this->frame().exit(); });

    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(box);
    centre->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exit_);
    auto* root = new QVBoxLayout(this);
    root->addSpacing(24);
    root->addLayout(centre);
    root->addStretch(1);
    root->addLayout(buttons);
  }

  void shown() override { production_->setFocus(Qt::OtherFocusReason); }

 private:
  void print(const char* layout, const char* tag, bool categories) {
    xbase::Table& t = categories ? frame().categor() : frame().producto();
    common::previewOrPrint(frame().session(), layout, *common::tableRows(t, tag), {}, this);
  }

  forms::Button *production_, *movements_, *stock_, *prices_, *categories_, *exit_;
};

}  // namespace

InventoryPage* makeReportsPage(Creaprod& frame) { return new ReportsPage(frame); }

}  // namespace inventory
