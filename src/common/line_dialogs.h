#pragma once
// The small dialogs of pending-order registration: the line dialog `insertar`
// (also opened by the order-request window), the line-selection dialog
// `cargafac` with its keys F5 (`ponmarca`) and F6 (`quitamar`), and the line
// picker `selline`. Each is a modal window without close box; the functions
// open one through the dialog runner and hand back its result.
#include <QString>
#include <filesystem>
#include <string>

#include "forms/focus.h"
#include "forms/window.h"
#include "common/work_tables.h"

class QLabel;

namespace forms {
class Button;
class Grid;
class NumberBox;
class TableSource;
class TextBox;
}  // namespace forms
namespace shell {
class Session;
}
namespace xbase {
class Table;
}  // namespace xbase

namespace common {

// Shown when a typed code holds a part longer than the stored form allows.
inline const QString kCodeTooLong =
    QStringLiteral("EL CODIGO DEBE TENER HASTA 3 CARACTERES ANTES DEL GUION Y HASTA 6 DESPUES");

// `insertar`: one line typed or taken from the document's own sales lines
// (invoice lines in DETVENTA, order lines in ORDEN2) appended to a work table
// of the `detped` layout. The session's tables must hold DETVENTA, ORDEN2 and
// the product master the product lookup reads; tmpdup goes to tmppath_.
class LineDialog : public forms::Window {
 public:
  LineDialog(shell::Session& session, std::string vr_numfac, xbase::Table& target, QWidget* parent = nullptr);
  ~LineDialog() override;

  bool appended() const { return appended_; }

 private:
  void enterCode();
  forms::Leave leaveCode();
  void searchProduct();
  // Fills the candidate table with the document's lines of that code; their number.
  int findCandidates(const std::string& code);
  void takeLine(uint32_t recno);
  void accept();

  shell::Session& session_;
  std::string numfac_;
  xbase::Table& target_;
  WorkTable tmpdup_;
  bool appended_ = false;
  bool taken_ = false;  // a sales line stands in the boxes for the code shown

  forms::TextBox* code_;
  forms::Button* search_;
  forms::TextBox* descrip_;
  forms::NumberBox* quantity_;
  forms::TextBox* unit_;
  forms::Button* accept_;
  forms::Button* cancel_;
};

// True when a line was appended to target.
bool insertar(shell::Session& session, const std::string& vr_numfac, xbase::Table& target,
              QWidget* parent = nullptr);

// `cargafac`: the lines of the work table, some marked to be left out.
class LineSelection : public forms::Window {
 public:
  LineSelection(xbase::Table& detped, QWidget* parent = nullptr);
  ~LineSelection() override;
  bool v_sigue() const { return sigue_; }

 private:
  void assignKeys(bool on);
  void close(bool accepted);

  xbase::Table& detped_;
  std::unique_ptr<forms::TableSource> rows_;
  forms::Grid* grid_;
  bool keysAssigned_ = false;
  bool sigue_ = false;
};

// v_sigue: true when accepted; the marked rows are then deleted.
bool cargafac(xbase::Table& detped, QWidget* parent = nullptr);
// The key programs: mark or unmark the current row of the work table.
void ponmarca(xbase::Table& detped);
void quitamar(xbase::Table& detped);

// `selline`: one of several sales lines of one code.
class LinePicker : public forms::Window {
 public:
  LinePicker(xbase::Table& tmpdup, QWidget* parent = nullptr);
  ~LinePicker() override;
  int64_t v_nreg() const { return nreg_; }

 private:
  xbase::Table& tmpdup_;
  std::unique_ptr<forms::TableSource> rows_;
  forms::Grid* grid_;
  int64_t nreg_ = 0;
};

// v_nreg: the record position of the chosen line; 0 when cancelled.
int64_t selline(xbase::Table& tmpdup, QWidget* parent = nullptr);

}  // namespace common
