#include "reports/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace reports {
namespace {

// A sheet with lines of text, the report every picture button prints.
void sheet(QPainter& p, QRectF r) {
  p.setPen(QPen(QColor(60, 60, 60), 1.2));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.setPen(QPen(QColor(70, 110, 170), 1.4));
  for (double y = r.top() + 5; y < r.bottom() - 2; y += 4) p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

}  // namespace

QIcon picture(Picture kind) {
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind) {
    case Picture::Report:
      sheet(p, QRectF(9, 3, 22, 32));
      break;
    case Picture::Driver:
      sheet(p, QRectF(3, 3, 18, 26));
      p.setPen(QPen(QColor(40, 40, 40), 1.2));
      p.setBrush(QColor(200, 140, 60));
      p.drawEllipse(QRectF(22, 12, 11, 11));
      p.setBrush(QColor(50, 90, 150));
      p.drawChord(QRectF(17, 24, 21, 22), 0, 180 * 16);
      break;
    case Picture::Vehicle:
      sheet(p, QRectF(3, 2, 18, 22));
      p.setPen(QPen(QColor(40, 40, 40), 1.2));
      p.setBrush(QColor(190, 50, 40));
      p.drawRect(QRectF(8, 22, 18, 10));
      p.setBrush(QColor(90, 140, 200));
      p.drawRect(QRectF(26, 25, 9, 7));
      p.setBrush(QColor(40, 40, 40));
      p.drawEllipse(QRectF(10, 30, 6, 6));
      p.drawEllipse(QRectF(27, 30, 6, 6));
      break;
    case Picture::Magnifier:
      p.setPen(QPen(QColor(60, 60, 60), 3));
      p.setBrush(QColor(200, 225, 250));
      p.drawEllipse(QRectF(5, 5, 20, 20));
      p.setPen(QPen(QColor(120, 80, 40), 5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(23, 23), QPointF(34, 34));
      break;
  }
  p.end();
  return QIcon(pm);
}

}  // namespace reports
