#include "orders/conspent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/prompter.h"
#include "model/numbers.h"
#include "common/keyed_rows.h"
#include "common/report_print.h"
#include "common/widgets.h"
#include "query/engine.h"
#include "shell/areas.h"
#include "shell/lookups.h"
#include "shell/session.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace orders {
namespace {

using model::rtrim;

QString text(const xbase::Table& t, const char* field) {
  return QString::fromStdString(rtrim(t.get(field).str()));
}

void readableWhenDisabled(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
  w->setPalette(p);
}

forms::WindowOptions windowOptions() {
  forms::WindowOptions o;
  o.modal = true;
  o.placement = forms::WindowOptions::Placement::Maximised;
  return o;
}

// Runs a handler on Enter in a box before the box's own leave machinery sees the key.
class EnterKey : public QObject {
 public:
  EnterKey(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || (k->modifiers() & ~Qt::KeypadModifier))
      return false;
    f_();
    return true;
  }

 private:
  std::function<void()> f_;
};

}  // namespace

// One page: the number box, the order's header, its order lines, the
// navigation buttons, the button for another number, "Imprimir" and "Salir".
// Each page keeps its own place in PEDIDOS, so the two pages may show two orders.
class ConspentPage : public QWidget {
 public:
  ConspentPage(Conspent& w, Conspent::Page which);
  ~ConspentPage() override {
    lineGrid_->setSource(nullptr);
    if (deliveryGrid_) deliveryGrid_->setSource(nullptr);
  }

  forms::TextBox* number() const { return number_; }
  void refresh();
  void focusNumber() {
    if (number_->isEnabled()) number_->setFocus(Qt::OtherFocusReason);
  }

 private:
  bool edit() const { return w_.mode() == Conspent::Mode::Edit; }
  bool second() const { return which_ == Conspent::Deliveries; }
  void buildLayout(QLabel* clientLabel);
  void show(bool atRow);
  void showLast();
  bool lookUp();
  forms::Leave leaveNumber();
  void enterOnNumber();
  void move(int how);
  void another();
  void lineChanged(int row);
  void print();
  void printOrder();
  void printDeliveries();

  Conspent& w_;
  Conspent::Page which_;
  std::unique_ptr<xbase::Table> pedidos_;
  std::unique_ptr<common::KeyedRows> lines_;
  std::unique_ptr<common::KeyedRows> deliveries_;

  forms::TextBox* number_;
  forms::DateBox* date_;
  forms::NumberBox* clientNo_ = nullptr;
  forms::TextBox* name_;
  forms::TextBox* address_;
  forms::TextBox* deliverTo_;
  forms::Grid* lineGrid_;
  forms::Grid* deliveryGrid_ = nullptr;
  forms::Button* nav_[4];
  forms::Button* another_;
  forms::Button* print_;
  forms::Button* quit_;
};

ConspentPage::ConspentPage(Conspent& w, Conspent::Page which) : QWidget(nullptr), w_(w), which_(which) {
  shell::Session& s = w.session();
  pedidos_ = xbase::Table::open(s.tables.find("PEDIDOS")->path());
  pedidos_->setOrder("pfactura");
  lines_ = std::make_unique<common::KeyedRows>(s.tables.find("DPEDIDOS")->path(), "dpfactura");
  if (second()) deliveries_ = std::make_unique<common::KeyedRows>(s.tables.find("ENTREGAS")->path(), "EENLACE");

  const int ch = fontMetrics().averageCharWidth();
  number_ = common::textBox(this, "txtFactura", 8, 12);
  number_->setFixedWidth(ch * 13);
  date_ = new forms::DateBox(this);
  date_->setObjectName(QStringLiteral("txtFecha"));
  date_->setFixedWidth(ch * 14);
  if (!second()) {
    clientNo_ = new forms::NumberBox(QStringLiteral("99999999"), this);
    clientNo_->setObjectName(QStringLiteral("txtNumcli"));
    clientNo_->setFixedWidth(ch * 12);
    clientNo_->setAlignment(Qt::AlignRight);
  }
  name_ = new forms::TextBox(this);
  name_->setObjectName(QStringLiteral("txtNombre"));
  address_ = new forms::TextBox(this);
  address_->setObjectName(QStringLiteral("txtDireccion"));
  deliverTo_ = new forms::TextBox(this);
  deliverTo_->setObjectName(QStringLiteral("txtEntregara"));
  for (QLineEdit* e : {static_cast<QLineEdit*>(date_), static_cast<QLineEdit*>(clientNo_),
                       static_cast<QLineEdit*>(name_), static_cast<QLineEdit*>(address_),
                       static_cast<QLineEdit*>(deliverTo_)}) {
    if (!e) continue;
    common::displayOnly(e);
    readableWhenDisabled(e);
    e->setEnabled(false);
  }

  const QFontMetrics fm = fontMetrics();
  auto fit = [&fm](const QString& sample) { return fm.horizontalAdvance(sample) + 24; };
  const forms::Column product{QStringLiteral("Producto"), "DESPROD", ch * 50, edit() && second()};
  const forms::Column code{second() ? QStringLiteral("Codigo") : QStringLiteral("Código"), "CODIGO",
                           fit(QStringLiteral("000-000000")), edit() && second()};
  const forms::Column ordered{second() ? QStringLiteral("Pedido") : QStringLiteral("Cantidad"), "CANTIDAD",
                              fit(QStringLiteral("99,999,999.99")), edit() && second()};
  const forms::Column delivered{QStringLiteral("Entregado"), "ENTREGADO", fit(QStringLiteral("99,999,999.99")),
                                edit()};
  const forms::Column pending{QStringLiteral("Por Entregar"), "PORENTREGA", fit(QStringLiteral("99,999,999.99")),
                              edit() && second()};
  lineGrid_ = new forms::Grid(this);
  lineGrid_->setObjectName(QStringLiteral("grdLineas"));
  if (edit())
    lineGrid_->setColumns({product, code, ordered, delivered, pending});
  else
    lineGrid_->setColumns({product, ordered, delivered, pending, code});
  lineGrid_->setEditable(edit());
  lineGrid_->setDeleteMark(edit());
  lineGrid_->setSource(lines_.get());

  if (second()) {
    deliveryGrid_ = new forms::Grid(this);
    deliveryGrid_->setObjectName(QStringLiteral("grdEntregas"));
    deliveryGrid_->setColumns({{QStringLiteral("Fecha"), "FECHA", fit(QStringLiteral("00/00/0000")), edit()},
                               {QStringLiteral("Cant. Entregada"), "CANTIDAD", fit(QStringLiteral("Cant. Entregada")),
                                edit()},
                               {QStringLiteral("Recibido por"), "EXPLICA", ch * 44, edit(), true},
                               {QStringLiteral("Fecha-Registro"), "FECHASIS", fit(QStringLiteral("Fecha-Registro")),
                                edit()},
                               {QStringLiteral("Hora-Registro"), "HORASIS", fit(QStringLiteral("Hora-Registro")),
                                edit()},
                               {QStringLiteral("Usuario"), "USUARIO", ch * 16, edit(), true}});
    deliveryGrid_->setEditable(edit());
    deliveryGrid_->setDeleteMark(edit());
    deliveryGrid_->setSource(deliveries_.get());
    connect(lineGrid_, &forms::Grid::currentRowChanged, this, [this](int row) { lineChanged(row); });
  }

  const char* navNames[] = {"cmdPrimero", "cmdAnterior", "cmdSiguiente", "cmdUltimo"};
  const QString navTips[] = {QStringLiteral("Primera factura"), QStringLiteral("Factura anterior"),
                             QStringLiteral("Factura siguiente"), QStringLiteral("Última factura")};
  const QStyle::StandardPixmap navIcons[] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                             QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
  for (int i = 0; i < 4; ++i) {
    nav_[i] = new forms::Button(QString(), navTips[i], this);
    nav_[i]->setObjectName(QString::fromLatin1(navNames[i]));
    nav_[i]->setAutoDefault(false);
    nav_[i]->setIcon(style()->standardIcon(navIcons[i]));
    nav_[i]->setFixedWidth(ch * 6);
    nav_[i]->onClick([this, i] { move(i); });
  }

  if (edit()) {
    another_ = common::button(this, "cmdConsultar", QStringLiteral("\\<Consultar"));
  } else if (second()) {
    another_ = common::button(this, "cmdOtra", QString(), QStringLiteral("Seleccionar Otra Factura"));
    another_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    another_->setMinimumWidth(ch * 6);
    another_->setFixedWidth(ch * 6);
  } else {
    another_ = common::button(this, "cmdOtra", QStringLiteral("\\<OTRA FACTURA"));
  }
  const bool hotKeys = edit() || !second();
  const QString printCaption = edit() || second() ? QStringLiteral("Imprimir") : QStringLiteral("IMPRIMIR");
  const QString quitCaption = edit() || second() ? QStringLiteral("Salir") : QStringLiteral("SALIR");
  print_ = common::button(this, "cmdImprimir", hotKeys ? QStringLiteral("\\<") + printCaption : printCaption);
  quit_ = common::button(this, "cmdSalir", hotKeys ? QStringLiteral("\\<") + quitCaption : quitCaption);

  QLabel* clientLabel = new QLabel(
      !second() && edit() ? QStringLiteral("Cliente") : QStringLiteral("Cliente/Distrib."), this);
  clientLabel->setObjectName(QStringLiteral("lblCliente"));
  buildLayout(clientLabel);

  number_->onEnter([this] { showLast(); });
  if (second() && edit())
    new EnterKey(number_, [this] { enterOnNumber(); });
  else
    number_->onLeave([this] { return leaveNumber(); });
  another_->onClick([this] { another(); });
  print_->onClick([this] { print(); });
  quit_->onClick([this] { w_.finish(QDialog::Accepted); });
}

void ConspentPage::buildLayout(QLabel* clientLabel) {
  const int ch = fontMetrics().averageCharWidth();
  auto label = [this](const QString& s, QWidget* buddy) {
    auto* l = new QLabel(s, this);
    l->setBuddy(buddy);
    return l;
  };
  auto* head = new QGroupBox(QStringLiteral("Pedido"), this);
  auto* g = new QGridLayout(head);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(6);
  g->addWidget(label(QStringLiteral("# Factura"), number_), 0, 0);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(number_);
  numberRow->addSpacing(ch * 3);
  numberRow->addWidget(label(QStringLiteral("Fecha"), date_));
  numberRow->addWidget(date_);
  numberRow->addStretch(1);
  g->addLayout(numberRow, 0, 1);
  clientLabel->setBuddy(name_);
  g->addWidget(clientLabel, 1, 0);
  auto* clientRow = new QHBoxLayout;
  if (clientNo_) clientRow->addWidget(clientNo_);
  clientRow->addWidget(name_, 1);
  g->addLayout(clientRow, 1, 1);
  const bool deliverFirst = second();  // the second page lists "Entregar a" before the address
  g->addWidget(label(deliverFirst ? QStringLiteral("Entregar a") : QStringLiteral("Dirección"),
                     deliverFirst ? static_cast<QWidget*>(deliverTo_) : address_),
               2, 0);
  g->addWidget(deliverFirst ? deliverTo_ : address_, 2, 1);
  g->addWidget(label(deliverFirst ? QStringLiteral("Dirección") : QStringLiteral("Entregar a"),
                     deliverFirst ? static_cast<QWidget*>(address_) : deliverTo_),
               3, 0);
  g->addWidget(deliverFirst ? address_ : deliverTo_, 3, 1);
  g->setColumnMinimumWidth(0, ch * 16);
  g->setColumnStretch(1, 1);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 10, 10, 10);
  v->setSpacing(8);
  v->addWidget(head);
  if (second()) {
    auto* detail = new QGroupBox(QStringLiteral("Detalle del Pedido"), this);
    (new QVBoxLayout(detail))->addWidget(lineGrid_);
    auto* deliveries = new QGroupBox(QStringLiteral("Detalle de Entregas"), this);
    (new QVBoxLayout(deliveries))->addWidget(deliveryGrid_);
    v->addWidget(detail, 1);
    v->addWidget(deliveries, 1);
  } else {
    v->addWidget(lineGrid_, 1);
  }
  auto* buttons = new QHBoxLayout;
  for (forms::Button* b : nav_) buttons->addWidget(b);
  buttons->addSpacing(ch * 3);
  buttons->addWidget(another_);
  buttons->addStretch(1);
  buttons->addWidget(print_);
  buttons->addWidget(quit_);
  v->addLayout(buttons);

  setTabOrder(number_, lineGrid_);
  QWidget* last = lineGrid_;
  if (deliveryGrid_) {
    setTabOrder(lineGrid_, deliveryGrid_);
    last = deliveryGrid_;
  }
  for (QWidget* b : {static_cast<QWidget*>(nav_[0]), static_cast<QWidget*>(nav_[1]), static_cast<QWidget*>(nav_[2]),
                     static_cast<QWidget*>(nav_[3]), static_cast<QWidget*>(another_), static_cast<QWidget*>(print_),
                     static_cast<QWidget*>(quit_)}) {
    setTabOrder(last, b);
    last = b;
  }
}

void ConspentPage::show(bool atRow) {
  const bool found = atRow && !pedidos_->eof() && !pedidos_->bof();
  number_->setText(found ? text(*pedidos_, "FACTURA") : QString());
  date_->setDate(found ? pedidos_->get("FECHA").date() : xbase::Date{});
  if (clientNo_) clientNo_->setValue(found ? pedidos_->get("NUMCLI").num() : 0);
  name_->setText(found ? text(*pedidos_, "NOMBRE") : QString());
  address_->setText(found ? text(*pedidos_, "DIRECCION") : QString());
  deliverTo_->setText(found ? text(*pedidos_, "ENTREGARA") : QString());
  if (second()) {
    // What rpEntreg and the other windows read of the order shown.
    shell::Session& s = w_.session();
    s.set("factura", xbase::Value(number_->text().toStdString()));
    s.set("fecha", xbase::Value(date_->date()));
    s.set("cliente", xbase::Value(name_->text().toStdString()));
    s.set("entregara", xbase::Value(deliverTo_->text().toStdString()));
    s.set("direccion", xbase::Value(address_->text().toStdString()));
  }
  lines_->setKey(found ? rtrim(pedidos_->get("FACTURA").str()) : std::string());
  lineGrid_->refresh();
  if (second()) lineChanged(lines_->currentRow());
}

void ConspentPage::showLast() {
  pedidos_->goBottom();
  show(true);
}

void ConspentPage::refresh() {
  lines_->reload();
  lineGrid_->refresh();
  if (second()) lineChanged(lines_->currentRow());
}

bool ConspentPage::lookUp() {
  const std::string number = model::normalizeDocumentNumber(model::trimBlanks(number_->text().toStdString()));
  number_->setText(QString::fromStdString(number));
  if (!pedidos_->seek(xbase::Value(number), xbase::SeekMode::Exact)) {
    forms::prompter().error(kNoSuchOrder);
    if (!second()) number_->clear();
    return false;
  }
  show(true);
  number_->setEnabled(false);
  return true;
}

forms::Leave ConspentPage::leaveNumber() {
  // Leaving for "Salir" closes the window without a look-up, so an empty table never traps the user.
  QWidget* to = QApplication::focusWidget();
  if (to == quit_) return forms::Leave::proceed();
  if (!lookUp()) return forms::Leave::stay();
  if (!second() && edit()) w_.setPageEnabled(Conspent::Deliveries, false);
  // A button pressed from the box does its work on the order found.
  if (qobject_cast<QAbstractButton*>(to) && isAncestorOf(to)) return forms::Leave::proceed();
  return forms::Leave::to(second() ? static_cast<QWidget*>(lineGrid_) : another_);
}

void ConspentPage::enterOnNumber() {
  w_.setPageEnabled(Conspent::Orders, false);
  if (lookUp()) lineGrid_->setFocus(Qt::OtherFocusReason);
}

void ConspentPage::move(int how) {
  switch (how) {
    case 0: pedidos_->goTop(); break;
    case 1:
      if (pedidos_->eof()) pedidos_->goBottom();
      pedidos_->skip(-1);
      if (pedidos_->bof()) pedidos_->goTop();
      break;
    case 2:
      pedidos_->skip(1);
      if (pedidos_->eof()) pedidos_->goBottom();
      break;
    default: pedidos_->goBottom(); break;
  }
  show(true);
}

void ConspentPage::another() {
  if (edit()) {
    w_.setPageEnabled(second() ? Conspent::Orders : Conspent::Deliveries, true);
    if (second()) refresh();
  }
  if (edit() || !second()) number_->clear();
  number_->setEnabled(true);
  if (number_->hasFocus())
    showLast();  // no focus comes in to show it
  else
    number_->setFocus(Qt::OtherFocusReason);
}

void ConspentPage::lineChanged(int row) {
  deliveries_->setKey(row >= 0 && row < lines_->rowCount() ? lines_->value(row, "ENLACE").str() : std::string());
  deliveryGrid_->refresh();
}

void ConspentPage::print() {
  if (second())
    printDeliveries();
  else
    printOrder();
  focusNumber();
}

void ConspentPage::printOrder() {
  shell::Session& s = w_.session();
  const report::Variables header = {
      {"vr_fac", xbase::Value(number_->text().toStdString())}, {"vr_fec", xbase::Value(date_->date())},
      {"vr_nom", xbase::Value(name_->text().toStdString())},   {"vr_ncl", xbase::Value(clientNo_->value())},
      {"vr_dir", xbase::Value(address_->text().toStdString())}, {"vr_ent", xbase::Value(deliverTo_->text().toStdString())}};
  for (const auto& [name, value] : header) s.set(name, value);
  struct Release {
    shell::Session& s;
    const report::Variables& names;
    ~Release() {
      for (const auto& kv : names) s.release(kv.first);
    }
  } release{s, header};

  const std::filesystem::path folder = xbase::Workspace::localPath(s.tmppath_);
  xbase::Table& rows = w_.engine().intoTable(
      "SELECT desprod, cantidad, entregado, porentrega FROM DPEDIDOS WHERE teq(factura, ?1) ORDER BY _recno",
      {xbase::Value(model::trimBlanks(number_->text().toStdString()))}, folder, w_.printName());
  const std::filesystem::path file = rows.path();
  struct Drop {
    shell::Session& s;
    std::string alias;
    std::filesystem::path file;
    ~Drop() {
      s.tables.close(alias);
      std::error_code ec;
      std::filesystem::remove(file, ec);
    }
  } drop{s, w_.printName(), file};
  if (rows.count() == 0) {
    forms::prompter().error(kNothingToPrint);
    return;
  }
  common::previewOrPrint(s, "rpPedido", *common::tableRows(rows), header, &w_);
}

void ConspentPage::printDeliveries() {
  shell::Session& s = w_.session();
  const std::filesystem::path folder = xbase::Workspace::localPath(s.tmppath_);
  xbase::Table& rows = w_.engine().intoTable(
      "SELECT d.codigo, d.desprod, d.cantidad, d.entregado, d.porentrega, e.fecha AS fec_ent, "
      "e.cantidad AS can_ent, e.explica AS exp_ent FROM DPEDIDOS d JOIN ENTREGAS e ON e.enlace = d.enlace "
      "WHERE teq(d.factura, ?1) ORDER BY d.codigo, e.fecha, e._recno",
      {xbase::Value(model::trimBlanks(number_->text().toStdString()))}, folder, w_.printName());
  struct Close {
    shell::Session& s;
    std::string alias;
    ~Close() { s.tables.close(alias); }
  } close{s, w_.printName()};
  if (rows.count() == 0) return;
  // The layout reads the order shown through the page variables.
  report::Variables pageVariables;
  for (const char* name : {"factura", "fecha", "cliente", "entregara", "direccion"})
    if (auto v = s.get(name)) pageVariables[name] = *v;
  common::previewOrPrint(s, "rpEntreg", *common::tableRows(rows), pageVariables, &w_);
}

Conspent::Conspent(shell::Session& session, Mode mode, QWidget* parent)
    : forms::Window(mode == Mode::Edit ? QStringLiteral("Modificar Pedidos y Entregas ( SOLO SUPERVISOR )")
                                       : QStringLiteral("Pedidos y Entregas"),
                    windowOptions(), parent),
      session_(session),
      mode_(mode) {
  setObjectName(mode == Mode::Edit ? QStringLiteral("modipe") : QStringLiteral("conspent"));
  openTables();
  engine_ = std::make_unique<query::Engine>(session_.tables);
  const std::filesystem::path tmp = xbase::Workspace::localPath(session_.tmppath_);
  std::filesystem::create_directories(tmp);
  printName_ = shell::uniqueWorkName(tmp);
  // The page variables stay declared after the window closes.
  for (const char* name : {"factura", "cliente", "entregara", "direccion"})
    if (!session_.exists(name)) session_.set(name, xbase::Value(""));
  if (!session_.exists("fecha")) session_.set("fecha", xbase::Value(xbase::Date{}));

  pf_ = new QTabWidget(this);
  pf_->setObjectName(QStringLiteral("pf1"));
  const bool edit = mode == Mode::Edit;
  for (int i = 0; i < 2; ++i) {
    pages_[i] = new ConspentPage(*this, Page(i));
    pages_[i]->setObjectName(QStringLiteral("p%1").arg(i + 1));
  }
  pf_->addTab(pages_[0], edit ? QStringLiteral("Modificar Pedidos") : QStringLiteral("Consultar Pedidos"));
  pf_->addTab(pages_[1], edit ? QStringLiteral("Modificar Entregas") : QStringLiteral("Consultar Entregas"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(pf_);
  resize(1000, 700);
  connect(pf_, &QTabWidget::currentChanged, this, [this](int i) { pageShown(i); });
  connect(pf_, &QTabWidget::tabBarClicked, this, [this](int i) {
    if (i == Orders && pf_->currentIndex() == Orders) pages_[Orders]->focusNumber();
  });
  setFocusProxy(pages_[0]->number());
}

Conspent::~Conspent() { delete pf_; }

ConspentPage* Conspent::page(Page p) const { return pages_[p]; }

void Conspent::setPageEnabled(Page p, bool on) { pf_->setTabEnabled(p, on); }

void Conspent::openTables() {
  xbase::Workspace& ws = session_.tables;
  const auto data = xbase::Workspace::localPath(session_.datapath_);
  for (auto [alias, tag] : {std::pair{"PEDIDOS", "pfactura"}, std::pair{"DPEDIDOS", "dpfactura"},
                            std::pair{"ENTREGAS", "EENLACE"}}) {
    xbase::Table* t = ws.find(alias);
    if (!t) t = &ws.open(data, alias);
    t->setOrder(tag);
  }
}

void Conspent::pageShown(int index) {
  if (index < 0 || index > 1) return;
  setFocusProxy(pages_[index]->number());
  pages_[index]->focusNumber();
}

void Conspent::showEvent(QShowEvent* e) {
  forms::Window::showEvent(e);
  pageShown(pf_->currentIndex());
}

void Conspent::changeEvent(QEvent* e) {
  forms::Window::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && pf_->currentIndex() == Orders)
    pages_[Orders]->refresh();
}

void openConspent(shell::Session& session, QWidget* from) {
  Conspent w(session, Conspent::Mode::Query, from);
  forms::dialogs().run(w);
}

void openModipe(shell::Session& session, QWidget* from) {
  Conspent w(session, Conspent::Mode::Edit, from);
  forms::dialogs().run(w);
}

}  // namespace orders
