#include "common/sales_documents.h"

#include "common/work_tables.h"
#include "model/numbers.h"
#include "xbase/table.h"

namespace common {
namespace {

// Trailing blanks off, as the stored fields are padded.
std::string text(const xbase::Table& t, const char* field) {
  std::string s = t.get(field).str();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// The first `width` characters: a field holds characters, and an accent takes two bytes here.
xbase::Value cut(const std::string& s, size_t width) {
  size_t seen = 0, end = 0;
  for (; end < s.size(); ++end) {
    if ((static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) continue;
    if (seen++ == width) break;
  }
  return xbase::Value(s.substr(0, end));
}

}  // namespace

const char* headTable(const std::string& number) { return model::isOrderNumber(number) ? "ORDEN1" : "VENTAS"; }
const char* linesTable(const std::string& number) { return model::isOrderNumber(number) ? "ORDEN2" : "DETVENTA"; }

std::optional<SalesDocument> readHead(xbase::Table& head, const std::string& number) {
  head.setOrder(model::isOrderNumber(number) ? "ord11" : "venta1");
  if (!head.seek(xbase::Value(number), xbase::SeekMode::Exact)) return std::nullopt;
  SalesDocument d;
  d.date = xbase::Date::fromDmy(std::string(model::trimBlanks(head.get("FECHVAL").str()))).value_or(xbase::Date{});
  d.numcli = head.get("NUMCLI").num();
  d.nomcli = text(head, "NOMCLI");
  d.dircli = text(head, "DIRCLI");
  d.entPer = text(head, "ENT_PER");
  d.entTel = text(head, "ENT_TEL");
  return d;
}

void copyLines(xbase::Table& lines, xbase::Table& products, const std::string& number, xbase::Table& detped) {
  emptyTable(detped);
  products.setOrder("produ1");
  for (bool at = lines.seek(xbase::Value(number)); at && !lines.eof(); lines.skip()) {
    if (text(lines, "NUMFAC") != number) break;
    const std::string code = text(lines, "CODIGO");
    std::string unimin;
    if (!code.empty() && products.seek(xbase::Value(code), xbase::SeekMode::Exact))
      unimin = text(products, "UNIVTA1");
    detped.append({{"DESCRIP", cut(text(lines, "DESCRIP"), 50)},
                   {"CODIGO", cut(code, 10)},
                   {"CANTID", lines.get("CANTID")},
                   {"UNIDAD", cut(text(lines, "UNIDAD"), 10)},
                   {"MARCA", xbase::Value(" ")},
                   {"BASE", lines.get("BASE")},
                   {"ALTO", lines.get("ALTO")},
                   {"LARG", lines.get("LARG")},
                   {"FACTOR", lines.get("FACTOR")},
                   {"COSTO", lines.get("COSTO")},
                   {"PRECMADE", lines.get("PRECMADE")},
                   {"PRECSIN5", lines.get("PRECSIN5")},
                   {"UNIMIN", cut(unimin, 10)}});
  }
  detped.goTop();
}

}  // namespace common
