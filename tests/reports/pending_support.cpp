#include "reports/pending_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <stdexcept>

#include "forms/application.h"
#include "forms/grid.h"
#include "model/install.h"
#include "qt_test_environment.h"
#include "shell/startup.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace pendingtest {
namespace fs = std::filesystem;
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

void append(const fs::path& data, const std::string& table,
            const std::vector<std::pair<std::string, xbase::Value>>& row) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(data, table));
  t->append(row);
}

}  // namespace

Station::Station() {
  std::string tmpl = (fs::temp_directory_path() / "pending-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  start = tmpl;
  model::Installation inst;
  inst.start = start;
  inst = model::withDefaults(inst);
  model::createInstallation(inst);
  data = inst.data;
  session.start = start;
  shell::readStation(session);
  shell::enterDataFolder(session);
  shell::readParamet(session);
  session.usuario = "ADMIN";
}

Station::~Station() {
  session.tables.closeAll();
  std::error_code ec;
  fs::remove_all(start, ec);
}

void Station::add(const Order& o) {
  append(data, "PEDIDOS", {{"FACTURA", o.factura}, {"FECHA", o.fecha}, {"NUMCLI", o.numcli},
                           {"NOMBRE", o.nombre}, {"DIRECCION", o.direccion}, {"FECHASIS", o.fecha}});
}

void Station::add(const Line& l) {
  char enlace[16];
  std::snprintf(enlace, sizeof enlace, "%-8s%3d", l.factura.c_str(), l.linea);
  append(data, "DPEDIDOS", {{"FACTURA", l.factura}, {"LINEA", l.linea}, {"CODIGO", l.codigo},
                            {"DESPROD", l.desprod}, {"CANTIDAD", l.cantidad}, {"UNIDAD", l.unidad},
                            {"ENTREGADO", l.entregado}, {"PORENTREGA", l.porentrega}, {"ENLACE", std::string(enlace)},
                            {"FACTOR", l.factor}, {"UNIMIN", l.unimin}});
}

void Station::addDelivery(const std::string& numfac, double nument) {
  append(data, "MENTREGA", {{"NUMENT", nument}, {"NUMFAC", numfac}, {"FECHA", march(20)}, {"GARITA", 1}});
}

xbase::Date march(int day) { return xbase::Date::fromYmd(2010, 3, day); }

std::vector<std::string> column(const forms::Grid& g, const std::string& field) {
  std::vector<std::string> out;
  const int rows = g.source() ? g.source()->rowCount() : 0;
  for (int r = 0; r < rows; ++r) out.push_back(g.cellText(r, field).trimmed().toStdString());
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
