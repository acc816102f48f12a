#include "forms/forms_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <memory>

#include "forms/application.h"
#include "forms/scripted.h"
#include "qt_test_environment.h"

namespace formstest {
namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

}  // namespace

void settle() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

bool showActive(QWidget& w) {
  w.show();
  w.activateWindow();
  const bool ok = QTest::qWaitForWindowExposed(&w) && QTest::qWaitForWindowActive(&w);
  settle();
  return ok;
}

struct ModalAnswerer::Impl {
  QTimer poll;
  QElapsedTimer since;
};

ModalAnswerer::ModalAnswerer(std::function<void(QWidget&)> answer) : impl_(new Impl) {
  impl_->since.start();
  impl_->poll.setInterval(10);
  QObject::connect(&impl_->poll, &QTimer::timeout, [this, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (impl_->since.elapsed() > 5000) {
      ADD_FAILURE() << "a modal window was left open: " << modal->windowTitle().toStdString();
      if (auto* d = qobject_cast<QDialog*>(modal)) d->done(QDialog::Rejected);
      return;
    }
    if (answered_) return;
    answered_ = true;
    answer(*modal);
  });
  impl_->poll.start();
}

ModalAnswerer::~ModalAnswerer() { delete impl_; }

}  // namespace formstest
