// Page 3, "Recibo de Documentos (del conductor)": for now the frame's part of it, the delivery-number box
// the cursor goes to, "Deshacer" that gives page 1 back, and "Salir".
#include <QGridLayout>
#include <QLabel>

#include "forms/controls.h"
#include "forms/fields.h"
#include "orders/pedent.h"

namespace orders {
namespace {

class DocumentsPage : public PedentPage {
 public:
  explicit DocumentsPage(Pedent& frame) : PedentPage(frame) {
    number_ = new forms::TextBox(this);
    number_->setObjectName(QStringLiteral("txtNument"));
    number_->setCapitals().setLimit(8);
    number_->setMaximumWidth(number_->fontMetrics().averageCharWidth() * 14);
    auto* label = new QLabel(QStringLiteral("No. Entrega"), this);
    label->setBuddy(number_);
    auto* undo = new forms::Button(QStringLiteral("\\<Deshacer"), QStringLiteral(""), this);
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

PedentPage* makeDocumentsPage(Pedent& frame) { return new DocumentsPage(frame); }

}  // namespace orders
