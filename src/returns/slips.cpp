#include "returns/slips.h"

#include <cstdio>

#include "shell/session.h"
#include "textprint/text.h"
#include "xbase/expr.h"

namespace returns {
namespace {

using textprint::controlMarks;
using textprint::dateTimeText;
using textprint::fit;
using textprint::kCondensed;
using textprint::kNormal;
using textprint::left;
using textprint::pageNumber;
using textprint::PrintGrid;
using textprint::quantity;
using textprint::trim;

// "00000045" prints as 45.
std::string withoutZeros(const std::string& number) {
  std::string t = trim(number);
  size_t b = t.find_first_not_of('0');
  return b == std::string::npos ? (t.empty() ? t : "0") : t.substr(b);
}

std::string rule() { return std::string(51, '-') + "  " + std::string(14, '-') + "    " + std::string(22, '-'); }

std::string titles() {
  std::string t(90, ' ');
  auto place = [&](int col, const char* s) { t.replace(size_t(col - 2), std::char_traits<char>::length(s), s); };
  place(25, "DESCRIPCION");
  place(55, "CANT-ENTREGADA");
  place(75, "CANTIDAD DEVUELTA");
  return t;
}

std::string signatures(const SlipInputs& in) {
  return "Devuelta por: " + std::string(29, '_') + "(" + in.vt_regpor + ")" + " Recibido por: " +
         std::string(32, '_');
}

void productLine(PrintGrid& g, int row, const SlipLine& l) {
  g.at(row, 3, fit(l.desprod, 50));
  g.at(row, 55, quantity(l.cantidad));
  g.at(row, 71, quantity(l.cantreg));
  g.at(row, 84, fit(l.unidad, 10));
}

std::string invoiceLine(const SlipInputs& in) { return "# Factura:  " + in.vt_fact + "   del: " + in.vt_fechfact.dmy(); }

std::string text(const shell::Session& s, const char* name) {
  auto v = s.get(name);
  return v && v->type() == xbase::Type::Character ? v->str() : std::string();
}

}  // namespace

SlipInputs slipInputs(const shell::Session& s, std::vector<SlipLine> curdped) {
  SlipInputs in;
  in.curdped = std::move(curdped);
  if (auto v = s.get("vt_nument"); v && v->type() == xbase::Type::Numeric) in.vt_nument = int64_t(v->num());
  in.vt_nregreso = text(s, "vt_nregreso");
  in.vt_fact = text(s, "vt_fact");
  if (auto v = s.get("vt_fechfact"); v && v->type() == xbase::Type::Date) in.vt_fechfact = v->date();
  in.vt_nomcli = text(s, "vt_nomcli");
  in.vt_dircli = text(s, "vt_dircli");
  in.vt_regpor = text(s, "vt_regpor");
  in.vt_obsgen = text(s, "vt_obsgen");
  in.usuario = s.usuario;
  in.tmppath_ = s.tmppath_;
  in.portfact_ = s.portfact_;
  in.empresa_ = s.empresa_;
  return in;
}

void setSlipVariables(shell::Session& s, const SlipInputs& in) {
  s.set("vt_nument", xbase::Value(double(in.vt_nument)));
  s.set("vt_nregreso", xbase::Value(in.vt_nregreso));
  s.set("vt_fact", xbase::Value(in.vt_fact));
  s.set("vt_fechfact", xbase::Value(in.vt_fechfact));
  s.set("vt_nomcli", xbase::Value(in.vt_nomcli));
  s.set("vt_dircli", xbase::Value(in.vt_dircli));
  s.set("vt_regpor", xbase::Value(in.vt_regpor));
  s.set("vt_obsgen", xbase::Value(in.vt_obsgen));
}

PrintGrid composeReturnSlip(const SlipInputs& in, const std::string& title, xbase::DateTime at) {
  PrintGrid g;
  textprint::FormPages pages(g, {11, 16, 18, 20, 23}, signatures(in), [&](int top, int page) {
    g.at(top + 3, 2, std::string{kNormal, kCondensed});
    g.at(top + 3, 95, "Fec.Reg:");
    g.at(top + 3, 105, dateTimeText(at));
    g.at(top + 4, 25, title);
    g.at(top + 4, 2, "#Entrega: " + std::to_string(in.vt_nument));
    g.at(top + 5, 2, "#Regreso: " + withoutZeros(in.vt_nregreso));
    g.at(top + 5, 65, "Motivo: " + left(in.vt_obsgen, 40));
    g.at(top + 5, 128, pageNumber(page));
    g.at(top + 6, 2, invoiceLine(in));
    g.at(top + 6, 65, "Reg. por:  " + left(in.vt_regpor, 30));
    g.at(top + 6, 120, "Usuario: " + trim(in.usuario));
    g.at(top + 7, 2, "Cliente..:  " + in.vt_nomcli);
    g.at(top + 7, 65, "Direccion.:  " + left(in.vt_dircli, 40));
    g.at(top + 8, 2, rule());
    g.at(top + 9, 2, titles());
    g.at(top + 10, 2, rule());
  });
  for (const SlipLine& l : in.curdped) {
    const int row = pages.lineRow();
    if (l.cantreg > 0) {
      productLine(g, row, l);
      pages.took();
    }
  }
  pages.finish();
  return g;
}

PrintGrid composeImprsolreg2(const SlipInputs& in, xbase::DateTime at) {
  PrintGrid g;
  textprint::FormPages pages(g, {9, 14, 16, 18, 21}, signatures(in), [&](int top, int page) {
    g.at(top + 1, 2, std::string(1, kNormal) + trim(in.empresa_) + std::string(1, kCondensed));
    g.at(top + 1, 58, "Fecha del Regreso:");
    g.at(top + 1, 76, dateTimeText(at));
    g.at(top + 1, 100, "#Regreso: " + withoutZeros(in.vt_nregreso));
    g.at(top + 2, 30, "** COMPROBANTE DE REGRESO DE MATERIALES **");
    g.at(top + 2, 2, "#Entrega: " + std::to_string(in.vt_nument));
    g.at(top + 2, 80, "Usuario: " + in.usuario);
    g.at(top + 2, 128, pageNumber(page));
    g.at(top + 4, 2, invoiceLine(in));
    g.at(top + 4, 80, "Reg. por:  " + left(in.vt_regpor, 30));
    g.at(top + 5, 2, "Cliente..:  " + in.vt_nomcli);
    g.at(top + 5, 80, "Direccion.:  " + left(in.vt_dircli, 50));
    g.at(top + 6, 2, rule());
    g.at(top + 7, 2, titles());
    g.at(top + 8, 2, rule());
  });
  for (const SlipLine& l : in.curdped) {
    productLine(g, pages.lineRow(), l);
    pages.took();
  }
  pages.finish();
  return g;
}

void imprregreso(const SlipInputs& in) {
  textprint::print(composeReturnSlip(in, kReturnTitle, xbase::now()), in.tmppath_, in.portfact_, in.codePage);
}

void imprsolreg(const SlipInputs& in) {
  textprint::print(composeReturnSlip(in, kRequestTitle, xbase::now()), in.tmppath_, "LPT1", in.codePage);
}

void imprsolreg2(const SlipInputs& in) {
  textprint::print(composeImprsolreg2(in, xbase::now()), in.tmppath_, "LPT1", in.codePage);
}

}  // namespace returns
