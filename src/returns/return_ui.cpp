#include "returns/return_ui.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>

#include "common/widgets.h"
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
