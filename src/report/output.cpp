#include "report/output.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrintDialog>
#include <QAction>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QPrinter>

#include "xbase/error.h"

namespace report {

namespace {

void setUp(const Document& doc, QPrinter& printer) {
  QPageSize::PageSizeId id = doc.page.size == PaperSize::A4       ? QPageSize::A4
                             : doc.page.size == PaperSize::Legal ? QPageSize::Legal
                                                                 : QPageSize::Letter;
  QPageLayout::Orientation o =
      doc.page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  // The page model places everything from the paper's corner; margins are the layout's business.
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(QPageSize(id), o, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  printer.setDocName(QString::fromStdString(doc.name));
}

QFont qfont(const FontSpec& f) {
  QFont font(QString::fromStdString(f.family));
  font.setPointSizeF(f.size);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  return font;
}

// A text wider than its box loses characters at the end rather than being cut
// through the middle of one.
QString fit(const QString& text, const QFontMetricsF& fm, double width) {
  if (fm.horizontalAdvance(text) <= width) return text;
  QString s = text;
  while (!s.isEmpty() && fm.horizontalAdvance(s) > width) s.chop(1);
  return s;
}

void paint(const Document& doc, QPrinter& printer, Eject eject) {
  QPainter painter;
  if (!painter.begin(&printer))
    throw xbase::Error(xbase::kIoError, "No se puede abrir la impresora para el reporte " + doc.name);
  const double k = printer.resolution() / 25.4;  // device units per millimetre
  auto rect = [k](double x, double y, double w, double h) { return QRectF(x * k, y * k, w * k, h * k); };
  bool first = true;
  if (eject == Eject::Before) {
    printer.newPage();
  }
  for (const Page& page : doc.pages) {
    if (!first) printer.newPage();
    first = false;
    for (const PlacedBox& b : page.boxes) {
      painter.setPen(QPen(Qt::black, b.pen * k));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect(b.x, b.y, b.w, b.h));
    }
    for (const PlacedLine& l : page.lines) {
      painter.setPen(QPen(Qt::black, l.pen * k, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(QPointF(l.x1 * k, l.y1 * k), QPointF(l.x2 * k, l.y2 * k));
    }
    painter.setPen(Qt::black);
    for (const PlacedText& t : page.texts) {
      QFont font = qfont(t.font);
      painter.setFont(font);
      QFontMetricsF fm(font, &printer);
      QRectF r = rect(t.x, t.y, t.w, t.h);
      int flags = Qt::AlignVCenter | Qt::TextSingleLine |
                  (t.align == Align::Right ? Qt::AlignRight : t.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
      painter.drawText(r, flags, fit(QString::fromStdString(t.text), fm, r.width()));
    }
  }
  painter.end();
}

}  // namespace

void print(const Document& doc, QPrinter& printer, Eject eject) {
  setUp(doc, printer);
  paint(doc, printer, eject);
}

void writePdf(const Document& doc, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  setUp(doc, printer);
  try {
    paint(doc, printer, Eject::None);
  } catch (const xbase::Error&) {
    throw xbase::Error(xbase::kIoError, "No se puede escribir " + path.toStdString());
  }
}

void openAtPageWidth(QPrintPreviewDialog& dialog) {
  // Filled by hand too: without a window manager nothing maximises a window.
  if (const QScreen* s = dialog.screen()) dialog.setGeometry(s->availableGeometry());
  dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
  if (auto* fit = dialog.findChild<QAction*>(QStringLiteral("fitWidthAction"))) fit->trigger();
}

void preview(const Document& doc, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  setUp(doc, printer);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(QString::fromStdString(doc.name));
  openAtPageWidth(dialog);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&doc](QPrinter* p) { paint(doc, *p, Eject::None); });
  dialog.exec();
}

bool printWithDialog(const Document& doc, QWidget* parent, Eject eject) {
  QPrinter printer(QPrinter::HighResolution);
  setUp(doc, printer);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  paint(doc, printer, eject);
  return true;
}

}  // namespace report
