#pragma once
// A one-line notice that does not wait ("Grabando Pedido..."): shown at once
// over the active window without taking the focus, taken down when the Notice
// goes out of scope.
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;

namespace forms {

class Notice {
 public:
  explicit Notice(const QString& text);
  ~Notice();
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

  // Texts of the notices up at this moment, oldest first.
  static QStringList showing();

 private:
  std::unique_ptr<QLabel> label_;
};

// While work blocks the event loop: busy(true) puts up the busy cursor (the
// first time) and repaints the windows on the screen; busy(false) takes the
// cursor down again.
void busy(bool on);

// Records the text of every notice shown while it lives (tests).
class NoticeRecorder {
 public:
  NoticeRecorder();
  ~NoticeRecorder();
  NoticeRecorder(const NoticeRecorder&) = delete;
  NoticeRecorder& operator=(const NoticeRecorder&) = delete;
  const QStringList& texts() const { return texts_; }

 private:
  friend class Notice;
  QStringList texts_;
  NoticeRecorder* previous_;
};

}  // namespace forms
