#pragma once
// The orders-and-deliveries window `pedent`: a page frame of three pages that
// share the window's tables and the work table of order lines. The frame
// opens the tables, makes the work table, keeps page 1's enabled state, puts
// the cursor in a page's first box when the page comes forward, and lets each
// page release what it holds when the window closes. Each page is a class of
// its own built by its factory (makeRegisterPage, makeDeliveriesPage,
// makeDocumentsPage).
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "forms/window.h"
#include "common/work_tables.h"

class QTabWidget;

namespace shell {
class Session;
}
namespace xbase {
class Table;
class Workspace;
}  // namespace xbase

namespace orders {

class Pedent;

class PedentPage : public QWidget {
 public:
  explicit PedentPage(Pedent& frame);
  Pedent& frame() const { return frame_; }

  // Where the cursor goes when the page comes forward.
  virtual QWidget* entryField() = 0;
  // The window closes: let go of locks and the like.
  virtual void windowClosing() {}

 private:
  Pedent& frame_;
};

class Pedent : public forms::Window {
 public:
  enum Page { Register = 0, Deliveries = 1, Documents = 2 };

  explicit Pedent(shell::Session& session, QWidget* parent = nullptr);
  ~Pedent() override;

  shell::Session& session() const { return session_; }
  xbase::Workspace& tables() const;
  // A table the window opened, by alias (VENTAS, PEDIDOS, PRODUCTO ...).
  xbase::Table& table(const char* alias) const;
  // The work table of order lines (`adetped` names it).
  xbase::Table& detped() const { return *detped_.table; }
  const std::string& detpedName() const { return detped_.name; }

  QTabWidget* pageFrame() const { return pf1_; }
  PedentPage* page(Page p) const { return pages_[p]; }
  // Page 1 is enabled by "Deshacer" on pages 2 and 3 and disabled by a load on page 2.
  void setRegisterEnabled(bool on);
  bool registerEnabled() const;
  void showPage(Page p);

  // "Salir" of every page.
  void exit();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  void openTables();
  void pageShown(int index);
  void releasePages();

  shell::Session& session_;
  common::WorkTable detped_;
  QTabWidget* pf1_;
  std::array<PedentPage*, 3> pages_{};
  bool released_ = false;
};

// Page factories, each in its page's file.
PedentPage* makeRegisterPage(Pedent& frame);
PedentPage* makeDeliveriesPage(Pedent& frame);
PedentPage* makeDocumentsPage(Pedent& frame);

// Opens the window modally (the main window's "Registrar Pedidos Pendientes").
void openPedent(shell::Session& session, QWidget* from);
// Makes "pedent", "conspent" and "modipe" known to the shell's areas.
void registerAreas();

}  // namespace orders
