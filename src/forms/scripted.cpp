#include "forms/scripted.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <utility>

namespace forms {
namespace {

std::function<void(const QString&)>& failureHandler() {
  static std::function<void(const QString&)> h;
  return h;
}

void fail(const QString& what) {
  if (failureHandler()) {
    failureHandler()(what);
  } else {
    qFatal("%s", qPrintable(what));
  }
}

QString describe(const Box& b) {
  static const char* icons[] = {"no icon", "stop", "question", "information"};
  return QStringLiteral("[%1 | %2 | %3 | default %4] \"%5\"")
      .arg(QString::fromLatin1(icons[static_cast<int>(b.icon)]), b.title,
           b.yesNo ? QStringLiteral("Yes/No") : QStringLiteral("OK"),
           b.defaultAnswer == Answer::No ? QStringLiteral("No") : QStringLiteral("Yes/OK"), b.text);
}

}  // namespace

void setScriptFailureHandler(std::function<void(const QString&)> handler) {
  failureHandler() = std::move(handler);
}

ScriptedPrompter::ScriptedPrompter() : scope_(*this) {}

ScriptedPrompter::~ScriptedPrompter() {
  for (const auto& e : script_) fail(QStringLiteral("expected box never shown: \"%1\"").arg(e.text));
}

ScriptedPrompter& ScriptedPrompter::expect(Expect e) {
  script_.push_back(std::move(e));
  return *this;
}

ScriptedPrompter& ScriptedPrompter::expectError(const QString& text, const QString& title) {
  return expect({text, Answer::Ok, Icon::Stop, title, false, std::nullopt});
}

ScriptedPrompter& ScriptedPrompter::expectQuestion(const QString& text, Answer answer,
                                                   Answer defaultAnswer, const QString& title) {
  return expect({text, answer, Icon::Question, title, true, defaultAnswer});
}

ScriptedPrompter& ScriptedPrompter::expectNotice(const QString& text, const QString& title) {
  return expect({text, Answer::Ok, Icon::Information, title, false, std::nullopt});
}

ScriptedPrompter& ScriptedPrompter::expectPlain(const QString& text) {
  return expect({text, Answer::Ok, Icon::None, QString(), false, std::nullopt});
}

Answer ScriptedPrompter::show(const Box& box) {
  shown_.push_back(box);
  const Answer refuse = box.yesNo ? Answer::No : Answer::Ok;
  if (script_.empty()) {
    fail(QStringLiteral("unexpected box: ") + describe(box));
    return refuse;
  }
  Expect e = std::move(script_.front());
  script_.pop_front();
  bool ok = e.text == box.text && (!e.icon || *e.icon == box.icon) &&
            (!e.title || *e.title == box.title) && (!e.yesNo || *e.yesNo == box.yesNo) &&
            (!e.defaultAnswer || !box.yesNo || *e.defaultAnswer == box.defaultAnswer);
  if (!ok) {
    Box want{e.icon.value_or(box.icon), e.title.value_or(box.title), e.text,
             e.yesNo.value_or(box.yesNo), e.defaultAnswer.value_or(box.defaultAnswer)};
    fail(QStringLiteral("box shown: %1\nbox expected: %2").arg(describe(box), describe(want)));
    return refuse;
  }
  return e.answer;
}

ScriptedRunner::ScriptedRunner() : scope_(*this) {}

ScriptedRunner::~ScriptedRunner() {
  for (const auto& e : script_) fail(QStringLiteral("expected dialog never opened: %1").arg(e.first));
}

ScriptedRunner& ScriptedRunner::expect(const QString& nameOrTitle, Driver drive) {
  script_.emplace_back(nameOrTitle, std::move(drive));
  return *this;
}

int ScriptedRunner::run(QDialog& dialog) {
  const QString name = dialog.objectName().isEmpty() ? dialog.windowTitle() : dialog.objectName();
  ran_.push_back(name);
  if (script_.empty() || script_.front().first != name) {
    fail(QStringLiteral("unexpected dialog: %1").arg(name));
    dialog.done(QDialog::Rejected);
    return QDialog::Rejected;
  }
  Driver drive = std::move(script_.front().second);
  script_.pop_front();
  dialog.setResult(QDialog::Rejected);
  dialog.show();
  QCoreApplication::processEvents();
  drive(dialog);
  QCoreApplication::processEvents();
  if (dialog.isVisible()) {
    fail(QStringLiteral("dialog still open after its script: %1").arg(name));
    dialog.done(QDialog::Rejected);
  }
  return dialog.result();
}

}  // namespace forms
