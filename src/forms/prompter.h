#pragma once
// Every message box of the system goes through one Prompter: errors, questions,
// notices and the plain box, each in the system's form (icon, buttons, title,
// default button). Windows call prompter(); tests install a scripted one.
#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace forms {

enum class Icon { None, Stop, Question, Information };
enum class Answer { Ok, Yes, No };

struct Box {
  Icon icon = Icon::None;
  QString title;
  QString text;
  bool yesNo = false;             // Yes and No; otherwise OK only
  Answer defaultAnswer = Answer::Ok;
};

inline const QString kErrorTitle = QStringLiteral("ATENCION");
inline const QString kQuestionTitle = QStringLiteral("CONFIRME");

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows the box and returns the button pressed (Ok for boxes without Yes/No).
  virtual Answer show(const Box& box) = 0;

  // Stop icon, OK.
  void error(const QString& text, const QString& title = kErrorTitle);
  // Question icon, Yes and No; true on Yes.
  bool ask(const QString& text, Answer defaultAnswer = Answer::Yes,
           const QString& title = kQuestionTitle);
  // Information icon, OK, the caller's title.
  void inform(const QString& text, const QString& title);
  // OK only, no icon, no title.
  void plain(const QString& text);
};

// The message box of a box, wide enough for its title; not yet shown.
std::unique_ptr<QMessageBox> messageBox(const Box& box, QWidget* parent = nullptr);

// Modal QMessageBox over the active window.
class MessageBoxPrompter : public Prompter {
 public:
  Answer show(const Box& box) override;
};

// The prompter in use; a MessageBoxPrompter until another is installed.
Prompter& prompter();

// Installs a prompter for its lifetime and puts the previous one back after.
class PrompterScope {
 public:
  explicit PrompterScope(Prompter& p);
  ~PrompterScope();
  PrompterScope(const PrompterScope&) = delete;
  PrompterScope& operator=(const PrompterScope&) = delete;

 private:
  Prompter* previous_;
};

}  // namespace forms
