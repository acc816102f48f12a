#pragma once
// The delivered quantities of a period: consvta, summarised or detailed by
// distributor (client) or by product with an optional client and product
// filter, and consvta2, day by day; the shortcut menu menucons leads to both.
// Each query is written into the window's own work table in the temp folder.
#include <string>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/window.h"
#include "query/engine.h"
#include "common/report_print.h"

namespace shell {
class Session;
}

namespace reports {

// The menu with its two bars, each opening its window once the menu has gone.
forms::ShortcutMenu* makeMenucons(shell::Session& s, QWidget* from = nullptr);

// What the two windows share: the period, the work table and the buttons
// that run, show, print and unlock a query.
class DeliveredWindow : public forms::Window {
 public:
  forms::DateBox* from() const { return from_; }
  forms::DateBox* to() const { return to_; }
  forms::Button* acceptButton() const { return accept_; }
  forms::Button* previewButton() const { return preview_; }
  forms::Button* printButton() const { return print_; }
  forms::Button* againButton() const { return again_; }
  forms::Button* exitButton() const { return exit_; }
  // The work table's name: 8 characters, chosen when the window opens.
  const std::string& workName() const { return work_; }
  bool hasResult() const { return present_; }

 protected:
  DeliveredWindow(shell::Session& s, const QString& title, const char* name, QWidget* parent);
  // Makes the buttons do their work; called once the subclass has built its controls.
  void connectButtons();
  // Both boxes empty: false after the message. One empty takes the other's date.
  bool settlePeriod();
  // The source rows of the period as SQL over e (ENTREGAS), p (PEDIDOS) and pr (PRODUCTO).
  static std::string sourceRows();
  query::Params periodParams() const;
  // Writes the work table; its rows.
  xbase::Table& writeWork(const std::string& sql);
  void lockInputs(bool locked);
  virtual void run() = 0;
  virtual std::vector<QWidget*> inputs() const = 0;
  // The layout and work-table order for a print now; empty layout when nothing can be printed.
  virtual std::pair<std::string, std::string> layoutAndOrder() const = 0;
  virtual report::Variables header() const;
  void show(common::Output out);

  shell::Session& s_;
  query::Engine engine_;
  std::filesystem::path folder_;
  std::string work_;
  bool present_ = false;

  forms::DateBox* from_;
  forms::DateBox* to_;
  forms::Button* accept_;
  forms::Button* preview_;
  forms::Button* print_;
  forms::Button* again_;
  forms::Button* exit_;
};

class ConsvtaWindow : public DeliveredWindow {
 public:
  explicit ConsvtaWindow(shell::Session& s, QWidget* parent = nullptr);

  forms::TextBox* product() const { return product_; }
  QLineEdit* productName() const { return productName_; }
  forms::NumberBox* client() const { return client_; }
  QLineEdit* clientName() const { return clientName_; }
  forms::Button* findProductButton() const { return findProduct_; }
  forms::Button* allProductsButton() const { return allProducts_; }
  forms::Button* findClientButton() const { return findClient_; }
  forms::Button* allClientsButton() const { return allClients_; }
  forms::Picker* presentation() const { return presentation_; }  // DISTRIBUIDOR, PRODUCTO
  forms::Picker* kind() const { return kind_; }                  // RESUMIDO, DETALLADO

 private:
  void run() override;
  std::vector<QWidget*> inputs() const override;
  std::pair<std::string, std::string> layoutAndOrder() const override;
  report::Variables header() const override;
  forms::Leave leaveProduct();
  forms::Leave leaveClient();

  bool summary_ = false;     // of the result kept
  bool byClient_ = true;     // the presentation the summary was built for

  forms::TextBox* product_;
  QLineEdit* productName_;
  forms::NumberBox* client_;
  QLineEdit* clientName_;
  forms::Button* findProduct_;
  forms::Button* allProducts_;
  forms::Button* findClient_;
  forms::Button* allClients_;
  forms::Picker* presentation_;
  forms::Picker* kind_;
};

class Consvta2Window : public DeliveredWindow {
 public:
  explicit Consvta2Window(shell::Session& s, QWidget* parent = nullptr);

 private:
  void run() override;
  std::vector<QWidget*> inputs() const override;
  std::pair<std::string, std::string> layoutAndOrder() const override;
};

}  // namespace reports
