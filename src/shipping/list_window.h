#pragma once
// The shipping list formfacenvio: the schedule entries of a period by sent
// state and driver, and the two marks of an entry's later life, sent (with
// the time and the driver who took the documents) and complete.
#include <QString>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/rows.h"
#include "forms/window.h"
#include "query/engine.h"

namespace shipping {

class ShippingList : public forms::Window {
 public:
  explicit ShippingList(xbase::Workspace& ws, QWidget* parent = nullptr);
  ~ShippingList() override;

  void search();
  void markSent();
  void markComplete();

  // The selected entry: vt_enviad and vt_refer, empty when nothing is selected.
  const std::string& enviad() const { return enviad_; }
  const std::string& refer() const { return refer_; }

  forms::DateBox* from() const { return from_; }
  forms::DateBox* to() const { return to_; }
  forms::Picker* kind() const { return kind_; }
  forms::Picker* searchDriver() const { return searchDriver_; }
  forms::CheckBox* allDrivers() const { return allDrivers_; }
  forms::Button* searchButton() const { return search_; }
  forms::Grid* list() const { return list_; }
  forms::Picker* driver() const { return driver_; }
  forms::Button* sentButton() const { return sent_; }
  forms::Button* completeButton() const { return complete_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  void select(int row);
  void clearSelection();
  bool searchAgain();

  xbase::Table& facenvio_;
  query::Engine engine_;
  forms::MemorySource rows_{{"fecha", "numfac", "numcli", "nomcli", "dircli", "enviada", "completa", "nomchof",
                             "h_sal", "codchof", "fechfac", "condic", "nomuser", "fechvaln"},
                            false};
  std::string enviad_, refer_;
  bool reloading_ = false;

  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Picker* kind_;
  forms::Picker* searchDriver_;
  forms::CheckBox* allDrivers_;
  forms::Button* search_;
  forms::Grid* list_;
  forms::Picker* driver_;
  forms::Button* sent_;
  forms::Button* complete_;
  forms::Button* exit_;
};

}  // namespace shipping
