#include "forms/window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace forms {

void applyOptions(QWidget& w, const WindowOptions& o) {
  Qt::WindowFlags f = (w.windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint;
  if (o.titleBar) f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  if (o.closeBox) f |= Qt::WindowCloseButtonHint;
  if (o.minButton) f |= Qt::WindowMinimizeButtonHint;
  if (o.maxButton) f |= Qt::WindowMaximizeButtonHint;
  w.setWindowFlags(f);
  w.setWindowModality(o.modal ? Qt::ApplicationModal : Qt::NonModal);
}

Window::Window(const QString& caption, const WindowOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(caption);
  applyOptions(*this, options_);
  setModal(options_.modal);
}

void Window::finish(int result) {
  finishing_ = true;
  done(result);
  finishing_ = false;
}

void Window::reject() {
  if (options_.closeBox || finishing_) QDialog::reject();
}

void Window::closeEvent(QCloseEvent* e) {
  if (options_.closeBox || finishing_) {
    QDialog::closeEvent(e);
  } else {
    e->ignore();
  }
}

void Window::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (options_.placement == WindowOptions::Placement::Maximised) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else if (options_.placement == WindowOptions::Placement::Centred) {
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area = over ? over->geometry()
                      : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) {
      QRect r = frameGeometry();
      r.moveCenter(area.center());
      move(r.topLeft());
    }
  }
}

int ExecRunner::run(QDialog& dialog) { return dialog.exec(); }

namespace {
DialogRunner*& current() {
  static ExecRunner standard;
  static DialogRunner* r = &standard;
  return r;
}
}  // namespace

DialogRunner& dialogs() { return *current(); }

DialogRunnerScope::DialogRunnerScope(DialogRunner& r) : previous_(current()) { current() = &r; }
DialogRunnerScope::~DialogRunnerScope() { current() = previous_; }

}  // namespace forms
