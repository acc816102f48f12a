#pragma once
// Windows and dialogs of the system: modal or not, centred or maximised, with
// or without title bar, close box, minimise and maximise buttons. Modal
// dialogs are opened through the dialog runner, so tests can drive them
// without a nested event loop.
#include <QDialog>
#include <source_location>

namespace forms {

struct WindowOptions {
  enum class Placement { Centred, Maximised, AsIs };
  bool modal = true;
  Placement placement = Placement::Centred;
  bool titleBar = true;
  bool closeBox = true;
  bool minButton = false;
  bool maxButton = false;
};

// Window flags and modality for any top-level widget.
void applyOptions(QWidget& w, const WindowOptions& o);

// The window manager's hints (_MOTIF_WM_HINTS) a window of these options gets.
// Qt asks for every function, the close box among them, of a window that has
// neither close box nor minimise or maximise button; these ask for none.
struct MotifHints {
  enum : unsigned { Functions = 1, Decorations = 2 };
  enum : unsigned { FuncAll = 1, FuncResize = 2, FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32 };
  enum : unsigned { DecorBorder = 2, DecorResize = 4, DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32,
                    DecorMaximize = 64 };
  unsigned flags = 0, functions = 0, decorations = 0;
};
MotifHints motifHints(const WindowOptions& o);

// The width a window needs for its caption in a window manager's title bar,
// with the icon and the buttons beside it.
int titleWidth(const QString& caption);

class Window : public QDialog {
 public:
  // A window that fails before it is shown is reported as failing in its
  // Load, at the line of its constructor.
  explicit Window(const QString& caption, const WindowOptions& options = {}, QWidget* parent = nullptr,
                  std::source_location where = std::source_location::current());
  ~Window() override;

  const WindowOptions& options() const { return options_; }
  // Closes the window with a result; the way out of a window without close box.
  void finish(int result = Accepted);

 protected:
  // Escape and the close box close the window only when it has a close box.
  void reject() override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void fitLayout();
  WindowOptions options_;
  bool finishing_ = false;
  bool shown_ = false;
  int line_;
  int uncaught_;
};

// Opens modal dialogs. The standard runner runs exec(); tests install a
// scripted runner that drives the dialog and returns once it has closed.
class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  // Shows the dialog modally; returns its result once it has closed.
  virtual int run(QDialog& dialog) = 0;
};

class ExecRunner : public DialogRunner {
 public:
  int run(QDialog& dialog) override;
};

DialogRunner& dialogs();

class DialogRunnerScope {
 public:
  explicit DialogRunnerScope(DialogRunner& r);
  ~DialogRunnerScope();
  DialogRunnerScope(const DialogRunnerScope&) = delete;
  DialogRunnerScope& operator=(const DialogRunnerScope&) = delete;

 private:
  DialogRunner* previous_;
};

}  // namespace forms
