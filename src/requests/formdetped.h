#pragma once
// The order-request management window `formdetped` ("Gestión de Pedido"): the
// requests of one company, department, status and period of request dates;
// for the selected request its lines. Each line records whether it has been
// requested from a supplier, the supplier and the date; each request its
// status, in process or finished, with a status remark. The window does not
// make its opener wait.
#include <QString>
#include <memory>
#include <string>

#include "forms/window.h"
#include "query/engine.h"

namespace forms {
class Button;
class DateBox;
class Grid;
class MemorySource;
class Picker;
class TextBox;
}  // namespace forms
class QPlainTextEdit;
namespace shell {
class Session;
}
namespace xbase {
class Table;
}

namespace requests {

inline const QString kCheckDates = QStringLiteral("NO SE PUEDE REALIZAR LA CONSULTA...POR FAVOR VERIFIQUE LA FECHA");
inline const QString kNoDepartmentChosen = QStringLiteral("DEBE INDICAR UN DEPARTAMENTO...");
inline const QString kNothingFound = QStringLiteral("NO HAY ORDENES DE PEDIDO PARA EL FILTRO ESTABLECIDO...");
inline const QString kNoSupplier = QStringLiteral("DEBE INDICAR EL NOMBRE DEL PROVEEDOR");
inline const QString kSaveChanges = QStringLiteral("DESEA GRABAR LOS CAMBIOS");
inline const QString kSaved = QStringLiteral("LOS CAMBIOS HAN SIDO GUARDADOS");
// A save whose row is no longer stored (deleted by another program meanwhile).
inline const QString kNotSaved = QStringLiteral("NO SE ENCONTRO EL REGISTRO...LOS CAMBIOS NO FUERON GUARDADOS");

class RequestManagement : public forms::Window {
 public:
  explicit RequestManagement(shell::Session& s, QWidget* parent = nullptr);
  ~RequestManagement() override;

  // The status filter of the last search ("P", "T", "A") and the request selected.
  const std::string& vt_estatus() const { return vt_estatus_; }
  const std::string& vp_np() const { return vp_np_; }

 private:
  void openTables();
  void build();
  xbase::Table& table(const char* alias) const;
  void search();
  // The request query with the filter as it stands; false when it found nothing.
  bool runRequestQuery();
  void selectRequest();
  void runLineQuery();
  void resetLineBoxes();
  void selectLine();
  void saveLine();
  void saveRequest();

  shell::Session& s_;
  query::Engine engine_;
  std::unique_ptr<forms::MemorySource> requests_;
  std::unique_ptr<forms::MemorySource> lines_;
  std::string vt_estatus_ = "P";
  std::string vp_np_;
  int company_ = 0;  // of the requests on show: the saves never reach another's

  forms::Picker* company_box_;
  forms::Picker* department_;
  forms::Picker* status_;
  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Button* find_;
  forms::Grid* upper_;
  forms::Picker* newStatus_;
  QPlainTextEdit* statusRemark_;
  forms::Button* saveRequest_;
  forms::Grid* lower_;
  forms::Picker* requested_;
  forms::TextBox* supplier_;
  forms::DateBox* requestedOn_;
  forms::Button* saveLine_;
  forms::Button* quit_;
};

// Opens the window and returns at once; it deletes itself when closed.
void openFormdetped(shell::Session& s, QWidget* from);

}  // namespace requests
