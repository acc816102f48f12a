#pragma once
// The trip windows: departure (formsalcarr), return (formregcarro) and
// availability (formdispcarr). Each reads the catalogues and the trip log
// afresh when it opens; its lists change only after its own save.
#include <QLabel>
#include <memory>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/rows.h"
#include "forms/window.h"
#include "query/engine.h"
#include "xbase/workspace.h"

namespace fleet {

class DepartureWindow : public forms::Window {
 public:
  explicit DepartureWindow(xbase::Workspace& ws, QWidget* parent = nullptr);
  ~DepartureWindow() override;

  // The chosen vehicle's code, 0 when none is chosen.
  int64_t chosen() const { return chosen_; }

  forms::Grid* list() const { return list_; }
  forms::NumberBox* odometer() const { return odometer_; }
  forms::TextBox* time() const { return time_; }
  forms::Picker* driver() const { return driver_; }
  forms::NumberBox* count() const { return count_; }
  forms::TextBox* detail() const { return detail_; }
  forms::Button* saveButton() const { return save_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  void resetInputs();
  void loadVehicles();
  void choose(int row);
  void save();

  xbase::Table& movcarro_;
  xbase::Table& numeros_;
  query::Engine engine_;
  forms::MemorySource vehicles_{{"codcar", "nombre"}, false};
  int64_t chosen_ = 0;
  bool reloading_ = false;

  forms::Grid* list_;
  forms::NumberBox* odometer_;
  forms::TextBox* time_;
  forms::Picker* driver_;
  forms::NumberBox* count_;
  forms::TextBox* detail_;
  forms::Button* save_;
  forms::Button* exit_;
};

class ReturnWindow : public forms::Window {
 public:
  explicit ReturnWindow(xbase::Workspace& ws, QWidget* parent = nullptr);
  ~ReturnWindow() override;

  // The chosen trip's departure number, 0 when none is chosen.
  int64_t chosen() const { return chosen_; }

  forms::Grid* list() const { return list_; }
  forms::NumberBox* odometer() const { return odometer_; }
  forms::TextBox* time() const { return time_; }
  forms::Button* saveButton() const { return save_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  void reset();
  void loadTrips();
  void choose(int row);
  void save();

  xbase::Table& movcarro_;
  query::Engine engine_;
  forms::MemorySource trips_{{"codcar", "nomcar", "h_sal", "nomchof", "nsalreg", "k_sal"}, false};
  int64_t chosen_ = 0;
  bool reloading_ = false;

  forms::Grid* list_;
  forms::NumberBox* odometer_;
  forms::TextBox* time_;
  forms::Button* save_;
  forms::Button* exit_;
};

class AvailabilityWindow : public forms::Window {
 public:
  explicit AvailabilityWindow(xbase::Workspace& ws, QWidget* parent = nullptr);
  ~AvailabilityWindow() override;

  forms::Grid* available() const { return available_; }
  forms::Grid* out() const { return out_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  query::Engine engine_;
  forms::MemorySource free_{{"codcar", "nombre"}, false};
  forms::MemorySource away_{{"codcar", "nomcar", "h_sal", "nomchof", "cantent", "detent"}, false};

  forms::Grid* available_;
  forms::Grid* out_;
  forms::Button* exit_;
};

}  // namespace fleet
