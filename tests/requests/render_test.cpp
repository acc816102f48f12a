// The order-request windows rendered to pictures for review, with the checks a
// careful desktop window passes: it fits a 1024x768 screen and each label
// stands beside its field.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "requests/consopedido.h"
#include "requests/formdetped.h"
#include "requests/ordenped.h"
#include "requests/request_reports.h"
#include "requests_support.h"

using reqtest::child;
using reqtest::settle;
using xbase::Value;
using stationtest::expectLabelsBesideFields;

namespace {

void review(QWidget& w, const QString& name) {
  if (!w.isVisible()) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  }
  settle();
  EXPECT_LE(w.frameGeometry().width(), 1024) << name.toStdString();
  EXPECT_LE(w.frameGeometry().height(), 740) << name.toStdString();
  expectLabelsBesideFields(w);
  EXPECT_TRUE(forms::renderToPng(w, QString::fromStdString((reqtest::shotsFolder() / (name.toStdString() + ".png")).string())));
}

TEST(RequestPictures, OrderRequestWindows) {
  reqtest::Station st;
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 7), QTime(10, 24, 5)));
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  {
    requests::OrderRequestWindow w(st.session);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    review(w, "ordenped_vacia");
    runner.expect("cargafac", [](QDialog& d) {
      review(d, "cargafac2");
      child<QAbstractButton>(d, "cmdAceptar")->click();
      settle();
    });
    reqtest::enterText(child<QWidget>(w, "txtFactura"), "1005");
    reqtest::enterText(child<QWidget>(w, "txtObserva"), "ENTREGAR ANTES DEL VIERNES");
    reqtest::activate(w);
    reqtest::enterText(child<QWidget>(w, "txtEntregara"), "ALMACEN DE MADERAS");
    review(w, "ordenped");
  }
  {
    requests::QuantityDialog d("003-000002", "REGLA DE PINO 1X4X12'", 80);
    review(d, "entregar2");
  }
  st.append(st.central, "OPEDIDOS",
            {{{"NOPED", Value("00000007")}, {"FACTURA", Value("00001005")}, {"DEPTO", Value(2)},
              {"FECHAOP", Value(xbase::Date::fromYmd(2010, 5, 6))}, {"FECHA", Value(xbase::Date::fromYmd(2010, 5, 4))},
              {"NUMCLI", Value(1005)}, {"NOMBRE", Value("MATERIALES GÜEMES, S.A.")},
              {"DIRECCION", Value("VÍA TRANSÍSTMICA, PLAZA CONQUISTADOR, LOCAL 7")},
              {"ENTREGARA", Value("ALMACEN DE MADERAS")}, {"OBSERVA", Value("ENTREGAR ANTES DEL VIERNES")},
              {"NUM_EMP", Value(1)}}});
  st.append(st.central, "DOPEDIDOS",
            {{{"NOPED", Value("00000007")}, {"FACTURA", Value("00001005")}, {"LINEA", Value(1)},
              {"CODIGO", Value("003-000001")}, {"DESPROD", Value("PLYWOOD 3/4\" 4X8")}, {"CANTIDAD", Value(25)},
              {"UNIDAD", Value("HOJA")}},
             {{"NOPED", Value("00000007")}, {"FACTURA", Value("00001005")}, {"LINEA", Value(2)},
              {"CODIGO", Value("003-000003")}, {"DESPROD", Value("CAOBA CEPILLADA 2X6X10'")},
              {"CANTIDAD", Value(150)}, {"UNIDAD", Value("PIE")}}});
  {
    st.session.tables.open(st.central, "OPEDIDOS");
    st.session.tables.open(st.central, "DOPEDIDOS");
    st.session.tables.open(st.central, "DEPTOS");
    requests::RequestQuery q(st.session);
    q.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&q));
    reqtest::enterText(child<QWidget>(q, "txtFactura"), "1005");
    review(q, "consopedido");
  }
}

TEST(RequestPictures, ManagementAndReportWindows) {
  reqtest::Station st;
  forms::ClockScope clock(QDateTime(QDate(2010, 5, 20), QTime(10, 24, 5)));
  forms::ScriptedPrompter prompter;
  const char* clients[] = {"MATERIALES GÜEMES, S.A.", "CONSTRUCTORA DEL PACÍFICO", "FERRETERÍA EL MARTILLO"};
  for (int i = 0; i < 3; ++i) {
    const std::string no = "0000001" + std::to_string(i);
    st.append(st.central, "OPEDIDOS",
              {{{"NOPED", Value(no)}, {"FACTURA", Value("0000100" + std::to_string(i + 5))}, {"DEPTO", Value(2)},
                {"FECHAOP", Value(xbase::Date::fromYmd(2010, 5, 10 + i))},
                {"FECHA", Value(xbase::Date::fromYmd(2010, 5, 8 + i))}, {"NOMBRE", Value(clients[i])},
                {"OBSERVA", Value("ENTREGAR ANTES DEL VIERNES")}, {"ESTATUS", Value("P")}, {"NUM_EMP", Value(1)},
                {"OBSESTAT", Value("SE PIDIÓ AL PROVEEDOR LA MADERA QUE FALTA")}}});
    st.append(st.central, "DOPEDIDOS",
              {{{"NOPED", Value(no)}, {"LINEA", Value(1)}, {"CODIGO", Value("003-000001")}, {"NUM_EMP", Value(1)},
                {"DESPROD", Value("PLYWOOD 3/4\" 4X8")}, {"CANTIDAD", Value(25)}, {"UNIDAD", Value("HOJA")},
                {"SOLICITADO", Value("S")}, {"NOMPROV", Value("MADERERA LA MONTAÑA")},
                {"FECHSOL", Value(xbase::Date::fromYmd(2010, 5, 14))}},
               {{"NOPED", Value(no)}, {"LINEA", Value(2)}, {"CODIGO", Value("003-000003")}, {"NUM_EMP", Value(1)},
                {"DESPROD", Value("CAOBA CEPILLADA 2X6X10'")}, {"CANTIDAD", Value(150)}, {"UNIDAD", Value("PIE")},
                {"SOLICITADO", Value("N")}}});
  }
  {
    requests::RequestManagement w(st.session);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    child<forms::Picker>(w, "cboDepto")->setCurrentIndex(1);
    child<forms::DateBox>(w, "txtDesde")->setDate(xbase::Date::fromYmd(2010, 5, 1));
    child<QAbstractButton>(w, "cmdBuscar")->click();
    settle();
    review(w, "formdetped");
  }
  {
    requests::RequestReportMenu m;
    review(m, "formopcoped");
  }
  {
    requests::RequestReport r(st.session, requests::RequestReport::Kind::AllDepartments);
    review(r, "formopedidom");
  }
  {
    requests::RequestReport r(st.session, requests::RequestReport::Kind::OneDepartment);
    review(r, "formopeddep");
  }
}

}  // namespace
