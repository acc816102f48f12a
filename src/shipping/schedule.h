#pragma once
// The shipping schedule FACENVIO as the shipping windows read and write it:
// the sales document an entry names, the duplicate rule, the insert, the two
// marks, and the queries of the list, the report and the order picker. No Qt.
//
// A row's key in tag FE1 is fechvaln + numfac + enviada (17 characters);
// marking an entry sent changes its own key.
#include <cstdint>
#include <optional>
#include <string>

#include "query/cursor.h"
#include "xbase/table.h"
#include "xbase/value.h"
#include "xbase/workspace.h"

namespace query {
class Engine;
}

namespace shipping {

// What an entry copies from its invoice (VENTAS) or order (ORDEN1).
struct SalesDocument {
  std::string numfac;
  xbase::Date fechfac;  // the document's fechval text read as a date
  int64_t numcli = 0;
  std::string nomcli, dircli, obsgen;  // trimmed
  int condic = 0;                      // 1 contado, anything else credito
};

// The document of a stored number (model::normalizeDocumentNumber), from ORDEN1
// for an order number, VENTAS otherwise. The table is opened afresh (closed
// first when open) and closed after a successful look-up.
std::optional<SalesDocument> findSalesDocument(xbase::Workspace& ws, const std::string& number);

// The 8-digit form of a shipping date: year, month, day; empty for the empty date.
std::string dateKey(xbase::Date d);

struct NewEntry {
  xbase::Date fecha;
  SalesDocument doc;  // dircli as shown, possibly edited
  int64_t codchof = 0;
  bool sent = false;
  std::string h_sal;  // the save's time when sent, else ignored
  std::string usuario;
};

enum class Duplicate { None, Unsent, Sent };

// The duplicate rule: whether an unsent entry, else a sent one, has this
// shipping date and number. Unsent wins when both exist.
Duplicate findDuplicate(xbase::Table& facenvio, xbase::Date fecha, const std::string& numfac);

// Stores the entry, not complete (unsent entries with an empty time), unless an
// unsent entry for its date and number exists by now: the look-up and the
// write happen under the table's numbering lock, so two stations never both
// store one. False, and nothing written, when one was there.
bool insertEntry(xbase::Table& facenvio, const NewEntry& e);

// The FE1 key of a listed row: fechvaln + numfac + enviada, each trimmed.
std::string entryKey(const std::string& fechvaln, const std::string& numfac, const std::string& enviada);

enum class Mark { Done, NotFound, AlreadyComplete, Locked };

// "Marcar como ENVIADA": the first row under the (unsent) key becomes sent with
// this driver and time. NotFound when no unsent row has the key any more.
// Locked when another station holds the row beyond the lock retries.
Mark markSent(xbase::Table& facenvio, const std::string& key, int64_t codchof, const std::string& h_sal);
// "Marcar como COMPLETA": the first row under the (sent) key becomes complete;
// AlreadyComplete when that row already is.
Mark markComplete(xbase::Table& facenvio, const std::string& key);

// Period bounds: an empty date leaves that side of the period open.
struct Period {
  xbase::Date from, to;
};

enum class SentFilter { Unsent, Sent, Both };
enum class CompleteFilter { No, Yes, Both };
enum class ConditionFilter { Cash, Credit, Both };

// The shipping list cursor cursalenvio: fecha, numfac, numcli, nomcli, dircli,
// enviada, completa, nomchof, h_sal, codchof, fechfac, condic, nomuser,
// fechvaln; entries of drivers without a CHOFER row left out; by fecha, nomcli.
// A null driver: every driver.
query::Cursor listEntries(query::Engine& q, const Period& p, SentFilter sent, std::optional<int64_t> driver);

// The shipping report's cursalenvio: fecha, numfac, fechfac, condic, numcli,
// nomcli, dircli, codchof, h_sal, nomuser, nomchof, completa; by fecha, nomcli.
query::Cursor reportEntries(query::Engine& q, const Period& p, CompleteFilter complete, ConditionFilter condition);
// The header text of a condition filter: "CONTADO", "CREDITO", "CONTADO/CREDITO".
std::string conditionName(ConditionFilter c);

// The order picker's curfenvio: fecha, factura, numcli, nombre, direccion,
// entrega of the pending orders of those invoice dates marked "ENVIAR"; by
// fecha, nombre.
query::Cursor ordersToShip(query::Engine& q, xbase::Date from, xbase::Date to);

}  // namespace shipping
