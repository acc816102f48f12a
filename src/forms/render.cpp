#include "forms/render.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace forms {

bool renderToPng(QWidget& w, const QString& path) {
  const bool wasHidden = !w.isVisible();
  if (wasHidden) w.show();
  QCoreApplication::processEvents();
  const QPixmap shot = w.grab();
  if (wasHidden) w.hide();
  QDir().mkpath(QFileInfo(path).absolutePath());
  return !shot.isNull() && shot.save(path, "PNG");
}

}  // namespace forms
