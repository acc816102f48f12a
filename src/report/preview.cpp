// The preview window: pages painted as they scroll into sight, made a slice
// at a time between the window's events, so a report of thousands of pages
// shows its first page at once and the window answers while the rest come.
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <list>

#include "report/paint.h"
#include "xbase/error.h"

namespace report {
namespace {

// The images are the ones Qt carries in its resources for its own print preview dialog.
QIcon icon(const char* name) {
  return QIcon(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-24.png").arg(QLatin1String(name)));
}

// The pages one under the other on a grey ground.
class PageView : public QAbstractScrollArea {
 public:
  // The two fit modes work the zoom out again whenever the view is laid out, so they follow the
  // window's size; Custom leaves it as zoomBy set it.
  enum class Zoom { FitWidth, FitPage, Custom };

  explicit PageView(Pages& pages, QWidget* parent) : QAbstractScrollArea(parent), pages_(pages) {
    setObjectName(QStringLiteral("pageView"));
    setProperty("zoomMode", "fitWidth");
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { viewport()->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { viewport()->update(); });
  }

  Zoom zoomMode() const { return mode_; }
  void setZoomMode(Zoom z) {
    mode_ = z;
    setProperty("zoomMode", z == Zoom::FitWidth ? "fitWidth" : z == Zoom::FitPage ? "fitPage" : "custom");
    relayout();
  }
  void zoomBy(double f) {
    // Starts from the zoom in use, even one a fit mode worked out, and keeps it between 0.5 and 20
    // pixels a millimetre. From 3, zooming in gives 3.75 and zooming out again gives 3. It is set
    // before the mode because setZoomMode lays the view out with it.
    zoom_ = std::clamp(zoom_ * f, 0.5, 20.0);
    setZoomMode(Zoom::Custom);
  }

  // Pages the view has room for: all of them once counted, those made once stopped.
  size_t shown() const { return stopped_ ? pages_.ready() : std::max<size_t>(pages_.count(), pages_.ready()); }
  void setStopped(bool s) {
    stopped_ = s;
    grown();
  }

  // The page at the middle of the window, from 0.
  size_t current() const {
    // With pages 800 pixels high the step is 812; scrolled to 1000 in a window 600 high, the
    // middle is 1300 and (1300 - 12) / 812 gives page 1, the second. The max comes before the
    // division because step() is unsigned and a negative number would wrap round. The gap below a
    // page counts as part of it, and anything past the end as the last page.
    const int mid = verticalScrollBar()->value() + viewport()->height() / 2;
    const size_t n = shown();
    return n ? std::min(n - 1, size_t(std::max(0, mid - kGap) / step())) : 0;
  }
  // Puts the page's top edge kGap below the top of the window. The scroll bar holds the value
  // within its range, so a page past the end only scrolls to the end.
  void showPage(size_t i) { verticalScrollBar()->setValue(int(i * step())); }

  // More pages are made: the ranges grow and the ones in sight are painted.
  void grown() {
    relayout();
    viewport()->update();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    relayout();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    const int top = verticalScrollBar()->value(), left = horizontalScrollBar()->value();
    // Centred when the page is narrower than the window, otherwise one gap from the left, then
    // moved by the horizontal scrolling.
    const int x = std::max(kGap, (viewport()->width() - pageWidth()) / 2) - left;
    const size_t n = shown();
    // Starts at the first page that can be in sight and stops below the window, so the cost does
    // not grow with the length of the report. Scrolled to 1000 with a step of 812, it starts at
    // page 1, whose top is then at -176.
    for (size_t i = size_t(std::max(0, top - kGap) / step()); i < n; ++i) {
      const int y = kGap + int(i * step()) - top;
      if (y > viewport()->height()) break;
      const QRect r(x, y, pageWidth(), pageHeight());
      p.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
      // image() asks for the page itself, so it may be called only for pages already made; those
      // merely counted get a white sheet with a note.
      if (i < pages_.ready()) {
        p.drawImage(r.topLeft(), image(i));
      } else {
        p.fillRect(r, Qt::white);
        p.setPen(Qt::darkGray);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("Preparando la página %1...").arg(i + 1));
      }
    }
  }

 private:
  // Pixels around the pages and between them. current(), paintEvent() and relayout() all count on
  // the first page starting this far down.
  static constexpr int kGap = 12;

  double paperWidth() const { return pages_.setup().width(); }
  double paperHeight() const { return pages_.setup().height(); }
  int pageWidth() const { return int(paperWidth() * zoom_); }
  int pageHeight() const { return int(paperHeight() * zoom_); }
  // From the top of one page to the top of the next. The gap keeps it above zero, so it can be
  // divided by.
  size_t step() const { return size_t(pageHeight() + kGap); }

  void relayout() {
    const int w = viewport()->width() - 2 * kGap, h = viewport()->height() - 2 * kGap;
    // A viewport too small to hold the gaps leaves the zoom as it was. For paper 210 mm wide in a
    // viewport of 1074 pixels, 1050 are left and the zoom is 5.
    if (mode_ == Zoom::FitWidth && w > 0) zoom_ = w / paperWidth();
    if (mode_ == Zoom::FitPage && w > 0 && h > 0) zoom_ = std::min(w / paperWidth(), h / paperHeight());
    // Cached images have the size of the old zoom and cannot be used at a new one.
    if (zoom_ != cachedZoom_) {
      cache_.clear();
      cachedZoom_ = zoom_;
    }
    // Three pages with a step of 812 take 2448 pixels; in a window 600 high the range ends at
    // 1848, with one gap showing below the last page. The sum is made in long and capped because a
    // scroll bar takes an int.
    const long total = long(shown()) * long(step()) + kGap;
    verticalScrollBar()->setRange(0, int(std::min<long>(INT32_MAX, std::max(0L, total - viewport()->height()))));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, pageWidth() + 2 * kGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
  }

  // The page painted at this zoom; the last few are kept for scrolling back.
  const QImage& image(size_t i) {
    // A page found here moves to the front, so the back of the list holds the one unused for
    // longest. The reference returned is good only until the next call or a change of zoom, either
    // of which may remove the image.
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->first == i) {
        cache_.splice(cache_.begin(), cache_, it);
        return cache_.front().second;
      }
    // At zoom 3 the image is given 3000 dots a metre, so 9 point text, 3.175 mm, comes out about
    // 9.5 pixels high, in proportion to the boxes and lines that paintPage scales by the same 3.
    QImage img(pageWidth(), pageHeight(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // Fonts in points measure on the image as on paper of this resolution.
    img.setDotsPerMeterX(int(zoom_ * 1000));
    img.setDotsPerMeterY(int(zoom_ * 1000));
    {
      // In a block of its own so that painting has ended before the image is moved into the cache.
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      paintPage(p, pages_.page(i), zoom_, &img);
    }
    cache_.emplace_front(i, std::move(img));
    // The new image is at the front, so it is never the one removed.
    if (cache_.size() > 8) cache_.pop_back();
    return cache_.front().second;
  }

  Pages& pages_;
  bool stopped_ = false;
  Zoom mode_ = Zoom::FitWidth;
  double zoom_ = 3;  // pixels a millimetre
  // Zero is never a real zoom, so the first layout always records its own.
  double cachedZoom_ = 0;
  std::list<std::pair<size_t, QImage>> cache_;
};

class PreviewDialog : public QDialog {
 public:
  PreviewDialog(Pages& pages, Eject eject, QWidget* parent) : QDialog(parent), pages_(pages), eject_(eject) {
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(QString::fromStdString(pages.name()));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setIconSize(QSize(24, 24));
    view_ = new PageView(pages, this);
    // Makes a button whose object name, tip and icon are given; the slot is connected with the
    // dialog as context, so it goes when the dialog does.
    auto add = [&](const char* name, const QString& tip, const char* iconName, auto slot) {
      QAction* a = bar->addAction(icon(iconName), tip);
      a->setObjectName(QLatin1String(name));
      a->setToolTip(tip);
      connect(a, &QAction::triggered, this, slot);
      return a;
    };
    add("fitWidthAction", QStringLiteral("Ajustar al ancho"), "zoom-fit-width",
        [this] { view_->setZoomMode(PageView::Zoom::FitWidth); });
    add("fitPageAction", QStringLiteral("Página completa"), "zoom-fit-page",
        [this] { view_->setZoomMode(PageView::Zoom::FitPage); });
    add("zoomInAction", QStringLiteral("Acercar"), "zoom-in", [this] { view_->zoomBy(1.25); });
    add("zoomOutAction", QStringLiteral("Alejar"), "zoom-out", [this] { view_->zoomBy(0.8); });
    bar->addSeparator();
    add("firstPageAction", QStringLiteral("Primera página"), "go-first", [this] { view_->showPage(0); });
    add("prevPageAction", QStringLiteral("Página anterior"), "go-previous",
        [this] { view_->showPage(view_->current() ? view_->current() - 1 : 0); });
    page_ = new QSpinBox(bar);
    page_->setObjectName(QStringLiteral("pageNumber"));
    page_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    page_->setAlignment(Qt::AlignRight);
    page_->setMinimumWidth(page_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    // A typed number counts only on Enter or on leaving the box; otherwise typing 120 would go to
    // pages 1 and 12 on the way.
    page_->setKeyboardTracking(false);
    // The box counts from 1 and the view from 0. When the number is already that of the page at
    // the middle, the view stays where it is instead of jumping to that page's top.
    connect(page_, &QSpinBox::valueChanged, this, [this](int v) {
      if (size_t(v - 1) != view_->current()) view_->showPage(size_t(v - 1));
    });
    bar->addWidget(page_);
    of_ = new QLabel(bar);
    of_->setObjectName(QStringLiteral("pageCount"));
    bar->addWidget(of_);
    add("nextPageAction", QStringLiteral("Página siguiente"), "go-next",
        [this] { view_->showPage(view_->current() + 1); });
    add("lastPageAction", QStringLiteral("Última página"), "go-last",
        [this] { view_->showPage(view_->shown() ? view_->shown() - 1 : 0); });
    bar->addSeparator();
    add("printAction", QStringLiteral("Imprimir"), "printer", [this] { print(); });
    stop_ = bar->addAction(style()->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("Detener"));
    stop_->setObjectName(QStringLiteral("stopAction"));
    stop_->setToolTip(QStringLiteral("Detener la preparación de las páginas"));
    connect(stop_, &QAction::triggered, this, [this] { stopMaking(); });
    status_ = new QLabel(bar);
    status_->setObjectName(QStringLiteral("previewStatus"));
    status_->setContentsMargins(12, 0, 6, 0);
    bar->addWidget(status_);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(bar);
    box->addWidget(view_, 1);
    // Scrolling by any means, the buttons included, brings the page number up to date.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { showCounts(); });

    connect(&work_, &QTimer::timeout, this, [this] { make(); });
    // A timer of 0 ms fires whenever the event loop has dealt with what is waiting, so pages are
    // made in the time between events. A finished Document never starts it.
    if (!pages_.done()) work_.start(0);
    showCounts();

    // Filled by hand too: without a window manager nothing maximises a window.
    if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
  }

  // An exception must not pass through Qt's event loop, so the slots keep it here and close the
  // window; preview() throws it once exec() has returned.
  std::exception_ptr failure;
  PageView* view() const { return view_; }

 private:
  // One slice of laying out, short enough that the window keeps answering.
  void make() {
    try {
      // advance() gives true when the last page is made, and then the timer has no more to do.
      // Otherwise the next timeout takes up the work.
      if (pages_.advance(std::chrono::steady_clock::now() + std::chrono::milliseconds(40))) work_.stop();
    } catch (...) {
      work_.stop();
      failure = std::current_exception();
      reject();
      return;
    }
    view_->grown();
    showCounts();
  }

  void stopMaking() {
    stopped_ = true;
    work_.stop();
    // The view now ends at the last page made, so its scroll range may shrink.
    view_->setStopped(true);
    showCounts();
  }

  void print() {
    // The print dialog runs an event loop of its own and paintAll handles events while printing,
    // so a running timer would lay pages out in the middle of either. paintAll makes the pages
    // still missing, so printing is not limited to those prepared here.
    stopMaking();
    try {
      printWithDialog(pages_, this, eject_);
    } catch (...) {
      failure = std::current_exception();
      reject();
      return;
    }
    view_->setStopped(false);
    showCounts();
  }

  void showCounts() {
    const size_t n = view_->shown(), ready = pages_.ready();
    const int count = pages_.count();
    page_->setRange(n ? 1 : 0, int(std::max<size_t>(n, 1)));
    {
      // The number is following the view here, so it must not come back through valueChanged as a
      // wish to go to a page.
      QSignalBlocker quiet(page_);
      page_->setValue(int(view_->current() + 1));
    }
    of_->setText(count ? QStringLiteral(" de %1 ").arg(count) : QStringLiteral(" de ... "));
    // Only while there is work left to stop.
    stop_->setEnabled(!pages_.done() && !stopped_);
    if (pages_.done())
      status_->setText(QString());
    else if (!count)
      status_->setText(QStringLiteral("Contando las páginas..."));
    else if (stopped_)
      status_->setText(QStringLiteral("Detenido: %1 de %2 páginas preparadas").arg(ready).arg(count));
    else
      status_->setText(QStringLiteral("Preparando las páginas: %1 de %2").arg(ready).arg(count));
  }

  Pages& pages_;
  Eject eject_;
  PageView* view_;
  QSpinBox* page_;
  QLabel* of_;
  QLabel* status_;
  QAction* stop_;
  QTimer work_;
  bool stopped_ = false;
};

}  // namespace

void preview(Pages& pages, QWidget* parent, Eject eject) {
  // The timer belongs to the dialog, so closing the window also ends the making of pages. The
  // source must outlive this call, since dialog and view hold only references to it.
  PreviewDialog dialog(pages, eject, parent);
  dialog.exec();
  if (dialog.failure) std::rethrow_exception(dialog.failure);
}

}  // namespace report
