// The first page, "Crear Modificar Productos": the product master in
// description order, a new product numbered within its category under the
// category row's lock, and changes of a product's description, unit and prices.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "forms/grid.h"
#include "forms/prompter.h"
#include "inventory/entry_page.h"
#include "inventory/stock.h"
#include "inventory/widgets.h"
#include "model/numbers.h"
#include "query/engine.h"
#include "shell/netok.h"
#include "xbase/table.h"

namespace inventory {
namespace {

QString display(const xbase::Value& v) {
  if (v.type() != xbase::Type::Character) return QString();
  return QString::fromStdString(std::string(model::trimBlanks(v.str())));
}

double number(const xbase::Value& v) { return v.type() == xbase::Type::Numeric ? v.num() : 0; }

struct Category {
  uint32_t recno;
  std::string code, name;
  int64_t sequence;
};

class ProductsPage : public EntryPage {
 public:
  explicit ProductsPage(Creaprod& frame)
      : EntryPage(frame, frame.producto(), "produ2", "DESCRIP", QStringLiteral("LISTA DE PRODUCTOS")) {
    build();
    loadCategories();
    zeroNumbers();
    rest();
    if (list_->currentRow() >= 0) fill(list_->currentRow());
  }

  void shown() override {
    if (mode() == Mode::Resting) loadCategories();
    EntryPage::shown();
  }

 protected:
  void fill(int row) override {
    forms::RowSource* src = list_->source();
    code_->setText(display(src->value(row, "CODIGO")));
    descrip_->setText(display(src->value(row, "DESCRIP")));
    const xbase::Value cat(display(src->value(row, "CODCAT")).toStdString());
    catName_->setCode(cat);
    catCode_->setCode(cat);
    unit_->setText(display(src->value(row, "UNIVTA1")));
    cost_->setValue(number(src->value(row, "CTOPROM")));
    price1_->setValue(number(src->value(row, "PRECIO11")));
    price2_->setValue(number(src->value(row, "PRECIO12")));
    price3_->setValue(number(src->value(row, "PRECIO13")));
    stock_->setValue(number(src->value(row, "EXISTEN")));
  }

  void setBoxesEnabled(bool on) override {
    for (QWidget* w : entryBoxes()) w->setEnabled(on);
    code_->setEnabled(on && mode() == Mode::New);
    catName_->setEnabled(on && mode() == Mode::New);
    catCode_->setEnabled(false);
    stock_->setEnabled(false);
  }

  void startNew() override {
    loadCategories();
    if (categories_.empty()) {
      forms::prompter().error(QStringLiteral("DEBE CREAR PRIMERO UNA CATEGORIA DE PRODUCTOS"));
      return;
    }
    enterEntry(Mode::New, QStringLiteral("Nuevo Producto"));
    clearBoxes();
    setBoxesEnabled(true);
    save_->setEnabled(false);
    descrip_->setFocus(Qt::OtherFocusReason);
  }

  void startChange() override {
    const int row = list_->currentRow();
    enterEntry(Mode::Change, QStringLiteral("Modificar Producto"));
    if (row >= 0) fill(row);
    setBoxesEnabled(true);
    save_->setEnabled(true);
    descrip_->setFocus(Qt::OtherFocusReason);
  }

  void save() override {
    Product p;
    p.descrip = descrip_->text().toStdString();
    p.univta1 = unit_->text().toStdString();
    p.ctoprom = cost_->value();
    p.precio11 = price1_->value();
    p.precio12 = price2_->value();
    p.precio13 = price3_->value();
    p.existen = stock_->value();
    if (mode() == Mode::New) {
      const int i = catName_->currentIndex();
      if (i < 0 || i >= int(categories_.size())) return;
      if (!forms::prompter().ask(QStringLiteral("DESEA AGREGAR ESTE PRODUCTO"))) return;
      const Category& c = categories_[size_t(i)];
      if (fresh(c).sequence >= 999999) {
        forms::prompter().error(QStringLiteral("LA CATEGORIA NO ADMITE MAS PRODUCTOS"));
        return;
      }
      const std::string code = addProduct(table(), frame().categor(), c.recno, p, netok);
      code_->setText(QString::fromStdString(code));
    } else if (mode() == Mode::Change) {
      const uint32_t row = currentRow();
      if (row == 0) return;
      changeProduct(table(), row, p, netok);
    }
    finishEntry();
  }

  void clearBoxes() override {
    code_->clear();
    descrip_->clear();
    unit_->clear();
    if (catName_->count() > 0) {
      catName_->setCurrentIndex(0);
      catCode_->setCurrentIndex(0);
    }
    zeroNumbers();
  }

 private:
  static void netok(xbase::Table& t) { shell::netok(t); }

  std::vector<QWidget*> entryBoxes() const {
    return {code_, descrip_, unit_, catName_, cost_, price1_, price2_, price3_};
  }

  void zeroNumbers() {
    for (forms::NumberBox* n : {cost_, price1_, price2_, price3_, stock_}) n->setValue(0);
  }

  void build() {
    code_ = textBox(this, "txtCodigo", 10, 12);
    descrip_ = textBox(this, "txtDescrip", 30, 32);
    catName_ = new forms::Picker(this);
    catName_->setObjectName(QStringLiteral("cboCategoria"));
    catName_->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
    catCode_ = new forms::Picker(this);
    catCode_->setObjectName(QStringLiteral("cboCodcat"));
    catCode_->setFixedWidth(fontMetrics().averageCharWidth() * 6 + 30);
    catCode_->setEnabled(false);
    unit_ = textBox(this, "txtUnidad", 10, 12);
    cost_ = numberBox(this, "txtCosto", QStringLiteral("9999.99"));
    price1_ = numberBox(this, "txtPrecio1", QStringLiteral("9999.99"));
    price2_ = numberBox(this, "txtPrecio2", QStringLiteral("9999.99"));
    price3_ = numberBox(this, "txtPrecio3", QStringLiteral("9999.99"));
    stock_ = numberBox(this, "txtExisten", QStringLiteral("-9999999.99"));
    showOnly(stock_);

    connect(catName_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
      if (i >= 0 && i < catCode_->count()) catCode_->setCurrentIndex(i);
    });
    forms::onLeave(catName_, [this] {
      if (mode() == Mode::New) {
        const int i = catName_->currentIndex();
        if (i >= 0 && i < int(categories_.size())) {
          const Category c = fresh(categories_[size_t(i)]);
          code_->setText(QString::fromStdString(model::productCode(c.code, c.sequence + 1)));
          save_->setEnabled(true);
        }
      }
      return forms::Leave::proceed();
    });

    auto* box = new QGroupBox(QStringLiteral("Producto"), this);
    auto* g = new QGridLayout(box);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(10);
    int r = 0;
    auto line = [&](const QString& caption, QWidget* field, QLayout* rest = nullptr) {
      g->addWidget(common::fieldLabel(caption, field), r, 0);
      if (rest) {
        g->addLayout(rest, r, 1);
      } else {
        g->addWidget(field, r, 1, Qt::AlignLeft);
      }
      ++r;
    };
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(code_);
    codeRow->addStretch(1);
    codeRow->addWidget(banner_);
    line(QStringLiteral("Código"), code_, codeRow);
    line(QStringLiteral("Descripción"), descrip_);
    auto* catRow = new QHBoxLayout;
    catRow->addWidget(catName_);
    catRow->addWidget(catCode_);
    catRow->addStretch(1);
    line(QStringLiteral("Categoría"), catName_, catRow);
    line(QStringLiteral("Unidad"), unit_);
    line(QStringLiteral("Costo"), cost_);
    auto* prices = new QHBoxLayout;
    prices->setSpacing(8);
    prices->addWidget(price1_);
    prices->addWidget(price2_);
    prices->addWidget(price3_);
    prices->addStretch(1);
    line(QStringLiteral("Precios"), price1_, prices);
    line(QStringLiteral("Existencia"), stock_);
    g->setColumnStretch(1, 1);

    list_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 2);
    top->addSpacing(8);
    auto* right = new QVBoxLayout;
    right->addWidget(box);
    right->addStretch(1);
    top->addLayout(right, 3);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top, 1);
    root->addLayout(buttonRow());

    setTabOrder(list_, code_);
    setTabOrder(code_, descrip_);
    setTabOrder(descrip_, catName_);
    setTabOrder(catName_, unit_);
    setTabOrder(unit_, cost_);
    setTabOrder(cost_, price1_);
    setTabOrder(price1_, price2_);
    setTabOrder(price2_, price3_);
    setTabOrder(price3_, save_);
    setTabOrder(save_, undo_);
  }

  // The categories by name, for both lists.
  void loadCategories() {
    const int was = catName_->currentIndex();
    query::Cursor c = frame().queries().query("SELECT _recno, codcat, nomcat, secuencia FROM CATEGOR ORDER BY nomcat, codcat");
    categories_.clear();
    std::vector<forms::Picker::Entry> names, codes;
    for (size_t r = 0; r < c.rowCount(); ++r) {
      Category cat{uint32_t(std::llround(c.value(r, 0).num())), c.value(r, 1).isNull() ? "" : c.value(r, 1).str(),
                   c.value(r, 2).isNull() ? "" : c.value(r, 2).str(),
                   c.value(r, 3).isNull() ? 0 : int64_t(std::llround(c.value(r, 3).num()))};
      names.push_back({xbase::Value(cat.code), QString::fromStdString(cat.name)});
      codes.push_back({xbase::Value(cat.code), QString::fromStdString(cat.code)});
      categories_.push_back(std::move(cat));
    }
    const xbase::Value chosen = catName_->code();
    catName_->fill(names);
    catCode_->fill(codes);
    if (!chosen.isNull() && catName_->setCode(chosen)) {
      catCode_->setCode(chosen);
    } else if (was >= 0 && catName_->count() > 0) {
      catName_->setCurrentIndex(0);
      catCode_->setCurrentIndex(0);
    }
  }

  // The category as it stands in the file now: another station may have numbered since.
  Category fresh(const Category& c) {
    query::Cursor q = frame().queries().query("SELECT secuencia FROM CATEGOR WHERE _recno = ?1",
                                              {xbase::Value(int64_t(c.recno))});
    Category out = c;
    if (q.rowCount() > 0 && !q.value(0, 0).isNull()) out.sequence = std::llround(q.value(0, 0).num());
    return out;
  }

  forms::TextBox *code_, *descrip_, *unit_;
  forms::Picker *catName_, *catCode_;
  forms::NumberBox *cost_, *price1_, *price2_, *price3_, *stock_;
  std::vector<Category> categories_;
};

}  // namespace

InventoryPage* makeProductsPage(Creaprod& frame) { return new ProductsPage(frame); }

}  // namespace inventory
