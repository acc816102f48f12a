#pragma once
// Test doubles of the prompter and the dialog runner, shared by the tests of
// every window. Each answers from a script and records what it was shown; a box
// or dialog the script does not expect, or an expected one that never came,
// is reported to the failure handler (tests point it at their framework).
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "forms/prompter.h"
#include "forms/window.h"

namespace forms {

// Called with a description of each script failure; the default aborts.
void setScriptFailureHandler(std::function<void(const QString&)> handler);

class ScriptedPrompter : public Prompter {
 public:
  struct Expect {
    QString text;
    Answer answer = Answer::Ok;
    std::optional<Icon> icon;
    std::optional<QString> title;
    std::optional<bool> yesNo;
    std::optional<Answer> defaultAnswer;
  };

  // Installs itself as the prompter while it lives.
  ScriptedPrompter();
  ~ScriptedPrompter() override;

  ScriptedPrompter& expect(Expect e);
  ScriptedPrompter& expectError(const QString& text, const QString& title = kErrorTitle);
  ScriptedPrompter& expectQuestion(const QString& text, Answer answer,
                                   Answer defaultAnswer = Answer::Yes,
                                   const QString& title = kQuestionTitle);
  ScriptedPrompter& expectNotice(const QString& text, const QString& title);
  ScriptedPrompter& expectPlain(const QString& text);

  Answer show(const Box& box) override;

  const std::vector<Box>& shown() const { return shown_; }
  bool done() const { return script_.empty(); }

 private:
  std::deque<Expect> script_;
  std::vector<Box> shown_;
  PrompterScope scope_;
};

// Drives each dialog with a test function while it is shown (not modal, no
// nested loop); the function must close it. Dialogs are matched by object name
// or, when that is empty, by window title.
class ScriptedRunner : public DialogRunner {
 public:
  using Driver = std::function<void(QDialog&)>;

  ScriptedRunner();
  ~ScriptedRunner() override;

  ScriptedRunner& expect(const QString& nameOrTitle, Driver drive);
  int run(QDialog& dialog) override;

  const std::vector<QString>& ran() const { return ran_; }
  bool done() const { return script_.empty(); }

 private:
  std::deque<std::pair<QString, Driver>> script_;
  std::vector<QString> ran_;
  DialogRunnerScope scope_;
};

}  // namespace forms
