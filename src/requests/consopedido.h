#pragma once
// The request query `consopedido`: the first order request of a typed invoice
// or order with the lines of every request of it, and their printout.
#include <QString>
#include <memory>
#include <string>

#include "forms/focus.h"
#include "forms/window.h"
#include "xbase/value.h"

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
namespace xbase {
class Table;
}

namespace requests {

inline const QString kNoRequest = QStringLiteral("LA FACTURA INDICADA NO EXISTE EN LAS ORDENES DE PEDIDO");
inline const QString kNoDepartment = QStringLiteral("DEPARTAMENTO NO ENCONTRADO...POR FAVOR VERIFIQUE");
inline const QString kNoLines = QStringLiteral("NO HAY DETALLE PARA ESTA FACTURA EN LAS ORDENES DE PEDIDO");

class RequestQuery : public forms::Window {
 public:
  // Uses OPEDIDOS, DOPEDIDOS and DEPTOS as the session holds them open.
  explicit RequestQuery(shell::Session& s, QWidget* parent = nullptr);
  ~RequestQuery() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void build();
  xbase::Table& table(const char* alias) const;
  void clearAll();
  forms::Leave search();
  void another();
  void print();

  shell::Session& s_;
  std::unique_ptr<forms::MemorySource> rows_;
  xbase::Date ftermped_;  // of the request on show

  forms::TextBox* number_;
  forms::TextBox* nop_;
  forms::DateBox* invoiceDate_;
  forms::DateBox* requestDate_;
  forms::DateBox* finishDate_;
  forms::NumberBox* clientNo_;
  forms::TextBox* clientName_;
  forms::TextBox* address_;
  forms::TextBox* deliverTo_;
  forms::TextBox* remark_;
  forms::TextBox* department_;
  forms::Grid* grid_;
  forms::Button* another_;
  forms::Button* print_;
  forms::Button* quit_;
};

// Opens the query modally.
void consopedido(shell::Session& s, QWidget* from);

}  // namespace requests
