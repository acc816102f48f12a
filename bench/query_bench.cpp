// The summary of pending material by product over 10,000 to 4,000,000 order
// lines (ten a pending order), through the virtual tables over DBF files and,
// side by side, the same query over native SQLite tables holding the same rows
// (indexes where the DBF has tags, so both plans read the orders of the period
// and find their lines by invoice number). BM_SummaryPair runs the two in turn
// and reports the median of each and their ratio; the goal is a ratio of at
// most 1.0 at every size, with the same groups on both sides. The 4,000,000
// lines take a minute to build and a few GB: only with VORENTIA_BENCH_4M=1.
// The summary runs in the window's shape and, for reference, in the shape
// that carries every column through the grouping.
//
// BM_WindowPair does the same for the SQL the pending-material and delivery
// report windows run (src/reports), over the tables of a large installation
// (`vorentia-setup large START`, START given in VORENTIA_BENCH_LARGE); the
// native tables are filled from the DBF through the engine, with an index
// for each tag on one field.
//
// The tables are built once in $TMPDIR/vorentia-query-bench-LINES (the DBF
// rows written in bulk after Table::create, the tags built by addTag) and kept
// there for later runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "query/engine.h"
#include "query/sql_value.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLinesPerOrder = 10;
constexpr int kDefaultLines = 1000000;
constexpr int kProducts = 2000;
constexpr int kDays = 730;  // invoice dates over two years from 2023-01-01
constexpr const char* kVersion = "3";

// One pass over every order line, grouped by product: the scan rate.
const char* kScan =
    "SELECT d.codigo, round(sum(d.porentrega * d.factor), 2) AS cantpend, count(*) AS n "
    "FROM dpedidos d WHERE d.porentrega > 0 GROUP BY d.codigo ORDER BY d.codigo";

// As the pending-material window groups: only what the sums need goes
// through the grouping, each group's other columns are read afterwards by
// record number from one of its lines and that line's order.
const char* kSummary =
    "SELECT g.codigo AS CODIGO, d.desprod AS DESPROD, g.cantent AS cantent, g.cantpend AS cantpend, "
    "d.unimin AS UNIMIN, d.unidad AS UNIDAD, d.cantidad AS CANTIDAD, p.factura AS FACTURA, p.fecha AS FECHA, "
    "p.numcli AS NUMCLI, p.nombre AS NOMBRE, p.direccion AS DIRECCION "
    "FROM (SELECT d.codigo AS codigo, round(sum(d.entregado * d.factor), 2) AS cantent, "
    "round(sum(d.porentrega * d.factor), 2) AS cantpend, d.rowid AS drow, p.rowid AS prow "
    "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
    "WHERE p.fecha BETWEEN ?1 AND ?2 AND d.porentrega > 0 GROUP BY d.codigo) g "
    "LEFT JOIN dpedidos d ON d.rowid = g.drow LEFT JOIN pedidos p ON p.rowid = g.prow ORDER BY d.desprod";

// The same result with every column carried through the grouping, as the
// window grouped before: each line gives SQLite thirteen columns.
const char* kSummaryWide =
    "SELECT d.codigo, d.desprod, round(sum(d.entregado * d.factor), 2) AS cantent, "
    "round(sum(d.porentrega * d.factor), 2) AS cantpend, d.unimin, d.unidad, d.cantidad, "
    "p.factura, p.fecha, p.numcli, p.nombre, p.direccion "
    "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
    "WHERE p.fecha BETWEEN ?1 AND ?2 AND d.porentrega > 0 "
    "GROUP BY d.codigo ORDER BY d.desprod";

struct Order {
  std::string factura, nombre, direccion;
  xbase::Date fecha;
  int numcli;
};
struct Line {
  int order, linea, product;
  double cantidad, entregado, porentrega, factor;
};

xbase::Date day(int i) { return xbase::Date{xbase::Date::fromYmd(2023, 1, 1).jd + i}; }

Order order(int i) {
  char f[16];
  std::snprintf(f, sizeof f, "%08d", i + 1);
  return {f, "CLIENTE " + std::to_string(i % 5000), "CALLE " + std::to_string(i % 977), day((i * 7) % kDays),
          1000 + i % 5000};
}

Line line(int i) {
  int o = i / kLinesPerOrder;
  double cant = 1 + (i % 17);
  double delivered = (i % 3 == 0) ? cant : (i % 3 == 1 ? 0 : cant / 2);
  return {o, 1 + i % kLinesPerOrder, (i * 37) % kProducts, cant, delivered, cant - delivered,
          (i % 50 == 0) ? 0.0 : 1 + (i % 4) * 0.25};
}

std::string code(int p) {
  char c[16];
  std::snprintf(c, sizeof c, "%03d-%06d", p % 100, p);
  return c;
}

// Fixed-width record bytes as the DBF stores them.
class Record {
 public:
  explicit Record(size_t length) : bytes_(length, ' ') {}
  void text(size_t& pos, int width, const std::string& s) {
    std::memcpy(&bytes_[pos], s.data(), std::min(s.size(), size_t(width)));
    pos += size_t(width);
  }
  void number(size_t& pos, int width, int decimals, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    std::memcpy(&bytes_[pos], buf, size_t(width));
    pos += size_t(width);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Creates the table empty, then writes every record after its header and sets the count.
template <typename Fill>
void bulkTable(const fs::path& path, const std::vector<xbase::FieldSpec>& fields, int rows, Fill fill) {
  xbase::Table::create(path, fields);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char head[12];
  f.read(reinterpret_cast<char*>(head), sizeof head);
  size_t headerLength = head[8] | (head[9] << 8), recordLength = head[10] | (head[11] << 8);
  f.seekp(std::streamoff(headerLength));
  for (int i = 0; i < rows; ++i) {
    Record r(recordLength);
    size_t pos = 1;
    fill(i, r, pos);
    f.write(r.bytes().data(), std::streamsize(recordLength));
  }
  f.put('\x1A');
  unsigned char count[4] = {uint8_t(rows), uint8_t(rows >> 8), uint8_t(rows >> 16), uint8_t(rows >> 24)};
  f.seekp(4);
  f.write(reinterpret_cast<char*>(count), 4);
}

// The tags where the tables still lack them (the rows are kept from an earlier run).
fs::path addTags(const fs::path& dir) {
  try {
    for (auto [table, tag] : {std::pair{"PEDIDOS.dbf", "PFACTURA"}, std::pair{"DPEDIDOS.dbf", "DPFACTURA"}}) {
      auto t = xbase::Table::open(dir / table);
      if (t->tags().empty()) t->addTag({tag, "FACTURA", ""});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "no tags on the bench tables: %s\n", e.what());
  }
  return dir;
}

fs::path buildDbf(int lines) {
  const int orders = lines / kLinesPerOrder;
  fs::path dir = fs::temp_directory_path() / ("vorentia-query-bench-" + std::to_string(lines));
  fs::path marker = dir / "version";
  std::string v;
  if (std::ifstream in(marker); in >> v && v == kVersion) return addTags(dir);
  fs::remove_all(dir);
  fs::create_directories(dir);
  bulkTable(dir / "PEDIDOS.dbf",
            {{"FACTURA", 'C', 8}, {"FECHA", 'D', 8}, {"NOMBRE", 'C', 40}, {"NUMCLI", 'N', 8}, {"DIRECCION", 'C', 50}},
            orders, [](int i, Record& r, size_t& pos) {
              Order o = order(i);
              r.text(pos, 8, o.factura);
              r.text(pos, 8, o.fecha.dtos());
              r.text(pos, 40, o.nombre);
              r.number(pos, 8, 0, o.numcli);
              r.text(pos, 50, o.direccion);
            });
  bulkTable(dir / "DPEDIDOS.dbf",
            {{"FACTURA", 'C', 8}, {"LINEA", 'N', 3}, {"CODIGO", 'C', 10}, {"DESPROD", 'C', 50},
             {"CANTIDAD", 'N', 10, 2}, {"UNIDAD", 'C', 10}, {"ENTREGADO", 'N', 10, 2}, {"PORENTREGA", 'N', 10, 2},
             {"FACTOR", 'N', 10, 4}, {"UNIMIN", 'C', 10}},
            orders * kLinesPerOrder, [](int i, Record& r, size_t& pos) {
              Line l = line(i);
              r.text(pos, 8, order(l.order).factura);
              r.number(pos, 3, 0, l.linea);
              r.text(pos, 10, code(l.product));
              r.text(pos, 50, "PRODUCTO " + std::to_string(l.product));
              r.number(pos, 10, 2, l.cantidad);
              r.text(pos, 10, "CAJA");
              r.number(pos, 10, 2, l.entregado);
              r.number(pos, 10, 2, l.porentrega);
              r.number(pos, 10, 4, l.factor);
              r.text(pos, 10, "UN");
            });
  std::ofstream(marker) << kVersion;
  return addTags(dir);
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(msg);
  }
}

// The same rows in native tables, with indexes where the DBF has tags.
sqlite3* buildNative(int lines) {
  const int orders = lines / kLinesPerOrder;
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  exec(db, "CREATE TABLE pedidos(factura TEXT, fecha TEXT, nombre TEXT, numcli INTEGER, direccion TEXT);"
           "CREATE TABLE dpedidos(factura TEXT, linea INTEGER, codigo TEXT, desprod TEXT, cantidad REAL, unidad TEXT,"
           " entregado REAL, porentrega REAL, factor REAL, unimin TEXT); BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO pedidos VALUES(?,?,?,?,?)", -1, &st, nullptr);
  for (int i = 0; i < orders; ++i) {
    Order o = order(i);
    sqlite3_bind_text(st, 1, o.factura.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, query::isoDate(o.fecha).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, o.nombre.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 4, o.numcli);
    sqlite3_bind_text(st, 5, o.direccion.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "INSERT INTO dpedidos VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
  for (int i = 0; i < orders * kLinesPerOrder; ++i) {
    Line l = line(i);
    sqlite3_bind_text(st, 1, order(l.order).factura.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, l.linea);
    sqlite3_bind_text(st, 3, code(l.product).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, ("PRODUCTO " + std::to_string(l.product)).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 5, l.cantidad);
    sqlite3_bind_text(st, 6, "CAJA", -1, SQLITE_STATIC);
    sqlite3_bind_double(st, 7, l.entregado);
    sqlite3_bind_double(st, 8, l.porentrega);
    sqlite3_bind_double(st, 9, l.factor);
    sqlite3_bind_text(st, 10, "UN", -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT; CREATE INDEX pfactura ON pedidos(factura); CREATE INDEX dpfactura ON dpedidos(factura); ANALYZE");
  return db;
}

struct Period {
  xbase::Date from, to;
};
// One quarter of invoice dates, and "A la Fecha": every order.
const Period kPeriods[] = {{day(180), day(270)}, {xbase::Date::fromYmd(2000, 1, 1), day(kDays)}};

const fs::path& dbfFolder(int lines = kDefaultLines) {
  static std::map<int, fs::path> dirs;
  auto it = dirs.find(lines);
  if (it == dirs.end()) it = dirs.emplace(lines, buildDbf(lines)).first;
  return it->second;
}

// One size at a time in memory: the benchmarks run size after size.
sqlite3* nativeDb(int lines = kDefaultLines) {
  static sqlite3* db = nullptr;
  static int held = 0;
  if (held != lines) {
    if (db) sqlite3_close(db);
    db = buildNative(lines);
    held = lines;
  }
  return db;
}

bool hasTags(int lines = kDefaultLines) {
  auto t = xbase::Table::open(dbfFolder(lines) / "DPEDIDOS.dbf");
  return !t->tags().empty();
}

void runVirtual(benchmark::State& state, const char* sql, const query::Params& params, int lines = kDefaultLines) {
  xbase::Workspace ws;
  ws.setDefaultFolder(dbfFolder(lines).string());
  query::Engine engine(ws);
  size_t rows = 0;
  for (auto _ : state) {
    auto c = engine.query(sql, params);
    rows = c.rowCount();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["groups"] = double(rows);
}

// Steps a prepared native statement through, reading every column as the
// engine does when it fills a cursor; the rows it gave.
size_t stepNative(sqlite3_stmt* st, const std::vector<std::string>& params) {
  for (size_t i = 0; i < params.size(); ++i) sqlite3_bind_text(st, int(i) + 1, params[i].c_str(), -1, SQLITE_TRANSIENT);
  size_t rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(st); ++i) benchmark::DoNotOptimize(sqlite3_column_text(st, i));
    ++rows;
  }
  sqlite3_reset(st);
  return rows;
}

void runNative(benchmark::State& state, const char* sql, const std::vector<std::string>& params,
               int lines = kDefaultLines) {
  sqlite3* db = nativeDb(lines);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  size_t rows = 0;
  for (auto _ : state) rows = stepNative(st, params);
  sqlite3_finalize(st);
  state.counters["groups"] = double(rows);
}

// The plan SQLite chose, one step a line, as EXPLAIN QUERY PLAN gives it.
std::string planVirtual(const fs::path& folder, const std::string& sql, const query::Params& params) {
  xbase::Workspace ws;
  ws.setDefaultFolder(folder.string());
  query::Engine engine(ws);
  auto c = engine.query("EXPLAIN QUERY PLAN " + sql, params);
  std::string plan;
  for (size_t r = 0; r < c.rowCount(); ++r) plan += (plan.empty() ? "" : "; ") + c.value(r, "detail").toString();
  return plan;
}

std::string planNative(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr);
  std::string plan;
  while (sqlite3_step(st) == SQLITE_ROW)
    plan += (plan.empty() ? "" : "; ") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
  return plan;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// Both sides in turn, each iteration, so that both run under the same load of
// the machine: the time is the pair's; the counters give each side's median
// and their ratio. The plans go to stderr once a query, to show they have the
// same shape.
void runPair(benchmark::State& state, const fs::path& folder, sqlite3* db, const std::string& sql,
             const query::Params& vparams, const std::vector<std::string>& nparams) {
  static std::set<std::string> shown;
  if (shown.insert(folder.string() + sql).second)
    std::fprintf(stderr, "%s\n  virtual plan: %s\n  native plan:  %s\n", folder.filename().c_str(),
                 planVirtual(folder, sql, vparams).c_str(), planNative(db, sql).c_str());
  xbase::Workspace ws;
  ws.setDefaultFolder(folder.string());
  query::Engine engine(ws);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> virt, native;
  size_t vrows = 0, nrows = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto c = engine.query(sql, vparams);
    vrows = c.rowCount();
    auto t1 = Clock::now();
    nrows = stepNative(st, nparams);
    auto t2 = Clock::now();
    virt.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    native.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  sqlite3_finalize(st);
  if (vrows != nrows) state.SkipWithError("the two sides gave different numbers of groups");
  double v = median(virt), n = median(native);
  state.counters["virtual_ms"] = v;
  state.counters["native_ms"] = n;
  state.counters["ratio"] = n > 0 ? v / n : 0;
  state.counters["groups"] = double(vrows);
}

// Arguments: order lines, period (0 a quarter, 1 every order), shape (0 the
// window's, 1 every column through the grouping).
void BM_SummaryPair(benchmark::State& state) {
  const int lines = int(state.range(0));
  if (!hasTags(lines)) {
    state.SkipWithError("the order-line table has no tags: the join would scan for every order");
    return;
  }
  const Period& p = kPeriods[state.range(1)];
  runPair(state, dbfFolder(lines), nativeDb(lines), state.range(2) == 0 ? kSummary : kSummaryWide,
          {xbase::Value(p.from), xbase::Value(p.to)}, {query::isoDate(p.from), query::isoDate(p.to)});
}

// The fixed cost of a query: the summary over a period without orders, so
// that only naming, opening and planning the tables is left. Argument: order lines.
void BM_NoRowsPair(benchmark::State& state) {
  const int lines = int(state.range(0));
  const Period p{xbase::Date::fromYmd(1990, 1, 1), xbase::Date::fromYmd(1990, 12, 31)};
  runPair(state, dbfFolder(lines), nativeDb(lines), kSummary, {xbase::Value(p.from), xbase::Value(p.to)},
          {query::isoDate(p.from), query::isoDate(p.to)});
}

void BM_ScanVirtual(benchmark::State& state) { runVirtual(state, kScan, {}); }
void BM_ScanNative(benchmark::State& state) { runNative(state, kScan, {}); }

// One side alone, for profiles, the window's shape. Arguments the first two of BM_SummaryPair's.
void BM_SummaryVirtual(benchmark::State& state) {
  const int lines = int(state.range(0));
  if (!hasTags(lines)) {
    state.SkipWithError("the order-line table has no tags: the join would scan for every order");
    return;
  }
  const Period& p = kPeriods[state.range(1)];
  runVirtual(state, kSummary, {xbase::Value(p.from), xbase::Value(p.to)}, lines);
}

void BM_SummaryNative(benchmark::State& state) {
  const Period& p = kPeriods[state.range(1)];
  runNative(state, kSummary, {query::isoDate(p.from), query::isoDate(p.to)}, int(state.range(0)));
}

// The windows' own SQL, as src/reports builds it for the usual choices.
struct WindowQuery {
  const char* name;
  const char* sql;
};
const WindowQuery kWindowQueries[] = {
    {"pending by product",
     "SELECT g.codigo AS CODIGO, d.desprod AS DESPROD, g.cantent AS cantent, g.cantpend AS cantpend, "
     "d.unimin AS UNIMIN, d.unidad AS UNIDAD, d.cantidad AS CANTIDAD, p.factura AS FACTURA, p.fecha AS FECHA, "
     "p.numcli AS NUMCLI, p.nombre AS NOMBRE, p.direccion AS DIRECCION "
     "FROM (SELECT d.codigo AS codigo, round(total(d.entregado * d.factor), 2) AS cantent, "
     "round(total(d.porentrega * d.factor), 2) AS cantpend, d.rowid AS drow, p.rowid AS prow "
     "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
     "WHERE p.fecha BETWEEN ?1 AND ?2 AND d.porentrega > 0 GROUP BY d.codigo) g "
     "LEFT JOIN dpedidos d ON d.rowid = g.drow LEFT JOIN pedidos p ON p.rowid = g.prow "
     "ORDER BY d.desprod, g.codigo"},
    {"pending by product, detailed",
     "SELECT d.codigo, d.desprod, d.entregado AS cantent, d.porentrega AS cantpend, d.unimin, d.unidad, "
     "d.cantidad, p.factura, p.fecha, p.numcli, p.nombre, p.direccion "
     "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
     "WHERE p.fecha BETWEEN ?1 AND ?2 AND d.porentrega > 0 ORDER BY d.codigo, p.fecha, p.factura, d.linea"},
    {"pending by invoice",
     "SELECT p.fecha, p.factura, p.numcli, p.nombre, p.direccion FROM pedidos p "
     "WHERE p.fecha BETWEEN ?1 AND ?2 "
     "AND (SELECT round(sum(d.porentrega), 2) FROM dpedidos d WHERE d.factura = p.factura) > 0 "
     "GROUP BY p.factura ORDER BY p.fecha, p.factura"},
    {"deliveries",
     "SELECT m.nument, m.fecha, m.numfac, p.nombre AS nomcli, p.direccion AS dircli,"
     " c.nombre AS nomconduc, v.nombre AS nomvehi, m.ayudante, m.f_recibido,"
     " m.usuario AS userreg, m.garita FROM MENTREGA m JOIN PEDIDOS p ON p.factura = m.numfac"
     " JOIN CHOFER c ON c.codigo = m.conductor JOIN CARROS v ON v.codigo = m.vehiculo"
     " WHERE m.fecha BETWEEN ?1 AND ?2 ORDER BY m.fecha, m.numfac"},
    {"pending by product, every column grouped (the window's earlier SQL)",
     "SELECT d.codigo, d.desprod, round(total(d.entregado * d.factor), 2) AS cantent, "
     "round(total(d.porentrega * d.factor), 2) AS cantpend, d.unimin, d.unidad, d.cantidad, "
     "p.factura, p.fecha, p.numcli, p.nombre, p.direccion "
     "FROM dpedidos d JOIN pedidos p ON p.factura = d.factura "
     "WHERE p.fecha BETWEEN ?1 AND ?2 AND d.porentrega > 0 GROUP BY d.codigo ORDER BY d.desprod, d.codigo"},
    {"pending by invoice, grouped over the join (the window's earlier SQL)",
     "SELECT p.fecha, p.factura, p.numcli, p.nombre, p.direccion "
     "FROM pedidos p JOIN dpedidos d ON d.factura = p.factura "
     "WHERE p.fecha BETWEEN ?1 AND ?2 GROUP BY p.factura HAVING round(sum(d.porentrega), 2) > 0 "
     "ORDER BY p.fecha, p.factura"},
};
const char* const kWindowTables[] = {"PEDIDOS", "DPEDIDOS", "MENTREGA", "CHOFER", "CARROS"};

fs::path largeFolder() {
  const char* start = std::getenv("VORENTIA_BENCH_LARGE");
  return start && *start ? fs::path(start) / "datos" : fs::path();
}

// The tables of the windows' SQL copied into native tables.
sqlite3* buildLargeNative(const fs::path& folder) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  xbase::Workspace ws;
  ws.setDefaultFolder(folder.string());
  query::Engine engine(ws);
  exec(db, "BEGIN");
  for (const char* name : kWindowTables) {
    auto c = engine.query(std::string("SELECT * FROM ") + name);
    std::string ddl = std::string("CREATE TABLE ") + name + "(", ins = std::string("INSERT INTO ") + name + " VALUES(";
    for (size_t i = 0; i < c.columns().size(); ++i) {
      const query::Column& col = c.columns()[i];
      const char* type = std::strchr("NFIYB", col.type) ? (col.decimals > 0 ? "REAL" : "INTEGER")
                         : col.type == 'L'              ? "INTEGER"
                                                        : "TEXT";
      ddl += (i ? ", " : "") + col.name + " " + type;
      ins += i ? ",?" : "?";
    }
    exec(db, (ddl + ")").c_str());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (ins + ")").c_str(), -1, &st, nullptr);
    for (size_t r = 0; r < c.rowCount(); ++r) {
      for (size_t i = 0; i < c.columns().size(); ++i) {
        xbase::Value v = c.value(r, int(i));
        int k = int(i) + 1;
        switch (v.type()) {
          case xbase::Type::Character: sqlite3_bind_text(st, k, v.str().c_str(), -1, SQLITE_TRANSIENT); break;
          case xbase::Type::Numeric: sqlite3_bind_double(st, k, v.num()); break;
          case xbase::Type::Date:
            if (v.date().empty())
              sqlite3_bind_null(st, k);
            else
              sqlite3_bind_text(st, k, query::isoDate(v.date()).c_str(), -1, SQLITE_TRANSIENT);
            break;
          case xbase::Type::Logical: sqlite3_bind_int(st, k, v.logical()); break;
          default: sqlite3_bind_null(st, k); break;
        }
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    auto t = xbase::Table::open(xbase::Workspace::findFile(folder.string(), name));
    for (const xbase::TagInfo& tag : t->tags())
      if (tag.forExpr.empty() && tag.expr.find_first_of("+()") == std::string::npos)
        exec(db, ("CREATE INDEX " + tag.name + " ON " + name + "(" + tag.expr + ")").c_str());
  }
  exec(db, "COMMIT; ANALYZE");
  return db;
}

// Arguments: the query, period (0 the last quarter of the invoices, 1 all of them).
void BM_WindowPair(benchmark::State& state) {
  const fs::path folder = largeFolder();
  if (folder.empty()) {
    state.SkipWithError("VORENTIA_BENCH_LARGE names no large installation");
    return;
  }
  static sqlite3* db = buildLargeNative(folder);
  static const auto [first, last] = [&] {
    xbase::Workspace ws;
    ws.setDefaultFolder(folder.string());
    query::Engine engine(ws);
    auto c = engine.query("SELECT min(fecha) AS a, max(fecha) AS b FROM pedidos");
    auto date = [&](const char* col) {
      xbase::Value v = c.value(0, col);
      if (v.type() == xbase::Type::Date) return v.date();
      return query::parseIsoDate(v.toString()).value_or(xbase::Date{});
    };
    return std::pair{date("a"), date("b")};
  }();
  const WindowQuery& q = kWindowQueries[state.range(0)];
  xbase::Date from = state.range(1) == 0 ? xbase::Date{last.jd - 91} : first;
  state.SetLabel(q.name);
  runPair(state, folder, db, q.sql, {xbase::Value(from), xbase::Value(last)}, {query::isoDate(from), query::isoDate(last)});
}

// The virtual side alone, for profiles. Arguments as BM_WindowPair's.
void BM_WindowVirtual(benchmark::State& state) {
  const fs::path folder = largeFolder();
  if (folder.empty()) {
    state.SkipWithError("VORENTIA_BENCH_LARGE names no large installation");
    return;
  }
  xbase::Workspace ws;
  ws.setDefaultFolder(folder.string());
  query::Engine engine(ws);
  auto c = engine.query("SELECT min(fecha) AS a, max(fecha) AS b FROM pedidos");
  xbase::Value first = c.value(0, "a"), last = c.value(0, "b");
  xbase::Value from = state.range(1) == 0 ? xbase::Value(xbase::Date{last.date().jd - 91}) : first;
  const WindowQuery& q = kWindowQueries[state.range(0)];
  state.SetLabel(q.name);
  size_t rows = 0;
  for (auto _ : state) rows = engine.query(q.sql, {from, last}).rowCount();
  state.counters["groups"] = double(rows);
}

std::vector<int> lineCounts() {
  std::vector<int> lines = {10000, 100000, 400000, 1000000};
  if (const char* big = std::getenv("VORENTIA_BENCH_4M"); big && *big == '1') lines.push_back(4000000);
  return lines;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : lineCounts())
    for (int period : {0, 1}) b->Args({n, period});
}

void shapes(benchmark::internal::Benchmark* b) {
  for (int n : lineCounts())
    for (int period : {0, 1})
      for (int shape : {0, 1}) b->Args({n, period, shape});
}

}  // namespace

BENCHMARK(BM_ScanVirtual)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ScanNative)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SummaryVirtual)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SummaryNative)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WindowPair)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_WindowVirtual)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_NoRowsPair)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SummaryPair)->Apply(shapes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
