#pragma once
// The main window garita: the first and last window of every run. Its first
// activation runs the login; then it shows the user, the company and the data
// folder, and offers one button for each area.
#include <QString>
#include <map>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/window.h"
#include "shell/session.h"

class QLabel;

namespace shell {

class Garita : public forms::Window {
 public:
  explicit Garita(Session& s, QWidget* parent = nullptr);

  // The first activation runs the login and ends the program without a user;
  // later activations do nothing.
  void activate();
  // What each button does when clicked (the returns button's rights check
  // included); callable while a button is disabled, for the areas that are
  // configured off.
  void click(const QString& button);

  forms::Button* button(const QString& name) const;
  const std::map<QString, forms::Button*>& buttons() const { return buttons_; }
  // The window a button opens ("pedent" ...), empty for the exit button.
  static QString areaOf(const QString& button);
  QLabel* lblEMPRESA() const { return company_; }
  forms::TextBox* txtUsuario() const { return user_; }
  forms::TextBox* txtUbiData() const { return data_; }

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void returns();
  void edit();

  Session& s_;
  QLabel* company_;
  forms::TextBox* user_;
  forms::TextBox* data_;
  std::map<QString, forms::Button*> buttons_;
  bool activating_ = false;
};

}  // namespace shell
