#include "orders/printfact.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "model/numbers.h"
#include "shell/netok.h"
#include "shell/procedures.h"
#include "shell/session.h"
#include "textprint/text.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace orders {
namespace {

using textprint::kCondensed;
using textprint::kNormal;
using textprint::left;
using textprint::PrintGrid;
using textprint::trim;
using textprint::twoDigits;

constexpr int kFormRows = 42;
constexpr int kFirstLineRow = 15;
constexpr int kLinesPerForm = 18;
// The footer's rows (30 to 37) leave room for 14 lines on the last form.
constexpr int kLinesBeforeFooter = 14;

using model::rtrim;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string amount(double v) { return xbase::transform(xbase::Value(v), "999,999.99"); }

std::string stored(const xbase::Value& v) {
  if (v.type() == xbase::Type::Character) return rtrim(v.str());
  if (v.type() == xbase::Type::Numeric) return xbase::transform(v, "");
  return v.toString();
}

bool payOnDelivery(const InvoiceInputs& in) {
  return upper(trim(in.pago)).rfind("ALLA", 0) == 0 && upper(trim(in.entrega)).rfind("ENVIAR", 0) == 0;
}

xbase::Table& opened(shell::Session& s, const char* alias) {
  xbase::Table* t = s.tables.find(alias);
  if (!t) throw xbase::Error(xbase::kAliasNotFound, std::string("Table ") + alias + " is not open");
  return *t;
}

}  // namespace

double unitPrice(const InvoiceLine& l) {
  if (l.precmade > 0) return l.precmade;
  if (l.larg > 0) return std::round(l.precsin5 * l.larg * 1000) / 1000;
  return l.precsin5;
}

PrintGrid composeInvoice(const InvoiceInputs& in, xbase::DateTime at) {
  int y, mo, d;
  xbase::Date{at.jd}.ymd(y, mo, d);
  const int secs = at.ms / 1000;
  const std::string time =
      shell::Ampm(twoDigits(secs / 3600 % 24) + ":" + twoDigits(secs / 60 % 60) + ":" + twoDigits(secs % 60));
  const std::string condition = in.condic == 1 ? "CONTADO" : "CREDITO";

  PrintGrid g;
  int top = 0, onForm = 0;
  auto header = [&] {  // imprencfac
    g.control(top + 4, 0, kNormal);
    g.at(top + 7, 1, in.vp_numfac);
    g.at(top + 7, 30, "FACTURA");
    g.at(top + 7, 45, time);
    g.at(top + 9, 1, left(in.nomcli, 40));
    g.at(top + 9, 62, twoDigits(d));
    g.at(top + 9, 67, twoDigits(mo));
    g.at(top + 9, 72, std::to_string(y));
    g.at(top + 11, 1, textprint::fit(in.dircli, 45) + std::string(4, ' ') + in.telcli);
    g.at(top + 11, 59, in.usuario);
    g.at(top + 13, 1, stored(xbase::Value(in.numcli)));
    g.at(top + 13, 14, stored(in.numord));
    g.at(top + 13, 32, stored(in.numcot));
    g.at(top + 13, 50, payOnDelivery(in) ? std::string("PAGO CONTRA ENTREGA")
                                         : std::to_string(in.condic % 10) + "-" + condition);
    g.control(top + 14, 0, kCondensed);
    onForm = 0;
  };
  auto nextForm = [&] {
    g.at(top + kFirstLineRow + onForm - 1 + 3, 98, "CONTINUA...");
    top += kFormRows;
    header();
  };

  header();
  for (const InvoiceLine& l : in.lines) {
    if (onForm == kLinesPerForm) nextForm();
    const int row = top + kFirstLineRow + onForm;
    g.at(row, 1, amount(l.cantid));
    g.at(row, 15, rtrim(l.unidad));
    g.at(row, 32, rtrim(l.codigo));
    g.at(row, 49, rtrim(left(l.descrip, 55)));
    g.at(row, 106, trim(l.grabado) == "G" ? " " : "*");
    g.at(row, 108, xbase::transform(xbase::Value(unitPrice(l)), "9999.99"));
    if (l.pordes > 0) {
      char b[16];
      std::snprintf(b, sizeof b, "%2d%%", int(l.pordes));
      g.at(row, 118, b);
    }
    g.at(row, 122, amount(l.subtot));
    ++onForm;
  }
  // A last form whose lines reach the footer's rows is continued on a form of its own.
  if (onForm > kLinesBeforeFooter) nextForm();

  g.at(top + 28, 0, "");
  std::string cashier = "Cajero: " + trim(in.cashier);
  if (in.condic == 1)
    cashier += std::string(6, ' ') + "Pago: " + in.pago + std::string(7, ' ') + "Entregar: " + trim(in.entrega);
  g.at(top + 30, 2, cashier);
  if (!trim(in.obsgen).empty()) g.at(top + 31, 2, "OBSERV: " + rtrim(in.obsgen));
  g.at(top + 32, 2, trim(in.linea1) + " " + trim(in.linea2));
  if (in.miscel > 0) {
    g.at(top + 32, 112, "FLETE:");
    g.at(top + 32, 122, xbase::transform(xbase::Value(in.miscel), "9,999.99"));
  }
  g.at(top + 33, 122, amount(-(in.desgra + in.desngr)));
  g.at(top + 34, 122, amount(in.totgrab));
  g.at(top + 35, 122, amount(in.itbm));
  g.at(top + 36, 122, amount(in.totngrab));
  g.at(top + 37, 122, amount(in.total));
  g.at(top + 37, 122, amount(in.total));  // struck twice: the total prints bold
  g.control(top + 41, 0, kNormal);
  g.at(top + kFormRows, 0, "");
  return g;
}

void printfact(shell::Session& s) {
  xbase::Table& queue = opened(s, "VENTATMP");
  xbase::Table& lines = opened(s, "DEVTATMP");
  xbase::Workspace& ws = s.tables;
  const auto recvta = s.get("vp_recvta");
  const auto numfac = s.get("vp_numfac");
  if (!recvta || recvta->type() != xbase::Type::Numeric || !numfac || numfac->type() != xbase::Type::Character)
    throw xbase::Error(xbase::kVariableNotFound, "printfact needs vp_recvta and vp_numfac");

  InvoiceInputs in;
  {
    xbase::Table& mens = ws.use("MENSFACT");
    mens.goTop();
    if (!mens.eof()) {
      in.linea1 = mens.get("LINEA1").str();
      in.linea2 = mens.get("LINEA2").str();
    }
    ws.close("MENSFACT");
  }
  const double wanted = recvta->num();
  const bool inRange = wanted >= 1 && wanted <= double(queue.recordCount());
  const uint32_t rec = inRange ? uint32_t(wanted) : 0;
  if (!inRange || !queue.go(rec) || queue.deleted())
    throw xbase::Error(xbase::kRecordOutOfRange, "record " + xbase::transform(xbase::Value(wanted), "") +
                                                     " is not in the print queue " + queue.path().string());
  in.vp_numfac = numfac->str();
  in.numcli = queue.get("NUMCLI").num();
  in.nomcli = rtrim(queue.get("NOMCLI").str());
  in.dircli = rtrim(queue.get("DIRCLI").str());
  in.telcli = rtrim(queue.get("TELCLI").str());
  in.usuario = rtrim(queue.get("USUARIO").str());
  in.condic = int(queue.get("CONDIC").num());
  in.numord = queue.get("NUMORD");
  in.numcot = queue.get("NUMCOT");
  in.pago = queue.get("PAGO").str();
  in.entrega = queue.get("ENTREGA").str();
  in.obsgen = queue.get("OBSGEN").str();
  for (auto [field, into] : {std::pair{"TOTGRAB", &in.totgrab}, std::pair{"DESGRA", &in.desgra},
                             std::pair{"ITBM", &in.itbm}, std::pair{"TOTNGRAB", &in.totngrab},
                             std::pair{"DESNGR", &in.desngr}, std::pair{"MISCEL", &in.miscel},
                             std::pair{"TOTAL", &in.total}})
    *into = queue.get(field).num();
  in.cashier = s.usuario;

  // Each line leaves the queue as it is taken; the next one is sought afresh.
  const xbase::Value id = queue.get("NUMID");
  lines.setOrder("DVTMP1");
  std::vector<uint32_t> taken;
  while (lines.seek(id, xbase::SeekMode::Exact)) {
    InvoiceLine l;
    l.cantid = lines.get("CANTID").num();
    l.unidad = lines.get("UNIDAD").str();
    l.codigo = lines.get("CODIGO").str();
    l.descrip = lines.get("DESCRIP").str();
    l.precsin5 = lines.get("PRECSIN5").num();
    l.precmade = lines.get("PRECMADE").num();
    l.larg = lines.get("LARG").num();
    l.grabado = lines.get("GRABADO").str();
    l.pordes = lines.get("PORDES").num();
    l.subtot = lines.get("SUBTOT").num();
    in.lines.push_back(std::move(l));
    taken.push_back(lines.recno());
    lines.markDeleted();
  }
  // An invoice the printer never got goes back to the queue, unmarked, to be printed again.
  auto putBack = [&] {
    for (uint32_t r : taken)
      if (lines.go(r)) lines.recall();
    if (queue.go(rec)) queue.recall();
    if (ws.isOpen("VENTAS")) ws.close("VENTAS");
  };
  bool printed = false;
  try {
    const textprint::PrintGrid grid = composeInvoice(in, xbase::now());
    queue.go(rec);
    queue.markDeleted();
    printed = textprint::print(grid, ws.defaultFolder(), s.portfact_, queue.codePage(), ".TXT");
  } catch (...) {
    putBack();
    throw;
  }
  if (!printed) {
    putBack();
    return;
  }

  xbase::Table& ventas = ws.use("VENTAS");
  ventas.setOrder("venta1");
  if (ventas.seek(xbase::Value(in.vp_numfac), xbase::SeekMode::Exact)) {
    const uint32_t r = ventas.recno();
    shell::netok(ventas);
    ventas.set("IMPRESA", xbase::Value(true));
    ventas.unlock(r);
  }
  ws.close("VENTAS");
}

}  // namespace orders
