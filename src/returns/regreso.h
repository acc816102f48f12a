#pragma once
// The direct merchandise return `regreso` and the return request `regreso2`:
// one window in two modes. Both take a pending order, one of its deliveries
// and the quantities to return with their cap; the direct return writes the
// return on the order lines and ENTREGAS, the request only rows of ENTREGA2.
#include <string>
#include <vector>

#include "forms/focus.h"
#include "forms/window.h"
#include "returns/return_core.h"
#include "returns/return_ui.h"

namespace forms {
class Button;
class Grid;
class TextBox;
}  // namespace forms
namespace shell {
class Session;
}

namespace returns {

class Regreso : public forms::Window {
 public:
  enum class Mode { Direct, Request };
  Regreso(shell::Session& s, Mode mode, QWidget* parent = nullptr);
  ~Regreso() override;

  Mode mode() const { return mode_; }
  const std::vector<CurLine>& curdped() const { return curdped_; }

 private:
  void clear();
  forms::Leave leaveNumber();
  void choose();
  void loadDelivery(int64_t nument);
  bool openRequestFor(int64_t nument);
  void cellEntered(int row);
  void checkCap(int row);
  void zeroAll();
  void save();
  void storeReturn();
  void storeRequest();
  SlipInputs slip() const;
  void print();
  void undo();
  void setLoaded(bool on);

  shell::Session& s_;
  Mode mode_;
  std::vector<CurLine> curdped_;
  std::vector<CurLine> caps_;  // the copy taken at load
  CurdpedSource source_{curdped_};
  int64_t nument_ = 0;
  bool checking_ = false;

  forms::TextBox* number_;
  forms::TextBox* date_;
  forms::TextBox* client_;
  forms::TextBox* deliverTo_;
  forms::TextBox* address_;
  forms::TextBox* delivery_;
  forms::TextBox* returnNo_ = nullptr;
  forms::Button* choose_;
  forms::Grid* grid_;
  forms::Button* zero_;
  forms::TextBox* devPor_;
  forms::TextBox* reason_;
  forms::Button* save_;
  forms::Button* undo_;
  forms::Button* print_;
  forms::Button* quit_;
};

void openRegreso(shell::Session& s, QWidget* from = nullptr);
void openRegreso2(shell::Session& s, QWidget* from = nullptr);

}  // namespace returns
