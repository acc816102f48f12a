#pragma once
// The reports over order requests of a period of request dates: every
// department (`formopedidom`, layout `rpopedidom`) or one department
// (`formopeddep`, layout `rpopedidodep`), and the small menu `formopcoped`
// that leads to both. Neither report filters by company or status.
#include <QString>

#include "forms/window.h"
#include "query/engine.h"

namespace forms {
class Button;
class DateBox;
class Picker;
}  // namespace forms
namespace shell {
class Session;
}

namespace requests {

inline const QString kNoRequestsInPeriod = QStringLiteral("NO SE ENCONTRARON ENTREGAS EN EL PERIODO INDICADO");
inline const QString kNoDepartmentRequestsInPeriod =
    QStringLiteral("NO SE ENCONTRARON ORDENES DE PEDIDO EN EL PERIODO INDICADO");

class RequestReport : public forms::Window {
 public:
  enum class Kind { AllDepartments, OneDepartment };  // formopedidom, formopeddep
  RequestReport(shell::Session& s, Kind kind, QWidget* parent = nullptr);

 private:
  void print();

  shell::Session& s_;
  Kind kind_;
  query::Engine engine_;
  forms::Picker* department_ = nullptr;
  forms::DateBox* from_;
  forms::DateBox* to_;
};

class RequestReportMenu : public forms::Window {
 public:
  enum Choice { None, ByDate, ByDepartment };
  explicit RequestReportMenu(QWidget* parent = nullptr);
  Choice choice() const { return choice_; }

 private:
  Choice choice_ = None;
};

void openFormopedidom(shell::Session& s, QWidget* from);
void openFormopeddep(shell::Session& s, QWidget* from);
// The menu, then the report window chosen there.
void openFormopcoped(shell::Session& s, QWidget* from);

}  // namespace requests
