#include "shell/datatype.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "forms/controls.h"
#include "forms/fields.h"
#include "shell/session.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/workspace.h"

namespace shell {
namespace {

std::string upperTrimmed(const QString& s) { return s.trimmed().toUpper().toStdString(); }

}  // namespace

char typeCode(const xbase::Value& v) {
  switch (v.type()) {
    case xbase::Type::Character: return 'C';
    case xbase::Type::Numeric: return 'N';
    case xbase::Type::Date: return 'D';
    case xbase::Type::DateTime: return 'T';
    case xbase::Type::Logical: return 'L';
    case xbase::Type::Null: break;
  }
  return 'U';
}

char typeCode(const xbase::Field& f) {
  switch (f.type) {
    case 'C': case 'V': case 'Q': return 'C';
    case 'N': case 'F': case 'I': case 'Y': case 'B': return 'N';
    case 'D': return 'D';
    case 'T': return 'T';
    case 'L': return 'L';
    case 'M': case 'G': case 'W': return 'M';
    default: return 'U';
  }
}

FormDataType::FormDataType(xbase::Workspace& tables, std::string datapath, const xbase::EvalContext& vars,
                           std::string selected, QWidget* parent)
    : forms::Window(QStringLiteral("VALIDADOR DE TIPOS DE DATOS"),
                    forms::WindowOptions{true, forms::WindowOptions::Placement::Centred, true, true, false, false},
                    parent),
      tables_(tables),
      datapath_(std::move(datapath)),
      vars_(vars),
      selected_(std::move(selected)) {
  setObjectName(QStringLiteral("formdatatype"));
  auto box = [this](const char* name, int limit) {
    auto* b = new forms::TextBox(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setLimit(limit);
    b->setMinimumWidth(b->fontMetrics().averageCharWidth() * (limit + 4));
    return b;
  };
  variable_ = box("txtVariable", 20);
  campo_ = box("txtCampo", 20);
  tabla_ = box("txtTabla", 20);
  tipoVariable_ = box("txtTipoVariable", 8);
  tipoCampo_ = box("txtTipoCampo", 8);
  for (forms::TextBox* t : {tipoVariable_, tipoCampo_}) {
    t->setReadOnly(true);
    t->setFocusPolicy(Qt::NoFocus);
    t->setAlignment(Qt::AlignCenter);
    t->setFixedWidth(t->fontMetrics().averageCharWidth() * 10 + 8);
  }

  auto* heading = new QLabel(QStringLiteral("Indique los siguientes datos"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  auto* tipo = new QLabel(QStringLiteral("Tipo"), this);
  tipo->setAlignment(Qt::AlignCenter);
  grid->addWidget(tipo, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Variable"), this), 1, 0);
  grid->addWidget(variable_, 1, 1);
  grid->addWidget(tipoVariable_, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Campo"), this), 2, 0);
  grid->addWidget(campo_, 2, 1);
  grid->addWidget(tipoCampo_, 2, 2);
  grid->addWidget(new QLabel(QStringLiteral("Tabla"), this), 3, 0);
  grid->addWidget(tabla_, 3, 1);

  auto* validate = new forms::Button(QStringLiteral("\\<Validar"), QString(), this);
  validate->setObjectName(QStringLiteral("cmdValidar"));
  auto* quit = new forms::Button(QStringLiteral("\\<Salir"), QString(), this);
  quit->setObjectName(QStringLiteral("cmdSalir"));
  for (forms::Button* b : {validate, quit}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 12);
  }
  validate->onClick([this] { validar(); });
  quit->onClick([this] { finish(Accepted); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(validate);
  buttons->addWidget(quit);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(12);
  layout->addWidget(heading);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setFixedSize(sizeHint());
  variable_->setFocus(Qt::OtherFocusReason);
}

void FormDataType::validar() {
  tables_.setDefaultFolder(datapath_);
  if (!selected_.empty() && tables_.isOpen(selected_)) tables_.close(selected_);
  selected_.clear();
  const std::string tableName = upperTrimmed(tabla_->text());
  if (tableName.empty()) throw xbase::Error(xbase::kFileNotFound, "No table is named in \"Tabla\".");
  xbase::Table& table = tables_.use(tableName);
  selected_ = table.alias();

  char fieldType = 'U';
  if (const std::string field = upperTrimmed(campo_->text()); !field.empty()) {
    const int i = table.fieldIndex(field);
    if (i < 0)
      throw xbase::Error(xbase::kFieldNotFound,
                         "Field '" + field + "' is not found in " + table.path().filename().string() + ".");
    fieldType = typeCode(table.fields()[size_t(i)]);
  }
  char variableType = 'U';
  if (const std::string name = upperTrimmed(variable_->text()); !name.empty()) {
    xbase::Value v;
    if (!vars_.variable(name, v)) throw xbase::Error(xbase::kVariableNotFound, "Variable '" + name + "' is not found.");
    variableType = typeCode(v);
  }
  tipoCampo_->setText(QString(QChar::fromLatin1(fieldType)));
  tipoVariable_->setText(QString(QChar::fromLatin1(variableType)));
}

void tipodata(const xbase::Value& value, xbase::VariableContext& vars, xbase::Workspace& tables,
              const std::string& datapath) {
  vars.set("V_VALOR", value);
  FormDataType form(tables, datapath, vars);
  forms::dialogs().run(form);
}

void tipodata(Session& s, const xbase::Value& value) {
  s.set("v_valor", value);
  SessionContext vars(s);
  FormDataType form(s.tables, s.datapath_, vars);
  forms::dialogs().run(form);
}

}  // namespace shell
