/*
 * Fills a demo station with order 00007001 and gives the window tests what they need to work on
 * it. addOrder appends to four tables, and deliveryLine shapes the ENTREGAS rows. Order lines and
 * delivery rows meet through ENLACE, the order number followed by the line number in three
 * columns. pick answers the dialog that lists deliveries, logInAs sets the session's user, and
 * returnCounter reads back the stored return number through a table handle of its own.
 */
#include "returns_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <cstdio>

#include "forms/grid.h"
#include "forms/scripted.h"
#include "qt_test_environment.h"
#include "xbase/workspace.h"

namespace returnstest {
namespace {

// Registered during static initialisation, so it is in place before the first test; GoogleTest
// owns the object and deletes it.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

using stationtest::rtrim;

}  // namespace

const std::string kOrder = "00007001";
const xbase::Date kToday = xbase::Date::fromYmd(2010, 6, 7);

std::vector<std::pair<std::string, xbase::Value>> deliveryLine(int64_t nument, int linea, double q,
                                                        const std::string& nregreso) {
  // Indexed by the line number itself, with a blank entry at 0, so linea must lie between 1 and 3.
  const char* codes[] = {"", "001-000001", "004-000002", "003-000017"};
  char key[16];
  std::snprintf(key, sizeof key, "%s%3d", kOrder.c_str(), linea);
  return {{"FECHA", xbase::Value(kToday)}, {"FACTURA", xbase::Value(kOrder)},    {"LINEA", xbase::Value(linea)},
          {"CODIGO", xbase::Value(codes[linea])}, {"CANTIDAD", xbase::Value(q)}, {"ENLACE", xbase::Value(key)},
          {"NUMENT", xbase::Value(nument)},  {"NREGRESO", xbase::Value(nregreso)}, {"EXPLICA", xbase::Value("CONDUCTOR")}};
}

// The order, its lines and its deliveries, added as another program would.
void addOrder(Station& st) {
  st.append("PEDIDOS", {{{"FACTURA", xbase::Value(kOrder)}, {"FECHA", xbase::Value(xbase::Date::fromYmd(2010, 5, 28))},
                         {"NOMBRE", xbase::Value("FERRETERIA EL CLAVO S.A.")}, {"ENTREGARA", xbase::Value("JUAN PEREZ")},
                         {"DIRECCION", xbase::Value("COL. CENTRO, CALLE 5")}}});
  std::vector<std::vector<std::pair<std::string, xbase::Value>>> lines;
  // Delivered is what 501 and 502 add up to: 20 + 10 = 30 on the first line. The rows of 503 and
  // 504 come on top and are not counted in it. Pending is derived below, here 50 - 30 = 20.
  const struct {
    const char* desc;
    double qty, delivered;
    const char* unit;
  } l[] = {{"CEMENTO GRIS 42.5 KG", 50, 30, "BOLSA"},
           {"VARILLA CORRUGADA 3/8", 10, 10, "QUINTAL"},
           {"CAÑO PVC 1/2 PULGADA", 5, 2.5, "UNIDAD"}};
  const char* codes[] = {"001-000001", "004-000002", "003-000017"};
  for (int i = 0; i < 3; ++i) {
    char key[16];
    // Pads the line number to three columns, giving "00007001  1"; deliveryLine must build the
    // same key or its rows would not link to these.
    std::snprintf(key, sizeof key, "%s%3d", kOrder.c_str(), i + 1);
    lines.push_back({{"FACTURA", xbase::Value(kOrder)}, {"LINEA", xbase::Value(i + 1)}, {"CODIGO", xbase::Value(codes[i])},
                     {"DESPROD", xbase::Value(l[i].desc)}, {"CANTIDAD", xbase::Value(l[i].qty)}, {"UNIDAD", xbase::Value(l[i].unit)},
                     {"ENTREGADO", xbase::Value(l[i].delivered)}, {"PORENTREGA", xbase::Value(l[i].qty - l[i].delivered)},
                     {"ENLACE", xbase::Value(key)}});
  }
  st.append("DPEDIDOS", lines);
  std::vector<std::vector<std::pair<std::string, xbase::Value>>> deliveries;
  // Delivery number and GARITA: 1 for 501 and 502, 2 for 503, 0 for 504.
  for (auto [n, g] : {std::pair{501, 1}, {502, 1}, {503, 2}, {504, 0}})
    deliveries.push_back({{"NUMENT", xbase::Value(n)}, {"NUMFAC", xbase::Value(kOrder)}, {"FECHA", xbase::Value(kToday)},
                          {"HORA", xbase::Value("09:05:00")}, {"RECIBIDO", xbase::Value("JESUS OLMEDO")},
                          {"USUARIO", xbase::Value("ADMIN")}, {"GARITA", xbase::Value(g)}});
  st.append("MENTREGA", deliveries);
  st.append("ENTREGAS", {deliveryLine(501, 1, 20), deliveryLine(501, 2, 10), deliveryLine(501, 3, 2.5),
                         deliveryLine(502, 1, 10), deliveryLine(503, 2, 1), deliveryLine(504, 1, 1)});
}

// Picks the delivery with this number in transfe3, or cancels with 0.
forms::ScriptedRunner::Driver pick(int64_t nument) {
  // Captures the number by value, because the driver runs after pick has returned.
  return [nument](QDialog& d) {
    auto* grid = child<forms::Grid>(d, "grdEntregas");
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      if (grid->cellText(r, "nument").trimmed() == QString::number(nument)) grid->setCurrentRow(r);
    child<QAbstractButton>(d, nument ? "cmdSeleccionar" : "cmdCancelar")->click();
    settle();
  };
}

void logInAs(Station& st, const std::string& user) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(st.data, "USUARIOS"));
  // A plain scan, with the stored name trimmed of its padding before comparing. An unknown user
  // fails the test and leaves the session as it was.
  for (t->goTop(); !t->eof(); t->skip())
    if (rtrim(t->get("USERNAME").str()) == user) {
      st.session.usuario = user;
      st.session.coduser_ = t->get("CODUSER");
      st.session.coduser = int(t->get("CODUSER").num());
      return;
    }
  ADD_FAILURE() << "no user " << user;
}

int64_t returnCounter(Station& st) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(st.data, "NUMEROS"));
  t->goTop();
  return int64_t(t->get("NREGRESO").num());
}

}  // namespace returnstest
