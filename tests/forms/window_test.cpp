#include "forms/window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "forms/application.h"
#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/forms_support.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "xbase/error.h"
#include "xbase/expr.h"

namespace {

// A small login-like dialog with a hand-back value.
class Login : public forms::Window {
 public:
  forms::TextBox* user = new forms::TextBox;
  forms::Button* accept = new forms::Button("\\<Aceptar");
  forms::Button* cancel = new forms::Button("\\<Cancelar");
  QString user_;  // hand-back: empty when nobody logged in

  Login() : forms::Window("Control de Acceso", {true, {}, false, false}) {
    setObjectName("FRMCLAVE");
    auto* l = new QVBoxLayout(this);
    l->addWidget(user);
    l->addWidget(accept);
    l->addWidget(cancel);
    accept->onClick([this] {
      user_ = user->text();
      finish(Accepted);
    });
    cancel->onClick([this] { finish(Rejected); });
  }
};

// The caller: opens the dialog through the runner and reads the hand-back.
QString login(int* result = nullptr) {
  Login dlg;
  const int r = forms::dialogs().run(dlg);
  if (result) *result = r;
  return dlg.user_;
}

}  // namespace

TEST(DialogRunner, TestDrivesTheDialogAndTheCallerReadsTheAnswer) {
  forms::ScriptedRunner runner;
  runner.expect("FRMCLAVE", [](QDialog& d) {
    auto& dlg = static_cast<Login&>(d);
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClicks(dlg.user, "supervisor");
    dlg.accept->click();
  });
  runner.expect("FRMCLAVE", [](QDialog& d) { static_cast<Login&>(d).cancel->click(); });
  int result = -1;
  EXPECT_EQ(login(&result), "supervisor");
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(login(&result), "");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_TRUE(runner.done());
}

TEST(DialogRunner, ScriptCatchesAnUnexpectedOrUnclosedDialog) {
  QStringList failures;
  forms::setScriptFailureHandler([&failures](const QString& w) { failures.push_back(w); });
  {
    forms::ScriptedRunner runner;
    login();
    runner.expect("FRMCLAVE", [](QDialog&) {});  // never closes it
    login();
  }
  forms::setScriptFailureHandler([](const QString& w) { ADD_FAILURE() << w.toStdString(); });
  ASSERT_EQ(failures.size(), 2);
  EXPECT_TRUE(failures[0].contains("unexpected dialog: FRMCLAVE"));
  EXPECT_TRUE(failures[1].contains("still open"));
}

TEST(DialogRunner, StandardRunnerRunsARealModalLoop) {
  formstest::ModalAnswerer answerer([](QWidget& w) {
    auto* dlg = dynamic_cast<Login*>(&w);
    ASSERT_NE(dlg, nullptr);
    dlg->user->setText("clerk");
    dlg->accept->click();
  });
  EXPECT_EQ(login(), "clerk");
  EXPECT_TRUE(answerer.answered());
}

TEST(Window, WithoutCloseBoxOnlyItsButtonsCloseIt) {
  struct Case { bool closeBox; bool closesOnEscape; };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    forms::Window w("Insertar Línea del Pedido", {false, {}, true, c.closeBox});
    ASSERT_TRUE(formstest::showActive(w));
    EXPECT_EQ(bool(w.windowFlags() & Qt::WindowCloseButtonHint), c.closeBox);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.isVisible(), !c.closesOnEscape);
    w.close();
    EXPECT_EQ(w.isVisible(), !c.closesOnEscape);
    w.finish(QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
  }
}

TEST(Window, OptionsGiveFlagsModalityAndPlacement) {
  forms::WindowOptions bare{true, forms::WindowOptions::Placement::Centred, false, false, false, false};
  forms::Window a("Control de Acceso", bare);
  EXPECT_FALSE(a.windowFlags() & Qt::WindowTitleHint);
  EXPECT_FALSE(a.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(a.windowModality(), Qt::ApplicationModal);
  a.resize(300, 200);
  a.show();
  formstest::settle();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((a.frameGeometry().center() - screen.center()).manhattanLength(), 4);
  a.finish();

  forms::WindowOptions full{false, forms::WindowOptions::Placement::Maximised, true, true, true, true};
  forms::Window b("Pedidos y Entregas", full);
  EXPECT_TRUE(b.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(b.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(b.windowModality(), Qt::NonModal);
  b.show();
  formstest::settle();
  EXPECT_TRUE(b.windowState() & Qt::WindowMaximized);
}

TEST(ExceptionBoundary, AnExceptionFromAnyHandlerReachesTheOneHandler) {
  std::vector<std::pair<int, std::string>> caught;
  forms::Application::setErrorHandler([&caught](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const xbase::Error& x) {
      caught.emplace_back(x.code(), x.what());
    } catch (const std::exception& x) {
      caught.emplace_back(0, x.what());
    }
  });
  QWidget w;
  auto* l = new QVBoxLayout(&w);
  auto* field = new forms::TextBox;
  auto* other = new forms::TextBox;
  auto* save = new forms::Button("\\<Grabar");
  l->addWidget(field);
  l->addWidget(other);
  l->addWidget(save);
  int clicks = 0;
  save->onClick([&clicks] {
    if (++clicks == 1) throw xbase::Error(xbase::kFileNotFound, "File 'pedidos.dbf' does not exist.");
  });
  ASSERT_TRUE(formstest::showActive(w));
  other->setFocus();
  formstest::settle();
  field->onLeave([]() -> forms::Leave { throw std::runtime_error("from a leave handler"); });

  QTest::mouseClick(save, Qt::LeftButton);
  QTest::mouseClick(save, Qt::LeftButton);  // the loop goes on after the first
  QTimer::singleShot(0, [] { throw std::runtime_error("from a timer"); });
  formstest::settle();
  field->setFocus();
  formstest::settle();
  QTest::mouseClick(other, Qt::LeftButton);
  formstest::settle();
  forms::Application::setErrorHandler(nullptr);

  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(caught.size(), 3u);
  EXPECT_EQ(caught[0], std::make_pair(int(xbase::kFileNotFound), std::string("File 'pedidos.dbf' does not exist.")));
  EXPECT_EQ(caught[1].second, "from a timer");
  EXPECT_EQ(caught[2].second, "from a leave handler");
}

TEST(Clock, TestsSetItAndTheStatusLineShowsIt) {
  forms::StatusLine status;
  {
    forms::ClockScope at(QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(forms::Clock::todayDate(), xbase::Date::fromYmd(2010, 12, 31));
    // Expressions read the same clock.
    xbase::VariableContext none;
    EXPECT_EQ(xbase::Expression::parse("DTOS(DATE())").eval(none), xbase::Value("20101231"));
    status.refreshClock();
    EXPECT_EQ(status.clockText(), "11:59:59 PM");
    forms::Clock::set(QDateTime(QDate(2011, 1, 1), QTime(0, 0, 1)));
    EXPECT_EQ(forms::Clock::today(), QDate(2011, 1, 1));
    status.refreshClock();
    EXPECT_EQ(status.clockText(), "12:00:01 AM");
  }
  EXPECT_FALSE(forms::Clock::fixed());
  EXPECT_EQ(forms::clockTime(QTime(12, 5, 0)), "12:05:00 PM");
}

TEST(Render, WritesAPngOfAHiddenWidget) {
  QTemporaryDir dir;
  QWidget w;
  w.resize(120, 80);
  const QString path = dir.filePath("out/w.png");
  ASSERT_TRUE(forms::renderToPng(w, path));
  QImage img(path);
  EXPECT_EQ(img.size(), QSize(120, 80));
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(forms::renderToPng(w, "/proc/forbidden/w.png"));
}

TEST(Window, NeverSmallerThanItsLayoutOrItsCaptionAndMaximisedFillsTheScreen) {
  forms::Window w("COMPROBANTE DE ENTREGA DE MERCADERIA AL CLIENTE");
  auto* l = new QVBoxLayout(&w);
  auto* big = new QWidget;
  big->setMinimumSize(500, 400);
  l->addWidget(big);
  w.setMinimumSize(100, 100);  // less than the layout needs
  w.show();
  formstest::settle();
  EXPECT_GE(w.width(), 500);
  EXPECT_GE(w.minimumHeight(), 400);
  EXPECT_GE(w.width(), forms::titleWidth(w.windowTitle()));
  w.finish();

  forms::WindowOptions o;
  o.placement = forms::WindowOptions::Placement::Maximised;
  o.minButton = true;
  forms::Window m("VORENTIA 2010", o);
  m.resize(300, 200);
  m.show();
  formstest::settle();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(m.frameGeometry().size(), screen.size());
  m.setWindowState(Qt::WindowNoState);  // a restore comes back to the whole screen too
  formstest::settle();
  EXPECT_GE(m.width(), screen.width() - 8);
  m.finish();
}

TEST(Window, WindowManagerHintsOfferNoCloseWhereTheWindowHasNoCloseBox) {
  using H = forms::MotifHints;
  struct Case {
    forms::WindowOptions o;
    unsigned functions;
  } const cases[] = {
      {{true, {}, true, false, false, false}, H::FuncMove | H::FuncResize},
      {{true, {}, true, true, false, false}, H::FuncMove | H::FuncResize | H::FuncClose},
      {{true, {}, true, false, true, false}, H::FuncMove | H::FuncResize | H::FuncMinimize},
      {{true, {}, true, false, false, true}, H::FuncMove | H::FuncResize | H::FuncMaximize},
  };
  for (const Case& c : cases) {
    const H h = forms::motifHints(c.o);
    EXPECT_EQ(h.flags & H::Functions, unsigned(H::Functions));
    EXPECT_EQ(h.functions, c.functions);
    EXPECT_TRUE(h.decorations & H::DecorTitle);
  }
}
