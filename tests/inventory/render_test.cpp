// Every inventory window rendered to a picture for review, with the checks a
// careful desktop window passes: it fits a 1024x768 screen and each label
// stands beside its field.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "inventory/creaprod.h"
#include "inventory/entry_page.h"
#include "inventory/moviprod.h"
#include "forms/clock.h"
#include "forms/grid.h"
#include "inventory_support.h"
#include "support/report_recorder.h"

using invtest::settle;
using inventory::Creaprod;
using stationtest::expectLabelsBesideFields;

namespace {

void review(QWidget& w, const QString& name) {
  settle();
  // Maximised windows take the screen: what matters is that they fit one of 1024x768.
  const bool maximised = w.windowState() & Qt::WindowMaximized;
  const QSize size = maximised ? w.minimumSizeHint() : w.frameGeometry().size();
  EXPECT_LE(size.width(), 1024) << name.toStdString();
  EXPECT_LE(size.height(), 740) << name.toStdString();
  expectLabelsBesideFields(w);
  EXPECT_TRUE(forms::renderToPng(w, invtest::picturePath(name)));
}

TEST(Pictures, Creaprod) {
  invtest::Station st;
  forms::ScriptedPrompter noMessages;  // but the preview questions
  forms::ScriptedRunner noDialogs;
  Creaprod w(st.session);
  w.resize(1000, 700);
  w.show();
  invtest::activate(w);
  review(w, "creaprod_productos");

  auto* products = static_cast<inventory::EntryPage*>(w.page(Creaprod::Products));
  products->newButton()->activate();
  settle();
  invtest::enterText(invtest::child<QWidget>(*products, "txtDescrip"), "TUBO PVC 3/4\"");
  auto* names = invtest::child<forms::Picker>(*products, "cboCategoria");
  names->setCurrentIndex(names->findText("PLOMERÍA"));
  invtest::tab(names);
  review(w, "creaprod_nuevo");
  products->undoButton()->activate();

  w.showPage(Creaprod::Categories);
  auto* categories = static_cast<inventory::EntryPage*>(w.page(Creaprod::Categories));
  categories->changeButton()->activate();
  review(w, "creaprod_clasificacion");
  categories->undoButton()->activate();
  categories->findButton()->activate();
  review(w, "creaprod_clasificacion_buscar");
  categories->cancelButton()->activate();
  settle();

  w.showPage(Creaprod::Movements);
  QWidget* movements = w.page(Creaprod::Movements);
  invtest::enterText(invtest::child<QWidget>(*movements, "txtCodigo"), "002-000001");
  invtest::tab(invtest::child<QWidget>(*movements, "txtFecha"));
  invtest::enterText(invtest::child<QWidget>(*movements, "txtCantidad"), "150");
  invtest::enterText(invtest::child<QWidget>(*movements, "txtNumpro"), "2");
  invtest::enterText(invtest::child<QWidget>(*movements, "txtDocumento"), "F-3321");
  invtest::typeOver(invtest::child<QWidget>(*movements, "txtExplica"), "COMPRA DE VARILLA");
  review(w, "creaprod_movimiento");

  w.showPage(Creaprod::Reports);
  review(w, "creaprod_reportes");
  // The product reports as they print, written to PDF for review of their layouts.
  stationtest::ReportRecorder pdf{stationtest::ReportRecorder::Pdf::Shots};
  for (int i = 0; i < 3; ++i) noMessages.expectQuestion("DESEA UNA VISTA PRELIMINAR", forms::Answer::Yes);
  for (const char* b : {"cmdExistencia", "cmdPrecios", "cmdCategorias"}) {
    forms::activate(invtest::child<QAbstractButton>(*w.page(Creaprod::Reports), b));
    settle();
  }
  w.finish();
}

TEST(Pictures, Moviprod) {
  forms::ClockScope clock(QDateTime(QDate::currentDate(), QTime(10, 0, 0)));
  invtest::Station st;
  forms::ScriptedPrompter noMessages;  // but the preview questions
  forms::ScriptedRunner noDialogs;
  inventory::Moviprod w(st.session);
  w.show();
  invtest::activate(w);
  invtest::enterText(w.from(), QDate::currentDate().addDays(-30).toString("ddMMyyyy"));
  forms::activate(w.acceptButton());
  review(w, "moviprod");
  // The report as it prints, written to PDF for review of its layout.
  stationtest::ReportRecorder pdf{stationtest::ReportRecorder::Pdf::Shots};
  noMessages.expectQuestion("DESEA UNA VISTA PRELIMINAR", forms::Answer::Yes);
  forms::activate(w.printButton());
  settle();
  w.finish();
}

}  // namespace
