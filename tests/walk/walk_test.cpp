// Main paths of the fleet, the shipping schedule and the order requests walked
// to their end on a demo installation exactly as the installation maker writes
// it: nothing is added by the test, every row comes from the demo or the windows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "common/report_print.h"
#include "fleet/trip_windows.h"
#include "inventory/moviprod.h"
#include "reports/consvta.h"
#include "reports/deliveries.h"
#include "reports/pending_invoice.h"
#include "reports/pending_product.h"
#include "reports/ventas999.h"
#include "requests/request_reports.h"
#include "shipping/report_windows.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "qt_test_environment.h"
#include "requests/formdetped.h"
#include "shipping/list_window.h"
#include "shipping/schedule_windows.h"
#include "support/report_recorder.h"
#include "support/station_support.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using stationtest::child;
using stationtest::settle;
using xbase::Value;

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

const QString kConfirmed = QStringLiteral("CONFIRMACION");

struct Demo : stationtest::Station {
  Demo() : stationtest::Station("walk") {}
  // Every row of a table, in natural order, texts trimmed.
  std::vector<std::map<std::string, Value>> all(const std::filesystem::path& folder, const char* table) {
    return rows(folder, table);
  }
};

using stationtest::clickRow;
using stationtest::showActive;

QStringList column(const forms::Grid* g, const std::string& field) {
  QStringList out;
  for (int r = 0; r < g->model()->rowCount(); ++r) out << g->cellText(r, field);
  return out;
}

}  // namespace

// The demo's vehicle out on today's delivery comes back; another goes out.
TEST(DemoWalk, ATripOutComesBackAndAnotherVehicleLeaves) {
  Demo st;
  forms::ScriptedPrompter p;
  {
    fleet::ReturnWindow w(st.session.tables);
    ASSERT_TRUE(showActive(w));
    ASSERT_EQ(w.list()->model()->rowCount(), 1);
    clickRow(*w.list(), 0);
    EXPECT_EQ(w.chosen(), 2);
    w.odometer()->setValue(98275);
    p.expectQuestion(QStringLiteral("¿DESEA GRABAR EL REGRESO DEL VEHICULO?..."), forms::Answer::Yes)
        .expectNotice(QStringLiteral("EL REGRESO DEL VEHICULO FUE REGISTRADO CORRECTAMENTE"), kConfirmed)
        .expectError(QStringLiteral("EN ESTOS MOMENTOS NO HAY NINGUN CARRO PENDIENTE DE REGRESO"));
    w.saveButton()->click();
    settle();
    EXPECT_TRUE(p.done());
  }
  auto trips = st.all(st.data, "MOVCARRO");
  ASSERT_EQ(trips.size(), 2u);
  EXPECT_NE(trips[1].at("H_REG").str(), "");
  EXPECT_EQ(trips[1].at("K_REG").num(), 98275);
  {
    fleet::DepartureWindow w(st.session.tables);
    ASSERT_TRUE(showActive(w));
    // Every vehicle but the placeholder is in, the one just back among them.
    ASSERT_EQ(w.list()->model()->rowCount(), 3);
    clickRow(*w.list(), 0);
    EXPECT_GT(w.chosen(), 1);
    w.odometer()->setValue(45200);
    w.driver()->setCurrentIndex(w.driver()->findText(QStringLiteral("JESÚS OLMEDO")));
    w.count()->setValue(1);
    w.detail()->setText(QStringLiteral("00001003"));
    p.expectQuestion(QStringLiteral("¿DESEA GRABAR LA SALIDA DEL VEHICULO?..."), forms::Answer::Yes)
        .expectNotice(QStringLiteral("LA SALIDA DE ESTE VEHICULO FUE GRABADA SATISFACTORIAMENTE"), kConfirmed);
    w.saveButton()->click();
    settle();
    EXPECT_TRUE(p.done());
  }
  trips = st.all(st.data, "MOVCARRO");
  ASSERT_EQ(trips.size(), 3u);
  EXPECT_EQ(trips[2].at("NSALREG").num(), 3);
  EXPECT_EQ(trips[2].at("DETENT").str(), "00001003");
  EXPECT_EQ(trips[2].at("H_REG").str(), "");
}

// The order marked to be shipped goes on today's schedule; the list shows it
// beside the demo's entry, which is marked sent and then complete.
TEST(DemoWalk, AnOrderIsScheduledAndTheDaysEntriesAreMarkedSentAndComplete) {
  Demo st;
  forms::ScriptedPrompter p;
  {
    shipping::ScheduleWindow w(st.session);
    ASSERT_TRUE(showActive(w));
    w.invoice()->setFocus();
    settle();
    QTest::keyClicks(w.invoice(), "O201");
    QTest::keyClick(w.invoice(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(w.clientName()->text(), "INVERSIONES AÑASCO Y CÍA.") << "the order's client";
    w.driver()->setCurrentIndex(w.driver()->findText(QStringLiteral("LUIS ALBERTO MUÑOZ")));
    w.sent()->setCurrentIndex(w.sent()->findText("N"));
    p.expectQuestion(QStringLiteral("¿DESEA GRABAR LA SALIDA DE DOCUMENTOS DE ENVIO?..."), forms::Answer::Yes)
        .expectNotice(QStringLiteral("LA FACTURA FUE REGISTRADA SATISFACTORIAMENTE"), kConfirmed);
    w.saveButton()->click();
    settle();
    EXPECT_TRUE(p.done());
  }
  shipping::ShippingList w(st.session.tables);
  ASSERT_TRUE(showActive(w));
  w.allDrivers()->setChecked(true);
  w.searchButton()->activate();
  settle();
  QStringList listed = column(w.list(), "numfac");
  listed.sort();
  ASSERT_EQ(listed, (QStringList{"00001003", "O0000201"}));
  clickRow(*w.list(), int(column(w.list(), "numfac").indexOf("00001003")));
  p.expectQuestion(QStringLiteral("¿DESEA GRABAR EL ENVIO DE LA FACTURA DE ENVIO?..."), forms::Answer::Yes)
      .expectNotice(QStringLiteral("EL REGISTRO FUE GRABADO SATISFACTORIAMENTE"), kConfirmed);
  w.sentButton()->activate();
  settle();
  EXPECT_TRUE(p.done());
  EXPECT_EQ(column(w.list(), "numfac"), QStringList{"O0000201"}) << "searched again: the sent one is gone";

  w.kind()->setCurrentIndex(w.kind()->findText("ENVIADAS"));
  w.searchButton()->activate();
  settle();
  ASSERT_EQ(column(w.list(), "numfac"), QStringList{"00001003"});
  clickRow(*w.list(), 0);
  p.expectQuestion(QStringLiteral("¿DESEA MARCAR ESTA FACTURA COMO ENVIADA COMPLETAMENTE?..."), forms::Answer::Yes)
      .expectNotice(QStringLiteral("LA FACTURA FUE MARCADA SATISFACTORIAMENTE"), kConfirmed);
  w.completeButton()->activate();
  settle();
  EXPECT_TRUE(p.done());
  for (const auto& e : st.all(st.data, "FACENVIO")) {
    SCOPED_TRACE(e.at("NUMFAC").str());
    const bool demo = e.at("NUMFAC").str() == "00001003";
    EXPECT_EQ(e.at("ENVIADA").str(), demo ? "S" : "N");
    EXPECT_EQ(e.at("COMPLETA").str(), demo ? "S" : "N");
  }
}

// The demo's order request of today is found by the window's opening filter;
// a line is marked as asked of a supplier and the request finished.
TEST(DemoWalk, TheDaysOrderRequestIsFollowedUpAndFinished) {
  Demo st;
  forms::ScriptedPrompter p;
  requests::RequestManagement w(st.session);
  ASSERT_TRUE(showActive(w));
  child<QAbstractButton>(w, "cmdBuscar")->click();
  settle();
  auto* upper = child<forms::Grid>(w, "grdMaestro");
  auto* lower = child<forms::Grid>(w, "grdDetalle");
  ASSERT_EQ(column(upper, "NOPED"), QStringList{"00000001"});
  ASSERT_EQ(lower->model()->rowCount(), 3);

  child<forms::Picker>(w, "cboSolicitado")->setCurrentIndex(1);  // SI
  stationtest::typeOver(child<forms::TextBox>(w, "txtProveedor"), QStringLiteral("maderera la montaña"));
  p.expectQuestion(requests::kSaveChanges, forms::Answer::Yes).expectNotice(requests::kSaved, kConfirmed);
  forms::activate(child<QAbstractButton>(w, "cmdGuardarLinea"));
  settle();
  EXPECT_TRUE(p.done());

  child<forms::Picker>(w, "cboCambiarEstatus")->setCurrentIndex(1);  // (T) TERMINADA
  child<QPlainTextEdit>(w, "edtObsestat")->setPlainText(QStringLiteral("PEDIDO A PROVEEDOR"));
  p.expectQuestion(requests::kSaveChanges, forms::Answer::Yes)
      .expectPlain(requests::kNothingFound)
      .expectNotice(requests::kSaved, kConfirmed);
  forms::activate(child<QAbstractButton>(w, "cmdGuardarPedido"));
  settle();
  EXPECT_TRUE(p.done());

  const auto heads = st.all(st.central, "OPEDIDOS");
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].at("ESTATUS").str(), "T");
  EXPECT_FALSE(heads[0].at("FTERMPED").date().empty());
  const auto lines = st.all(st.central, "DOPEDIDOS");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].at("SOLICITADO").str(), "S");
  EXPECT_EQ(lines[0].at("NOMPROV").str(), "MADERERA LA MONTAÑA");
  EXPECT_EQ(lines[1].at("SOLICITADO").str(), "N");
}

// Every report window, left as it opens (today's period, its first choices),
// finds rows of the demo and lays them out.
TEST(DemoWalk, EveryReportFindsRowsInThePeriodItOpensOn) {
  Demo st;
  st.session.usuario = "ADMIN";
  struct Case {
    const char* layout;
    std::function<void(shell::Session&, forms::ScriptedPrompter&)> run;
  };
  auto preview = [](forms::ScriptedPrompter& p) { p.expectQuestion(common::kAskPreview, forms::Answer::Yes); };
  const Case cases[] = {
      {"RPDIARIO",
       [&](shell::Session& s, forms::ScriptedPrompter& p) {
         reports::RpdiarioWindow w(s);
         ASSERT_TRUE(showActive(w));
         preview(p);
         w.reportButton()->click();
         settle();
       }},
      {"rptimechof",
       [&](shell::Session& s, forms::ScriptedPrompter& p) {
         shipping::TripTimes w(s);
         ASSERT_TRUE(showActive(w));
         preview(p);
         w.driverButton()->click();
         settle();
       }},
      {"rptimecar",
       [&](shell::Session& s, forms::ScriptedPrompter& p) {
         shipping::TripTimes w(s);
         ASSERT_TRUE(showActive(w));
         preview(p);
         w.vehicleButton()->click();
         settle();
       }},
      {"rpsalenvio",
       [&](shell::Session& s, forms::ScriptedPrompter& p) {
         shipping::ShippingReport w(s);
         ASSERT_TRUE(showActive(w));
         preview(p);
         w.printButton()->click();
         settle();
       }},
      {"RPVenta2",
       [&](shell::Session& s, forms::ScriptedPrompter&) {
         reports::Consvta2Window w(s);
         ASSERT_TRUE(showActive(w));
         w.acceptButton()->click();
         settle();
       }},
      {"rpopedidom",
       [&](shell::Session& s, forms::ScriptedPrompter& p) {
         requests::RequestReport w(s, requests::RequestReport::Kind::AllDepartments);
         ASSERT_TRUE(showActive(w));
         preview(p);
         child<QAbstractButton>(w, "cmdAceptar")->click();
         settle();
       }},
      {"rpopedidodep",
       [&](shell::Session& s, forms::ScriptedPrompter& p) {
         requests::RequestReport w(s, requests::RequestReport::Kind::OneDepartment);
         ASSERT_TRUE(showActive(w));
         preview(p);
         child<QAbstractButton>(w, "cmdAceptar")->click();
         settle();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    forms::ScriptedPrompter p;
    stationtest::ReportRecorder sent;
    c.run(st.session, p);
    EXPECT_TRUE(p.done());
    EXPECT_EQ(sent.layouts(), std::vector<std::string>{c.layout});
    if (!sent.printed.empty()) {
      EXPECT_GT(sent.printed[0].pages(), 0u);
    }
  }
}

// The search windows, as they open, list rows of the demo before any print.
TEST(DemoWalk, EverySearchWindowListsRowsOfThePeriodItOpensOn) {
  Demo st;
  forms::ScriptedPrompter p;  // a search that found nothing would say so in a box
  auto rows = [](forms::Grid* g) { return g->model()->rowCount(); };
  {
    reports::PendingByProductWindow w(st.session);
    ASSERT_TRUE(showActive(w));
    w.searchButton()->click();
    settle();
    EXPECT_GT(rows(w.grid()), 0) << "pending by product";
  }
  {
    reports::PendingByInvoiceWindow w(st.session);
    ASSERT_TRUE(showActive(w));
    w.searchButton()->click();
    settle();
    EXPECT_GT(rows(w.grid()), 0) << "pending by invoice";
  }
  {
    reports::Formventa999 w(st.session);
    ASSERT_TRUE(showActive(w));
    w.searchButton()->click();
    settle();
    EXPECT_GT(rows(w.invoices()), 0) << "code 999";
  }
  {
    inventory::Moviprod w(st.session);
    ASSERT_TRUE(showActive(w));
    w.acceptButton()->click();
    settle();
    EXPECT_GT(rows(w.grid()), 0) << "stock movements";
  }
  EXPECT_TRUE(p.done());
}
