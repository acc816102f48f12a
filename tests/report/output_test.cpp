// Painting: the PDF holds what the page model placed; the page eject; the
// preview window shows every page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QToolBar>
#include <QPrintDialog>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QSpinBox>
#include <QPrinter>
#include <QTimer>

#include "report/output.h"
#include "report/report_support.h"
#include "xbase/error.h"

namespace report {
namespace {

using xbase::Date;

Layout deliveriesLayout() {
  return Layout::parse(R"L(layout entregas
page size=letter orientation=landscape
font default size=9
font head size=12 bold
group chofer expr="nomconduc"
band pageheader height=16
  field at=0,0 size=150,6 font=head expr="empresa_"
  field at=0,7 size=150,5 expr="'Del ' + DTOC(vr_desde) + ' al ' + DTOC(vr_hasta) + ' - ' + vp_nomgarita"
  line from=0,14 to=259.4,14 pen=0.4
end
band groupheader group=chofer height=7
  field at=0,1 size=150,6 font=head expr="nomconduc"
end
band detail height=5
  field at=0,0 size=20,5 expr="nument" align=right
  field at=25,0 size=80,5 expr="nomcli"
  field at=110,0 size=25,5 expr="fecha"
end
band groupfooter group=chofer height=7
  box at=0,0.5 size=60,5.5
  text at=2,1 size=30,5 value="Entregas:"
  field at=30,1 size=20,5 total=count align=right
end
band pagefooter height=6
  field at=0,0 size=100,5 expr="'Impreso por ' + usuario"
  field at=180,0 size=79.4,5 align=right expr="'Página ' + LTRIM(STR(_PAGENO)) + ' de ' + LTRIM(STR(_PAGECOUNT))"
end
)L",
                       "entregas.lay");
}

Document deliveries() {
  Layout layout = deliveriesLayout();
  MemorySource src("curenttod", {"nument", "nomconduc", "nomcli", "fecha"});
  for (int i = 1; i <= 90; ++i)
    src.add({i, i <= 35 ? "JUAN PÉREZ" : "MARÍA GÓMEZ", "CLIENTE " + std::to_string(i), Date::fromYmd(2010, 3, 1 + i % 28)});
  RunInput in;
  in.header = {{"vr_desde", Date::fromYmd(2010, 3, 1)}, {"vr_hasta", Date::fromYmd(2010, 3, 31)},
               {"vp_nomgarita", "GARITA1 (Almacén)"}};
  in.globals = {{"empresa_", "DISTRIBUIDORA LA ESPERANZA"}, {"usuario", "JPEREZ"}};
  return run(layout, src, in);
}

int pdfPages(const std::string& pdf) {
  std::string info = test::capture("pdfinfo '" + pdf + "'");
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

TEST(ReportPdf, HoldsHeaderVariablesGlobalsAndRows) {
  test::ensureApp();
  Document doc = deliveries();
  ASSERT_EQ(doc.pages.size(), 3u);
  auto dir = test::scratchDir("pdf");
  std::string pdf = (dir / "entregas.pdf").string();
  writePdf(doc, QString::fromStdString(pdf));
  EXPECT_EQ(pdfPages(pdf), 3);
  std::string text = test::capture("pdftotext -layout '" + pdf + "' -");
  for (const char* want : {"DISTRIBUIDORA LA ESPERANZA", "Del 01/03/2010 al 31/03/2010 - GARITA1 (Almacén)",
                           "Impreso por JPEREZ", "JUAN PÉREZ", "MARÍA GÓMEZ", "CLIENTE 1 ", "CLIENTE 90",
                           "02/03/2010", "Entregas:", "Página 1 de 3", "Página 3 de 3"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  // One page to look at.
  test::capture("pdftoppm -png -r 110 -f 1 -l 1 '" + pdf + "' '" + (dir / "entregas").string() + "'");
  EXPECT_TRUE(std::filesystem::exists(dir / "entregas-1.png"));
}

TEST(ReportPdf, UnwritableFileIsAnError) {
  test::ensureApp();
  Document doc = deliveries();
  EXPECT_THROW(writePdf(doc, "/nonexistent/dir/x.pdf"), xbase::Error);
}

TEST(ReportPrint, EjectBeforeFeedsOneBlankPageFirst) {
  test::ensureApp();
  Document doc = deliveries();
  auto dir = test::scratchDir("eject");
  for (auto [eject, pages] : {std::pair{Eject::None, 3}, {Eject::Before, 4}}) {
    std::string pdf = (dir / (eject == Eject::None ? "none.pdf" : "before.pdf")).string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    print(doc, printer, eject);
    EXPECT_EQ(pdfPages(pdf), pages);
    std::string first = test::capture("pdftotext -f 1 -l 1 '" + pdf + "' -");
    EXPECT_EQ(first.find("DISTRIBUIDORA") == std::string::npos, eject == Eject::Before) << first;
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  }
}

TEST(ReportPreview, ShowsEveryPage) {
  test::ensureApp();
  Document doc = deliveries();
  int shown = -1;
  bool seen = false, whole = true;
  QString zoom, of;
  QSize size;
  QTimer poll;
  int waited = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    waited += 10;
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->objectName() == "reportPreview" && w->isVisible()) {
      auto* view = w->findChild<QAbstractScrollArea*>("pageView");
      auto* number = w->findChild<QSpinBox*>("pageNumber");
      if (view && number) {
        seen = true;
        shown = number->maximum();
        of = w->findChild<QLabel*>("pageCount")->text();
        zoom = view->property("zoomMode").toString();
        size = w->frameGeometry().size();
        for (QToolBar* bar : w->findChildren<QToolBar*>())
          for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->isVisible()) {
              QWidget* b = bar->widgetForAction(a);
              whole &= b && b->isVisible() && bar->rect().contains(b->geometry());
            }
        QDir().mkpath(VORENTIA_BINARY_DIR "/shots");
        EXPECT_TRUE(w->grab().save(VORENTIA_BINARY_DIR "/shots/preview.png"));
        static_cast<QDialog*>(w)->reject();
      }
    }
    if (waited > 5000 && w) {
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    }
  });
  poll.start(10);
  preview(doc);
  poll.stop();
  EXPECT_TRUE(seen);
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(of.trimmed(), "de 3");
  EXPECT_EQ(zoom, "fitWidth");
  EXPECT_EQ(size, QGuiApplication::primaryScreen()->availableGeometry().size()) << "maximised";
  EXPECT_TRUE(whole) << "a tool of the toolbar behind its overflow";
}

TEST(ReportPrint, CancelledPrintDialogPrintsNothing) {
  test::ensureApp();
  Document doc = deliveries();
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      seen = qobject_cast<QPrintDialog*>(d) != nullptr;
      d->reject();
    }
  });
  poll.start(10);
  EXPECT_FALSE(printWithDialog(doc, nullptr, Eject::None));
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace report
