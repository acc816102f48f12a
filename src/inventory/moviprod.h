#pragma once
// The movement query `moviprod` ("Movimiento del Inventario"): the stock
// movements of a period, of every product or of the products whose code
// begins with a text, listed in date order as `CurMovi` and printed through
// the layout RPMovip.
#include <memory>

#include "forms/focus.h"
#include "forms/window.h"

namespace forms {
class Button;
class DateBox;
class Grid;
class MemorySource;
class TextBox;
}  // namespace forms
namespace query {
class Engine;
}
namespace shell {
class Session;
}

namespace inventory {

class Moviprod : public forms::Window {
 public:
  explicit Moviprod(shell::Session& s, QWidget* parent = nullptr);
  ~Moviprod() override;

  forms::DateBox* from() const { return from_; }
  forms::DateBox* to() const { return to_; }
  forms::TextBox* product() const { return product_; }
  forms::Grid* grid() const { return grid_; }
  forms::Button* acceptButton() const { return accept_; }
  forms::Button* printButton() const { return print_; }
  forms::Button* undoButton() const { return undo_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  void build();
  forms::Leave leaveProduct();
  void accept();
  void print();
  void emptyGrid();

  shell::Session& s_;
  std::unique_ptr<query::Engine> queries_;
  std::unique_ptr<forms::MemorySource> rows_;
  forms::DateBox *from_, *to_;
  forms::TextBox* product_;
  forms::Button *seek_, *accept_, *print_, *undo_, *exit_;
  forms::Grid* grid_;
};

void openMoviprod(shell::Session& s, QWidget* from = nullptr);

}  // namespace inventory
