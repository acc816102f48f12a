// The open tables of a station: found by name without regard to case, from
// folders written with backslashes.
#include "xbase/workspace.h"

#include <gtest/gtest.h>

#include "xbase/error.h"
#include "xbase_support.h"

using namespace xbase;
using xbase_test::TempDir;

TEST(Workspace, FindsFilesWithoutRegardToCase) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Datos/Sub");
  for (const char* name : {"pedidos.dbf", "CLIENTES.DBF", "Guias.Dbf"})
    Table::create(dir / "Datos/Sub" / name, {{"TXT", 'M', 4}})->append({{"TXT", name}});
  Workspace ws;
  ws.setDefaultFolder((dir.path() / "DATOS\\sub\\").string());
  EXPECT_EQ(ws.defaultFolder(), dir / "Datos/Sub");
  for (const char* name : {"PEDIDOS", "clientes", "guias.DBF"}) {
    Table& t = ws.use(name);
    EXPECT_FALSE(t.get("TXT").str().empty()) << name << ": its memo file was found too";
  }
  EXPECT_TRUE(ws.isOpen("Pedidos"));
  EXPECT_EQ(&ws.use("pedidos"), ws.find("PEDIDOS")) << "taken when already open";
  try {
    ws.use("NOSUCH");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    EXPECT_NE(std::string(e.what()).find("NOSUCH.dbf"), std::string::npos) << e.what();
  }
  ws.close("clientes");
  EXPECT_FALSE(ws.isOpen("CLIENTES"));
  ws.closeAll();
  EXPECT_EQ(ws.find("PEDIDOS"), nullptr);
}

TEST(Workspace, ATableOpenFromAnotherFolderIsTakenByName) {
  TempDir dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  Table::create(dir / "a/t.dbf", {{"N", 'N', 2}})->append({{"N", 1}});
  Table::create(dir / "b/t.dbf", {{"N", 'N', 2}})->append({{"N", 2}});
  Workspace ws;
  ws.setDefaultFolder((dir / "b").string());
  ws.open(dir / "A/T.DBF");
  EXPECT_EQ(ws.use("t").get("N").num(), 1);
  EXPECT_EQ(&ws.open(dir / "a/t.dbf"), &ws.use("T"));
  try {
    ws.open(dir / "b/t.dbf");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kFileInUse);
  }
  Table::create(dir / "b/u.dbf", {{"N", 'N', 2}});
  EXPECT_EQ(ws.open(dir / "B", "u").path(), dir / "b/u.dbf") << "a folder and the table's name";
  EXPECT_EQ(ws.open(dir / "b/t.dbf", "other").get("N").num(), 2);
}

TEST(Workspace, LocalPathTurnsBackslashesIntoFolders) {
  EXPECT_EQ(Workspace::localPath("\\srv\\datos\\"), std::filesystem::path("/srv/datos"));
  EXPECT_EQ(Workspace::localPath("datos\\sub"), std::filesystem::path("datos/sub"));
  EXPECT_EQ(Workspace::localPath(""), std::filesystem::path());
}
