#include "report/output.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include "report/paint.h"
#include "xbase/error.h"

namespace report {

namespace {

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

// Where a long print says how far it is.
class Progress {
 public:
  Progress(const Pages& pages, QWidget* parent) : pages_(pages), parent_(parent) {}

  // False once the user cancelled.
  bool at(size_t page) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return true;
    next_ = now + std::chrono::milliseconds(100);
    if (!dialog_ && now - start_ < std::chrono::milliseconds(500)) return true;
    if (!dialog_) {
      dialog_ = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancelar"), 0, 0, parent_);
      dialog_->setWindowTitle(QString::fromStdString(pages_.name()));
      dialog_->setWindowModality(Qt::ApplicationModal);
      dialog_->setMinimumDuration(0);
      dialog_->setAutoReset(false);
      dialog_->setAutoClose(false);
    }
    const int count = pages_.count();
    dialog_->setMaximum(count);
    dialog_->setValue(int(page));
    dialog_->setLabelText(QStringLiteral("Imprimiendo página %1 de %2").arg(page + 1).arg(count));
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
  }

 private:
  const Pages& pages_;
  QWidget* parent_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point next_ = start_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

void setUp(const Pages& pages, QPrinter& printer) {
  const PageSetup& p = pages.setup();
  QPageSize::PageSizeId id = p.size == PaperSize::A4       ? QPageSize::A4
                             : p.size == PaperSize::Legal ? QPageSize::Legal
                                                          : QPageSize::Letter;
  QPageLayout::Orientation o = p.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  // The page model places everything from the paper's corner; margins are the layout's business.
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(QPageSize(id), o, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  printer.setDocName(QString::fromStdString(pages.name()));
}

void paintPage(QPainter& painter, const Page& page, double k, QPaintDevice* device) {
  auto rect = [k](double x, double y, double w, double h) { return QRectF(x * k, y * k, w * k, h * k); };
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
  const FontSpec* last = nullptr;
  QFont font;
  std::optional<QFontMetricsF> fm;
  for (const PlacedText& t : page.texts) {
    if (!last || !(*last == t.font)) {
      font = qfont(t.font);
      painter.setFont(font);
      fm.emplace(font, device);
      last = &t.font;
    }
    QRectF r = rect(t.x, t.y, t.w, t.h);
    int flags = Qt::AlignVCenter | Qt::TextSingleLine |
                (t.align == Align::Right ? Qt::AlignRight : t.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
    painter.drawText(r, flags, fit(QString::fromStdString(t.text), *fm, r.width()));
  }
}

bool paintAll(Pages& pages, QPrinter& printer, Eject eject, bool progressWindow, QWidget* parent) {
  QPainter painter;
  if (!painter.begin(&printer))
    throw xbase::Error(xbase::kIoError, "No se puede abrir la impresora para el reporte " + pages.name());
  const double k = printer.resolution() / 25.4;  // device units per millimetre
  if (eject == Eject::Before) printer.newPage();
  Progress progress(pages, parent);
  for (size_t i = 0;; ++i) {
    while (pages.ready() <= i && !pages.done())
      pages.advance(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    if (pages.ready() <= i) break;
    if (progressWindow && !progress.at(i)) {
      printer.abort();
      return false;
    }
    if (i > 0) printer.newPage();
    paintPage(painter, pages.page(i), k, &printer);
    pages.drop(i);
  }
  painter.end();
  return true;
}

bool printWithDialog(Pages& pages, QWidget* parent, Eject eject) {
  QPrinter printer(QPrinter::HighResolution);
  setUp(pages, printer);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  return paintAll(pages, printer, eject, true, parent);
}

void print(const Document& doc, QPrinter& printer, Eject eject) {
  DocumentPages pages(doc);
  setUp(pages, printer);
  paintAll(pages, printer, eject, false, nullptr);
}

void print(Job& job, QPrinter& printer, Eject eject) {
  JobPages pages(job, false);
  setUp(pages, printer);
  paintAll(pages, printer, eject, false, nullptr);
}

namespace {

void pdf(Pages& pages, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  setUp(pages, printer);
  try {
    paintAll(pages, printer, Eject::None, false, nullptr);
  } catch (const xbase::Error& e) {
    if (e.code() != xbase::kIoError) throw;
    throw xbase::Error(xbase::kIoError, "No se puede escribir " + path.toStdString());
  }
}

}  // namespace

void writePdf(const Document& doc, const QString& path) {
  DocumentPages pages(doc);
  pdf(pages, path);
}

void writePdf(Job& job, const QString& path) {
  JobPages pages(job, false);
  pdf(pages, path);
}

void preview(const Document& doc, QWidget* parent, Eject eject) {
  DocumentPages pages(doc);
  preview(pages, parent, eject);
}

void preview(Job& job, QWidget* parent, Eject eject) {
  JobPages pages(job, true);
  preview(pages, parent, eject);
}

bool printWithDialog(const Document& doc, QWidget* parent, Eject eject) {
  DocumentPages pages(doc);
  return printWithDialog(pages, parent, eject);
}

bool printWithDialog(Job& job, QWidget* parent, Eject eject) {
  JobPages pages(job, false);
  return printWithDialog(pages, parent, eject);
}

}  // namespace report
