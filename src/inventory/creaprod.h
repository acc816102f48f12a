#pragma once
// The inventory window `creaprod` ("Inventario"): a page frame of four pages
// over the product master, the categories and the suppliers. The frame takes
// the tables (those already open, else from the default folder), puts the
// cursor where each page wants it when the page comes forward, and closes
// every open table of the program when the window closes.
#include <QWidget>
#include <array>
#include <memory>

#include "forms/window.h"

class QTabWidget;

namespace query {
class Engine;
}
namespace shell {
class Session;
}
namespace xbase {
class Table;
}

namespace inventory {

class Creaprod;

class InventoryPage : public QWidget {
 public:
  explicit InventoryPage(Creaprod& frame) : frame_(frame) {}
  Creaprod& frame() const { return frame_; }
  // The page comes forward: where the cursor goes.
  virtual void shown() = 0;
  // The window closes: let go of the rows shown, before the tables go.
  virtual void release() {}

 private:
  Creaprod& frame_;
};

class Creaprod : public forms::Window {
 public:
  enum Page { Products = 0, Movements = 1, Reports = 2, Categories = 3 };

  explicit Creaprod(shell::Session& session, QWidget* parent = nullptr);
  ~Creaprod() override;

  shell::Session& session() const { return session_; }
  xbase::Table& producto() const { return *producto_; }
  xbase::Table& categor() const { return *categor_; }
  xbase::Table& proveed() const { return *proveed_; }
  // Queries over the window's tables, through table objects of their own.
  query::Engine& queries() const { return *queries_; }

  QTabWidget* pageFrame() const { return pf1_; }
  InventoryPage* page(Page p) const { return pages_[p]; }
  void showPage(Page p);
  // "Salir" of every page.
  void exit();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  void pageShown(int index);
  void release();

  shell::Session& session_;
  xbase::Table* producto_;
  xbase::Table* categor_;
  xbase::Table* proveed_;
  std::unique_ptr<query::Engine> queries_;
  QTabWidget* pf1_;
  std::array<InventoryPage*, 4> pages_{};
  bool released_ = false;
};

// Page factories, each in its page's file.
InventoryPage* makeProductsPage(Creaprod& frame);
InventoryPage* makeMovementsPage(Creaprod& frame);
InventoryPage* makeReportsPage(Creaprod& frame);
InventoryPage* makeCategoriesPage(Creaprod& frame);

}  // namespace inventory
