#include "requests/opedidos.h"

#include <algorithm>
#include <cctype>

#include "model/numbering.h"
#include "model/numbers.h"
#include "xbase/error.h"

namespace requests {

std::string text(const xbase::Table& t, const char* field) { return rtrim(t.get(field).str()); }

bool seekRow(xbase::Table& t, const std::string& key, const std::function<bool()>& wanted) {
  size_t length = key.size();
  const std::string order = t.order();
  for (const xbase::TagInfo& tag : t.tags())
    if (std::equal(tag.name.begin(), tag.name.end(), order.begin(), order.end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                               std::tolower(static_cast<unsigned char>(b)); }))
      length = size_t(tag.keyLength);
  // The key as the tag holds it: its first characters (one byte each in the
  // table's code page, so UTF-8 is cut at a character's start).
  size_t cut = 0;
  for (size_t chars = 0; cut < key.size() && chars < length; ++chars)
    do ++cut; while (cut < key.size() && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80);
  const std::string held = rtrim(key.substr(0, cut));
  for (bool at = t.seek(xbase::Value(key), xbase::SeekMode::Exact); at && !t.eof(); t.skip()) {
    if (rtrim(t.currentKey().str()) != held) break;
    if (wanted()) return true;
  }
  return false;
}

std::string saveRequest(xbase::Table& numeros, xbase::Table& opedidos, xbase::Table& dopedidos,
                        xbase::Table& work, const RequestHeader& h, xbase::Date today,
                        const std::string& horasis) {
  if (int(work.count()) > kMaxLines)
    throw xbase::Error(xbase::kInvalidArgument, "An order request holds at most 999 lines");
  std::string noped;
  model::takeCounter(numeros, model::Counter::OrderRequest, [&](int64_t n) {
    noped = model::counterText(n);
    opedidos.append({{"NOPED", xbase::Value(noped)},
                     {"FECHAOP", xbase::Value(h.fechaop)},
                     {"FACTURA", xbase::Value(h.factura)},
                     {"FECHA", xbase::Value(h.fecha)},
                     {"NOMBRE", xbase::Value(h.nombre)},
                     {"NUMCLI", xbase::Value(h.numcli)},
                     {"ENTREGARA", xbase::Value(h.entregara)},
                     {"DIRECCION", xbase::Value(h.direccion)},
                     {"FECHASIS", xbase::Value(today)},
                     {"HORASIS", xbase::Value(horasis)},
                     {"DEPTO", xbase::Value(h.depto)},
                     {"OBSERVA", xbase::Value(h.observa)},
                     {"USUARIO", xbase::Value(h.usuario)},
                     {"ESTATUS", xbase::Value("P")},
                     {"NUM_EMP", xbase::Value(h.num_emp)}});
    int linea = 0;
    for (work.goTop(); !work.eof(); work.skip()) {
      ++linea;
      const xbase::Value cantid = work.get("CANTID");
      dopedidos.append({{"NOPED", xbase::Value(noped)},
                        {"FACTURA", xbase::Value(h.factura)},
                        {"LINEA", xbase::Value(linea)},
                        {"CODIGO", work.get("CODIGO")},
                        {"DESPROD", work.get("DESCRIP")},
                        {"CANTIDAD", cantid},
                        {"UNIDAD", work.get("UNIDAD")},
                        {"ENTREGADO", xbase::Value(0)},
                        {"PORENTREGA", cantid},
                        {"ENLACE", xbase::Value(model::linkKey(h.factura, linea))},
                        {"BASE", work.get("BASE")},
                        {"ALTO", work.get("ALTO")},
                        {"LARG", work.get("LARG")},
                        {"COSTO", work.get("COSTO")},
                        {"PRECMADE", work.get("PRECMADE")},
                        {"PRECSIN5", work.get("PRECSIN5")},
                        {"FACTOR", work.get("FACTOR")},
                        {"UNIMIN", work.get("UNIMIN")},
                        {"SOLICITADO", xbase::Value("N")},
                        {"NUM_EMP", xbase::Value(h.num_emp)}});
    }
    work.goTop();
  });
  return noped;
}

std::vector<PrintLine> invoiceLines(xbase::Table& dopedidos, const std::string& factura) {
  std::vector<PrintLine> out;
  if (model::trimBlanks(factura).empty()) return out;
  const std::string keep = dopedidos.order();
  dopedidos.setOrder("dpfactura");
  for (bool at = dopedidos.seek(xbase::Value(factura)); at && !dopedidos.eof(); dopedidos.skip()) {
    if (text(dopedidos, "FACTURA") != rtrim(factura)) break;
    out.push_back({dopedidos.get("CANTIDAD").num(), text(dopedidos, "UNIDAD"), text(dopedidos, "DESPROD"),
                   text(dopedidos, "CODIGO")});
  }
  dopedidos.setOrder(keep);
  return out;
}

}  // namespace requests

namespace requests {

std::vector<Department> departments(xbase::Table& deptos) {
  std::vector<Department> out;
  const std::string keep = deptos.order();
  deptos.setOrder("");
  for (deptos.goTop(); !deptos.eof(); deptos.skip())
    out.push_back({deptos.get("CODIGO").num(), text(deptos, "NOMBRE")});
  deptos.setOrder(keep);
  deptos.goTop();
  return out;
}

}  // namespace requests
