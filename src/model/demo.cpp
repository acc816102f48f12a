// The demo and large installations.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <thread>
#include <ostream>

#include "model/install.h"
#include "model/install_detail.h"
#include "model/numbering.h"
#include "model/numbers.h"
#include "xbase/error.h"

namespace model {
namespace fs = std::filesystem;
using xbase::Date;
using xbase::DateTime;
using xbase::Value;
using Row = std::vector<std::pair<std::string, Value>>;

Today Today::now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string Today::time() const {
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", hour, minute, second);
  return b;
}

namespace {

double round2(double v) { return std::round(v * 100.0) / 100.0; }

// Runs work(0 .. n-1) on threads of their own; the first failure is rethrown.
void inParallel(size_t n, const std::function<void(size_t)>& work) {
  std::vector<std::exception_ptr> errors(n);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < n; ++k)
    threads.emplace_back([&, k] {
      try {
        work(k);
      } catch (...) {
        errors[k] = std::current_exception();
      }
    });
  for (auto& t : threads) t.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

std::string twelveHour(int h, int m) {
  char b[32];
  int shown = h == 0 ? 0 : (h > 12 ? h - 12 : h);
  std::snprintf(b, sizeof b, "%02d:%02d %s", shown, m, h < 12 ? "AM" : "PM");
  return b;
}

DateTime at(Date d, int h, int m) { return {d.jd, ((h * 60) + m) * 60000}; }

// The tables of an installation, opened as they are filled.
class Filler {
 public:
  explicit Filler(const Installation& inst) : inst_(inst) {}
  xbase::Table& operator[](const std::string& name) {
    auto it = open_.find(name);
    if (it != open_.end()) return *it->second;
    auto t = xbase::Table::open(tablePath(inst_, name));
    return *open_.emplace(name, std::move(t)).first->second;
  }
  void add(const std::string& name, const Row& row) { (*this)[name].append(row); }

 private:
  const Installation& inst_;
  std::map<std::string, std::unique_ptr<xbase::Table>> open_;
};

struct Product {
  const char* code;
  const char* descrip;
  const char* unit;
  double cost, price;
  double stock;
};

const Product kProducts[] = {
    {"001-000001", "CEMENTO GRIS SACO 42.5 KG", "SACO", 6.10, 7.95, 340},
    {"001-000002", "ARENA LAVADA", "M3", 18.00, 25.00, 60},
    {"001-000003", "PIEDRA TRITURADA 3/4", "M3", 20.00, 28.50, 45},
    {"001-000004", "BLOQUE DE CEMENTO 4\"", "UNIDAD", 0.38, 0.55, 5200},
    {"002-000001", "VARILLA CORRUGADA 3/8\" X 30'", "UNIDAD", 3.20, 4.35, 800},
    {"002-000002", "VARILLA CORRUGADA 1/2\" X 30'", "UNIDAD", 5.60, 7.40, 520},
    {"002-000003", "ALAMBRE DE AMARRE", "LIBRA", 0.70, 1.05, 900},
    {"002-000004", "MALLA ELECTROSOLDADA 6X6", "HOJA", 21.00, 27.90, 75},
    {"003-000001", "PLYWOOD 3/4\" 4X8", "HOJA", 31.50, 42.00, 110},
    {"003-000002", "REGLA DE PINO 1X4X12'", "UNIDAD", 2.10, 3.25, 640},
    {"003-000003", "CAOBA CEPILLADA 2X6X10'", "PIE", 2.80, 4.10, 300},
    {"004-000001", "TUBO PVC 1/2\" PRESIÓN", "TUBO", 1.45, 2.15, 430},
    {"004-000002", "CODO PVC 1/2\" X 90 GRADOS", "UNIDAD", 0.12, 0.25, 1500},
    {"004-000003", "PEGAMENTO PVC 1/4 GALÓN", "UNIDAD", 6.40, 8.99, 85},
    {"004-000004", "LLAVE DE PASO BRONCE 1/2\"", "UNIDAD", 4.75, 6.80, 140},
    {"005-000001", "CABLE THHN Nº 12 ROJO", "ROLLO", 38.00, 49.50, 40},
    {"005-000002", "TOMACORRIENTE DOBLE", "UNIDAD", 1.10, 1.85, 600},
    {"005-000003", "INTERRUPTOR SENCILLO", "UNIDAD", 0.95, 1.60, 580},
    {"006-000001", "PINTURA ESMALTE BLANCO GALÓN", "GALON", 14.20, 19.95, 96},
    {"006-000002", "PINTURA DE AGUA MARFIL CUBETA", "CUBETA", 48.00, 62.00, 30},
    {"006-000003", "BROCHA DE 3\"", "UNIDAD", 1.30, 2.25, 210},
};

const char* const kCategories[] = {"CEMENTO Y AGREGADOS", "ACERO Y VARILLAS", "MADERA Y TABLEROS",
                                   "PLOMERÍA",            "ELECTRICIDAD",     "PINTURAS Y ACABADOS"};

struct Client {
  int num;
  const char* name;
  const char* address;
  const char* id;
  const char* phone;
};

const Client kClients[] = {
    {1001, "FERRETERÍA EL PEÑÓN, S.A.", "CALLE 50 Y AVENIDA FEDERICO BOYD, OBARRIO", "155612-1-2010", "223-4567"},
    {1002, "CONSTRUCTORA IBÁÑEZ Y ASOCIADOS", "AVENIDA BALBOA, TORRE CAÑAS, PISO 8", "2087-44-19832", "264-9080"},
    {1003, "JOSÉ MUÑOZ CASTAÑEDA", "BARRIADA LA PAZ, CASA 14-B, LA CHORRERA", "8-456-1234", "6612-3344"},
    {1004, "MARÍA DEL CARMEN NÚÑEZ", "CALLE PRIMERA, EL DORADO, CASA 22", "4-712-889", "6789-0011"},
    {1005, "MATERIALES GÜEMES, S.A.", "VÍA TRANSÍSTMICA, PLAZA CONQUISTADOR, LOCAL 7", "1290-331-77", "261-5522"},
    {1006, "DEPÓSITO SANTA ÚRSULA", "CALLE 13 Y AVENIDA BOLÍVAR, COLÓN", "3-105-2209", "441-7788"},
    {1007, "INVERSIONES AÑASCO Y CÍA.", "VÍA ISRAEL, SAN FRANCISCO, EDIFICIO ALBORADA", "7731-12-5540", "270-1212"},
    {1008, "CLIENTE DE CONTADO", "CIUDAD", "0", ""},
};

struct Line {
  const char* code;  // a product code, "999", or one missing from the product master
  double qty;
  const char* unit = nullptr;   // null: the product's unit
  double factor = 1;
  const char* descrip = nullptr;  // null: the product's description
  double price = 0;               // 0: the product's price
};

struct Doc {
  const char* number;
  int daysAgo;
  int client;
  int condic;
  const char* deliverTo;
  const char* phone;
  const char* remark;
  std::vector<Line> lines;
};

const Product* findProduct(const std::string& code) {
  for (const Product& p : kProducts)
    if (code == p.code) return &p;
  return nullptr;
}

const Client& findClient(int num) {
  for (const Client& c : kClients)
    if (c.num == num) return c;
  return kClients[0];
}

std::vector<Doc> invoices() {
  return {
      {"00001001", 6, 1001, 2, "ING. ROBERTO SALAZAR", "6650-1122", "ENTREGAR EN HORARIO DE MAÑANA",
       {{"001-000001", 120}, {"002-000001", 60}, {"002-000003", 25}}},
      {"00001002", 5, 1002, 2, "CAPATAZ ÓSCAR PEÑALOZA", "6543-2100", "OBRA EN COSTA DEL ESTE, LOTE 12",
       {{"001-000004", 2000}, {"001-000002", 8}, {"002-000004", 15}, {"005-000002", 3, "CAJA", 10}}},
      {"00001003", 0, 1003, 1, "JOSÉ MUÑOZ", "6612-3344", "LLAMAR ANTES DE LLEGAR",
       {{"004-000001", 30}, {"004-000002", 40}, {"004-000003", 2}}},
      {"00001004", 3, 1004, 1, "MARÍA NÚÑEZ", "6789-0011", "",
       {{"006-000001", 4}, {"006-000003", 6},
        {"999", 1, "SERVICIO", 0, "TRANSPORTE ESPECIAL A OBRA (ZONA NORTE)", 35.00}}},
      {"00001005", 3, 1005, 2, "BODEGA GÜEMES", "261-5522", "ENTREGA POR LA PUERTA TRASERA",
       {{"003-000001", 25}, {"003-000002", 80}, {"003-000003", 150}}},
      {"00001006", 2, 1006, 2, "SR. EFRAÍN ÁVILA", "441-7788", "",
       {{"005-000001", 5}, {"005-000002", 40}, {"005-000003", 40}}},
      {"00001007", 2, 1007, 1, "SRA. BEGOÑA ARIAS", "270-1212", "GRIFERÍA POR ENCARGO",
       {{"004-000004", 6}, {"007-000015", 2, "UNIDAD", 0, "GRIFERÍA IMPORTADA MONOMANDO CROMO", 89.90}}},
      {"00001008", 1, 1001, 2, "ING. ROBERTO SALAZAR", "6650-1122", "",
       {{"001-000001", 200}, {"001-000003", 10}, {"002-000002", 90}}},
      {"00001009", 0, 1002, 2, "CAPATAZ ÓSCAR PEÑALOZA", "6543-2100", "",
       {{"999", 1, "SERVICIO", 0, "ALQUILER DE MEZCLADORA (3 DÍAS)", 120.00}, {"001-000001", 80}}},
      {"00001010", 0, 1008, 1, "", "", "",
       {{"006-000002", 1}, {"006-000003", 2}}},
      {"00001011", 0, 1004, 1, "MARÍA NÚÑEZ", "6789-0011", "",
       {{"004-000001", 10}, {"004-000003", 1}}},
      {"00001012", 0, 1005, 2, "BODEGA GÜEMES", "261-5522", "PAGO CONTRA ENTREGA",
       {{"002-000001", 100}, {"002-000003", 50}}},
  };
}

std::vector<Doc> orders() {
  return {
      {"O0000201", 4, 1007, 2, "SRA. BEGOÑA ARIAS", "270-1212", "PEDIDO PARA REMODELACIÓN",
       {{"003-000001", 12}, {"006-000001", 8}, {"006-000003", 4}}},
      {"O0000202", 2, 1002, 2, "CAPATAZ ÓSCAR PEÑALOZA", "6543-2100", "",
       {{"001-000001", 300},
        {"999", 1, "SERVICIO", 0, "BOMBEO DE CONCRETO", 450.00},
        {"008-000003", 4, "UNIDAD", 0, "ANDAMIO TUBULAR COMPLETO", 75.00}}},
      {"O0000203", 1, 1003, 1, "JOSÉ MUÑOZ", "6612-3344", "",
       {{"002-000003", 10}, {"004-000002", 12}}},
  };
}

// A sales document and its lines, in the tables of invoices or of orders.
double writeDoc(Filler& f, const Doc& d, bool order, Date today) {
  const Client& c = findClient(d.client);
  Date date{today.jd - d.daysAgo};
  double total = 0;
  for (const Line& l : d.lines) {
    const Product* p = findProduct(l.code);
    double price = l.price > 0 ? l.price : (p ? p->price : 0);
    double cost = p ? p->cost : round2(price * 0.7);
    total += round2(price * l.qty);
    f.add(order ? "ORDEN2" : "DETVENTA",
          {{"NUMFAC", d.number}, {"CODIGO", l.code},
           {"DESCRIP", l.descrip ? l.descrip : (p ? p->descrip : "")},
           {"CANTID", l.qty}, {"UNIDAD", l.unit ? l.unit : (p ? p->unit : "UNIDAD")},
           {"FACTOR", l.factor}, {"COSTO", cost}, {"PRECSIN5", price}, {"PRECIO", price},
           {"PORUTIL", cost > 0 ? round2((price - cost) / cost * 100) : 0.0},
           {"FECHVAL", date.dmy()}});
  }
  Row head = {{"NUMFAC", d.number}, {"FECHVAL", date.dmy()}, {"NUMCLI", c.num},
              {"NOMCLI", c.name},   {"DIRCLI", c.address}, {"ENT_PER", d.deliverTo},
              {"ENT_TEL", d.phone}, {"TOTAL", round2(total * 1.07)}, {"OBSGEN", d.remark},
              {"CONDIC", d.condic}};
  if (!order) {
    head.emplace_back("CODVEN", 1 + (d.client % 3));
    head.emplace_back("IMPRESA", d.daysAgo > 0);
  }
  f.add(order ? "ORDEN1" : "VENTAS", head);
  return round2(total * 1.07);
}

// A pending order taken over from a sales document, with its lines.
void registerOrder(Filler& f, const Doc& d, Date today, const char* entrega) {
  const Client& c = findClient(d.client);
  f.add("PEDIDOS", {{"FACTURA", d.number}, {"FECHA", Date{today.jd - d.daysAgo}}, {"NOMBRE", c.name},
                    {"NUMCLI", c.num}, {"ENTREGARA", d.deliverTo}, {"ENT_TEL", d.phone},
                    {"DIRECCION", c.address}, {"FECHASIS", Date{today.jd - d.daysAgo}},
                    {"HORASIS", "09:15:00"}, {"ENTREGA", entrega}});
  int n = 0;
  for (const Line& l : d.lines) {
    const Product* p = findProduct(l.code);
    double price = l.price > 0 ? l.price : (p ? p->price : 0);
    ++n;
    f.add("DPEDIDOS",
          {{"FACTURA", d.number}, {"LINEA", n}, {"CODIGO", l.code},
           {"DESPROD", l.descrip ? l.descrip : (p ? p->descrip : "")}, {"CANTIDAD", l.qty},
           {"UNIDAD", l.unit ? l.unit : (p ? p->unit : "UNIDAD")}, {"ENTREGADO", 0.0},
           {"PORENTREGA", l.qty}, {"ENLACE", linkKey(d.number, n)}, {"COSTO", p ? p->cost : 0.0},
           {"PRECSIN5", price}, {"FACTOR", l.factor}, {"UNIMIN", p ? p->unit : ""}});
  }
}

// A delivery of `qty[i]` of line i+1 (0: not delivered now), with its delivery lines.
void deliver(Filler& f, const Doc& d, const std::vector<double>& qty, Date day, int hour,
             int driver, const char* driverName, int vehicle, bool received) {
  char hora[32];
  std::snprintf(hora, sizeof hora, "%02d:05:00", hour);
  Row row = {{"NUMFAC", d.number},     {"FECHA", day},         {"HORA", hora},
             {"RECIBIDO", driverName}, {"E_ORIGINAL", 1},      {"E_COPIA1", 1},
             {"E_COPIA2", 0},          {"R_ORIGINAL", received ? 1 : 0},
             {"R_COPIA1", received ? 1 : 0}, {"R_COPIA2", 0},  {"CLIENTRET", 0},
             {"CONDUCTOR", driver},    {"VEHICULO", vehicle},  {"AYUDANTE", "CÉSAR IBARRA"},
             {"ENTREGARA", d.deliverTo}, {"ENT_TEL", d.phone}, {"USUARIO", "ADMIN"},
             {"GARITA", 1}};
  if (received) {
    row.emplace_back("NUMRECIBO", "QT000101");
    row.emplace_back("F_RECIBIDO", at(Date{day.jd + 1}, 16, 40));
    row.emplace_back("USER_DOC", "SUPERV");
    row.emplace_back("OBSERVA", "DOCUMENTOS COMPLETOS");
  }
  xbase::Table& mentrega = f["MENTREGA"];
  int64_t nument = nextDeliveryNumber(mentrega);
  row.emplace_back("NUMENT", nument);
  mentrega.append(row);

  xbase::Table& lines = f["DPEDIDOS"];
  for (size_t i = 0; i < qty.size(); ++i) {
    if (qty[i] <= 0) continue;
    std::string key = linkKey(d.number, static_cast<int>(i + 1));
    for (uint32_t r = 1; r <= lines.recordCount(); ++r) {
      lines.go(r);
      if (lines.get("ENLACE").str() != key) continue;
      lines.replace({{"ENTREGADO", lines.get("ENTREGADO").num() + qty[i]},
                     {"PORENTREGA", lines.get("PORENTREGA").num() - qty[i]}});
      f.add("ENTREGAS", {{"FECHA", day}, {"FACTURA", d.number}, {"LINEA", static_cast<int>(i + 1)},
                         {"CODIGO", lines.get("CODIGO").str()}, {"CANTIDAD", qty[i]}, {"ENLACE", key},
                         {"FECHASIS", day}, {"HORASIS", hora}, {"USUARIO", "ADMIN"},
                         {"EXPLICA", driverName}, {"NUMENT", nument}});
      break;
    }
  }
}

// The demo's users: two with the returns right, two without.
void addDemoUsers(const Installation& inst) {
  addUser(inst, "ADMIN", "admin", true);
  addUser(inst, "SUPERV", "1234", true);
  addUser(inst, "CAJERA", "cajera", false);
  addUser(inst, "PEDRO", "pedro", false);
}

void fillDemo(const Installation& inst, std::ostream* log) {
  Filler f(inst);
  Today now = Today::now();
  Date today = now.date();

  {
    xbase::Table& p = f["PARAMET"];
    p.go(1);
    p.replace({{"EMPRESA", "DISTRIBUIDORA LA PEÑA, S.A."},
               {"DIRECCION", "VÍA ESPAÑA Nº 42, EDIFICIO CAÑAVERAL, PLANTA BAJA"},
               {"TELEFONO1", "263-4410"}, {"TELEFONO2", "263-4411"}, {"FAX", "263-4412"},
               {"ANTIGCXC", 30}, {"IMPREC_CXC", 1}});
  }

  addDemoUsers(inst);

  // Products in categories, in the central product master and its copy.
  for (size_t i = 0; i < std::size(kCategories); ++i) {
    std::string code = counterText(static_cast<int64_t>(i + 1)).substr(5);
    int count = 0;
    for (const Product& p : kProducts) count += std::string(p.code).substr(0, 3) == code;
    f.add("CATEGOR", {{"CODCAT", code}, {"NOMCAT", kCategories[i]}, {"SECUENCIA", count}});
  }
  const TableSchema& producto = tableSchema("PRODUCTO");
  for (const fs::path& folder : foldersOf(inst, producto)) {
    auto t = xbase::Table::open(fileIn(folder, producto));
    for (const Product& p : kProducts)
      t->append({{"CODIGO", p.code}, {"DESCRIP", p.descrip}, {"CODCAT", std::string(p.code).substr(0, 3)},
                 {"UNIVTA1", p.unit}, {"CTOPROM", p.cost}, {"PRECIO11", p.price},
                 {"PRECIO12", round2(p.price * 0.95)}, {"PRECIO13", round2(p.price * 0.90)},
                 {"EXISTEN", p.stock}, {"ESTADO", "ACTIVO"}});
  }

  const char* const suppliers[][3] = {
      {"CEMENTOS DEL ISTMO, S.A.", "1001-22-3344", "ZONA LIBRE DE COLÓN, GALERA 12"},
      {"ACEROS PEÑAFLOR", "556-78-9012", "VÍA DOMINGO DÍAZ, JUAN DÍAZ"},
      {"MADERERA LA MONTAÑA", "8-220-4410", "CARRETERA PANAMERICANA, CHEPO"},
      {"PLÁSTICOS Y TUBERÍAS ORDÓÑEZ", "3321-5-6677", "PARQUE INDUSTRIAL, TOCUMEN"},
      {"ELÉCTRICOS NÚÑEZ HERMANOS", "4410-9-1020", "CALLE 16, RÍO ABAJO"},
  };
  for (size_t i = 0; i < std::size(suppliers); ++i)
    f.add("PROVEED", {{"NUMPRO", static_cast<int>(i + 1)}, {"NOMPRO", suppliers[i][0]},
                      {"RUC", suppliers[i][1]}, {"DIRPRO", suppliers[i][2]}});
  const char* const departments[] = {"COMPRAS", "ALMACÉN", "VENTAS", "CONTABILIDAD", "GERENCIA"};
  for (size_t i = 0; i < std::size(departments); ++i)
    f.add("DEPTOS", {{"CODIGO", static_cast<int>(i + 1)}, {"NOMBRE", departments[i]}});

  for (const Client& c : kClients)
    f.add("CLIENTES", {{"NUMCLI", c.num}, {"NOMCLI", c.name}, {"DIRCLI", c.address},
                       {"CEDCLI", c.id}, {"SALDO", c.num == 1008 ? 0.0 : 150.0 * (c.num - 1000)}});

  // Vehicles and drivers, each catalogue with its placeholder row first.
  const char* const vehicles[] = {"(NINGUNO)", "CAMIÓN ISUZU NPR PLACA 452187",
                                  "CAMIÓN HINO 500 PLACA 398821", "PICK-UP TOYOTA HILUX PLACA 771203"};
  for (size_t i = 0; i < std::size(vehicles); ++i)
    f.add("CARROS", {{"CODIGO", static_cast<int>(i + 1)}, {"NOMBRE", vehicles[i]}});
  const char* const drivers[] = {"(NINGUNO)", "RAMÓN PEÑA SALAZAR", "ÁNGEL CASTAÑEDA RÍOS",
                                 "JESÚS OLMEDO", "LUIS ALBERTO MUÑOZ"};
  for (size_t i = 0; i < std::size(drivers); ++i)
    f.add("CHOFER", {{"CODIGO", static_cast<int>(i + 1)}, {"NOMBRE", drivers[i]}});

  // Sales documents and the receivables history.
  std::vector<Doc> inv = invoices();
  std::vector<Doc> ord = orders();
  std::vector<double> invTotal, ordTotal;
  for (const Doc& d : inv) {
    invTotal.push_back(writeDoc(f, d, false, today));
    f.add("HISTOCXC", {{"NUMDOC", d.number}, {"CODTRA", 1}, {"CREDITO", 0.0}, {"NUMCLI", d.client}});
  }
  for (const Doc& d : ord) ordTotal.push_back(writeDoc(f, d, true, today));
  struct Doc2 { const char* num; int kind; double credit; int client; };
  const Doc2 receivables[] = {
      {"QT000101", 2, 250.00, 1001},   // a receipt of another amount than its client's invoice
      {"QT000102", 2, 1200.50, 1002},  // the same
      {"QT000103", 2, 0.00, 1003},     // a receipt of amount 0: not found by the receipt check
      {"QT000104", 5, 80.00, 1004},    // a credit note under a receipt-like number: not a receipt
      {"QT000105", 1, 0.00, 1005},     // the same number as a charge and as a receipt
      {"QT000105", 2, 310.25, 1005},
      // Receipts that pay a document in full: delivery 2 (out, its original sent), an invoice
      // and an order not yet taken over.
      {"QT000106", 2, invTotal[1], inv[1].client},
      {"QT000107", 2, invTotal[3], inv[3].client},
      {"QT000108", 2, ordTotal[2], ord[2].client},
  };
  for (const Doc2& r : receivables)
    f.add("HISTOCXC", {{"NUMDOC", r.num}, {"CODTRA", r.kind}, {"CREDITO", r.credit}, {"NUMCLI", r.client}});

  // Pending orders: one delivered in full with its documents back, one delivered in
  // part, two waiting (to be shipped), the rest of the documents not yet taken over.
  registerOrder(f, inv[0], today, "");
  registerOrder(f, inv[1], today, "");
  registerOrder(f, inv[2], today, "ENVIAR");
  registerOrder(f, ord[0], today, "ENVIAR");
  deliver(f, inv[0], {120, 60, 25}, Date{today.jd - 5}, 9, 2, drivers[1], 2, true);
  deliver(f, inv[1], {1000, 8, 0, 0}, today, 7, 3, drivers[2], 3, false);

  // Trips of those deliveries: the first back, the second still out.
  f.add("MOVCARRO", {{"FECHA", Date{today.jd - 5}}, {"NSALREG", 1}, {"CODCAR", 2},
                     {"H_SAL", twelveHour(9, 20)}, {"H_REG", twelveHour(13, 45)}, {"K_SAL", 45120},
                     {"K_REG", 45188}, {"CODCHOF", 2}, {"CANTENT", 1}, {"DETENT", "00001001"}});
  f.add("MOVCARRO", {{"FECHA", today}, {"NSALREG", 2}, {"CODCAR", 3},
                     {"H_SAL", twelveHour(7, 30)}, {"K_SAL", 98210}, {"CODCHOF", 3},
                     {"CANTENT", 1}, {"DETENT", "00001002"}});
  {
    xbase::Table& n = f["NUMEROS"];
    n.go(1);
    n.set("NSALREG", 2);
  }

  // A shipping schedule entry for the order to be shipped.
  f.add("FACENVIO", {{"FECHA", today}, {"FECHVALN", today.dtos()}, {"NUMFAC", inv[2].number},
                     {"FECHFAC", Date{today.jd - inv[2].daysAgo}}, {"CONDIC", inv[2].condic},
                     {"NUMCLI", inv[2].client}, {"NOMCLI", findClient(inv[2].client).name},
                     {"DIRCLI", findClient(inv[2].client).address}, {"OBSGEN", inv[2].remark},
                     {"CODCHOF", 4}, {"USUARIO", "ADMIN"}, {"ENVIADA", "N"}, {"COMPLETA", "N"}});

  // An order request of today from the purchasing department for invoice 00001005, in process.
  {
    const Doc& d = inv[4];
    const Client& c = findClient(d.client);
    const std::string noped = counterText(1);
    f.add("OPEDIDOS", {{"NOPED", noped}, {"FECHAOP", today}, {"FACTURA", d.number},
                       {"FECHA", Date{today.jd - d.daysAgo}}, {"NOMBRE", c.name}, {"NUMCLI", c.num},
                       {"ENTREGARA", d.deliverTo}, {"DIRECCION", c.address}, {"FECHASIS", today},
                       {"HORASIS", "10:30:00"}, {"DEPTO", 1}, {"OBSERVA", "REPONER ANTES DEL FIN DE SEMANA"},
                       {"USUARIO", "ADMIN"}, {"ESTATUS", "P"}, {"NUM_EMP", 1}});
    int n = 0;
    for (const Line& l : d.lines) {
      const Product* p = findProduct(l.code);
      ++n;
      f.add("DOPEDIDOS", {{"NOPED", noped}, {"FACTURA", d.number}, {"LINEA", n}, {"CODIGO", l.code},
                          {"DESPROD", p ? p->descrip : ""}, {"CANTIDAD", l.qty},
                          {"UNIDAD", p ? p->unit : "UNIDAD"}, {"ENTREGADO", 0.0}, {"PORENTREGA", l.qty},
                          {"ENLACE", linkKey(d.number, n)}, {"COSTO", p ? p->cost : 0.0},
                          {"PRECSIN5", p ? p->price : 0.0}, {"FACTOR", l.factor},
                          {"UNIMIN", p ? p->unit : ""}, {"SOLICITADO", "N"}, {"NUM_EMP", 1}});
    }
    xbase::Table& numeros = f["NUMEROS"];
    numeros.go(1);
    numeros.set("NOPED", 1);
  }

  // Stock entries behind part of the stock on hand.
  f.add("KARDEX01", {{"FECHVAL", Date{today.jd - 10}.dmy()}, {"FECHVALN", Date{today.jd - 10}.dtos()},
                     {"CODIGO", "001-000001"}, {"TRANSAC", "01"}, {"DETALLE", "ENTRADA"},
                     {"DOCUMENTO", "F-8812"}, {"CANTIDAD", 400.0}, {"UNIDAD", "SACO"},
                     {"EXPLICA", "COMPRA A CEMENTOS DEL ISTMO"}, {"NUMPRO", 1}});
  f.add("KARDEX01", {{"FECHVAL", Date{today.jd - 8}.dmy()}, {"FECHVALN", Date{today.jd - 8}.dtos()},
                     {"CODIGO", "004-000001"}, {"TRANSAC", "02"}, {"DETALLE", "SALIDA"},
                     {"DOCUMENTO", ""}, {"CANTIDAD", -20.0}, {"UNIDAD", "TUBO"},
                     {"EXPLICA", "TUBOS DAÑADOS EN BODEGA"}, {"NUMPRO", 0}});
  f.add("KARDEX01", {{"FECHVAL", today.dmy()}, {"FECHVALN", today.dtos()},
                     {"CODIGO", "002-000001"}, {"TRANSAC", "01"}, {"DETALLE", "ENTRADA"},
                     {"DOCUMENTO", "F-9034"}, {"CANTIDAD", 150.0}, {"UNIDAD", "UNIDAD"},
                     {"EXPLICA", "COMPRA A ACEROS PEÑAFLOR"}, {"NUMPRO", 2}});

  // The invoice print queue: the two invoices of today not yet printed.
  for (int q = 0; q < 2; ++q) {
    const Doc& d = inv[10 + q];
    const Client& c = findClient(d.client);
    double sub = 0;
    for (const Line& l : d.lines) {
      const Product* p = findProduct(l.code);
      double price = p ? p->price : l.price;
      double amount = round2(price * l.qty);
      sub += amount;
      f.add("DEVTATMP", {{"NUMID", q + 1}, {"CANTID", l.qty}, {"UNIDAD", p ? p->unit : "UNIDAD"},
                         {"CODIGO", l.code}, {"DESCRIP", p ? p->descrip : ""}, {"PRECSIN5", price},
                         {"GRABADO", "G"}, {"SUBTOT", amount}});
    }
    f.add("VENTATMP", {{"NUMID", q + 1}, {"NUMCLI", c.num}, {"NOMCLI", c.name}, {"DIRCLI", c.address},
                       {"TELCLI", c.phone}, {"USUARIO", "CAJERA"}, {"CONDIC", d.condic},
                       {"NUMORD", ""}, {"NUMCOT", q == 0 ? "C-0457" : ""},
                       {"PAGO", q == 1 ? "ALLA" : "CAJA"}, {"ENTREGA", q == 1 ? "ENVIAR" : "RETIRA"},
                       {"OBSGEN", d.remark}, {"TOTGRAB", sub}, {"ITBM", round2(sub * 0.07)},
                       {"MISCEL", q == 1 ? 15.0 : 0.0}, {"TOTAL", round2(sub * 1.07 + (q == 1 ? 15 : 0))}});
  }
  f.add("MENSFACT", {{"LINEA1", "GRACIAS POR SU COMPRA. NO SE ACEPTAN DEVOLUCIONES DESPUÉS DE 30 DÍAS."},
                     {"LINEA2", "REVISE SU MERCANCÍA AL RECIBIRLA. ¡BUEN DÍA!"}});
  if (log) *log << "demo data written\n";
}

}  // namespace

void createDemo(const Installation& given, std::ostream* log) {
  Installation inst = withDefaults(given);
  makeInstallation(inst, true, log);
  fillDemo(inst, log);
}

void createLarge(const Installation& given, int invoices, int linesPerInvoice, std::ostream* log) {
  if (invoices < 1 || invoices > 99999999 || linesPerInvoice < 1 || linesPerInvoice > 999)
    throw xbase::Error(xbase::kInvalidArgument, "A large installation takes 1 to 99999999 invoices "
                                                "of 1 to 999 lines");
  Installation inst = withDefaults(given);
  makeInstallation(inst, false, log);
  // A first user given is the only one; otherwise the demo's users can log in.
  if (inst.user.empty()) addDemoUsers(inst);
  Filler f(inst);
  Date today = Today::now().date();

  const int kCats = 20, kPerCat = 50, kClientsN = 1000;
  std::vector<std::string> codes;
  const TableSchema& producto = tableSchema("PRODUCTO");
  for (const fs::path& folder : foldersOf(inst, producto)) {
    auto t = xbase::Table::open(fileIn(folder, producto));
    for (int c = 1; c <= kCats; ++c)
      for (int p = 1; p <= kPerCat; ++p) {
        std::string code = productCode(counterText(c).substr(5), p);
        if (codes.size() < static_cast<size_t>(kCats * kPerCat)) codes.push_back(code);
        t->append({{"CODIGO", code}, {"DESCRIP", "ARTÍCULO " + code}, {"CODCAT", code.substr(0, 3)},
                   {"UNIVTA1", "UNIDAD"}, {"CTOPROM", 1.0 + p}, {"PRECIO11", 1.5 + p},
                   {"EXISTEN", 1000.0}, {"ESTADO", "ACTIVO"}});
      }
  }
  for (int c = 1; c <= kCats; ++c)
    f.add("CATEGOR", {{"CODCAT", counterText(c).substr(5)}, {"NOMCAT", "CATEGORÍA " + std::to_string(c)},
                      {"SECUENCIA", kPerCat}});
  for (int c = 1; c <= kClientsN; ++c)
    f.add("CLIENTES", {{"NUMCLI", c}, {"NOMCLI", "CLIENTE Nº " + std::to_string(c)},
                       {"DIRCLI", "CALLE " + std::to_string(c % 90 + 1) + ", PANAMÁ"}});
  f.add("CARROS", {{"CODIGO", 1}, {"NOMBRE", "(NINGUNO)"}});
  f.add("CHOFER", {{"CODIGO", 1}, {"NOMBRE", "(NINGUNO)"}});
  for (int i = 2; i <= 10; ++i) {
    f.add("CARROS", {{"CODIGO", i}, {"NOMBRE", "CAMIÓN " + std::to_string(i)}});
    f.add("CHOFER", {{"CODIGO", i}, {"NOMBRE", "CONDUCTOR " + std::to_string(i)}});
  }

  // Each large table is filled by a thread of its own from the same rules, so
  // the rows agree across tables; a row is one append, so the threads' writes
  // never meet in one file.
  struct Doc {
    std::string num, dmy, name;
    Date date;
    int client;
    bool delivered;
  };
  auto doc = [&](int i) {
    Doc d;
    d.num = counterText(i);
    d.date = Date{today.jd - static_cast<int32_t>((static_cast<int64_t>(invoices - i) * 365) / invoices)};
    d.dmy = d.date.dmy();
    d.client = 1 + i % kClientsN;
    d.name = "CLIENTE Nº " + std::to_string(d.client);
    d.delivered = i % 2 == 0;
    return d;
  };
  auto code = [&](int i, int l) -> const std::string& {
    return codes[static_cast<size_t>((i * 7 + l * 13) % static_cast<int>(codes.size()))];
  };
  auto qty = [](int i, int l) { return 1.0 + (i + l) % 20; };
  auto price = [](int l) { return 1.5 + (l % 50); };
  auto nument = [](int i) { return i / 2; };  // the delivered invoices are the even ones

  using Fill = std::function<void(xbase::Table&)>;
  std::vector<std::pair<std::string, Fill>> fills = {
      {"VENTAS", [&](xbase::Table& t) {
         for (int i = 1; i <= invoices; ++i) {
           Doc d = doc(i);
           double total = 0;
           for (int l = 1; l <= linesPerInvoice; ++l) total += qty(i, l) * price(l);
           t.append({{"NUMFAC", d.num}, {"FECHVAL", d.dmy}, {"NUMCLI", d.client}, {"NOMCLI", d.name},
                     {"DIRCLI", "CALLE 1, PANAMÁ"}, {"TOTAL", round2(total)}, {"CONDIC", 1 + i % 2},
                     {"IMPRESA", true}});
         }
       }},
      {"DETVENTA", [&](xbase::Table& t) {
         for (int i = 1; i <= invoices; ++i) {
           Doc d = doc(i);
           for (int l = 1; l <= linesPerInvoice; ++l)
             t.append({{"NUMFAC", d.num}, {"CODIGO", code(i, l)}, {"DESCRIP", "ARTÍCULO " + code(i, l)},
                       {"CANTID", qty(i, l)}, {"UNIDAD", "UNIDAD"}, {"FACTOR", 1.0},
                       {"COSTO", price(l) - 0.5}, {"PRECSIN5", price(l)}, {"PRECIO", price(l)},
                       {"FECHVAL", d.dmy}});
         }
       }},
      {"PEDIDOS", [&](xbase::Table& t) {
         for (int i = 1; i <= invoices; ++i) {
           Doc d = doc(i);
           t.append({{"FACTURA", d.num}, {"FECHA", d.date}, {"NOMBRE", d.name}, {"NUMCLI", d.client},
                     {"DIRECCION", "CALLE 1, PANAMÁ"}, {"FECHASIS", d.date}, {"HORASIS", "09:00:00"}});
         }
       }},
      {"DPEDIDOS", [&](xbase::Table& t) {
         for (int i = 1; i <= invoices; ++i) {
           Doc d = doc(i);
           for (int l = 1; l <= linesPerInvoice; ++l)
             t.append({{"FACTURA", d.num}, {"LINEA", l}, {"CODIGO", code(i, l)},
                       {"DESPROD", "ARTÍCULO " + code(i, l)}, {"CANTIDAD", qty(i, l)},
                       {"UNIDAD", "UNIDAD"}, {"ENTREGADO", d.delivered ? qty(i, l) : 0.0},
                       {"PORENTREGA", d.delivered ? 0.0 : qty(i, l)}, {"ENLACE", linkKey(d.num, l)},
                       {"FACTOR", 1.0}, {"UNIMIN", "UNIDAD"}});
         }
       }},
      {"MENTREGA", [&](xbase::Table& t) {
         for (int i = 2; i <= invoices; i += 2) {
           Doc d = doc(i);
           t.append({{"NUMENT", nument(i)}, {"NUMFAC", d.num}, {"FECHA", d.date}, {"HORA", "10:00:00"},
                     {"RECIBIDO", "CONDUCTOR 2"}, {"E_ORIGINAL", 1}, {"CONDUCTOR", 2 + i % 9},
                     {"VEHICULO", 2 + i % 9}, {"USUARIO", "ADMIN"}, {"GARITA", 1 + (i / 2) % 2}});
         }
       }},
      {"ENTREGAS", [&](xbase::Table& t) {
         for (int i = 2; i <= invoices; i += 2) {
           Doc d = doc(i);
           for (int l = 1; l <= linesPerInvoice; ++l)
             t.append({{"FECHA", d.date}, {"FACTURA", d.num}, {"LINEA", l}, {"CODIGO", code(i, l)},
                       {"CANTIDAD", qty(i, l)}, {"ENLACE", linkKey(d.num, l)}, {"FECHASIS", d.date},
                       {"HORASIS", "10:00:00"}, {"USUARIO", "ADMIN"}, {"EXPLICA", "CONDUCTOR 2"},
                       {"NUMENT", nument(i)}});
         }
       }},
  };
  inParallel(fills.size(), [&](size_t k) {
    auto t = xbase::Table::open(tablePath(inst, fills[k].first));
    fills[k].second(*t);
  });

  if (log) *log << "rows written; building the index tags\n";
  std::vector<std::pair<fs::path, const TableSchema*>> tagged;
  for (const TableSchema& t : allTables())
    if (!t.tags.empty())
      for (const fs::path& folder : foldersOf(inst, t)) tagged.emplace_back(fileIn(folder, t), &t);
  inParallel(tagged.size(), [&](size_t k) {
    auto table = xbase::Table::open(tagged[k].first);
    buildTags(*table, *tagged[k].second);
  });
}

}  // namespace model
