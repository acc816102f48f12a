#pragma once
// The delivery search `seekent`: the deliveries of one pending order, found by
// the order's number, one of them chosen. It works on the tables the
// orders-and-deliveries window opened (PEDIDOS, VENTAS, ORDEN1, MENTREGA).
#include <cstdint>
#include <memory>

#include "forms/focus.h"
#include "forms/window.h"

namespace forms {
class Button;
class DateBox;
class Grid;
class MemorySource;
class NumberBox;
class TextBox;
}  // namespace forms
namespace shell {
class Session;
}

namespace orders {

class DeliverySearch : public forms::Window {
 public:
  explicit DeliverySearch(shell::Session& session, QWidget* parent = nullptr);
  ~DeliverySearch() override;

  // The delivery chosen, 0 when none; set by "Seleccionar" and "Regresar".
  int64_t chosen() const { return chosen_; }
  bool answered() const { return answered_; }

 private:
  void enterNumber();
  forms::Leave leaveNumber();
  void fillList(const std::string& numfac);
  void choose(bool select);

  shell::Session& session_;
  std::unique_ptr<forms::MemorySource> rows_;
  int64_t chosen_ = 0;
  bool answered_ = false;

  forms::TextBox* number_;
  forms::DateBox* date_;
  forms::NumberBox* clientNo_;
  forms::TextBox* clientName_;
  forms::TextBox* address_;
  forms::TextBox* deliverTo_;
  forms::Grid* grid_;
  forms::Button* select_;
  forms::Button* back_;
};

// Opens the dialog; vg_nument gets the delivery chosen ("Seleccionar",
// "Regresar") or keeps what the caller put there when the close box ends it.
// Returns vg_nument.
int64_t seekent(shell::Session& session, QWidget* parent = nullptr);

}  // namespace orders
