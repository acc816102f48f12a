// The deliveries page of `pedent` on a demo installation: 00001001 is
// delivered in full, 00001002 in part (its second line complete), 00001003
// and O0000201 wait for their first delivery; MENTREGA holds deliveries 1 and 2.
#include "orders/page_deliveries.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <set>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "fleet/fleet.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "model/numbering.h"
#include "orders/pedent.h"
#include "orders_support.h"
#include "shell/areas.h"
#include "shell/netok.h"
#include "shell/startup.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

#include <cerrno>

#include "forms/application.h"
#include "xbase/error.h"
#include "xbase/repair.h"

// Every write of the engine passes here (the test is linked with
// --wrap=pwrite): from the n-th write on the disk is full.
namespace {
int fullFrom = 0;  // 0: never
int writesSeen = 0;
}  // namespace
extern "C" ssize_t __real_pwrite(int fd, const void* buf, size_t n, off_t off);
extern "C" ssize_t __wrap_pwrite(int fd, const void* buf, size_t n, off_t off) {
  if (fullFrom > 0 && ++writesSeen >= fullFrom) {
    errno = ENOSPC;
    return -1;
  }
  return __real_pwrite(fd, buf, n, off);
}

using orderstest::child;
using orderstest::enterText;
using orderstest::settle;
using xbase::Value;
namespace fs = std::filesystem;
using Row = std::map<std::string, Value>;

namespace {

const QDateTime kNow(QDate(2010, 5, 3), QTime(14, 5, 9));
const xbase::Date kToday = xbase::Date::fromYmd(2010, 5, 3);
constexpr int64_t kFirstFree = 3;  // the demo holds deliveries 1 and 2

const QString kAllLinesDelivered = QStringLiteral("00001001");
const QString kPartlyDelivered = QStringLiteral("00001002");
const QString kWaiting = QStringLiteral("00001003");
const QString kDriver = QStringLiteral("JESÚS OLMEDO");
const QString kVehicle = QStringLiteral("CAMIÓN HINO 500 PLACA 398821");

// An opener standing in for the departure window: counts how often it was opened.
struct DepartureWindow {
  int opened = 0;
  DepartureWindow() {
    shell::registerArea("formsalcarr", [this](shell::Session&, QWidget*) { ++opened; });
  }
  ~DepartureWindow() { shell::registerArea("formsalcarr", {}); }
};

// Another station's hold on one row of a data-folder table, through its own file handle.
struct OtherStation {
  std::unique_ptr<xbase::Table> t;
  OtherStation(const fs::path& data, const char* table) : t(xbase::Table::open(xbase::Workspace::findFile(data, table))) {
    t->setLockRetries(0);
  }
  bool lockWhere(const char* field, const std::string& value) {
    for (t->goTop(); !t->eof(); t->skip())
      if (t->get(field).str().rfind(value, 0) == 0) return t->lock();
    return false;
  }
};

// The window on a demo station, opened on the deliveries page.
struct Page {
  orderstest::Station st;
  std::unique_ptr<forms::ClockScope> clock = std::make_unique<forms::ClockScope>(kNow);
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  DepartureWindow departure;
  std::unique_ptr<orders::Pedent> w;
  orders::DeliveriesPage* page = nullptr;

  forms::TextBox *number = nullptr, *deliverTo = nullptr, *phone = nullptr, *address = nullptr,
                 *clientName = nullptr, *receiver = nullptr, *nument = nullptr, *helper = nullptr;
  forms::NumberBox* clientNo = nullptr;
  forms::DateBox *date = nullptr, *deliveryDate = nullptr;
  forms::CheckBox *original = nullptr, *copy1 = nullptr, *copy2 = nullptr, *all = nullptr, *collects = nullptr;
  forms::Picker *vehicle = nullptr, *driver = nullptr;
  forms::Grid* grid = nullptr;
  QAbstractButton *reg = nullptr, *deliverAll = nullptr, *restoreAll = nullptr, *restoreOne = nullptr,
                  *save = nullptr, *print = nullptr, *undo = nullptr, *quit = nullptr;

  Page() {
    st.session.vp_garita = 2;
    w = std::make_unique<orders::Pedent>(st.session);
    page = dynamic_cast<orders::DeliveriesPage*>(w->page(orders::Pedent::Deliveries));
    QWidget& p = *page;
    number = child<forms::TextBox>(p, "txtFactura");
    date = child<forms::DateBox>(p, "txtFecha");
    clientNo = child<forms::NumberBox>(p, "txtNumcli");
    clientName = child<forms::TextBox>(p, "txtNomcli");
    deliverTo = child<forms::TextBox>(p, "txtEntregara");
    phone = child<forms::TextBox>(p, "txtEntTel");
    address = child<forms::TextBox>(p, "txtDireccion");
    deliveryDate = child<forms::DateBox>(p, "txtFechaEnt");
    receiver = child<forms::TextBox>(p, "txtRecibido");
    nument = child<forms::TextBox>(p, "txtNument");
    original = child<forms::CheckBox>(p, "chkOriginal");
    copy1 = child<forms::CheckBox>(p, "chkCopia1");
    copy2 = child<forms::CheckBox>(p, "chkCopia2");
    all = child<forms::CheckBox>(p, "chkTodos");
    collects = child<forms::CheckBox>(p, "chkClienteRet");
    vehicle = child<forms::Picker>(p, "cmbVehiculo");
    driver = child<forms::Picker>(p, "cmbConductor");
    helper = child<forms::TextBox>(p, "txtAyudante");
    grid = child<forms::Grid>(p, "Grid1");
    reg = child<QAbstractButton>(p, "cmdRegEnt");
    deliverAll = child<QAbstractButton>(p, "cmdEntTodo");
    restoreAll = child<QAbstractButton>(p, "cmdRestTodo");
    restoreOne = child<QAbstractButton>(p, "cmdRestProd");
    save = child<QAbstractButton>(p, "cmdGrabar");
    print = child<QAbstractButton>(p, "cmdImprimir");
    undo = child<QAbstractButton>(p, "cmdDeshacer");
    quit = child<QAbstractButton>(p, "cmdSalir");
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
  }
  ~Page() {
    if (w) w->setAttribute(Qt::WA_DeleteOnClose, false);
    w.reset();
    EXPECT_TRUE(prompter.done()) << "a message the test expected never came";
    EXPECT_TRUE(runner.done()) << "a dialog the test expected never came";
  }

  void load(const QString& typed) { enterText(number, typed); }
  // Loads the order and types the receiver, which enables "Reg. Entrega".
  void loadFor(const QString& typed, const QString& who = QStringLiteral("PEDRO PICAPIEDRA")) {
    load(typed);
    enterText(receiver, who);
  }
  void choose(forms::Picker* p, const QString& name) {
    const int i = p->findText(name);
    ASSERT_GT(i, 0) << name.toStdString();
    p->setCurrentIndex(i);
  }
  // The waiting order loaded, every line delivered in full, and a crew: ready to save.
  void waitingDeliveredInFull() {
    loadFor(kWaiting);
    prompter.expectQuestion(orders::kAskDeliverAll, forms::Answer::Yes);
    deliverAll->click();
    settle();
    crew();
  }
  // Vehicle, driver, helper and the original: what a save with a driver needs.
  void crew() {
    choose(vehicle, kVehicle);
    choose(driver, kDriver);
    enterText(helper, QStringLiteral("CÉSAR IBARRA"));
    original->click();
  }
  // Opens the quantity dialog on a grid row through Enter, the dialog driven by `drive`.
  void quantity(int row, forms::ScriptedRunner::Driver drive) {
    runner.expect("entregar", std::move(drive));
    orderstest::activate(*w);
    grid->setFocus(Qt::MouseFocusReason);
    settle();
    grid->setCurrentRow(row);
    QTest::keyClick(grid, Qt::Key_Return);
    settle();
  }
  void saveYes(bool departureAsked = true, forms::Answer departureAnswer = forms::Answer::No) {
    prompter.expectQuestion(orders::kAskSave, forms::Answer::Yes);
    if (departureAsked) prompter.expectQuestion(orders::kAskDeparture, departureAnswer);
    save->click();
    settle();
  }
  std::vector<double> column(const char* field) {
    std::vector<double> out;
    xbase::Table& t = page->tmpdp();
    const uint32_t at = t.recno();
    for (t.goTop(); !t.eof(); t.skip()) out.push_back(t.get(field).num());
    t.go(at);  // the grid stands on the table's current row
    return out;
  }
  std::vector<Row> stored(const char* table, const char* field, const QString& value) {
    return st.rows(table, field, value.toStdString());
  }
  // Whether another station could take the order's lock now.
  bool orderFree(const QString& order) {
    OtherStation other(st.data, "PEDIDOS");
    return other.lockWhere("FACTURA", order.toStdString());
  }
};

// Types the quantity in `entregar` and accepts it.
forms::ScriptedRunner::Driver typeQuantity(double q) {
  return [q](QDialog& d) {
    orderstest::activate(d);
    orderstest::typeOver(child<QWidget>(d, "txtCantidad"), QString::number(q, 'f', 2));
    child<QAbstractButton>(d, "cmdAceptar")->click();
    settle();
  };
}

}  // namespace

// ------------------------------------------------------------------ loading

TEST(Deliveries, ALoadShowsTheOrderLocksItAndMakesTheWorkTableAnewEachTime) {
  Page f;
  EXPECT_EQ(f.w->pageFrame()->currentIndex(), orders::Pedent::Deliveries);
  for (QAbstractButton* b : {f.reg, f.save, f.print, f.deliverAll, f.restoreAll, f.restoreOne})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_EQ(f.deliveryDate->date(), kToday);
  EXPECT_FALSE(f.deliveryDate->isEnabled());
  EXPECT_FALSE(f.receiver->isEnabled());

  const std::string name = f.st.session.get("atmpdp")->str();
  EXPECT_EQ(name, f.page->tmpdpName());
  EXPECT_EQ(name.size(), 8u);
  EXPECT_TRUE(fs::equivalent(f.page->tmpdp().path(), f.st.temp / (name + ".dbf")));

  f.load(QStringLiteral("1002"));
  EXPECT_EQ(f.number->text(), kPartlyDelivered);
  EXPECT_FALSE(f.number->isEnabled());
  EXPECT_FALSE(f.orderFree(kPartlyDelivered));
  EXPECT_FALSE(f.w->registerEnabled());
  EXPECT_EQ(f.clientNo->value(), 1002);
  EXPECT_EQ(f.clientName->text().isEmpty(), false);
  EXPECT_EQ(f.deliverTo->text(), "CAPATAZ ÓSCAR PEÑALOZA");
  EXPECT_EQ(f.phone->text(), "6543-2100");
  EXPECT_FALSE(f.address->text().isEmpty());
  EXPECT_EQ(f.nument->text(), QString::number(kFirstFree));
  EXPECT_TRUE(f.receiver->isEnabled());
  EXPECT_EQ(f.page->focusWidget(), f.receiver);
  EXPECT_FALSE(f.reg->isEnabled());
  EXPECT_TRUE(f.deliverAll->isEnabled());
  EXPECT_FALSE(f.save->isEnabled());

  // One row per order line, in line order, with this delivery at 0.
  xbase::Table& t = f.page->tmpdp();
  ASSERT_EQ(t.count(), 4u);
  EXPECT_EQ(f.column("CANTIDAD"), (std::vector<double>{2000, 8, 15, 3}));
  EXPECT_EQ(f.column("ENTREGADO"), (std::vector<double>{1000, 8, 0, 0}));
  EXPECT_EQ(f.column("PORENTREGA"), (std::vector<double>{1000, 0, 15, 3}));
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(f.column("SALDO"), (std::vector<double>{1000, 0, 15, 3}));
  EXPECT_EQ(f.column("FACTOR"), (std::vector<double>{1, 1, 1, 10}));
  t.goTop();
  EXPECT_EQ(t.get("ENLACE").str(), "00001002  1");
  EXPECT_EQ(t.get("CODIGO").str().substr(0, 10), "001-000004");
  EXPECT_EQ(f.grid->model()->rowCount(), 4);

  // Leaving the receiver enables "Reg. Entrega"; "Deshacer" lets the order go.
  enterText(f.receiver, QStringLiteral("X"));
  EXPECT_TRUE(f.reg->isEnabled());
  f.undo->click();
  settle();
  EXPECT_TRUE(f.orderFree(kPartlyDelivered));
  EXPECT_TRUE(f.w->registerEnabled());
  EXPECT_TRUE(f.number->isEnabled());
  EXPECT_TRUE(f.number->text().isEmpty());
  EXPECT_EQ(f.grid->model()->rowCount(), 0);
  EXPECT_TRUE(f.nument->text().isEmpty());

  f.load(kWaiting);
  EXPECT_EQ(f.page->tmpdpName(), name);
  EXPECT_EQ(f.column("PORENTREGA"), (std::vector<double>{30, 40, 2}));
}

TEST(Deliveries, LoadRefusals) {
  struct Case {
    const char* what;
    QString typed;
    QString message;
    bool held;  // the order stays locked, the number box closed, until "Deshacer"
  };
  const Case cases[] = {
      {"not registered", QStringLiteral("1010"), orders::kOrderMissing, false},
      {"no lines", QStringLiteral("9002"), orders::kOrderWithoutLines, true},
      {"nothing pending", QStringLiteral("1001"), orders::kNothingPending, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page f;
    f.st.append("PEDIDOS", {{{"FACTURA", Value("00009002")}, {"NOMBRE", Value("SIN LINEAS")}}});
    const int64_t deliveries = int64_t(f.stored("MENTREGA", "USUARIO", "ADMIN").size());
    f.prompter.expectError(c.message);
    f.load(c.typed);
    EXPECT_TRUE(f.prompter.done());
    const QString stored = QStringLiteral("0000") + c.typed;
    EXPECT_EQ(f.number->text(), stored);
    EXPECT_EQ(f.number->isEnabled(), !c.held);
    if (c.held) {
      EXPECT_FALSE(f.orderFree(stored));
    }
    EXPECT_TRUE(f.nument->text().isEmpty());
    EXPECT_FALSE(f.receiver->isEnabled());
    for (QAbstractButton* b : {f.reg, f.save, f.deliverAll, f.restoreAll, f.restoreOne})
      EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    if (!c.held) {
      EXPECT_EQ(f.page->focusWidget(), f.number);
      continue;
    }
    EXPECT_EQ(f.grid->model()->rowCount(), c.message == orders::kNothingPending ? 3 : 0);
    f.undo->click();
    settle();
    EXPECT_TRUE(f.orderFree(stored));
    EXPECT_TRUE(f.number->isEnabled());
    EXPECT_EQ(int64_t(f.stored("MENTREGA", "USUARIO", "ADMIN").size()), deliveries);
  }
}

// Another process holds the order: nothing is loaded and the clerk may try again.
TEST(Deliveries, AnOrderLockedByAnotherProcessIsRefusedUntilItIsLetGo) {
  Page f;
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The lock lasts as long as this process.
    char c = 'n';
    std::unique_ptr<OtherStation> other;
    try {
      other = std::make_unique<OtherStation>(f.st.data, "PEDIDOS");
      if (other->lockWhere("FACTURA", kWaiting.toStdString())) c = 'y';
    } catch (...) {
      _exit(2);
    }
    if (write(held[1], &c, 1) != 1 || read(release[0], &c, 1) < 0) _exit(3);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  f.prompter.expectError(orders::kOrderInUse);
  f.load(kWaiting);
  EXPECT_TRUE(f.prompter.done());
  EXPECT_TRUE(f.number->isEnabled());
  EXPECT_EQ(f.page->focusWidget(), f.number);
  EXPECT_EQ(f.grid->model()->rowCount(), 0);
  EXPECT_TRUE(f.clientName->text().isEmpty());
  EXPECT_TRUE(f.w->registerEnabled() == false);

  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);

  f.load(kWaiting);
  EXPECT_FALSE(f.number->isEnabled());
  EXPECT_EQ(f.grid->model()->rowCount(), 3);
}

// ------------------------------------------------------------------ quantities

TEST(Deliveries, AQuantityAboveThePendingOneIsRefusedAndTheEarlierOneComesBack) {
  Page f;
  f.loadFor(kPartlyDelivered);
  f.quantity(3, [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Registrar / Modificar Entrega");
    EXPECT_EQ(child<QLabel>(d, "lblModo")->text(), "Registrar Entrega");
    EXPECT_EQ(child<QLineEdit>(d, "txtCodigo")->text().trimmed(), "005-000002");
    EXPECT_FALSE(child<QLineEdit>(d, "txtDescrip")->text().isEmpty());
    typeQuantity(2)(d);
  });
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{0, 0, 0, 2}));
  EXPECT_EQ(f.column("SALDO"), (std::vector<double>{1000, 0, 15, 1}));
  EXPECT_TRUE(f.save->isEnabled());
  EXPECT_EQ(f.page->focusWidget(), f.grid);

  // 3.5 of 3 pending: refused, the 2 back in the box; cancelled, the line keeps its 2.
  f.quantity(3, [&](QDialog& d) {
    EXPECT_EQ(child<QLabel>(d, "lblModo")->text(), "Modificar Entrega");
    auto* box = child<forms::NumberBox>(d, "txtCantidad");
    EXPECT_EQ(box->value(), 2);
    f.prompter.expectError(orders::kAboveBalance + "3.00");
    orderstest::typeOver(box, QStringLiteral("3.5"));
    child<QAbstractButton>(d, "cmdAceptar")->click();
    settle();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(box->value(), 2);
    EXPECT_EQ(d.focusWidget(), box);
    child<QAbstractButton>(d, "cmdCancelar")->click();
    settle();
  });
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{0, 0, 0, 2}));

  // A pending quantity with decimals is written with two of them; 0 typed changes nothing.
  f.quantity(0, [&](QDialog& d) {
    f.prompter.expectError(orders::kAboveBalance + "1000.00");
    orderstest::typeOver(child<QWidget>(d, "txtCantidad"), QStringLiteral("1000.01"));
    child<QAbstractButton>(d, "cmdAceptar")->click();
    settle();
    typeQuantity(0)(d);
  });
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{0, 0, 0, 2}));
  f.quantity(0, typeQuantity(1000));
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{1000, 0, 0, 2}));
  EXPECT_EQ(f.column("SALDO"), (std::vector<double>{0, 0, 15, 1}));
}

TEST(Deliveries, TheQuantityDialogWaitsForADateAndAReceiver) {
  Page f;
  f.load(kWaiting);
  enterText(f.receiver, QString());
  ASSERT_TRUE(f.reg->isEnabled());
  f.prompter.expectError(QStringLiteral("INDIQUE QUIEN RECIBE LA ENTREGA POR FAVOR"));
  f.reg->click();
  settle();
  EXPECT_EQ(f.page->focusWidget(), f.receiver);

  // A driver chosen stands in for the receiver; an empty date comes first.
  f.choose(f.driver, kDriver);
  f.deliveryDate->clear();
  f.prompter.expectError(QStringLiteral("INDIQUE LA FECHA DE LA ENTREGA POR FAVOR"));
  f.reg->click();
  settle();
  EXPECT_EQ(f.page->focusWidget(), f.deliveryDate);
  f.deliveryDate->setDate(kToday);
  f.quantity(0, typeQuantity(5));
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{5, 0, 0}));
}

TEST(Deliveries, EntregarTodoLeavesACompleteLineAtZeroAndTheRestoreButtonsPutQuantitiesBack) {
  Page f;
  f.loadFor(kPartlyDelivered);
  // No grid line chosen yet.
  f.prompter.expectError(orders::kNoProductChosen);
  f.restoreOne->click();
  settle();
  f.prompter.expectQuestion(orders::kAskDeliverAll, forms::Answer::No);
  f.deliverAll->click();
  settle();
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_FALSE(f.save->isEnabled());

  f.prompter.expectQuestion(orders::kAskDeliverAll, forms::Answer::Yes);
  f.deliverAll->click();
  settle();
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{1000, 0, 15, 3}));
  EXPECT_EQ(f.column("SALDO"), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_TRUE(f.save->isEnabled());
  EXPECT_EQ(f.page->focusWidget(), f.grid);

  // The grid took the cursor back: the line it stands on is remembered, and a
  // complete line stays as it is.
  f.grid->setCurrentRow(1);
  f.prompter.expectError(orders::kProductNotPending);
  f.restoreOne->click();
  settle();

  f.grid->setCurrentRow(2);
  f.prompter.expectQuestion(orders::kAskRestoreOne, forms::Answer::No);
  f.restoreOne->click();
  settle();
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{1000, 0, 15, 3}));
  f.prompter.expectQuestion(orders::kAskRestoreOne, forms::Answer::Yes);
  f.restoreOne->click();
  settle();
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{1000, 0, 0, 3}));
  EXPECT_EQ(f.column("SALDO"), (std::vector<double>{0, 0, 15, 0}));

  f.prompter.expectQuestion(orders::kAskRestoreAll, forms::Answer::Yes);
  f.restoreAll->click();
  settle();
  EXPECT_EQ(f.column("ESTAENT"), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(f.column("SALDO"), (std::vector<double>{1000, 0, 15, 3}));

  // Nothing to deliver now: the save refuses.
  f.prompter.expectError(QStringLiteral("NO SE HAN REGISTRADO ENTREGAS"), QStringLiteral("NO SE PUEDE GRABAR"));
  f.save->click();
  settle();
  EXPECT_TRUE(f.stored("ENTREGAS", "FACTURA", kPartlyDelivered).size() == 2);
}

TEST(Deliveries, TheDocumentBoxesAndThePickUpBox) {
  Page f;
  f.loadFor(kWaiting);
  f.all->click();
  EXPECT_TRUE(f.original->isChecked() && f.copy1->isChecked() && f.copy2->isChecked());
  f.copy1->click();
  EXPECT_FALSE(f.all->isChecked());
  f.copy1->click();
  EXPECT_TRUE(f.all->isChecked());
  f.all->click();
  EXPECT_FALSE(f.original->isChecked() || f.copy1->isChecked() || f.copy2->isChecked());

  // Checking or clearing the pick-up box puts its text in the receiver box.
  for (bool on : {true, false}) {
    f.receiver->setText(QStringLiteral("OTRO"));
    f.collects->click();
    EXPECT_EQ(f.collects->isChecked(), on);
    EXPECT_EQ(f.receiver->text(), orders::kClientCollects);
  }
}

// ------------------------------------------------------------------ saving

TEST(Deliveries, TheSavesChecksRunInOrderAndWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(Page&)> leaveOut;
    QString message;
    const char* focus;
  };
  const Case cases[] = {
      {"the date", [](Page& f) { f.deliveryDate->clear(); }, QStringLiteral("DEBE INDICAR LA FECHA DE LA ENTREGA"),
       "txtFechaEnt"},
      {"the receiver",
       [](Page& f) {
         f.receiver->clear();
         f.driver->setCurrentIndex(0);
       },
       QStringLiteral("POR FAVOR INDIQUE QUIEN RECIBE LA ENTREGA"), "txtRecibido"},
      {"the documents", [](Page& f) { f.original->click(); }, QStringLiteral("DEBE INDICAR LOS DOCUMENTOS QUE LLEVA EL CONDUCTOR"),
       "chkOriginal"},
      {"the vehicle", [](Page& f) { f.vehicle->setCurrentIndex(0); },
       QStringLiteral("DEBE INDICAR EL VEHICULO O EL CHOFER DE LA ENTREGA"), "cmbVehiculo"},
      {"the driver", [](Page& f) { f.driver->setCurrentIndex(0); },
       QStringLiteral("DEBE INDICAR EL VEHICULO O EL CHOFER DE LA ENTREGA"), "cmbConductor"},
      {"the helper", [](Page& f) { f.helper->clear(); }, QStringLiteral("DEBE INDICAR EL NOMBRE DEL AYUDANTE"),
       "txtAyudante"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page f;
    f.loadFor(kWaiting);
    f.quantity(0, typeQuantity(1));
    f.crew();
    c.leaveOut(f);
    f.prompter.expectError(c.message);
    f.save->click();
    settle();
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.page->focusWidget()->objectName().toStdString(), c.focus);
    if (std::string(c.focus) == "txtFechaEnt") {
      EXPECT_TRUE(f.deliveryDate->isEnabled());
    }
    // "No" to the question writes nothing either.
    EXPECT_TRUE(f.save->isEnabled());
  }
  Page f;
  f.loadFor(kWaiting);
  f.quantity(0, typeQuantity(1));
  f.crew();
  f.prompter.expectQuestion(orders::kAskSave, forms::Answer::No, forms::Answer::Yes);
  f.save->click();
  settle();
  EXPECT_TRUE(f.stored("MENTREGA", "NUMFAC", kWaiting).empty());
  EXPECT_TRUE(f.stored("ENTREGAS", "FACTURA", kWaiting).empty());
  EXPECT_FALSE(f.orderFree(kWaiting));
  EXPECT_TRUE(f.save->isEnabled());
}

// A refused save leaves the grid on its line: a click on that line and Enter
// open the quantity dialog, also after the refusal for an empty delivery.
TEST(Deliveries, ARefusedSaveLeavesTheGridOnItsLine) {
  for (bool nothingDelivered : {true, false}) {
    SCOPED_TRACE(nothingDelivered ? "nothing delivered" : "no helper");
    Page f;
    f.loadFor(kWaiting);
    f.quantity(1, typeQuantity(1));
    if (nothingDelivered) {
      f.prompter.expectQuestion(orders::kAskRestoreAll, forms::Answer::Yes);
      f.restoreAll->click();
      settle();
      f.prompter.expectError(QStringLiteral("NO SE HAN REGISTRADO ENTREGAS"), QStringLiteral("NO SE PUEDE GRABAR"));
    } else {
      f.crew();
      f.helper->clear();
      f.prompter.expectError(QStringLiteral("DEBE INDICAR EL NOMBRE DEL AYUDANTE"));
    }
    f.save->click();
    settle();
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.grid->currentRow(), 1);

    f.runner.expect("entregar", typeQuantity(2));
    orderstest::activate(*f.w);
    const QRect cell = f.grid->visualRect(f.grid->model()->index(1, 0));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    QTest::keyClick(f.grid, Qt::Key_Return);
    settle();
    EXPECT_TRUE(f.runner.done());
    EXPECT_EQ(f.column("ESTAENT")[1], 2);
    EXPECT_EQ(f.page->focusWidget(), f.grid);
  }
}

// With a driver the receiver stored is the driver's name, whatever was typed;
// lines left at 0 write nothing; the departure question opens the departure window.
TEST(Deliveries, ADeliveryWithADriverStoresItsRowsFieldByField) {
  Page f;
  f.loadFor(kPartlyDelivered, QStringLiteral("PEDRO PICAPIEDRA"));
  f.quantity(0, typeQuantity(250.25));
  f.quantity(3, typeQuantity(3));
  f.crew();
  f.copy2->click();
  f.deliverTo->setText(QStringLiteral("  OBRA COSTA DEL ESTE  "));
  f.saveYes(true, forms::Answer::Yes);
  EXPECT_EQ(f.departure.opened, 1);

  const auto deliveries = f.stored("MENTREGA", "NUMFAC", kPartlyDelivered);
  ASSERT_EQ(deliveries.size(), 2u);
  const Row& m = deliveries[1];
  EXPECT_EQ(m.at("NUMENT").num(), kFirstFree);
  EXPECT_EQ(m.at("FECHA").date(), kToday);
  EXPECT_EQ(m.at("HORA").str(), "14:05:09");
  EXPECT_EQ(m.at("RECIBIDO").str(), kDriver.toStdString());
  EXPECT_EQ(m.at("E_ORIGINAL").num(), 1);
  EXPECT_EQ(m.at("E_COPIA1").num(), 0);
  EXPECT_EQ(m.at("E_COPIA2").num(), 1);
  for (const char* r : {"R_ORIGINAL", "R_COPIA1", "R_COPIA2", "CLIENTRET"}) EXPECT_EQ(m.at(r).num(), 0) << r;
  EXPECT_EQ(m.at("CONDUCTOR").num(), 4);
  EXPECT_EQ(m.at("VEHICULO").num(), 3);
  EXPECT_EQ(m.at("AYUDANTE").str(), "CÉSAR IBARRA");
  EXPECT_EQ(m.at("ENTREGARA").str(), "OBRA COSTA DEL ESTE");
  EXPECT_EQ(m.at("ENT_TEL").str(), "6543-2100");
  EXPECT_EQ(m.at("USUARIO").str(), "ADMIN");
  EXPECT_EQ(m.at("GARITA").num(), 2);
  EXPECT_EQ(m.at("NUMRECIBO").str(), "");
  EXPECT_TRUE(m.at("F_RECIBIDO").isEmpty());

  const auto lines = f.stored("ENTREGAS", "FACTURA", kPartlyDelivered);
  ASSERT_EQ(lines.size(), 4u);  // two of the earlier delivery, two of this one
  struct Expected {
    int linea;
    const char* codigo;
    double cantidad;
  };
  const Expected expected[] = {{1, "001-000004", 250.25}, {4, "005-000002", 3}};
  for (size_t i = 0; i < 2; ++i) {
    const Row& e = lines[2 + i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.at("FECHA").date(), kToday);
    EXPECT_EQ(e.at("FACTURA").str(), kPartlyDelivered.toStdString());
    EXPECT_EQ(e.at("LINEA").num(), expected[i].linea);
    EXPECT_EQ(e.at("CODIGO").str(), expected[i].codigo);
    EXPECT_EQ(e.at("CANTIDAD").num(), expected[i].cantidad);
    EXPECT_EQ(e.at("ENLACE").str(), "00001002  " + std::to_string(expected[i].linea));
    EXPECT_EQ(e.at("FECHASIS").date(), kToday);
    EXPECT_EQ(e.at("HORASIS").str(), "14:05:09");
    EXPECT_EQ(e.at("USUARIO").str(), "ADMIN");
    EXPECT_EQ(e.at("EXPLICA").str(), kDriver.toStdString());
    EXPECT_EQ(e.at("NUMENT").num(), kFirstFree);
    EXPECT_EQ(e.at("NREGRESO").str(), "");
  }

  const auto order = f.stored("DPEDIDOS", "FACTURA", kPartlyDelivered);
  ASSERT_EQ(order.size(), 4u);
  const double entregado[] = {1250.25, 8, 0, 3}, porentrega[] = {749.75, 0, 15, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(order[i].at("ENTREGADO").num(), entregado[i]) << i;
    EXPECT_EQ(order[i].at("PORENTREGA").num(), porentrega[i]) << i;
    EXPECT_EQ(order[i].at("CANTIDAD").num(), entregado[i] + porentrega[i]) << i;
  }

  // The order is let go; only "Imprimir", "Deshacer" and "Salir" serve now.
  EXPECT_TRUE(f.orderFree(kPartlyDelivered));
  EXPECT_EQ(f.nument->text(), QString::number(kFirstFree));
  EXPECT_EQ(f.st.session.get("vg_nument")->num(), kFirstFree);
  EXPECT_EQ(f.st.session.get("tot_linef")->num(), 4);
  EXPECT_EQ(f.st.session.get("vp_chof")->str(), kDriver.toStdString());
  EXPECT_EQ(f.st.session.get("vp_car")->str(), kVehicle.toStdString());
  EXPECT_EQ(f.st.session.get("vp_ayud")->str(), "CÉSAR IBARRA");
  EXPECT_TRUE(f.print->isEnabled());
  EXPECT_EQ(f.page->focusWidget(), f.print);
  for (QAbstractButton* b : {f.reg, f.save, f.deliverAll, f.restoreAll, f.restoreOne})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// The quantity buttons change nothing and allow no second save, before a load and after a save.
TEST(Deliveries, NoQuantityButtonWorksBeforeALoadOrAfterTheSave) {
  Page f;
  auto pressAll = [&] {
    orderstest::activate(*f.w);
    for (QAbstractButton* b : {f.reg, f.deliverAll, f.restoreAll, f.restoreOne, f.save}) {
      forms::activate(b);
      settle();
    }
    for (char key : {'R', 'E', 'T', 'P', 'G'}) {
      QTest::keyClick(f.w.get(), key, Qt::AltModifier);
      settle();
    }
  };
  pressAll();
  EXPECT_EQ(f.page->tmpdp().count(), 0u);

  f.loadFor(kWaiting);
  f.prompter.expectQuestion(orders::kAskDeliverAll, forms::Answer::Yes);
  f.deliverAll->click();
  settle();
  f.crew();
  f.saveYes();
  const auto before = f.column("ESTAENT");
  pressAll();
  EXPECT_EQ(f.column("ESTAENT"), before);
  EXPECT_EQ(f.stored("MENTREGA", "NUMFAC", kWaiting).size(), 1u);
  EXPECT_EQ(f.stored("ENTREGAS", "FACTURA", kWaiting).size(), 3u);
  const auto order = f.stored("DPEDIDOS", "FACTURA", kWaiting);
  for (const Row& r : order) EXPECT_EQ(r.at("PORENTREGA").num(), 0);

  // The order has nothing left: loaded again it is refused.
  f.undo->click();
  settle();
  f.prompter.expectError(orders::kNothingPending);
  f.load(kWaiting);
}

TEST(Deliveries, AClientPickUpNeedsNoCrewStoresTheTypedReceiverAndAsksNoDepartureQuestion) {
  Page f;
  f.load(QStringLiteral("o201"));
  ASSERT_EQ(f.number->text(), "O0000201");
  f.collects->click();
  EXPECT_EQ(f.receiver->text(), orders::kClientCollects);
  enterText(f.receiver, QStringLiteral("juana la cubana"));
  f.quantity(1, typeQuantity(8));
  f.original->click();
  f.saveYes(false);
  EXPECT_EQ(f.departure.opened, 0);

  const auto m = f.stored("MENTREGA", "NUMFAC", QStringLiteral("O0000201"));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].at("RECIBIDO").str(), "JUANA LA CUBANA");
  EXPECT_EQ(m[0].at("CLIENTRET").num(), 1);
  // The lists stood on their first entries, the placeholders.
  EXPECT_EQ(m[0].at("CONDUCTOR").num(), 1);
  EXPECT_EQ(m[0].at("VEHICULO").num(), 1);
  EXPECT_EQ(m[0].at("AYUDANTE").str(), "");
  const auto e = f.stored("ENTREGAS", "FACTURA", QStringLiteral("O0000201"));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].at("EXPLICA").str(), "JUANA LA CUBANA");
  EXPECT_EQ(e[0].at("CANTIDAD").num(), 8);
  EXPECT_EQ(e[0].at("LINEA").num(), 2);
  EXPECT_EQ(f.st.session.get("vp_chof")->str(), "(NINGUNO)");
}

TEST(Deliveries, TheNumberStoredIsTakenAtTheSaveWhenAnotherStationSavedSinceTheLoad) {
  Page f;
  f.loadFor(kWaiting);
  EXPECT_EQ(f.nument->text(), QString::number(kFirstFree));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      auto m = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "MENTREGA"));
      model::appendDelivery(*m, {{"NUMFAC", Value("00001004")}, {"RECIBIDO", Value("OTRA GARITA")}});
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  f.quantity(2, typeQuantity(2));
  f.crew();
  f.saveYes();
  EXPECT_EQ(f.nument->text(), QString::number(kFirstFree + 1));
  const auto m = f.stored("MENTREGA", "NUMFAC", kWaiting);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].at("NUMENT").num(), kFirstFree + 1);
  EXPECT_EQ(f.stored("ENTREGAS", "FACTURA", kWaiting).at(0).at("NUMENT").num(), kFirstFree + 1);
  EXPECT_EQ(f.stored("MENTREGA", "NUMFAC", QStringLiteral("00001004")).at(0).at("NUMENT").num(), kFirstFree);
}

TEST(Deliveries, ADeliveryLoadedBeforeMidnightAndSavedAfterItKeepsTheLoadDayOnItsLines) {
  Page f;
  f.clock.reset();
  f.clock = std::make_unique<forms::ClockScope>(QDateTime(QDate(2010, 5, 3), QTime(23, 59, 50)));
  f.undo->click();  // the date box takes the day when the number box is entered
  settle();
  f.loadFor(kWaiting);
  EXPECT_EQ(f.deliveryDate->date(), kToday);
  f.quantity(0, typeQuantity(30));
  f.crew();
  f.clock.reset();
  f.clock = std::make_unique<forms::ClockScope>(QDateTime(QDate(2010, 5, 4), QTime(0, 0, 10)));
  f.saveYes();
  const auto m = f.stored("MENTREGA", "NUMFAC", kWaiting);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].at("FECHA").date(), xbase::Date::fromYmd(2010, 5, 4));
  EXPECT_EQ(m[0].at("HORA").str(), "00:00:10");
  const auto e = f.stored("ENTREGAS", "FACTURA", kWaiting);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].at("FECHA").date(), kToday);
  EXPECT_EQ(e[0].at("FECHASIS").date(), xbase::Date::fromYmd(2010, 5, 4));
  EXPECT_EQ(e[0].at("HORASIS").str(), "00:00:10");
}

// An order line held by another station makes the save wait with the notice up.
TEST(Deliveries, ASaveWaitsWithTheLockingNoticeWhileAnotherStationHoldsAnOrderLine) {
  Page f;
  f.loadFor(kWaiting);
  f.quantity(1, typeQuantity(10));
  f.crew();
  OtherStation other(f.st.data, "DPEDIDOS");
  ASSERT_TRUE(other.lockWhere("ENLACE", "00001003  2"));
  forms::NoticeRecorder notices;
  bool sawNotice = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!forms::Notice::showing().contains(shell::kLockingNotice)) return;
    sawNotice = true;
    // The line is still as it was while the save waits.
    auto lines = f.stored("DPEDIDOS", "ENLACE", "00001003  2");
    EXPECT_EQ(lines.at(0).at("ENTREGADO").num(), 0);
    // And the order stays this station's until its lines are written.
    EXPECT_FALSE(f.orderFree(kWaiting));
    other.t->unlockAll();
    poll.stop();
  });
  poll.start(10);
  f.saveYes();
  EXPECT_TRUE(sawNotice);
  EXPECT_TRUE(notices.texts().contains(shell::kLockingNotice));
  EXPECT_TRUE(forms::Notice::showing().isEmpty());
  const auto lines = f.stored("DPEDIDOS", "ENLACE", "00001003  2");
  EXPECT_EQ(lines.at(0).at("ENTREGADO").num(), 10);
  EXPECT_EQ(lines.at(0).at("PORENTREGA").num(), 30);
  EXPECT_EQ(f.stored("ENTREGAS", "FACTURA", kWaiting).size(), 1u);
}

TEST(Deliveries, AMissingOrderLineIsReportedAndTheRestIsWritten) {
  Page f;
  f.waitingDeliveredInFull();
  {
    auto lines = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "DPEDIDOS"));
    for (lines->goTop(); !lines->eof(); lines->skip())
      if (lines->get("ENLACE").str() == "00001003  2") lines->markDeleted();
  }
  f.prompter.expectQuestion(orders::kAskSave, forms::Answer::Yes);
  f.prompter.expectError(orders::kOrderLineMissing);
  f.prompter.expectQuestion(orders::kAskDeparture, forms::Answer::No);
  f.save->click();
  settle();
  const auto e = f.stored("ENTREGAS", "FACTURA", kWaiting);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].at("LINEA").num(), 1);
  EXPECT_EQ(e[1].at("LINEA").num(), 3);
  EXPECT_EQ(f.st.session.get("tot_linef")->num(), 3);
}

// The disk fills during a save, at each of its writes in turn: the save stops
// and shows the error naming the file, "Imprimir" stays off, and every table
// it wrote checks sound with no part of a row in it.
TEST(Deliveries, ASaveOnAFullDiskStopsWithTheErrorAndLeavesTheTablesSound) {
  int writes = 0;  // of a save that goes through, counted first
  for (int n = 0; n == 0 || n <= writes; ++n) {
    SCOPED_TRACE("the disk full from write " + std::to_string(n));
    Page f;
    f.waitingDeliveredInFull();
    std::string error;
    forms::Application::setErrorHandler([&](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        error = x.what();
      }
    });
    f.prompter.expectQuestion(orders::kAskSave, forms::Answer::Yes);
    if (n == 0) f.prompter.expectQuestion(orders::kAskDeparture, forms::Answer::No);
    writesSeen = 0;
    fullFrom = n == 0 ? INT32_MAX : n;
    f.save->click();
    settle();
    fullFrom = 0;
    forms::Application::setErrorHandler(nullptr);
    if (n == 0) {
      ASSERT_EQ(error, "");
      writes = writesSeen;
      ASSERT_GT(writes, 3);
      continue;
    }
    EXPECT_NE(error.find(f.st.data.string()), std::string::npos) << "the error names the file: " << error;
    EXPECT_FALSE(f.print->isEnabled()) << "the save went on as if it had been made";
    for (const char* table : {"MENTREGA", "ENTREGAS", "DPEDIDOS"}) {
      const auto path = xbase::Workspace::findFile(f.st.data, table);
      for (const auto& p : xbase::checkTable(path)) ADD_FAILURE() << p;
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_GT(bytes.size(), 12u);
      const size_t headerLength = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
      const size_t recordLength = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
      EXPECT_LE((bytes.size() - headerLength) % recordLength, 1u) << table << ": part of a row at the end";
    }
    if (HasFailure()) return;
  }
}

TEST(Deliveries, SalirAndTheClosingWindowLetTheOrderGo) {
  for (bool bySalir : {true, false}) {
    SCOPED_TRACE(bySalir);
    Page f;
    f.loadFor(kWaiting);
    ASSERT_FALSE(f.orderFree(kWaiting));
    if (bySalir) f.quit->click();
    else f.w->close();
    settle();
    EXPECT_FALSE(f.w->isVisible());
    EXPECT_TRUE(f.orderFree(kWaiting));
  }
}

// ------------------------------------------------------------------ the voucher

namespace {

// Chooses an option in `prnent` (0 keeps the first) and presses the button.
forms::ScriptedRunner::Driver printOption(int option, const char* button = "cmdAceptar") {
  return [option, button](QDialog& d) {
    auto* group = child<QWidget>(d, "optOpciones");
    if (option > 0) QTest::mouseClick(group->findChildren<QRadioButton*>().at(option - 1), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(d, button), Qt::LeftButton);
    settle();
  };
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// "Imprimir" hands the stored number, the driver and the lines of the option
// to the voucher, as often as wanted; cancelled, it prints nothing.
TEST(Deliveries, ImprimirPrintsTheStoredDeliveryWithTheLinesOfTheOption) {
  Page f;
  const fs::path port = f.st.temp / "port.prn";
  f.st.session.portfact_ = port.string();
  f.loadFor(kPartlyDelivered);
  // Another station saves first: the voucher carries the number stored, not the one shown.
  f.st.append("MENTREGA", {{{"NUMENT", Value(kFirstFree)}, {"NUMFAC", Value("00001004")}}});
  f.quantity(3, typeQuantity(3));
  f.crew();
  f.saveYes();
  ASSERT_TRUE(f.print->isEnabled());

  struct Case {
    int option;
    std::vector<const char*> printed, left;
  };
  const Case cases[] = {
      {0, {"TOMACORRIENTE DOBLE"}, {"BLOQUE DE CEMENTO", "ARENA LAVADA", "MALLA ELECTROSOLDADA"}},
      {3, {"BLOQUE DE CEMENTO", "MALLA ELECTROSOLDADA"}, {"ARENA LAVADA", "TOMACORRIENTE DOBLE"}},
      {4, {"BLOQUE DE CEMENTO", "ARENA LAVADA", "MALLA ELECTROSOLDADA", "TOMACORRIENTE DOBLE"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    fs::remove(port);
    f.runner.expect("prnent", printOption(c.option));
    f.print->click();
    settle();
    const std::string voucher = slurp(port);
    EXPECT_NE(voucher.find("#Entrega: " + std::to_string(kFirstFree + 1)), std::string::npos);
    EXPECT_NE(voucher.find("# Factura:  00001002"), std::string::npos);
    // Names go out in the table's code page: the driver's accent is no UTF-8 there.
    EXPECT_NE(voucher.find("(JES\xDAS OLMEDO)"), std::string::npos);
    for (const char* d : c.printed) EXPECT_NE(voucher.find(d), std::string::npos) << d;
    for (const char* d : c.left) EXPECT_EQ(voucher.find(d), std::string::npos) << d;
    // The restriction is lifted afterwards.
    EXPECT_EQ(f.page->tmpdp().count(), 4u);
    EXPECT_EQ(f.grid->model()->rowCount(), 4);
  }
  EXPECT_EQ(f.st.session.get("vr_recpor")->str(), kDriver.toStdString());
  EXPECT_EQ(f.st.session.get("vr_ped")->str(), kPartlyDelivered.toStdString());

  fs::remove(port);
  f.runner.expect("prnent", printOption(2, "cmdCancelar"));
  f.print->click();
  settle();
  EXPECT_FALSE(fs::exists(port));
  EXPECT_TRUE(f.print->isEnabled());
}

// What is pasted into "Recibido por" and "Ayudante" from another program: a character
// the tables' code page cannot hold, control characters, an escape sequence and line
// breaks. The delivery is saved whole, nothing of them is stored, and no line break
// reaches the voucher's 22-row pages.
TEST(Deliveries, PastedReceiverAndHelperAreStoredAndPrintedWithoutWhatTheyCannotHold) {
  Page f;
  const fs::path port = f.st.temp / "port.prn";
  f.st.session.portfact_ = port.string();
  const QString refused = QString::fromUtf8("CARACTER NO VALIDO EN ESTE CAMPO: \u03a9");
  auto paste = [&](forms::TextBox* box, const QString& text) {
    orderstest::activate(*f.w);
    box->setFocus(Qt::TabFocusReason);
    settle();
    box->selectAll();
    QGuiApplication::clipboard()->setText(text);
    f.prompter.expectError(refused);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    settle();
    QTest::keyClick(box, Qt::Key_Tab);
    settle();
  };
  f.load(kPartlyDelivered);
  f.collects->click();
  paste(f.receiver, QString::fromUtf8("juan \u03a9\x01\x07\x1b[0m\tperez\r\nsegunda"));
  EXPECT_EQ(f.receiver->text(), "JUAN [0M PEREZ SEGUNDA");
  f.quantity(3, typeQuantity(3));
  f.choose(f.vehicle, kVehicle);
  f.choose(f.driver, kDriver);
  paste(f.helper, QString::fromUtf8("C\u00c9SAR \u03a9\nIBARRA\n"));
  EXPECT_EQ(f.helper->text(), QString::fromUtf8("C\u00c9SAR  IBARRA "));
  f.original->click();
  f.saveYes(false);
  EXPECT_TRUE(f.prompter.done());

  const auto m = f.stored("MENTREGA", "NUMFAC", kPartlyDelivered);
  ASSERT_EQ(m.size(), 2u);  // the demo's earlier one and this one
  EXPECT_EQ(m[1].at("RECIBIDO").str(), "JUAN [0M PEREZ SEGUNDA");
  EXPECT_EQ(m[1].at("AYUDANTE").str(), "C\u00c9SAR  IBARRA");
  EXPECT_EQ(f.stored("ENTREGAS", "EXPLICA", QStringLiteral("JUAN [0M PEREZ SEGUNDA")).size(), 1u);

  f.runner.expect("prnent", printOption(4));
  f.print->click();
  settle();
  const std::string voucher = slurp(port);
  ASSERT_FALSE(voucher.empty());
  EXPECT_NE(voucher.find("Ayud: C\xC9SAR  IBARRA"), std::string::npos);
  // The only line ends are the layout's own: 22 rows, each ended by CR LF.
  EXPECT_EQ(std::count(voucher.begin(), voucher.end(), '\n'), 22);
  for (size_t i = voucher.find('\n'); i != std::string::npos; i = voucher.find('\n', i + 1))
    EXPECT_EQ(voucher[i - 1], '\r') << "a line break of its own at byte " << i;
  for (char c : voucher) {
    if (static_cast<unsigned char>(c) < 32) {
      EXPECT_TRUE(c == '\r' || c == '\n' || c == 15 || c == 18) << int(c);
    }
  }
}

// ------------------------------------------------------------------ two stations

namespace {

// A station in a process of its own: the test binary run again on one test,
// told by its environment which installation and order, how many deliveries of
// how much on the first line; it waits for a byte on its gate and reports
// every delivery number it stored on its pipe.
struct StationProcess {
  pid_t pid = -1;
  int gate = -1;
  int results = -1;

  StationProcess(const fs::path& start, const QString& order, int rounds, double qty, const std::string& user) {
    int g[2], r[2];
    if (pipe(g) != 0 || pipe(r) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid == 0) {
      close(g[1]);
      close(r[0]);
      setenv("VT_START", start.c_str(), 1);
      setenv("VT_ORDER", order.toStdString().c_str(), 1);
      setenv("VT_ROUNDS", std::to_string(rounds).c_str(), 1);
      setenv("VT_QTY", std::to_string(qty).c_str(), 1);
      setenv("VT_USER", user.c_str(), 1);
      setenv("VT_GATE", std::to_string(g[0]).c_str(), 1);
      setenv("VT_RESULTS", std::to_string(r[1]).c_str(), 1);
      if (!freopen("/dev/null", "w", stdout)) _exit(5);
      execl("/proc/self/exe", "station", "--gtest_also_run_disabled_tests",
            "--gtest_filter=DeliveryStation.DISABLED_SavesItsRounds", nullptr);
      _exit(6);
    }
    close(g[0]);
    close(r[1]);
    gate = g[1];
    results = r[0];
  }
  void go() const {
    if (write(gate, "g", 1) != 1) ADD_FAILURE() << "gate";
  }
  // The numbers it stored, once it has ended; its exit status must be 0.
  std::vector<int64_t> finish() {
    std::vector<int64_t> out;
    int64_t n;
    while (read(results, &n, sizeof n) == sizeof n) out.push_back(n);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(gate);
    close(results);
    return out;
  }
};

}  // namespace

// The child's side of StationProcess: client pick-ups, each loading the order
// afresh and delivering the quantity on its first line.
TEST(DeliveryStation, DISABLED_SavesItsRounds) {
  const char* start = std::getenv("VT_START");
  ASSERT_NE(start, nullptr);
  const QString order = QString::fromLatin1(std::getenv("VT_ORDER"));
  const int rounds = std::atoi(std::getenv("VT_ROUNDS"));
  const double qty = std::atof(std::getenv("VT_QTY"));
  const int gate = std::atoi(std::getenv("VT_GATE"));
  const int results = std::atoi(std::getenv("VT_RESULTS"));

  shell::Session s;
  s.start = start;
  shell::readStation(s);
  shell::enterDataFolder(s);
  shell::readParamet(s);
  s.usuario = std::getenv("VT_USER");
  orders::Pedent w(s);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  settle();
  QWidget& p = *w.page(orders::Pedent::Deliveries);
  auto* page = dynamic_cast<orders::DeliveriesPage*>(&p);
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  char c;
  ASSERT_EQ(read(gate, &c, 1), 1);
  for (int i = 0; i < rounds; ++i) {
    SCOPED_TRACE(i);
    enterText(child<QWidget>(p, "txtFactura"), order);
    ASSERT_FALSE(child<QWidget>(p, "txtFactura")->isEnabled());
    child<QAbstractButton>(p, "chkClienteRet")->click();
    enterText(child<QWidget>(p, "txtRecibido"), QStringLiteral("CLIENTE"));
    child<QAbstractButton>(p, "chkOriginal")->click();
    runner.expect("entregar", typeQuantity(qty));
    auto* grid = child<forms::Grid>(p, "Grid1");
    orderstest::activate(w);
    grid->setFocus(Qt::MouseFocusReason);
    settle();
    grid->setCurrentRow(0);
    QTest::keyClick(grid, Qt::Key_Return);
    settle();
    ASSERT_EQ(page->tmpdp().count() > 0, true);
    prompter.expectQuestion(orders::kAskSave, forms::Answer::Yes);
    child<QAbstractButton>(p, "cmdGrabar")->click();
    settle();
    ASSERT_TRUE(prompter.done());
    const int64_t n = s.get("vg_nument").value_or(Value(0)).num();
    ASSERT_EQ(write(results, &n, sizeof n), ssize_t(sizeof n));
    child<QAbstractButton>(p, "cmdDeshacer")->click();
    settle();
  }
  w.setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST(Deliveries, TwoProcessesSavingDifferentOrdersAtOnceAndTheSameOrderOneAfterTheOther) {
  orderstest::Station st;
  constexpr int kRounds = 6;
  const QString a = kWaiting, b = QStringLiteral("O0000201");
  {
    StationProcess one(st.start, a, kRounds, 1.5, "UNO");
    StationProcess two(st.start, b, kRounds, 0.5, "DOS");
    one.go();
    two.go();
    const auto first = one.finish(), second = two.finish();
    ASSERT_EQ(first.size(), size_t(kRounds));
    ASSERT_EQ(second.size(), size_t(kRounds));
    std::set<int64_t> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all.size(), size_t(2 * kRounds));
    EXPECT_EQ(*all.begin(), kFirstFree);
    EXPECT_EQ(*all.rbegin(), kFirstFree + 2 * kRounds - 1);
    // Each station's numbers rise, and its MENTREGA rows carry them.
    for (auto [numbers, order, user] : {std::tuple{first, a, "UNO"}, std::tuple{second, b, "DOS"}}) {
      const auto m = st.rows("MENTREGA", "NUMFAC", order.toStdString());
      ASSERT_EQ(m.size(), size_t(kRounds));
      for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(m[size_t(i)].at("NUMENT").num(), numbers[size_t(i)]);
        EXPECT_EQ(m[size_t(i)].at("USUARIO").str(), user);
      }
      const auto e = st.rows("ENTREGAS", "FACTURA", order.toStdString());
      ASSERT_EQ(e.size(), size_t(kRounds));
      for (int i = 0; i < kRounds; ++i) EXPECT_EQ(e[size_t(i)].at("NUMENT").num(), numbers[size_t(i)]);
    }
  }
  auto firstLine = [&](const QString& order) { return st.rows("DPEDIDOS", "FACTURA", order.toStdString()).at(0); };
  EXPECT_EQ(firstLine(a).at("ENTREGADO").num(), 9);
  EXPECT_EQ(firstLine(a).at("PORENTREGA").num(), 21);
  EXPECT_EQ(firstLine(b).at("ENTREGADO").num(), 3);
  EXPECT_EQ(firstLine(b).at("PORENTREGA").num(), 9);

  // The same order, one station after the other: the second loads what the first left.
  std::vector<int64_t> numbers;
  for (auto [qty, user] : {std::pair{2.25, "UNO"}, std::pair{4.0, "DOS"}}) {
    StationProcess one(st.start, a, 2, qty, user);
    one.go();
    const auto n = one.finish();
    numbers.insert(numbers.end(), n.begin(), n.end());
  }
  const int64_t next = kFirstFree + 2 * kRounds;
  EXPECT_EQ(numbers, (std::vector<int64_t>{next, next + 1, next + 2, next + 3}));
  EXPECT_EQ(firstLine(a).at("ENTREGADO").num(), 9 + 4.5 + 8);
  EXPECT_EQ(firstLine(a).at("PORENTREGA").num(), 21 - 4.5 - 8);
  const auto e = st.rows("ENTREGAS", "FACTURA", a.toStdString());
  ASSERT_EQ(e.size(), size_t(kRounds + 4));
  EXPECT_EQ(e[size_t(kRounds)].at("CANTIDAD").num(), 2.25);
  EXPECT_EQ(e[size_t(kRounds + 3)].at("CANTIDAD").num(), 4);
  EXPECT_EQ(e[size_t(kRounds + 3)].at("USUARIO").str(), "DOS");
}

// ------------------------------------------------------------------ pictures

TEST(Deliveries, PicturesOfThePageAndTheQuantityDialog) {
  Page f;
  const fs::path shots = orderstest::shotsFolder();
  EXPECT_TRUE(forms::renderToPng(*f.w, QString::fromStdString((shots / "pedent_entregas_idle.png").string())));
  f.loadFor(kPartlyDelivered);
  f.crew();
  f.copy1->click();
  f.quantity(0, typeQuantity(250));
  f.quantity(3, [&](QDialog& d) {
    orderstest::activate(d);
    EXPECT_TRUE(forms::renderToPng(d, QString::fromStdString((shots / "entregar.png").string())));
    typeQuantity(3)(d);
  });
  f.grid->setCurrentRow(2);
  settle();
  EXPECT_TRUE(forms::renderToPng(*f.w, QString::fromStdString((shots / "pedent_entregas.png").string())));
}

TEST(Deliveries, HotKeysReachTheirButtons) {
  Page f;
  f.loadFor(kPartlyDelivered);
  f.prompter.expectQuestion(orders::kAskDeliverAll, forms::Answer::Yes);
  QTest::keyClick(f.w.get(), Qt::Key_E, Qt::AltModifier);
  settle();
  EXPECT_TRUE(f.prompter.done());
  f.grid->setCurrentRow(0);
  f.prompter.expectQuestion(orders::kAskRestoreOne, forms::Answer::Yes);
  QTest::keyClick(f.w.get(), Qt::Key_P, Qt::AltModifier);
  settle();
  EXPECT_TRUE(f.prompter.done());
  f.prompter.expectQuestion(orders::kAskRestoreAll, forms::Answer::Yes);
  QTest::keyClick(f.w.get(), Qt::Key_T, Qt::AltModifier);
  settle();
  EXPECT_TRUE(f.prompter.done());
}

// Yes to the departure question opens the fleet's departure window, which receives nothing.
TEST(Deliveries, YesToTheDepartureQuestionOpensTheDepartureWindow) {
  Page f;
  fleet::registerAreas();
  f.loadFor(kWaiting);
  f.quantity(0, typeQuantity(1));
  f.crew();
  f.runner.expect("formsalcarr", [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "REGISTRO DE TIEMPO DE VEHICULOS");
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == "Salir") b->click();
    settle();
  });
  f.saveYes(true, forms::Answer::Yes);
  EXPECT_TRUE(f.runner.done());
  EXPECT_EQ(f.page->focusWidget(), f.print);
}
