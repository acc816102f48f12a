#pragma once
// The schedule window formsalfac, where a clerk registers one shipping
// schedule entry at a time, and its order picker formfacenvio2, which lists
// the pending orders marked to be shipped.
#include <QString>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/rows.h"
#include "forms/window.h"
#include "query/engine.h"
#include "shipping/schedule.h"

namespace shell {
class Session;
}

namespace shipping {

class OrderPicker : public forms::Window {
 public:
  explicit OrderPicker(xbase::Workspace& ws, QWidget* parent = nullptr);
  ~OrderPicker() override;

  // vt_facsel: the chosen pending order's number; empty when none.
  const QString& facsel() const { return facsel_; }

  forms::DateBox* from() const { return from_; }
  forms::DateBox* to() const { return to_; }
  forms::Button* searchButton() const { return search_; }
  forms::Grid* list() const { return list_; }
  forms::Button* chooseButton() const { return choose_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  void search();
  void pick(int row);

  query::Engine engine_;
  forms::MemorySource rows_{{"fecha", "factura", "numcli", "nombre", "direccion", "entrega"}, false};
  QString facsel_;
  bool reloading_ = false;

  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Button* search_;
  forms::Grid* list_;
  forms::Button* choose_;
  forms::Button* exit_;
};

class ScheduleWindow : public forms::Window {
 public:
  explicit ScheduleWindow(shell::Session& s, QWidget* parent = nullptr);

  // The clerk's steps, as the controls run them.
  void enterInvoice();
  // The look-up of the invoice field's number; false when it is not found.
  bool lookUp();
  void save();
  void undo();
  void pickOrder();
  // True while an invoice is shown (Grabar and Deshacer enabled).
  bool shown() const { return shown_; }

  forms::DateBox* date() const { return date_; }
  forms::TextBox* invoice() const { return invoice_; }
  forms::DateBox* invoiceDate() const { return invoiceDate_; }
  forms::TextBox* clientNumber() const { return clientNumber_; }
  forms::TextBox* clientName() const { return clientName_; }
  forms::TextBox* address() const { return address_; }
  forms::TextBox* phone() const { return phone_; }
  forms::TextBox* condition() const { return condition_; }
  forms::TextBox* remark() const { return remark_; }
  forms::Picker* driver() const { return driver_; }
  forms::Picker* sent() const { return sent_; }
  forms::Button* pickButton() const { return pick_; }
  forms::Button* saveButton() const { return save_; }
  forms::Button* undoButton() const { return undo_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  void show(const SalesDocument& d);
  void openInvoice();

  shell::Session& s_;
  query::Engine engine_;
  SalesDocument doc_;
  bool shown_ = false;

  forms::DateBox* date_;
  forms::TextBox* invoice_;
  forms::DateBox* invoiceDate_;
  forms::TextBox* clientNumber_;
  forms::TextBox* clientName_;
  forms::TextBox* address_;
  forms::TextBox* phone_;
  forms::TextBox* condition_;
  forms::TextBox* remark_;
  forms::Picker* driver_;
  forms::Picker* sent_;
  forms::Button* pick_;
  forms::Button* save_;
  forms::Button* undo_;
  forms::Button* exit_;
};

}  // namespace shipping
