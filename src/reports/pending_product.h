#pragma once
// Pending material by product: the summary formpendiente2 and its drill-downs
// to the lines of one product (formpend2, formpend5, formpend6, one per line
// choice) and to the pending lines of one client (formpend3). They read the
// pending orders and write no table; what one hands the next travels in the
// session's public variables (vt_fecha1, vt_fecha2, vt_codigo, vt_descrip,
// vt_numcli, vt_nomcli).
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

class PendingByProductWindow : public SummaryWindow {
 public:
  explicit PendingByProductWindow(shell::Session& s, QWidget* parent = nullptr);

  forms::OptionGroup* choice() const { return choice_; }
  forms::CheckBox* toDate() const { return toDate_; }
  // What "Imprimir" prints when not detailed; kept when the grid is emptied.
  const std::shared_ptr<query::Cursor>& summary() const { return summary_; }

  void search() override;
  void print() override;
  // The detailed printout: the lines of the period as the controls say now.
  void consultadetallada();
  // Opens the drill-down of the line choice selected now for the row's product.
  void drillDown(int row) override;

 private:
  void followRow(int row) override;

  std::shared_ptr<query::Cursor> summary_;
  forms::OptionGroup* choice_;
  forms::CheckBox* toDate_;
};

// formpendiente, the older summary that no window opens: pending lines only,
// without the line choice, "A la Fecha" or the detailed printout; one row per
// product with the pending quantity in the minimum unit (cantid, to 4
// decimals), and its drill-down is always formpend2.
class PendingSummaryWindow : public SummaryWindow {
 public:
  explicit PendingSummaryWindow(shell::Session& s, QWidget* parent = nullptr);

  void search() override;
  void print() override;
  void drillDown(int row) override;

 private:
  void followRow(int row) override;
};

// formpend2 (pending lines), formpend5 (delivered lines), formpend6 (all lines).
class ProductLinesWindow : public LinesWindow {
 public:
  ProductLinesWindow(shell::Session& s, LineChoice choice, QWidget* parent = nullptr);

  static const char* windowName(LineChoice c);

  QLabel* codeLabel() const { return code_; }
  QLabel* descriptionLabel() const { return description_; }

  // Hands the row's client to formpend3 and opens it.
  void openClient(int row);

 private:
  void buscardet();

  LineChoice choice_;
  QLabel* code_;
  QLabel* description_;
};

// formpend3.
class ClientLinesWindow : public LinesWindow {
 public:
  explicit ClientLinesWindow(shell::Session& s, QWidget* parent = nullptr);

  QLabel* clientLabel() const { return client_; }
  QLabel* nameLabel() const { return name_; }

 private:
  void buscardet();

  QLabel* client_;
  QLabel* name_;
};

}  // namespace reports
