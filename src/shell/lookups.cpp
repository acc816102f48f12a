#include "shell/lookups.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <unistd.h>
#include <vector>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/focus.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "forms/table_source.h"
#include "query/engine.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace shell {

struct LookupColumn {
  const char* header;
  const char* field;
  int width;  // pixels; 0 takes the rest of the grid
};

struct LookupMember {
  const char* objectName;
  const char* title;
  const char* table;
  const char* label;
  const char* openingTag;  // set when the dialog opens the table itself; "" for none
  const char* nameField;
  std::vector<LookupColumn> columns;
  const char* none;
  const char* keyField;
  xbase::Value empty;
};

namespace {

const LookupMember& member(Lookup which) {
  static const LookupMember clients{
      "seekcli", "BUSCAR CLIENTE", "CLIENTES", "Nombre:", "clientes", "nomcli",
      {{"Nombre", "nomcli", 300}, {"Número", "numcli", 80}, {"Cédula  /  RUC", "cedcli", 130},
       {"SALDO", "saldo", 100}, {"Dirección", "dircli", 0}},
      "NO HAY CLIENTES CON EL PATRON DE NOMBRE INDICADO", "numcli", xbase::Value(0)};
  static const LookupMember products{
      "seekprod", "PRODUCTOS", "PRODUCTO", "Descripcion:", "", "descrip",
      {{"DESCRIPCION", "descrip", 300}, {"CODIGO", "codigo", 110}, {"EXISTENCIA", "existen", 110},
       {"UNIDAD", "univta1", 0}},
      "NO HAY PRODUCTOS CON EL PATRON DE NOMBRE INDICADO", "codigo", xbase::Value("")};
  static const LookupMember suppliers{
      "seekpro", "BUSCAR PROVEEDOR", "PROVEED", "Nombre:", "prove1", "nompro",
      {{"Nombre", "nompro", 300}, {"Número", "numpro", 80}, {"RUC", "ruc", 130},
       {"Dirección", "dirpro", 0}},
      "NO HAY PROVEEDORES CON EL PATRON DE NOMBRE INDICADO", "numpro", xbase::Value(0)};
  switch (which) {
    case Lookup::Clients: return clients;
    case Lookup::Products: return products;
    case Lookup::Suppliers: break;
  }
  return suppliers;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A fresh name in the installation's usual form: "_" and nine base-36 digits
// from the clock, the process and a counter, so two stations never meet.
std::string freshUniqueName() {
  static std::atomic<uint64_t> counter{0};
  const auto ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count());
  uint64_t n = ms * 7919 + uint64_t(getpid()) * 104729 + counter++ * 15485863;
  std::string digits(9, '0');
  for (int i = 8; i >= 0; --i, n /= 36) digits[size_t(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36];
  return "_" + digits;
}

// Blanks only: a tab typed into the box is part of the pattern, as it was stored.
QString trimBlanks(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b] == QLatin1Char(' ')) ++b;
  while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
  return s.mid(b, e - b);
}

}  // namespace

std::string uniqueWorkName(const std::filesystem::path& folder) {
  for (;;) {
    std::string name = freshUniqueName().substr(2, 8);  // its characters 3 to 10
    std::error_code ec;
    bool taken = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string stem = upper(entry.path().stem().string());
      if (stem == name) taken = true;
    }
    if (!taken) return name;
  }
}

LookupDialog::LookupDialog(Lookup which, xbase::Workspace& tables, const std::filesystem::path& workFolder,
                           QWidget* parent)
    : forms::Window(QString::fromUtf8(member(which).title),
                    forms::WindowOptions{true, forms::WindowOptions::Placement::Centred, true, false, false, false},
                    parent),
      member_(member(which)),
      tables_(tables),
      folder_(workFolder),
      answer_(member_.empty) {
  setObjectName(QString::fromLatin1(member_.objectName));

  const bool wasOpen = tables_.isOpen(member_.table);
  xbase::Table& source = tables_.use(member_.table);
  if (!wasOpen && *member_.openingTag) source.setOrder(member_.openingTag);
  engine_ = std::make_unique<query::Engine>(tables_);
  workName_ = uniqueWorkName(folder_);

  auto* label = new QLabel(QString::fromUtf8(member_.label), this);
  label->setObjectName(QStringLiteral("lblBusca"));
  search_ = new forms::TextBox(this);
  search_->setObjectName(QStringLiteral("txtBusca"));
  search_->setCapitals().setLimit(30).setSelectOnEntry();
  search_->setMinimumWidth(search_->fontMetrics().averageCharWidth() * 34);
  label->setBuddy(search_);

  grid_ = new forms::Grid(this);
  grid_->setObjectName(QStringLiteral("Grid1"));
  std::vector<forms::Column> cols;
  for (const LookupColumn& c : member_.columns)
    cols.push_back({QString::fromUtf8(c.header), upper(c.field), c.width});
  grid_->setColumns(std::move(cols));
  grid_->setFocusPolicy(Qt::NoFocus);  // nothing to choose from until a search finds rows

  select_ = new forms::Button(QStringLiteral("\\<Seleccionar"), QString(), this);
  select_->setObjectName(QStringLiteral("cmdSeleccionar"));
  again_ = new forms::Button(QStringLiteral("\\<Buscar..."), QString(), this);
  again_->setObjectName(QStringLiteral("cmdBuscar"));
  cancel_ = new forms::Button(QStringLiteral("\\<Cancelar"), QString(), this);
  cancel_->setObjectName(QStringLiteral("cmdCancelar"));
  for (forms::Button* b : {select_, again_, cancel_}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 14);
  }
  grid_->setEnterButton(select_);

  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(search_);
  top->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(select_);
  buttons->addWidget(again_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  int width = 40;
  for (const LookupColumn& c : member_.columns) width += c.width ? c.width : 260;
  resize(width, 420);

  showChoice(false);
  search_->onEnter([this] { showChoice(false); });
  search_->onLeave([this] { return leaveSearch(); });
  forms::onEnter(grid_, [this] {
    if (rows_) showChoice(true);
  });
  select_->onClick([this] { choose(); });
  again_->onClick([this] {
    emptyGrid();
    search_->setFocus(Qt::OtherFocusReason);
  });
  cancel_->onClick([this] {
    answer_ = member_.empty;
    finish(Rejected);
  });
  setFocusProxy(search_);
  search_->setFocus(Qt::OtherFocusReason);
}

LookupDialog::~LookupDialog() {
  // The grid must let go of the rows before they go.
  grid_->setSource(nullptr);
}

std::filesystem::path LookupDialog::workFile() const { return folder_ / (workName_ + ".dbf"); }

forms::Leave LookupDialog::leaveSearch() {
  // Heading for "Cancelar": the user gives up, and a search without rows would
  // keep the focus here and swallow the click.
  if (QApplication::focusWidget() == cancel_) return forms::Leave::proceed();
  if (search() == 0) {
    forms::prompter().error(QString::fromUtf8(member_.none));
    return forms::Leave::stay();
  }
  showChoice(true);
  grid_->setCurrentRow(0);
  return forms::Leave::to(grid_);
}

int LookupDialog::search() {
  emptyGrid();
  std::string columns;
  for (const LookupColumn& c : member_.columns) columns += (columns.empty() ? "" : ", ") + std::string(c.field);
  // Only names of our own go into the text; the user's pattern is bound.
  const std::string sql = "SELECT " + columns + " FROM " + member_.table + " WHERE " + member_.nameField +
                          " LIKE ?1 ORDER BY " + member_.nameField;
  const QString pattern = trimBlanks(search_->text()) + QLatin1Char('%');
  xbase::Table& work =
      engine_->intoTable(sql, {xbase::Value(pattern.toStdString())}, folder_, workName_);
  work.goTop();
  if (work.eof()) return 0;
  rows_ = std::make_unique<forms::TableSource>(work);
  grid_->setSource(rows_.get());
  grid_->setFocusPolicy(Qt::StrongFocus);
  return rows_->rowCount();
}

void LookupDialog::showChoice(bool on) {
  select_->setVisible(on);
  again_->setVisible(on);
}

void LookupDialog::emptyGrid() {
  grid_->setSource(nullptr);
  rows_.reset();
  grid_->setFocusPolicy(Qt::NoFocus);
}

void LookupDialog::choose() {
  if (!rows_ || rows_->currentRow() < 0) return;
  xbase::Table* work = tables_.find(workName_);
  if (!work) return;
  answer_ = work->get(member_.keyField);
  finish(Accepted);
}

namespace {

xbase::Value runLookup(Lookup which, xbase::Workspace& tables, const std::filesystem::path& folder,
                       QWidget* parent) {
  LookupDialog dialog(which, tables, folder, parent);
  forms::dialogs().run(dialog);
  return dialog.answer();
}

}  // namespace

int seekcli(xbase::Workspace& tables, QWidget* parent) {
  return int(runLookup(Lookup::Clients, tables, tables.defaultFolder(), parent).num());
}

std::string seekprod(xbase::Workspace& tables, QWidget* parent) {
  return runLookup(Lookup::Products, tables, tables.defaultFolder(), parent).str();
}

int seekpro(xbase::Workspace& tables, const std::filesystem::path& tmppath, QWidget* parent) {
  return int(runLookup(Lookup::Suppliers, tables, tmppath, parent).num());
}

int seekcli(Session& s, QWidget* parent) {
  const int n = seekcli(s.tables, parent);
  s.set("v_ncli", xbase::Value(n));
  return n;
}

std::string seekprod(Session& s, QWidget* parent) {
  std::string code = seekprod(s.tables, parent);
  s.set("v_cprod", xbase::Value(code));
  return code;
}

int seekpro(Session& s, QWidget* parent) {
  const int n = seekpro(s.tables, xbase::Workspace::localPath(s.tmppath_), parent);
  s.set("v_npro", xbase::Value(n));
  return n;
}

}  // namespace shell
