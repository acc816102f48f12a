#include "common/work_tables.h"

#include "shell/lookups.h"

namespace common {

const std::vector<xbase::FieldSpec>& detpedFields() {
  static const std::vector<xbase::FieldSpec> f{
      {"DESCRIP", 'C', 50},     {"CODIGO", 'C', 10},     {"CANTID", 'N', 10, 2},  {"UNIDAD", 'C', 10},
      {"MARCA", 'C', 1},        {"BASE", 'N', 4},        {"ALTO", 'N', 3},        {"LARG", 'N', 9, 2},
      {"FACTOR", 'N', 10, 4},   {"COSTO", 'N', 11, 4},   {"PRECMADE", 'N', 9, 3}, {"PRECSIN5", 'N', 9, 3},
      {"UNIMIN", 'C', 10}};
  return f;
}

const std::vector<xbase::FieldSpec>& tmpdupFields() {
  static const std::vector<xbase::FieldSpec> f{
      {"DESCR", 'C', 50}, {"CANT", 'N', 10, 2}, {"UNID", 'C', 10}, {"NREG", 'N', 12}};
  return f;
}

WorkTable makeWorkTable(const std::filesystem::path& folder, const std::vector<xbase::FieldSpec>& fields) {
  std::filesystem::create_directories(folder);
  WorkTable w;
  w.name = shell::uniqueWorkName(folder);
  w.table = xbase::Table::create(folder / (w.name + ".dbf"), fields);
  return w;
}

void emptyTable(xbase::Table& t) {
  t.setFilter(nullptr);
  for (t.goTop(); !t.eof(); t.skip()) t.markDeleted();
  t.goTop();
}

int rowCount(xbase::Table& t) { return int(t.count()); }

}  // namespace common
