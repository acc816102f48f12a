// The text invoice printout: the layout read back as the printer would put it
// on paper (each carriage return printing over the row), and the program run
// on the demo installation's print queue (two invoices, 00001011 and 00001012).
#include "orders/printfact.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/numbers.h"
#include "orders_support.h"
#include "textprint/text.h"
#include "textprint/textprint.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace fs = std::filesystem;
using orders::InvoiceInputs;
using orders::InvoiceLine;
using xbase::Value;

namespace {

// Tuesday 4 May 2010, 14:07:09.
const xbase::DateTime kAt{xbase::Date::fromYmd(2010, 5, 4).jd, (14 * 3600 + 7 * 60 + 9) * 1000};

// The paper: rows of characters (a byte each), later strokes over earlier ones where they print.
struct Paper {
  std::vector<std::u32string> rows;
  explicit Paper(const std::string& utf8) {
    rows.emplace_back();
    size_t col = 0;
    for (size_t i = 0; i < utf8.size();) {
      unsigned char c = static_cast<unsigned char>(utf8[i]);
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
        rows.emplace_back();
        col = 0;
        i += 2;
        continue;
      }
      if (c == '\r') {
        col = 0;
        ++i;
        continue;
      }
      char32_t ch = c;
      size_t n = 1;
      if (c >= 0xF0) ch = c & 0x07, n = 4;
      else if (c >= 0xE0) ch = c & 0x0F, n = 3;
      else if (c >= 0xC0) ch = c & 0x1F, n = 2;
      for (size_t k = 1; k < n; ++k) ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      i += n;
      std::u32string& r = rows.back();
      if (r.size() <= col) r.resize(col + 1, U' ');
      if (ch != U' ') r[col] = ch;
      ++col;
    }
  }
  // The text at a row from a column, len characters (blanks past the end).
  std::string at(int row, int col, size_t len) const {
    std::u32string r = size_t(row) < rows.size() ? rows[size_t(row)] : std::u32string();
    r.resize(std::max(r.size(), size_t(col) + len), U' ');
    std::string out;
    for (char32_t ch : r.substr(size_t(col), len)) {
      if (ch < 0x80) {
        out += char(ch);
      } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
      } else {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
      }
    }
    return out;
  }
  std::string row(int r) const { return at(r, 0, size_t(r) < rows.size() ? rows[size_t(r)].size() : 0); }
  bool holds(const std::string& text) const {
    for (size_t r = 0; r < rows.size(); ++r)
      if (row(int(r)).find(text) != std::string::npos) return true;
    return false;
  }
};

InvoiceLine line(int i) {
  InvoiceLine l;
  l.cantid = i + 1;
  l.unidad = "UNIDAD";
  char code[16];
  std::snprintf(code, sizeof code, "001-%06d", i + 1);
  l.codigo = code;
  l.descrip = "PRODUCTO " + std::to_string(i + 1);
  l.precsin5 = 10;
  l.grabado = "G";
  l.subtot = 10.0 * (i + 1);
  return l;
}

InvoiceInputs invoice(int lines) {
  InvoiceInputs in;
  in.vp_numfac = "00001011";
  in.numcli = 1004;
  in.nomcli = "MARÍA NÚÑEZ DE LA TORRE Y SUS HIJOS, S. A. DE C. V.";
  in.dircli = "CALLE 50, EDIFICIO SOL, LOCAL 3, FRENTE AL PARQUE CENTRAL";
  in.telcli = "6789-0011";
  in.usuario = "CAJERA";
  in.condic = 2;
  in.numord = Value("O-77");
  in.numcot = Value("C-0457");
  in.pago = "CAJA";
  in.entrega = "RETIRA";
  in.totgrab = 1234.5;
  in.desgra = 5;
  in.itbm = 86.42;
  in.totngrab = 35;
  in.desngr = 1;
  in.total = 1349.92;
  in.linea1 = "GRACIAS POR SU COMPRA.  ";
  in.linea2 = "  BUEN DÍA";
  in.cashier = "ADMIN ";
  for (int i = 0; i < lines; ++i) in.lines.push_back(line(i));
  return in;
}

}  // namespace

TEST(Printfact, UnitPriceOfALine) {
  struct Case {
    double precmade, larg, precsin5;
    const char* printed;
  };
  const Case cases[] = {
      {0, 2.5, 10.125, "  25.31"},  // 25.3125 rounded to 25.313
      {12, 2.5, 10.125, "  12.00"},  // the special price whatever the length
      {0, 0, 7.5, "   7.50"},
  };
  for (const Case& c : cases) {
    InvoiceInputs in = invoice(0);
    InvoiceLine l = line(0);
    l.precmade = c.precmade;
    l.larg = c.larg;
    l.precsin5 = c.precsin5;
    in.lines = {l};
    EXPECT_EQ(Paper(orders::composeInvoice(in, kAt).text()).at(15, 108, 7), c.printed) << c.precsin5;
  }
  InvoiceLine l;
  l.larg = 2.5;
  l.precsin5 = 10.125;
  EXPECT_DOUBLE_EQ(orders::unitPrice(l), 25.313);
}

TEST(Printfact, HeaderLinesAndFooterStandWhereTheFormWantsThem) {
  InvoiceInputs in = invoice(2);
  in.lines[1].grabado = "N";
  in.lines[1].pordes = 5;
  in.lines[1].cantid = 1234567.5;  // more integer digits than the column holds
  in.obsgen = "ENTREGAR POR LA TARDE";
  const std::string text = orders::composeInvoice(in, kAt).text();
  const Paper p(text);
  EXPECT_EQ(p.at(4, 0, 1), "\x12");
  EXPECT_EQ(p.at(7, 1, 8), "00001011");
  EXPECT_EQ(p.at(7, 30, 7), "FACTURA");
  EXPECT_EQ(p.at(7, 45, 8), "02:07 PM");
  EXPECT_EQ(p.at(9, 1, 41), "MARÍA NÚÑEZ DE LA TORRE Y SUS HIJOS, S.  ");
  EXPECT_EQ(p.at(9, 62, 14), "04   05   2010");
  EXPECT_EQ(p.at(11, 1, 58), "CALLE 50, EDIFICIO SOL, LOCAL 3, FRENTE AL PA    6789-0011");
  EXPECT_EQ(p.at(11, 59, 6), "CAJERA");
  EXPECT_EQ(p.at(13, 1, 4), "1004");
  EXPECT_EQ(p.at(13, 14, 4), "O-77");
  EXPECT_EQ(p.at(13, 32, 6), "C-0457");
  EXPECT_EQ(p.at(13, 50, 10), "2-CREDITO ");
  EXPECT_EQ(p.at(14, 0, 1), "\x0f");
  // Lines from row 15.
  EXPECT_EQ(p.at(15, 0, 132),
            std::string(" ") + "      1.00    UNIDAD           001-000001       PRODUCTO 1" + std::string(49, ' ') +
                "  10.00" + std::string(7, ' ') + "     10.00");
  EXPECT_EQ(p.at(16, 1, 10), "**********");
  EXPECT_EQ(p.at(16, 106, 1), "*");
  EXPECT_EQ(p.at(16, 118, 3), " 5%");
  EXPECT_EQ(p.at(15, 118, 3), "   ");
  // Footer: credit sale, the cashier alone.
  EXPECT_EQ(p.row(30), "  Cajero: ADMIN");
  EXPECT_EQ(p.row(31), "  OBSERV: ENTREGAR POR LA TARDE");
  EXPECT_EQ(p.at(32, 0, 40), "  GRACIAS POR SU COMPRA. BUEN DÍA" + std::string(7, ' '));
  EXPECT_EQ(p.at(32, 112, 6), "      ") << "no freight, no FLETE:";
  const char* totals[] = {"     -6.00", "  1,234.50", "     86.42", "     35.00", "  1,349.92"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.at(33 + i, 122, 10), totals[i]) << 33 + i;
  EXPECT_EQ(p.at(41, 0, 1), "\x12");
  // One form of 42 rows, ending on the next form's first row.
  EXPECT_EQ(p.rows.size(), 43u);
  EXPECT_NE(text.find("\r" + std::string(122, ' ') + "  1,349.92"), std::string::npos) << "the total struck twice";
}

TEST(Printfact, TheTelephoneStartsAtColumn50WhateverTheAddress) {
  const char* addresses[] = {"VÍA ESPAÑA 12", "", "CALLE 50, EDIFICIO SOL, LOCAL 3, FRENTE AL PA",
                             "CALLE 50, EDIFICIO SOL, LOCAL 3, FRENTE AL PARQUE CENTRAL"};
  for (const char* address : addresses) {
    InvoiceInputs in = invoice(1);
    in.dircli = address;
    const Paper p(orders::composeInvoice(in, kAt).text());
    EXPECT_EQ(p.at(11, 1, 45), textprint::fit(address, 45)) << address;
    EXPECT_EQ(p.at(11, 46, 13), "    6789-0011") << address;
  }
}

TEST(Printfact, PaymentOnDeliveryAndFreight) {
  InvoiceInputs in = invoice(1);
  in.condic = 1;
  in.pago = " alla en la obra ";
  in.entrega = "enviar";
  in.miscel = 1234.5;
  const Paper p(orders::composeInvoice(in, kAt).text());
  EXPECT_EQ(p.at(13, 50, 20), "PAGO CONTRA ENTREGA ");
  EXPECT_EQ(p.row(30), "  Cajero: ADMIN      Pago:  alla en la obra        Entregar: enviar");
  EXPECT_EQ(p.at(32, 112, 18), "FLETE:    1,234.50");

  in.pago = "CAJA";  // cash without delivery: the condition in the header
  const Paper cash(orders::composeInvoice(in, kAt).text());
  EXPECT_EQ(cash.at(13, 50, 10), "1-CONTADO ");
}

TEST(Printfact, LongInvoicesContinueOnTheNextForm) {
  struct Case {
    int lines;
    int forms;
    int onLastForm;  // lines printed on the last form
  };
  const Case cases[] = {{14, 1, 14}, {15, 2, 0}, {18, 2, 0}, {19, 2, 1}, {30, 2, 12}, {36, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const Paper p(orders::composeInvoice(invoice(c.lines), kAt).text());
    ASSERT_EQ(p.rows.size(), size_t(42 * c.forms + 1));
    for (int f = 0; f < c.forms; ++f) {
      const int top = 42 * f;
      EXPECT_EQ(p.at(top + 7, 1, 8), "00001011") << "header on form " << f;
      const bool last = f == c.forms - 1;
      bool continued = false;  // three rows below the form's last line
      for (int r = 18; r <= 35; ++r) continued = continued || p.at(top + r, 98, 11) == "CONTINUA...";
      EXPECT_EQ(continued, !last) << "form " << f;
      EXPECT_EQ(p.row(top + 30).find("Cajero:") != std::string::npos, last) << "form " << f;
    }
    int onLast = 0;
    for (int r = 15; r <= 32; ++r)
      if (p.at(42 * (c.forms - 1) + r, 32, 4) == "001-") ++onLast;
    EXPECT_EQ(onLast, c.onLastForm);
    // Every line printed once, in order.
    int n = 0;
    for (size_t r = 0; r < p.rows.size(); ++r)
      if (p.at(int(r), 32, 4) == "001-") {
        char code[16];
        std::snprintf(code, sizeof code, "001-%06d", ++n);
        EXPECT_EQ(p.at(int(r), 32, 10), code);
      }
    EXPECT_EQ(n, c.lines);
  }
}

TEST(Printfact, PrintsTheQueuedInvoiceAndTakesItOutOfTheQueue) {
  orderstest::Station st;
  shell::Session& s = st.session;
  const fs::path port = xbase::Workspace::localPath(std::string(model::trimBlanks(s.portfact_)));
  fs::remove(port);
  xbase::Table& queue = s.tables.open(st.data, "VENTATMP");
  s.tables.open(st.data, "DEVTATMP");
  s.tables.open(st.data, "MENSFACT");  // taken over, and closed all the same
  xbase::setClock([] { return kAt; });
  struct Reset {
    ~Reset() { xbase::setClock({}); }
  } reset;

  auto linesOf = [&](int id) {
    auto t = xbase::Table::open(xbase::Workspace::findFile(st.data, "DEVTATMP"));
    int n = 0;
    for (t->goTop(); !t->eof(); t->skip()) n += t->get("NUMID").num() == id;
    return n;
  };
  const int firstLines = linesOf(1), secondLines = linesOf(2);
  ASSERT_GT(firstLines, 0);
  EXPECT_FALSE(st.rows("VENTAS", "NUMFAC", "00001011").at(0)["IMPRESA"].logical());

  s.set("vp_recvta", Value(1.0));
  s.set("vp_numfac", Value("00001011"));
  orders::printfact(s);

  EXPECT_TRUE(st.rows("VENTAS", "NUMFAC", "00001011").at(0)["IMPRESA"].logical());
  EXPECT_EQ(linesOf(1), 0);
  EXPECT_EQ(linesOf(2), secondLines);
  queue.go(1);
  EXPECT_TRUE(queue.deleted());
  queue.go(2);
  EXPECT_FALSE(queue.deleted());
  EXPECT_FALSE(s.tables.isOpen("MENSFACT"));
  EXPECT_FALSE(s.tables.isOpen("VENTAS"));
  for (const auto& e : fs::directory_iterator(st.data))
    EXPECT_NE(e.path().extension(), ".TXT") << "the print file is deleted after the copy";

  std::ifstream in(port, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const Paper p(xbase::Codec(queue.codePage()).decode(ss.str()));
  EXPECT_EQ(p.at(7, 1, 8), "00001011");
  EXPECT_EQ(p.at(7, 45, 8), "02:07 PM");
  EXPECT_EQ(p.at(13, 32, 6), "C-0457");
  EXPECT_TRUE(p.holds("GRACIAS POR SU COMPRA. NO SE ACEPTAN DEVOLUCIONES DESPUÉS DE 30 DÍAS. REVISE SU MERCANCÍA"));
  int printed = 0;
  for (int r = 15; r < 28; ++r) printed += p.at(r, 1, 10) != std::string(10, ' ');
  EXPECT_EQ(printed, firstLines);

  // An invoice number the sales system does not have leaves VENTAS alone and says nothing.
  s.set("vp_recvta", Value(2.0));
  s.set("vp_numfac", Value("00009999"));
  orders::printfact(s);
  EXPECT_EQ(linesOf(2), 0);
  EXPECT_FALSE(st.rows("VENTAS", "NUMFAC", "00001012").at(0)["IMPRESA"].logical());
}

TEST(Printfact, RefusesWhatItCannotPrint) {
  orderstest::Station st;
  shell::Session& s = st.session;
  s.set("vp_recvta", Value(1.0));
  s.set("vp_numfac", Value("00001011"));
  EXPECT_THROW(orders::printfact(s), xbase::Error) << "the queue tables are not open";
  s.tables.open(st.data, "VENTATMP");
  s.tables.open(st.data, "DEVTATMP");
  for (double rec : {9.0, 0.0, -3.0, 1e12}) {
    s.set("vp_recvta", Value(rec));
    EXPECT_THROW(orders::printfact(s), xbase::Error) << "no such queue row: " << rec;
  }
  // Nothing left the queue.
  auto queue = xbase::Table::open(xbase::Workspace::findFile(st.data, "VENTATMP"));
  EXPECT_EQ(queue->count(), 2u);
}

// A port that does not take the printout: the user is told, the invoice stays in
// the queue with every line and is not marked printed, so it can be printed again.
TEST(Printfact, AnInvoiceThePortRefusedStaysQueuedAndUnprinted) {
  orderstest::Station st;
  shell::Session& s = st.session;
  s.portfact_ = (st.data / "no-such-folder" / "LPT1").string();
  xbase::Table& queue = s.tables.open(st.data, "VENTATMP");
  xbase::Table& lines = s.tables.open(st.data, "DEVTATMP");
  s.tables.open(st.data, "VENTAS");  // taken over, and closed all the same
  std::vector<std::string> told;
  textprint::setPortFailureHandler([&](std::string_view port, const std::string&) { told.emplace_back(port); });
  struct Reset {
    ~Reset() { textprint::setPortFailureHandler({}); }
  } reset;
  auto liveLines = [&] {
    int n = 0;
    for (uint32_t r = 1; r <= lines.recordCount(); ++r) {
      lines.go(r);
      n += !lines.deleted() && lines.get("NUMID").num() == 1;
    }
    return n;
  };
  const int before = liveLines();
  ASSERT_GT(before, 1);

  s.set("vp_recvta", Value(1.0));
  s.set("vp_numfac", Value("00001011"));
  orders::printfact(s);

  EXPECT_EQ(told, std::vector<std::string>{s.portfact_});
  EXPECT_EQ(liveLines(), before);
  queue.go(1);
  EXPECT_FALSE(queue.deleted());
  EXPECT_FALSE(s.tables.isOpen("VENTAS"));
  EXPECT_FALSE(st.rows("VENTAS", "NUMFAC", "00001011").at(0)["IMPRESA"].logical());
  for (const auto& e : fs::directory_iterator(st.data)) EXPECT_NE(e.path().extension(), ".TXT");
}
