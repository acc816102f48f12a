#pragma once
// Pending material by invoice: formpendiente3 lists the pending orders of a
// period by the balance of their lines and drills down to the lines of one
// (formpend4), handing it vp_facped and vp_nomcliente; and formdetpednr, the
// pending orders of a period that have no delivery at all, beside the lines
// of the current one. They read the pending orders and write no table.
#include <memory>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/window.h"
#include "query/engine.h"
#include "reports/pending_common.h"
#include "reports/pending_queries.h"

class QLabel;

namespace shell {
class Session;
}

namespace reports {

class PendingByInvoiceWindow : public SummaryWindow {
 public:
  explicit PendingByInvoiceWindow(shell::Session& s, QWidget* parent = nullptr);

  forms::OptionGroup* choice() const { return choice_; }
  forms::CheckBox* toDate() const { return toDate_; }

  void search() override;
  void print() override;
  // Hands the row's pending order to formpend4 and opens it.
  void drillDown(int row) override;

 private:
  void followRow(int row) override;

  forms::OptionGroup* choice_;
  forms::CheckBox* toDate_;
};

// formpend4.
class InvoiceLinesWindow : public LinesWindow {
 public:
  explicit InvoiceLinesWindow(shell::Session& s, QWidget* parent = nullptr);

  QLabel* invoiceLabel() const { return invoice_; }
  QLabel* clientLabel() const { return client_; }

 private:
  void buscardet();

  QLabel* invoice_;
  QLabel* client_;
};

// formdetpednr: not modal.
class UndeliveredWindow : public forms::Window {
 public:
  explicit UndeliveredWindow(shell::Session& s, QWidget* parent = nullptr);
  ~UndeliveredWindow() override;

  forms::DateBox* fromBox() const { return from_; }
  forms::DateBox* toBox() const { return to_; }
  forms::Button* searchButton() const { return search_; }
  forms::Grid* master() const { return master_; }
  forms::Grid* detail() const { return detail_; }
  forms::Button* exitButton() const { return exit_; }

  void search();
  // The lines of the master grid's row, read afresh.
  void showLines(int row);

 private:
  shell::Session& s_;
  query::Engine engine_;
  CursorRows orders_;
  CursorRows lines_;

  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Button* search_;
  forms::Grid* master_;
  forms::Grid* detail_;
  forms::Button* exit_;
};

}  // namespace reports
