#include "returns/return_core.h"

#include <cmath>
#include <map>

#include "forms/clock.h"
#include "forms/prompter.h"
#include "model/numbering.h"
#include "model/numbers.h"
#include "shell/netok.h"
#include "shell/session.h"
#include "xbase/table.h"

namespace returns {

int64_t cents(double q) { return std::llround(q * 100); }

ReturnCheck checkReturn(const std::vector<CurLine>& lines, const std::string& devPor, const std::string& reason) {
  int64_t sum = 0;
  for (const CurLine& l : lines) {
    if (cents(l.cantreg) < 0) return ReturnCheck::Negative;
    sum += cents(l.cantreg);
  }
  if (sum == 0) return ReturnCheck::AllZero;
  if (trimmed(devPor).empty() || trimmed(reason).empty()) return ReturnCheck::WhoOrWhyMissing;
  return ReturnCheck::Ready;
}

std::string trimmed(const std::string& s) { return std::string(model::trimBlanks(s)); }

std::string explicaText(const std::string& devPor) { return "REG. MERC. >>DEV.POR: " + trimmed(devPor); }

std::string padReturnNumber(const std::string& typed) {
  std::string t = trimmed(typed);
  if (t.size() < 8) t.insert(0, 8 - t.size(), '0');
  return t;
}

double returnedOf(xbase::Table& entregas, const std::string& enlace, int64_t nument) {
  entregas.setOrder("EENLACE");
  double sum = 0;
  if (!entregas.seek(xbase::Value(enlace), xbase::SeekMode::Exact)) return 0;
  for (; !entregas.eof() && rtrim(entregas.get("ENLACE").str()) == rtrim(enlace); entregas.skip())
    if (!trimmed(entregas.get("NREGRESO").str()).empty() && int64_t(entregas.get("NUMENT").num()) == nument)
      sum += entregas.get("CANTIDAD").num();
  return sum;
}

std::vector<CurLine> deliveryLines(xbase::Workspace& ws, const std::string& factura, int64_t nument) {
  xbase::Table& lines = ws.use("DPEDIDOS");
  xbase::Table& entregas = ws.use("ENTREGAS");
  // The order's lines first: the scan of ENTREGAS below moves its order.
  std::vector<CurLine> order;
  lines.setOrder("dpfactura");
  if (lines.seek(xbase::Value(factura), xbase::SeekMode::Exact))
    for (; !lines.eof() && rtrim(lines.get("FACTURA").str()) == rtrim(factura); lines.skip()) {
      CurLine l;
      l.desprod = rtrim(lines.get("DESPROD").str());
      l.linea = int(lines.get("LINEA").num());
      l.unidad = rtrim(lines.get("UNIDAD").str());
      l.enlace = rtrim(lines.get("ENLACE").str());
      order.push_back(std::move(l));
    }
  std::vector<CurLine> out;
  entregas.setOrder("EENLACE");
  for (const CurLine& line : order) {
    if (!entregas.seek(xbase::Value(line.enlace), xbase::SeekMode::Exact)) continue;
    for (; !entregas.eof() && rtrim(entregas.get("ENLACE").str()) == line.enlace; entregas.skip()) {
      if (int64_t(entregas.get("NUMENT").num()) != nument || !trimmed(entregas.get("NREGRESO").str()).empty())
        continue;
      CurLine l = line;
      l.codigo = rtrim(entregas.get("CODIGO").str());
      l.cantidad = entregas.get("CANTIDAD").num();
      out.push_back(std::move(l));
    }
  }
  for (CurLine& l : out) {
    const std::string key = model::linkKey(factura, l.linea);
    l.cantreg = double(cents(l.cantidad) - cents(returnedOf(entregas, key, nument))) / 100.0;
  }
  return out;
}

std::vector<SlipLine> slipLines(const std::vector<CurLine>& curdped) {
  std::vector<SlipLine> r;
  for (const CurLine& l : curdped) r.push_back({l.desprod, l.cantidad, l.cantreg, l.unidad});
  return r;
}

bool lockOrder(xbase::Workspace& ws, const std::string& factura) {
  xbase::Table& pedidos = ws.use("PEDIDOS");
  pedidos.setOrder("pfactura");
  if (!pedidos.seek(xbase::Value(factura), xbase::SeekMode::Exact)) {
    forms::prompter().error(QStringLiteral("LA FACTURA INDICADA NO EXISTE"));
    return false;
  }
  return shell::netok(pedidos, QString(), 1);
}

void unlockOrder(xbase::Workspace& ws) {
  if (xbase::Table* t = ws.find("PEDIDOS")) t->unlockAll();
}

QString capMessage(double cap) {
  return QStringLiteral("DE ESTE PRODUCTO SOLO PUEDE REGRESAR ") + QString::number(std::llround(cap)) +
         QStringLiteral(" UNIDADES...");
}

bool stillReturnable(xbase::Workspace& ws, const ReturnHeader& h, const std::vector<CurLine>& lines) {
  // A delivery line may come back only as far as it went out, whoever returned it before.
  std::map<std::string, double> delivered;
  for (const CurLine& l : deliveryLines(ws, h.factura, h.nument)) delivered[l.enlace] = l.cantreg;
  std::map<std::string, int64_t> asked;
  for (const CurLine& l : lines)
    if (cents(l.cantreg) > 0) asked[model::linkKey(h.factura, l.linea)] += cents(l.cantreg);
  for (const auto& [key, q] : asked) {
    auto it = delivered.find(key);
    const double left = it == delivered.end() ? 0 : it->second;
    if (q > cents(left)) {
      forms::prompter().error(capMessage(std::max(left, 0.0)), kCapTitle);
      return false;
    }
  }
  return true;
}

void writeReturn(shell::Session& s, const ReturnHeader& h, const std::vector<CurLine>& lines) {
  xbase::Table& dped = s.tables.use("DPEDIDOS");
  xbase::Table& entregas = s.tables.use("ENTREGAS");
  const QDateTime now = forms::Clock::now();
  const xbase::Date today = xbase::Date::fromYmd(now.date().year(), now.date().month(), now.date().day());
  const std::string hora = now.time().toString(QStringLiteral("HH:mm:ss")).toStdString();
  const std::string factura = trimmed(h.factura);
  for (const CurLine& l : lines) {
    const double q = l.cantreg;
    if (cents(q) <= 0) continue;
    const std::string key = model::linkKey(factura, l.linea);
    dped.setOrder("DPENLACE");
    if (dped.seek(xbase::Value(key), xbase::SeekMode::Exact)) {
      shell::netok(dped);
      dped.replace({{"ENTREGADO", xbase::Value(dped.get("ENTREGADO").num() - q)},
                    {"PORENTREGA", xbase::Value(dped.get("PORENTREGA").num() + q)}});
      dped.unlock(dped.recno());
    } else {
      forms::prompter().error(QStringLiteral("PRODUCTO: ") + QString::fromStdString(trimmed(l.desprod)) +
                              QStringLiteral("...") +
                              QStringLiteral("NO ENCONTRADO EN LA TABLA DETALLE DE PEDIDOS...POR FAVOR VERIFIQUE"));
    }
    entregas.setOrder("EENLACE");
    if (!entregas.seek(xbase::Value(key), xbase::SeekMode::Exact)) continue;
    const uint32_t first = entregas.recno();
    shell::netok(entregas);
    entregas.append({{"FACTURA", xbase::Value(factura)},
                     {"FECHA", xbase::Value(today)},
                     {"CODIGO", xbase::Value(l.codigo)},
                     {"CANTIDAD", xbase::Value(q)},
                     {"FECHASIS", xbase::Value(today)},
                     {"HORASIS", xbase::Value(hora)},
                     {"USUARIO", xbase::Value(s.usuario)},
                     {"ENLACE", xbase::Value(key)},
                     {"EXPLICA", xbase::Value(h.explica)},
                     {"NUMENT", xbase::Value(h.nument)},
                     {"NREGRESO", xbase::Value(h.nregreso)},
                     {"OBSERVA", xbase::Value(trimmed(h.observa))},
                     {"LINEA", xbase::Value(h.withLine ? l.linea : 0)}});
    entregas.unlock(first);
  }
}

std::string takeReturnNumber(xbase::Workspace& ws) {
  return model::counterText(model::takeCounter(ws.use("NUMEROS"), model::Counter::Return));
}

std::string peekReturnNumber(xbase::Workspace& ws) {
  return model::counterText(model::peekCounter(ws.use("NUMEROS"), model::Counter::Return));
}

}  // namespace returns
