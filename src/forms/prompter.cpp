#include "forms/prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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

Answer MessageBoxPrompter::show(const Box& box) {
  QMessageBox mb(qtIcon(box.icon), box.title, box.text, QMessageBox::NoButton,
                 QApplication::activeWindow());
  if (box.yesNo) {
    QPushButton* yes = mb.addButton(QMessageBox::Yes);
    QPushButton* no = mb.addButton(QMessageBox::No);
    mb.setDefaultButton(box.defaultAnswer == Answer::No ? no : yes);
    mb.setEscapeButton(no);
    mb.exec();
    return mb.clickedButton() == yes ? Answer::Yes : Answer::No;
  }
  mb.setDefaultButton(mb.addButton(QMessageBox::Ok));
  mb.exec();
  return Answer::Ok;
}

Prompter& prompter() { return *current(); }

PrompterScope::PrompterScope(Prompter& p) : previous_(current()) { current() = &p; }
PrompterScope::~PrompterScope() { current() = previous_; }

}  // namespace forms
