#include "returns/transfe3.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "forms/grid.h"
#include "forms/prompter.h"
#include "common/widgets.h"
#include "returns/return_core.h"
#include "shell/session.h"
#include "xbase/table.h"

namespace returns {

Transfe3::Transfe3(shell::Session& s, const std::string& vt_nfac, QWidget* parent)
    : forms::Window(QStringLiteral("Entregas de la Factura Indicada"),
                    [] {
                      forms::WindowOptions o;
                      o.closeBox = false;
                      return o;
                    }(),
                    parent),
      rows_({"nument", "fecha", "hora", "recibido", "usuario", "clientret"}, false) {
  setObjectName(QStringLiteral("transfe3"));
  xbase::Table& mentrega = s.tables.use("MENTREGA");
  mentrega.setOrder("MENT2");
  if (mentrega.seek(xbase::Value(vt_nfac), xbase::SeekMode::Exact))
    for (; !mentrega.eof() && rtrim(mentrega.get("NUMFAC").str()) == rtrim(vt_nfac); mentrega.skip())
      rows_.append({mentrega.get("NUMENT"), mentrega.get("FECHA"), xbase::Value(rtrim(mentrega.get("HORA").str())),
                    xbase::Value(rtrim(mentrega.get("RECIBIDO").str())),
                    xbase::Value(rtrim(mentrega.get("USUARIO").str())), mentrega.get("CLIENTRET")});
  rows_.setCurrentRow(rows_.rowCount() > 0 ? 0 : -1);

  const int ch = fontMetrics().averageCharWidth();
  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("grdEntregas"));
  grid_->setColumns({{QStringLiteral("# Entrega"), "nument", ch * 14, false, false, 0},
                     {QStringLiteral("Fecha"), "fecha", ch * 16},
                     {QStringLiteral("Hora"), "hora", ch * 13},
                     {QStringLiteral("Recibido por"), "recibido", ch * 40},
                     {QStringLiteral("Usuario"), "usuario", ch * 16},
                     {QStringLiteral("Cliente Ret."), "clientret", ch * 16, false, false, 0}});
  grid_->setSource(&rows_);
  grid_->setMinimumSize(ch * 122, fontMetrics().height() * 16);

  auto* choose = common::button(this, "cmdSeleccionar", QStringLiteral("\\<Seleccionar"));
  auto* cancel = common::button(this, "cmdCancelar", QStringLiteral("\\<Cancelar"));
  grid_->setEnterButton(choose);
  forms::onClick(choose, [this] {
    const int r = rows_.currentRow();
    nument_ = r >= 0 ? int64_t(rows_.value(r, "nument").num()) : 0;
    finish(Accepted);
  });
  forms::onClick(cancel, [this] {
    nument_ = 0;
    finish(Rejected);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(choose);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  auto* v = new QVBoxLayout(this);
  v->addWidget(grid_, 1);
  v->addLayout(buttons);
  grid_->setFocus(Qt::OtherFocusReason);
}

int64_t transfe3(shell::Session& s, const std::string& vt_nfac, QWidget* parent) {
  Transfe3 picker(s, vt_nfac, parent);
  if (picker.deliveries() == 0)
    forms::prompter().error(QStringLiteral("NO SE HAN REALIZADO ENTREGAS PARA LA FACTURA INDICADA"));
  forms::dialogs().run(picker);
  s.set("v_nument", xbase::Value(picker.v_nument()));
  return picker.v_nument();
}

}  // namespace returns
