#include "shell/acceso.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/focus.h"
#include "forms/prompter.h"
#include "model/numbers.h"
#include "shell/ctrlerror.h"
#include "shell/rights.h"

namespace shell {
namespace {

const QString kCaption = QStringLiteral("Control de Acceso");
constexpr int kBoxChars = 10;

using model::rtrim;

forms::WindowOptions accessOptions() {
  forms::WindowOptions o;
  o.modal = true;
  o.placement = forms::WindowOptions::Placement::Centred;
  o.titleBar = false;
  o.closeBox = false;
  return o;
}

QLabel* heading(const QString& text, QWidget* parent, int grow = 0) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + grow);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

AccessDialog::AccessDialog(Session& s, const char* objectName, bool approval, QWidget* parent)
    : forms::Window(kCaption, accessOptions(), parent), s_(s) {
  setObjectName(QString::fromLatin1(objectName));

  // Without a title bar the dialog draws its own frame and caption.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setLineWidth(2);
  outer->addWidget(frame);

  auto* box = new QVBoxLayout(frame);
  box->setContentsMargins(24, 16, 24, 16);
  box->setSpacing(10);
  box->addWidget(heading(kCaption, frame, 2));
  if (approval) {
    box->addWidget(heading(QStringLiteral("USTED NECESITA AUTORIZACION"), frame));
    box->addWidget(heading(QStringLiteral("PARA REALIZAR REGRESOS"), frame));
  }

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  user_ = new forms::TextBox(frame);
  user_->setObjectName(QStringLiteral("txtUsuario"));
  user_->setLimit(kBoxChars).setSelectOnEntry();
  password_ = new forms::TextBox(frame);
  password_->setObjectName(QStringLiteral("txtClave"));
  password_->setLimit(kBoxChars).setSelectOnEntry().setPassword();
  for (auto* b : {user_, password_}) b->setMinimumWidth(fontMetrics().averageCharWidth() * 16);
  auto* userLabel = new QLabel(QStringLiteral("Usuario"), frame);
  auto* passwordLabel = new QLabel(QStringLiteral("Password"), frame);
  userLabel->setBuddy(user_);
  passwordLabel->setBuddy(password_);
  grid->addWidget(userLabel, 0, 0, Qt::AlignRight);
  grid->addWidget(user_, 0, 1);
  grid->addWidget(passwordLabel, 1, 0, Qt::AlignRight);
  grid->addWidget(password_, 1, 1);
  box->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  accept_ = new forms::Button(QStringLiteral("\\<Aceptar"), QString(), frame);
  accept_->setObjectName(QStringLiteral("cmdAceptar"));
  cancel_ = new forms::Button(QStringLiteral("\\<Cancelar"), QString(), frame);
  cancel_->setObjectName(QStringLiteral("cmdCancelar"));
  for (auto* b : {accept_, cancel_}) {
    b->setAutoDefault(true);
    b->setMinimumWidth(96);
  }
  buttons->addStretch();
  buttons->addWidget(accept_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  box->addLayout(buttons);
  setTabOrder(user_, password_);
  setTabOrder(password_, accept_);
  setTabOrder(accept_, cancel_);

  user_->onEnter([this] {
    password_->clear();
    password_->setEnabled(false);
  });
  user_->onLeave([this] {
    password_->setEnabled(true);
    return forms::Leave::proceed();
  });
  password_->onEnter([this] {
    if (!lookUp()) {
      user_->setFocus(Qt::OtherFocusReason);
      password_->setEnabled(false);
    }
  });
  const char* program = approval ? "acceso2" : "acceso";
  accept_->onClick([this, program] {
    Step step(program, "Aceptar.Click");
    accepted();
  });
  cancel_->onClick([this] { cancelled(); });

  // Load: the users in login-name order; a fresh count of tries.
  Step step(program, "Load");
  s_.tables.use("USUARIOS").setOrder("user1");
  veces_ = 0;
  user_->setFocus(Qt::OtherFocusReason);
}

AccessDialog::~AccessDialog() { closeUsers(); }

std::optional<AccessDialog::Found> AccessDialog::lookUp() const {
  std::string typed = rtrim(user_->text().toStdString());
  if (typed.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  xbase::Table* users = s_.tables.find("USUARIOS");
  if (!users) return std::nullopt;
  if (!users->seek(xbase::Value(typed), xbase::SeekMode::Partial)) return std::nullopt;
  Found f;
  f.username = rtrim(users->get("USERNAME").str());
  f.clave = users->get("CLAVE").str();
  xbase::Value code = users->get("CODUSER");
  f.coduser = code.type() == xbase::Type::Numeric ? static_cast<int>(code.num()) : 0;
  return f;
}

std::optional<AccessDialog::Found> AccessDialog::checkPassword() {
  const std::string typed = password_->text().toStdString();
  // Passwords are compared without their trailing blanks: blanks alone are empty.
  if (rtrim(typed).empty()) {
    password_->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
  }
  std::optional<Found> f = lookUp();
  if (!f) {
    password_->clear();
    password_->setEnabled(false);
    user_->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
  }
  if (rtrim(typed) == rtrim(f->clave)) return f;
  forms::prompter().error(QStringLiteral("CLAVE INCORRECTA"), QStringLiteral("ACCESO DENEGADO"));
  if (++veces_ >= 3) {
    refusedThreeTimes();
    closeUsers();
    finish(Rejected);
  } else {
    password_->setFocus(Qt::OtherFocusReason);
    password_->selectAll();
  }
  return std::nullopt;
}

void AccessDialog::closeUsers() { s_.tables.close("USUARIOS"); }

void AccessDialog::showEvent(QShowEvent* e) {
  forms::Window::showEvent(e);
  // Platforms without a window manager (VNC, framebuffers) give the keyboard
  // only to a window that asks for it, once it is on the screen.
  QTimer::singleShot(0, this, [this] { activateWindow(); });
}

void AccessDialog::done(int r) {
  closeUsers();
  forms::Window::done(r);
}

Acceso::Acceso(Session& s, QWidget* parent) : AccessDialog(s, "FRMCLAVE", false, parent) {}

void Acceso::accepted() {
  std::optional<Found> f = checkPassword();
  if (!f) return;
  userName_ = f->username;
  s_.set("user_", xbase::Value(userName_));
  s_.usuario = userName_;
  s_.coduser_ = xbase::Value(f->coduser);
  closeUsers();
  finish(Accepted);
}

void Acceso::cancelled() { finish(Rejected); }

void Acceso::refusedThreeTimes() {
  userName_.clear();
  s_.set("user_", xbase::Value(""));
  s_.coduser_ = xbase::Value("");
}

Acceso2::Acceso2(Session& s, QWidget* parent) : AccessDialog(s, "ACCESO2", true, parent) {
  s_.tables.use("PERFIL");
}

void Acceso2::accepted() {
  s_.vp_userapro.clear();
  std::optional<Found> f = checkPassword();
  if (!f) return;
  if (hasRight(s_, f->coduser)) {
    s_.vp_userapro = f->username;
    finish(Accepted);
    return;
  }
  forms::prompter().error(QStringLiteral("USTED NO ESTA AUTORIZADO PARA ENTRAR A ESTE MODULO"),
                          QStringLiteral("CONSULTE CON LA PERSONA AUTORIZADA"));
  finish(Rejected);
}

void Acceso2::cancelled() {
  s_.vp_userapro.clear();
  finish(Rejected);
}

void Acceso2::refusedThreeTimes() { s_.vp_userapro.clear(); }

std::string askApproval(Session& s, QWidget* parent) {
  s.vp_userapro.clear();
  Acceso2 dialog(s, parent);
  forms::dialogs().run(dialog);
  return s.vp_userapro;
}

}  // namespace shell
