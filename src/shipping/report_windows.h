#pragma once
// The report windows: the shipping report formrepenvio (layout rpsalenvio)
// and the trip time reports formreptime (layouts rptimechof and rptimecar).
// Each builds its result set afresh at every press of its report button.
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/window.h"
#include "query/engine.h"

namespace shell {
class Session;
}

namespace shipping {

class ShippingReport : public forms::Window {
 public:
  explicit ShippingReport(shell::Session& s, QWidget* parent = nullptr);

  void print();

  forms::DateBox* from() const { return from_; }
  forms::DateBox* to() const { return to_; }
  forms::Picker* complete() const { return complete_; }
  forms::Picker* condition() const { return condition_; }
  forms::Button* printButton() const { return print_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  shell::Session& s_;
  query::Engine engine_;
  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Picker* complete_;
  forms::Picker* condition_;
  forms::Button* print_;
  forms::Button* exit_;
};

class TripTimes : public forms::Window {
 public:
  explicit TripTimes(shell::Session& s, QWidget* parent = nullptr);

  void printByDriver();
  void printByVehicle();

  forms::DateBox* from() const { return from_; }
  forms::DateBox* to() const { return to_; }
  // "TODOS" and "ESPECIFICO", and the picker each enables.
  forms::Picker* driverScope() const { return driverScope_; }
  forms::Picker* driver() const { return driver_; }
  forms::Picker* vehicleScope() const { return vehicleScope_; }
  forms::Picker* vehicle() const { return vehicle_; }
  forms::Button* driverButton() const { return driverReport_; }
  forms::Button* vehicleButton() const { return vehicleReport_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  void print(bool byDriver);

  shell::Session& s_;
  query::Engine engine_;
  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Picker* driverScope_;
  forms::Picker* driver_;
  forms::Picker* vehicleScope_;
  forms::Picker* vehicle_;
  forms::Button* driverReport_;
  forms::Button* vehicleReport_;
  forms::Button* exit_;
};

}  // namespace shipping
