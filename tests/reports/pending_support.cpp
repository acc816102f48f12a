#include "reports/pending_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "forms/application.h"
#include "forms/grid.h"
#include "qt_test_environment.h"

namespace pendingtest {
namespace {

// An exception a click or a key swallowed into the error handler fails the test.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment([] {
  forms::Application::setErrorHandler([](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      ADD_FAILURE() << "error handler: " << x.what();
    }
  });
}));

}  // namespace

void Station::add(const Order& o) {
  append("PEDIDOS", {{{"FACTURA", o.factura}, {"FECHA", o.fecha}, {"NUMCLI", o.numcli},
                      {"NOMBRE", o.nombre}, {"DIRECCION", o.direccion}, {"FECHASIS", o.fecha}}});
}

void Station::add(const Line& l) {
  char enlace[16];
  std::snprintf(enlace, sizeof enlace, "%-8s%3d", l.factura.c_str(), l.linea);
  append("DPEDIDOS", {{{"FACTURA", l.factura}, {"LINEA", l.linea}, {"CODIGO", l.codigo},
                       {"DESPROD", l.desprod}, {"CANTIDAD", l.cantidad}, {"UNIDAD", l.unidad},
                       {"ENTREGADO", l.entregado}, {"PORENTREGA", l.porentrega}, {"ENLACE", std::string(enlace)},
                       {"FACTOR", l.factor}, {"UNIMIN", l.unimin}}});
}

void Station::addDelivery(const std::string& numfac, double nument) {
  append("MENTREGA", {{{"NUMENT", nument}, {"NUMFAC", numfac}, {"FECHA", march(20)}, {"GARITA", 1}}});
}

xbase::Date march(int day) { return xbase::Date::fromYmd(2010, 3, day); }

std::vector<std::string> column(const forms::Grid& g, const std::string& field) {
  std::vector<std::string> out;
  const int rows = g.source() ? g.source()->rowCount() : 0;
  for (int r = 0; r < rows; ++r) out.push_back(g.cellText(r, field).trimmed().toStdString());
  return out;
}

std::vector<std::string> rowsOf(const forms::Grid& g, std::initializer_list<const char*> fields) {
  std::vector<std::string> out;
  const int n = g.source() ? g.source()->rowCount() : 0;
  for (int r = 0; r < n; ++r) {
    std::string row;
    for (const char* f : fields) row += (row.empty() ? "" : "|") + g.cellText(r, f).trimmed().toStdString();
    out.push_back(row);
  }
  return out;
}

void settle() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

void press(QAbstractButton* b) {
  b->click();
  settle();
}


void doubleClick(forms::Grid& g, int row, const std::string& field) {
  QPoint at;
  if (row < 0) {
    at = QPoint(4, g.viewport()->height() - 4);
  } else {
    at = g.visualRect(g.model()->index(row, g.columnOf(field))).center();
  }
  QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, at);
  settle();
}

void pressInto(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
  settle();
}

}  // namespace pendingtest
