// Layout files: what the parser accepts, the errors it gives, and finding a
// layout by name.
#include <gtest/gtest.h>

#include <fstream>

#include "report/layout.h"
#include "report/report_support.h"
#include "xbase/error.h"

namespace report {
namespace {

TEST(LayoutParse, ReadsPageFontsGroupsBandsAndItems) {
  Layout l = Layout::parse(R"L(# a comment
layout Prueba
page size=a4 orientation=landscape margins=12,8,10,6
font default family="DejaVu Serif" size=8
font head size=14 bold italic
group chofer expr="nomconduc"

band groupheader group=chofer height=8 newpage
  text at=0,0 size=50,6 font=head align=center value="Conductor ""A"""
end
band detail height=5
  field at=1.5,0 size=20,5 expr="cantidad * 2" mask="9,999.99" align=right
  line from=0,4.5 to=100,4.5 pen=0.1
  box at=0,0 size=100,5
end
band groupfooter group=chofer height=6
  field at=0,0 size=20,5 expr="cantidad" total=sum
  field at=30,0 size=20,5 total=count reset=report
end
)L",
                           "prueba.lay");
  EXPECT_EQ(l.name, "Prueba");
  EXPECT_EQ(l.page.size, PaperSize::A4);
  EXPECT_EQ(l.page.orientation, Orientation::Landscape);
  EXPECT_DOUBLE_EQ(l.page.width(), 297);
  EXPECT_DOUBLE_EQ(l.page.left, 12);
  EXPECT_DOUBLE_EQ(l.page.bottom, 6);
  ASSERT_EQ(l.groups.size(), 1u);
  EXPECT_EQ(l.groups[0].expr.text(), "nomconduc");
  ASSERT_EQ(l.bands.size(), 3u);

  const Band* h = l.band(BandKind::GroupHeader, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->newPage);
  const Item& t = h->items.at(0);
  EXPECT_EQ(t.text, "Conductor \"A\"");
  EXPECT_EQ(t.align, Align::Center);
  EXPECT_EQ(t.font, (FontSpec{"DejaVu Sans", 14, true, true}));
  EXPECT_EQ(t.line, 9);

  const Band* d = l.band(BandKind::Detail);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->items.size(), 3u);
  EXPECT_EQ(d->items[0].kind, ItemKind::Field);
  EXPECT_EQ(d->items[0].mask, "9,999.99");
  EXPECT_DOUBLE_EQ(d->items[0].x, 1.5);
  EXPECT_EQ(d->items[0].font, (FontSpec{"DejaVu Serif", 8, false, false}));
  EXPECT_EQ(d->items[1].kind, ItemKind::Line);
  EXPECT_DOUBLE_EQ(d->items[1].w, 100);
  EXPECT_DOUBLE_EQ(d->items[1].penWidth, 0.1);
  EXPECT_EQ(d->items[2].kind, ItemKind::Box);

  const Band* f = l.band(BandKind::GroupFooter, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->items[0].total, Total::Sum);
  EXPECT_EQ(f->items[0].reset.kind, Reset::Group);  // a footer's total covers its group
  EXPECT_EQ(f->items[1].total, Total::Count);
  EXPECT_FALSE(f->items[1].expr.has_value());
  EXPECT_EQ(f->items[1].reset.kind, Reset::Report);
  EXPECT_EQ(l.band(BandKind::Summary), nullptr);
}

TEST(LayoutParse, ErrorsNameTheFileAndTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"", 1, "layout NOMBRE"},
      {"page size=a4", 1, "layout NOMBRE"},
      {"layout x\nlayout y", 2, "layout repetido"},
      {"layout x\nbogus a=1", 2, "instrucción desconocida: bogus"},
      {"layout x\npage size=a5", 2, "tamaño de página desconocido"},
      {"layout x\npage margins=10,10,10", 2, "margins lleva cuatro"},
      {"layout x\npage margins=150,10,150,10", 2, "no dejan sitio"},
      {"layout x\nband detail height=5\n text at=0,0 size=10,5 value=\"abc", 3, "comillas sin cerrar"},
      {"layout x\nband detail height=5\n text at=0,0 size=10,5", 3, "falta el atributo value"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,5 expr=\"a +\"", 3, "a +"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,5 expr=\"a\" colour=red", 3,
       "atributo desconocido en field: colour"},
      {"layout x\nband detail height=5\n field at=0,0 size=10 expr=\"a\"", 3, "dos números"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,x expr=\"a\"", 3, "valor no válido para size"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,6 expr=\"a\"", 3, "altura de la banda"},
      {"layout x\nband detail height=5\n field at=200,0 size=10,5 expr=\"a\"", 3, "ancho de la página"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,5 expr=\"a\" font=nada", 3, "fuente no definida"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,5 expr=\"a\" total=avg", 3, "sum o count"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,5 expr=\"a\" reset=page", 3, "reset sin total"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,5 total=sum", 3, "falta el atributo expr"},
      {"layout x\nband detail height=5\n field at=0,0 size=10,5 expr=a align=middle", 3, "left, center o right"},
      {"layout x\ntext at=0,0 size=10,5 value=a", 2, "fuera de una banda"},
      {"layout x\nend", 2, "end sin banda"},
      {"layout x\nband detail height=5\nband summary height=5", 3, "dentro de una banda"},
      {"layout x\n\nband detail height=5\n", 3, "banda sin end"},
      {"layout x\nband detail height=5\nend\nband detail height=5\nend", 4, "banda repetida"},
      {"layout x\nband footer height=5", 2, "tipo de banda desconocido"},
      {"layout x\nband groupheader group=g height=5", 2, "grupo no definido: g"},
      {"layout x\ngroup g expr=\"a\"\ngroup G expr=\"b\"", 3, "grupo repetido"},
      {"layout x\nband detail height=500", 2, "no cabe"},
      {"layout x\nband detail height=5 newpage", 2, "palabra inesperada en band: newpage"},
      {"layout x\nfont f size=0", 2, "tamaño de fuente"},
      {"layout x\nfont f size=8 heavy", 2, "palabra inesperada en font: heavy"},
      {"layout x\nband detail height=5\nend\npage size=a4", 4, "page va antes"},
      {"layout x\nband detail height=5\n text at=0,0 size=10,5 value=a value=b", 3, "atributo repetido"},
      {"layout x\nband pageheader height=150\nend\nband pagefooter height=120\nend", 2, "no caben juntos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Layout::parse(c.text, "dir/malo.lay");
      ADD_FAILURE() << "accepted";
    } catch (const xbase::Error& e) {
      std::string msg = e.what();
      EXPECT_EQ(e.code(), xbase::kSyntaxError);
      EXPECT_EQ(msg.rfind("dir/malo.lay:" + std::to_string(c.line) + ": ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    }
  }
}

TEST(LayoutFind, MatchesTheNameWithoutRegardToCase) {
  auto dir = test::scratchDir("find");
  std::ofstream(dir / "RpEntXChofer.LAY") << "layout rpentxchofer\n";
  std::ofstream(dir / "rpentxchofer.txt") << "not a layout\n";
  for (const char* name : {"rpentxchofer", "RPENTXCHOFER", "RpEntXChofer.lay"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(findLayout(dir, name), dir / "RpEntXChofer.LAY");
  }
  EXPECT_EQ(Layout::load(findLayout(dir, "rpentxchofer")).name, "rpentxchofer");
}

TEST(LayoutFind, MissingLayoutOrFolderIsAClearError) {
  auto dir = test::scratchDir("missing");
  for (auto folder : {dir, dir / "nada"}) {
    try {
      findLayout(folder, "RPDIARIO");
      ADD_FAILURE() << "found";
    } catch (const xbase::Error& e) {
      EXPECT_EQ(e.code(), xbase::kFileNotFound);
      EXPECT_EQ(std::string(e.what()),
                "No existe el formato de reporte RPDIARIO (" + (folder / "rpdiario.lay").string() + ")");
    }
  }
  try {
    Layout::load(dir / "nada.lay");
    ADD_FAILURE() << "loaded";
  } catch (const xbase::Error& e) {
    EXPECT_EQ(e.code(), xbase::kFileNotFound);
    EXPECT_NE(std::string(e.what()).find("nada.lay"), std::string::npos);
  }
}

}  // namespace
}  // namespace report
