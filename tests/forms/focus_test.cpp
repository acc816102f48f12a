#include "forms/focus.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <map>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/forms_support.h"
#include "forms/prompter.h"
#include "forms/scripted.h"

namespace {

// Focus order: first, guarded, next, ok. `guarded` has the leave handler.
struct Form {
  QDialog dlg;
  forms::TextBox* first = new forms::TextBox;
  forms::TextBox* guarded = new forms::TextBox;
  forms::TextBox* next = new forms::TextBox;
  forms::Button* ok = new forms::Button("\\<Aceptar");
  forms::Leave verdict = forms::Leave::proceed();
  int leaves = 0;
  int clicks = 0;
  std::map<QWidget*, int> enters;

  Form() {
    auto* l = new QVBoxLayout(&dlg);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(guarded),
                       static_cast<QWidget*>(next), static_cast<QWidget*>(ok)}) {
      l->addWidget(w);
      forms::onEnter(w, [this, w] { ++enters[w]; });
    }
    guarded->onLeave([this] {
      ++leaves;
      if (verdict.stays()) forms::prompter().error("DEBE INDICAR EL CODIGO DEL PRODUCTO");
      return verdict;
    });
    ok->onClick([this] { ++clicks; });
    EXPECT_TRUE(formstest::showActive(dlg));
    guarded->setFocus(Qt::TabFocusReason);
    formstest::settle();
    enters.clear();
  }
};

enum class Move { Tab, Backtab, Enter, MouseOnField, ClickButton, HotKey, Programmatic };

struct MoveCase {
  Move move;
  const char* name;
};

const MoveCase kMoves[] = {
    {Move::Tab, "Tab"},
    {Move::Backtab, "Backtab"},
    {Move::Enter, "Enter"},
    {Move::MouseOnField, "mouse on a field"},
    {Move::ClickButton, "click on a button"},
    {Move::HotKey, "hot key of a button"},
    {Move::Programmatic, "setFocus"},
};

// Makes the move and returns where it should land when allowed.
QWidget* perform(Form& f, Move m) {
  switch (m) {
    case Move::Tab: QTest::keyClick(f.guarded, Qt::Key_Tab); return f.next;
    case Move::Backtab: QTest::keyClick(f.guarded, Qt::Key_Tab, Qt::ShiftModifier); return f.first;
    case Move::Enter: QTest::keyClick(f.guarded, Qt::Key_Return); return f.next;
    case Move::MouseOnField: QTest::mouseClick(f.next, Qt::LeftButton); return f.next;
    case Move::ClickButton: QTest::mouseClick(f.ok, Qt::LeftButton); return f.ok;
    case Move::HotKey: QTest::keyClick(f.guarded, Qt::Key_A, Qt::AltModifier); return f.ok;
    case Move::Programmatic: f.next->setFocus(); return f.next;
  }
  return nullptr;
}

bool clicks(Move m) { return m == Move::ClickButton || m == Move::HotKey; }

}  // namespace

TEST(LeaveHandler, RefusalKeepsTheFocusAndCancelsWhatTheMoveWouldDo) {
  for (const auto& c : kMoves) {
    SCOPED_TRACE(c.name);
    forms::ScriptedPrompter script;
    script.expectError("DEBE INDICAR EL CODIGO DEL PRODUCTO");
    Form f;
    f.verdict = forms::Leave::stay();
    QWidget* target = perform(f, c.move);
    formstest::settle();
    EXPECT_EQ(f.leaves, 1);
    EXPECT_EQ(f.dlg.focusWidget(), f.guarded);
    EXPECT_EQ(f.enters[target], 0) << "the refused control was entered";
    EXPECT_EQ(f.enters[f.guarded], 0) << "staying is not entering again";
    EXPECT_EQ(f.clicks, 0);
  }
}

TEST(LeaveHandler, AllowedMoveEntersTheTargetOnceAndRunsTheClick) {
  for (const auto& c : kMoves) {
    SCOPED_TRACE(c.name);
    Form f;
    QWidget* target = perform(f, c.move);
    formstest::settle();
    EXPECT_EQ(f.leaves, 1);
    EXPECT_EQ(f.dlg.focusWidget(), target);
    EXPECT_EQ(f.enters[target], 1);
    EXPECT_EQ(f.clicks, clicks(c.move) ? 1 : 0);
  }
}

TEST(LeaveHandler, RedirectSendsTheFocusElsewhere) {
  for (Move m : {Move::Tab, Move::MouseOnField, Move::ClickButton}) {
    Form f;
    f.verdict = forms::Leave::to(f.first);
    perform(f, m);
    formstest::settle();
    EXPECT_EQ(f.dlg.focusWidget(), f.first);
    EXPECT_EQ(f.enters[f.first], 1);
    EXPECT_EQ(f.clicks, 0);
  }
}

TEST(LeaveHandler, NotRunWhenAMessageBoxTakesTheFocusOrTheFieldIsDisabled) {
  Form f;
  forms::MessageBoxPrompter real;
  forms::PrompterScope scope(real);
  formstest::ModalAnswerer answerer([](QWidget& w) {
    qobject_cast<QMessageBox*>(&w)->button(QMessageBox::Ok)->click();
  });
  forms::prompter().error("LA FACTURA INDICADA NO EXISTE");
  formstest::settle();
  EXPECT_TRUE(answerer.answered());
  EXPECT_EQ(f.leaves, 0);
  EXPECT_EQ(f.enters[f.guarded], 0);

  f.guarded->setFocus();
  formstest::settle();
  f.guarded->setEnabled(false);
  formstest::settle();
  EXPECT_NE(f.dlg.focusWidget(), f.guarded);
  EXPECT_EQ(f.leaves, 0);
}

TEST(LeaveHandler, EnterWithoutHandlersMovesOnLikeTab) {
  Form f;
  f.next->setFocus();
  formstest::settle();
  QTest::keyClick(f.next, Qt::Key_Enter);
  formstest::settle();
  EXPECT_EQ(f.dlg.focusWidget(), f.ok);
  EXPECT_EQ(f.clicks, 0) << "Enter in a field must not press a button";
}
