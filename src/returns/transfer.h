#pragma once
// Delivery transfers: a delivered quantity of a product moved from an order
// line of one pending order (the origin) to an order line of another (the
// destination). The window `transfer` chooses the origin line through the
// picker `transfe1`, one ENTREGAS row of the origin's product, the destination
// line through `transfe2`, and the quantity; the save gives the quantity back
// as pending on the origin line, reduces (or deletes) the chosen row, counts
// it delivered on the destination line and records a transfer row there.
#include <cstdint>
#include <memory>
#include <string>

#include "forms/focus.h"
#include "forms/window.h"

class QGroupBox;

namespace forms {
class Button;
class DateBox;
class Grid;
class MemorySource;
class NumberBox;
class TextBox;
}  // namespace forms
namespace common {
class KeyedRows;
}
namespace shell {
class Session;
}

namespace returns {

inline const QString kOrderMissing = QStringLiteral("LA FACTURA INDICADA NO EXISTE");
inline const QString kNoOrderLines = QStringLiteral("NO EXISTE DETALLE DEL PEDIDO INDICADO");
inline const QString kNoDeliveries = QStringLiteral("NO SE HAN REALIZADO ENTREGAS DEL PRODUCTO INDICADO");
inline const QString kTooMuch =
    QStringLiteral("LA CANTIDAD A TRANSFERIR NO PUEDE SER MAYOR QUE LA CANTIDAD ENTREGADA");
inline const QString kNothingToMove = QStringLiteral("LA CANTIDAD A TRANSFERIR DEBE SER MAYOR QUE CERO");
inline const QString kOriginShort =
    QStringLiteral("LA CANTIDAD A TRANSFERIR ES MAYOR QUE LO ENTREGADO EN LA LINEA DE ORIGEN");
inline const QString kDestinationShort =
    QStringLiteral("LA CANTIDAD A TRANSFERIR ES MAYOR QUE LO PENDIENTE EN LA LINEA DE DESTINO");
inline const QString kAskSave = QStringLiteral("DESEA GRABAR LA TRANSFERENCIA");
inline const QString kSaving = QStringLiteral("GRABANDO TRANSFERENCIA...");
inline const QString kDone = QStringLiteral("TRANSFERENCIA COMPLETADA");
inline const QString kDoneTitle = QStringLiteral("LISTO");

// The line pickers: the order lines of one number, every line listed.
class LinePicker : public forms::Window {
 public:
  enum class Kind { Origin, Destination };  // transfe1, transfe2
  LinePicker(shell::Session& s, Kind kind, const std::string& number, QWidget* parent = nullptr);
  ~LinePicker() override;

  int lineCount() const;
  // The chosen line's record in DPEDIDOS and product code; 0 and "" when cancelled.
  uint32_t chosenRecord() const { return record_; }
  const std::string& chosenCode() const { return code_; }

 private:
  std::unique_ptr<common::KeyedRows> rows_;
  forms::Grid* grid_;
  uint32_t record_ = 0;
  std::string code_;
};

// Open the pickers as the transfer window does: transfe1 reads vt_nfac and
// hands back v_cprod and nreg_p1; transfe2 reads v_nfac and hands back nreg_p2.
// A number without order lines shows kNoOrderLines and hands back the cancel values.
void transfe1(shell::Session& s, QWidget* parent = nullptr);
void transfe2(shell::Session& s, QWidget* parent = nullptr);

class Transfer : public forms::Window {
 public:
  explicit Transfer(shell::Session& s, QWidget* parent = nullptr);
  ~Transfer() override;

 protected:
  void done(int r) override;

 private:
  struct Side {
    QGroupBox* frame;
    forms::TextBox* number;
    forms::DateBox* date;
    forms::TextBox *name, *deliverTo, *address;
  };
  Side makeSide(const QString& title, const char* suffix);
  // Empties every box (the origin number too unless kept) and disables all but the origin box.
  void clearWindow(bool keepNumber = false);
  forms::Leave leaveOrigin();
  void choose();
  void listRows();
  void select();
  void enterDestination();
  forms::Leave leaveDestination();
  bool quantityFits();
  void enterSave();
  void save();
  void undoOrigin();
  void undoDestination();
  void fill(Side& side, bool withNumber);
  void empty(Side& side);
  void release();

  shell::Session& s_;
  std::unique_ptr<forms::MemorySource> list_;
  bool released_ = false;

  Side from_, to_;
  forms::TextBox* product_;
  forms::Button* choose_;
  forms::Grid* grid_;
  forms::Button* select_;
  forms::Button* undoFrom_;
  forms::NumberBox* quantity_;
  forms::Button* save_;
  forms::Button* undoTo_;
  forms::Button* quit_;
};

void openTransfer(shell::Session& s, QWidget* from);
// Makes "transfer" known to the shell's areas.
void registerTransferAreas();

}  // namespace returns
