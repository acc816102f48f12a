#include "forms/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>

#ifdef VORENTIA_XCB
#include <xcb/xcb.h>
#endif
#include <exception>

#include "xbase/place.h"

namespace forms {
namespace {

// Writes the hints over the ones Qt wrote, on X11 only; elsewhere the flags say it all.
void writeMotifHints([[maybe_unused]] QWidget& w, [[maybe_unused]] const WindowOptions& o) {
#ifdef VORENTIA_XCB
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !w.windowHandle() || !o.titleBar) return;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  static const char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (!atom) return;
  const MotifHints h = motifHints(o);
  const uint32_t data[5] = {h.flags, h.functions, h.decorations, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w.winId()), atom->atom, atom->atom, 32, 5, data);
  xcb_flush(c);
  free(atom);
#endif
}

}  // namespace

void applyOptions(QWidget& w, const WindowOptions& o) {
  Qt::WindowFlags f = (w.windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint;
  if (o.titleBar) f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  if (o.closeBox) f |= Qt::WindowCloseButtonHint;
  if (o.minButton) f |= Qt::WindowMinimizeButtonHint;
  if (o.maxButton) f |= Qt::WindowMaximizeButtonHint;
  w.setWindowFlags(f);
  w.setWindowModality(o.modal ? Qt::ApplicationModal : Qt::NonModal);
}

MotifHints motifHints(const WindowOptions& o) {
  MotifHints h;
  h.flags = MotifHints::Functions | MotifHints::Decorations;
  h.functions = MotifHints::FuncMove | MotifHints::FuncResize;
  if (o.titleBar) h.decorations = MotifHints::DecorBorder | MotifHints::DecorResize | MotifHints::DecorTitle;
  if (o.closeBox) h.functions |= MotifHints::FuncClose;
  if (o.titleBar && (o.closeBox || o.minButton || o.maxButton)) h.decorations |= MotifHints::DecorMenu;
  if (o.minButton) {
    h.functions |= MotifHints::FuncMinimize;
    h.decorations |= MotifHints::DecorMinimize;
  }
  if (o.maxButton) {
    h.functions |= MotifHints::FuncMaximize;
    h.decorations |= MotifHints::DecorMaximize;
  }
  return h;
}

int titleWidth(const QString& caption) {
  // Window managers draw captions in a bold face, often larger than the application's.
  QFont f = QApplication::font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.1);
  return QFontMetrics(f).horizontalAdvance(caption) + 150;
}

Window::Window(const QString& caption, const WindowOptions& options, QWidget* parent, std::source_location where)
    : QDialog(parent), options_(options), line_(int(where.line())), uncaught_(std::uncaught_exceptions()) {
  setWindowTitle(caption);
  applyOptions(*this, options_);
  setModal(options_.modal);
}

Window::~Window() {
  if (std::uncaught_exceptions() > uncaught_ && !shown_) {
    const bool unnamed = objectName().isEmpty();
    xbase::offerPlace({(unnamed ? windowTitle() : objectName()).toStdString(), "Load", line_, unnamed});
  }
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

void Window::fitLayout() {
  // Never smaller than the layout needs, nor narrower than the caption; also
  // when the layout needs more later (a list filled with longer names).
  QSize least = minimumSize().expandedTo(minimumSizeHint());
  if (options_.titleBar) least.setWidth(std::max(least.width(), titleWidth(windowTitle())));
  if (const QScreen* sc = screen()) least = least.boundedTo(sc->availableGeometry().size());
  if (least == minimumSize() && width() >= least.width() && height() >= least.height()) return;
  setMaximumSize(maximumSize().expandedTo(least));
  setMinimumSize(least);
  const bool maximised = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  if (!maximised && (width() < least.width() || height() < least.height())) resize(size().expandedTo(least));
}

bool Window::event(QEvent* e) {
  const bool done = QDialog::event(e);
  if (e->type() == QEvent::LayoutRequest && isVisible()) fitLayout();
  return done;
}

void Window::showEvent(QShowEvent* e) {
  shown_ = true;
  QDialog::showEvent(e);
  if (layout()) layout()->activate();
  fitLayout();

  if (options_.placement == WindowOptions::Placement::Maximised) {
    // Platforms without a window manager maximise nothing: fill the screen's
    // free area here, which is also the size a restore comes back to.
    if (const QScreen* sc = screen()) setGeometry(sc->availableGeometry());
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
  writeMotifHints(*this, options_);
  // Some managers read the hints only once the window is mapped.
  QTimer::singleShot(0, this, [this] { writeMotifHints(*this, options_); });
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
