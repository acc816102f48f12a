// The return slips, read back as the printer puts them on paper: rows split at
// the line ends, a bare carriage return printing over the row from column 0.
#include "returns/slips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/session.h"
#include "xbase/expr.h"

namespace fs = std::filesystem;
using returns::SlipInputs;
using returns::SlipLine;

namespace {

// Removes the folder and all it holds at the end of the scope, including the port file that base()
// places there. The "tmp" folder is made up front because base() points tmppath_ at it.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the final name over the X's, so it needs a writable string and not a literal.
    std::string tmpl = (fs::temp_directory_path() / "slips-XXXXXX").string();
    path = mkdtemp(tmpl.data());
    fs::create_directories(path / "tmp");
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
  // Binary mode hands carriage returns and control bytes to paper() as they were written. A file
  // that can't be opened gives an empty string.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The paper: one string per row; a blank printed over a character leaves it.
std::vector<std::string> paper(const std::string& bytes) {
  // Starting with one row, n line ends give n + 1 rows, so the 46 of a two-page slip make 47.
  std::vector<std::string> rows(1);
  size_t col = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    // The pair has to be tested before the bare return; otherwise its '\r' would count as
    // overprinting and its '\n' as a character in the row.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      rows.emplace_back();
      col = 0;
      ++i;
    } else if (c == '\r') {
      // Stays on the same row, so "AB\r C" comes out as "AC": the blank leaves the A and the C
      // replaces the B.
      col = 0;
    } else {
      std::string& r = rows.back();
      // The row grows for a blank too, so trailing blanks count in its size, which some tests
      // compare. Control bytes such as \x12 also take a column here.
      if (r.size() <= col) r.resize(col + 1, ' ');
      if (c != ' ') r[col] = c;
      ++col;
    }
  }
  return rows;
}

// What the row holds from the column on, as many characters as `expect` has.
std::string cell(const std::vector<std::string>& rows, int row, int col, size_t len) {
  // A missing row turns into a failed comparison with a readable text instead of an access past
  // the end.
  if (row >= int(rows.size())) return "<no row>";
  std::string r = rows[size_t(row)];
  // Pads a short row first, so that substr can't throw and an expected text ending in blanks can
  // still match.
  r.resize(std::max(r.size(), size_t(col) + len), ' ');
  return r.substr(size_t(col), len);
}

// The width comes from the expected text, so whatever follows it in the row goes unchecked. Being
// a macro, it reports a failure at the line of the test.
#define EXPECT_AT(rows, row, col, text) EXPECT_EQ(cell(rows, row, col, std::string(text).size()), text) << "row " << (row)

// Sunday 6 June 2010, 15:04:05.
xbase::DateTime printedAt() { return {xbase::Date::fromYmd(2010, 6, 6).jd, (15 * 3600 + 4 * 60 + 5) * 1000}; }

// n lines "ARTICULO 01" ...: delivered 10(i+1), returned as given.
std::vector<SlipLine> lines(const std::vector<double>& returned) {
  // For example {1, 0} gives "ARTICULO 01" with 10 delivered and 1 returned, then "ARTICULO 02"
  // with 20 and 0.
  std::vector<SlipLine> r;
  for (size_t i = 0; i < returned.size(); ++i) {
    char d[32];
    std::snprintf(d, sizeof d, "ARTICULO %02zu", i + 1);
    r.push_back({d, 10.0 * double(i + 1), returned[i], "CAJA"});
  }
  return r;
}

// Leaves curdped empty for each test to fill. The company name has blanks on both sides on
// purpose, since the Imprsolreg2 test expects it trimmed.
SlipInputs base(const TempDir& dir) {
  SlipInputs in;
  in.vt_nument = 517;
  in.vt_nregreso = "00000045";
  in.vt_fact = "00012345";
  in.vt_fechfact = xbase::Date::fromYmd(2010, 5, 28);
  in.vt_nomcli = "FERRETERIA EL CLAVO S.A.";
  in.vt_dircli = "COL. CENTRO";
  in.vt_regpor = "PEDRO LOPEZ";
  in.vt_obsgen = "MATERIAL DAÑADO";
  in.usuario = "CARLOS";
  in.empresa_ = "  DISTRIBUIDORA VORENTIA S.A.  ";
  in.tmppath_ = (dir.path / "tmp").string() + "/";
  in.portfact_ = (dir.path / "port.prn").string();
  return in;
}

// Holds the vt_regpor of base(); a test that sets another name needs its own text.
const std::string kSignature = "Devuelta por: _____________________________(PEDRO LOPEZ) Recibido por: "
                               "________________________________";

}  // namespace

// The one test here that goes through imprregreso and the port file; the others compose the slip
// in memory. Six of the seven returned lines fill page 1 and the last falls on page 2.
TEST(ReturnSlip, SevenOfNineLinesReturnedFillTwoPagesAndSkipTheLinesWithNothing) {
  TempDir dir;
  SlipInputs in = base(dir);
  in.curdped = lines({1, 2, 0, 3, 4, 0, 5, 6, 7.5});
  returns::imprregreso(in);  // the port is a file here
  const std::string bytes = slurp(in.portfact_);
  EXPECT_TRUE(fs::is_empty(dir.path / "tmp")) << "the print file is deleted after the copy";
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\x12');

  const auto rows = paper(bytes);
  // 2 x 23 + 1 = 47. Stops here on a mismatch, because the rows are indexed directly below.
  ASSERT_EQ(rows.size(), 47u) << "two pages of 23 rows and the next form's first row";
  // The heading and the signature repeat on both pages, at the same distance from the page's first
  // row.
  for (int top : {0, 23}) {
    SCOPED_TRACE(top);
    EXPECT_AT(rows, top + 3, 2, "\x12\x0f");
    EXPECT_AT(rows, top + 3, 95, "Fec.Reg:");
    EXPECT_AT(rows, top + 4, 2, "#Entrega: 517");
    EXPECT_AT(rows, top + 4, 25, "** REGRESO OFICIAL **");
    EXPECT_AT(rows, top + 5, 2, "#Regreso: 45 ");
    EXPECT_AT(rows, top + 5, 65, "Motivo: MATERIAL DA\xd1" "ADO");  // in the code page
    EXPECT_AT(rows, top + 6, 2, "# Factura:  00012345   del: 28/05/2010");
    EXPECT_AT(rows, top + 6, 65, "Reg. por:  PEDRO LOPEZ");
    EXPECT_AT(rows, top + 6, 120, "Usuario: CARLOS");
    EXPECT_AT(rows, top + 7, 2, "Cliente..:  FERRETERIA EL CLAVO S.A.");
    EXPECT_AT(rows, top + 7, 65, "Direccion.:  COL. CENTRO");
    // Compared whole, so this also shows that nothing follows the last rule.
    EXPECT_EQ(rows[size_t(top + 8)], "  " + std::string(51, '-') + "  " + std::string(14, '-') + "    " +
                                         std::string(22, '-'));
    EXPECT_AT(rows, top + 9, 25, "DESCRIPCION");
    EXPECT_AT(rows, top + 9, 55, "CANT-ENTREGADA");
    EXPECT_AT(rows, top + 9, 75, "CANTIDAD DEVUELTA");
    EXPECT_EQ(rows[size_t(top + 10)], rows[size_t(top + 8)]);
    EXPECT_AT(rows, top + 18, 2, kSignature);
  }
  // The time is the clock's, on the 12-hour dial.
  EXPECT_EQ(rows[3].substr(105).size(), 22u);
  // Row 5 of each page: 0 + 5 and 23 + 5.
  EXPECT_AT(rows, 5, 128, "Pag. 1");
  EXPECT_AT(rows, 28, 128, "Pag. 2");
  // Page 1: the six lines with something returned, in order.
  const char* first[] = {"ARTICULO 01", "ARTICULO 02", "ARTICULO 04", "ARTICULO 05", "ARTICULO 07", "ARTICULO 08"};
  // Numbers 03 and 06 returned 0 and leave no gap: 04 follows 02 on the next row.
  for (int i = 0; i < 6; ++i) EXPECT_AT(rows, 11 + i, 3, first[i]);
  // Description 3-52, delivered 55-66, returned 71-82, unit 84-93.
  EXPECT_EQ(rows[11], "   ARTICULO 01" + std::string(39, ' ') + "  " + "       10.00" + "    " + "        1.00" + " " +
                          "CAJA      ");
  // On the last page, at row 23 + 20 = 43, the two controls stand closer together than here.
  EXPECT_AT(rows, 20, 2, "    Control-1: _________                              Control-2: _________");
  // Page 2: the last line, an otherwise empty product area, the closing rows.
  EXPECT_EQ(rows[34], "   ARTICULO 09" + std::string(39, ' ') + "  " + "       90.00" + "    " + "        7.50" + " " +
                          "CAJA      ");
  // The five unused product rows of page 2 and the blank row before the signature at 41.
  for (int r = 35; r <= 40; ++r) EXPECT_EQ(rows[size_t(r)], "") << r;
  EXPECT_AT(rows, 43, 2, "    Control-1: _________                    Control-2: _________");
  // 2 + 4 blanks, 20 characters, 20 blanks and 20 characters make 66, so nothing follows the
  // second control.
  EXPECT_EQ(rows[43].size(), 66u);
  EXPECT_EQ(rows[46], "\x12");
}

// Seven rows open two pages even when only six are printed, and no row at all still gives one
// page. Composing directly with printedAt() keeps the clock and the port out of it.
TEST(ReturnSlip, PagesAndTheirLinesDependOnEveryRowNotOnlyThePrintedOnes) {
  struct Case {
    const char* what;
    std::vector<double> returned;
    size_t rows;             // 23 a page and the byte 18's row
    std::vector<int> lined;  // product rows holding a line
  } const cases[] = {
      {"six returned lines fit one page", {1, 1, 1, 1, 1, 1}, 24, {11, 12, 13, 14, 15, 16}},
      {"a seventh row with nothing returned still opens a page", {1, 1, 1, 1, 1, 1, 0}, 47,
       {11, 12, 13, 14, 15, 16}},
      {"nothing returned at all: one page without lines", {0, 0}, 24, {}},
      {"no row at all: one page", {}, 24, {}},
      {"large quantities keep their groups", {1234567.25}, 24, {11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SlipInputs in = base(dir);
    in.curdped = lines(c.returned);
    const auto rows = paper(returns::composeReturnSlip(in, returns::kReturnTitle, printedAt()).text());
    EXPECT_EQ(rows.size(), c.rows);
    std::vector<int> lined;
    // rfind from position 0 is a "starts with" test; it finds the rows holding a line wherever
    // they stand, so a stray one would show in the comparison.
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r].rfind("   ARTICULO", 0) == 0) lined.push_back(int(r));
    EXPECT_EQ(lined, c.lined);
    EXPECT_EQ(rows.back(), "\x12");
  }
  TempDir dir;
  SlipInputs in = base(dir);
  in.curdped = lines({1234567.25});
  const auto rows = paper(returns::composeReturnSlip(in, returns::kReturnTitle, printedAt()).text());
  // The number has 12 characters and fills the returned column, 71 to 82, exactly.
  EXPECT_AT(rows, 11, 71, "1,234,567.25");
}

// In the header the reason and the address are cut at 40 characters and the name at 30.
TEST(ReturnSlip, LongTextsAreCutInTheHeaderAndTheReturnNumberLosesItsZeros) {
  TempDir dir;
  SlipInputs in = base(dir);
  in.vt_nregreso = "00001020";
  in.vt_obsgen = "EL CLIENTE DEVUELVE POR ERROR EN EL PEDIDO DE COLOR";
  in.vt_regpor = "REG. MERC. >>DEV.POR: MAXIMILIANO GUTIERREZ";
  in.vt_dircli = "AVENIDA LOS PROCERES EDIFICIO TORRE AZUL LOCAL 5";
  in.curdped = lines({2});
  const auto rows = paper(returns::composeReturnSlip(in, returns::kRequestTitle, printedAt()).text());
  EXPECT_AT(rows, 4, 25, "** SOLICITUD DE REGRESO **");
  EXPECT_AT(rows, 5, 2, "#Regreso: 1020 ");
  // 8 for the label, 40 of the text and one blank after the cut.
  EXPECT_EQ(rows[5].substr(65, 8 + 41), "Motivo: EL CLIENTE DEVUELVE POR ERROR EN EL PEDI ");
  EXPECT_AT(rows, 6, 65, "Reg. por:  REG. MERC. >>DEV.POR: MAXIMILI ");
  EXPECT_AT(rows, 7, 65, "Direccion.:  AVENIDA LOS PROCERES EDIFICIO TORRE AZU");
  EXPECT_EQ(rows[7].size(), size_t(65 + 13 + 40));
  // The signature row prints the name whole; only the header cuts it.
  EXPECT_AT(rows, 18, 2, "Devuelta por: _____________________________(REG. MERC. >>DEV.POR: MAXIMILIANO GUTIERREZ)");
}

// Unlike the return slip, lines with nothing returned are printed too, so seven lines need two
// pages: 2 x 21 + 1 = 43 rows.
TEST(Imprsolreg2, PrintsEveryLineWithTheCompanyNameOnPagesOfTwentyOneRows) {
  TempDir dir;
  SlipInputs in = base(dir);
  in.curdped = lines({1, 0, 2, 3, 4, 5, 0});
  const auto rows = paper(returns::composeImprsolreg2(in, printedAt()).text());
  ASSERT_EQ(rows.size(), 43u);
  for (int top : {0, 21}) {
    SCOPED_TRACE(top);
    EXPECT_AT(rows, top + 1, 2, "\x12" "DISTRIBUIDORA VORENTIA S.A.\x0f");
    EXPECT_AT(rows, top + 1, 58, "Fecha del Regreso:");
    EXPECT_AT(rows, top + 1, 100, "#Regreso: 45");
    EXPECT_AT(rows, top + 2, 2, "#Entrega: 517");
    EXPECT_AT(rows, top + 2, 30, "** COMPROBANTE DE REGRESO DE MATERIALES **");
    EXPECT_AT(rows, top + 2, 80, "Usuario: CARLOS");
    EXPECT_AT(rows, top + 4, 80, "Reg. por:  PEDRO LOPEZ");
    EXPECT_AT(rows, top + 5, 80, "Direccion.:  COL. CENTRO");
    EXPECT_AT(rows, top + 7, 75, "CANTIDAD DEVUELTA");
    EXPECT_AT(rows, top + 16, 2, kSignature);
  }
  EXPECT_AT(rows, 2, 128, "Pag. 1");
  EXPECT_AT(rows, 23, 128, "Pag. 2");
  // Product rows start at 9 on this form, so the second line, returned 0, is at 10 and the seventh
  // opens page 2 at 21 + 9 = 30.
  EXPECT_AT(rows, 10, 3, "ARTICULO 02");
  EXPECT_AT(rows, 10, 71, "        0.00");
  EXPECT_AT(rows, 18, 2, "    Control-1: _________                              Control-2: _________");
  EXPECT_AT(rows, 30, 3, "ARTICULO 07");
  EXPECT_AT(rows, 39, 2, "    Control-1: _________                    Control-2: _________");
  EXPECT_EQ(rows[42], "\x12");
}

// usuario and portfact_ must come from the session: base() holds other values for both, and
// setSlipVariables must not carry them over. The lines are handed to slipInputs directly.
TEST(ReturnSlip, ReadsTheWindowsVariablesAndTheGlobalsFromTheSession) {
  shell::Session s;
  s.usuario = "MARTA";
  s.portfact_ = "LPT2";
  TempDir dir;
  SlipInputs set = base(dir);
  returns::setSlipVariables(s, set);
  const SlipInputs got = returns::slipInputs(s, lines({1}));
  EXPECT_EQ(got.vt_nument, 517);
  EXPECT_EQ(got.vt_nregreso, "00000045");
  EXPECT_EQ(got.vt_fact, "00012345");
  EXPECT_EQ(got.vt_fechfact, set.vt_fechfact);
  EXPECT_EQ(got.vt_nomcli, set.vt_nomcli);
  EXPECT_EQ(got.vt_dircli, set.vt_dircli);
  EXPECT_EQ(got.vt_regpor, set.vt_regpor);
  EXPECT_EQ(got.vt_obsgen, set.vt_obsgen);
  EXPECT_EQ(got.usuario, "MARTA");
  EXPECT_EQ(got.portfact_, "LPT2");
  EXPECT_EQ(got.curdped.size(), 1u);
}
