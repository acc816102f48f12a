#include "shell/errorscreen.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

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

// The report's lines broken to `columns`, at a blank where there is one; what
// follows goes on below the value column, so the labels stay in theirs.
QStringList wrapped(const QStringList& lines, int columns) {
  constexpr int kValueColumn = 27;  // "Mensaje de Error.........: "
  columns = std::max(columns, kValueColumn + 20);
  QStringList out;
  for (QString line : lines) {
    while (line.size() > columns) {
      qsizetype cut = line.lastIndexOf(QLatin1Char(' '), columns);
      if (cut <= kValueColumn) cut = columns;
      out << line.left(cut);
      line = QString(kValueColumn, QLatin1Char(' ')) + line.mid(cut).trimmed();
    }
    out << line;
  }
  return out;
}

}  // namespace

ErrorScreen::ErrorScreen(const ErrorReport& r, QWidget* parent)
    : forms::Window(QStringLiteral("VORENTIA 2010"), screenOptions(), parent) {
  setObjectName(QStringLiteral("CTRLERROR"));
  for (const auto& l : ctrlerrorLines(r)) lines_ << QString::fromStdString(l);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("lblReporte"));
  // The report lines up its values in columns: a fixed-pitch face on every platform.
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  text->setFont(mono);
  // A long message goes on over more lines, never past the screen's edge.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int room = (screen ? screen->availableGeometry().width() : 1024) - 2 * 24 - 40;
  const int columns = std::min(100, room / std::max(1, QFontMetrics(mono).horizontalAdvance(QLatin1Char('M'))));
  text->setText(wrapped(lines_, columns).join(QLatin1Char('\n')));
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
