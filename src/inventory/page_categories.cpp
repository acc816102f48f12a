// The fourth page, "Clasifiación": the product categories by name, a new
// category with the code after the highest one, and renames.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "forms/grid.h"
#include "forms/prompter.h"
#include "inventory/entry_page.h"
#include "inventory/stock.h"
#include "inventory/widgets.h"
#include "model/numbers.h"
#include "shell/netok.h"
#include "xbase/table.h"

namespace inventory {
namespace {

QString display(const xbase::Value& v) {
  if (v.type() != xbase::Type::Character) return QString();
  return QString::fromStdString(std::string(model::trimBlanks(v.str())));
}

class CategoriesPage : public EntryPage {
 public:
  explicit CategoriesPage(Creaprod& frame)
      : EntryPage(frame, frame.categor(), "categ2", "NOMCAT", QStringLiteral("GATEGORIAS")) {
    build();
    rest();
    if (list_->currentRow() >= 0) fill(list_->currentRow());
  }

 protected:
  void fill(int row) override {
    code_->setText(display(list_->source()->value(row, "CODCAT")));
    name_->setText(display(list_->source()->value(row, "NOMCAT")));
  }

  void setBoxesEnabled(bool on) override {
    code_->setEnabled(false);
    name_->setEnabled(on);
  }

  void startNew() override {
    enterEntry(Mode::New, QStringLiteral("Nueva Categoría"));
    code_->setText(QString::fromStdString(proposedCategoryCode(table())));
    name_->clear();
    setBoxesEnabled(true);
    save_->setEnabled(false);
    name_->setFocus(Qt::OtherFocusReason);
  }

  void startChange() override {
    const int row = list_->currentRow();
    enterEntry(Mode::Change, QStringLiteral("Modificar Categoría"));
    if (row >= 0) fill(row);
    setBoxesEnabled(true);
    save_->setEnabled(true);
    name_->setFocus(Qt::OtherFocusReason);
  }

  void save() override {
    const std::string name = name_->text().toStdString();
    if (mode() == Mode::New) {
      if (!forms::prompter().ask(QStringLiteral("DESEA AGREGAR ESTA CATEGORIA DE PRODUCTOS"))) return;
      if (proposedCategoryCode(table()).size() > 3) {
        forms::prompter().error(QStringLiteral("NO SE PUEDEN CREAR MAS CATEGORIAS"));
        return;
      }
      code_->setText(QString::fromStdString(addCategory(table(), name)));
    } else if (mode() == Mode::Change) {
      const uint32_t row = currentRow();
      if (row == 0) return;
      renameCategory(table(), row, name, [](xbase::Table& t) { shell::netok(t); });
    }
    // The products page reads the categories again when it comes forward.
    finishEntry();
  }

  void clearBoxes() override {
    code_->clear();
    name_->clear();
  }

 private:
  void build() {
    code_ = textBox(this, "txtCodcat", 3, 5);
    code_->setEnabled(false);
    name_ = textBox(this, "txtNomcat", 30, 32);
    name_->onEnter([this] {
      if (mode() != Mode::Resting) {
        save_->setEnabled(true);
        undo_->setEnabled(true);
      }
    });

    auto* box = new QGroupBox(QStringLiteral("Categoría"), this);
    auto* g = new QGridLayout(box);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(10);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(code_);
    codeRow->addStretch(1);
    codeRow->addWidget(banner_);
    g->addWidget(common::fieldLabel(QStringLiteral("Código"), code_), 0, 0);
    g->addLayout(codeRow, 0, 1);
    g->addWidget(common::fieldLabel(QStringLiteral("Descripción"), name_), 1, 0);
    g->addWidget(name_, 1, 1, Qt::AlignLeft);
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
    setTabOrder(list_, name_);
    setTabOrder(name_, save_);
    setTabOrder(save_, undo_);
  }

  forms::TextBox *code_, *name_;
};

}  // namespace

InventoryPage* makeCategoriesPage(Creaprod& frame) { return new CategoriesPage(frame); }

}  // namespace inventory
