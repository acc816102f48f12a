#pragma once
// The lookup dialogs: a client, a product or a supplier found by the beginning
// of its name. One family: a search box, a grid over a work table of the
// matching rows, "Seleccionar", "Buscar..." and "Cancelar"; the members differ
// in table, columns, texts, answer and the folder of their work table.
#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "forms/focus.h"
#include "forms/window.h"
#include "xbase/value.h"

class QLabel;

namespace forms {
class Button;
class Grid;
class TableSource;
class TextBox;
}  // namespace forms
namespace query {
class Engine;
}
namespace xbase {
class Workspace;
}

namespace shell {

struct LookupMember;

enum class Lookup { Clients, Products, Suppliers };

class LookupDialog : public forms::Window {
 public:
  // Takes the member's table as it is open in the workspace, from whichever
  // folder, or opens it from the default folder. The work table is made in
  // workFolder under a name picked now, unique in that folder.
  LookupDialog(Lookup which, xbase::Workspace& tables, const std::filesystem::path& workFolder,
               QWidget* parent = nullptr);
  ~LookupDialog() override;

  // The hand-back value: the chosen row's key after "Seleccionar", otherwise
  // the member's empty value (0, or an empty text).
  const xbase::Value& answer() const { return answer_; }
  // The work table's name (8 characters) and its file.
  const std::string& workName() const { return workName_; }
  std::filesystem::path workFile() const;

 private:
  forms::Leave leaveSearch();
  // Writes the work table for the pattern; the number of rows found.
  int search();
  void showChoice(bool on);
  void emptyGrid();
  void choose();

  const LookupMember& member_;
  xbase::Workspace& tables_;
  std::filesystem::path folder_;
  std::string workName_;
  std::unique_ptr<query::Engine> engine_;
  std::unique_ptr<forms::TableSource> rows_;
  xbase::Value answer_;

  forms::TextBox* search_;
  forms::Grid* grid_;
  forms::Button* select_;
  forms::Button* again_;
  forms::Button* cancel_;
};

// The hand-back value of each member, empty when cancelled. The client and
// product work tables go to the default folder, the supplier one to tmppath.
int seekcli(xbase::Workspace& tables, QWidget* parent = nullptr);                // v_ncli: numcli, 0
std::string seekprod(xbase::Workspace& tables, QWidget* parent = nullptr);       // v_cprod: codigo, ""
int seekpro(xbase::Workspace& tables, const std::filesystem::path& tmppath,
            QWidget* parent = nullptr);                                          // v_npro: numpro, 0

class Session;

// As the windows open them: the answer is also left in the program-wide
// hand-back variable v_ncli, v_cprod or v_npro. The supplier work table goes
// to tmppath_.
int seekcli(Session& s, QWidget* parent = nullptr);
std::string seekprod(Session& s, QWidget* parent = nullptr);
int seekpro(Session& s, QWidget* parent = nullptr);

// A name of 8 letters and digits for a work table in folder, taken from a
// fresh unique name; no file of the folder bears it.
std::string uniqueWorkName(const std::filesystem::path& folder);

}  // namespace shell
