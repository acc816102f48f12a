#include "model/install.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "model/numbers.h"
#include "model/schema.h"
#include "xbase/error.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("install_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    inst_.start = dir_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  model::Installation full() const { return model::withDefaults(inst_); }
  std::unique_ptr<xbase::Table> open(const char* table) const {
    return xbase::Table::open(model::tablePath(full(), table));
  }

  // Every table of the installation has its schema's fields and tags, each tag
  // reaches every visible row, and the table tool's checker finds no fault.
  void expectSound() const {
    for (const fs::path& file : model::installationTables(full())) {
      SCOPED_TRACE(file.string());
      ASSERT_TRUE(fs::exists(file));
      auto t = xbase::Table::open(file);
      const auto& schema = model::tableSchema(file.stem().string());
      model::checkFields(schema, *t);
      // Tag names and expressions are kept by the index in capitals.
      std::map<std::string, std::string> tags;
      for (const auto& info : t->tags()) tags[upper(info.name)] = upper(info.expr);
      ASSERT_EQ(tags.size(), schema.tags.size());
      for (const auto& tagSpec : schema.tags) {
        ASSERT_TRUE(tags.count(upper(tagSpec.name))) << tagSpec.name;
        EXPECT_EQ(tags[upper(tagSpec.name)], upper(tagSpec.expr));
        t->setOrder(tagSpec.name);
        uint32_t seen = 0;
        for (t->goTop(); !t->eof(); t->skip()) ++seen;
        EXPECT_EQ(seen, t->count()) << tagSpec.name;
      }
#ifdef XBASE_TOOL
      int status = 0;
      std::string out = run(std::string(XBASE_TOOL) + " check '" + file.string() + "'", &status);
      EXPECT_EQ(status, 0) << out;
#endif
    }
  }

  fs::path dir_;
  model::Installation inst_;
};

TEST_F(Install, NewInstallationHoldsEveryTableEmptyWithItsTags) {
  inst_.garita = 2;
  inst_.user = "JEFE";
  inst_.password = "Clave1";
  std::ostringstream log;
  model::createInstallation(inst_, &log);
  expectSound();

  auto ruta = xbase::Table::open(dir_ / "tablas" / "rutafile.dbf");
  ASSERT_EQ(ruta->count(), 1u);
  ruta->goTop();
  EXPECT_EQ(model::trimBlanks(ruta->get("DATAPATH").str()), (dir_ / "datos").string());
  EXPECT_EQ(model::trimBlanks(ruta->get("DATACENTER").str()), (dir_ / "central").string());
  EXPECT_EQ(model::trimBlanks(ruta->get("TMPPATH").str()), (dir_ / "temp").string());
  EXPECT_EQ(ruta->get("GARITA").num(), 2);
  EXPECT_TRUE(fs::is_directory(dir_ / "temp"));

  auto numeros = open("NUMEROS");
  ASSERT_EQ(numeros->count(), 1u);
  numeros->goTop();
  for (const char* f : {"NOPED", "NREGRESO", "NSALREG"}) EXPECT_EQ(numeros->get(f).num(), 0) << f;
  EXPECT_EQ(open("PARAMET")->count(), 1u);

  // The first user holds the returns right: module 95, option 1, found by its key.
  auto users = open("USUARIOS");
  ASSERT_EQ(users->count(), 1u);
  users->setOrder("user1");
  ASSERT_TRUE(users->seek(xbase::Value("JEFE")));
  EXPECT_EQ(model::trimBlanks(users->get("CLAVE").str()), "Clave1");
  auto rights = open("PERFIL");
  rights->setOrder("PERFIL1");
  EXPECT_TRUE(rights->seek(xbase::Value(" 195   1"), xbase::SeekMode::Exact));

  // Keys as wide as the windows build them.
  struct Width { const char* table; const char* tag; int length; };
  for (const Width& w : {Width{"FACENVIO", "FE1", 17}, Width{"PERFIL", "PERFIL1", 8},
                         Width{"DETVENTA", "devta4", 18}, Width{"ENTREGAS", "EENLACE", 11},
                         Width{"OPEDIDOS", "pnoped", 9}, Width{"MENTREGA", "MENT1", 8}}) {
    int length = 0;
    for (const auto& info : open(w.table)->tags())
      if (upper(info.name) == upper(w.tag)) length = info.keyLength;
    EXPECT_EQ(length, w.length) << w.table << " " << w.tag;
  }

  for (const char* empty : {"PEDIDOS", "MENTREGA", "VENTAS", "CARROS", "DEPTOS", "PROVEED"})
    EXPECT_EQ(open(empty)->count(), 0u) << empty;
  // The product master lies in the central folder, with its copy in the data folder.
  EXPECT_TRUE(fs::exists(dir_ / "central" / "producto.dbf"));
  EXPECT_TRUE(fs::exists(dir_ / "datos" / "producto.dbf"));
  EXPECT_TRUE(fs::exists(dir_ / "central" / "opedidos.dbf"));
  EXPECT_FALSE(fs::exists(dir_ / "datos" / "opedidos.dbf"));
}

TEST_F(Install, AnInstallationHoldingOwnTablesIsRefusedAndLeftAsItWas) {
  fs::create_directories(dir_ / "datos");
  const auto& s = model::tableSchema("MENTREGA");
  xbase::Table::create(dir_ / "datos" / "MENTREGA.DBF", s.fieldSpecs())->append({{"NUMENT", 7}});
  try {
    model::createInstallation(inst_);
    ADD_FAILURE() << "overwrote MENTREGA";
  } catch (const xbase::Error& e) {
    EXPECT_EQ(e.code(), xbase::kFileInUse);
    EXPECT_NE(std::string(e.what()).find("MENTREGA"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir_ / "tablas"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "datos"), fs::directory_iterator()), 1);
  EXPECT_EQ(xbase::Table::open(dir_ / "datos" / "MENTREGA.DBF")->count(), 1u);
}

TEST_F(Install, OtherProgramsTablesAreKeptWhenTheyHoldWhatIsRead) {
  fs::create_directories(dir_ / "datos");
  auto fields = model::tableSchema("VENTAS").fieldSpecs();
  fields.push_back({"VENDEDOR", 'C', 20});
  xbase::Table::create(dir_ / "datos" / "Ventas.dbf", fields)
      ->append({{"NUMFAC", "00000123"}, {"VENDEDOR", "LUIS"}});
  model::createInstallation(inst_);
  auto ventas = xbase::Table::open(dir_ / "datos" / "Ventas.dbf");
  EXPECT_EQ(ventas->count(), 1u);
  EXPECT_GE(ventas->fieldIndex("VENDEDOR"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "datos" / "ventas.dbf") &&
               !fs::equivalent(dir_ / "datos" / "ventas.dbf", dir_ / "datos" / "Ventas.dbf"));
  EXPECT_TRUE(fs::exists(dir_ / "datos" / "detventa.dbf"));
}

TEST_F(Install, AnOtherProgramsTableLackingAFieldIsAClearError) {
  fs::create_directories(dir_ / "datos");
  auto fields = model::tableSchema("HISTOCXC").fieldSpecs();
  std::erase_if(fields, [](const xbase::FieldSpec& f) { return f.name == "CODTRA"; });
  xbase::Table::create(dir_ / "datos" / "histocxc.dbf", fields);
  try {
    model::createInstallation(inst_);
    ADD_FAILURE();
  } catch (const xbase::Error& e) {
    std::string m = e.what();
    EXPECT_EQ(e.code(), xbase::kFieldNotFound);
    EXPECT_NE(m.find("HISTOCXC"), std::string::npos) << m;
    EXPECT_NE(m.find("CODTRA"), std::string::npos) << m;
  }
  EXPECT_FALSE(fs::exists(dir_ / "tablas"));
}

TEST_F(Install, DemoOffersTheCasesToTry) {
  model::createDemo(inst_);
  expectSound();

  // Users with and without the returns right.
  auto users = open("USUARIOS");
  auto rights = open("PERFIL");
  rights->setOrder("PERFIL1");
  int with = 0, without = 0;
  for (users->goTop(); !users->eof(); users->skip()) {
    char key[16];
    std::snprintf(key, sizeof key, "%2d%2d%4d", static_cast<int>(users->get("CODUSER").num()), 95, 1);
    (rights->seek(xbase::Value(key), xbase::SeekMode::Exact) ? with : without)++;
  }
  EXPECT_GE(with, 1);
  EXPECT_GE(without, 1);

  // Invoice and order lines with code 999 and with products missing from the master.
  auto producto = open("PRODUCTO");
  producto->setOrder("produ1");
  for (const char* lines : {"DETVENTA", "ORDEN2"}) {
    auto t = open(lines);
    int special = 0, missing = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
      std::string code(model::trimBlanks(t->get("CODIGO").str()));
      if (code == "999") ++special;
      else if (!producto->seek(xbase::Value(code), xbase::SeekMode::Exact)) ++missing;
    }
    EXPECT_GE(special, 1) << lines;
    EXPECT_GE(missing, 1) << lines;
  }

  // Receipts (kind 2) beside other documents, one receipt number also under another kind.
  auto h = open("HISTOCXC");
  std::map<int, int> kinds;
  for (h->goTop(); !h->eof(); h->skip()) ++kinds[static_cast<int>(h->get("CODTRA").num())];
  EXPECT_GE(kinds[2], 2);
  EXPECT_GE(kinds.size(), 2u);

  // Catalogues start with their placeholder rows.
  for (const char* cat : {"CARROS", "CHOFER"}) {
    auto t = open(cat);
    t->goTop();
    EXPECT_EQ(t->get("CODIGO").num(), 1) << cat;
    EXPECT_EQ(model::trimBlanks(t->get("NOMBRE").str()), "(NINGUNO)") << cat;
  }

  // The print queue: each queued invoice has lines; the message lines are there.
  auto queue = open("VENTATMP");
  auto qlines = open("DEVTATMP");
  qlines->setOrder("DVTMP1");
  EXPECT_GE(queue->count(), 1u);
  for (queue->goTop(); !queue->eof(); queue->skip())
    EXPECT_TRUE(qlines->seek(queue->get("NUMID"), xbase::SeekMode::Exact));
  EXPECT_EQ(open("MENSFACT")->count(), 1u);

  // Deliveries are numbered from 1 and their lines use the order lines' link keys.
  auto mentrega = open("MENTREGA");
  mentrega->setOrder("MENT1");
  EXPECT_TRUE(mentrega->seek(xbase::Value(1.0)));
  auto dped = open("DPEDIDOS");
  dped->setOrder("DPENLACE");
  auto ent = open("ENTREGAS");
  for (ent->goTop(); !ent->eof(); ent->skip())
    EXPECT_TRUE(dped->seek(ent->get("ENLACE"), xbase::SeekMode::Exact)) << ent->get("ENLACE").str();

  // An independent reader opens every table and reads the accented text.
  int status = 0;
  std::string out = run(std::string("/usr/bin/python3 ") + VORENTIA_SOURCE_DIR +
                            "/tests/model/dbfread_rows.py '" + (dir_ / "tablas").string() + "' '" +
                            (dir_ / "datos").string() + "' '" + (dir_ / "central").string() + "'",
                        &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  std::string name;
  uint32_t rows = 0, accented = 0, tables = 0, accentedTotal = 0;
  while (lines >> name >> rows >> accented) {
    ++tables;
    accentedTotal += accented;
    fs::path file = fs::exists(dir_ / "datos" / name) ? dir_ / "datos" / name
                    : fs::exists(dir_ / "central" / name) ? dir_ / "central" / name
                                                          : dir_ / "tablas" / name;
    EXPECT_EQ(rows, xbase::Table::open(file)->count()) << name;
  }
  EXPECT_EQ(tables, model::installationTables(full()).size());
  EXPECT_GT(accentedTotal, 10u);
}

TEST_F(Install, LargeInstallationAgreesAcrossItsTables) {
  model::createLarge(inst_, 40, 3);
  expectSound();
  EXPECT_EQ(open("VENTAS")->count(), 40u);
  EXPECT_EQ(open("DETVENTA")->count(), 120u);
  EXPECT_EQ(open("PEDIDOS")->count(), 40u);
  EXPECT_EQ(open("DPEDIDOS")->count(), 120u);
  EXPECT_EQ(open("MENTREGA")->count(), 20u);
  EXPECT_EQ(open("ENTREGAS")->count(), 60u);

  auto mentrega = open("MENTREGA");
  std::set<int> numbers;
  for (mentrega->goTop(); !mentrega->eof(); mentrega->skip())
    numbers.insert(static_cast<int>(mentrega->get("NUMENT").num()));
  EXPECT_EQ(numbers.size(), 20u);
  EXPECT_EQ(*numbers.rbegin(), 20);

  // A delivered order line has nothing pending and its delivery line carries its link key.
  auto dped = open("DPEDIDOS");
  dped->setOrder("DPENLACE");
  ASSERT_TRUE(dped->seek(xbase::Value(model::linkKey("00000008", 3)), xbase::SeekMode::Exact));
  EXPECT_EQ(dped->get("PORENTREGA").num(), 0);
  EXPECT_EQ(dped->get("ENTREGADO").num(), dped->get("CANTIDAD").num());
  auto ent = open("ENTREGAS");
  ent->setOrder("EENLACE");
  ASSERT_TRUE(ent->seek(xbase::Value(model::linkKey("00000008", 3)), xbase::SeekMode::Exact));
  EXPECT_EQ(ent->get("NUMENT").num(), 4);
  ASSERT_TRUE(dped->seek(xbase::Value(model::linkKey("00000007", 1)), xbase::SeekMode::Exact));
  EXPECT_EQ(dped->get("ENTREGADO").num(), 0);
}

// Someone can log in to a large installation: the demo's users, or only the one given.
TEST_F(Install, LargeInstallationHasTheDemoUsersUnlessOneIsGiven) {
  struct Case {
    std::string user, password;
    std::map<std::string, std::string> users;  // name -> password
  };
  const Case cases[] = {
      {"", "", {{"ADMIN", "admin"}, {"SUPERV", "1234"}, {"CAJERA", "cajera"}, {"PEDRO", "pedro"}}},
      {"ANA", "x1", {{"ANA", "x1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    fs::remove_all(dir_);
    inst_.user = c.user;
    inst_.password = c.password;
    model::createLarge(inst_, 4, 1);
    std::map<std::string, std::string> users;
    auto t = open("USUARIOS");
    for (t->goTop(); !t->eof(); t->skip())
      users[std::string(model::trimBlanks(t->get("USERNAME").str()))] = model::trimBlanks(t->get("CLAVE").str());
    EXPECT_EQ(users, c.users);
    expectSound();
  }
}

TEST(SetupTool, RefusesBadArgumentsAndMakesAnInstallation) {
  const std::string tool = std::string(VORENTIA_BINARY_DIR) + "/tools/setup/vorentia-setup";
  fs::path dir = fs::temp_directory_path() / ("setup_tool_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  int status = 0;
  for (const std::string& bad : {std::string(""), std::string(" open " + dir.string()),
                                 " new " + dir.string() + " --garita 3",
                                 " new " + dir.string() + " --user NOPASSWORD",
                                 " new " + dir.string() + " --invoices 5",
                                 " large " + dir.string() + " --invoices x"}) {
    std::string out = run(tool + bad, &status);
    EXPECT_EQ(status, 2) << bad << ": " << out;
  }
  EXPECT_FALSE(fs::exists(dir));
  // The help says what each mode makes.
  std::string out = run(tool + " --help", &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* says : {"new ", "demo ", "large ", "ADMIN/admin", "--invoices N"})
    EXPECT_NE(out.find(says), std::string::npos) << says << ": " << out;
  out = run(tool + " new " + dir.string() + " --garita 2 --port /dev/null --user ANA:x1", &status);
  ASSERT_EQ(status, 0) << out;
  auto ruta = xbase::Table::open(dir / "tablas" / "rutafile.dbf");
  ruta->goTop();
  EXPECT_EQ(ruta->get("GARITA").num(), 2);
  EXPECT_EQ(model::trimBlanks(ruta->get("PORT_FACT").str()), "/dev/null");
  // A second run refuses and says why.
  out = run(tool + " new " + dir.string(), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("already holds"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace

// Index files damaged in every way, and one gone: the repair rebuilds every
// tag of the data model, keeps another program's tag it can still read, and
// says what it did.
TEST_F(Install, RepairRebuildsEveryTableTagsFromTheDataModel) {
  model::createDemo(inst_);
  const std::string tool = std::string(VORENTIA_BINARY_DIR) + "/tools/setup/vorentia-setup";
  auto cdxOf = [&](const char* table) {
    fs::path p = model::tablePath(full(), table);
    return p.replace_extension(".cdx");
  };
  open("USUARIOS")->addTag({"EXTRA", "CLAVE", ""});
  auto damage = [&](const char* table, size_t from, size_t n) {
    fs::path p = cdxOf(table);
    std::string bytes;
    {
      std::ifstream in(p, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (n == 0) bytes.resize(from);
    for (size_t i = from; i < from + n && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x5A ^ i);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  };
  fs::remove(cdxOf("VENTAS"));
  damage("PEDIDOS", 0, 512);     // the header
  damage("DPEDIDOS", 1024, 512);  // the tag directory
  damage("OPEDIDOS", 0, 0);      // empty
  damage("DETVENTA", 3000, 0);   // truncated
  damage("USUARIOS", 0, 512);
  for (const char* table : {"VENTAS", "PEDIDOS", "DPEDIDOS", "OPEDIDOS", "DETVENTA"})
    EXPECT_THROW(open(table), xbase::Error) << table;

  int status = -1;
  std::string out = run(tool + " repair " + dir_.string(), &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* table : {"VENTAS", "PEDIDOS", "DPEDIDOS", "OPEDIDOS", "DETVENTA", "PRODUCTO"}) {
    fs::path file = model::tablePath(full(), table);
    EXPECT_NE(out.find("rebuilt " + file.string() + ": "), std::string::npos) << table << "\n" << out;
  }
  EXPECT_NE(out.find("EXTRA"), std::string::npos) << out;
  auto users = open("USUARIOS");
  users->setOrder("EXTRA");
  users->goTop();
  EXPECT_FALSE(users->eof());
  users->deleteTag("EXTRA");
  users.reset();
  expectSound();
  // The demo's open pending orders are still found by their tags.
  auto pedidos = open("PEDIDOS");
  EXPECT_EQ(pedidos->tags().size(), model::tableSchema("PEDIDOS").tags.size());

  // A table gone is said, and the repair reports failure.
  fs::remove(model::tablePath(full(), "MENSFACT"));
  out = run(tool + " repair " + dir_.string(), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("missing " + model::tablePath(full(), "MENSFACT").string()), std::string::npos) << out;
  out = run(tool + " repair " + (dir_ / "nowhere").string(), &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("rutafile"), std::string::npos) << out;
}
