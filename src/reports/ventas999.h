#pragma once
// formventa999: the invoices of a period that hold a line of product code 999,
// and the code-999 lines of the invoice chosen in that list. Not modal; it
// only reads.
#include <QLabel>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/rows.h"
#include "forms/window.h"
#include "query/engine.h"

namespace shell {
class Session;
}

namespace reports {

class Formventa999 : public forms::Window {
 public:
  explicit Formventa999(shell::Session& s, QWidget* parent = nullptr);
  ~Formventa999() override;

  forms::DateBox* from() const { return de_; }
  forms::DateBox* to() const { return hasta_; }
  forms::Button* searchButton() const { return search_; }
  forms::Button* newButton() const { return again_; }
  forms::Button* exitButton() const { return exit1_; }
  forms::Button* secondExitButton() const { return exit2_; }
  forms::Grid* invoices() const { return master_; }
  forms::Grid* lines() const { return detail_; }
  // The words shown under the lines when the chosen invoice has none.
  QLabel* linesNote() const { return note_; }

  void search();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void emptyGrids();
  void chooseInvoice();

  shell::Session& s_;
  query::Engine engine_;
  bool searched_ = false;
  forms::MemorySource invoiceRows_{{"fechval", "numfac", "numcli", "nomcli", "codven", "condic"}, false};
  forms::MemorySource lineRows_{{"codigo", "descrip", "cantid", "unidad", "costo", "precio", "porutil"}, false};

  forms::DateBox* de_;
  forms::DateBox* hasta_;
  forms::Button* search_;
  forms::Button* again_;
  forms::Button* exit1_;
  forms::Button* exit2_;
  forms::Grid* master_;
  forms::Grid* detail_;
  QLabel* note_;
};

}  // namespace reports
