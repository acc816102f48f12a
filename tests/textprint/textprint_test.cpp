#include "textprint/textprint.h"
#include "textprint/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "xbase/error.h"

namespace fs = std::filesystem;
using textprint::PortTarget;
using textprint::PrintGrid;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/vorentia-tp-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(PrintGrid, PlacesItemsByRowsAndColumns) {
  PrintGrid g;
  g.control(0, 0, 18);
  g.control(0, 0, 15);  // left of the current column: printed over after a bare CR
  g.at(3, 2, "#Entrega: 12");
  g.at(3, 90, "Fecha");
  g.at(6, 2, "Direccion.:  CALLE LARGA");
  g.at(6, 10, "Entregar a:");  // overlaps: printed over the row from its own column
  g.at(6, 30, "");            // an empty item only moves the position
  EXPECT_EQ(g.row(), 6);
  EXPECT_EQ(g.column(), 30);
  std::string want = std::string("\x12\r\x0f") + "\r\n\r\n\r\n  #Entrega: 12" + std::string(90 - 14, ' ') +
                     "Fecha" + "\r\n\r\n\r\n  Direccion.:  CALLE LARGA\r" + std::string(10, ' ') +
                     "Entregar a:" + std::string(30 - 21, ' ');
  EXPECT_EQ(g.text(), want);
}

TEST(PrintGrid, CountsCharactersNotBytesAndRefusesRowsAbove) {
  PrintGrid g;
  g.at(0, 0, "ÑANDÚ");
  g.at(0, 8, "x");
  EXPECT_EQ(g.text(), "ÑANDÚ   x");
  EXPECT_EQ(g.column(), 9);
  EXPECT_THROW(g.at(-1, 0, "y"), xbase::Error);
  g.at(2, 0, "");
  EXPECT_THROW(g.at(1, 0, "y"), xbase::Error);
}

// Widths count characters: "Ñ" takes two bytes and one position on the printer.
TEST(TextPrint, TextPiecesCountCharactersNotBytes) {
  struct Case {
    const char* text;
    size_t width;
    const char* fitted;
    const char* cut;
  };
  const Case cases[] = {
      {"ÑANDÚ", 8, "ÑANDÚ   ", "ÑANDÚ"},
      {"ÑANDÚ", 5, "ÑANDÚ", "ÑANDÚ"},
      {"ÑANDÚ", 3, "ÑAN", "ÑAN"},
      {"AÑO", 4, "AÑO ", "AÑO"},
      {"ÑÑÑ", 2, "ÑÑ", "ÑÑ"},
      {"", 2, "  ", ""},
      {"ABC", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    EXPECT_EQ(textprint::fit(c.text, c.width), c.fitted);
    EXPECT_EQ(textprint::chars(textprint::fit(c.text, c.width)), c.width);
    EXPECT_EQ(textprint::left(c.text, c.width), c.cut);
  }
}

TEST(TextPrint, UniqueFileNamesNeverRepeat) {
  TempDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 2000; ++i) {
    auto p = textprint::createUniqueFile(dir.path);
    std::string stem = p.stem().string();
    ASSERT_EQ(stem.size(), 8u) << stem;
    for (char c : stem) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << stem;
    EXPECT_EQ(p.extension(), ".txt");
    EXPECT_TRUE(names.insert(stem).second) << stem;
  }
  EXPECT_THROW(textprint::createUniqueFile(dir.path / "missing"), xbase::Error);
}

TEST(TextPrint, PortNamesOfOtherSystemsMapToThisMachine) {
  struct Case { const char* port; PortTarget::Kind kind; const char* name; };
  const Case cases[] = {
      {"", PortTarget::None, ""},
      {"   ", PortTarget::None, ""},
      {"COM2", PortTarget::Path, "/dev/ttyS1"},
      {"com1:", PortTarget::Path, "/dev/ttyS0"},
      {"\\\\SERVIDOR\\EPSON", PortTarget::Queue, "EPSON"},
      {"//servidor/caja 2", PortTarget::Queue, "caja 2"},
      {"/tmp/impresora.txt", PortTarget::Path, "/tmp/impresora.txt"},
      {"EPSON_FX  ", PortTarget::Queue, "EPSON_FX"},
      {"x; rm -rf ~", PortTarget::Queue, "x; rm -rf ~"},  // a queue name, never a command
  };
  for (const auto& c : cases) {
    PortTarget t = textprint::resolvePort(c.port);
    EXPECT_EQ(t.kind, c.kind) << c.port;
    EXPECT_EQ(t.name, c.name) << c.port;
  }
  for (const char* lpt : {"LPT1", "lpt1", "LPT1:", "PRN"}) {
    PortTarget t = textprint::resolvePort(lpt);
    EXPECT_EQ(t.kind, PortTarget::Path) << lpt;
    EXPECT_TRUE(t.name == "/dev/lp0" || t.name == "/dev/usb/lp0") << t.name;
  }
  EXPECT_EQ(textprint::resolvePort("LPT3").name.back(), '2');
}

TEST(TextPrint, PrintsInTheCodePageAndDeletesTheFile) {
  TempDir dir;
  fs::path port = dir.path / "printer.out";
  PrintGrid g;
  g.control(0, 0, 15);
  g.at(1, 2, "NIÑO Ñ");
  textprint::print(g, dir.path, port.string(), xbase::CodePage::CP850);
  PrintGrid g2;
  g2.at(0, 0, "2");
  textprint::print(g2, dir.path, port.string(), xbase::CodePage::CP850);
  // CP850: Ñ is 0xA5. A second printout follows the first on the same port.
  EXPECT_EQ(slurp(port), std::string("\x0f\r\n  NI\xa5O \xa5") + "2");
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.path)) files += e.path() != port;
  EXPECT_EQ(files, 0);
}

TEST(TextPrint, UnreachablePortsAreToldOnceAndStillDeleteTheFile) {
  TempDir dir;
  PrintGrid g;
  g.at(0, 0, "hola");
  std::vector<std::pair<std::string, std::string>> told;
  textprint::setPortFailureHandler(
      [&told](std::string_view port, const std::string& why) { told.emplace_back(port, why); });
  struct Case {
    std::string port;
    const char* why;  // a part of the reason given
  };
  const Case cases[] = {
      {"LPT9", "/dev/lp8"},                                   // a printer that is not there
      {(dir.path / "no" / "such" / "dir").string(), "dir"},  // a file in a folder that does not exist
      {"\\\\SERVIDOR\\NO_SUCH_QUEUE", "lp"},                // a share lp refuses (or no lp at all)
      {"NO_SUCH_QUEUE", "lp"},                                // a queue lp refuses
      {"", "no printer port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    told.clear();
    bool printed = true;
    EXPECT_NO_THROW(printed = textprint::print(g, dir.path, c.port, xbase::CodePage::CP1252));
    EXPECT_FALSE(printed);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, c.port);
    EXPECT_NE(told[0].second.find(c.why), std::string::npos) << told[0].second;
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
  // A missing printer is never made a file of /dev.
  EXPECT_FALSE(fs::exists("/dev/lp8"));
  // A port that takes the printout is told nothing.
  told.clear();
  EXPECT_TRUE(textprint::print(g, dir.path, (dir.path / "printer.out").string(), xbase::CodePage::CP1252));
  EXPECT_TRUE(told.empty());
  textprint::setPortFailureHandler({});
}

TEST(TextPrint, TextTheCodePageCannotHoldIsRefusedBeforeAnyFile) {
  TempDir dir;
  fs::path port = dir.path / "printer.out";
  PrintGrid g;
  g.at(0, 0, "precio 5€");  // CP850 has no euro sign
  EXPECT_THROW(textprint::print(g, dir.path, port.string(), xbase::CodePage::CP850), xbase::Error);
  EXPECT_TRUE(fs::is_empty(dir.path));
  EXPECT_THROW(textprint::print(g, dir.path / "missing", port.string(), xbase::CodePage::CP1252),
               xbase::Error);
}
