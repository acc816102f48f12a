#include "shell/garita.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/prompter.h"
#include "shell/acceso.h"
#include "shell/areas.h"
#include "shell/ctrlerror.h"
#include "shell/ending.h"
#include "shell/rights.h"

namespace shell {
namespace {

const QString kTitle = QStringLiteral("VORENTIA 2010   -   CONTROL DE PEDIDOS y ENTREGAS ");

enum class Group { Registro, Envios, Reportes, None };

struct ButtonSpec {
  const char* name;
  const char* caption;
  const char* area;   // the window it opens
  const char* click;  // its step, for the error report
  Group group;
  bool visible;
  bool enabled;
};

// As configured; nothing in the system changes these states.
const ButtonSpec kButtons[] = {
    {"Command4", "Registrar Pedidos Pendientes", "pedent", "Command4.Click", Group::Registro, true, true},
    {"Command5", "Consultar Pedidos y Entregas", "conspent", "Command5.Click", Group::Registro, true, true},
    {"Command7", "Modificar Pedidos y Entregas", "modipe", "Command7.Click", Group::Registro, false, false},
    {"Command8", "Transferir Entregas", "transfer", "Command8.Click", Group::Registro, true, false},
    {"Command9", "Regreso de Mercancía", "regreso", "Command9.Click", Group::Registro, true, false},
    {"Command1", "Ordenes de Pedidos", "ordenped", "Command1.Click", Group::Registro, true, true},
    {"Command2", "Pedidos por Departamento", "formdetped", "Command2.Click", Group::Registro, true, true},
    {"Command6", "Gestión ENVIOS", "menucons3", "Command6.Click", Group::Envios, true, true},
    {"Command12", "Gestion de Vehiculos", "menucons2", "Command12.Click", Group::Envios, true, true},
    {"Command10", "Consultas y Reportes", "reportes", "Command10.Click", Group::Reportes, true, true},
    {"Command3", "Salir del Sistema", "", "Command3.Click", Group::None, true, true},
};

const ButtonSpec* buttonSpec(const QString& name) {
  for (const auto& b : kButtons)
    if (name == QLatin1String(b.name)) return &b;
  return nullptr;
}

forms::WindowOptions mainOptions() {
  forms::WindowOptions o;
  o.modal = true;
  o.placement = forms::WindowOptions::Placement::Maximised;
  o.titleBar = true;
  o.closeBox = false;
  o.minButton = true;
  return o;
}

QString trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

}  // namespace

Garita::Garita(Session& s, QWidget* parent) : forms::Window(kTitle, mainOptions(), parent), s_(s) {
  setObjectName(QStringLiteral("FRMKAVO"));
  setMinimumSize(800, 560);

  // Load.
  {
    Step step("garita", "Load");
    s_.set("BANDERA_1", xbase::Value(1));
    s_.tables.use("PERFIL");
  }

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(32, 24, 32, 16);
  body->setSpacing(16);
  page->addLayout(body, 1);

  company_ = new QLabel(this);
  company_->setObjectName(QStringLiteral("lblEMPRESA"));
  QFont big = company_->font();
  big.setPointSize(big.pointSize() + 8);
  big.setBold(true);
  company_->setFont(big);
  company_->setAlignment(Qt::AlignCenter);
  body->addWidget(company_);

  auto* who = new QGridLayout;
  who->setHorizontalSpacing(10);
  auto* userLabel = new QLabel(QStringLiteral("Usuario"), this);
  user_ = new forms::TextBox(this);
  user_->setObjectName(QStringLiteral("txtUsuario"));
  user_->setEnabled(false);
  user_->setFixedWidth(fontMetrics().averageCharWidth() * 18);
  userLabel->setBuddy(user_);
  data_ = new forms::TextBox(this);
  data_->setObjectName(QStringLiteral("txtUbiData"));
  data_->setEnabled(false);
  // Shown, not typed into: as legible as any text of the window.
  for (auto* box : {user_, data_}) {
    QPalette p = box->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Window));
    box->setPalette(p);
  }
  who->addWidget(userLabel, 0, 0, Qt::AlignRight);
  who->addWidget(user_, 0, 1);
  who->addWidget(data_, 0, 2);
  who->setColumnStretch(2, 1);
  body->addLayout(who);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  body->addWidget(rule);

  // Three columns of buttons under their headings, aligned on one grid.
  auto* groups = new QGridLayout;
  groups->setHorizontalSpacing(28);
  groups->setVerticalSpacing(8);
  const char* headings[] = {"Opciones Registro", "Opciones Envios", "Opciones Reportes"};
  const char* headingNames[] = {"lblRegistro", "lblEnvios", "lblReportes"};
  QVBoxLayout* columns[3];
  for (int c = 0; c < 3; ++c) {
    auto* h = new QLabel(QString::fromUtf8(headings[c]), this);
    h->setObjectName(QString::fromLatin1(headingNames[c]));
    QFont f = h->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    h->setFont(f);
    groups->addWidget(h, 0, c);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    columns[c] = new QVBoxLayout(panel);
    columns[c]->setContentsMargins(14, 14, 14, 14);
    columns[c]->setSpacing(10);
    groups->addWidget(panel, 1, c);
    groups->setColumnStretch(c, 1);
  }
  // The exit lines up with the buttons of the last column.
  auto* exits = new QHBoxLayout;
  exits->setContentsMargins(15, 0, 15, 0);
  for (const auto& b : kButtons) {
    auto* button = new forms::Button(QString::fromUtf8(b.caption), QString(), this);
    const QString name = QString::fromLatin1(b.name);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setMinimumHeight(40);
    button->setMinimumWidth(250);
    button->setVisible(b.visible);
    button->setEnabled(b.enabled);
    button->onClick([this, name] { click(name); });
    buttons_[name] = button;
    if (b.group == Group::None)
      exits->addWidget(button);
    else
      columns[static_cast<int>(b.group)]->addWidget(button);
  }
  for (auto* column : columns) column->addStretch();
  groups->setRowStretch(2, 1);
  groups->addLayout(exits, 3, 2);
  body->addLayout(groups, 1);

  page->addWidget(new forms::StatusLine(this));

  // Creation.
  company_->setText(QString::fromStdString(s_.empresa_));
}

forms::Button* Garita::button(const QString& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

QString Garita::areaOf(const QString& name) {
  const ButtonSpec* b = buttonSpec(name);
  return b ? QString::fromLatin1(b->area) : QString();
}

bool Garita::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) QTimer::singleShot(0, this, [this] { activate(); });
  return forms::Window::event(e);
}

void Garita::showEvent(QShowEvent* e) {
  forms::Window::showEvent(e);
  // Offscreen and some window managers never activate a window on show.
  QTimer::singleShot(0, this, [this] { activate(); });
}

void Garita::activate() {
  if (activating_) return;
  std::optional<xbase::Value> flag = s_.get("BANDERA_1");
  if (!flag || flag->type() != xbase::Type::Numeric || flag->num() != 1) return;
  activating_ = true;
  struct Reset {
    bool& b;
    ~Reset() { b = false; }
  } reset{activating_};
  Step step("garita", "Activate");

  s_.set("user_", xbase::Value(""));
  s_.coduser_ = xbase::Value("");
  s_.grupuser_ = 0;
  std::string user;
  {
    Acceso login(s_, this);
    forms::dialogs().run(login);
    user = login.user_();
  }
  if (user.empty()) {
    endProgram(s_);
    return;
  }
  s_.usuario = user;
  s_.coduser = s_.userCode();
  s_.usermod_ = s_.usuario;
  user_->setText(QString::fromStdString(s_.usuario));
  s_.set("BANDERA_1", xbase::Value(0));
  data_->setText(QStringLiteral("Datos en ") + trimmed(s_.datapath_));
}

void Garita::click(const QString& name) {
  const ButtonSpec* b = buttonSpec(name);
  if (!b) return;
  Step step("garita", b->click);
  if (name == QLatin1String("Command3")) {
    endProgram(s_);
  } else if (name == QLatin1String("Command9")) {
    returns();
  } else if (name == QLatin1String("Command7")) {
    edit();
  } else {
    openArea(b->area, s_, this);
  }
}

void Garita::returns() {
  if (!userHasReturnsRight(s_)) {
    forms::prompter().error(
        QStringLiteral("EL USUARIO QUE HA INDICADO NO ESTA AUTORIZADO PARA REGISTRAR REGRESOS"));
    if (askApproval(s_, this).empty()) return;
  }
  openArea("regreso", s_, this);
}

void Garita::edit() {
  if (s_.grupuser_ > 2) {
    forms::prompter().error(QStringLiteral("USTED NO ESTA AUTORIZADO A ENTRAR A ESTA OPCION"),
                            QStringLiteral("LO SIENTO"));
    return;
  }
  openArea("modipe", s_, this);
}

}  // namespace shell
