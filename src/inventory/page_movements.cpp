// The second page, "Registrar Producción  y  Otras Salidas".
#include <QVBoxLayout>

#include "inventory/creaprod.h"
#include "inventory/widgets.h"

namespace inventory {
namespace {

class MovementsPage : public InventoryPage {
 public:
  explicit MovementsPage(Creaprod& frame) : InventoryPage(frame) {
    exit_ = button(this, "cmdSalir", QStringLiteral("\\<Salir"));
    exit_->onClick([this] { this->frame().exit(); });
    auto* root = new QVBoxLayout(this);
    root->addStretch(1);
    root->addWidget(exit_, 0, Qt::AlignRight);
  }
  void shown() override { exit_->setFocus(Qt::OtherFocusReason); }

 private:
  forms::Button* exit_;
};

}  // namespace

InventoryPage* makeMovementsPage(Creaprod& frame) { return new MovementsPage(frame); }

}  // namespace inventory
