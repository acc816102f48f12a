#pragma once
// Page 1 of `pedent`, "Registrar Pedidos Pendientes  (Facturas)": an invoice
// or order of the sales system taken over as a pending order (PEDIDOS and its
// DPEDIDOS lines), with the lines the clerk keeps and any added by hand.
#include <QString>
#include <memory>
#include <string>

#include "forms/focus.h"
#include "orders/pedent.h"

namespace forms {
class Button;
class DateBox;
class Grid;
class NumberBox;
class TableSource;
class TextBox;
}  // namespace forms

namespace orders {

inline const QString kAlreadyRegistered = QStringLiteral("EL PEDIDO (factura) INDICADO YA ESTA REGISTRADO");
inline const QString kTooManyLines =
    QStringLiteral("EL PEDIDO TIENE MAS DE 999 LINEAS Y NO PUEDE SER GRABADO. ELIMINE LAS LINEAS QUE SOBRAN");

class RegisterPage : public PedentPage {
 public:
  explicit RegisterPage(Pedent& frame);
  ~RegisterPage() override;

  QWidget* entryField() override;

 private:
  void build();
  void enterNumber();
  forms::Leave leaveNumber();
  // Loads the document of the stored number; the leave handler's answer.
  forms::Leave load(const std::string& number);
  void copyLines(const std::string& number);
  void enterAddress();
  void deleteLine();
  void insertLine();
  void save();
  // Back to idle: the number box cleared and enabled, the work table empty.
  void idle();
  void showLines();
  bool hasLines() const;

  std::unique_ptr<forms::TableSource> rows_;

  forms::TextBox* number_;
  forms::DateBox* date_;
  forms::NumberBox* clientNo_;
  forms::TextBox* clientName_;
  forms::Button* findClient_;
  forms::TextBox* deliverTo_;
  forms::TextBox* phone_;
  forms::TextBox* address_;
  forms::Grid* grid_;
  forms::Button* insert_;
  forms::Button* delete_;
  forms::Button* undo_;
  forms::Button* save_;
  forms::Button* quit_;
};

}  // namespace orders
