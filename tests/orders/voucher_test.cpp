// The delivery voucher and its two sibling layouts, printed to a port that is
// a temporary file and compared byte for byte with vouchers written out by
// hand from the layout (tests/orders/data).
#include "orders/voucher.h"
#include "textprint/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "xbase/error.h"
#include "xbase/expr.h"

namespace fs = std::filesystem;
using orders::VoucherInputs;
using orders::VoucherLine;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "voucher-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string expected(const std::string& name) {
  fs::path p = fs::path(VORENTIA_SOURCE_DIR) / "tests/orders/data" / (name + ".txt");
  EXPECT_TRUE(fs::exists(p)) << p;
  return slurp(p);
}

// Saturday 5 June 2010, 14:07:09.
xbase::DateTime printedAt() { return {xbase::Date::fromYmd(2010, 6, 5).jd, (14 * 3600 + 7 * 60 + 9) * 1000}; }

struct ClockScope {
  explicit ClockScope(xbase::DateTime t) {
    xbase::setClock([t] { return t; });
  }
  ~ClockScope() { xbase::setClock({}); }
};

VoucherLine line(std::string desprod, double porentrega, double estaent, double entregado, std::string unidad,
                 std::string codigo) {
  return {std::move(desprod), porentrega, estaent, entregado, porentrega - estaent, std::move(unidad),
          std::move(codigo)};
}

// n lines "PRODUCTO 01 DE PRUEBA" ...: pending 10(i+1)+seed, now i mod 3, before 5i.
std::vector<VoucherLine> products(int n, int seed) {
  std::vector<VoucherLine> r;
  for (int i = 0; i < n; ++i) {
    char d[32], c[16];
    std::snprintf(d, sizeof d, "PRODUCTO %02d DE PRUEBA", i + 1);
    std::snprintf(c, sizeof c, "001-%06d", i + 1);
    r.push_back(line(d, 10.0 * (i + 1) + seed, i % 3, 5.0 * i, "UNIDAD", c));
  }
  return r;
}

// Three lines still pending of an order of ten; one description with a letter
// the code page holds in one byte, one line using every integer digit.
std::vector<VoucherLine> threeOfTen() {
  return {line("CEMENTO GRIS 42.5 KG", 150, 100, 50, "BOLSA", "002-000001"),
          line("CAÑO GALVANIZADO 1/2 PULGADA", 40, 0, 0, "UNIDAD", "003-000017"),
          line("VARILLA CORRUGADA 3/8 X 6 M", 1234567.5, 1000000.25, 2500, "QUINTAL", "004-000102")};
}

VoucherInputs base(const TempDir& dir) {
  VoucherInputs in;
  in.vg_nument = 1234;
  in.vr_ped = "00012345";
  in.vr_fec = xbase::Date::fromYmd(2010, 6, 5);
  in.vr_cli = "FERRETERIA EL CLAVO S.A.";
  in.vr_dir = "COL. CENTRO";
  in.vr_ent = "JUAN PEREZ";
  in.vr_enttel = "2233-4455";
  in.vr_recpor = "PEDRO LOPEZ";
  in.vp_chof = "PEDRO LOPEZ";
  in.vp_car = "TOYOTA HILUX P-1024";
  in.vp_ayud = "MARIO RIVAS";
  in.usuario = "CARLOS";
  in.empresa_ = "  DISTRIBUIDORA VORENTIA S.A.   ";
  in.tmppath_ = (dir.path / "tmp").string() + "/";
  in.portfact_ = (dir.path / "port.prn").string();
  fs::create_directories(dir.path / "tmp");
  return in;
}

int pagesOf(const std::string& bytes, int rowsPerPage) {
  size_t ends = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\r' && bytes[i + 1] == '\n') ++ends;
  return ends % size_t(rowsPerPage) == 0 ? int(ends / size_t(rowsPerPage)) : -1;
}

struct Case {
  const char* file;
  std::function<void(VoucherInputs&)> setUp;
  int pages;
};

}  // namespace

TEST(Imprcomp1, PrintsTheVoucherAsLaidOut) {
  const Case cases[] = {
      {"option3_three_of_ten",
       [](VoucherInputs& in) {
         in.atmpdp = threeOfTen();
         in.v_optprn = 3;
         in.tot_linef = 10;
       },
       1},
      {"option3_all_complete",
       [](VoucherInputs& in) {
         in.v_optprn = 3;
         in.tot_linef = 4;
       },
       1},
      {"option3_eight_of_fifteen",
       [](VoucherInputs& in) {
         in.atmpdp = products(8, 0);
         in.v_optprn = 3;
         in.tot_linef = 15;
       },
       2},
      {"option3_six_all_pending",
       [](VoucherInputs& in) {
         in.atmpdp = products(6, 1);
         in.v_optprn = 3;
         in.tot_linef = 6;
       },
       1},
      {"option4_seven",
       [](VoucherInputs& in) {
         in.atmpdp = products(7, 2);
         in.v_optprn = 4;
         in.tot_linef = 7;
       },
       2},
      {"long_driver",
       [](VoucherInputs& in) {
         in.atmpdp = {threeOfTen()[0]};
         in.v_optprn = 1;
         in.tot_linef = 3;
         in.vr_recpor = in.vp_chof = "MAXIMILIANO GUTIERREZ DE LA FUENTE";
       },
       1},
      {"long_address",
       [](VoucherInputs& in) {
         in.atmpdp = {threeOfTen()[0]};
         in.v_optprn = 2;
         in.tot_linef = 3;
         in.vr_dir = "AVENIDA LOS PROCERES EDIFICIO TORRE AZUL LOCAL 5";
       },
       1},
  };
  ClockScope clock(printedAt());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    VoucherInputs in = base(dir);
    c.setUp(in);
    orders::imprcomp1(in);
    const std::string got = slurp(in.portfact_);
    EXPECT_EQ(got, expected(c.file));
    // A whole number of 22-row pages, then the byte 18 on the next form's first row.
    EXPECT_EQ(pagesOf(got, 22), c.pages);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), '\x12');
    EXPECT_TRUE(fs::is_empty(dir.path / "tmp")) << "the print file is deleted after the copy";
  }
}

TEST(Imprcomp1, OverprintsTheDriverOnlyWhenTheSignatureLineReachesIt) {
  // The signature line ends at column 81 plus the receiver's length: 24
  // characters bring it to column 105, one more lets it run into "Cond: ".
  for (int length : {24, 25}) {
    SCOPED_TRACE(length);
    TempDir dir;
    VoucherInputs in = base(dir);
    in.vr_recpor = std::string(size_t(length), 'X');
    const std::string text = orders::composeImprcomp1(in, printedAt()).text();
    const std::string sigEnd = "______________________ ";
    size_t at = text.find(sigEnd + (length == 24 ? "Cond: " : "\r"));
    EXPECT_NE(at, std::string::npos);
  }
}

TEST(Imprcomp2, PrintsTheDeliveryNoteOverTwoForms) {
  ClockScope clock(printedAt());
  TempDir dir;
  VoucherInputs in = base(dir);
  in.atmpdp = products(11, 3);
  in.v_optprn = 4;
  in.tot_linef = 11;
  orders::imprcomp2(in);
  const std::string got = slurp(in.portfact_);
  EXPECT_EQ(got, expected("imprcomp2_eleven"));
  EXPECT_EQ(pagesOf(got, 33), 2);
  EXPECT_TRUE(fs::is_empty(dir.path / "tmp"));
}

TEST(Imprcomp3, PrintsTheVoucherWithTheCompanyName) {
  // Its port is "LPT1"; the same grid is sent to a file here.
  TempDir dir;
  VoucherInputs in = base(dir);
  in.atmpdp = products(7, 4);
  in.v_optprn = 4;
  in.tot_linef = 7;
  textprint::print(orders::composeImprcomp3(in, printedAt()), in.tmppath_, in.portfact_, in.codePage);
  const std::string got = slurp(in.portfact_);
  EXPECT_EQ(got, expected("imprcomp3_seven"));
  EXPECT_EQ(pagesOf(got, 21), 2);
  EXPECT_EQ(got.back(), '\x12');
}

TEST(Imprcomp1, VouchersPrintedOneAfterAnotherEachStartAtTheTopOfAForm) {
  ClockScope clock(printedAt());
  TempDir dir;
  VoucherInputs in = base(dir);
  in.atmpdp = threeOfTen();
  in.v_optprn = 3;
  in.tot_linef = 10;
  orders::imprcomp1(in);
  orders::imprcomp1(in);
  const std::string one = expected("option3_three_of_ten");
  EXPECT_EQ(slurp(in.portfact_), one + one);
}

TEST(Imprcomp1, APrintFileThatCannotBeMadeIsAnErrorAndNothingReachesThePort) {
  TempDir dir;
  VoucherInputs in = base(dir);
  in.tmppath_ = (dir.path / "missing" / "").string();
  EXPECT_THROW(orders::imprcomp1(in), xbase::Error);
  EXPECT_FALSE(fs::exists(in.portfact_));
}

TEST(Imprcomp1, AnUnreachablePortPrintsNothingAndTheFileIsDeletedAllTheSame) {
  TempDir dir;
  VoucherInputs in = base(dir);
  in.portfact_ = (dir.path / "no-such-folder" / "port.prn").string();
  EXPECT_NO_THROW(orders::imprcomp1(in));
  EXPECT_TRUE(fs::is_empty(dir.path / "tmp"));
}

TEST(Voucher, DateAndTimeAtPrintingAreTwentyTwoCharactersOnTheTwelveHourDial) {
  const xbase::Date d = xbase::Date::fromYmd(2010, 12, 31);
  struct {
    int h, m, s;
    const char* text;
  } const cases[] = {{0, 5, 9, "31/12/2010 00:05:09 AM"},
                     {11, 59, 59, "31/12/2010 11:59:59 AM"},
                     {12, 0, 0, "31/12/2010 12:00:00 PM"},
                     {13, 1, 2, "31/12/2010 01:01:02 PM"},
                     {23, 59, 59, "31/12/2010 11:59:59 PM"}};
  for (const auto& c : cases) {
    std::string t = textprint::dateTimeText({d.jd, ((c.h * 60 + c.m) * 60 + c.s) * 1000 + 999});
    EXPECT_EQ(t, c.text);
    EXPECT_EQ(t.size(), 22u);
  }
}
