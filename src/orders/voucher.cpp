#include "orders/voucher.h"

#include <cstdio>

#include "shell/session.h"
#include "textprint/text.h"
#include "xbase/expr.h"

namespace orders {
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
using textprint::twoDigits;

// The page's address, deliver-to party and telephone are 50-character boxes.
VoucherInputs boxed(const VoucherInputs& in) {
  VoucherInputs r = in;
  r.vr_dir = fit(in.vr_dir, 50);
  r.vr_ent = fit(in.vr_ent, 50);
  r.vr_enttel = fit(in.vr_enttel, 50);
  return r;
}

std::string rule() {
  return std::string(51, '-') + "  " + std::string(14, '-') + "   " + std::string(13, '-') + "  " +
         std::string(16, '-') + "   " + std::string(30, '-');
}

// Column titles from column 2: each title at its column, one blank at the end.
std::string titles() {
  std::string t(133, ' ');
  auto place = [&](int col, const char* s) { t.replace(size_t(col - 2), std::char_traits<char>::length(s), s); };
  place(25, "DESCRIPCION");
  place(55, "SALDO-ANTERIOR");
  place(72, "ESTA-ENTREGA");
  place(87, "TOTAL-ENTREGADO");
  place(108, "SALDO PENDIENTE DE ENTREGA");
  return t;
}

std::string signatures(const VoucherInputs& in) {
  return "Entregado por: " + std::string(24, '_') + " " + "(" + in.vr_recpor + ")" + " Recibido por: " +
         std::string(22, '_') + " ";
}

// The product columns of imprcomp1 and imprcomp3.
void productLine(PrintGrid& g, int row, const VoucherLine& l) {
  g.at(row, 3, fit(l.desprod, 50));
  g.at(row, 55, quantity(l.porentrega));
  g.at(row, 71, quantity(l.estaent));
  g.at(row, 88, quantity(l.entregado + l.estaent));
  g.at(row, 111, quantity(l.saldo));
  g.at(row, 124, fit(l.unidad, 10));
}

std::string invoiceLine(const VoucherInputs& in) {
  return "# Factura:  " + in.vr_ped + "   del: " + in.vr_fec.dmy();
}

}  // namespace

void takeGlobals(VoucherInputs& in, const shell::Session& s) {
  in.usuario = s.usuario;
  in.tmppath_ = s.tmppath_;
  in.portfact_ = s.portfact_;
  in.empresa_ = s.empresa_;
}

bool printsLine(int option, double estaent, double saldo) {
  switch (option) {
    case 1: return estaent > 0;
    case 2: return estaent > 0 || saldo > 0;
    case 3: return saldo > 0;
    default: return true;
  }
}

std::function<bool(const xbase::Table&)> printFilter(int option) {
  if (option < 1 || option > 3) return nullptr;
  return [option](const xbase::Table& t) {
    return printsLine(option, t.get("ESTAENT").num(), t.get("SALDO").num());
  };
}

std::vector<VoucherLine> visibleLines(xbase::Table& t) {
  std::vector<VoucherLine> lines;
  for (t.goTop(); !t.eof(); t.skip()) {
    VoucherLine l;
    l.desprod = t.get("DESPROD").str();
    l.porentrega = t.get("PORENTREGA").num();
    l.estaent = t.get("ESTAENT").num();
    l.entregado = t.get("ENTREGADO").num();
    l.saldo = t.get("SALDO").num();
    l.unidad = t.get("UNIDAD").str();
    l.codigo = t.get("CODIGO").str();
    lines.push_back(std::move(l));
  }
  t.goTop();
  return lines;
}

PrintGrid composeImprcomp1(const VoucherInputs& given, xbase::DateTime at) {
  const VoucherInputs in = boxed(given);
  PrintGrid g;
  int printed = 0;
  textprint::FormPages pages(g, {10, 15, 17, 19, 22}, signatures(in), [&](int top, int page) {
    g.control(top, 0, kNormal);
    g.control(top, 0, kCondensed);
    g.at(top + 3, 2, "#Entrega: " + std::to_string(in.vg_nument));
    g.at(top + 3, 90, "Fecha Ent:");
    g.at(top + 3, 101, dateTimeText(at));
    g.at(top + 3, 128, pageNumber(page));
    g.at(top + 4, 2, invoiceLine(in));
    g.at(top + 4, 91, "Usuario: " + in.usuario);
    g.at(top + 5, 2, "Cliente..:  " + in.vr_cli);
    // Overlapping spans: each item is printed over the one before from its own column.
    g.at(top + 6, 2, "Direccion.:  " + left(in.vr_dir, 50));
    g.at(top + 6, 50, "Entregar a:  " + left(in.vr_ent, 30));
    g.at(top + 6, 85, "Tel:  " + left(in.vr_enttel, 9));
    g.at(top + 7, 2, rule());
    g.at(top + 8, 2, titles());
    g.at(top + 9, 2, rule());
  });
  g.control(9, 0, kCondensed);
  for (const VoucherLine& l : in.atmpdp) {
    productLine(g, pages.lineRow(), l);
    pages.took();
    ++printed;
  }

  // The last page closes with the lines left out and the crew beside the signatures.
  const int top = pages.top();
  g.at(top + 15, 0, "");
  if (in.v_optprn == 3 && in.tot_linef > printed) {
    g.control(top + 15, 0, kNormal);
    if (printed == 0)
      g.at(top + 16, 2, "**TODAS LAS: " + std::to_string(in.tot_linef) +
                            " LINEAS(ART.) DE ESTA FACTURA FUERON ENTREGADAS COMPLETAMENTE**");
    else
      g.at(top + 16, 2, "**LAS OTRAS: " + std::to_string(in.tot_linef - printed) +
                            " LINEAS (ART.) FUERON ENTREGADAS COMPLETAMENTE**");
    g.control(top + 16, 0, kCondensed);
  }
  g.at(top + 17, 2, signatures(in));
  g.at(top + 17, 106, "Cond: " + in.vp_chof);
  g.at(top + 18, 106, "Vehi: " + in.vp_car);
  g.at(top + 19, 2, controlMarks(46));
  g.at(top + 19, 106, "Ayud: " + in.vp_ayud);
  g.control(top + 22, 0, kNormal);
  return g;
}

PrintGrid composeImprcomp2(const VoucherInputs& given, xbase::DateTime at) {
  const VoucherInputs in = boxed(given);
  int y, mo, d;
  xbase::Date{at.jd}.ymd(y, mo, d);
  const int secs = at.ms / 1000;
  const std::string clock =
      twoDigits(secs / 3600 % 24) + ":" + twoDigits(secs / 60 % 60) + ":" + twoDigits(secs % 60);

  PrintGrid g;
  int top = 0, onPage = 0;
  auto header = [&] {
    g.control(top + 4, 0, kNormal);
    g.at(top + 7, 6, std::to_string(in.vg_nument));
    g.at(top + 7, 30, "NOTA DE ENTREGA");
    g.at(top + 7, 56, clock);
    g.at(top + 9, 10, left(in.vr_cli, 40));
    g.at(top + 9, 80, twoDigits(d));
    g.at(top + 9, 85, twoDigits(mo));
    g.at(top + 9, 90, std::to_string(y));
    g.at(top + 11, 10, left(in.vr_dir, 45));
    g.at(top + 11, 81, in.usuario);
    g.at(top + 13, 1, "");
    g.at(top + 13, 14, "");
    g.at(top + 13, 32, "");
    g.at(top + 13, 66, "ENTREGA DE F#: " + in.vr_ped);
    onPage = 0;
  };

  header();
  for (const VoucherLine& l : in.atmpdp) {
    if (onPage == 10) {
      g.at(top + 29, 83, "CONTINUA...");
      top += 33;
      header();
    }
    const int row = top + 15 + onPage;
    g.at(row, 6, trim(xbase::transform(xbase::Value(l.estaent), "999,999.99")));
    g.at(row, 15, fit(l.unidad, 10));
    g.at(row, 25, fit(l.codigo, 10));
    g.at(row, 39, left(fit(l.desprod, 50), 55));
    g.at(row, 80, "SALDO---> " + trim(quantity(l.saldo)));
    ++onPage;
  }

  g.at(top + 24, 0, "");
  g.at(top + 27, 45, "Cond: " + in.vp_chof);
  g.at(top + 28, 45, "Vehi: " + in.vp_car);
  g.at(top + 29, 45, "Ayud: " + in.vp_ayud);
  g.control(top + 32, 0, kNormal);
  g.at(top + 33, 0, "");
  return g;
}

PrintGrid composeImprcomp3(const VoucherInputs& given, xbase::DateTime at) {
  const VoucherInputs in = boxed(given);
  PrintGrid g;
  textprint::FormPages pages(g, {9, 14, 16, 18, 21}, signatures(in), [&](int top, int page) {
    g.at(top + 1, 2, std::string(1, kNormal) + trim(in.empresa_) + std::string(1, kCondensed));
    g.at(top + 1, 58, "Fecha de Entrega:");
    g.at(top + 1, 76, dateTimeText(at));
    g.at(top + 2, 30, "** COMPROBANTE DE ENTREGA DE MATERIAL **");
    g.at(top + 2, 2, "#Entrega: " + std::to_string(in.vg_nument));
    g.at(top + 2, 80, "Usuario: " + in.usuario);
    g.at(top + 2, 128, pageNumber(page));
    g.at(top + 4, 2, invoiceLine(in));
    g.at(top + 4, 80, "Entregar a:  " + left(in.vr_ent, 30));
    g.at(top + 5, 2, "Cliente..:  " + in.vr_cli);
    g.at(top + 5, 80, "Direccion.:  " + left(in.vr_dir, 50));
    g.at(top + 6, 2, rule());
    g.at(top + 7, 2, titles());
    g.at(top + 8, 2, rule());
  });
  for (const VoucherLine& l : in.atmpdp) {
    productLine(g, pages.lineRow(), l);
    pages.took();
  }

  pages.finish();
  return g;
}

void imprcomp1(const VoucherInputs& in) {
  textprint::print(composeImprcomp1(in, xbase::now()), in.tmppath_, in.portfact_, in.codePage);
}

void imprcomp2(const VoucherInputs& in) {
  textprint::print(composeImprcomp2(in, xbase::now()), in.tmppath_, in.portfact_, in.codePage);
}

void imprcomp3(const VoucherInputs& in) {
  textprint::print(composeImprcomp3(in, xbase::now()), in.tmppath_, "LPT1", in.codePage);
}

}  // namespace orders
