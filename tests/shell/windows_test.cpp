// The main window, the login, the supervisor approval and the error handler,
// driven through the forms kit's scripted prompter and dialog runner.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QTest>
#include <functional>

#include "forms/application.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "shell/acceso.h"
#include "shell/areas.h"
#include "shell/errorscreen.h"
#include "shell/garita.h"
#include "shell/principal.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "shell/shell_support.h"
#include "shell/startup.h"
#include "shell/windows_support.h"
#include "textprint/textprint.h"
#include "xbase/error.h"

using namespace shell;
using forms::ScriptedPrompter;
using forms::ScriptedRunner;
using shelltest::EndRecorder;

namespace {

const QString kNotAllowed =
    QStringLiteral("EL USUARIO QUE HA INDICADO NO ESTA AUTORIZADO PARA REGISTRAR REGRESOS");
const QString kWrong = QStringLiteral("CLAVE INCORRECTA");
const QString kDenied = QStringLiteral("ACCESO DENEGADO");

// Types into a box as a user does: into the box, then the text.
void type(QWidget& dialog, forms::TextBox* box, const QString& text) {
  shelltest::activate(dialog);
  box->setFocus(Qt::MouseFocusReason);
  shelltest::settle();
  box->selectAll();
  QTest::keyClicks(box, text);
}

void tab(forms::TextBox* from) {
  QTest::keyClick(from, Qt::Key_Tab);
  shelltest::settle();
}

void press(forms::Button* b) {
  forms::activate(b);
  shelltest::settle();
}

// A user name, Tab, a password, Aceptar.
void logIn(AccessDialog& d, const QString& user, const QString& password) {
  type(d, d.txtUsuario(), user);
  tab(d.txtUsuario());
  if (d.isVisible() && d.txtClave()->isEnabled()) {
    QTest::keyClicks(d.txtClave(), password);
    press(d.cmdAceptar());
  }
}

// Another password in the password box, then Aceptar.
void retry(AccessDialog& d, const QString& password) {
  d.txtClave()->setFocus(Qt::MouseFocusReason);
  shelltest::settle();
  d.txtClave()->clear();
  QTest::keyClicks(d.txtClave(), password);
  press(d.cmdAceptar());
}

ScriptedRunner::Driver asAccess(std::function<void(AccessDialog&)> f) {
  return [f](QDialog& d) { f(dynamic_cast<AccessDialog&>(d)); };
}

// Users entered out of login-name order, so that only the tag finds the first.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.addUsers({{"ANABEL", "dos", 2},
                   {"SUPER", "jefe", 9},
                   {"ANA", "uno", 1},
                   {"ana", "tres", 3},
                   {"PEDRO", "cuatro", 4}});
    inst.grant(2, kReturnsModule, kReturnsOption);
    inst.grant(9, kReturnsModule, kReturnsOption);
    inst.grant(1, kReturnsModule, 2);  // another option: not the returns right
    std::string arg0 = "vorentia", arg1 = inst.start().string();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    ASSERT_TRUE(startUp(s, 2, argv));
    installErrorHandler(s);
    registerArea("regreso", [this](Session&, QWidget*) { ++returnsOpened; });
  }
  void TearDown() override {
    registerArea("regreso", {});
    forms::Application::setErrorHandler({});
  }

  // The main window after a login as this user.
  void loggedIn(Garita& g, const QString& user, const QString& password) {
    ScriptedRunner runner;
    runner.expect("FRMCLAVE", asAccess([&](AccessDialog& d) { logIn(d, user, password); }));
    g.activate();
    ASSERT_TRUE(runner.done());
  }

  shelltest::Installation inst;
  Session s;
  int returnsOpened = 0;
};

}  // namespace

TEST_F(Windows, MainWindowAsConfigured) {
  Garita g(s);
  EXPECT_EQ(g.objectName(), "FRMKAVO");
  EXPECT_EQ(g.windowTitle(), "VORENTIA 2010   -   CONTROL DE PEDIDOS y ENTREGAS ");
  EXPECT_EQ(g.lblEMPRESA()->text(), "DISTRIBUIDORA DEMO, S.A.");
  EXPECT_TRUE(g.isModal());
  EXPECT_FALSE(g.options().closeBox);
  EXPECT_TRUE(g.options().minButton);
  EXPECT_EQ(g.options().placement, forms::WindowOptions::Placement::Maximised);
  EXPECT_FALSE(g.txtUsuario()->isEnabled());
  EXPECT_FALSE(g.txtUbiData()->isEnabled());
  EXPECT_TRUE(s.tables.isOpen("PERFIL"));
  EXPECT_EQ(s.get("BANDERA_1"), xbase::Value(1));
  s.set("BANDERA_1", xbase::Value(0));  // shown below without its login

  struct Want {
    const char* name;
    const char* caption;
    bool visible, enabled;
  };
  const Want want[] = {
      {"Command4", "Registrar Pedidos Pendientes", true, true},
      {"Command5", "Consultar Pedidos y Entregas", true, true},
      {"Command7", "Modificar Pedidos y Entregas", false, false},
      {"Command8", "Transferir Entregas", true, false},
      {"Command9", "Regreso de Mercancía", true, false},
      {"Command10", "Consultas y Reportes", true, true},
      {"Command1", "Ordenes de Pedidos", true, true},
      {"Command2", "Pedidos por Departamento", true, true},
      {"Command6", "Gestión ENVIOS", true, true},
      {"Command12", "Gestion de Vehiculos", true, true},
      {"Command3", "Salir del Sistema", true, true},
  };
  g.resize(1024, 768);
  g.show();
  EXPECT_EQ(g.buttons().size(), std::size(want));
  for (const auto& w : want) {
    SCOPED_TRACE(w.name);
    forms::Button* b = g.button(QString::fromLatin1(w.name));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QString::fromUtf8(w.caption));
    EXPECT_EQ(b->isVisible(), w.visible);
    EXPECT_EQ(b->isEnabled(), w.enabled);
  }
  for (const char* heading : {"Opciones Registro", "Opciones Envios", "Opciones Reportes"}) {
    bool found = false;
    for (auto* l : g.findChildren<QLabel*>()) found |= l->text() == QLatin1String(heading);
    EXPECT_TRUE(found) << heading;
  }
  g.hide();
}

TEST_F(Windows, LoginFindsTheFirstNameThatBeginsWithTheTypedText) {
  struct Case {
    QString typed, password;
    std::string usuario;
    int coduser;
  };
  const Case cases[] = {
      {"AN", "uno", "ANA", 1},     // ANA comes before ANABEL in login-name order
      {"ANAB", "dos", "ANABEL", 2},
      {"an", "tres", "ana", 3},    // case matters
      {"PEDRO", "cuatro  ", "PEDRO", 4},  // trailing blanks aside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    Session run;
    std::string arg0 = "vorentia", arg1 = inst.start().string();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    startSession(run, 2, argv);
    Garita g(run);
    EXPECT_TRUE(g.txtUsuario()->text().isEmpty());
    ScriptedRunner runner;
    runner.expect("FRMCLAVE", asAccess([&](AccessDialog& d) { logIn(d, c.typed, c.password); }));
    g.activate();
    EXPECT_EQ(run.usuario, c.usuario);
    EXPECT_EQ(run.usermod_, c.usuario);
    EXPECT_EQ(run.get("user_"), xbase::Value(c.usuario));
    EXPECT_EQ(run.coduser_, xbase::Value(c.coduser));
    EXPECT_EQ(run.coduser, c.coduser);
    EXPECT_EQ(run.grupuser_, 0);
    EXPECT_EQ(run.get("BANDERA_1"), xbase::Value(0));
    EXPECT_EQ(g.txtUsuario()->text().toStdString(), c.usuario);
    EXPECT_EQ(g.txtUbiData()->text().toStdString(), "Datos en " + inst.data().string());
    EXPECT_FALSE(run.tables.isOpen("USUARIOS"));
    // Coming back to the main window does not ask again.
    g.activate();
  }
}

TEST_F(Windows, LoginBoxes) {
  Acceso d(s);
  EXPECT_EQ(d.objectName(), "FRMCLAVE");
  EXPECT_EQ(d.windowTitle(), "Control de Acceso");
  EXPECT_FALSE(d.options().titleBar);
  EXPECT_FALSE(d.options().closeBox);
  EXPECT_TRUE(d.isModal());
  EXPECT_EQ(d.txtUsuario()->maxLength(), 10);
  EXPECT_EQ(d.txtClave()->maxLength(), 10);
  EXPECT_EQ(d.txtClave()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.cmdAceptar()->text(), "&Aceptar");
  EXPECT_EQ(d.cmdCancelar()->text(), "&Cancelar");
  EXPECT_TRUE(s.tables.isOpen("USUARIOS"));
  EXPECT_EQ(s.tables.find("USUARIOS")->order(), "USER1");

  d.show();
  // A name that matches nobody (case matters) keeps the focus in the user box, without a message.
  for (const QString& nobody : {QStringLiteral("pedro"), QStringLiteral("X"), QStringLiteral("   ")}) {
    SCOPED_TRACE(nobody.toStdString());
    type(d, d.txtUsuario(), nobody);
    EXPECT_FALSE(d.txtClave()->isEnabled());
    tab(d.txtUsuario());
    EXPECT_EQ(d.focusWidget(), d.txtUsuario());
    EXPECT_FALSE(d.txtClave()->isEnabled());
    EXPECT_EQ(d.veces(), 0);
  }
  // A known name lets the password box in; entering the user box again empties it.
  type(d, d.txtUsuario(), "SUPER");
  tab(d.txtUsuario());
  EXPECT_EQ(d.focusWidget(), d.txtClave());
  QTest::keyClicks(d.txtClave(), "secreto");
  EXPECT_EQ(d.txtClave()->text(), "secreto");
  EXPECT_NE(d.txtClave()->displayText(), "secreto");
  type(d, d.txtUsuario(), "SUPER");
  EXPECT_TRUE(d.txtClave()->text().isEmpty());
  // An empty password, or one of blanks only, goes back to the password box and costs no try.
  tab(d.txtUsuario());
  ScriptedPrompter prompter;  // no box
  for (const QString& empty : {QString(), QStringLiteral("   ")}) {
    d.txtClave()->setText(empty);
    press(d.cmdAceptar());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.focusWidget(), d.txtClave());
    EXPECT_EQ(d.veces(), 0);
  }
  press(d.cmdCancelar());
  EXPECT_FALSE(d.isVisible());
}

TEST_F(Windows, LoginRefusesWhatTheUsersTableCannotHold) {
  // Typed or pasted, "\u03a9" never reaches the seek: the first user of "A" is found and
  // logs in, with one message and no error report.
  for (bool paste : {false, true}) {
    SCOPED_TRACE(paste ? "pasted" : "typed");
    Garita g(s);
    EndRecorder ends;
    ScriptedPrompter prompter;
    prompter.expectError(QString::fromUtf8("CARACTER NO VALIDO EN ESTE CAMPO: \u03a9"));
    ScriptedRunner runner;  // an error report would be a dialog it does not expect
    runner.expect("FRMCLAVE", asAccess([&](AccessDialog& d) {
                    if (paste) {
                      type(d, d.txtUsuario(), "");
                      QGuiApplication::clipboard()->setText(QString::fromUtf8("A\u03a9\n"));
                      QTest::keyClick(d.txtUsuario(), Qt::Key_V, Qt::ControlModifier);
                    } else {
                      type(d, d.txtUsuario(), "A");
                      QTest::sendKeyEvent(QTest::Click, d.txtUsuario(), Qt::Key_unknown, QString::fromUtf8("\u03a9"),
                                          Qt::NoModifier);
                    }
                    tab(d.txtUsuario());
                    EXPECT_EQ(d.txtUsuario()->text().trimmed(), "A");
                    EXPECT_EQ(d.focusWidget(), d.txtClave());
                    QTest::keyClicks(d.txtClave(), "uno");
                    press(d.cmdAceptar());
                  }));
    g.activate();
    EXPECT_TRUE(runner.done());
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(prompter.shown().size(), 1u);
    EXPECT_FALSE(ends.ended());
    EXPECT_EQ(s.usuario, "ANA");
    s.set("BANDERA_1", xbase::Value(1));
  }
}

TEST_F(Windows, ThreeWrongPasswordsOrCancelEndTheProgramBeforeAnythingIsShown) {
  struct Case {
    const char* what;
    int wrong;
    bool cancel;
  };
  const Case cases[] = {{"three wrong passwords", 3, false}, {"Cancelar", 0, true},
                        {"one wrong, then Cancelar", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Garita g(s);
    EndRecorder ends;
    ScriptedPrompter prompter;
    for (int i = 0; i < c.wrong; ++i) prompter.expectError(kWrong, kDenied);
    ScriptedRunner runner;
    runner.expect("FRMCLAVE", asAccess([&](AccessDialog& d) {
                    if (c.wrong > 0) logIn(d, "ANA", "mala");
                    for (int i = 1; i < c.wrong; ++i) {
                      EXPECT_TRUE(d.isVisible());
                      EXPECT_EQ(d.veces(), i);
                      retry(d, "otra");
                    }
                    if (c.cancel) press(d.cmdCancelar());
                    EXPECT_FALSE(d.isVisible());
                  }));
    g.activate();
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(ends.codes(), std::vector<int>{0});
    EXPECT_EQ(s.get("user_"), xbase::Value(""));
    EXPECT_EQ(s.coduser_, xbase::Value(""));
    EXPECT_TRUE(s.usuario.empty());
    EXPECT_TRUE(g.txtUsuario()->text().isEmpty());
    EXPECT_TRUE(g.txtUbiData()->text().isEmpty());
    EXPECT_FALSE(s.tables.isOpen("PERFIL"));  // every table closed
    s.tables.use("PERFIL");
  }
}

TEST_F(Windows, TwoWrongPasswordsThenTheRightOne) {
  Garita g(s);
  ScriptedPrompter prompter;
  prompter.expectError(kWrong, kDenied).expectError(kWrong, kDenied);
  ScriptedRunner runner;
  runner.expect("FRMCLAVE", asAccess([&](AccessDialog& d) {
                  logIn(d, "SUPER", "JEFE");  // letters compared as typed
                  retry(d, "jef");
                  EXPECT_EQ(d.veces(), 2);
                  retry(d, "jefe");
                }));
  g.activate();
  EXPECT_EQ(s.usuario, "SUPER");
}

TEST_F(Windows, AHolderOfTheReturnsRightGoesStraightOn) {
  Garita g(s);
  loggedIn(g, "ANAB", "dos");
  ScriptedPrompter prompter;  // no box
  ScriptedRunner runner;      // no dialog
  g.click("Command9");
  EXPECT_EQ(returnsOpened, 1);
}

TEST_F(Windows, WithoutTheRightASupervisorMayApprove) {
  struct Case {
    const char* what;
    std::function<void(AccessDialog&, ScriptedPrompter&)> drive;
    std::string approver;
  };
  const Case cases[] = {
      {"a supervisor holding the right",
       [](AccessDialog& d, ScriptedPrompter&) { logIn(d, "SUP", "jefe"); }, "SUPER"},
      {"a supervisor without the right",
       [](AccessDialog& d, ScriptedPrompter& p) {
         p.expectError("USTED NO ESTA AUTORIZADO PARA ENTRAR A ESTE MODULO",
                       "CONSULTE CON LA PERSONA AUTORIZADA");
         logIn(d, "PEDRO", "cuatro");
       },
       ""},
      {"three wrong passwords",
       [](AccessDialog& d, ScriptedPrompter& p) {
         p.expectError(kWrong, kDenied).expectError(kWrong, kDenied).expectError(kWrong, kDenied);
         logIn(d, "SUPER", "a");
         retry(d, "b");
         retry(d, "c");
       },
       ""},
      {"Cancelar", [](AccessDialog& d, ScriptedPrompter&) { press(d.cmdCancelar()); }, ""},
  };
  Garita g(s);
  loggedIn(g, "ANA", "uno");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    returnsOpened = 0;
    s.vp_userapro = "LEFTOVER";
    EndRecorder ends;
    ScriptedPrompter prompter;
    prompter.expectError(kNotAllowed);
    ScriptedRunner runner;
    runner.expect("ACCESO2", asAccess([&](AccessDialog& d) {
                    bool lines[2] = {false, false};
                    for (auto* l : d.findChildren<QLabel*>()) {
                      lines[0] |= l->text() == "USTED NECESITA AUTORIZACION";
                      lines[1] |= l->text() == "PARA REALIZAR REGRESOS";
                    }
                    EXPECT_TRUE(lines[0] && lines[1]);
                    EXPECT_EQ(d.windowTitle(), "Control de Acceso");
                    EXPECT_FALSE(d.options().closeBox);
                    c.drive(d, prompter);
                    EXPECT_FALSE(d.isVisible());
                  }));
    g.click("Command9");
    EXPECT_TRUE(runner.done());
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(s.vp_userapro, c.approver);
    EXPECT_EQ(returnsOpened, c.approver.empty() ? 0 : 1);
    // The logged-in user stays, and so do the later rights checks.
    EXPECT_FALSE(ends.ended());
    EXPECT_EQ(s.usuario, "ANA");
    EXPECT_EQ(s.coduser_, xbase::Value(1));
    EXPECT_FALSE(userHasReturnsRight(s));
    EXPECT_FALSE(s.tables.isOpen("USUARIOS"));
  }
}

TEST_F(Windows, ButtonsOpenTheirAreasAndTheExitEndsTheProgram) {
  Garita g(s);
  loggedIn(g, "ANA", "uno");
  std::vector<std::string> opened;
  for (const char* area : {"pedent", "conspent", "modipe", "transfer", "reportes", "ordenped",
                           "formdetped", "menucons3", "menucons2"})
    registerArea(area, [&opened, area](Session&, QWidget* from) {
      EXPECT_NE(from, nullptr);
      opened.push_back(area);
    });
  for (const char* b : {"Command4", "Command5", "Command7", "Command8", "Command10", "Command1",
                        "Command2", "Command6", "Command12"})
    g.click(QString::fromLatin1(b));
  EXPECT_EQ(opened, (std::vector<std::string>{"pedent", "conspent", "modipe", "transfer", "reportes",
                                              "ordenped", "formdetped", "menucons3", "menucons2"}));
  for (const char* area : {"pedent", "conspent", "modipe", "transfer", "reportes", "ordenped",
                           "formdetped", "menucons3", "menucons2"})
    registerArea(area, {});

  // An area not built yet: the button does nothing.
  {
    ScriptedPrompter prompter;
    ScriptedRunner runner;
    press(g.button("Command4"));
  }
  // A user group above 2 may not edit (nothing loads groups: every user is 0).
  {
    s.grupuser_ = 3;
    ScriptedPrompter prompter;
    prompter.expectError("USTED NO ESTA AUTORIZADO A ENTRAR A ESTA OPCION", "LO SIENTO");
    g.click("Command7");
    s.grupuser_ = 0;
  }
  EndRecorder ends;
  g.show();
  press(g.button("Command3"));
  EXPECT_EQ(ends.codes(), std::vector<int>{0});
  EXPECT_FALSE(s.tables.isOpen("PERFIL"));
  g.hide();
}

TEST_F(Windows, AnErrorInAnyWindowIsReportedUntilAKeyIsPressed) {
  Garita g(s);
  loggedIn(g, "ANA", "uno");
  int line = 0;
  registerArea("pedent", [&line](Session& session, QWidget*) {
    Step step("pedent", "Load");
    line = __LINE__ - 1;
    session.tables.use("NOEXISTE");
  });
  EndRecorder ends;
  QStringList shown;
  ScriptedRunner runner;
  runner.expect("CTRLERROR", [&](QDialog& d) {
    auto& screen = dynamic_cast<ErrorScreen&>(d);
    shown = screen.lines();
    EXPECT_FALSE(screen.options().closeBox);
    // Neither a click nor Escape closes it; a key does.
    QTest::mouseClick(&screen, Qt::LeftButton);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_FALSE(ends.ended());
    QTest::keyClick(&screen, Qt::Key_Space);
  });
  g.show();
  press(g.button("Command4"));  // through the forms kit's boundary
  registerArea("pedent", {});
  ASSERT_EQ(shown.size(), 9);
  EXPECT_EQ(shown[0], "A T E N C I O N:");
  EXPECT_EQ(shown[2], "SE HA PRODUCIDO UN ERROR. POR FAVOR ANOTE LOS SIGUIENTES DATOS:");
  EXPECT_EQ(shown[4], "Numero del Error.........: 1");
  EXPECT_TRUE(shown[5].startsWith("Mensaje de Error.........: ")) << shown[5].toStdString();
  EXPECT_TRUE(shown[5].contains("NOEXISTE", Qt::CaseInsensitive)) << shown[5].toStdString();
  EXPECT_EQ(shown[6], QString::fromUtf8("Linea de C\u00a2digo con Error: Load"));
  EXPECT_EQ(shown[7], QStringLiteral("Numero de linea del Error: %1").arg(line));
  EXPECT_EQ(shown[8], "Programa con Error...... : pedent");
  EXPECT_EQ(ends.codes(), std::vector<int>{1});
  EXPECT_FALSE(s.tables.isOpen("PERFIL"));
  g.hide();
}

TEST_F(Windows, APortThatTakesNoPrintoutIsNamedInOneMessage) {
  const std::filesystem::path temp = inst.start() / "tmp";
  std::filesystem::create_directories(temp);
  textprint::PrintGrid grid;
  grid.at(0, 0, "COMPROBANTE");
  // The reason below the first line is the system's own (lp's words, say): only its presence is checked.
  struct Boxes : forms::Prompter {
    std::vector<forms::Box> shown;
    forms::Answer show(const forms::Box& b) override {
      shown.push_back(b);
      return forms::Answer::Ok;
    }
  };
  struct Case {
    std::string port, named;
  };
  const std::string missingFolder = (inst.start() / "no" / "such" / "prn.txt").string();
  const Case cases[] = {{"LPT9", "LPT9"},
                        {missingFolder, missingFolder},
                        {"\\\\SERVIDOR\\NOEXISTE", "\\\\SERVIDOR\\NOEXISTE"},
                        {"NOEXISTE  ", "NOEXISTE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    EndRecorder ends;
    Boxes boxes;
    forms::PrompterScope scope(boxes);
    ScriptedRunner runner;  // an error report would be a dialog it does not expect
    EXPECT_FALSE(textprint::print(grid, temp, c.port, xbase::CodePage::CP1252));
    ASSERT_EQ(boxes.shown.size(), 1u);
    const QStringList lines = boxes.shown[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromStdString("NO SE PUDO IMPRIMIR EN " + c.named));
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_EQ(boxes.shown[0].icon, forms::Icon::Stop);
    EXPECT_EQ(boxes.shown[0].title, forms::kErrorTitle);
    EXPECT_FALSE(ends.ended());
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }
}

namespace {

// Windows of a test area, each failing in one of the ways a window can.
class Failing : public forms::Window {
 public:
  enum class How { Click, Valid, Load, UnnamedLoad, KeyPress };
  static inline int clickLine = 0, validLine = 0, loadLine = 0;

  Failing(Session& s, How how, QWidget* parent = nullptr)
      : forms::Window(QStringLiteral("VENTANA DE PRUEBA"), {}, parent),
        s_(s),
        how_(how),
        early_(how == How::UnnamedLoad ? (s.tables.use("NOEXISTE"), 1) : 0) {  // the line of its Load
    loadLine = __LINE__ - 1;
    setObjectName(QStringLiteral("FORMPRUEBA"));
    if (how == How::Load) s.tables.use("NOEXISTE");
    auto* l = new QVBoxLayout(this);
    number_ = new forms::TextBox(this);
    number_->setObjectName(QStringLiteral("txtNumero"));
    save_ = new forms::Button(QStringLiteral("\\<Grabar"), QString(), this);
    save_->setObjectName(QStringLiteral("cmdGrabar"));
    l->addWidget(number_);
    l->addWidget(save_);
    save_->onClick([this] { s_.tables.use("NOEXISTE"); });
    clickLine = __LINE__ - 1;
    number_->onLeave([this] {
      if (how_ == How::Valid) s_.tables.use("NOEXISTE");
      return forms::Leave::proceed();
    });
    validLine = __LINE__ - 4;
  }
  forms::TextBox* number_;
  forms::Button* save_;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (how_ == How::KeyPress && e->key() == Qt::Key_F5) s_.tables.use("NOEXISTE");
    forms::Window::keyPressEvent(e);
  }

 private:
  Session& s_;
  How how_;
  int early_;
};

}  // namespace

TEST_F(Windows, AnErrorInANestedWindowIsReportedWithItsWindowStepAndLine) {
  using How = Failing::How;
  struct Case {
    const char* what;
    How how;
    std::string program, step;
    const int* line;
    int fixedLine;  // when the line is not one of the window's
    bool viaArea = false;
  };
  const Case cases[] = {
      {"a click", How::Click, "FORMPRUEBA", "cmdGrabar.Click (\"Grabar\")", &Failing::clickLine, 0},
      {"a leave handler", How::Valid, "FORMPRUEBA", "txtNumero.Valid", &Failing::validLine, 0},
      {"its load", How::Load, "FORMPRUEBA", "Load", &Failing::loadLine, 0},
      {"its load before it has a name: its caption", How::UnnamedLoad, "VENTANA DE PRUEBA", "Load",
       &Failing::loadLine, 0, false},
      {"the same, opened as an area: the area's name", How::UnnamedLoad, "formprueba", "Load", &Failing::loadLine,
       0, true},
      {"an event no handler covers", How::KeyPress, "FORMPRUEBA", "KeyPress", nullptr, int(QEvent::KeyPress)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Garita g(s);
    loggedIn(g, "ANA", "uno");
    // The main window opens the area, whose window opens the failing one from a button of its own.
    registerArea("pedent", [&c](Session& session, QWidget* from) {
      forms::Window outer(QStringLiteral("PEDIDOS"), {}, from);
      outer.setObjectName(QStringLiteral("PEDENT"));
      auto* open = new forms::Button(QStringLiteral("Abrir"), QString(), &outer);
      open->setObjectName(QStringLiteral("cmdAbrir"));
      open->onClick([&session, &c, &outer] {
        if (c.viaArea) {
          openArea("formprueba", session, &outer);
        } else {
          Failing w(session, c.how, &outer);
          forms::dialogs().run(w);
        }
      });
      forms::dialogs().run(outer);
    });
    registerArea("formprueba", [&c](Session& session, QWidget* from) {
      Failing w(session, c.how, from);
      forms::dialogs().run(w);
    });
    EndRecorder ends;
    QStringList shown;
    ScriptedRunner runner;
    runner.expect("PEDENT", [&](QDialog& d) {
      press(d.findChild<forms::Button*>("cmdAbrir"));
      dynamic_cast<forms::Window&>(d).finish();
    });
    if (c.how != How::Load && c.how != How::UnnamedLoad)
      runner.expect("FORMPRUEBA", [&](QDialog& d) {
        auto& w = dynamic_cast<Failing&>(d);
        shelltest::activate(w);
        if (c.how == How::Click) press(w.save_);
        if (c.how == How::Valid) {
          w.number_->setFocus(Qt::TabFocusReason);
          shelltest::settle();
          QTest::keyClick(w.number_, Qt::Key_Tab);
          shelltest::settle();
        }
        if (c.how == How::KeyPress) QTest::keyClick(&w, Qt::Key_F5);
        w.finish();
      });
    runner.expect("CTRLERROR", [&](QDialog& d) {
      shown = dynamic_cast<ErrorScreen&>(d).lines();
      QTest::keyClick(&d, Qt::Key_Space);
    });
    g.show();
    press(g.button("Command4"));
    registerArea("pedent", {});
    registerArea("formprueba", {});
    EXPECT_TRUE(runner.done());
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown[4], "Numero del Error.........: 1");
    EXPECT_TRUE(shown[5].contains("NOEXISTE", Qt::CaseInsensitive)) << shown[5].toStdString();
    EXPECT_EQ(shown[6].toStdString(), "Linea de C\u00a2digo con Error: " + c.step);
    EXPECT_EQ(shown[7].toStdString(), "Numero de linea del Error: " + std::to_string(c.line ? *c.line : c.fixedLine));
    EXPECT_EQ(shown[8].toStdString(), "Programa con Error...... : " + c.program);
    EXPECT_FALSE(ends.codes().empty());
    g.hide();
    s.tables.use("PERFIL");
  }
}

TEST_F(Windows, TheErrorReportWrapsALongMessage) {
  const std::string path(20, 'D');
  ErrorReport r{1104, "cannot write the print file /srv/" + path + "/" + path + "/tmp/ABCDEFGH.txt: " +
                          "No space left on device, while the delivery voucher of delivery 1234 was printed",
                "cmdImprimir.Click (\"Imprimir\")", 120, "PEDENT"};
  ErrorScreen e(r);
  e.resize(e.sizeHint());
  auto* label = e.findChild<QLabel*>("lblReporte");
  ASSERT_NE(label, nullptr);
  const QStringList shownLines = label->text().split(QLatin1Char('\n'));
  EXPECT_GT(shownLines.size(), 9);
  for (const QString& l : shownLines) EXPECT_LE(l.size(), 100) << l.toStdString();
  // Nothing of the message is lost on the way (a word longer than the line is cut where it must be).
  auto squeezed = [](QString t) { return t.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')); };
  EXPECT_TRUE(squeezed(label->text()).contains(squeezed(QString::fromStdString(r.message))))
      << label->text().toStdString();
  EXPECT_LE(e.sizeHint().width(), 1024);
  ASSERT_TRUE(forms::renderToPng(e, QStringLiteral(VORENTIA_BINARY_DIR "/review/ctrlerror-long.png")));
}

TEST_F(Windows, AFailedStartUpEndsThroughTheErrorReport) {
  std::filesystem::remove(inst.file("PARAMET"));
  Session fresh;
  EndRecorder ends;
  QStringList shown;
  ScriptedRunner runner;
  runner.expect("CTRLERROR", [&](QDialog& d) {
    shown = dynamic_cast<ErrorScreen&>(d).lines();
    QTest::keyClick(&d, Qt::Key_Return);
  });
  std::string arg0 = "vorentia", arg1 = inst.start().string();
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  EXPECT_FALSE(startUp(fresh, 2, argv));
  ASSERT_EQ(shown.size(), 9);
  EXPECT_TRUE(shown[5].contains("PARAMET")) << shown[5].toStdString();
  EXPECT_EQ(shown[8], "Programa con Error...... : principal");
  EXPECT_EQ(ends.codes(), std::vector<int>{1});
}

TEST_F(Windows, MainWindowRendersForReview) {
  Garita g(s);
  loggedIn(g, "ANABEL", "dos");
  // The size of the screen the users have, rather than the test screen's.
  g.show();
  shelltest::settle();
  g.setWindowState(Qt::WindowNoState);
  g.resize(1024, 768);
  shelltest::settle();
  const QString png = QStringLiteral(VORENTIA_BINARY_DIR "/review/garita.png");
  ASSERT_TRUE(forms::renderToPng(g, png));
  QImage image(png);
  EXPECT_EQ(image.size(), QSize(1024, 768));
  Acceso2 d(s);
  ASSERT_TRUE(forms::renderToPng(d, QStringLiteral(VORENTIA_BINARY_DIR "/review/acceso2.png")));
  ErrorScreen e(ErrorReport{1, "File PEDIDOS.dbf does not exist", "Load", 42, "pedent"});
  ASSERT_TRUE(forms::renderToPng(e, QStringLiteral(VORENTIA_BINARY_DIR "/review/ctrlerror.png")));
}
