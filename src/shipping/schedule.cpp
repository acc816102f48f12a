#include "shipping/schedule.h"

#include <cmath>

#include "model/numbering.h"
#include "model/numbers.h"
#include "query/engine.h"
#include "xbase/error.h"

namespace shipping {
namespace {

std::string text(const xbase::Value& v) {
  return v.type() == xbase::Type::Character ? std::string(model::trimBlanks(v.str())) : std::string();
}
int64_t whole(const xbase::Value& v) {
  return v.type() == xbase::Type::Numeric ? static_cast<int64_t>(std::llround(v.num())) : 0;
}

// Puts the table's order back however the caller leaves.
class OrderScope {
 public:
  OrderScope(xbase::Table& t, std::string_view tag) : t_(t), before_(t.order()) { t.setOrder(tag); }
  ~OrderScope() {
    try {
      t_.setOrder(before_);
    } catch (...) {
    }
  }
  OrderScope(const OrderScope&) = delete;
  OrderScope& operator=(const OrderScope&) = delete;

 private:
  xbase::Table& t_;
  std::string before_;
};

bool has(xbase::Table& t, const std::string& key) { return t.seek(xbase::Value(key), xbase::SeekMode::Exact); }

std::string rowKey(const xbase::Table& t) {
  return entryKey(text(t.get("FECHVALN")), text(t.get("NUMFAC")), text(t.get("ENVIADA")));
}

// Finds the first row under the key and locks it, re-read as it stands now; a
// row that another station changed in between no longer has the key.
Mark lockFirst(xbase::Table& t, const std::string& key, uint32_t& rec) {
  if (!has(t, key)) return Mark::NotFound;
  rec = t.recno();
  if (!t.lock(rec)) return Mark::Locked;
  t.go(rec);
  if (t.deleted() || rowKey(t) != key) {
    t.unlock(rec);
    return Mark::NotFound;
  }
  return Mark::Done;
}

// The period's bounds as parameters ?1 and ?2 of a query over f.fecha.
constexpr const char* kPeriod = "(?1 IS NULL OR f.fecha >= ?1) AND (?2 IS NULL OR f.fecha <= ?2)";

}  // namespace

std::optional<SalesDocument> findSalesDocument(xbase::Workspace& ws, const std::string& number) {
  const bool order = model::isOrderNumber(number);
  const char* name = order ? "ORDEN1" : "VENTAS";
  ws.close(name);
  xbase::Table& t = ws.use(name);
  std::optional<SalesDocument> out;
  {
    OrderScope o(t, order ? "ord11" : "venta1");
    if (!t.seek(xbase::Value(number), xbase::SeekMode::Exact)) return out;
    SalesDocument d;
    d.numfac = number;
    d.fechfac = xbase::Date::fromDmy(text(t.get("FECHVAL"))).value_or(xbase::Date{});
    d.numcli = whole(t.get("NUMCLI"));
    d.nomcli = text(t.get("NOMCLI"));
    d.dircli = text(t.get("DIRCLI"));
    d.obsgen = text(t.get("OBSGEN"));
    d.condic = static_cast<int>(whole(t.get("CONDIC")));
    out = std::move(d);
  }
  ws.close(name);
  return out;
}

std::string dateKey(xbase::Date d) { return d.empty() ? std::string() : d.dtos(); }

std::string entryKey(const std::string& fechvaln, const std::string& numfac, const std::string& enviada) {
  return std::string(model::trimBlanks(fechvaln)) + std::string(model::trimBlanks(numfac)) +
         std::string(model::trimBlanks(enviada));
}

Duplicate findDuplicate(xbase::Table& facenvio, xbase::Date fecha, const std::string& numfac) {
  OrderScope o(facenvio, "FE1");
  const std::string base = dateKey(fecha) + numfac;
  if (has(facenvio, base + "N")) return Duplicate::Unsent;
  if (has(facenvio, base + "S")) return Duplicate::Sent;
  return Duplicate::None;
}

bool insertEntry(xbase::Table& facenvio, const NewEntry& e) {
  model::NumberLock lock(facenvio);
  if (findDuplicate(facenvio, e.fecha, e.doc.numfac) == Duplicate::Unsent) return false;
  facenvio.append({{"FECHA", xbase::Value(e.fecha)},
                   {"FECHVALN", xbase::Value(dateKey(e.fecha))},
                   {"NUMFAC", xbase::Value(e.doc.numfac)},
                   {"FECHFAC", xbase::Value(e.doc.fechfac)},
                   {"CONDIC", xbase::Value(e.doc.condic == 1 ? 1 : 2)},
                   {"NUMCLI", xbase::Value(e.doc.numcli)},
                   {"NOMCLI", xbase::Value(model::trimBlanks(e.doc.nomcli))},
                   {"DIRCLI", xbase::Value(model::trimBlanks(e.doc.dircli))},
                   {"OBSGEN", xbase::Value(model::trimBlanks(e.doc.obsgen))},
                   {"CODCHOF", xbase::Value(e.codchof)},
                   {"H_SAL", xbase::Value(e.sent ? e.h_sal : std::string())},
                   {"USUARIO", xbase::Value(e.usuario)},
                   {"ENVIADA", xbase::Value(e.sent ? "S" : "N")},
                   {"COMPLETA", xbase::Value("N")}});
  return true;
}

Mark markSent(xbase::Table& facenvio, const std::string& key, int64_t codchof, const std::string& h_sal) {
  OrderScope o(facenvio, "FE1");
  uint32_t rec = 0;
  const Mark m = lockFirst(facenvio, key, rec);
  if (m != Mark::Done) return m;
  if (text(facenvio.get("ENVIADA")) != "N") {
    facenvio.unlock(rec);
    return Mark::NotFound;
  }
  facenvio.replace({{"ENVIADA", xbase::Value("S")}, {"H_SAL", xbase::Value(h_sal)}, {"CODCHOF", xbase::Value(codchof)}});
  facenvio.unlock(rec);
  return Mark::Done;
}

Mark markComplete(xbase::Table& facenvio, const std::string& key) {
  OrderScope o(facenvio, "FE1");
  uint32_t rec = 0;
  const Mark m = lockFirst(facenvio, key, rec);
  if (m != Mark::Done) return m;
  if (text(facenvio.get("ENVIADA")) != "S") {
    facenvio.unlock(rec);
    return Mark::NotFound;
  }
  if (text(facenvio.get("COMPLETA")) == "S") {
    facenvio.unlock(rec);
    return Mark::AlreadyComplete;
  }
  facenvio.set("COMPLETA", xbase::Value("S"));
  facenvio.unlock(rec);
  return Mark::Done;
}

query::Cursor listEntries(query::Engine& q, const Period& p, SentFilter sent, std::optional<int64_t> driver) {
  const char* state = sent == SentFilter::Unsent ? "N" : sent == SentFilter::Sent ? "S" : "";
  return q.query(std::string("SELECT f.fecha, f.numfac, f.numcli, f.nomcli, f.dircli, f.enviada, f.completa, "
                             "c.nombre AS nomchof, f.h_sal, f.codchof, f.fechfac, f.condic, f.usuario AS nomuser, "
                             "f.fechvaln FROM facenvio f JOIN chofer c ON c.codigo = f.codchof WHERE ") +
                     kPeriod +
                     " AND (?3 = '' OR f.enviada = ?3) AND (?4 = 0 OR f.codchof = ?5)"
                     " ORDER BY f.fecha, f.nomcli, f._recno",
                 {xbase::Value(p.from), xbase::Value(p.to), xbase::Value(state), xbase::Value(driver ? 1 : 0),
                  xbase::Value(driver.value_or(0))});
}

query::Cursor reportEntries(query::Engine& q, const Period& p, CompleteFilter complete, ConditionFilter condition) {
  const char* state = complete == CompleteFilter::No ? "N" : complete == CompleteFilter::Yes ? "S" : "";
  const int condic = condition == ConditionFilter::Cash ? 1 : condition == ConditionFilter::Credit ? 2 : 0;
  return q.query(std::string("SELECT f.fecha, f.numfac, f.fechfac, f.condic, f.numcli, f.nomcli, f.dircli, "
                             "f.codchof, f.h_sal, f.usuario AS nomuser, c.nombre AS nomchof, f.completa "
                             "FROM facenvio f JOIN chofer c ON c.codigo = f.codchof WHERE ") +
                     kPeriod +
                     " AND (?3 = '' OR f.completa = ?3) AND (?4 = 0 OR f.condic = ?4)"
                     " ORDER BY f.fecha, f.nomcli, f._recno",
                 {xbase::Value(p.from), xbase::Value(p.to), xbase::Value(state), xbase::Value(condic)});
}

std::string conditionName(ConditionFilter c) {
  switch (c) {
    case ConditionFilter::Cash: return "CONTADO";
    case ConditionFilter::Credit: return "CREDITO";
    case ConditionFilter::Both: break;
  }
  return "CONTADO/CREDITO";
}

query::Cursor ordersToShip(query::Engine& q, xbase::Date from, xbase::Date to) {
  return q.query(
      "SELECT p.fecha, p.factura, p.numcli, p.nombre, p.direccion, p.entrega FROM pedidos p "
      "WHERE p.fecha >= ?1 AND p.fecha <= ?2 AND trim(coalesce(p.entrega, '')) = 'ENVIAR' "
      "ORDER BY p.fecha, p.nombre, p._recno",
      {xbase::Value(from), xbase::Value(to)});
}

}  // namespace shipping
