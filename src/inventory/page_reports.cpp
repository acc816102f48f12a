// The third page, "Consultas y Reportes".
#include <QVBoxLayout>

#include "inventory/creaprod.h"
#include "inventory/widgets.h"

namespace inventory {
namespace {

class ReportsPage : public InventoryPage {
 public:
  explicit ReportsPage(Creaprod& frame) : InventoryPage(frame) {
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

InventoryPage* makeReportsPage(Creaprod& frame) { return new ReportsPage(frame); }

}  // namespace inventory
