// The orders window's main paths walked to their end on a demo installation
// exactly as the installation maker writes it: nothing is added by the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "forms/controls.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/scripted.h"
#include "orders/page_documents.h"
#include "orders/pedent.h"
#include "orders_support.h"
#include "shell/areas.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

using orderstest::child;
using orderstest::enterText;
using orderstest::settle;
using xbase::Value;
namespace fs = std::filesystem;

namespace {

// The deliveries page's questions (its header and the documents page's both name other texts alike).
const QString kAskDeliverAll = QStringLiteral("DESE REGISTRAR LA ENTREGA TOTAL PARA TODOS LOS PRODUCTOS...??");
const QString kAskSave = QStringLiteral("DESEA GRABAR ESTA ENTREGA");
const QString kAskDeparture = QStringLiteral("DESEA REGISTRAR LA SALIDA DEL VEHICULO");

// The departure window is another area's; here it only has to be offered.
struct NoDeparture {
  NoDeparture() { shell::registerArea("formsalcarr", [](shell::Session&, QWidget*) {}); }
  ~NoDeparture() { shell::registerArea("formsalcarr", {}); }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Walk {
  orderstest::Station st;
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  NoDeparture departure;
  std::unique_ptr<orders::Pedent> w;

  Walk() {
    w = std::make_unique<orders::Pedent>(st.session);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
  }
  ~Walk() {
    if (w) w->setAttribute(Qt::WA_DeleteOnClose, false);
    w.reset();
    EXPECT_TRUE(prompter.done()) << "a message the test expected never came";
    EXPECT_TRUE(runner.done()) << "a dialog the test expected never came";
  }
  QWidget& page(orders::Pedent::Page p) { return *w->page(p); }
  void press(QAbstractButton* b) {
    orderstest::activate(*w);
    forms::activate(b);
    settle();
  }

  // Page 1: the document taken over with every line.
  void registerDocument(const QString& typed) {
    press(child<QAbstractButton>(page(orders::Pedent::Deliveries), "cmdDeshacer"));
    w->pageFrame()->setCurrentIndex(orders::Pedent::Register);
    settle();
    QWidget& p = page(orders::Pedent::Register);
    runner.expect("cargafac", [](QDialog& d) {
      orderstest::activate(d);
      child<QAbstractButton>(d, "cmdAceptar")->click();
      settle();
    });
    enterText(child<QWidget>(p, "txtFactura"), typed);
    orderstest::activate(*w);
    for (const char* box : {"txtEntregara", "txtEntTel", "txtDireccion"}) {
      auto* b = child<forms::TextBox>(p, box);
      enterText(b, b->text());
    }
    prompter.expectQuestion("DESEA GRABAR ESTE PEDIDO", forms::Answer::Yes, forms::Answer::No);
    child<QAbstractButton>(p, "cmdGrabar")->click();
    settle();
  }

  // Page 2: everything delivered by the demo's driver; the number the save stored.
  int deliverAll(const QString& document) {
    w->showPage(orders::Pedent::Deliveries);
    settle();
    QWidget& p = page(orders::Pedent::Deliveries);
    enterText(child<QWidget>(p, "txtFactura"), document);
    enterText(child<QWidget>(p, "txtRecibido"), QStringLiteral("JOSÉ MUÑOZ"));
    prompter.expectQuestion(kAskDeliverAll, forms::Answer::Yes);
    press(child<QAbstractButton>(p, "cmdEntTodo"));
    auto choose = [&](const char* name, const QString& text) {
      auto* picker = child<forms::Picker>(p, name);
      const int i = picker->findText(text);
      EXPECT_GT(i, 0) << text.toStdString();
      picker->setCurrentIndex(i);
    };
    choose("cmbVehiculo", QStringLiteral("CAMIÓN HINO 500 PLACA 398821"));
    choose("cmbConductor", QStringLiteral("JESÚS OLMEDO"));
    enterText(child<QWidget>(p, "txtAyudante"), QStringLiteral("CÉSAR IBARRA"));
    child<forms::CheckBox>(p, "chkOriginal")->click();
    prompter.expectQuestion(kAskSave, forms::Answer::Yes);
    prompter.expectQuestion(kAskDeparture, forms::Answer::No);
    child<QAbstractButton>(p, "cmdGrabar")->click();
    settle();
    return child<forms::TextBox>(p, "txtNument")->text().toInt();
  }

  // The voucher of the delivery just saved, with every line, to the demo's printer port.
  std::string printVoucher() {
    QWidget& p = page(orders::Pedent::Deliveries);
    const fs::path port = stationtest::rtrim(st.session.portfact_);  // as the station file holds it
    fs::remove(port);
    runner.expect("prnent", [](QDialog& d) {
      auto* group = child<QWidget>(d, "optOpciones");
      QTest::mouseClick(group->findChildren<QRadioButton*>().at(3), Qt::LeftButton);
      QTest::mouseClick(child<QAbstractButton>(d, "cmdAceptar"), Qt::LeftButton);
      settle();
    });
    child<QAbstractButton>(p, "cmdImprimir")->click();
    settle();
    return slurp(port);
  }

  // Page 3: the delivery loaded and a receipt typed; the message the check gave, if any.
  void loadDocuments(int nument) {
    w->showPage(orders::Pedent::Documents);
    settle();
    enterText(child<QWidget>(page(orders::Pedent::Documents), "txtNument"), QString::number(nument));
  }
  void typeReceipt(const QString& typed, const QString& refusal = QString()) {
    if (!refusal.isEmpty()) prompter.expectError(refusal);
    enterText(child<QWidget>(page(orders::Pedent::Documents), "txtNumrecibo"), typed);
    EXPECT_TRUE(prompter.done()) << typed.toStdString();
  }
  void recordDocuments() {
    prompter.expectQuestion(orders::kConfirmRecording, forms::Answer::Yes);
    press(child<QAbstractButton>(page(orders::Pedent::Documents), "cmdGrabar"));
  }
  std::map<std::string, Value> delivery(int nument) {
    auto t = xbase::Table::open(xbase::Workspace::findFile(st.data, "MENTREGA"));
    std::map<std::string, Value> out;
    for (t->goTop(); !t->eof(); t->skip())
      if (t->get("NUMENT").num() == nument)
        for (const xbase::Field& f : t->fields()) out[f.name] = t->get(f.name);
    return out;
  }
};

}  // namespace

// Delivery 2 is out with its original: the demo's receipts show each refusal,
// and the receipt that pays the invoice is taken.
TEST(DemoWalk, TheDeliveryOutTakesTheReceiptThatPaysItAndRefusesTheOthers) {
  Walk f;
  f.loadDocuments(2);
  const QString other = QStringLiteral("EL CODIGO-CLIENTE DEL RECIBO NO COINCIDE CON EL DE LA FACTURA");
  const QString notFound = QStringLiteral("NO SE ENCONTRO EL RECIBO INDICADO");
  f.typeReceipt("102", orders::receiptAmountMessage(1200.50));
  f.typeReceipt("101", other);
  f.typeReceipt("103", notFound);
  f.typeReceipt("104", notFound);
  f.typeReceipt("106");
  f.recordDocuments();
  const auto d = f.delivery(2);
  EXPECT_EQ(d.at("NUMRECIBO").str(), "QT000106");
  EXPECT_FALSE(d.at("F_RECIBIDO").isNull());
  EXPECT_EQ(d.at("R_ORIGINAL").num(), 0);
}

// An invoice and an order not yet taken over: registered, delivered in full,
// the voucher printed, and their documents received with the receipt that pays each.
TEST(DemoWalk, ADocumentIsTakenOverDeliveredPrintedAndItsReceiptTaken) {
  struct Case {
    const char* typed;
    const char* stored;
    const char* receipt;
  };
  for (const Case c : {Case{"1004", "00001004", "107"}, Case{"O203", "O0000203", "108"}}) {
    SCOPED_TRACE(c.stored);
    Walk f;
    f.registerDocument(c.typed);
    const auto lines = f.st.rows("DPEDIDOS", "FACTURA", c.stored);
    ASSERT_FALSE(lines.empty());
    const int nument = f.deliverAll(c.stored);
    EXPECT_EQ(nument, 3);  // after the demo's deliveries 1 and 2
    for (const auto& l : f.st.rows("DPEDIDOS", "FACTURA", c.stored)) EXPECT_EQ(l.at("PORENTREGA").num(), 0);
    const std::string voucher = f.printVoucher();
    EXPECT_NE(voucher.find(std::string("# Factura:  ") + c.stored), std::string::npos) << voucher;
    f.loadDocuments(nument);
    f.typeReceipt(c.receipt);
    f.recordDocuments();
    EXPECT_EQ(f.delivery(nument).at("NUMRECIBO").str(), std::string("QT000") + c.receipt);
  }
}
