#include "common/sales_documents.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/work_tables.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using xbase::Value;

namespace {

struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "salesdoc-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~Folder() { fs::remove_all(path); }
};

}  // namespace

// Texts are cut to the work table's widths in characters: an accented text that
// fits keeps every character, a longer one loses whole characters only.
TEST(SalesDocuments, LinesKeepTheirAccentedTextsWithinTheFieldWidths) {
  Folder dir;
  xbase::CreateOptions byNumber;
  byNumber.tags = {{"devta4", "numfac", "", false, false, false}};
  auto lines = xbase::Table::create(dir.path / "detventa.dbf",
                                    {{"NUMFAC", 'C', 8}, {"CODIGO", 'C', 10}, {"DESCRIP", 'C', 60}, {"CANTID", 'N', 10, 2},
                                     {"UNIDAD", 'C', 12}, {"BASE", 'N', 4}, {"ALTO", 'N', 3}, {"LARG", 'N', 9, 2},
                                     {"FACTOR", 'N', 10, 4}, {"COSTO", 'N', 11, 4}, {"PRECMADE", 'N', 9, 3},
                                     {"PRECSIN5", 'N', 9, 3}},
                                    byNumber);
  xbase::CreateOptions byCode;
  byCode.tags = {{"produ1", "codigo", "", false, false, false}};
  auto products =
      xbase::Table::create(dir.path / "producto.dbf", {{"CODIGO", 'C', 10}, {"UNIVTA1", 'C', 12}}, byCode);
  const std::string fits = std::string(45, 'A') + "ÑANDÚ";           // 50 characters, 52 bytes
  const std::string longer = std::string(48, 'B') + "ÉÍÓ";           // 51 characters: the Ó goes
  const std::string unit = "CAÑERÍA 3/4";                            // 11 characters: cut to 10
  lines->append({{"NUMFAC", Value("00000001")}, {"CODIGO", Value("001-000001")}, {"DESCRIP", Value(fits)},
                 {"CANTID", Value(1)}, {"UNIDAD", Value(unit)}});
  lines->append({{"NUMFAC", Value("00000001")}, {"CODIGO", Value("001-000002")}, {"DESCRIP", Value(longer)},
                 {"CANTID", Value(2)}, {"UNIDAD", Value("SACO")}});
  products->append({{"CODIGO", Value("001-000001")}, {"UNIVTA1", Value("UNIDAD")}});
  lines->setOrder("devta4");

  common::WorkTable work = common::makeWorkTable(dir.path, common::detpedFields());
  common::copyLines(*lines, *products, "00000001", *work.table);
  auto rtrim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  work.table->goTop();
  EXPECT_EQ(rtrim(work.table->get("DESCRIP").str()), fits);
  EXPECT_EQ(rtrim(work.table->get("UNIDAD").str()), "CAÑERÍA 3/");
  EXPECT_EQ(rtrim(work.table->get("UNIMIN").str()), "UNIDAD");
  work.table->skip();
  EXPECT_EQ(rtrim(work.table->get("DESCRIP").str()), std::string(48, 'B') + "ÉÍ");
}
