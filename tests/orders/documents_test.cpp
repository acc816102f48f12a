// Receipt of documents (page 3 of the orders window) and the delivery search,
// on a demo installation: delivery 1 has its documents back, delivery 2 has
// them out (original and copy 1 sent) for invoice 00001002 of client 1002.
#include "orders/page_documents.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <memory>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "orders/pedent.h"
#include "orders/seekent.h"
#include "orders_support.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using orderstest::child;
using orderstest::enterText;
using orderstest::settle;
using xbase::Value;
using Row = std::vector<std::pair<std::string, Value>>;
using Stored = std::map<std::string, Value>;

namespace {

const QDateTime kNow(QDate(2010, 5, 3), QTime(16, 20, 31));

// A delivery row as the delivery registration leaves it, documents out.
Row delivery(int nument, const std::string& numfac, int original, int copy1, int copy2) {
  return {{"NUMENT", Value(nument)},       {"NUMFAC", Value(numfac)},
          {"FECHA", Value(xbase::Date::fromYmd(2010, 5, 2))}, {"HORA", Value("10:15:00")},
          {"RECIBIDO", Value("JESÚS OLMEDO")}, {"E_ORIGINAL", Value(original)},
          {"E_COPIA1", Value(copy1)},     {"E_COPIA2", Value(copy2)},
          {"CONDUCTOR", Value(4)},        {"VEHICULO", Value(2)},
          {"ENTREGARA", Value("SR. PRUEBA")}, {"USUARIO", Value("CAJERA")},
          {"GARITA", Value(1)}};
}

Row histocxc(const std::string& numdoc, int kind, double credit, int client) {
  return {{"NUMDOC", Value(numdoc)}, {"CODTRA", Value(kind)}, {"CREDITO", Value(credit)}, {"NUMCLI", Value(client)}};
}

// The prompter, noting whether the difference marks are up while a box is.
class WatchingPrompter : public forms::ScriptedPrompter {
 public:
  std::vector<QWidget*> watched;
  std::vector<bool> seen;  // all watched widgets visible, one entry per box
  forms::Answer show(const forms::Box& box) override {
    bool all = !watched.empty();
    for (QWidget* w : watched) all = all && w->isVisible();
    seen.push_back(all);
    return ScriptedPrompter::show(box);
  }
};

// The window on a demo station, on page 3.
struct Page {
  orderstest::Station st;
  forms::ClockScope clock{kNow};
  WatchingPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<orders::Pedent> w;
  double total2 = 0;  // the total of invoice 00001002

  forms::TextBox *number = nullptr, *factura = nullptr, *clientName = nullptr, *receipt = nullptr, *remark = nullptr;
  forms::NumberBox *total = nullptr, *amount = nullptr, *clientNo = nullptr;
  forms::DateBox *fecha = nullptr, *deliveryDate = nullptr;
  forms::TextBox *receiver = nullptr, *deliverTo = nullptr, *address = nullptr;
  std::array<QLabel*, 3> sent{}, picture{};
  std::array<QAbstractButton*, 3> toggle{};
  QCheckBox* all = nullptr;
  QAbstractButton *search = nullptr, *save = nullptr, *undo = nullptr;

  Page() {
    total2 = st.rows("VENTAS", "NUMFAC", "00001002").at(0).at("TOTAL").num();
    // Receipts of client 1002 for that total, and a few that fail.
    st.append("HISTOCXC", {histocxc("QT000123", 2, total2, 1002), histocxc("QT000045", 2, total2, 1002),
                           histocxc("QT000150", 2, 1500, 1002), histocxc("QT000200", 2, total2, 1005),
                           histocxc("QT000300", 2, 0, 1002)});
  }
  ~Page() {
    if (w) w->setAttribute(Qt::WA_DeleteOnClose, false);
  }

  void open() {
    w = std::make_unique<orders::Pedent>(st.session);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
    w->showPage(orders::Pedent::Documents);
    settle();
    QWidget& p = *w->page(orders::Pedent::Documents);
    number = child<forms::TextBox>(p, "txtNument");
    factura = child<forms::TextBox>(p, "txtFactura");
    fecha = child<forms::DateBox>(p, "txtFecha");
    clientNo = child<forms::NumberBox>(p, "txtNumcli");
    clientName = child<forms::TextBox>(p, "txtNomcli");
    deliverTo = child<forms::TextBox>(p, "txtEntregara");
    address = child<forms::TextBox>(p, "txtDireccion");
    deliveryDate = child<forms::DateBox>(p, "txtFechaEnt");
    receiver = child<forms::TextBox>(p, "txtRecibido");
    total = child<forms::NumberBox>(p, "txtMonto");
    receipt = child<forms::TextBox>(p, "txtNumrecibo");
    amount = child<forms::NumberBox>(p, "txtValor");
    remark = child<forms::TextBox>(p, "txtObserva");
    const char* sentNames[] = {"lblEnvOriginal", "lblEnvCopia1", "lblEnvCopia2"};
    const char* toggleNames[] = {"cmdRecOriginal", "cmdRecCopia1", "cmdRecCopia2"};
    const char* pictureNames[] = {"imgOriginal", "imgCopia1", "imgCopia2"};
    for (size_t i = 0; i < 3; ++i) {
      sent[i] = child<QLabel>(p, sentNames[i]);
      toggle[i] = child<QAbstractButton>(p, toggleNames[i]);
      picture[i] = child<QLabel>(p, pictureNames[i]);
    }
    all = child<QCheckBox>(p, "chkTodos");
    search = child<QAbstractButton>(p, "cmdBuscar");
    save = child<QAbstractButton>(p, "cmdGrabar");
    undo = child<QAbstractButton>(p, "cmdDeshacer");
    prompter.watched = {child<QWidget>(p, "lblDifMonto"), child<QWidget>(p, "lblDifValor")};
  }

  QWidget* focus() const { return w->focusWidget(); }
  void load(int nument) { enterText(number, QString::number(nument)); }
  // A mouse click or the hot key: the focus moves to the button, then it acts.
  void press(QAbstractButton* b) {
    orderstest::activate(*w);
    forms::activate(b);
    settle();
  }
  void saveYes() {
    prompter.expectQuestion(orders::kConfirmRecording, forms::Answer::Yes);
    press(save);
  }
  bool anyMarkShown() const {
    for (size_t i = 0; i < 3; ++i)
      if (sent[i]->isVisible() || toggle[i]->isVisible() || picture[i]->isVisible()) return true;
    return false;
  }
};

// The stored MENTREGA row of a delivery, text trimmed.
Stored stored(orderstest::Station& st, int nument) {
  auto t = xbase::Table::open(xbase::Workspace::findFile(st.data, "MENTREGA"));
  for (t->goTop(); !t->eof(); t->skip()) {
    if (t->get("NUMENT").num() != nument) continue;
    Stored row;
    for (const xbase::Field& f : t->fields()) {
      Value v = t->get(f.name);
      if (v.type() == xbase::Type::Character) {
        std::string s = v.str();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        v = Value(s);
      }
      row[f.name] = v;
    }
    return row;
  }
  ADD_FAILURE() << "no delivery " << nument;
  return {};
}

// Every field the recording does not write is as it was.
void expectUntouched(const Stored& before, const Stored& after) {
  for (const auto& [name, v] : before) {
    if (name == "R_ORIGINAL" || name == "R_COPIA1" || name == "R_COPIA2" || name == "NUMRECIBO" ||
        name == "F_RECIBIDO" || name == "USER_DOC" || name == "OBSERVA")
      continue;
    EXPECT_EQ(after.at(name), v) << name;
  }
}

}  // namespace

TEST(Documents, AmountMessageAndDeliveryNumberAsTyped) {
  EXPECT_EQ(orders::receiptAmountMessage(1500),
            "EL VALOR DEL RECIBO (1500.00)  NO COINCIDE CON EL TOTAL DE LA FACTURA");
  EXPECT_EQ(orders::receiptAmountMessage(1200.5),
            "EL VALOR DEL RECIBO (1200.50)  NO COINCIDE CON EL TOTAL DE LA FACTURA");
  EXPECT_EQ(orders::deliveryNumber(" 12"), 12);
  EXPECT_EQ(orders::deliveryNumber("12AB"), 12);
  EXPECT_EQ(orders::deliveryNumber(""), 0);
  EXPECT_EQ(orders::deliveryNumber("X1"), 0);
}

TEST(Documents, ADeliveryLoadsWithItsOrderTotalAndTheDocumentsThatWentOut) {
  Page f;
  f.open();
  EXPECT_EQ(f.focus(), f.number);
  EXPECT_FALSE(f.save->isEnabled());
  EXPECT_FALSE(f.all->isEnabled());
  EXPECT_FALSE(f.anyMarkShown());

  f.load(2);
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.factura->text(), "00001002");
  EXPECT_EQ(f.clientNo->value(), 1002);
  EXPECT_EQ(f.clientName->text(), "CONSTRUCTORA IBÁÑEZ Y ASOCIADOS");
  EXPECT_EQ(f.deliverTo->text(), "CAPATAZ ÓSCAR PEÑALOZA");
  EXPECT_EQ(f.address->text(), "AVENIDA BALBOA, TORRE CAÑAS, PISO 8");
  EXPECT_EQ(f.receiver->text(), "ÁNGEL CASTAÑEDA RÍOS");
  EXPECT_EQ(f.fecha->date(), f.st.rows("PEDIDOS", "FACTURA", "00001002").at(0).at("FECHA").date());
  EXPECT_EQ(f.deliveryDate->date(), stored(f.st, 2).at("FECHA").date());
  EXPECT_DOUBLE_EQ(f.total->value(), f.total2);
  EXPECT_EQ(f.total->text(), f.total->format(f.total2));
  // Original and copy 1 went out, copy 2 did not.
  EXPECT_TRUE(f.sent[0]->isVisible());
  EXPECT_TRUE(f.sent[1]->isVisible());
  EXPECT_FALSE(f.sent[2]->isVisible());
  EXPECT_TRUE(f.toggle[0]->isVisible());
  EXPECT_TRUE(f.toggle[1]->isVisible());
  EXPECT_FALSE(f.toggle[2]->isVisible());
  for (QLabel* p : f.picture) EXPECT_FALSE(p->isVisible());
  EXPECT_FALSE(f.all->isEnabled());
  EXPECT_TRUE(f.receipt->isEnabled());
  EXPECT_FALSE(f.remark->isEnabled());
  EXPECT_FALSE(f.save->isEnabled());
  EXPECT_EQ(f.focus(), f.toggle[0]);

  // Entering the box again clears the page.
  f.number->setFocus(Qt::MouseFocusReason);
  settle();
  EXPECT_EQ(f.factura->text(), "");
  EXPECT_EQ(f.total->value(), 0);
  EXPECT_FALSE(f.anyMarkShown());
  EXPECT_FALSE(f.receipt->isEnabled());
}

TEST(Documents, TheInvoiceTotalComesFromTheInvoiceElseTheOrderElseIsZero) {
  struct Case {
    const char* numfac;
    bool sales;  // a sales header holds the number
    const char* table;
  };
  const Case cases[] = {{"00001003", true, "VENTAS"}, {"O0000201", true, "ORDEN1"}, {"00009999", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numfac);
    Page f;
    f.st.append("PEDIDOS", {{{"FACTURA", Value("00009999")}, {"NUMCLI", Value(1002)}}});
    f.st.append("MENTREGA", {delivery(3, c.numfac, 1, 1, 1)});
    const double want = c.sales ? f.st.rows(c.table, "NUMFAC", c.numfac).at(0).at("TOTAL").num() : 0;
    f.open();
    f.load(3);
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.factura->text(), c.numfac);
    EXPECT_DOUBLE_EQ(f.total->value(), want);
    EXPECT_TRUE(f.all->isEnabled());  // all three went out
  }
}

TEST(Documents, DeliveriesThatCannotBeLoadedAreRefusedInTheNumberBox) {
  struct Case {
    const char* typed;
    QString message;
  };
  const Case cases[] = {
      {"", orders::kNoSuchDelivery},
      {"99", orders::kNoSuchDelivery},
      {"1", orders::kAlreadyRecorded},  // its documents are back
      {"3", orders::kOrderMissing + "00007777"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Page f;
    f.st.append("MENTREGA", {delivery(3, "00007777", 1, 1, 0)});
    f.open();
    f.prompter.expectError(c.message);
    enterText(f.number, c.typed);
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.focus(), f.number);
    EXPECT_EQ(f.factura->text(), "");
    EXPECT_EQ(f.clientName->text(), "");
    EXPECT_FALSE(f.anyMarkShown());
    EXPECT_FALSE(f.receipt->isEnabled());
    EXPECT_FALSE(f.save->isEnabled());
  }
}

TEST(Documents, TheReceiptIsCheckedInTheReceivablesHistoryOnLeavingItsBox) {
  struct Case {
    const char* typed;
    QString message;     // empty: accepted
    const char* shown;   // the box after the check
    double amount;       // " VALOR" after the check; -1: the invoice total
    bool marks = false;  // the difference marks were up during the message
  };
  const Case cases[] = {
      {"123", "", "QT000123", -1},
      {"QT45", "", "QT000045", -1},
      {" QT 45 ", "", "QT000045", -1},
      {"", orders::kReceiptNeeded, "", 0},
      {"1234567", orders::kReceiptTooLong, "", 0},
      {"QT000103", orders::kReceiptNotFound, "", 0},   // a receipt of amount 0
      {"104", orders::kReceiptNotFound, "", 0},        // a document of another kind
      {"300", orders::kReceiptNotFound, "", 0},        // the right client, amount 0
      {"QT999999", orders::kReceiptNotFound, "", 0},   // no such number
      {"QT000200", orders::kReceiptOtherClient, "", -1},  // another client at the right amount
      {"105", orders::kReceiptOtherClient, "", 310.25},   // the receipt after a charge of that number
      {"150", "EL VALOR DEL RECIBO (1500.00)  NO COINCIDE CON EL TOTAL DE LA FACTURA", "", 1500, true},
      {"qt45", orders::kReceiptNotFound, "", 0},  // "QT" only in capitals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Page f;
    f.open();
    f.load(2);
    if (!c.message.isEmpty()) f.prompter.expectError(c.message);
    enterText(f.receipt, c.typed);
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.receipt->text(), c.shown);
    EXPECT_DOUBLE_EQ(f.amount->value(), c.amount < 0 ? f.total2 : c.amount);
    EXPECT_TRUE(f.save->isEnabled());  // from entering the box
    if (c.message.isEmpty()) {
      EXPECT_EQ(f.focus(), f.remark);
      EXPECT_TRUE(f.remark->isEnabled());
    } else {
      EXPECT_EQ(f.focus(), f.receipt);
      EXPECT_FALSE(f.remark->isEnabled());
      ASSERT_EQ(f.prompter.seen.size(), 1u);
      EXPECT_EQ(f.prompter.seen[0], c.marks);
    }
    EXPECT_FALSE(f.prompter.watched[0]->isVisible());
    EXPECT_FALSE(f.prompter.watched[1]->isVisible());
  }
}

TEST(Documents, RecordingCompletesTheDeliveryRowOnce) {
  struct Case {
    const char* what;
    std::array<int, 3> sentFlags;
    std::vector<int> clicks;  // toggles pressed, in order; 3 is "TODOS"
    const char* typedReceipt;   // nullptr: none typed
    bool receiptFirst;          // typed (and accepted) before the clicks
    std::array<int, 3> receivedFlags;
    const char* numrecibo;
  };
  const Case cases[] = {
      {"copy 1 back, receipt for the original", {1, 1, 0}, {1}, "123", false, {0, 1, 0}, "QT000123"},
      {"nothing back, receipt for the original", {1, 1, 0}, {}, "QT45", false, {0, 0, 0}, "QT000045"},
      {"original back clears the receipt typed before", {1, 1, 0}, {0}, "123", true, {1, 0, 0}, ""},
      {"no original sent: copies only, no receipt", {0, 1, 1}, {2}, nullptr, false, {0, 0, 1}, ""},
      {"all three by TODOS", {1, 1, 1}, {3}, nullptr, false, {1, 1, 1}, ""},
      {"TODOS, then copy 2 taken back", {1, 1, 1}, {3, 2}, nullptr, false, {1, 1, 0}, ""},
      {"original marked and unmarked, then a receipt", {1, 1, 1}, {0, 0, 1}, "123", false, {0, 1, 0}, "QT000123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page f;
    f.st.append("MENTREGA", {delivery(3, "00001002", c.sentFlags[0], c.sentFlags[1], c.sentFlags[2])});
    const Stored before = stored(f.st, 3);
    f.open();
    f.load(3);
    if (c.typedReceipt && c.receiptFirst) {
      enterText(f.receipt, c.typedReceipt);
      EXPECT_EQ(f.focus(), f.remark);
    }
    for (int i : c.clicks) f.press(i == 3 ? static_cast<QAbstractButton*>(f.all) : f.toggle[size_t(i)]);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(f.picture[i]->isVisible(), c.receivedFlags[i] == 1) << i;
    if (c.typedReceipt && !c.receiptFirst) {
      if (!c.clicks.empty()) {
        EXPECT_EQ(f.focus(), f.receipt);
      }
      enterText(f.receipt, c.typedReceipt);
    }
    if (c.receiptFirst) {
      EXPECT_EQ(f.receipt->text(), "");
      EXPECT_FALSE(f.receipt->isEnabled());
    }
    EXPECT_EQ(f.focus(), f.remark);
    enterText(f.remark, "faltan sellos");
    EXPECT_TRUE(f.save->isEnabled());
    f.saveYes();
    EXPECT_TRUE(f.prompter.done());

    const Stored after = stored(f.st, 3);
    EXPECT_EQ(after.at("R_ORIGINAL").num(), c.receivedFlags[0]);
    EXPECT_EQ(after.at("R_COPIA1").num(), c.receivedFlags[1]);
    EXPECT_EQ(after.at("R_COPIA2").num(), c.receivedFlags[2]);
    EXPECT_EQ(after.at("NUMRECIBO").str(), c.numrecibo);
    const xbase::DateTime at = after.at("F_RECIBIDO").dateTime();
    EXPECT_EQ(at.jd, kNow.date().toJulianDay());
    EXPECT_EQ(at.ms / 1000, kNow.time().msecsSinceStartOfDay() / 1000);
    EXPECT_EQ(after.at("USER_DOC").str(), "ADMIN");
    EXPECT_EQ(after.at("OBSERVA").str(), "FALTAN SELLOS");
    expectUntouched(before, after);

    // The page is cleared and a second recording is refused.
    EXPECT_EQ(f.focus(), f.number);
    EXPECT_EQ(f.factura->text(), "");
    EXPECT_FALSE(f.anyMarkShown());
    EXPECT_FALSE(f.save->isEnabled());
    f.prompter.expectError(orders::kAlreadyRecorded);
    f.load(3);
    EXPECT_TRUE(f.prompter.done());
  }
}

TEST(Documents, GrabarRunsTheReceiptCheckAndWritesNothingUntilConfirmed) {
  Page f;
  const Stored before = stored(f.st, 2);
  f.open();
  f.load(2);
  f.press(f.toggle[1]);
  EXPECT_EQ(f.focus(), f.receipt);
  EXPECT_TRUE(f.save->isEnabled());

  // No receipt: refused, back in the receipt box.
  f.prompter.expectError(orders::kReceiptNeeded);
  f.press(f.save);
  EXPECT_EQ(f.focus(), f.receipt);

  // A receipt typed but not checked yet is checked by Grabar.
  orderstest::typeOver(f.receipt, "150");
  f.prompter.expectError(orders::receiptAmountMessage(1500));
  f.press(f.save);
  EXPECT_EQ(f.receipt->text(), "");
  EXPECT_EQ(f.focus(), f.receipt);

  // No at the question changes nothing.
  orderstest::typeOver(f.receipt, "123");
  f.prompter.expectQuestion(orders::kConfirmRecording, forms::Answer::No);
  f.press(f.save);
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(stored(f.st, 2), before);
  EXPECT_EQ(f.factura->text(), "00001002");
  EXPECT_EQ(f.receipt->text(), "QT000123");

  // Back to "No. Entrega" from an empty receipt box gives the delivery up without a check.
  orderstest::typeOver(f.receipt, "");
  f.receipt->clear();
  f.number->setFocus(Qt::MouseFocusReason);
  settle();
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.factura->text(), "");
  EXPECT_EQ(stored(f.st, 2), before);
}

TEST(Documents, AnInvoiceInNoSalesTableNeedsItsOriginalBack) {
  Page f;
  f.st.append("PEDIDOS", {{{"FACTURA", Value("00009999")}, {"NUMCLI", Value(1002)}}});
  f.st.append("MENTREGA", {delivery(3, "00009999", 1, 0, 0)});
  f.open();
  f.load(3);
  EXPECT_EQ(f.total->value(), 0);
  // A receipt of that client for 0 counts as not found.
  f.prompter.expectError(orders::kReceiptNotFound);
  enterText(f.receipt, "300");
  EXPECT_EQ(f.focus(), f.receipt);
  f.press(f.toggle[0]);
  EXPECT_EQ(f.focus(), f.remark);
  f.saveYes();
  EXPECT_TRUE(f.prompter.done());
  const Stored after = stored(f.st, 3);
  EXPECT_EQ(after.at("R_ORIGINAL").num(), 1);
  EXPECT_EQ(after.at("NUMRECIBO").str(), "");
  EXPECT_FALSE(after.at("F_RECIBIDO").isEmpty());
}

TEST(Documents, ASecondStationThatRecordedFirstWins) {
  Page f;
  f.open();
  f.load(2);
  f.press(f.toggle[0]);
  // Another station records the same delivery meanwhile.
  {
    auto t = xbase::Table::open(xbase::Workspace::findFile(f.st.data, "MENTREGA"));
    t->setOrder("MENT1");
    ASSERT_TRUE(t->seek(Value(2), xbase::SeekMode::Exact));
    t->replace({{"R_ORIGINAL", Value(1)}, {"F_RECIBIDO", Value(xbase::DateTime{2455319, 1000})},
                {"USER_DOC", Value("PEDRO")}, {"OBSERVA", Value("OTRA GARITA")}});
  }
  const Stored theirs = stored(f.st, 2);
  f.prompter.expectQuestion(orders::kConfirmRecording, forms::Answer::Yes);
  f.prompter.expectError(orders::kAlreadyRecorded);
  f.press(f.save);
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(stored(f.st, 2), theirs);
  EXPECT_EQ(f.focus(), f.number);
  EXPECT_EQ(f.factura->text(), "");
}

TEST(Documents, DeshacerGivesPageOneBackAndClearsThePage) {
  Page f;
  f.open();
  f.load(2);
  f.press(f.undo);
  EXPECT_TRUE(f.prompter.done());  // leaving for Deshacer loads nothing
  EXPECT_TRUE(f.w->registerEnabled());
  EXPECT_EQ(f.number->text(), "");
  EXPECT_TRUE(f.number->isEnabled());
  EXPECT_EQ(f.factura->text(), "");
  EXPECT_FALSE(f.anyMarkShown());
  EXPECT_EQ(f.focus(), f.number);
}

namespace {

// Types the number into the search dialog and leaves the box.
void searchFor(QDialog& d, const QString& typed) {
  orderstest::activate(d);
  enterText(child<QWidget>(d, "txtFactura"), typed);
}

}  // namespace

TEST(Documents, BuscarPutsTheChosenDeliveryIntoTheBoxAndLoadsIt) {
  Page f;
  // Two more deliveries of the same order, stored out of number order.
  f.st.append("MENTREGA", {delivery(7, "00001002", 1, 0, 0), delivery(5, "00001002", 1, 1, 1)});
  f.open();
  f.runner.expect("seekent", [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Buscar Entregas");
    EXPECT_TRUE(d.isModal());
    searchFor(d, "1002");
    EXPECT_EQ(child<QLineEdit>(d, "txtFactura")->text(), "00001002");
    EXPECT_EQ(child<QLineEdit>(d, "txtNomcli")->text(), "CONSTRUCTORA IBÁÑEZ Y ASOCIADOS");
    EXPECT_EQ(child<forms::NumberBox>(d, "txtNumcli")->value(), 1002);
    EXPECT_EQ(child<QLineEdit>(d, "txtDircli")->text(), "AVENIDA BALBOA, TORRE CAÑAS, PISO 8");
    EXPECT_EQ(child<QLineEdit>(d, "txtEntPer")->text(), "CAPATAZ ÓSCAR PEÑALOZA");
    EXPECT_FALSE(child<QLineEdit>(d, "txtNomcli")->isEnabled());
    auto* g = child<forms::Grid>(d, "Grid1");
    EXPECT_EQ(d.focusWidget(), g);
    ASSERT_EQ(g->model()->rowCount(), 3);
    EXPECT_EQ(g->cellText(0, "NUMENT"), "2");
    EXPECT_EQ(g->cellText(1, "NUMENT"), "5");
    EXPECT_EQ(g->cellText(2, "NUMENT"), "7");
    EXPECT_EQ(g->cellText(1, "RECIBIDO"), "JESÚS OLMEDO");
    EXPECT_EQ(g->cellText(1, "HORA"), "10:15:00");
    EXPECT_EQ(g->cellText(1, "FECHA"), "02/05/2010");
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), "Nº Entrega");
    g->setCurrentRow(1);
    child<QAbstractButton>(d, "cmdSeleccionar")->click();
    settle();
  });
  f.press(f.search);
  EXPECT_TRUE(f.runner.done());
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.st.session.get("vg_nument")->num(), 5);
  EXPECT_EQ(f.number->text(), "5");
  EXPECT_EQ(f.factura->text(), "00001002");
  EXPECT_TRUE(f.all->isEnabled());  // delivery 5 sent all three
  EXPECT_EQ(f.focus(), f.toggle[0]);
}

// The dialog opens ready for the number: typed digits and Enter search, and
// Enter on the list chooses its current delivery.
TEST(Documents, BuscarOpensWithTheCursorInTheNumberBox) {
  Page f;
  f.open();
  f.runner.expect("seekent", [&](QDialog& d) {
    orderstest::activate(d);
    QWidget* number = child<QWidget>(d, "txtFactura");
    EXPECT_EQ(QApplication::focusWidget(), number);
    QTest::keyClicks(QApplication::focusWidget(), "1002");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(d, "Grid1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
  });
  f.press(f.search);
  EXPECT_TRUE(f.runner.done());
  EXPECT_TRUE(f.prompter.done());
  EXPECT_EQ(f.st.session.get("vg_nument")->num(), 2);
  EXPECT_EQ(f.factura->text(), "00001002");
}

TEST(Documents, ASearchLeftWithoutAChoiceHandsBackZeroWhichIsRefused) {
  struct Case {
    const char* what;
    std::function<void(QDialog&)> drive;
  };
  const Case cases[] = {
      {"Regresar after a search",
       [](QDialog& d) {
         searchFor(d, "1002");
         child<QAbstractButton>(d, "cmdRegresar")->click();
         settle();
       }},
      {"Seleccionar before any search",
       [](QDialog& d) {
         child<QAbstractButton>(d, "cmdSeleccionar")->click();
         settle();
       }},
      {"Seleccionar on an order without deliveries",
       [](QDialog& d) {
         searchFor(d, "o201");
         EXPECT_EQ(child<QLineEdit>(d, "txtFactura")->text(), "O0000201");
         EXPECT_EQ(child<forms::Grid>(d, "Grid1")->model()->rowCount(), 0);
         child<QAbstractButton>(d, "cmdSeleccionar")->click();
         settle();
       }},
      {"the close box", [](QDialog& d) {
         d.close();
         settle();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page f;
    f.open();
    f.st.session.set("vg_nument", Value(9));
    f.runner.expect("seekent", c.drive);
    f.prompter.expectError(orders::kNoSuchDelivery);
    f.press(f.search);
    EXPECT_TRUE(f.runner.done());
    EXPECT_TRUE(f.prompter.done());
    EXPECT_EQ(f.st.session.get("vg_nument")->num(), 0);
    EXPECT_EQ(f.number->text(), "0");
    EXPECT_EQ(f.focus(), f.number);
  }
}

TEST(Documents, TheSearchRefusesNumbersWithoutAPendingOrderOrASalesDocument) {
  struct Case {
    const char* typed;
    const char* stored;
    QString message;
  };
  const Case cases[] = {
      {"4242", "00004242", "EL NUMERO INDICADO NO EXISTE"},
      {"9999", "00009999", "LA FACTURA INDICADA NO EXISTE"},  // a pending order the sales system lacks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    orderstest::Station st;
    st.append("PEDIDOS", {{{"FACTURA", Value("00009999")}}});
    forms::ScriptedPrompter prompter;
    orders::Pedent w(st.session);  // opens the tables the dialog works on
    orders::DeliverySearch d(st.session);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    prompter.expectError(c.message);
    enterText(child<QWidget>(d, "txtFactura"), c.typed);
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(child<QLineEdit>(d, "txtFactura")->text(), c.stored);
    EXPECT_EQ(d.focusWidget(), child<QWidget>(d, "txtFactura"));
    EXPECT_EQ(child<QLineEdit>(d, "txtNomcli")->text(), "");
    d.close();
  }
}

TEST(Documents, Pictures) {
  const auto shots = orderstest::shotsFolder();
  {
    Page f;
    f.open();
    f.load(2);
    f.press(f.toggle[1]);
    enterText(f.receipt, "123");
    orderstest::typeOver(f.remark, "SELLO DEL CLIENTE");
    EXPECT_TRUE(forms::renderToPng(*f.w, QString::fromStdString((shots / "pedent_documents.png").string())));
  }
  {
    Page f;
    f.st.append("MENTREGA", {delivery(5, "00001002", 1, 1, 1)});
    f.st.append("MENTREGA", {{{"NUMENT", Value(6)}, {"NUMFAC", Value("00001002")}, {"FECHA", Value(xbase::Date::fromYmd(2010, 5, 3))},
                              {"HORA", Value("08:40:12")}, {"RECIBIDO", Value("RAMÓN PEÑA SALAZAR")},
                              {"OBSERVA", Value("FALTA COPIA 2")}, {"F_RECIBIDO", Value(xbase::DateTime{2455320, 1000})}}});
    f.open();
    f.runner.expect("seekent", [&](QDialog& d) {
      searchFor(d, "1002");
      EXPECT_TRUE(forms::renderToPng(d, QString::fromStdString((shots / "seekent.png").string())));
      child<QAbstractButton>(d, "cmdRegresar")->click();
      settle();
    });
    f.prompter.expectError(orders::kNoSuchDelivery);
    f.press(f.search);
  }
}
