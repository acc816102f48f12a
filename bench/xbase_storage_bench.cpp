// The table engine's storage: full scan reading two fields, append and replace
// rates, and a random row read, over a 1,000,000-row table; rows by record
// number as a query's lookups read them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "xbase/dbf_table.h"
#include "xbase/table.h"

using namespace xbase;

namespace {

constexpr uint32_t kRows = 1000000;

std::filesystem::path benchDir() {
  static const std::filesystem::path& dir = *new std::filesystem::path([] {
    auto d = std::filesystem::temp_directory_path() / ("xbase-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }());  // never destroyed: the clean-up at exit still needs it
  return dir;
}

std::vector<FieldSpec> columns() {
  return {{"CODE", 'C', 10}, {"AMOUNT", 'N', 12, 2}, {"NAME", 'C', 30}, {"DAY", 'D', 8}};
}

// The million-row table, made once per run.
const std::filesystem::path& bigTable() {
  static std::filesystem::path path = [] {
    auto p = benchDir() / "big.dbf";
    auto t = Table::create(p, columns());
    Date d0 = Date::fromYmd(2010, 1, 1);
    for (uint32_t i = 0; i < kRows; ++i)
      t->append({{"CODE", std::to_string(i)}, {"AMOUNT", (i % 10000) * 0.25},
                 {"NAME", std::string("Nombre número ").append(std::to_string(i % 977))}, {"DAY", Date{d0.jd + int32_t(i % 3650)}}});
    return p;
  }();
  return path;
}

void BM_FullScanTwoFields(benchmark::State& state) {
  auto t = Table::open(bigTable());
  int code = t->fieldIndex("CODE"), amount = t->fieldIndex("AMOUNT");
  for (auto _ : state) {
    double sum = 0;
    size_t len = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
      len += t->get(code).str().size();
      sum += t->get(amount).num();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(len);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_FullScanTwoFields)->Unit(benchmark::kMillisecond);

void BM_Append(benchmark::State& state) {
  auto t = Table::create(benchDir() / "append.dbf", columns());
  Date day = Date::fromYmd(2010, 1, 1);
  uint32_t i = 0;
  for (auto _ : state) {
    t->append({{"CODE", std::to_string(i)}, {"AMOUNT", i * 0.5}, {"NAME", "Añadido"}, {"DAY", day}});
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Append);

// One field of a random row of a 10,000-row table, under the row's lock.
void BM_Replace(benchmark::State& state) {
  auto t = Table::create(benchDir() / "replace.dbf", columns());
  for (uint32_t i = 0; i < 10000; ++i) t->append({{"CODE", std::to_string(i)}, {"AMOUNT", i * 0.5}});
  std::mt19937 rng(3);
  std::uniform_int_distribution<uint32_t> pick(1, 10000);
  uint32_t i = 0;
  for (auto _ : state) {
    t->go(pick(rng));
    t->replace({{"AMOUNT", (i++ % 10000) * 0.25}});
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Replace);

void BM_RandomRowRead(benchmark::State& state) {
  auto t = Table::open(bigTable());
  int code = t->fieldIndex("CODE"), amount = t->fieldIndex("AMOUNT");
  std::mt19937 rng(42);
  std::uniform_int_distribution<uint32_t> pick(1, kRows);
  for (int i = 0; i < 100000; ++i) t->go(pick(rng));  // warm the page cache
  for (auto _ : state) {
    t->go(pick(rng));
    benchmark::DoNotOptimize(t->get(code));
    benchmark::DoNotOptimize(t->get(amount));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RandomRowRead);

// Rows by record number as one query's lookups read them (DbfTable::keepRowBlocks),
// against the read of each row alone. Arguments: rows (10,000, or the
// 1,000,000 of the big table), order (0 random, 1 ascending), blocks kept (0/1).
void BM_RowByNumber(benchmark::State& state) {
  const uint32_t rows = uint32_t(state.range(0));
  std::filesystem::path path = bigTable();
  if (rows != kRows) {
    path = benchDir() / ("rows" + std::to_string(rows) + ".dbf");
    if (!std::filesystem::exists(path)) {
      auto t = Table::create(path, columns());
      for (uint32_t i = 0; i < rows; ++i) t->append({{"CODE", std::to_string(i)}, {"AMOUNT", i * 0.25}});
    }
  }
  auto t = DbfTable::openFile(path);
  int code = t->fieldIndex("CODE");
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> pick(1, rows);
  std::vector<uint32_t> order(4096);
  uint32_t next = 1;
  for (uint32_t& r : order) {
    r = state.range(1) == 0 ? pick(rng) : next;
    next = next % rows + 1;
  }
  for (int i = 0; i < 100000; ++i) t->go(pick(rng));  // warm the page cache
  size_t at = 0;
  t->keepRowBlocks(state.range(2) != 0);
  for (auto _ : state) {
    t->go(order[at]);
    benchmark::DoNotOptimize(t->get(code));
    if (++at == order.size()) {
      at = 0;
      if (state.range(1) == 0) {
        for (uint32_t& r : order) r = pick(rng);
      } else {
        for (uint32_t& r : order) r = next, next = next % rows + 1;
      }
    }
  }
  t->keepRowBlocks(false);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RowByNumber)->ArgsProduct({{10000, kRows}, {0, 1}, {0, 1}});

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(benchDir(), ec);
  }
} cleanup;

}  // namespace
