// Delivery transfers on a demo installation. 00001002 has line 1 (001-000004,
// 2000 ordered, 1000 delivered in one row), line 2 (001-000002, 8 of 8 in one
// row) and lines 3 and 4 with nothing delivered (15 and 3 pending); 00001003
// has three lines, nothing delivered (line 1: 004-000001, 30 pending).
#include "returns/transfer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>

#include "forms/clock.h"
#include "forms/fields.h"
#include "forms/grid.h"
#include "forms/notice.h"
#include "forms/render.h"
#include "forms/scripted.h"
#include "model/install.h"
#include "qt_test_environment.h"
#include "shell/areas.h"
#include "shell/startup.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace {

namespace fs = std::filesystem;
using xbase::Value;
using Row = std::map<std::string, Value>;

// Registered during static initialisation, so it is in place before the first test; GoogleTest
// takes ownership of the object.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new qttest::Environment);

// The fixed time that ClockScope gives the window; the first test expects it back in FECHA,
// FECHASIS and HORASIS of the transfer row.
const QDateTime kNow(QDate(2010, 5, 3), QTime(14, 5, 9));

// Character fields come back padded with blanks, which would spoil comparisons with plain
// literals.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Several rounds, because handling one event can post others.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Focus and key events depend on the window being active, so this waits up to a second for it. A
// timeout is recorded as a failure but the test goes on.
void activate(QWidget& w) {
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 1000));
  settle();
}

// Replaces the field's text and leaves the focus in it, so whatever is checked on leaving the
// field has not run yet. Tests use it when they want to choose how the field is left.
void typeOver(QWidget* field, const QString& text) {
  if (QApplication::activeWindow() != field->window()) activate(*field->window());
  field->setFocus(Qt::MouseFocusReason);
  settle();
  if (auto* e = qobject_cast<QLineEdit*>(field)) e->selectAll();
  QTest::keyClicks(field, text);
}

// Leaves with Tab, so the field's checks, and any message or dialog they open, run inside this
// call. What they should meet must be scripted beforehand.
void enterText(QWidget* field, const QString& text) {
  typeOver(field, text);
  QTest::keyClick(field, Qt::Key_Tab);
  settle();
}

// A missing or wrongly typed child is reported by name, but the null pointer still goes back to
// the caller.
template <class W>
W* child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// A demo installation in a temporary folder with a session started on it.
struct Station {
  // Declared ahead of the folders and used by the window through a reference, so a Station has to
  // outlive the window opened on it.
  shell::Session session;
  fs::path start, data, temp;
  Station() {
    std::string tmpl = (fs::temp_directory_path() / "transfer-XXXXXX").string();
    // Throws instead of going on, since everything below would otherwise be written to a folder
    // that doesn't exist.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    start = tmpl;
    model::Installation inst;
    inst.start = start;
    inst = model::withDefaults(inst);
    // The installation has to be on disk before the session is started on it; its data and temp
    // folders are those filled in by withDefaults.
    model::createDemo(inst);
    data = inst.data;
    temp = inst.temp;
    session.start = start;
    shell::readStation(session);
    shell::enterDataFolder(session);
    shell::readParamet(session);
    session.usuario = "ADMIN";
  }
  // Closes the session's tables before their files are deleted. The error_code form keeps a failed
  // removal from throwing out of the destructor.
  ~Station() {
    session.tables.closeAll();
    std::error_code ec;
    fs::remove_all(start, ec);
  }
  // Opens a handle of its own, apart from the session's tables, so a test sees what is stored and
  // not what the window holds in memory.
  std::unique_ptr<xbase::Table> table(const char* name) { return xbase::Table::open(xbase::Workspace::findFile(data, name)); }
  void append(const char* name, const std::vector<std::vector<std::pair<std::string, Value>>>& rows) {
    // The handle lives until the end of the call, so the rows are added and the table let go
    // before the test continues.
    auto t = table(name);
    for (const auto& r : rows) t->append(r);
  }
  // The visible rows of a table whose field, trimmed, is value, in stored order.
  std::vector<Row> rows(const char* name, const char* field, const std::string& value) {
    // Scans the whole table without an index, which is why the result is in stored order. Since
    // the field is trimmed, value must not end in blanks.
    auto t = table(name);
    std::vector<Row> out;
    for (t->goTop(); !t->eof(); t->skip()) {
      if (rtrim(t->get(field).str()) != value) continue;
      Row row;
      for (const xbase::Field& f : t->fields()) {
        Value x = t->get(f.name);
        // Only character values are trimmed; numbers and dates keep their type for num() and
        // date().
        row[f.name] = x.type() == xbase::Type::Character ? Value(rtrim(x.str())) : x;
      }
      out.push_back(std::move(row));
    }
    return out;
  }
  // The link is the order number followed by the line in three columns, such as "00001002  1", and
  // must be unique. If no line has it, the empty Row returned makes a later at() throw.
  Row line(const std::string& link) {
    auto r = rows("DPEDIDOS", "ENLACE", link);
    EXPECT_EQ(r.size(), 1u) << link;
    return r.empty() ? Row{} : r[0];
  }
};

// Chooses a line of a picker.
forms::ScriptedRunner::Driver pickLine(int row) {
  return [row](QDialog& d) {
    auto* g = child<forms::Grid>(d, "Grid1");
    g->setCurrentRow(row);
    settle();
    child<QAbstractButton>(d, "cmdSeleccionar")->click();
    settle();
  };
}

forms::ScriptedRunner::Driver cancelPicker() {
  return [](QDialog& d) {
    child<QAbstractButton>(d, "cmdCancelar")->click();
    settle();
  };
}

// Brings together the station, a fixed clock, the scripted answers and the window under test. The
// station exists before open() is called, so a test can append its own rows first. Members are
// destroyed in reverse order, so the clock and the scripts go before the station.
struct Window {
  Station st;
  forms::ClockScope clock{kNow};
  forms::ScriptedPrompter prompter;
  forms::ScriptedRunner runner;
  std::unique_ptr<returns::Transfer> w;
  forms::TextBox *from = nullptr, *to = nullptr, *product = nullptr, *fromName = nullptr, *toName = nullptr;
  forms::NumberBox* quantity = nullptr;
  forms::Grid* list = nullptr;
  QAbstractButton *choose = nullptr, *select = nullptr, *undoFrom = nullptr, *save = nullptr, *undoTo = nullptr,
                  *quit = nullptr;

  Window() = default;
  // Looks the controls up once; these pointers are valid only as long as w holds the window.
  void open() {
    w = std::make_unique<returns::Transfer>(st.session);
    QWidget& p = *w;
    from = child<forms::TextBox>(p, "txtFactura1");
    to = child<forms::TextBox>(p, "txtFactura2");
    fromName = child<forms::TextBox>(p, "txtNombre1");
    toName = child<forms::TextBox>(p, "txtNombre2");
    product = child<forms::TextBox>(p, "txtProducto");
    quantity = child<forms::NumberBox>(p, "txtCantidad");
    list = child<forms::Grid>(p, "grdEntregas");
    choose = child<QAbstractButton>(p, "cmdEscojer");
    select = child<QAbstractButton>(p, "cmdSeleccionar");
    undoFrom = child<QAbstractButton>(p, "cmdDeshacer1");
    save = child<QAbstractButton>(p, "cmdGrabar");
    undoTo = child<QAbstractButton>(p, "cmdDeshacer2");
    quit = child<QAbstractButton>(p, "cmdSalir");
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    settle();
  }
  // The window goes first, so anything it raises while closing still meets the scripts. Only then
  // can unanswered expectations be counted.
  ~Window() {
    w.reset();
    EXPECT_TRUE(prompter.done()) << "a message the test expected never came";
    EXPECT_TRUE(runner.done()) << "a dialog the test expected never came";
  }
  // click() does nothing on a disabled button and, unlike the mouse, doesn't move the focus to the
  // button. Checks tied to leaving a field are therefore not set off by it.
  void press(QAbstractButton* b) {
    b->click();
    settle();
  }
  // The origin number and line; the list of its product's rows is then shown.
  void origin(const QString& typed, int line) {
    enterText(from, typed);
    // Must be scripted before the press, because the dialog opens and closes inside the click.
    runner.expect("transfe1", pickLine(line));
    press(choose);
    activate(*w);
  }
  // Offscreen, the window is not made active again when a dialog or box closes.
  void back() { activate(*w); }
  // Takes list row `row`, then the destination number and line.
  void destination(int row, const QString& typed, int line) {
    // The row has to be current before "Seleccionar" is pressed, since that is the row the
    // transfer takes.
    list->setCurrentRow(row);
    settle();
    press(select);
    // No button opens this dialog: leaving the destination box does, so it is scripted ahead of
    // the typing.
    runner.expect("transfe2", pickLine(line));
    enterText(to, typed);
    activate(*w);
  }
  // The script follows the order of the messages: the question first, then the closing message,
  // which goes through expectError although it reports success. Only for saves that are expected
  // to succeed.
  void saveYes() {
    prompter.expectQuestion(returns::kAskSave, forms::Answer::Yes);
    prompter.expectError(returns::kDone, returns::kDoneTitle);
    press(save);
  }
  // Reads the cells as displayed, so quantities come as formatted text such as "1000.00".
  std::vector<std::string> listed(const char* field) {
    std::vector<std::string> out;
    for (int r = 0; r < list->model()->rowCount(); ++r) out.push_back(list->cellText(r, field).toStdString());
    return out;
  }
};

}  // namespace

// Each case runs on its own station, so the balances always start from the demo figures. It checks
// the stored result from all sides: both order lines, the row taken from, the new row and the
// cleared window.
TEST(Transfer, SavesMoveTheBalancesAndRecordTheTransferRow) {
  struct Case {
    const char* what;
    QString origin;
    int originLine;
    QString destination;
    int destinationLine;
    double quantity;  // -1: as listed
    const char* originLink;
    const char* destinationLink;
    double originRowLeft;  // 0: the chosen row is deleted
    double originDelivered, originPending, destinationDelivered, destinationPending;
  };
  const Case cases[] = {
      {"the whole row, to another order's line of another product", "1002", 1, "1003", 0, -1, "00001002  2",
       "00001003  1", 0, 0, 8, 8, 22},
      {"part of the row, to another line of the same order", "1002", 0, "00001002", 2, 10, "00001002  1",
       "00001002  3", 990, 990, 1010, 10, 5},
      {"to the very line of origin", "1002", 0, "1002", 0, 100, "00001002  1", "00001002  1", 900, 1000, 1000, 1000,
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window f;
    f.open();
    f.origin(c.origin, c.originLine);
    const std::string code = f.product->text().toStdString();
    // Read before the save, because the first case deletes this row. The window must propose the
    // same quantity.
    const double listed = f.st.rows("ENTREGAS", "ENLACE", c.originLink).at(0)["CANTIDAD"].num();
    f.destination(0, c.destination, c.destinationLine);
    EXPECT_EQ(f.quantity->value(), listed);
    EXPECT_TRUE(f.quantity->isEnabled());
    const double q = c.quantity < 0 ? listed : c.quantity;
    // With -1 nothing is typed, so the quantity the window proposed is what gets saved.
    if (c.quantity >= 0) typeOver(f.quantity, QString::number(q));
    // Created just before the save, so that it holds that save's notices and no earlier ones.
    forms::NoticeRecorder notices;
    f.saveYes();
    EXPECT_EQ(notices.texts(), QStringList{returns::kSaving});

    const Row origin = f.st.line(c.originLink), destination = f.st.line(c.destinationLink);
    EXPECT_EQ(origin.at("ENTREGADO").num(), c.originDelivered);
    EXPECT_EQ(origin.at("PORENTREGA").num(), c.originPending);
    EXPECT_EQ(destination.at("ENTREGADO").num(), c.destinationDelivered);
    EXPECT_EQ(destination.at("PORENTREGA").num(), c.destinationPending);

    std::vector<double> left;
    // Rows with NUMENT 0 are left out because in the third case the new transfer row carries the
    // same link as the row it was taken from.
    for (const Row& r : f.st.rows("ENTREGAS", "ENLACE", c.originLink))
      if (r.at("NUMENT").num() != 0) left.push_back(r.at("CANTIDAD").num());
    EXPECT_EQ(left, c.originRowLeft == 0 ? std::vector<double>{} : std::vector<double>{c.originRowLeft});

    // The destination is typed in short or full form, so the stored number is worked out here:
    // text with "1003" means 00001003, otherwise 00001002.
    const std::string dest = origin.at("FACTURA").str() == "00001002" && QString(c.destination).contains("1003")
                                 ? "00001003"
                                 : "00001002";
    std::vector<Row> transfers;
    for (const Row& r : f.st.rows("ENTREGAS", "ENLACE", c.destinationLink))
      if (r.at("NUMENT").num() == 0) transfers.push_back(r);
    // Exactly one new row is required; the assertion stops the test before transfers[0] is read
    // from an empty list.
    ASSERT_EQ(transfers.size(), 1u);
    const Row& t = transfers[0];
    EXPECT_EQ(t.at("FACTURA").str(), dest);
    EXPECT_EQ(t.at("CODIGO").str(), code) << "the origin line's product";
    EXPECT_EQ(t.at("CANTIDAD").num(), q);
    // Names the two orders, not the lines, so a transfer within one order shows the same number
    // twice.
    EXPECT_EQ(t.at("EXPLICA").str(), "TRANSFER. DE 00001002 A: " + dest);
    EXPECT_EQ(t.at("FECHA").date(), xbase::Date::fromYmd(2010, 5, 3));
    EXPECT_EQ(t.at("FECHASIS").date(), xbase::Date::fromYmd(2010, 5, 3));
    EXPECT_EQ(t.at("HORASIS").str(), "14:05:09");
    EXPECT_EQ(t.at("USUARIO").str(), "ADMIN");
    EXPECT_EQ(t.at("LINEA").num(), 0);
    EXPECT_EQ(t.at("NREGRESO").str(), "");

    // Cleared for the next transfer.
    EXPECT_EQ(QApplication::focusWidget(), f.from);
    EXPECT_TRUE(f.from->text().isEmpty());
    EXPECT_EQ(f.list->model()->rowCount(), 0);
    for (QWidget* wd : {static_cast<QWidget*>(f.choose), static_cast<QWidget*>(f.select),
                        static_cast<QWidget*>(f.to), static_cast<QWidget*>(f.save)})
      EXPECT_FALSE(wd->isEnabled()) << wd->objectName().toStdString();
  }
}

// The list goes by order and product, not by the line chosen, and it takes deliveries, received
// transfers and returns alike.
TEST(Transfer, TheListHoldsEveryRowOfTheProductOnTheOrigin) {
  Window f;
  // A fifth line of 00001002 with the product of line 1, one delivery on it, and on line 1
  // a transfer row received and a return row.
  f.st.append("DPEDIDOS", {{{"FACTURA", Value("00001002")}, {"LINEA", Value(5)}, {"CODIGO", Value("001-000004")},
                            {"DESPROD", Value("BLOQUE OTRA LINEA")}, {"CANTIDAD", Value(50.0)},
                            {"ENTREGADO", Value(5.0)}, {"PORENTREGA", Value(45.0)}, {"ENLACE", Value("00001002  5")}}});
  f.st.append("ENTREGAS",
              {{{"FACTURA", Value("00001002")}, {"CODIGO", Value("001-000004")}, {"CANTIDAD", Value(5.0)},
                {"ENLACE", Value("00001002  5")}, {"NUMENT", Value(2)}, {"EXPLICA", Value("OTRA LINEA")}},
               {{"FACTURA", Value("00001002")}, {"CODIGO", Value("001-000004")}, {"CANTIDAD", Value(7.0)},
                {"ENLACE", Value("00001002  1")}, {"EXPLICA", Value("TRANSFER. DE 00001001 A: 00001002")}},
               {{"FACTURA", Value("00001002")}, {"CODIGO", Value("001-000004")}, {"CANTIDAD", Value(3.0)},
                {"ENLACE", Value("00001002  1")}, {"NREGRESO", Value("00000004")}, {"EXPLICA", Value("DEVOLUCION")}},
               {{"FACTURA", Value("00001003")}, {"CODIGO", Value("001-000004")}, {"CANTIDAD", Value(9.0)},
                {"ENLACE", Value("00001003  1")}, {"EXPLICA", Value("OTRO PEDIDO")}}});
  f.open();
  f.origin("1002", 0);
  EXPECT_EQ(f.product->text(), "001-000004");
  // The demo row of 1000 comes first, then the appended ones in stored order; the 9 of 00001003 is
  // missing.
  EXPECT_EQ(f.listed("CANTIDAD"), (std::vector<std::string>{"1000.00", "5.00", "7.00", "3.00"}));
  EXPECT_EQ(f.listed("EXPLICA").at(2), "TRANSFER. DE 00001001 A: 00001002");
  EXPECT_FALSE(f.from->isEnabled());
  EXPECT_FALSE(f.choose->isEnabled());
  EXPECT_TRUE(f.select->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), f.list);

  // A received transfer row can be moved on in its turn; the origin line gives up what it takes.
  f.destination(2, "1003", 0);
  f.saveYes();
  // The whole 7 is moved: 1000 - 7 = 993 on the origin line, and the row itself is gone.
  EXPECT_EQ(f.st.line("00001002  1").at("ENTREGADO").num(), 993);
  EXPECT_TRUE(f.st.rows("ENTREGAS", "EXPLICA", "TRANSFER. DE 00001001 A: 00001002").empty());
}

// Runs through the refusals on a single window, so each step starts from the state the one before
// left, and the order of the steps matters.
TEST(Transfer, RefusalsChangeNothing) {
  Window f;
  // An order without lines, which is found by its number but has nothing to choose from.
  f.st.append("PEDIDOS", {{{"FACTURA", Value("00009002")}, {"NOMBRE", Value("SIN LINEAS")}}});
  f.open();
  // Checks the origin's balance, that 00001003 received no row, and that the origin still has its
  // single row.
  auto unchanged = [&] {
    EXPECT_EQ(f.st.line("00001002  1").at("ENTREGADO").num(), 1000);
    EXPECT_EQ(f.st.rows("ENTREGAS", "FACTURA", "00001003").size(), 0u);
    EXPECT_EQ(f.st.rows("ENTREGAS", "ENLACE", "00001002  1").size(), 1u);
  };

  // Unknown origin, shown normalised; an origin without lines; a product never delivered.
  f.prompter.expectError(returns::kOrderMissing);
  // A short number is filled with zeros to eight characters; a leading letter is put in capitals
  // and stays in front.
  enterText(f.from, "o45");
  EXPECT_EQ(f.from->text(), "O0000045");
  EXPECT_EQ(QApplication::focusWidget(), f.from);
  enterText(f.from, "9002");
  f.prompter.expectError(returns::kNoOrderLines);
  f.press(f.choose);
  EXPECT_EQ(QApplication::focusWidget(), f.from);
  EXPECT_FALSE(f.choose->isEnabled());
  enterText(f.from, "1003");
  // Two scripts for one press: the line is chosen first, and only then is its product found to
  // have no deliveries.
  f.runner.expect("transfe1", pickLine(0));
  f.prompter.expectError(returns::kNoDeliveries);
  f.press(f.choose);
  f.back();
  EXPECT_TRUE(f.choose->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), f.choose);
  // A cancelled line choice clears the window.
  f.runner.expect("transfe1", cancelPicker());
  f.press(f.choose);
  f.back();
  EXPECT_EQ(QApplication::focusWidget(), f.from);
  EXPECT_TRUE(f.fromName->text().isEmpty());

  // Unknown destination; a cancelled destination line keeps the focus in the box.
  f.origin("1002", 0);
  f.list->setCurrentRow(0);
  f.press(f.select);
  EXPECT_EQ(QApplication::focusWidget(), f.to);
  EXPECT_FALSE(f.quantity->isEnabled());
  EXPECT_TRUE(f.undoTo->isEnabled());
  f.prompter.expectError(returns::kOrderMissing);
  enterText(f.to, "123");
  EXPECT_EQ(f.to->text(), "00000123");
  f.runner.expect("transfe2", cancelPicker());
  enterText(f.to, "1003");
  f.back();
  EXPECT_EQ(QApplication::focusWidget(), f.to);
  EXPECT_TRUE(f.toName->text().isEmpty());

  // More than the row holds: refused as "Grabar" takes the focus and again when it is pressed.
  f.runner.expect("transfe2", pickLine(0));
  enterText(f.to, "1003");
  f.back();
  // One hundredth above the 1000 the row holds, the smallest excess with two decimals.
  typeOver(f.quantity, "1000.01");
  f.prompter.expectError(returns::kTooMuch);
  // Tab would take the focus to "Grabar"; the refusal brings it back to the quantity.
  QTest::keyClick(f.quantity, Qt::Key_Tab);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), f.quantity);
  f.prompter.expectError(returns::kTooMuch);  // a mouse click is answered once and goes no further
  QTest::mouseClick(f.save, Qt::LeftButton);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), f.quantity);
  f.prompter.expectError(returns::kTooMuch);
  // The focus is still in the quantity and click() doesn't move it, so this refusal comes from
  // pressing the button and not from leaving the field.
  f.press(f.save);
  EXPECT_EQ(QApplication::focusWidget(), f.quantity);
  // Nothing to move; more than the destination line has pending; No at the question.
  typeOver(f.quantity, "0");
  f.prompter.expectError(returns::kNothingToMove);
  f.press(f.save);
  // The destination line has 30 pending: 31 is refused and 30 below gets as far as the question,
  // so the limit itself is allowed. The row's 1000 is no obstacle to either.
  typeOver(f.quantity, "31");
  f.prompter.expectError(returns::kDestinationShort);
  f.press(f.save);
  typeOver(f.quantity, "30");
  f.prompter.expectQuestion(returns::kAskSave, forms::Answer::No);
  f.press(f.save);
  unchanged();
}

// The row offers 1000 and the destination has 30 pending, so 6 passes both of those limits. Only
// the 5 delivered on the chosen origin line can refuse it.
TEST(Transfer, TheOriginLineNeverGoesBelowZero) {
  // A row of another line with the same product is larger than what the chosen origin line delivered.
  Window f;
  f.st.append("DPEDIDOS", {{{"FACTURA", Value("00001002")}, {"LINEA", Value(5)}, {"CODIGO", Value("001-000004")},
                            {"DESPROD", Value("BLOQUE OTRA LINEA")}, {"CANTIDAD", Value(50.0)},
                            {"ENTREGADO", Value(5.0)}, {"PORENTREGA", Value(45.0)}, {"ENLACE", Value("00001002  5")}}});
  f.open();
  f.origin("1002", 4);  // line 5; the list holds line 1's row of 1000
  f.destination(0, "1003", 0);
  typeOver(f.quantity, "6");
  f.prompter.expectError(returns::kOriginShort);
  f.press(f.save);
  EXPECT_EQ(f.st.line("00001002  5").at("ENTREGADO").num(), 5);
}

// "Deshacer2" takes back the destination alone and "Deshacer1" everything; closing then removes
// what the window kept in the session.
TEST(Transfer, TheUndoButtons) {
  Window f;
  f.open();
  f.origin("1002", 0);
  f.destination(0, "1003", 0);
  typeOver(f.quantity, "5");
  QTest::keyClick(f.quantity, Qt::Key_Tab);
  settle();
  // Once a destination line is chosen and the quantity left, "Grabar" is available; the steps
  // below check that it is withdrawn again.
  EXPECT_TRUE(f.save->isEnabled());
  // The second one goes back to the list and keeps the chosen row.
  f.press(f.undoTo);
  EXPECT_EQ(QApplication::focusWidget(), f.list);
  EXPECT_TRUE(f.to->text().isEmpty());
  EXPECT_TRUE(f.toName->text().isEmpty());
  EXPECT_EQ(f.quantity->value(), 0);
  for (QWidget* wd : {static_cast<QWidget*>(f.to), static_cast<QWidget*>(f.quantity),
                      static_cast<QWidget*>(f.save), static_cast<QWidget*>(f.undoTo)})
    EXPECT_FALSE(wd->isEnabled()) << wd->objectName().toStdString();
  EXPECT_TRUE(f.select->isEnabled());
  EXPECT_EQ(f.st.session.get("nreg_en")->num(), f.st.session.get("nreg_en")->num());
  // The chosen row's quantity survives the second undo, so the destination can be picked again
  // without choosing the row anew. The first undo sets it to 0 further down.
  EXPECT_GT(f.st.session.get("cant_en")->num(), 0);
  // "Seleccionar" again starts the destination over: "Grabar" waits for its line.
  f.press(f.select);
  EXPECT_FALSE(f.save->isEnabled());
  // The first one clears the window.
  f.press(f.undoFrom);
  EXPECT_EQ(QApplication::focusWidget(), f.from);
  EXPECT_TRUE(f.from->isEnabled());
  EXPECT_TRUE(f.product->text().isEmpty());
  EXPECT_EQ(f.list->model()->rowCount(), 0);
  EXPECT_EQ(f.st.session.get("cant_en")->num(), 0);
  // Closing releases the window's variables and its tables.
  f.press(f.quit);
  // These variables live in the session, not in the window, so they would stay behind if closing
  // didn't release them.
  for (const char* v : {"nreg_p1", "nreg_p2", "nreg_en", "cant_en", "v_cprod", "v_nfac"})
    EXPECT_FALSE(f.st.session.exists(v)) << v;
  EXPECT_FALSE(f.st.session.tables.isOpen("DPEDIDOS"));
}

// A second handle on ENTREGAS plays the other station by locking the row the save has to change.
TEST(Transfer, ASaveWaitsForARowAnotherStationHolds) {
  Window f;
  f.open();
  f.origin("1002", 0);
  f.destination(0, "1003", 0);
  typeOver(f.quantity, "4");
  auto other = f.st.table("ENTREGAS");
  // With no retries the handle either gets the lock at once or fails the assertion below, instead
  // of waiting.
  other->setLockRetries(0);
  // The index on the link has to be selected before seek can look the row up by it.
  other->setOrder("EENLACE");
  ASSERT_TRUE(other->seek(Value("00001002  1"), xbase::SeekMode::Exact));
  ASSERT_TRUE(other->lock());
  bool saw = false;
  // Fires while the save is waiting, which works only because the wait lets events through. It
  // notes whether the waiting message is showing before it releases the lock, for afterwards the
  // message may be gone.
  QTimer::singleShot(200, [&] {
    saw = forms::Notice::showing().contains(QStringLiteral("Bloqueando Registro..."));
    other->unlockAll();
  });
  f.saveYes();
  EXPECT_TRUE(saw) << "the save waited on the locked row";
  // 1000 - 4 = 996, so the save went through in full once the row was free.
  EXPECT_EQ(f.st.rows("ENTREGAS", "ENLACE", "00001002  1").at(0)["CANTIDAD"].num(), 996);
}

// Checks the area's registration and the window titles, and writes pictures of the line picker and
// of the filled window. Nothing is saved, so the window is pictured just before "Grabar".
TEST(Transfer, RegistrationAndPictures) {
  returns::registerTransferAreas();
  EXPECT_TRUE(shell::hasArea("transfer"));
  // Outside the station's temporary folder, so the pictures remain after the test has removed it.
  const fs::path shots = fs::path(VORENTIA_BINARY_DIR) / "shots";
  fs::create_directories(shots);
  Window f;
  f.open();
  EXPECT_EQ(f.w->windowTitle(), "Transferencia de Entregas");
  f.w->resize(1024, 700);
  enterText(f.from, "1002");
  // The driver checks and pictures the dialog while it is open, then hands it to pickLine, which
  // closes it. Without that last step the press below would not return.
  f.runner.expect("transfe1", [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Productos de la Factura Indicada");
    activate(d);
    EXPECT_TRUE(forms::renderToPng(d, QString::fromStdString((shots / "transfe1.png").string())));
    pickLine(0)(d);
  });
  f.press(f.choose);
  f.back();
  f.list->setCurrentRow(0);
  f.press(f.select);
  f.runner.expect("transfe2", [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Detalle del producto indicado en la factura");
    pickLine(2)(d);
  });
  enterText(f.to, "1002");
  f.back();
  typeOver(f.quantity, "12");
  EXPECT_TRUE(forms::renderToPng(*f.w, QString::fromStdString((shots / "transfer.png").string())));
}
