#include "forms/application.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace forms {
namespace {

ErrorHandler& handler() {
  static ErrorHandler h;
  return h;
}

bool isReadOnly(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
  if (auto* e = qobject_cast<const QTextEdit*>(w)) return e->isReadOnly();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return e->isReadOnly();
  if (auto* e = qobject_cast<const QAbstractSpinBox*>(w)) return e->isReadOnly();
  return false;
}

// A box that only shows its text is drawn on the window's colour, not the
// white of a box that takes input.
void lookReadOnly(QWidget* w) {
  const QPalette standard = QApplication::palette(w);
  QPalette p = w->palette();
  const bool ro = isReadOnly(w);
  for (auto group : {QPalette::Active, QPalette::Inactive})
    p.setColor(group, QPalette::Base, standard.color(group, ro ? QPalette::Window : QPalette::Base));
  w->setPalette(p);
}

bool isEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* k = static_cast<const QKeyEvent*>(event);
  return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
         (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

void reportError(std::exception_ptr e) {
  if (handler()) {
    handler()(e);
    return;
  }
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    std::fprintf(stderr, "unhandled exception: %s\n", x.what());
  } catch (...) {
    std::fprintf(stderr, "unhandled exception\n");
  }
  std::terminate();
}

bool guarded(const std::function<void()>& f, std::source_location where) {
  try {
    xbase::Step step{std::function<xbase::Place()>([line = int(where.line())] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) w = QApplication::activeWindow();
      return placeOf(w, "Evento", line);
    })};
    f();
    return true;
  } catch (...) {
    reportError(std::current_exception());
    return false;
  }
}

bool loadSpanishTranslations(QCoreApplication& app) {
  auto* qt = new QTranslator(&app);
  if (!qt->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    return false;
  }
  return QCoreApplication::installTranslator(qt);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt's own buttons and dialogs ("Sí", "Imprimir") speak the program's language.
  if (!loadSpanishTranslations(*this))
    std::fprintf(stderr, "Qt's Spanish translations (qtbase_es.qm) not found; Qt's own texts stay English\n");
}

xbase::Place placeOf(QObject* o, const char* event, int line, const QString& caption) {
  xbase::Place p;
  p.line = line;
  if (!o) {
    p.step = event;
    return p;
  }
  auto nameOf = [](const QObject* x) {
    if (!x->objectName().isEmpty()) return x->objectName();
    if (x->isWidgetType()) return static_cast<const QWidget*>(x)->windowTitle();
    return QString();
  };
  QObject* top = o->isWidgetType() ? static_cast<QWidget*>(o)->window() : o;
  p.program = nameOf(top).toStdString();
  QString words = top == o ? QString() : o->objectName();
  if (words.isEmpty() && top != o) words = QString::fromLatin1(o->metaObject()->className());
  if (!words.isEmpty()) words += QLatin1Char('.');
  words += QLatin1String(event);
  QString shown = caption;
  if (shown.isEmpty())
    if (auto* b = qobject_cast<QAbstractButton*>(o)) shown = b->text();
  shown.remove(QLatin1Char('&'));
  if (!shown.isEmpty()) words += QStringLiteral(" (\"%1\")").arg(shown);
  p.step = words.toStdString();
  return p;
}

xbase::Step stepOf(QObject* o, const char* event, int line, const QString& caption) {
  return xbase::Step(std::function<xbase::Place()>([o = QPointer<QObject>(o), event, line, caption] {
    return placeOf(o.data(), event, line, caption);
  }));
}

namespace {

// The place of an error thrown from an event handler no step covers: the
// receiver and the kind of event (its number the place, for want of a line).
void offerEventPlace(QObject* receiver, QEvent* event) {
  const char* kind = QEvent::staticMetaObject.enumerator(QEvent::staticMetaObject.indexOfEnumerator("Type"))
                         .valueToKey(event->type());
  xbase::offerPlace(placeOf(receiver, kind ? kind : "Event", int(event->type())));
}

}  // namespace

void Application::setErrorHandler(ErrorHandler h) { handler() = std::move(h); }

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    // Enter presses the button that has the focus, as Space does, so a window
    // is usable from the keyboard alone; Qt leaves Enter to the default button.
    if (isEnter(event) && (qobject_cast<QPushButton*>(receiver) || qobject_cast<QToolButton*>(receiver))) {
      auto* b = static_cast<QAbstractButton*>(receiver);
      if (b->isEnabled() && b->hasFocus()) {
        b->click();
        return true;
      }
    }
    const bool done = QApplication::notify(receiver, event);
    if (event->type() == QEvent::ReadOnlyChange && receiver->isWidgetType())
      lookReadOnly(static_cast<QWidget*>(receiver));
    return done;
  } catch (...) {
    // A throwing handler would unwind into Qt again: that ends the program.
    try {
      offerEventPlace(receiver, event);
      reportError(std::current_exception());
    } catch (...) {
      std::terminate();
    }
    return true;
  }
}

}  // namespace forms
