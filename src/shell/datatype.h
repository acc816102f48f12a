#pragma once
// A developer's aid: the type of a program variable and of a field of a table,
// as one-letter codes (C text, N number, D date, T date and time, L logical,
// M memo, U not defined).
#include <string>

#include "forms/window.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace forms {
class TextBox;
}
namespace xbase {
class EvalContext;
class VariableContext;
class Workspace;
}  // namespace xbase

namespace shell {

char typeCode(const xbase::Value& v);  // Null: U
char typeCode(const xbase::Field& f);

// The window "VALIDADOR DE TIPOS DE DATOS". "Validar" makes datapath the
// default folder again, closes the selected table, opens the one named in
// "Tabla" in its place and shows the types of the named field and variable;
// it stays open after. An unknown table, field or variable is an error.
class FormDataType : public forms::Window {
 public:
  // vars: where program variables are looked up. selected: alias of the table
  // selected now, "" for none.
  FormDataType(xbase::Workspace& tables, std::string datapath, const xbase::EvalContext& vars,
               std::string selected = {}, QWidget* parent = nullptr);

  void validar();
  // The alias selected after the last "Validar".
  const std::string& selected() const { return selected_; }

 private:
  xbase::Workspace& tables_;
  std::string datapath_;
  const xbase::EvalContext& vars_;
  std::string selected_;
  forms::TextBox* variable_;
  forms::TextBox* campo_;
  forms::TextBox* tabla_;
  forms::TextBox* tipoVariable_;
  forms::TextBox* tipoCampo_;
};

// Creates the program-wide v_valor holding the value and opens the checker,
// modal, so a developer can name v_valor in "Variable".
void tipodata(const xbase::Value& value, xbase::VariableContext& vars, xbase::Workspace& tables,
              const std::string& datapath);

class Session;
// The same over the session: v_valor becomes one of its public variables.
void tipodata(Session& s, const xbase::Value& value);

}  // namespace shell
