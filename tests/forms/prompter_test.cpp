#include "forms/prompter.h"

#include <gtest/gtest.h>

#include <chrono>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QMessageBox>
#include <QPushButton>

#include "forms/forms_support.h"
#include "forms/busy.h"
#include "forms/notice.h"
#include "forms/scripted.h"

using forms::Answer;
using forms::Icon;

namespace {

// Collects script failures instead of failing the test, to test the script itself.
struct CaughtFailures {
  QStringList what;
  CaughtFailures() {
    forms::setScriptFailureHandler([this](const QString& w) { what.push_back(w); });
  }
  ~CaughtFailures() {
    forms::setScriptFailureHandler([](const QString& w) { ADD_FAILURE() << w.toStdString(); });
  }
};

}  // namespace

TEST(Prompter, EachKindOfBoxHasTheSystemsForm) {
  forms::ScriptedPrompter script;
  script.expectError("LA FACTURA INDICADA NO EXISTE")
      .expectQuestion("DESEA GRABAR ESTE PEDIDO", Answer::No, Answer::No)
      .expectNotice("REGISTRO GRABADO", "CONFIRMACION")
      .expectPlain("HOLA")
      .expectError("CLAVE INCORRECTA", "ACCESO DENEGADO");
  forms::prompter().error("LA FACTURA INDICADA NO EXISTE");
  EXPECT_FALSE(forms::prompter().ask("DESEA GRABAR ESTE PEDIDO", Answer::No));
  forms::prompter().inform("REGISTRO GRABADO", "CONFIRMACION");
  forms::prompter().plain("HOLA");
  forms::prompter().error("CLAVE INCORRECTA", "ACCESO DENEGADO");
  EXPECT_TRUE(script.done());

  const auto& shown = script.shown();
  ASSERT_EQ(shown.size(), 5u);
  struct Want { Icon icon; const char* title; bool yesNo; };
  const Want want[] = {{Icon::Stop, "ATENCION", false}, {Icon::Question, "CONFIRME", true},
                       {Icon::Information, "CONFIRMACION", false}, {Icon::None, "", false},
                       {Icon::Stop, "ACCESO DENEGADO", false}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(shown[i].icon, want[i].icon) << i;
    EXPECT_EQ(shown[i].title, want[i].title) << i;
    EXPECT_EQ(shown[i].yesNo, want[i].yesNo) << i;
  }
  EXPECT_EQ(shown[1].defaultAnswer, Answer::No);
}

TEST(Prompter, ScriptReportsUnexpectedMismatchedAndMissingBoxes) {
  CaughtFailures failures;
  {
    forms::ScriptedPrompter script;
    // Unexpected: a question is refused (No) so the window changes nothing.
    EXPECT_FALSE(forms::prompter().ask("DESEA ELIMINAR LA LINEA SELECCIONADA"));
    ASSERT_EQ(failures.what.size(), 1);
    EXPECT_TRUE(failures.what[0].contains("unexpected box")) << failures.what[0].toStdString();

    // Same text, wrong default button.
    script.expectQuestion("DESEA GRABAR ESTE PEDIDO", Answer::Yes, Answer::No);
    EXPECT_FALSE(forms::prompter().ask("DESEA GRABAR ESTE PEDIDO", Answer::Yes));
    ASSERT_EQ(failures.what.size(), 2);

    // Wrong title.
    script.expectError("CLAVE INCORRECTA", "ACCESO DENEGADO");
    forms::prompter().error("CLAVE INCORRECTA");
    ASSERT_EQ(failures.what.size(), 3);

    script.expectError("NUNCA SE MUESTRA");
  }
  ASSERT_EQ(failures.what.size(), 4);
  EXPECT_TRUE(failures.what[3].contains("never shown"));
}

TEST(Prompter, RealMessageBoxCarriesIconTitleButtonsAndDefault) {
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString defaultText;
  } seen;
  formstest::ModalAnswerer answerer([&seen](QWidget& w) {
    auto* mb = qobject_cast<QMessageBox*>(&w);
    ASSERT_NE(mb, nullptr);
    seen = {mb->windowTitle(), mb->text(), mb->icon(), int(mb->buttons().size()),
            mb->defaultButton() ? mb->defaultButton()->text() : QString()};
    mb->button(QMessageBox::No)->click();
  });
  forms::MessageBoxPrompter real;
  forms::PrompterScope scope(real);
  const bool yes = forms::prompter().ask("DESEA GRABAR ESTE PEDIDO", Answer::No);
  EXPECT_TRUE(answerer.answered());
  EXPECT_FALSE(yes);
  EXPECT_EQ(seen.title, "CONFIRME");
  EXPECT_EQ(seen.text, "DESEA GRABAR ESTE PEDIDO");
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, 2);
  EXPECT_TRUE(seen.defaultText.contains("No")) << seen.defaultText.toStdString();
}

TEST(Notice, BusyPutsUpTheWaitCursorOnceAndTakesItDown) {
  QWidget w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  forms::busy(true);
  forms::busy(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  forms::busy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  forms::busy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Notice, LongWorkOfAWindowShowsTheWaitCursorAfterHalfASecond) {
  QWidget w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  int paints = 0;
  struct Counter : QObject {
    int& n;
    explicit Counter(int& c) : n(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n;
      return false;
    }
  } counter(paints);
  w.installEventFilter(&counter);
  {
    forms::Busy work;
    forms::Busy::breathe();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "busy before half a second";
    EXPECT_EQ(paints, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    while (std::chrono::steady_clock::now() < end) forms::Busy::breathe();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_GT(paints, 0) << "the window was not repainted";
    {
      forms::Busy inner;
    }
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "an inner scope took the cursor down";
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  w.removeEventFilter(&counter);
}

TEST(Notice, ShowsWithoutWaitingAndGoesWithItsScope) {
  forms::NoticeRecorder recorder;
  {
    forms::Notice n("Grabando Pedido...");
    EXPECT_EQ(forms::Notice::showing(), QStringList{"Grabando Pedido..."});
    {
      forms::Notice inner("Bloqueando Registro...");
      EXPECT_EQ(forms::Notice::showing().size(), 2);
    }
    EXPECT_EQ(forms::Notice::showing(), QStringList{"Grabando Pedido..."});
  }
  EXPECT_TRUE(forms::Notice::showing().isEmpty());
  EXPECT_EQ(recorder.texts(), (QStringList{"Grabando Pedido...", "Bloqueando Registro..."}));
}

TEST(Prompter, BoxesAreWideEnoughForTheirTitleAndSpeakSpanish) {
  struct Case {
    forms::Box box;
    QString firstButton;
  } const cases[] = {
      {{forms::Icon::Stop, "ACCESO DENEGADO", "X", false, Answer::Ok}, "Aceptar"},
      {{forms::Icon::Question, "CONFIRME", "¿?", true, Answer::No}, "Sí"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box.title.toStdString());
    auto mb = forms::messageBox(c.box);
    mb->show();
    formstest::settle();
    EXPECT_GE(mb->width(), forms::titleWidth(c.box.title));
    ASSERT_FALSE(mb->buttons().isEmpty());
    QStringList texts;
    for (auto* b : mb->buttons()) texts << b->text().remove('&');
    EXPECT_TRUE(texts.contains(c.firstButton)) << texts.join(' ').toStdString();
    mb->close();
  }
}
