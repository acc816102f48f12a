#include "forms/prompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <memory>

#include "forms/window.h"

namespace forms {
namespace {

Prompter*& current() {
  static MessageBoxPrompter standard;
  static Prompter* p = &standard;
  return p;
}

QMessageBox::Icon qtIcon(Icon i) {
  switch (i) {
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

namespace {

void widenForTitle(QMessageBox& mb) {
  // The box sizes itself to its layout's least width: a spacer as wide as the
  // caption makes it wide enough for the window manager to show it whole.
  auto* grid = qobject_cast<QGridLayout*>(mb.layout());
  if (!grid || mb.windowTitle().isEmpty()) return;
  const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
  grid->addItem(new QSpacerItem(titleWidth(mb.windowTitle()) - margins, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void Prompter::error(const QString& text, const QString& title) {
  show({Icon::Stop, title, text, false, Answer::Ok});
}

bool Prompter::ask(const QString& text, Answer defaultAnswer, const QString& title) {
  return show({Icon::Question, title, text, true, defaultAnswer}) == Answer::Yes;
}

void Prompter::inform(const QString& text, const QString& title) {
  show({Icon::Information, title, text, false, Answer::Ok});
}

void Prompter::plain(const QString& text) { show({Icon::None, QString(), text, false, Answer::Ok}); }

std::unique_ptr<QMessageBox> messageBox(const Box& box, QWidget* parent) {
  auto mb = std::make_unique<QMessageBox>(qtIcon(box.icon), box.title, box.text, QMessageBox::NoButton, parent);
  widenForTitle(*mb);
  if (box.yesNo) {
    QPushButton* yes = mb->addButton(QMessageBox::Yes);
    QPushButton* no = mb->addButton(QMessageBox::No);
    mb->setDefaultButton(box.defaultAnswer == Answer::No ? no : yes);
    mb->setEscapeButton(no);
  } else {
    mb->setDefaultButton(mb->addButton(QMessageBox::Ok));
  }
  return mb;
}

Answer MessageBoxPrompter::show(const Box& box) {
  auto mb = messageBox(box, QApplication::activeWindow());
  mb->exec();
  if (!box.yesNo) return Answer::Ok;
  return mb->buttonRole(mb->clickedButton()) == QMessageBox::YesRole ? Answer::Yes : Answer::No;
}

Prompter& prompter() { return *current(); }

PrompterScope::PrompterScope(Prompter& p) : previous_(current()) { current() = &p; }
PrompterScope::~PrompterScope() { current() = previous_; }

}  // namespace forms
