#include "forms/notice.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <algorithm>
#include <vector>

namespace forms {
namespace {

std::vector<QLabel*>& live() {
  static std::vector<QLabel*> v;
  return v;
}

NoticeRecorder*& recorder() {
  static NoticeRecorder* r = nullptr;
  return r;
}

}  // namespace

Notice::Notice(const QString& text) : label_(std::make_unique<QLabel>(text)) {
  if (recorder()) recorder()->texts_.push_back(text);
  label_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  label_->setAttribute(Qt::WA_ShowWithoutActivating);
  label_->setFocusPolicy(Qt::NoFocus);
  label_->setMargin(8);
  label_->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; border: 1px solid #767676; }"));
  label_->adjustSize();
  QRect area;
  if (QWidget* w = QApplication::activeWindow()) {
    area = w->geometry();
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  if (area.isValid()) label_->move(area.right() - label_->width() - 16, area.top() + 16);
  label_->show();
  live().push_back(label_.get());
  // The work that follows blocks the loop: paint the notice now.
  label_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Notice::~Notice() {
  auto& v = live();
  v.erase(std::remove(v.begin(), v.end(), label_.get()), v.end());
}

QStringList Notice::showing() {
  QStringList out;
  for (QLabel* l : live()) out.push_back(l->text());
  return out;
}

void busy(bool on) {
  static bool up = false;
  if (!on) {
    if (up) QApplication::restoreOverrideCursor();
    up = false;
    return;
  }
  if (!up) QApplication::setOverrideCursor(Qt::WaitCursor);
  up = true;
  // No events may run here (the work may be inside a query): paint directly.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->repaint();
}

NoticeRecorder::NoticeRecorder() : previous_(recorder()) { recorder() = this; }
NoticeRecorder::~NoticeRecorder() { recorder() = previous_; }

}  // namespace forms
