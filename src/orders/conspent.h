#pragma once
// The order and delivery query `conspent` and its supervisor twin `modipe`:
// one pending order at a time, its order lines with their balances on the
// first page, and on the second the order lines again with every ENTREGAS row
// of the line under the cursor. Each page prints its report (rpPedido,
// rpEntreg). The query changes no table; in `modipe` the grids are editable
// with delete marks and every edit goes straight into DPEDIDOS and ENTREGAS.
#include <memory>
#include <string>

#include "forms/window.h"

class QTabWidget;

namespace query {
class Engine;
}
namespace shell {
class Session;
}

namespace orders {

inline const QString kNoSuchOrder = QStringLiteral("LA FACTURA INDICADA NO EXISTE");
inline const QString kNothingToPrint = QStringLiteral("NO HAY DETALLE QUE IMPRIMIR");

class ConspentPage;

class Conspent : public forms::Window {
 public:
  enum class Mode { Query, Edit };
  enum Page { Orders = 0, Deliveries = 1 };

  Conspent(shell::Session& session, Mode mode, QWidget* parent = nullptr);
  ~Conspent() override;

  Mode mode() const { return mode_; }
  shell::Session& session() const { return session_; }
  query::Engine& engine() const { return *engine_; }
  QTabWidget* pageFrame() const { return pf_; }
  ConspentPage* page(Page p) const;
  // The print table's name, taken when the window loads.
  const std::string& printName() const { return printName_; }
  void setPageEnabled(Page p, bool on);

 protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void openTables();
  void pageShown(int index);

  shell::Session& session_;
  Mode mode_;
  std::unique_ptr<query::Engine> engine_;
  std::string printName_;
  QTabWidget* pf_;
  ConspentPage* pages_[2] = {};
};

// Open the windows modally (the main window's "Consultar Pedidos y Entregas"
// and "Modificar Pedidos y Entregas").
void openConspent(shell::Session& session, QWidget* from);
void openModipe(shell::Session& session, QWidget* from);

}  // namespace orders
