#pragma once
// The order-request window `ordenped` ("ORDEN DE PEDIDO"): the lines of one
// invoice or order kept, dropped, added or corrected in a work table of the
// `detped` layout, then saved as an order request of the installation's
// company with the party to deliver to and the department; its printout of
// the invoice's request lines through `rpoPedido`; and the quantity dialog
// `entregar2`.
#include <QString>
#include <memory>
#include <string>

#include "forms/focus.h"
#include "forms/window.h"
#include "common/work_tables.h"

namespace forms {
class Button;
class DateBox;
class Grid;
class NumberBox;
class Picker;
class TableSource;
class TextBox;
}  // namespace forms
namespace shell {
class Session;
}
namespace xbase {
class Table;
}

namespace requests {

inline const QString kNoDeliverTo =
    QStringLiteral("POR FAVOR INDIQUE A QUIEN SE VA A ENTREGAR ESTA ORDEN DE PEDIDO");
inline const QString kTooManyLines =
    QStringLiteral("LA ORDEN DE PEDIDO TIENE MAS DE 999 LINEAS Y NO PUEDE SER GRABADA. ELIMINE LAS LINEAS QUE SOBRAN");

// `entregar2`: a new quantity for one request line; any quantity above 0.
class QuantityDialog : public forms::Window {
 public:
  QuantityDialog(const QString& cod, const QString& des, double can, QWidget* parent = nullptr);
  double p_can() const { return can_; }

 private:
  forms::NumberBox* quantity_;
  double can_ = 0;
};
// p_can: the quantity typed when above 0, otherwise 0 (no change).
double entregar2(const QString& cod, const QString& des, double can, QWidget* parent = nullptr);

class OrderRequestWindow : public forms::Window {
 public:
  explicit OrderRequestWindow(shell::Session& s, QWidget* parent = nullptr);
  ~OrderRequestWindow() override;

  xbase::Table& work() const { return *detoped_.table; }
  const std::string& workName() const { return detoped_.name; }
  // The number of the request saved last in this window; empty before.
  const std::string& vr_nop() const { return lastSaved_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void openTables();
  void build();
  xbase::Table& table(const char* alias) const;
  void asignanop();
  void enterNumber();
  forms::Leave leaveNumber();
  forms::Leave load(const std::string& number);
  void copyLines(const std::string& number);
  void insertLine();
  void deleteLine();
  void correctLine();
  void save();
  void undo();
  void print();
  void showLines();
  bool hasLines() const;

  shell::Session& s_;
  common::WorkTable detoped_;
  std::unique_ptr<forms::TableSource> rows_;
  std::string lastSaved_;

  forms::NumberBox* nop_;
  forms::DateBox* requestDate_;
  forms::TextBox* number_;
  forms::DateBox* invoiceDate_;
  forms::NumberBox* clientNo_;
  forms::TextBox* clientName_;
  forms::TextBox* address_;
  forms::TextBox* deliverTo_;
  forms::TextBox* remark_;
  forms::Picker* department_;
  forms::Grid* grid_;
  forms::Button* insert_;
  forms::Button* delete_;
  forms::Button* correct_;
  forms::Button* save_;
  forms::Button* undo_;
  forms::Button* print_;
  forms::Button* query_;
  forms::Button* quit_;
};

void openOrdenped(shell::Session& s, QWidget* from);

}  // namespace requests
