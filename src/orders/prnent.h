#pragma once
// The print-option dialog `prnent`, which asks which lines of the pending
// order go on the delivery voucher, and the deliveries page's "Imprimir" that
// opens it, restricts the delivery work table to those lines and prints.
#include "forms/window.h"
#include "orders/voucher.h"

namespace forms {
class OptionGroup;
}
namespace xbase {
class Table;
}

namespace orders {

class Prnent : public forms::Window {
 public:
  explicit Prnent(QWidget* parent = nullptr);
  // The option handed back: 1 to 4, or 0 when cancelled or closed.
  int v_optprn() const { return optprn_; }

 private:
  forms::OptionGroup* options_;
  int optprn_ = 0;
};

// Opens the dialog modally through the dialog runner; its v_optprn.
int prnent(QWidget* parent = nullptr);

// "Imprimir": in carries the page's values and the globals; the lines come
// from the work table under the chosen option, which is lifted again whatever
// happens. Returns the option, 0 when nothing was printed.
int imprimir(VoucherInputs in, xbase::Table& atmpdp, QWidget* parent = nullptr);

}  // namespace orders
