#include "shell/startup.h"

#include <gtest/gtest.h>

#include "model/schema.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "shell/shell_support.h"
#include "xbase/error.h"

using namespace shell;
using shelltest::Installation;
namespace fs = std::filesystem;

namespace {

void start(Session& s, const Installation& inst) {
  std::string arg0 = "vorentia", arg1 = inst.start().string();
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  startSession(s, 2, argv);
}

int errorOf(const std::function<void()>& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const xbase::Error& e) {
    if (message) *message = e.what();
    return e.code();
  }
  return 0;
}

}  // namespace

TEST(Startup, ReadsTheFirstLiveRowsIntoTheGlobals) {
  Installation inst;
  Session s;
  start(s, inst);
  // The deleted first rows name /nowhere, gatehouse 9 and "EMPRESA BORRADA".
  EXPECT_EQ(s.start, inst.start());
  EXPECT_EQ(s.datapath_, (inst.start() / "datos").string());
  EXPECT_EQ(s.datacenter_, (inst.start() / "central").string());
  EXPECT_EQ(s.locpath_, inst.start().string());
  EXPECT_EQ(s.tmppath_, (inst.start() / "temp").string() + "/");
  EXPECT_EQ(s.vp_garita, 1);
  const int portWidth = model::tableSchema("RUTAFILE").column("PORT_FACT")->length;
  EXPECT_EQ(s.portfact_, "LPT1" + std::string(size_t(portWidth) - 4, ' '));  // trailing blanks kept
  EXPECT_EQ(s.portreci_.substr(0, 5), "LPT2 ");
  EXPECT_EQ(s.empresa_, "DISTRIBUIDORA DEMO, S.A.");
  EXPECT_EQ(s.direcc_, "AV. CENTRAL 10");
  EXPECT_EQ(s.telefo1_.str().substr(0, 10), "2222-0000 ");  // as stored
  EXPECT_EQ(s.vp_nemp, 2);
  EXPECT_EQ(s.vp_mescorr, 5);
  EXPECT_EQ(s.vp_anocorr, 2010);
  EXPECT_EQ(s.corriente_, "MAYO DE 2010");
  EXPECT_EQ(s.antigcxc_, xbase::Value(30));
  EXPECT_EQ(s.vp_imprec, xbase::Value(1));
  EXPECT_FALSE(s.milped_);
  EXPECT_FALSE(s.milent_);
  EXPECT_EQ(s.tables.defaultFolder(), inst.data());
  // Both configuration tables are closed again.
  EXPECT_FALSE(s.tables.isOpen("RUTAFILE"));
  EXPECT_FALSE(s.tables.isOpen("PARAMET"));
}

TEST(Startup, ReadsFoldersWrittenForAnotherSystem) {
  Installation inst;
  const fs::path root = inst.start();
  fs::create_directories(root / "Almacen" / "Sub");
  struct Case {
    std::string written;
    std::string datapath;  // expected, relative to the start folder unless absolute
    std::string tmppath;
  };
  const Case cases[] = {
      // Backslashes, a folder under the start folder, letters in another case.
      {"ALMACEN\\SUB", (root / "Almacen/Sub").string(), (root / "Almacen/Sub").string() + "/"},
      // Blanks around; a closing separator doubles in the temp folder and stays usable.
      {"  almacen\\sub\\  ", (root / "Almacen/Sub").string(), (root / "Almacen/Sub").string() + "//"},
      // Drive-less and rooted: from the root of this machine.
      {"\\" + (root / "datos").relative_path().string(), (root / "datos").string(),
       (root / "datos").string() + "/"},
      {(root / "temp").string() + "/", (root / "temp").string(), (root / "temp").string() + "//"},
      // A drive letter names nothing here: the rest is read from the root.
      {"F:\\" + (root / "DATOS").relative_path().string(), (root / "datos").string(),
       (root / "datos").string() + "/"},
      {"c:" + (root / "temp").relative_path().string() + "\\", (root / "temp").string(),
       (root / "temp").string() + "//"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(stationFolder(root, c.written).string(), c.datapath);
    EXPECT_EQ(tempFolder(root, c.written), c.tmppath);
  }
  // A temp folder ending in a separator still takes work files.
  const std::string tmp = tempFolder(root, "temp\\");
  ASSERT_EQ(tmp, (root / "temp").string() + "//");
  xbase::Table::create(tmp + "w1234567.dbf", {{"N", 'N', 3}})->append({{"N", 7}});
  EXPECT_TRUE(fs::exists(root / "temp" / "w1234567.dbf"));
}

TEST(Startup, StartFolderIsTheFirstArgumentOrTheCurrentFolder) {
  std::string arg0 = "vorentia", arg1 = "/srv/garita/";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  EXPECT_EQ(startFolder(2, argv), fs::path("/srv/garita/"));
  EXPECT_EQ(startFolder(1, argv), fs::current_path());
}

TEST(Startup, FailuresNameWhatIsMissing) {
  struct Case {
    const char* what;
    std::function<void(Installation&)> breakIt;
    int code;
    std::string inMessage;
  };
  const Case cases[] = {
      {"no tablas folder", [](Installation& i) { fs::remove_all(i.start() / "tablas"); },
       xbase::kFileNotFound, "tablas"},
      {"no station file", [](Installation& i) { fs::remove(i.file("RUTAFILE")); },
       xbase::kFileNotFound, "tablas/rutafile.dbf"},
      {"data folder out of reach",
       [](Installation& i) {
         auto st = i.defaultStation();
         st.datapath = "\\no\\such\\folder";
         i.writeStation(st);
       },
       xbase::kFileNotFound, "/no/such/folder"},
      {"no PARAMET", [](Installation& i) { fs::remove(i.file("PARAMET")); },
       xbase::kFileNotFound, "PARAMET"},
      {"station file without a live row",
       [](Installation& i) {
         auto t = xbase::Table::open(i.file("RUTAFILE"));
         t->goTop();
         t->markDeleted();
       },
       xbase::kEndOfFile, "rutafile.dbf holds no row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    c.breakIt(inst);
    Session s;
    std::string message;
    EXPECT_EQ(errorOf([&] { start(s, inst); }, &message), c.code);
    EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
  }
}

TEST(Rights, KeyAlignsUserModuleAndOption) {
  EXPECT_EQ(rightsKey(3, 95, 1), " 395   1");
  EXPECT_EQ(rightsKey(12, 5, 1234), "12 51234");
  EXPECT_EQ(rightsKey(100, 95, 1), "**95   1");
}

TEST(Rights, HeldWhileTheRowExists) {
  Installation inst;
  inst.grant(3, 95, 1);
  inst.grant(4, 95, 2);
  inst.grant(5, 95, 1);
  inst.revoke(5, 95, 1);
  Session s;
  start(s, inst);
  EXPECT_TRUE(hasRight(s, 3));
  EXPECT_FALSE(hasRight(s, 4));  // another option of the module
  EXPECT_TRUE(hasRight(s, 4, 95, 2));
  EXPECT_FALSE(hasRight(s, 5));  // its row is marked deleted
  EXPECT_FALSE(hasRight(s, 33));
  // The logged-in user's right; nobody is logged in yet.
  EXPECT_FALSE(userHasReturnsRight(s));
  s.coduser_ = xbase::Value(3);
  EXPECT_TRUE(userHasReturnsRight(s));
}
