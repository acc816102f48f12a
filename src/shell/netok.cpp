#include "shell/netok.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "forms/notice.h"
#include "forms/prompter.h"
#include "xbase/table.h"

namespace shell {
namespace {

// Between two attempts the event loop runs this long, so the notice and the
// windows behind it are painted and timers fire.
constexpr int kPollMs = 50;

void pause() {
  QEventLoop loop;
  QTimer::singleShot(kPollMs, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

bool netok(xbase::Table& table, const QString& message, int retry) {
  const QString text = message.isEmpty() ? kLockingNotice : message;
  std::unique_ptr<forms::Notice> notice;
  for (;;) {
    if (table.lock()) return true;
    if (retry > 0) {
      notice.reset();
      if (!forms::prompter().ask(QStringLiteral("DESEA INTENTAR NUEVAMENTE"), forms::Answer::Yes,
                                 QStringLiteral("REGISTRO NO SE PUDO BLOQUEAR")))
        return false;
      notice = std::make_unique<forms::Notice>(text);
    } else if (!notice) {
      notice = std::make_unique<forms::Notice>(text);
    }
    pause();
  }
}

}  // namespace shell
