// The second page, "Registrar Producción  y  Otras Salidas": a product found
// by its code, then one movement of it, an entry (positive quantity, with its
// supplier) or an output (negative), logged in KARDEX01 and added to the stock.
#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "forms/clock.h"
#include "forms/prompter.h"
#include "inventory/creaprod.h"
#include "inventory/stock.h"
#include "inventory/widgets.h"
#include "model/numbers.h"
#include "shell/lookups.h"
#include "shell/netok.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace inventory {
namespace {

QString text(const xbase::Table& t, const char* field) {
  const xbase::Value v = t.get(field);
  if (v.type() != xbase::Type::Character) return QString();
  return QString::fromStdString(std::string(model::trimBlanks(v.str())));
}

double number(const xbase::Value& v) { return v.type() == xbase::Type::Numeric ? v.num() : 0; }

class MovementsPage : public InventoryPage {
 public:
  explicit MovementsPage(Creaprod& frame) : InventoryPage(frame) {
    build();
    clearPage();
    codeStep();
  }

  void shown() override {
    if (code_->isEnabled()) {
      code_->setFocus(Qt::OtherFocusReason);
    } else {
      date_->setFocus(Qt::OtherFocusReason);
    }
  }

 private:
  void build() {
    code_ = textBox(this, "txtCodigo", 10, 12, false);
    find_ = button(this, "cmdBuscar", QStringLiteral("\\<Buscar"));
    descrip_ = textBox(this, "txtDescrip", 30, 32);
    showOnly(descrip_);
    stock_ = numberBox(this, "txtExisten", QStringLiteral("-9999999.99"));
    showOnly(stock_);
    unit_ = textBox(this, "txtUnidad", 10, 11);
    showOnly(unit_);
    date_ = new forms::DateBox(this);
    date_->setObjectName(QStringLiteral("txtFecha"));
    date_->setFixedWidth(fontMetrics().averageCharWidth() * 12 + 14);
    quantity_ = numberBox(this, "txtCantidad", QStringLiteral("-9999999.99"));
    qtyUnit_ = textBox(this, "txtUnidad2", 10, 11);
    showOnly(qtyUnit_);
    supplier_ = numberBox(this, "txtNumpro", QStringLiteral("9999999"));
    see_ = button(this, "cmdVer", QStringLiteral("\\<Ver"));
    see_->setMinimumWidth(fontMetrics().averageCharWidth() * 8);
    supplierName_ = textBox(this, "txtNompro", 40, 34);
    showOnly(supplierName_);
    document_ = textBox(this, "txtDocumento", 8, 10);
    explain_ = textBox(this, "txtExplica", 30, 32);
    save_ = button(this, "cmdGrabar", QStringLiteral("\\<Grabar"));
    undo_ = button(this, "cmdDeshacer", QStringLiteral("\\<Deshacer"));
    exit_ = button(this, "cmdSalir", QStringLiteral("\\<Salir"));

    auto* product = new QGroupBox(QStringLiteral("Producto"), this);
    auto* p = new QGridLayout(product);
    p->setHorizontalSpacing(8);
    p->setVerticalSpacing(10);
    p->addWidget(common::fieldLabel(QStringLiteral("Código"), code_), 0, 0);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(code_);
    codeRow->addWidget(find_);
    codeRow->addStretch(1);
    p->addLayout(codeRow, 0, 1);
    p->addWidget(common::fieldLabel(QStringLiteral("Descripción"), descrip_), 1, 0);
    p->addWidget(descrip_, 1, 1, Qt::AlignLeft);
    p->addWidget(common::fieldLabel(QStringLiteral("Existencia"), stock_), 2, 0);
    auto* stockRow = new QHBoxLayout;
    stockRow->addWidget(stock_);
    stockRow->addSpacing(24);
    stockRow->addWidget(common::fieldLabel(QStringLiteral("Actual"), unit_));
    stockRow->addSpacing(4);
    stockRow->addWidget(unit_);
    stockRow->addStretch(1);
    p->addLayout(stockRow, 2, 1);
    p->setColumnStretch(1, 1);
    p->setColumnMinimumWidth(0, fontMetrics().averageCharWidth() * 14);

    supplierBox_ = new QWidget(this);
    auto* s = new QHBoxLayout(supplierBox_);
    s->setContentsMargins(0, 0, 0, 0);
    s->addWidget(supplier_);
    s->addWidget(see_);
    s->addWidget(supplierName_);
    s->addStretch(1);
    QSizePolicy keep = supplierBox_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    supplierBox_->setSizePolicy(keep);
    supplierLabel_ = common::fieldLabel(QStringLiteral("Proveedor"), supplier_);
    supplierLabel_->setSizePolicy(keep);

    auto* movement = new QGroupBox(QStringLiteral("Movimiento"), this);
    auto* m = new QGridLayout(movement);
    m->setHorizontalSpacing(8);
    m->setVerticalSpacing(10);
    m->addWidget(common::fieldLabel(QStringLiteral("Fecha"), date_), 0, 0);
    m->addWidget(date_, 0, 1, Qt::AlignLeft);
    m->addWidget(common::fieldLabel(QStringLiteral("Cantidad"), quantity_), 1, 0);
    auto* qtyRow = new QHBoxLayout;
    qtyRow->addWidget(quantity_);
    qtyRow->addWidget(qtyUnit_);
    qtyRow->addStretch(1);
    m->addLayout(qtyRow, 1, 1);
    auto* note = new QLabel(QStringLiteral("<b>NOTA:</b> Si es una SALIDA, coloque el signo (-) menos a la Cantidad"), this);
    note->setObjectName(QStringLiteral("lblNota"));
    m->addWidget(note, 2, 1);
    m->addWidget(supplierLabel_, 3, 0);
    m->addWidget(supplierBox_, 3, 1);
    m->addWidget(common::fieldLabel(QStringLiteral("No. Documento"), document_), 4, 0);
    m->addWidget(document_, 4, 1, Qt::AlignLeft);
    m->addWidget(common::fieldLabel(QStringLiteral("Explicación"), explain_), 5, 0);
    m->addWidget(explain_, 5, 1, Qt::AlignLeft);
    m->setColumnStretch(1, 1);
    m->setColumnMinimumWidth(0, fontMetrics().averageCharWidth() * 14);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(undo_);
    buttons->addWidget(exit_);

    auto* root = new QVBoxLayout(this);
    root->addWidget(product);
    root->addWidget(movement);
    root->addStretch(1);
    root->addLayout(buttons);

    setTabOrder(code_, find_);
    setTabOrder(find_, date_);
    setTabOrder(date_, quantity_);
    setTabOrder(quantity_, supplier_);
    setTabOrder(supplier_, see_);
    setTabOrder(see_, document_);
    setTabOrder(document_, explain_);
    setTabOrder(explain_, save_);
    setTabOrder(save_, undo_);
    setTabOrder(undo_, exit_);

    code_->onEnter([this] { clearPage(); });
    code_->onLeave([this] { return leaveCode(); });
    find_->onClick([this] { findProduct(); });
    date_->onEnter([this] {
      code_->setEnabled(false);
      find_->setEnabled(false);
      for (QWidget* w : {static_cast<QWidget*>(quantity_), static_cast<QWidget*>(document_),
                         static_cast<QWidget*>(explain_)})
        w->setEnabled(true);
    });
    quantity_->onEnter([this] { showSupplier(false); });
    quantity_->onLeave([this] {
      save_->setEnabled(true);
      showSupplier(quantity_->value() > 0);
      return forms::Leave::proceed();
    });
    supplier_->onEnter([this] { see_->setEnabled(true); });
    supplier_->onLeave([this] { return leaveSupplier(); });
    see_->onClick([this] { seeSuppliers(); });
    document_->onEnter([this] {
      if (quantity_->value() == 0)
        QTimer::singleShot(0, this, [this] { quantity_->setFocus(Qt::OtherFocusReason); });
    });
    explain_->onEnter([this] {
      if (quantity_->value() > 0) see_->setEnabled(false);
    });
    save_->onClick([this] { save(); });
    undo_->onClick([this] { backToCode(); });
    exit_->onClick([this] { this->frame().exit(); });
  }

  // Everything of the last product and movement goes; the date is today's.
  void clearPage() {
    found_.clear();
    for (QLineEdit* e : {static_cast<QLineEdit*>(descrip_), static_cast<QLineEdit*>(unit_),
                         static_cast<QLineEdit*>(qtyUnit_), static_cast<QLineEdit*>(supplierName_),
                         static_cast<QLineEdit*>(document_), static_cast<QLineEdit*>(explain_)})
      e->clear();
    stock_->setValue(0);
    quantity_->setValue(0);
    supplier_->setValue(0);
    date_->setDate(forms::Clock::todayDate());
    showSupplier(false);
  }

  // The code step: only the code box, "Buscar" and the way out take input.
  void codeStep() {
    code_->setEnabled(true);
    find_->setEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(date_), static_cast<QWidget*>(quantity_),
                       static_cast<QWidget*>(document_), static_cast<QWidget*>(explain_),
                       static_cast<QWidget*>(save_)})
      w->setEnabled(false);
  }

  void showSupplier(bool on) {
    if (!on) {
      supplier_->setValue(0);
      supplierName_->clear();
    }
    supplierLabel_->setVisible(on);
    supplierBox_->setVisible(on);
  }

  // Heading for a button that acts on its own: the code is not looked up.
  static bool headingFor(QWidget* w) { return QApplication::focusWidget() == w; }
  // The focus goes to another page or the page tabs: nothing is looked up.
  bool leavingPage() const {
    QWidget* next = QApplication::focusWidget();
    return !isVisible() || (next && next != this && !isAncestorOf(next));
  }

  forms::Leave leaveCode() {
    if (leavingPage() || headingFor(find_) || headingFor(exit_) || headingFor(undo_))
      return forms::Leave::proceed();
    const std::string typed = code_->text().toStdString();
    if (model::trimBlanks(typed).empty()) {
      const std::string chosen = shell::seekprod(frame().session(), this);
      if (!chosen.empty()) code_->setText(QString::fromStdString(chosen));
      return forms::Leave::stay();
    }
    xbase::Table& producto = frame().producto();
    const std::string order = producto.order();
    const uint32_t at = producto.recno();
    producto.setOrder("produ1");
    // As typed: the beginning of a code finds the first product whose code begins so.
    const bool found = producto.seek(xbase::Value(typed), xbase::SeekMode::Partial);
    if (found) {
      found_ = text(producto, "CODIGO").toStdString();
      code_->setText(QString::fromStdString(found_));
      descrip_->setText(text(producto, "DESCRIP"));
      unit_->setText(text(producto, "UNIVTA1"));
      qtyUnit_->setText(unit_->text());
      stock_->setValue(number(producto.get("EXISTEN")));
    }
    producto.setOrder(order);
    if (!producto.go(at)) producto.goTop();
    if (!found) {
      forms::prompter().error(QStringLiteral("EL PRODUCTO INDICADO NO EXISTE"));
      code_->selectAll();  // back in the box as on entry, to be typed over
      return forms::Leave::stay();
    }
    quantity_->setValue(0);
    document_->clear();
    explain_->clear();
    date_->setDate(forms::Clock::todayDate());
    date_->setEnabled(true);
    return forms::Leave::to(date_);
  }

  void findProduct() {
    if (!code_->isEnabled()) return;
    const std::string chosen = shell::seekprod(frame().session(), this);
    if (!chosen.empty()) code_->setText(QString::fromStdString(chosen));
    code_->setFocus(Qt::OtherFocusReason);
  }

  // The supplier's name for the number in the box, empty when none has it.
  void showSupplierName() {
    supplierName_->clear();
    xbase::Table& proveed = frame().proveed();
    const std::string order = proveed.order();
    const uint32_t at = proveed.recno();
    proveed.setOrder("prove1");
    if (proveed.seek(xbase::Value(int64_t(std::llround(supplier_->value()))), xbase::SeekMode::Exact))
      supplierName_->setText(text(proveed, "NOMPRO"));
    proveed.setOrder(order);
    if (!proveed.go(at)) proveed.goTop();
  }

  forms::Leave leaveSupplier() {
    if (leavingPage() || headingFor(see_)) return forms::Leave::proceed();
    if (supplier_->value() != 0) showSupplierName();
    // A button pressed from here does what it says; Tab goes on to the explanation.
    if (qobject_cast<QAbstractButton*>(QApplication::focusWidget())) return forms::Leave::proceed();
    return forms::Leave::to(explain_);
  }

  void seeSuppliers() {
    const int chosen = shell::seekpro(frame().session(), this);
    if (chosen == 0) {
      supplier_->setFocus(Qt::OtherFocusReason);
      return;
    }
    supplier_->setValue(chosen);
    showSupplierName();
    explain_->setFocus(Qt::OtherFocusReason);
  }

  void save() {
    if (found_.empty()) {
      forms::prompter().error(QStringLiteral("EL PRODUCTO INDICADO NO EXISTE"));
      backToCode();
      return;
    }
    Movement m;
    m.codigo = found_;
    m.cantidad = quantity_->value();
    m.documento = document_->text().toStdString();
    m.explica = explain_->text().toStdString();
    m.date = date_->date();
    m.unidad = qtyUnit_->text().toStdString();
    m.numpro = int64_t(std::llround(supplier_->value()));
    if (m.cantidad == 0) {
      forms::prompter().error(QStringLiteral("DEBE INDICAR LA CANTIDAD"));
      quantity_->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (m.date.empty()) {
      forms::prompter().error(QStringLiteral("DEBE INDICAR LA FECHA"));
      date_->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (!forms::prompter().ask(QStringLiteral("DESEA GRABAR EL REGISTRO"))) return;
    xbase::Workspace& ws = frame().session().tables;
    const bool wasOpen = ws.isOpen("KARDEX01");
    bool stocked = false;
    {
      xbase::Table& kardex = ws.use("KARDEX01");
      struct Close {
        xbase::Workspace& ws;
        bool keep;
        ~Close() {
          if (!keep) ws.close("KARDEX01");
        }
      } close{ws, wasOpen};
      stocked = recordMovement(kardex, frame().producto(), m, [](xbase::Table& t) { shell::netok(t); });
    }
    if (!stocked) forms::prompter().error(QStringLiteral("PRODUCTO NO ENCONTRADO"));
    backToCode();
  }

  void backToCode() {
    codeStep();
    code_->clear();
    code_->setFocus(Qt::OtherFocusReason);
    clearPage();
  }

  std::string found_;  // the code of the product the movement belongs to
  forms::TextBox *code_, *descrip_, *unit_, *qtyUnit_, *supplierName_, *document_, *explain_;
  forms::NumberBox *stock_, *quantity_, *supplier_;
  forms::DateBox* date_;
  forms::Button *find_, *see_, *save_, *undo_, *exit_;
  QWidget* supplierBox_;
  QLabel* supplierLabel_;
};

}  // namespace

InventoryPage* makeMovementsPage(Creaprod& frame) { return new MovementsPage(frame); }

}  // namespace inventory
