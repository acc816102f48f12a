#pragma once
// Shared by the tests of the pending-material windows: the application object,
// script failures as test failures, an empty installation with a started
// session, pending orders and their lines written as another station would.
#include <QDateTime>
#include <QString>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "reports/pending_common.h"
#include "shell/session.h"
#include "support/report_recorder.h"
#include "support/station_support.h"
#include "xbase/value.h"

class QAbstractButton;
class QWidget;
namespace forms {
class Grid;
}

namespace pendingtest {

struct Order {
  std::string factura;
  xbase::Date fecha;
  double numcli = 1;
  std::string nombre = "CLIENTE", direccion = "CALLE 1";
};

struct Line {
  std::string factura;
  int linea = 1;
  std::string codigo, desprod;
  double cantidad = 0, entregado = 0, porentrega = 0, factor = 1;
  std::string unidad = "CAJA", unimin = "UN";
};

// A new installation in a temporary folder and a session started on it.
class Station : public stationtest::Station {
 public:
  Station() : stationtest::Station("pending", stationtest::Contents::Empty) {}

  void add(const Order& o);
  void add(const Line& l);
  // A delivery of the pending order (only its number matters here).
  void addDelivery(const std::string& numfac, double nument);
};

// A day of March 2010.
xbase::Date march(int day);

// Today in the windows' tests: 31/03/2010.
inline const QDateTime kNow(QDate(2010, 3, 31), QTime(10, 0, 0));

// The messages both windows give.
inline const QString kNone = QStringLiteral("NO SE ENCONTRARON REGISTROS PARA EL FILTRO ESTABLECIDO");
inline const QString kInconsistency = QStringLiteral("INCONSISTENCIA: NO SE ENCONTRO NINGUN REGISTRO");
inline const QString kAccented = QStringLiteral("ATENCIÓN");
inline const QString kPreview = QStringLiteral("¿DESEA UNA VISTAR PRELIMINAR?");

// The text of every cell of a grid's column, top to bottom.
std::vector<std::string> column(const forms::Grid& g, const std::string& field);
// Sets a window's period to those days of March.
template <class W>
void setPeriod(W& w, int from, int to) {
  w.fromBox()->setDate(march(from));
  w.toBox()->setDate(march(to));
}

// Each grid row as the given cells, trimmed and joined by "|", top to bottom.
std::vector<std::string> rowsOf(const forms::Grid& g, std::initializer_list<const char*> fields);
// Runs posted events and zero timers a few times over.
void settle();
// Clicks the button and lets the leave handlers it waits for run.
void press(QAbstractButton* b);
using stationtest::showActive;
// Double-clicks a cell as the mouse does; row -1 is below the last row.
void doubleClick(forms::Grid& g, int row, const std::string& field);
void pressInto(QWidget* w);
using stationtest::picturePath;

}  // namespace pendingtest
