#pragma once
// Page 2 of `pedent`, "Registrar Entregas": one delivery against a pending
// order. The order's PEDIDOS row stays locked by this station from its load
// until the save, "Deshacer" or the window's closing; the page works on the
// delivery work table `tmpdp` and the save writes the MENTREGA row, the order
// lines' new balances and one ENTREGAS line per line delivered. Also the
// quantity dialog `entregar`.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/focus.h"
#include "forms/window.h"
#include "orders/pedent.h"
#include "common/work_tables.h"

namespace forms {
class Button;
class CheckBox;
class DateBox;
class Grid;
class NumberBox;
class Picker;
class TableSource;
class TextBox;
}  // namespace forms
namespace query {
class Engine;
}

namespace orders {

inline const QString kOrderMissing = QStringLiteral("EL PEDIDO (factura) INDICADO NO EXISTE");
inline const QString kOrderInUse =
    QStringLiteral("EL REGISTRO ESTA SIENDO USADO EN ESTOS MOMENTOS POR OTRO USUARIO...POR FAVOR VERIFIQUE");
inline const QString kOrderWithoutLines = QStringLiteral("EL PEDIDO INDICADO NO TIENE DETALLE");
inline const QString kNothingPending = QStringLiteral("EL PEDIDO INDICADO NO TIENE SALDOS PENDIENTES");
inline const QString kAboveBalance = QStringLiteral("LA CANTIDAD INDICADA SOBREPASA EL SALDO PENDIENTE -> ");
inline const QString kNoPendingProducts =
    QStringLiteral("NO HAY PRODUCTOS PENDIENTES POR ENTREGAR...POR FAVOR VERIFIQUE");
inline const QString kAskDeliverAll = QStringLiteral("DESE REGISTRAR LA ENTREGA TOTAL PARA TODOS LOS PRODUCTOS...??");
inline const QString kAskRestoreAll = QStringLiteral("DESEA RESTAURAR TODOS LOS PRODUCTOS...??");
inline const QString kAskRestoreOne = QStringLiteral("DESEA RESTAURAR ESTE PRODUCTO...??");
inline const QString kNoProductChosen =
    QStringLiteral("DEBE SELECCIONAR UN PRODUCTO PARA REALIZAR LA OPERACION...POR FAVOR VERIFIQUE");
inline const QString kProductNotPending =
    QStringLiteral("ESTE PRODUCTO NO TIENE CANTIDAD PENDIENTE...PERMANECERA IGUAL COMO ESTA.");
inline const QString kAskSave = QStringLiteral("DESEA GRABAR ESTA ENTREGA");
inline const QString kAskDeparture = QStringLiteral("DESEA REGISTRAR LA SALIDA DEL VEHICULO");
inline const QString kOrderLineMissing = QStringLiteral("EL REGISTRO DE PEDIDO NO EXISTE");
inline const QString kClientCollects = QStringLiteral("CLIENTE RETIRA");

// The delivery work table: one row per order line of the loaded order.
const std::vector<xbase::FieldSpec>& tmpdpFields();

// `entregar`: the quantity of this delivery for one line.
class QuantityDialog : public forms::Window {
 public:
  QuantityDialog(const QString& code, const QString& descrip, double porentrega, double estaent,
                 QWidget* parent = nullptr);
  // The quantity chosen; 0 when cancelled or when the quantity typed is not above 0.
  double p_can() const { return can_; }

 private:
  void accept();

  double pending_;
  double start_;
  double can_ = 0;
  forms::NumberBox* quantity_;
};

// Opens `entregar` through the dialog runner; its p_can.
double entregar(const QString& code, const QString& descrip, double porentrega, double estaent,
                QWidget* parent = nullptr);

class DeliveriesPage : public PedentPage {
 public:
  explicit DeliveriesPage(Pedent& frame);
  ~DeliveriesPage() override;

  QWidget* entryField() override;
  void windowClosing() override;

  xbase::Table& tmpdp() const { return *tmpdp_.table; }
  const std::string& tmpdpName() const { return tmpdp_.name; }

 private:
  // Idle: no order; Held: an order locked with nothing to enter (no lines,
  // nothing pending); Entry: quantities being entered; Saved: the delivery stored.
  enum class State { Idle, Held, Entry, Saved };

  void build();
  void fillPickers();
  void remakeWorkTable();
  void enterNumber();
  forms::Leave leaveNumber();
  forms::Leave load(const std::string& number);
  void copyLines(const std::string& number);
  void showLines(int row = 0);
  void rememberLine(int row);
  bool checkBeforeQuantity();
  void registerQuantity();
  void deliverAll();
  void restoreAll();
  void restoreProduct();
  void save();
  void store();
  void print();
  void undo();
  void releaseLocks();
  void docClicked();
  void pickupClicked();
  void setQuantity(double estaent);
  bool pickup() const;

  std::unique_ptr<query::Engine> engine_;
  common::WorkTable tmpdp_;
  std::unique_ptr<forms::TableSource> rows_;
  State state_ = State::Idle;
  std::string remembered_;  // link key of the grid line last selected
  int64_t vg_nument = 0;
  int tot_linef = 0;
  std::string vp_chof, vp_car, vp_ayud;

  forms::TextBox* number_;
  forms::DateBox* date_;
  forms::NumberBox* clientNo_;
  forms::TextBox* clientName_;
  forms::TextBox* deliverTo_;
  forms::TextBox* phone_;
  forms::TextBox* address_;
  forms::DateBox* deliveryDate_;
  forms::TextBox* receiver_;
  forms::TextBox* nument_;
  forms::CheckBox* original_;
  forms::CheckBox* copy1_;
  forms::CheckBox* copy2_;
  forms::CheckBox* all_;
  forms::CheckBox* collects_;
  forms::Picker* vehicle_;
  forms::Picker* driver_;
  forms::TextBox* helper_;
  forms::Grid* grid_;
  forms::Button* register_;
  forms::Button* deliverAll_;
  forms::Button* restoreAll_;
  forms::Button* restoreOne_;
  forms::Button* save_;
  forms::Button* print_;
  forms::Button* undo_;
  forms::Button* quit_;
};

}  // namespace orders
