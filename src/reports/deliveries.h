#pragma once
// The delivery reports: rpdiario, the deliveries registered in a period with
// their documents or with client, driver and vehicle, and by driver or by
// vehicle; rpdetalle, the deliveries of one pending order. Both only read.
#include <QRadioButton>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/window.h"
#include "query/engine.h"

namespace shell {
class Session;
}

namespace reports {

class RpdiarioWindow : public forms::Window {
 public:
  explicit RpdiarioWindow(shell::Session& s, QWidget* parent = nullptr);

  forms::DateBox* from() const { return from_; }
  forms::DateBox* to() const { return to_; }
  forms::OptionGroup* received() const { return opg_; }    // 1 not back, 2 back, 3 all
  forms::OptionGroup* documents() const { return opg2_; }  // 1 with, 2 without
  forms::Picker* gatehouse() const { return garita_; }
  forms::Picker* byDriver() const { return porChofer_; }
  forms::Picker* driver() const { return chofer_; }
  forms::Picker* byVehicle() const { return porCarro_; }
  forms::Picker* vehicle() const { return carro_; }
  forms::Button* reportButton() const { return report_; }
  forms::Button* driverButton() const { return driverReport_; }
  forms::Button* vehicleButton() const { return vehicleReport_; }
  forms::Button* exitButton() const { return exit_; }

  // The window's method behind the report button.
  void generarep();
  void driverReport();
  void vehicleReport();

 private:
  void openTables();
  void setGatehouseName();
  // The gatehouse filter and the period as SQL over MENTREGA m, with their parameters.
  std::string periodAndGatehouse(query::Params& p) const;
  void byCatalogue(bool drivers);

  shell::Session& s_;
  query::Engine engine_;
  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::OptionGroup* opg_;
  forms::OptionGroup* opg2_;
  forms::Picker* garita_;
  forms::Picker* porChofer_;
  forms::Picker* chofer_;
  forms::Picker* porCarro_;
  forms::Picker* carro_;
  forms::Button* report_;
  forms::Button* driverReport_;
  forms::Button* vehicleReport_;
  forms::Button* exit_;
};

class RpdetalleWindow : public forms::Window {
 public:
  explicit RpdetalleWindow(shell::Session& s, QWidget* parent = nullptr);

  forms::TextBox* number() const { return pedido_; }
  forms::OptionGroup* show() const { return mostrar_; }  // 1 all, 2 of a period
  QRadioButton* allOption() const { return all_; }
  QRadioButton* periodOption() const { return period_; }
  forms::OptionGroup* received() const { return filtro_; }  // 1 not back, 2 back, 3 all
  forms::DateBox* from() const { return from_; }
  forms::DateBox* to() const { return to_; }
  forms::Button* acceptButton() const { return accept_; }
  forms::Button* exitButton() const { return exit_; }

  void generarep();

 private:
  forms::Leave leaveNumber();
  void chooseAll();
  void choosePeriod();

  shell::Session& s_;
  query::Engine engine_;
  forms::TextBox* pedido_;
  forms::OptionGroup* mostrar_;
  QRadioButton* all_;
  QRadioButton* period_;
  forms::OptionGroup* filtro_;
  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Button* accept_;
  forms::Button* exit_;
};

}  // namespace reports
