#include "model/schema.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "xbase/error.h"

namespace {

using model::allTables;
using model::tableSchema;

// The identifiers of a key expression that are not followed by "(": the fields it reads.
std::vector<std::string> fieldsOf(const std::string& expr) {
  std::vector<std::string> out;
  for (size_t i = 0; i < expr.size();) {
    if (std::isalpha(static_cast<unsigned char>(expr[i])) || expr[i] == '_') {
      size_t j = i;
      while (j < expr.size() && (std::isalnum(static_cast<unsigned char>(expr[j])) || expr[j] == '_')) ++j;
      if (j >= expr.size() || expr[j] != '(') out.push_back(expr.substr(i, j - i));
      i = j;
    } else {
      ++i;
    }
  }
  return out;
}

TEST(Schema, EveryTableIsWellFormed) {
  std::set<std::string> names;
  for (const auto& t : allTables()) {
    EXPECT_TRUE(names.insert(t.name).second) << "table twice: " << t.name;
    std::set<std::string> fields;
    for (const auto& c : t.columns) {
      EXPECT_TRUE(fields.insert(c.name).second) << t.name << "." << c.name << " twice";
      EXPECT_LE(c.name.size(), 10u) << t.name << "." << c.name;
      EXPECT_NE(std::string("CNDLTM").find(c.type), std::string::npos) << t.name << "." << c.name;
      if (c.type == 'C') {
        EXPECT_TRUE(c.length >= 1 && c.length <= 254) << t.name << "." << c.name;
      }
      if (c.type == 'N') {
        EXPECT_TRUE(c.length >= 1 && c.length <= 20) << t.name << "." << c.name;
        if (c.decimals > 0) {
          EXPECT_LE(c.decimals, c.length - 2) << t.name << "." << c.name;
        }
      }
    }
    std::set<std::string> tags;
    for (const auto& tag : t.tags) {
      EXPECT_TRUE(tags.insert(tag.name).second) << t.name << " tag " << tag.name << " twice";
      EXPECT_LE(tag.name.size(), 10u) << tag.name;
      for (const auto& f : fieldsOf(tag.expr))
        EXPECT_NE(t.column(f), nullptr) << t.name << " tag " << tag.name << " reads no field " << f;
    }
  }
}

TEST(Schema, EveryTagTheWindowsSeekIsThere) {
  struct Case { const char* table; const char* tag; const char* expr; };
  const Case cases[] = {
      {"USUARIOS", "user1", "username"},
      {"PERFIL", "PERFIL1", "STR(coduser,2)+STR(modulo,2)+STR(opc,4)"},
      {"PEDIDOS", "pfactura", "factura"},
      {"DPEDIDOS", "dpfactura", "factura"},     {"DPEDIDOS", "DPENLACE", "enlace"},
      {"MENTREGA", "MENT1", "nument"},          {"MENTREGA", "MENT2", "numfac"},
      {"ENTREGAS", "EENLACE", "enlace"},        {"ENTREGAS", "EREGRESO", "nregreso"},
      {"ENTREGA2", "EENTREGA", "nument"},       {"ENTREGA2", "EREGRESO", "nregreso"},
      {"VENTAS", "venta1", "numfac"},           {"ORDEN1", "ord11", "numfac"},
      {"DETVENTA", "devta1", "numfac"},         {"DETVENTA", "devta4", "numfac+codigo"},
      {"ORDEN2", "ord21", "numfac"},            {"CLIENTES", "clientes", "numcli"},
      {"HISTOCXC", "hcxc2", "numdoc"},          {"DEVTATMP", "DVTMP1", "numid"},
      {"OPEDIDOS", "pfactura", "factura+noped"},
      {"OPEDIDOS", "pnoped", "noped+ALLTRIM(STR(num_emp))"},
      {"DOPEDIDOS", "doped2", "noped+codigo+ALLTRIM(STR(linea))+ALLTRIM(STR(num_emp))"},
      {"DOPEDIDOS", "dpfactura", "factura"},    {"DEPTOS", "DEPTO1", "codigo"},
      {"MOVCARRO", "MOV1", "nsalreg"},          {"FACENVIO", "FE1", "fechvaln+numfac+enviada"},
      {"PRODUCTO", "produ1", "codigo"},         {"PRODUCTO", "produ2", "descrip"},
      {"CATEGOR", "categ1", "codcat"},          {"CATEGOR", "categ2", "nomcat"},
      {"PROVEED", "prove1", "numpro"},          {"PROVEED", "prove2", "nompro"},
  };
  for (const auto& c : cases) {
    const auto& t = tableSchema(c.table);
    const xbase::TagSpec* found = nullptr;
    for (const auto& tag : t.tags)
      if (tag.name == c.tag) found = &tag;
    ASSERT_NE(found, nullptr) << c.table << " lacks tag " << c.tag;
    EXPECT_EQ(found->expr, c.expr) << c.table << " " << c.tag;
  }
}

TEST(Schema, FoldersAndOwners) {
  using model::Folder;
  using model::Owner;
  EXPECT_EQ(tableSchema("rutafile").folder, Folder::Station);
  for (const char* n : {"OPEDIDOS", "DOPEDIDOS", "DEPTOS"}) EXPECT_EQ(tableSchema(n).folder, Folder::Central) << n;
  EXPECT_EQ(tableSchema("PRODUCTO").folder, Folder::CentralAndData);
  for (const char* n : {"VENTAS", "DETVENTA", "ORDEN1", "ORDEN2", "CLIENTES", "HISTOCXC", "VENTATMP",
                        "DEVTATMP", "MENSFACT"})
    EXPECT_EQ(tableSchema(n).owner, Owner::SalesSystem) << n;
  EXPECT_EQ(tableSchema("USUARIOS").owner, Owner::UsersRights);
  EXPECT_EQ(tableSchema("PERFIL").owner, Owner::UsersRights);
  EXPECT_EQ(tableSchema("DEPTOS").owner, Owner::Departments);
  EXPECT_EQ(tableSchema("PROVEED").owner, Owner::Suppliers);
  for (const char* n : {"PEDIDOS", "NUMEROS", "KARDEX01", "FACENVIO", "PRODUCTO"})
    EXPECT_FALSE(tableSchema(n).keptElsewhere()) << n;
  try {
    tableSchema("NOSUCH");
    FAIL();
  } catch (const xbase::Error& e) {
    EXPECT_EQ(e.code(), xbase::kAliasNotFound);
    EXPECT_NE(std::string(e.what()).find("NOSUCH"), std::string::npos);
  }
}

std::vector<xbase::Field> fieldsFrom(const model::TableSchema& t) {
  std::vector<xbase::Field> f;
  for (const auto& c : t.columns) f.push_back({c.name, c.type, c.length, c.decimals});
  return f;
}

TEST(CheckFields, OtherProgramsTablesMayDifferBeyondWhatIsRead) {
  const auto& ventas = tableSchema("VENTAS");
  auto f = fieldsFrom(ventas);
  f.push_back({"VENDEDOR", 'C', 30});                  // extra fields are tolerated
  f[2] = {"numcli", 'I', 4};                          // an integer number, lower-case name
  f[1].length = 12;                                   // another width
  for (auto& x : f)
    if (x.name == "CODVEN") x = {"CODVEN", 'C', 4};   // kept in any type
  EXPECT_NO_THROW(model::checkFields(ventas, f, "/d/ventas.dbf"));

  // Order lines need not carry the invoice-only fields.
  const auto& orden2 = tableSchema("ORDEN2");
  auto g = fieldsFrom(orden2);
  std::erase_if(g, [](const xbase::Field& x) { return x.name == "PRECIO" || x.name == "FECHVAL"; });
  EXPECT_NO_THROW(model::checkFields(orden2, g, "orden2.dbf"));
}

TEST(CheckFields, MissingOrWrongKindOfFieldNamesTableAndField) {
  struct Case { const char* table; const char* field; char newType; int code; };
  const Case cases[] = {
      {"VENTAS", "OBSGEN", 0, xbase::kFieldNotFound},
      {"HISTOCXC", "CODTRA", 'C', xbase::kDataTypeMismatch},
      {"DETVENTA", "CODIGO", 'N', xbase::kDataTypeMismatch},
      {"USUARIOS", "CLAVE", 0, xbase::kFieldNotFound},
      {"MENTREGA", "F_RECIBIDO", 'D', xbase::kDataTypeMismatch},
  };
  for (const auto& c : cases) {
    const auto& t = tableSchema(c.table);
    auto f = fieldsFrom(t);
    for (auto it = f.begin(); it != f.end(); ++it)
      if (it->name == c.field) {
        if (c.newType) it->type = c.newType;
        else f.erase(it);
        break;
      }
    try {
      model::checkFields(t, f, "/data/x.dbf");
      ADD_FAILURE() << c.table << "." << c.field << " passed";
    } catch (const xbase::Error& e) {
      std::string m = e.what();
      EXPECT_EQ(e.code(), c.code) << m;
      EXPECT_NE(m.find(c.table), std::string::npos) << m;
      EXPECT_NE(m.find(c.field), std::string::npos) << m;
      EXPECT_NE(m.find("/data/x.dbf"), std::string::npos) << m;
    }
  }
}

}  // namespace
