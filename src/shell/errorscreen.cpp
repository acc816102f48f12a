#include "shell/errorscreen.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "forms/application.h"
#include "forms/prompter.h"
#include "shell/ending.h"
#include "textprint/textprint.h"

namespace shell {
namespace {

forms::WindowOptions screenOptions() {
  forms::WindowOptions o;
  o.modal = true;
  o.placement = forms::WindowOptions::Placement::Centred;
  o.titleBar = true;
  o.closeBox = false;
  return o;
}

// The window the user was working in, when no step named the program.
QString activeProgram() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  if (!w) return QString();
  return w->objectName().isEmpty() ? w->windowTitle() : w->objectName();
}

}  // namespace

ErrorScreen::ErrorScreen(const ErrorReport& r, QWidget* parent)
    : forms::Window(QStringLiteral("VORENTIA 2010"), screenOptions(), parent) {
  setObjectName(QStringLiteral("CTRLERROR"));
  for (const auto& l : ctrlerrorLines(r)) lines_ << QString::fromStdString(l);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  auto* text = new QLabel(lines_.join(QLatin1Char('\n')), this);
  text->setObjectName(QStringLiteral("lblReporte"));
  // The report lines up its values in columns: a fixed-pitch face on every platform.
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  text->setFont(mono);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(false);
  layout->addWidget(text);
  setFocusPolicy(Qt::StrongFocus);
}

void ErrorScreen::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
      return;
    default:
      finish(Accepted);
  }
}

void ctrlerror(Session& s, ErrorReport r) {
  static bool reporting = false;
  if (reporting) {  // an error while the report is up: end at once
    endProgram(s, 1);
    return;
  }
  reporting = true;
  if (r.program.empty()) r.program = activeProgram().toStdString();
  {
    ErrorScreen screen(r);
    forms::dialogs().run(screen);
  }
  reporting = false;
  endProgram(s, 1);
}

QString portFailureText(std::string_view port, const std::string& why) {
  return QStringLiteral("NO SE PUDO IMPRIMIR EN ") + QString::fromUtf8(port.data(), qsizetype(port.size())).trimmed() +
         QLatin1Char('\n') + QString::fromStdString(why);
}

void installErrorHandler(Session& s) {
  forms::Application::setErrorHandler([&s](std::exception_ptr e) { ctrlerror(s, describe(e)); });
  // The rows the printout came from stay as they are; only the paper is missing.
  textprint::setPortFailureHandler(
      [](std::string_view port, const std::string& why) { forms::prompter().error(portFailureText(port, why)); });
}

}  // namespace shell
