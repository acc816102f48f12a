#pragma once
// The processing window `regreso1`: loads a return request by its number or
// through the request search, approves it when it is pending, processes it
// (the return written as a direct return writes it) and prints its slip.
// Also the shortcut menu `menureg` that opens it and the request window.
#include <string>
#include <vector>

#include "forms/focus.h"
#include "forms/window.h"
#include "returns/return_core.h"
#include "returns/return_ui.h"

namespace forms {
class Button;
class Grid;
class ShortcutMenu;
class TextBox;
}  // namespace forms
namespace shell {
class Session;
}

namespace returns {

class Regreso1 : public forms::Window {
 public:
  explicit Regreso1(shell::Session& s, QWidget* parent = nullptr);
  ~Regreso1() override;

  const std::vector<CurLine>& curdped() const { return curdped_; }

 private:
  void clear();
  forms::Leave leaveNumber();
  forms::Leave load();
  void search();
  void save();
  void print();
  void undo();

  shell::Session& s_;
  std::vector<CurLine> curdped_;
  CurdpedSource source_{curdped_};
  std::string factura_;
  std::string nregreso_;
  int64_t nument_ = 0;

  forms::TextBox* number_;
  forms::Button* search_;
  forms::TextBox* order_;
  forms::TextBox* date_;
  forms::TextBox* client_;
  forms::TextBox* deliverTo_;
  forms::TextBox* address_;
  forms::TextBox* delivery_;
  forms::TextBox* devPor_;
  forms::TextBox* reason_;
  forms::Grid* grid_;
  forms::Button* zero_;
  forms::Button* save_;
  forms::Button* undo_;
  forms::Button* print_;
  forms::Button* quit_;
};

void openRegreso1(shell::Session& s, QWidget* from = nullptr);

// The menu with its two entries, deleted once shown and hidden. Not shown yet.
forms::ShortcutMenu* makeMenureg(shell::Session& s, QWidget* from = nullptr);
void showMenureg(shell::Session& s, QWidget* from = nullptr);

}  // namespace returns
