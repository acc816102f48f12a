#include "orders/prnent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "forms/controls.h"
#include "xbase/table.h"

namespace orders {

Prnent::Prnent(QWidget* parent) : forms::Window(QStringLiteral("COMPROBANTE DE ENTREGA"), {}, parent) {
  setObjectName(QStringLiteral("prnent"));
  auto* title = new QLabel(QStringLiteral("OPCIONES DE IMPRESION"), this);
  title->setObjectName(QStringLiteral("lblOpciones"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setAlignment(Qt::AlignCenter);

  options_ = new forms::OptionGroup(QString(), Qt::Vertical, this);
  options_->setObjectName(QStringLiteral("optOpciones"));
  for (const char* text : {"Productos Entregados", "Productos Entregados y Pendientes",
                           "Sólo los Productos Pendientes", "Todos los Productos"})
    options_->addOption(QString::fromUtf8(text));
  options_->setValue(1);

  auto* accept = new forms::Button(QStringLiteral("Aceptar"), QString(), this);
  accept->setObjectName(QStringLiteral("cmdAceptar"));
  accept->setDefault(true);
  auto* cancel = new forms::Button(QStringLiteral("Cancelar"), QString(), this);
  cancel->setObjectName(QStringLiteral("cmdCancelar"));
  accept->onClick([this] {
    optprn_ = options_->value();
    finish(Accepted);
  });
  cancel->onClick([this] {
    optprn_ = 0;
    finish(Rejected);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  auto* v = new QVBoxLayout(this);
  v->addWidget(title);
  v->addWidget(options_, 0, Qt::AlignHCenter);
  v->addLayout(buttons);
  setFixedSize(sizeHint());
}

int prnent(QWidget* parent) {
  Prnent d(parent);
  forms::dialogs().run(d);
  return d.v_optprn();
}

int imprimir(VoucherInputs in, xbase::Table& atmpdp, QWidget* parent) {
  in.v_optprn = 0;
  in.v_optprn = prnent(parent);
  if (in.v_optprn == 0) return 0;
  struct Lift {
    xbase::Table& t;
    ~Lift() {
      t.setFilter(nullptr);
      t.goTop();
    }
  } lift{atmpdp};
  atmpdp.setFilter(printFilter(in.v_optprn));
  in.atmpdp = visibleLines(atmpdp);
  in.codePage = atmpdp.codePage();
  imprcomp1(in);
  return in.v_optprn;
}

}  // namespace orders
