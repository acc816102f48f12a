// Page 2, "Registrar Entregas": for now the frame's part of it, the number box
// the cursor goes to, "Deshacer" that gives page 1 back, and "Salir".
#include <QGridLayout>
#include <QLabel>

#include "forms/controls.h"
#include "forms/fields.h"
#include "orders/pedent.h"

namespace orders {
namespace {

class DeliveriesPage : public PedentPage {
 public:
  explicit DeliveriesPage(Pedent& frame) : PedentPage(frame) {
    number_ = new forms::TextBox(this);
    number_->setObjectName(QStringLiteral("txtFactura"));
    number_->setCapitals().setLimit(8);
    number_->setMaximumWidth(number_->fontMetrics().averageCharWidth() * 14);
    auto* label = new QLabel(QStringLiteral("No. Factura"), this);
    label->setBuddy(number_);
    auto* undo = new forms::Button(QStringLiteral("\\<Deshacer"), QStringLiteral("Seleccionar Otra Factura"), this);
    undo->setObjectName(QStringLiteral("cmdDeshacer"));
    auto* quit = new forms::Button(QStringLiteral("\\<Salir"), QStringLiteral("Salir"), this);
    quit->setObjectName(QStringLiteral("cmdSalir"));
    undo->onClick([this] {
      this->frame().setRegisterEnabled(true);
      number_->clear();
      number_->setFocus(Qt::OtherFocusReason);
    });
    quit->onClick([this] { this->frame().exit(); });

    auto* g = new QGridLayout(this);
    g->addWidget(label, 0, 0);
    g->addWidget(number_, 0, 1);
    g->setColumnStretch(2, 1);
    g->setRowStretch(1, 1);
    g->addWidget(undo, 2, 3);
    g->addWidget(quit, 2, 4);
  }
  QWidget* entryField() override { return number_; }

 private:
  forms::TextBox* number_;
};

}  // namespace

PedentPage* makeDeliveriesPage(Pedent& frame) { return new DeliveriesPage(frame); }

}  // namespace orders
