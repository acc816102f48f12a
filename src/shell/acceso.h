#pragma once
// The login acceso and the supervisor approval acceso2: a login name and a
// password checked against USUARIOS, three wrong passwords at most.
#include <QString>
#include <optional>
#include <string>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/window.h"
#include "shell/session.h"

namespace shell {

class AccessDialog : public forms::Window {
 public:
  forms::TextBox* txtUsuario() const { return user_; }
  forms::TextBox* txtClave() const { return password_; }
  forms::Button* cmdAceptar() const { return accept_; }
  forms::Button* cmdCancelar() const { return cancel_; }
  int veces() const { return veces_; }

 protected:
  AccessDialog(Session& s, const char* objectName, bool approval, QWidget* parent);
  ~AccessDialog() override;

  struct Found {
    std::string username;  // trailing blanks trimmed
    std::string clave;
    int coduser = 0;
  };

  // The first user, in login-name order, whose name begins with the typed text.
  std::optional<Found> lookUp() const;
  // Checks the typed password of the found user: a right one gives the user;
  // a wrong one shows the refusal and counts, closing the dialog at the third.
  std::optional<Found> checkPassword();
  void closeUsers();
  virtual void accepted() = 0;
  virtual void cancelled() = 0;
  virtual void refusedThreeTimes() = 0;
  void done(int r) override;
  void showEvent(QShowEvent* e) override;

  Session& s_;

 private:
  forms::TextBox* user_;
  forms::TextBox* password_;
  forms::Button* accept_;
  forms::Button* cancel_;
  int veces_ = 0;
};

// acceso (FRMCLAVE): hands back user_, coduser_ and usuario.
class Acceso : public AccessDialog {
 public:
  explicit Acceso(Session& s, QWidget* parent = nullptr);
  // The login name of the user who logged in; empty when nobody did.
  const std::string& user_() const { return userName_; }

 private:
  void accepted() override;
  void cancelled() override;
  void refusedThreeTimes() override;
  std::string userName_;
};

// acceso2 (ACCESO2): hands back vp_userapro only; the logged-in user stays.
class Acceso2 : public AccessDialog {
 public:
  explicit Acceso2(Session& s, QWidget* parent = nullptr);
  const std::string& vp_userapro() const { return s_.vp_userapro; }

 private:
  void accepted() override;
  void cancelled() override;
  void refusedThreeTimes() override;
};

// Opens acceso2 modally and returns the approver's login name, empty when refused.
std::string askApproval(Session& s, QWidget* parent);

}  // namespace shell
