#pragma once
// The catalogue windows of vehicles (formcarro, CARROS) and drivers
// (formchofer, CHOFER): the rows in the order they were added, the letter
// buttons, and the detail panel that adds a row or renames one.
#include <QElapsedTimer>
#include <memory>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/table_source.h"
#include "forms/window.h"
#include "xbase/workspace.h"

class QGroupBox;
class QLabel;

namespace fleet {

// The list of a catalogue window: its keyboard search selects the first row,
// in the list's order, whose name begins with what was typed.
class CatalogueList : public forms::Grid {
 public:
  explicit CatalogueList(QWidget* parent = nullptr);
  void keyboardSearch(const QString& typed) override;
  // Forgets what was typed before (the letter buttons start afresh).
  void clearTyped() { typed_.clear(); }

 private:
  QString typed_;
  QElapsedTimer since_;
};

class CatalogueWindow : public forms::Window {
 public:
  enum class Kind { Vehicles, Drivers };
  enum class Mode { Browsing, Adding, Editing };

  CatalogueWindow(Kind kind, xbase::Workspace& ws, QWidget* parent = nullptr);
  ~CatalogueWindow() override;

  Mode mode() const { return mode_; }

  // The controls, for the tests and the hot keys.
  CatalogueList* list() const { return list_; }
  forms::Button* letter(const QString& l) const;
  forms::Button* addButton() const { return add_; }
  forms::Button* editButton() const { return edit_; }
  forms::Button* exitButton() const { return exit_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* undoButton() const { return undo_; }
  QWidget* detail() const { return detail_; }
  forms::TextBox* codeBox() const { return code_; }
  forms::TextBox* nameBox() const { return name_; }
  QLabel* modeLabel() const { return modeLabel_; }

 private:
  void build();
  void showSelected();
  // The signal of a moving selection comes before the list's own row follows it.
  void showSelected(int row);
  void pressLetter(const QString& l);
  void startAdd();
  void startEdit();
  void saveDetail();
  void hideDetail();

  xbase::Table& table_;
  std::unique_ptr<forms::TableSource> source_;
  Mode mode_ = Mode::Browsing;

  CatalogueList* list_ = nullptr;
  std::vector<forms::Button*> letters_;
  forms::Button* add_ = nullptr;
  forms::Button* edit_ = nullptr;
  forms::Button* exit_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* undo_ = nullptr;
  QWidget* detail_ = nullptr;
  forms::TextBox* code_ = nullptr;
  forms::TextBox* name_ = nullptr;
  QLabel* modeLabel_ = nullptr;
};

// The letters of the buttons, "A" to "Z" with "Ñ" after "N".
const QStringList& catalogueLetters();

}  // namespace fleet
