#include "report/layout.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "xbase/error.h"

namespace report {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// One statement: its keyword, bare words and key=value attributes.
struct Statement {
  std::string keyword;
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> attrs;  // keys lower-case, file order
};

class Parser {
 public:
  Parser(std::string_view text, const std::string& file) : text_(text), file_(file) {}
  Layout run();

 private:
  [[noreturn]] void fail(const std::string& msg) const {
    throw xbase::Error(xbase::kSyntaxError, file_ + ":" + std::to_string(line_) + ": " + msg);
  }
  Statement split(std::string_view line) const;
  void statement(const Statement& s);
  void checkAttrs(const Statement& s, std::initializer_list<std::string_view> allowed) const;
  const std::string* attr(const Statement& s, std::string_view key) const;
  const std::string& required(const Statement& s, std::string_view key) const;
  double number(const std::string& text, std::string_view what) const;
  void pair(const Statement& s, std::string_view key, double& a, double& b) const;
  xbase::Expression expression(const std::string& text) const;
  size_t groupIndex(const std::string& name) const;
  FontSpec font(const Statement& s) const;
  void item(const Statement& s);

  std::string_view text_;
  std::string file_;
  int line_ = 0;
  Layout layout_;
  std::map<std::string, FontSpec> fonts_;  // keys lower-case
  Band* band_ = nullptr;                   // open band, if any
  bool sawLayout_ = false;
  bool sawPage_ = false;
  std::set<std::pair<int, size_t>> bandsSeen_;
};

Statement Parser::split(std::string_view line) const {
  Statement s;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  bool first = true;
  for (skipBlanks(); i < line.size(); skipBlanks()) {
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '=' &&
           line[i] != '"')
      ++i;
    std::string key(line.substr(start, i - start));
    if (i < line.size() && line[i] == '"') fail("comillas fuera de un valor: " + std::string(line.substr(start)));
    if (i < line.size() && line[i] == '=') {
      if (first) fail("se esperaba una palabra clave antes de \"" + key + "=\"");
      if (key.empty()) fail("\"=\" sin nombre de atributo");
      ++i;
      std::string value;
      if (i < line.size() && line[i] == '"') {
        ++i;
        for (;;) {
          if (i >= line.size()) fail("comillas sin cerrar en el valor de " + key);
          if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
              value += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          value += line[i++];
        }
        if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
          fail("falta un espacio tras el valor de " + key);
      } else {
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
          if (line[i] == '"') fail("comillas dentro del valor de " + key);
          value += line[i++];
        }
      }
      std::string k = lower(key);
      for (auto& [have, v] : s.attrs)
        if (have == k) fail("atributo repetido: " + key);
      s.attrs.emplace_back(std::move(k), std::move(value));
    } else if (first) {
      s.keyword = lower(key);
    } else {
      s.words.push_back(std::move(key));
    }
    first = false;
  }
  return s;
}

void Parser::checkAttrs(const Statement& s, std::initializer_list<std::string_view> allowed) const {
  for (auto& [k, v] : s.attrs) {
    bool ok = false;
    for (auto a : allowed) ok = ok || k == a;
    if (!ok) fail("atributo desconocido en " + s.keyword + ": " + k);
  }
}

const std::string* Parser::attr(const Statement& s, std::string_view key) const {
  for (auto& [k, v] : s.attrs)
    if (k == key) return &v;
  return nullptr;
}

const std::string& Parser::required(const Statement& s, std::string_view key) const {
  if (const std::string* v = attr(s, key)) return *v;
  fail("falta el atributo " + std::string(key) + " en " + s.keyword);
}

double Parser::number(const std::string& text, std::string_view what) const {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0)
    fail("valor no válido para " + std::string(what) + ": \"" + text + "\"");
  return v;
}

void Parser::pair(const Statement& s, std::string_view key, double& a, double& b) const {
  const std::string& v = required(s, key);
  size_t comma = v.find(',');
  if (comma == std::string::npos) fail(std::string(key) + " lleva dos números separados por coma: \"" + v + "\"");
  a = number(v.substr(0, comma), key);
  b = number(v.substr(comma + 1), key);
}

xbase::Expression Parser::expression(const std::string& text) const {
  if (text.empty()) fail("expresión vacía");
  try {
    return xbase::Expression::parse(text);
  } catch (const xbase::Error& e) {
    fail(e.what());
  }
}

size_t Parser::groupIndex(const std::string& name) const {
  for (size_t i = 0; i < layout_.groups.size(); ++i)
    if (iequals(layout_.groups[i].name, name)) return i;
  fail("grupo no definido: " + name);
}

FontSpec Parser::font(const Statement& s) const {
  const std::string* f = attr(s, "font");
  std::string key = f ? lower(*f) : "default";
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  if (f) fail("fuente no definida: " + *f);
  return FontSpec{};
}

void Parser::item(const Statement& s) {
  if (!band_) fail(s.keyword + " fuera de una banda");
  if (!s.words.empty()) fail("palabra inesperada en " + s.keyword + ": " + s.words.front());
  Item it;
  it.line = line_;
  if (s.keyword == "line") {
    checkAttrs(s, {"from", "to", "pen"});
    it.kind = ItemKind::Line;
    double x2, y2;
    pair(s, "from", it.x, it.y);
    pair(s, "to", x2, y2);
    it.w = x2 - it.x;
    it.h = y2 - it.y;
  } else {
    pair(s, "at", it.x, it.y);
    pair(s, "size", it.w, it.h);
    if (s.keyword == "box") {
      checkAttrs(s, {"at", "size", "pen"});
      it.kind = ItemKind::Box;
    } else if (s.keyword == "text") {
      checkAttrs(s, {"at", "size", "font", "align", "value"});
      it.kind = ItemKind::Text;
      it.text = required(s, "value");
    } else {
      checkAttrs(s, {"at", "size", "font", "align", "expr", "mask", "total", "reset"});
      it.kind = ItemKind::Field;
      if (const std::string* m = attr(s, "mask")) it.mask = *m;
      if (const std::string* t = attr(s, "total")) {
        if (iequals(*t, "sum")) it.total = Total::Sum;
        else if (iequals(*t, "count")) it.total = Total::Count;
        else fail("total es sum o count, no \"" + *t + "\"");
        // By default a total covers what its band closes.
        if (band_->kind == BandKind::GroupFooter || band_->kind == BandKind::GroupHeader)
          it.reset = {Reset::Group, band_->group};
        else if (band_->kind == BandKind::PageFooter || band_->kind == BandKind::PageHeader)
          it.reset = {Reset::Page, 0};
      }
      // A count counts rows; it needs no expression.
      if (it.total != Total::Count || attr(s, "expr")) it.expr = expression(required(s, "expr"));
      if (const std::string* r = attr(s, "reset")) {
        if (it.total == Total::None) fail("reset sin total");
        if (iequals(*r, "report")) it.reset = {Reset::Report, 0};
        else if (iequals(*r, "page")) it.reset = {Reset::Page, 0};
        else it.reset = {Reset::Group, groupIndex(*r)};
      }
    }
    it.font = font(s);
    if (const std::string* a = attr(s, "align")) {
      if (iequals(*a, "left")) it.align = Align::Left;
      else if (iequals(*a, "center")) it.align = Align::Center;
      else if (iequals(*a, "right")) it.align = Align::Right;
      else fail("align es left, center o right, no \"" + *a + "\"");
    }
  }
  if (const std::string* p = attr(s, "pen")) it.penWidth = number(*p, "pen");
  double right = it.kind == ItemKind::Line ? std::max(it.x, it.x + it.w) : it.x + it.w;
  double bottom = it.kind == ItemKind::Line ? std::max(it.y, it.y + it.h) : it.y + it.h;
  PageSetup& p = layout_.page;
  if (right > p.width() - p.left - p.right + 0.01) fail(s.keyword + " sale del ancho de la página");
  if (bottom > band_->height + 0.01) fail(s.keyword + " sale de la altura de la banda");
  band_->items.push_back(std::move(it));
}

void Parser::statement(const Statement& s) {
  const std::string& k = s.keyword;
  if (k == "end") {
    if (!band_) fail("end sin banda abierta");
    if (!s.words.empty() || !s.attrs.empty()) fail("end no lleva argumentos");
    band_ = nullptr;
    return;
  }
  if (k == "text" || k == "field" || k == "line" || k == "box") return item(s);
  if (band_) fail(k + " dentro de una banda (¿falta end?)");
  if (!sawLayout_ && k != "layout") fail("el archivo empieza con \"layout NOMBRE\"");
  if (k == "layout") {
    if (sawLayout_) fail("layout repetido");
    if (s.words.size() != 1 || !s.attrs.empty()) fail("se esperaba \"layout NOMBRE\"");
    layout_.name = s.words[0];
    sawLayout_ = true;
  } else if (k == "page") {
    if (sawPage_) fail("page repetido");
    if (!layout_.bands.empty()) fail("page va antes de las bandas");
    if (!s.words.empty()) fail("palabra inesperada en page: " + s.words.front());
    checkAttrs(s, {"size", "orientation", "margins"});
    PageSetup& p = layout_.page;
    if (const std::string* v = attr(s, "size")) {
      if (iequals(*v, "a4")) p.size = PaperSize::A4;
      else if (iequals(*v, "letter")) p.size = PaperSize::Letter;
      else if (iequals(*v, "legal")) p.size = PaperSize::Legal;
      else fail("tamaño de página desconocido: " + *v);
    }
    if (const std::string* v = attr(s, "orientation")) {
      if (iequals(*v, "portrait")) p.orientation = Orientation::Portrait;
      else if (iequals(*v, "landscape")) p.orientation = Orientation::Landscape;
      else fail("orientation es portrait o landscape, no \"" + *v + "\"");
    }
    if (const std::string* v = attr(s, "margins")) {
      double m[4];
      std::string rest = *v;
      for (int i = 0; i < 4; ++i) {
        size_t comma = rest.find(',');
        if ((comma == std::string::npos) != (i == 3)) fail("margins lleva cuatro números: izquierda,arriba,derecha,abajo");
        m[i] = number(rest.substr(0, comma), "margins");
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
      }
      p.left = m[0], p.top = m[1], p.right = m[2], p.bottom = m[3];
      if (p.left + p.right >= p.width() || p.top + p.bottom >= p.height()) fail("los márgenes no dejan sitio");
    }
    sawPage_ = true;
  } else if (k == "font") {
    if (s.words.empty()) fail("se esperaba \"font NOMBRE family=... size=... [bold] [italic]\"");
    checkAttrs(s, {"family", "size"});
    FontSpec f;
    if (const std::string* v = attr(s, "family")) f.family = *v;
    if (const std::string* v = attr(s, "size")) {
      f.size = number(*v, "size");
      if (f.size < 1) fail("tamaño de fuente no válido: " + *v);
    }
    for (size_t i = 1; i < s.words.size(); ++i) {
      if (iequals(s.words[i], "bold")) f.bold = true;
      else if (iequals(s.words[i], "italic")) f.italic = true;
      else fail("palabra inesperada en font: " + s.words[i]);
    }
    std::string name = lower(s.words[0]);
    if (fonts_.count(name)) fail("fuente repetida: " + s.words[0]);
    fonts_[name] = f;
  } else if (k == "group") {
    if (s.words.size() != 1) fail("se esperaba \"group NOMBRE expr=...\"");
    checkAttrs(s, {"expr"});
    for (auto& g : layout_.groups)
      if (iequals(g.name, s.words[0])) fail("grupo repetido: " + s.words[0]);
    layout_.groups.push_back({s.words[0], line_, expression(required(s, "expr"))});
  } else if (k == "band") {
    static const std::pair<std::string_view, BandKind> kinds[] = {
        {"title", BandKind::Title},           {"pageheader", BandKind::PageHeader},
        {"columnheader", BandKind::ColumnHeader}, {"groupheader", BandKind::GroupHeader},
        {"groupfooter", BandKind::GroupFooter},   {"detail", BandKind::Detail},
        {"pagefooter", BandKind::PageFooter},     {"summary", BandKind::Summary}};
    if (s.words.empty()) fail("se esperaba \"band TIPO height=...\"");
    Band b;
    b.line = line_;
    bool known = false;
    for (auto& [n, kind] : kinds)
      if (iequals(s.words[0], n)) b.kind = kind, known = true;
    if (!known) fail("tipo de banda desconocido: " + s.words[0]);
    bool grouped = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
    checkAttrs(s, grouped ? std::initializer_list<std::string_view>{"height", "group"}
                          : std::initializer_list<std::string_view>{"height"});
    for (size_t i = 1; i < s.words.size(); ++i) {
      if (iequals(s.words[i], "newpage") && b.kind != BandKind::GroupFooter && b.kind != BandKind::Detail &&
          b.kind != BandKind::PageHeader && b.kind != BandKind::PageFooter && b.kind != BandKind::ColumnHeader)
        b.newPage = true;
      else if (iequals(s.words[i], "keep") && b.kind == BandKind::GroupHeader)
        b.keep = true;
      else
        fail("palabra inesperada en band: " + s.words[i]);
    }
    b.height = number(required(s, "height"), "height");
    if (grouped) b.group = groupIndex(required(s, "group"));
    const PageSetup& p = layout_.page;
    if (b.height > p.height() - p.top - p.bottom) fail("la banda no cabe en la página");
    if (!bandsSeen_.insert({static_cast<int>(b.kind), b.group}).second) fail("banda repetida: " + s.words[0]);
    layout_.bands.push_back(std::move(b));
    band_ = &layout_.bands.back();
  } else {
    fail("instrucción desconocida: " + k);
  }
}

Layout Parser::run() {
  layout_.file = file_;
  size_t pos = 0;
  while (pos <= text_.size()) {
    size_t nl = text_.find('\n', pos);
    std::string_view line = text_.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    ++line_;
    size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && line[first] != '#') statement(split(line));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  if (band_) {
    line_ = band_->line;
    fail("banda sin end");
  }
  if (!sawLayout_) fail("archivo vacío: se esperaba \"layout NOMBRE\"");
  // Heights of the bands that share a page must leave room for a detail row.
  const PageSetup& p = layout_.page;
  double fixed = 0;
  for (BandKind k : {BandKind::PageHeader, BandKind::ColumnHeader, BandKind::PageFooter, BandKind::Detail})
    if (const Band* b = layout_.band(k)) fixed += b->height;
  if (fixed > p.height() - p.top - p.bottom) {
    line_ = layout_.bands.front().line;
    fail("las bandas de página y el detalle no caben juntos en la página");
  }
  return std::move(layout_);
}

}  // namespace

double PageSetup::width() const {
  double w = size == PaperSize::A4 ? 210 : 215.9;
  double h = size == PaperSize::A4 ? 297 : size == PaperSize::Letter ? 279.4 : 355.6;
  return orientation == Orientation::Portrait ? w : h;
}

double PageSetup::height() const {
  double w = size == PaperSize::A4 ? 210 : 215.9;
  double h = size == PaperSize::A4 ? 297 : size == PaperSize::Letter ? 279.4 : 355.6;
  return orientation == Orientation::Portrait ? h : w;
}

const Band* Layout::band(BandKind kind, size_t group) const {
  for (const Band& b : bands)
    if (b.kind == kind && (b.group == group || (kind != BandKind::GroupHeader && kind != BandKind::GroupFooter)))
      return &b;
  return nullptr;
}

Layout Layout::parse(std::string_view text, const std::string& file) { return Parser(text, file).run(); }

Layout Layout::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw xbase::Error(xbase::kFileNotFound, "No se puede leer el formato de reporte " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), file.string());
}

std::filesystem::path findLayout(const std::filesystem::path& folder, std::string_view name) {
  std::string wanted = lower(name);
  if (wanted.size() < 4 || wanted.substr(wanted.size() - 4) != ".lay") wanted += ".lay";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (lower(entry.path().filename().string()) == wanted && entry.is_regular_file(ec)) return entry.path();
  }
  throw xbase::Error(xbase::kFileNotFound, "No existe el formato de reporte " + std::string(name) + " (" +
                                               (folder / wanted).string() + ")");
}

}  // namespace report
