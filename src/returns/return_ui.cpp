#include "returns/return_ui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

#include "common/widgets.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "xbase/error.h"

namespace returns {

void legibleWhenDisabled(QLineEdit* e) {
  QPalette p = e->palette();
  p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::WindowText));
  e->setPalette(p);
}

void displayOnly(QLineEdit* e) {
  common::displayOnly(e);
  legibleWhenDisabled(e);
}

ReturnCheck confirmReturn(const std::vector<CurLine>& lines, const std::string& devPor, const std::string& reason) {
  const ReturnCheck found = checkReturn(lines, devPor, reason);
  switch (found) {
    case ReturnCheck::Ready:
      break;
    case ReturnCheck::Negative:
      forms::prompter().error(QStringLiteral(
          "NO SE PUEDE CONTINUAR PORQUE HAY VALORES NEGATIVOS EN LA CANTIDAD A REGRESAR...POR FAVOR VERIFIQUE"));
      break;
    case ReturnCheck::AllZero:
      forms::prompter().error(QStringLiteral("NO SE PUEDE REALIZAR EL REGRESO PORQUE TODAS LAS CANTIDADES A REGRESAR "
                                             "ESTAN EN CERO(0)...POR FAVOR VERIFIQUE"));
      break;
    case ReturnCheck::WhoOrWhyMissing:
      forms::prompter().error(QStringLiteral(
          "DEBE INDICAR EL NOMBRE DE LA PERSONA O CONDUCTOR QUE TRAE LA MERCANCIA O EL MOTIVO DEL REGRESO...POR "
          "FAVOR VERIFIQUE AMBOS CAMPOS"));
      break;
  }
  return found;
}

forms::TextBox* displayBox(QWidget* parent, const char* name, int chars) {
  forms::TextBox* t = common::displayBox(parent, name, chars);
  legibleWhenDisabled(t);
  return t;
}

ReturnParts makeReturnParts(QWidget* w, bool editable, const QString& zeroCaption) {
  const int ch = w->fontMetrics().averageCharWidth();
  ReturnParts p;
  p.date = displayBox(w, "txtFecha", 11);
  p.date->setMaximumWidth(ch * 13);
  p.client = displayBox(w, "txtNombre", 40);
  p.deliverTo = displayBox(w, "txtEntregara", 40);
  p.address = displayBox(w, "txtDireccion", 40);
  p.delivery = displayBox(w, "txtEntrega", 10);
  p.delivery->setMaximumWidth(ch * 12);
  p.grid = new forms::Grid(w);
  p.grid->setObjectName(QStringLiteral("grdDetalle"));
  p.grid->setColumns({{QStringLiteral("Producto"), "desprod", ch * 56},
                      {QStringLiteral("Cant. a Regresar"), "cantreg", ch * 22, editable, false, 2},
                      {QStringLiteral("Entregado"), "cantidad", ch * 18, false, false, 2},
                      {QStringLiteral("Codigo"), "codigo", ch * 14}});
  if (editable) p.grid->setEditable(true);
  p.grid->setMinimumHeight(w->fontMetrics().height() * 12);
  p.zero = common::button(w, "cmdCero", zeroCaption);
  p.save = common::button(w, "cmdGrabar", QStringLiteral("\\<Grabar"));
  p.undo = common::button(w, "cmdDeshacer", QStringLiteral("\\<Deshacer"));
  p.print = common::button(w, "cmdImprimir", QStringLiteral("\\<Imprimir"));
  p.quit = common::button(w, "cmdSalir", QStringLiteral("\\<SALIR"));
  return p;
}

QGridLayout* orderBoxes(const ReturnParts& p, QWidget* number) {
  auto* order = new QGridLayout;
  order->setHorizontalSpacing(8);
  order->addWidget(common::fieldLabel(QStringLiteral("# Factura"), number), 0, 0);
  order->addWidget(number, 0, 1);
  order->addWidget(common::fieldLabel(QStringLiteral("Fecha"), p.date), 0, 2);
  order->addWidget(p.date, 0, 3);
  order->addWidget(common::fieldLabel(QStringLiteral("Cliente/Distrib."), p.client), 1, 0);
  order->addWidget(p.client, 1, 1, 1, 3);
  order->addWidget(common::fieldLabel(QStringLiteral("Entregar a"), p.deliverTo), 2, 0);
  order->addWidget(p.deliverTo, 2, 1, 1, 3);
  order->addWidget(common::fieldLabel(QStringLiteral("Dirección"), p.address), 3, 0);
  order->addWidget(p.address, 3, 1, 1, 3);
  order->setColumnStretch(4, 1);
  return order;
}

void layOutReturnWindow(QWidget* w, const QString& heading, QLayout* top, const ReturnParts& p, QWidget* devPor,
                        QWidget* reason) {
  auto* detail = new QVBoxLayout;
  detail->addWidget(p.grid, 1);
  auto* zeroRow = new QHBoxLayout;
  zeroRow->addStretch(1);
  zeroRow->addWidget(p.zero);
  detail->addLayout(zeroRow);

  auto* who = new QGridLayout;
  who->setHorizontalSpacing(8);
  who->addWidget(common::fieldLabel(QStringLiteral("Dev. por"), devPor), 0, 0);
  who->addWidget(devPor, 0, 1);
  who->addWidget(common::fieldLabel(QStringLiteral("Motivo\ndel Regreso"), reason), 1, 0);
  who->addWidget(reason, 1, 1);
  who->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QWidget* b : {static_cast<QWidget*>(p.save), static_cast<QWidget*>(p.undo), static_cast<QWidget*>(p.print),
                     static_cast<QWidget*>(p.quit)})
    buttons->addWidget(b);
  buttons->addStretch(1);

  auto* v = new QVBoxLayout(w);
  v->addWidget(common::heading(heading));
  v->addLayout(top);
  v->addWidget(common::framed(QStringLiteral("DETALLE DE LA ENTREGA"), detail), 1);
  v->addWidget(common::framed(QString(), who));
  v->addLayout(buttons);
}

xbase::Value CurdpedSource::value(int row, std::string_view f) const {
  const CurLine& l = rows_.at(size_t(row));
  if (f == "desprod") return xbase::Value(l.desprod);
  if (f == "codigo") return xbase::Value(l.codigo);
  if (f == "cantidad") return xbase::Value(l.cantidad);
  if (f == "cantreg") return xbase::Value(l.cantreg);
  if (f == "linea") return xbase::Value(l.linea);
  if (f == "unidad") return xbase::Value(l.unidad);
  if (f == "enlace") return xbase::Value(l.enlace);
  throw xbase::Error(xbase::kFieldNotFound, "curdped has no field " + std::string(f));
}

int CurdpedSource::width(std::string_view f) const {
  if (f == "desprod") return 50;
  if (f == "codigo" || f == "unidad") return 10;
  if (f == "cantidad" || f == "cantreg") return 12;
  return 0;
}

int CurdpedSource::decimals(std::string_view f) const { return f == "cantidad" || f == "cantreg" ? 2 : -1; }

void CurdpedSource::setValue(int row, std::string_view f, const xbase::Value& v) {
  if (f != "cantreg" || v.type() != xbase::Type::Numeric)
    throw xbase::Error(xbase::kDataTypeMismatch, "curdped: only the quantity to return can be changed");
  rows_.at(size_t(row)).cantreg = double(cents(v.num())) / 100.0;
  if (written_) written_(row);
}

}  // namespace returns
