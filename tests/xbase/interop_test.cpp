// Independent readers and writers from Debian's packages: tables written here
// read by python3-dbfread and Perl's XBase, tables written by python3-dbf read
// here. The system Python is named outright: another one may come first on PATH.
#include <gtest/gtest.h>

#include <fstream>

#include "xbase/table.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::run;
using xbase_test::TempDir;

namespace {

std::string script(const TempDir& dir, const std::string& name, const std::string& text) {
  auto p = dir / name;
  std::ofstream(p) << text;
  return p.string();
}

// A table with one row of every type the readers know, one blank row, one deleted.
void writeSample(const std::filesystem::path& path) {
  auto t = Table::create(path,
                         {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1},
                          {"NOTES", 'M', 4}, {"QTY", 'I', 4}, {"STAMP", 'T', 8}, {"PRICE", 'Y', 8},
                          {"W", 'B', 8, 2}},
                         {CodePage::CP1252, {}});
  t->append({{"NAME", "Peña Ñandú"}, {"AMOUNT", -12.5}, {"BORN", Date::fromYmd(2010, 3, 15)}, {"OK", true},
             {"NOTES", "línea é\nsegunda"}, {"QTY", -7},
             {"STAMP", DateTime{Date::fromYmd(2010, 3, 15).jd, (10 * 3600 + 20 * 60 + 30) * 1000}},
             {"PRICE", 12.3456}, {"W", -0.25}});
  t->append({{"NAME", "borrada"}});
  t->markDeleted();
  t->append({{"NAME", "Second"}, {"OK", false}});
}

}  // namespace

TEST(Interop, Python3DbfreadReadsTablesWrittenHere) {
  TempDir dir;
  writeSample(dir / "t.dbf");
  std::string py = script(dir, "read.py", R"(import dbfread, sys
for r in dbfread.DBF(sys.argv[1], char_decode_errors='strict'):
    print('|'.join(str(v) for v in r.values()))
)");
  int st = -1;
  std::string out = run("/usr/bin/python3 " + py + " " + (dir / "t.dbf").string() + " 2>&1", &st);
  ASSERT_EQ(st, 0) << out;
  EXPECT_EQ(out,
            "Peña Ñandú|-12.5|2010-03-15|True|línea é\nsegunda|-7|2010-03-15 10:20:30|12.3456|-0.25\n"
            "Second|None|None|False|None|0|None|0|0.0\n");
}

TEST(Interop, PerlXBaseReadsTablesWrittenHere) {
  TempDir dir;
  writeSample(dir / "t.dbf");
  std::string pl = script(dir, "read.pl", R"(use XBase; use Encode;
binmode STDOUT, ':utf8';
my $t = XBase->new(shift) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
  my @r = $t->get_record($i);
  print join('|', map { defined $_ ? decode('cp1252', $_) : 'undef' } @r), "\n";
}
)");
  int st = -1;
  std::string out = run("perl " + pl + " " + (dir / "t.dbf").string() + " 2>&1", &st);
  ASSERT_EQ(st, 0) << out;
  // The first value is the deletion flag; the module reads I fields as unsigned
  // and date-times as seconds since 1970.
  EXPECT_EQ(out,
            "0|Peña Ñandú|-12.5|20100315|1|línea é\nsegunda|4294967289|1268648430|12.3456|-0.25\n"
            "1|borrada|undef|undef|undef|undef|0|-210866803200|0|0\n"
            "0|Second|undef|undef|0|undef|0|-210866803200|0|0\n");
}

TEST(Interop, TablesWrittenByPython3DbfReadHere) {
  TempDir dir;
  std::string py = script(dir, "write.py", R"(import dbf, datetime, sys
for kind in ('db3', 'vfp'):
    layout = 'name C(20); amount N(10,2); born D; ok L; notes M'
    row = ('Peña Ñandú', -12.5, datetime.date(2010, 3, 15), True, 'línea é\nsegunda')
    if kind == 'vfp':
        layout += '; qty I; stamp T; w B'
        row += (-7, datetime.datetime(2010, 3, 15, 10, 20, 30), -0.25)
    t = dbf.Table(sys.argv[1] + '/' + kind + '.dbf', layout, dbf_type=kind, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    t.append(row)
    t.append(('Second', 3, None, False, '') + ((0, None, 0.0) if kind == 'vfp' else ()))
    dbf.delete(t[1])
    t.close()
)");
  int st = -1;
  std::string out = run("/usr/bin/python3 " + py + " " + dir.path().string() + " 2>&1", &st);
  ASSERT_EQ(st, 0) << out;
  for (const char* kind : {"db3", "vfp"}) {
    SCOPED_TRACE(kind);
    auto t = Table::open(dir / (std::string(kind) + ".dbf"));
    EXPECT_EQ(t->version(), std::string(kind) == "db3" ? 0x83 : 0x30);
    EXPECT_EQ(t->codePage(), CodePage::CP1252);
    ASSERT_EQ(t->recordCount(), 2u);
    EXPECT_EQ(t->count(), 1u) << "the second row is marked deleted";
    t->goTop();
    EXPECT_EQ(t->get("NAME").str(), "Peña Ñandú          ");
    EXPECT_EQ(t->get("AMOUNT").num(), -12.5);
    EXPECT_EQ(t->get("BORN").date(), Date::fromYmd(2010, 3, 15));
    EXPECT_TRUE(t->get("OK").logical());
    EXPECT_EQ(t->get("NOTES").str(), "línea é\nsegunda");
    if (std::string(kind) == "vfp") {
      EXPECT_EQ(t->get("QTY").num(), -7);
      EXPECT_EQ(t->get("STAMP").dateTime(),
                (DateTime{Date::fromYmd(2010, 3, 15).jd, (10 * 3600 + 20 * 60 + 30) * 1000}));
      EXPECT_EQ(t->get("W").num(), -0.25);
    }
    ASSERT_TRUE(t->go(2));
    EXPECT_TRUE(t->deleted());
    EXPECT_EQ(t->get("AMOUNT").num(), 3);
  }
}
