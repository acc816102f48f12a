#pragma once
// The reports menu "reportes": six queries and reports in a list, each opened
// by name with "Aceptar" while the menu stays open behind it.
#include <QListWidget>

#include "forms/controls.h"
#include "forms/window.h"

namespace shell {
class Session;
}

namespace reports {

class ReportesWindow : public forms::Window {
 public:
  explicit ReportesWindow(shell::Session& s, QWidget* parent = nullptr);
  // The windows it opened that do not make it wait stay open, given to its own parent.
  ~ReportesWindow() override;

  // The window each entry opens, in list order.
  static const char* const kWindows[6];

  QListWidget* list() const { return list_; }
  forms::CheckBox* previewBox() const { return preview_; }
  forms::Button* acceptButton() const { return accept_; }
  forms::Button* exitButton() const { return exit_; }

 private:
  void accept();

  shell::Session& s_;
  QListWidget* list_;
  forms::CheckBox* preview_;
  forms::Button* accept_;
  forms::Button* exit_;
};

}  // namespace reports
