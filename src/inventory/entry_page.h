#pragma once
// What the products page and the categories page share: a list over a table in
// name order, the boxes of one row, a banner during an entry, the buttons
// "Nuevo", "Buscar", "Modificar", "Salir", "Grabar", "Deshacer", and the search
// box with "Cancelar" that goes to the first row whose name begins with (or
// sorts after) the typed text. A page is resting (list enabled, boxes
// disabled) or in an entry (new or change).
#include <memory>

#include "forms/focus.h"
#include "inventory/creaprod.h"

class QBoxLayout;

namespace forms {
class Button;
class Grid;
class TableSource;
class TextBox;
}  // namespace forms

namespace inventory {

class EntryPage : public InventoryPage {
 public:
  enum class Mode { Resting, New, Change };

  EntryPage(Creaprod& frame, xbase::Table& table, const char* nameTag, const char* nameField,
            const QString& listHeader);
  ~EntryPage() override;

  Mode mode() const { return mode_; }
  forms::Grid* list() const { return list_; }
  forms::TextBox* bannerBox() const { return banner_; }
  forms::TextBox* searchBox() const { return search_; }
  forms::Button* newButton() const { return new_; }
  forms::Button* findButton() const { return find_; }
  forms::Button* changeButton() const { return change_; }
  forms::Button* exitButton() const { return exit_; }
  forms::Button* saveButton() const { return save_; }
  forms::Button* undoButton() const { return undo_; }
  forms::Button* cancelButton() const { return cancel_; }

  void shown() override;
  void release() override;

 protected:
  // The buttons and the search box, in one row under the page's boxes.
  QBoxLayout* buttonRow();
  // Resting state; the list read again in name order and focused.
  void rest();
  // Entry state of the list and the navigation buttons.
  void enterEntry(Mode m, const QString& bannerText);
  // The table's row the list stands on; 0 when the list is empty.
  uint32_t currentRow() const;
  xbase::Table& table() const { return table_; }

  virtual void fill(int row) = 0;          // the boxes from a row of the list
  virtual void setBoxesEnabled(bool on) = 0;
  virtual void startNew() = 0;
  virtual void startChange() = 0;
  virtual void save() = 0;                 // calls finishEntry() when written
  virtual void clearBoxes() = 0;           // "Deshacer"
  void finishEntry();

 private:
  void undo();
  void startSearch();
  forms::Leave leaveSearch();
  void cancelSearch();

  xbase::Table& table_;
  const char* tag_;
  const char* field_;
  std::unique_ptr<forms::TableSource> rows_;
  Mode mode_ = Mode::Resting;
  bool searching_ = false;

 protected:
  forms::Grid* list_;
  forms::TextBox* banner_;
  forms::TextBox* search_;
  forms::Button *new_, *find_, *change_, *exit_, *save_, *undo_, *cancel_;
};

}  // namespace inventory
