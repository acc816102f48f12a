#pragma once
// The request tests' stations: a request written as the request window
// writes it, the supervisor approval answered, and the processing window.
#include <QAbstractButton>
#include <QTest>
#include <memory>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "model/numbers.h"
#include "returns/regreso1.h"
#include "returns_support.h"
#include "shell/acceso.h"
#include "returns/return_core.h"

namespace returnstest {

using Row = std::map<std::string, xbase::Value>;

inline const QString kAskProcess = QStringLiteral("DESEA PROCESAR EL REGRESO DE MERCANCIA?");
inline const QString kProcessed =
    QStringLiteral("REGRESO GUARDADO SATISFACTORIAMENTE...AHORA PUEDE IMPRIMIR EL COMPROBANTE DE REGRESO");
inline const QString kNotApproved = QStringLiteral("EL REGRESO INDICADO NO HA SIDO APROBADO...¿DESEA APROBARLO?");
inline const QString kNoRight =
    QStringLiteral("EL USUARIO ACTUAL NO ESTA AUTORIZADO PARA APROBAR REGRESOS...¿DESEA APROBARLO?");

// A request as regreso2 writes it: 4 of line 1 and 2.5 of line 3 of delivery 501.
inline void addRequest(Station& st, const std::string& nregreso, const char* estatus, int64_t nument = 501) {
  std::vector<std::vector<std::pair<std::string, xbase::Value>>> rows;
  const struct {
    int linea;
    const char *codigo, *desprod, *unidad;
    double q, cantent;
  } lines[] = {{1, "001-000001", "CEMENTO GRIS 42.5 KG", "BOLSA", 4, 20},
               {3, "003-000017", "CAÑO PVC 1/2 PULGADA", "UNIDAD", 2.5, 2.5}};
  for (const auto& l : lines)
    rows.push_back({{"FACTURA", xbase::Value(kOrder)}, {"FECHA", xbase::Value(kToday)}, {"CODIGO", xbase::Value(l.codigo)},
                    {"DESPROD", xbase::Value(l.desprod)}, {"CANTIDAD", xbase::Value(l.q)}, {"CANTENT", xbase::Value(l.cantent)},
                    {"UNIDAD", xbase::Value(l.unidad)}, {"NOMCLI", xbase::Value("FERRETERIA EL CLAVO S.A.")},
                    {"DIRECCION", xbase::Value("COL. CENTRO, CALLE 5")}, {"USUARIO", xbase::Value("CAJERA")},
                    {"ENLACE", xbase::Value(model::linkKey(kOrder, l.linea))},
                    {"EXPLICA", xbase::Value("REG. MERC. >>DEV.POR: PEDRO LOPEZ")}, {"NUMENT", xbase::Value(nument)},
                    {"NREGRESO", xbase::Value(nregreso)}, {"OBSERVA", xbase::Value("MATERIAL DAÑADO")},
                    {"ESTATUS", xbase::Value(estatus)}, {"LINEA", xbase::Value(l.linea)}});
  st.append("ENTREGA2", rows);
}

// The supervisor approval, answered by the given user (empty: cancelled).
inline forms::ScriptedRunner::Driver supervisor(const QString& user, const QString& password) {
  return [user, password](QDialog& d) {
    auto& a = dynamic_cast<shell::AccessDialog&>(d);
    if (user.isEmpty()) {
      forms::activate(a.cmdCancelar());
      settle();
      return;
    }
    enterText(a.txtUsuario(), user);
    QTest::keyClicks(a.txtClave(), password);
    forms::activate(a.cmdAceptar());
    settle();
  };
}

struct Desk {
  returnstest::Station st;
  forms::ClockScope clock{QDateTime(QDate(2010, 6, 7), QTime(16, 20, 5))};
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  Desk() {
    returnstest::addOrder(st);
    st.session.portfact_ = (st.start / "port.prn").string();
    returnstest::logInAs(st, "ADMIN");
  }
  ~Desk() {
    EXPECT_TRUE(prompter.done()) << "a message the test expected never came";
    EXPECT_TRUE(runner.done()) << "a dialog the test expected never came";
  }
  std::vector<Row> request(const std::string& nregreso) { return st.rows("ENTREGA2", "NREGRESO", nregreso); }
  std::vector<Row> returnRows() {
    std::vector<Row> r;
    for (Row& e : st.rows("ENTREGAS", "FACTURA", kOrder))
      if (!e["NREGRESO"].str().empty()) r.push_back(e);
    return r;
  }
  std::vector<Row> lines() { return st.rows("DPEDIDOS", "FACTURA", kOrder); }
};

// regreso1 shown, its controls at hand.
struct ProcessWin {
  Desk& f;
  std::unique_ptr<returns::Regreso1> w;
  forms::TextBox *number, *order, *delivery, *devPor, *reason;
  forms::Grid* grid;
  QAbstractButton *search, *save, *print, *undo, *zero;
  explicit ProcessWin(Desk& s) : f(s) {
    w = std::make_unique<returns::Regreso1>(f.st.session);
    number = child<forms::TextBox>(*w, "txtNregreso");
    order = child<forms::TextBox>(*w, "txtFactura");
    delivery = child<forms::TextBox>(*w, "txtEntrega");
    devPor = child<forms::TextBox>(*w, "txtDevpor");
    reason = child<forms::TextBox>(*w, "txtMotivo");
    grid = child<forms::Grid>(*w, "grdDetalle");
    search = child<QAbstractButton>(*w, "cmdBuscar");
    save = child<QAbstractButton>(*w, "cmdGrabar");
    print = child<QAbstractButton>(*w, "cmdImprimir");
    undo = child<QAbstractButton>(*w, "cmdDeshacer");
    zero = child<QAbstractButton>(*w, "cmdCero");
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
  }
  void load(const QString& typed) { enterText(number, typed); }
  bool loaded() const { return grid->model()->rowCount() > 0 && !number->isEnabled(); }
  void processYes() {
    f.prompter.expectQuestion(kAskProcess, forms::Answer::Yes);
    f.prompter.expectNotice(kProcessed, QStringLiteral("LISTO"));
    save->click();
    settle();
  }
};


}  // namespace returnstest
