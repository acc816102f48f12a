// The structural index over a 1,000,000-row table: seek by an 11-character
// tag, append (to an empty table and to the big one) and replace with two
// tags, reindex, and ordered scans of a tag (the tag's own cursor, and the
// table moving row by row in tag order), and the decoding of one full leaf.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "xbase/cdx.h"
#include "xbase/dbf_table.h"
#include "xbase/table.h"

using namespace xbase;

namespace {

constexpr uint32_t kRows = 1000000;

std::filesystem::path benchDir() {
  static const std::filesystem::path& dir = *new std::filesystem::path([] {
    auto d = std::filesystem::temp_directory_path() / ("xbase-index-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }());
  return dir;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(benchDir(), ec);
  }
} cleanup;

std::vector<FieldSpec> columns() { return {{"CODE", 'C', 11}, {"AMOUNT", 'N', 12, 2}, {"NAME", 'C', 30}}; }

std::string code(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%010u", (i * 2654435761u) % 4000000000u);  // scattered, 11 characters
  return buf;
}

// The million-row table with tags CODE and AMOUNT, made once per run.
const std::filesystem::path& bigTable() {
  static std::filesystem::path path = [] {
    auto p = benchDir() / "big.dbf";
    auto t = Table::create(p, columns());
    for (uint32_t i = 0; i < kRows; ++i)
      t->append({{"CODE", code(i)}, {"AMOUNT", (i % 10000) * 0.25}, {"NAME", "Nombre " + std::to_string(i % 977)}});
    t->addTag({"CODE", "CODE", "", false, false, false});
    t->addTag({"AMOUNT", "AMOUNT", "", false, false, false});
    return p;
  }();
  return path;
}

void BM_SeekElevenCharacterTag(benchmark::State& state) {
  auto t = Table::open(bigTable());
  t->setOrder("CODE");
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> pick(0, kRows - 1);
  for (int i = 0; i < 200000; ++i) t->seek(Value(code(pick(rng))));  // warm
  std::vector<std::string> keys;
  for (int i = 0; i < 4096; ++i) keys.push_back(code(pick(rng)));
  size_t k = 0, found = 0;
  for (auto _ : state) found += t->seek(Value(keys[k++ & 4095]));
  if (int64_t(found) != int64_t(state.iterations())) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SeekElevenCharacterTag)->Unit(benchmark::kMicrosecond);

void BM_AppendWithTwoTags(benchmark::State& state) {
  CreateOptions opt;
  opt.tags = {{"CODE", "CODE", "", false, false, false}, {"AMOUNT", "AMOUNT", "", false, false, false}};
  auto t = Table::create(benchDir() / "append.dbf", columns(), opt);
  uint32_t i = 0;
  for (auto _ : state) {
    t->append({{"CODE", code(i)}, {"AMOUNT", (i % 10000) * 0.25}, {"NAME", "Añadido"}});
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AppendWithTwoTags);

// A copy of the million-row table for benches that write to it.
std::unique_ptr<Table> copyOfBigTable() {
  const auto copy = benchDir() / "bigappend.dbf";
  std::filesystem::copy_file(bigTable(), copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(std::filesystem::path(bigTable()).replace_extension(".cdx"),
                             std::filesystem::path(copy).replace_extension(".cdx"),
                             std::filesystem::copy_options::overwrite_existing);
  return Table::open(copy);
}

// The same appends to a copy of the million-row table, whose keys land all over
// both trees. A fixed count: the first appends split the full pages a rebuild
// leaves, so a count that followed the speed would change the work done.
void BM_AppendWithTwoTagsAtOneMillion(benchmark::State& state) {
  auto t = copyOfBigTable();
  uint32_t i = kRows;
  for (auto _ : state) {
    t->append({{"CODE", code(i)}, {"AMOUNT", (i % 10000) * 0.25}, {"NAME", "Añadido"}});
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AppendWithTwoTagsAtOneMillion)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// Keys above every key there, as numbers and dates of new rows come: each
// append goes to the last leaf of both tags.
void BM_AppendInKeyOrderAtOneMillion(benchmark::State& state) {
  auto t = copyOfBigTable();
  uint32_t i = 0;
  for (auto _ : state) {
    char c[16];
    std::snprintf(c, sizeof c, "L%010u", i);
    t->append({{"CODE", std::string(c)}, {"AMOUNT", 2500 + i * 0.25}, {"NAME", "Añadido"}});
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AppendInKeyOrderAtOneMillion)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// A tagged field of a random row of a 10,000-row table: the row and one tag's key move.
void BM_ReplaceWithTwoTags(benchmark::State& state) {
  CreateOptions opt;
  opt.tags = {{"CODE", "CODE", "", false, false, false}, {"AMOUNT", "AMOUNT", "", false, false, false}};
  auto t = Table::create(benchDir() / "replace.dbf", columns(), opt);
  for (uint32_t i = 0; i < 10000; ++i) t->append({{"CODE", code(i)}, {"AMOUNT", (i % 10000) * 0.25}});
  std::mt19937 rng(3);
  std::uniform_int_distribution<uint32_t> pick(1, 10000);
  uint32_t i = 0;
  for (auto _ : state) {
    t->go(pick(rng));
    t->replace({{"AMOUNT", (i++ % 7919) * 0.5}});
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReplaceWithTwoTags);

void BM_Reindex(benchmark::State& state) {
  auto t = Table::open(bigTable());
  for (auto _ : state) t->reindex();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows * 2);  // keys of both tags
}
BENCHMARK(BM_Reindex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tag's own cursor over every key, as a scan in tag order reads the index.
void BM_OrderedTagScan(benchmark::State& state) {
  auto t = Table::open(bigTable());
  TableIndex& index = *static_cast<DbfTable&>(*t).index();
  CdxTag& tag = *index.find("CODE")->tag;
  uint64_t n = 0;
  for (auto _ : state) {
    index.beginRead();
    uint32_t sum = 0;
    for (auto c = tag.first(); c.valid; tag.next(c)) sum += c.recno, ++n;
    index.endRead();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(n));
}
BENCHMARK(BM_OrderedTagScan)->Unit(benchmark::kMillisecond);

// The table moving row by row in tag order, reading each row from the file.
void BM_TableSkipInTagOrder(benchmark::State& state) {
  auto t = Table::open(bigTable());
  t->setOrder("CODE");
  uint64_t n = 0;
  for (auto _ : state) {
    for (t->goTop(); !t->eof(); t->skip()) ++n;
  }
  state.SetItemsProcessed(int64_t(n));
}
BENCHMARK(BM_TableSkipInTagOrder)->Unit(benchmark::kMillisecond)->Iterations(1);

// A full leaf of sorted keys as this engine packs it, decoded again and
// again: keys of the length given (invoice numbers, ten lines each, then
// letters or the fill for the longer ones) over record numbers up to 1,000,000.
void BM_DecodeLeaf(benchmark::State& state) {
  const int keyLength = static_cast<int>(state.range(0));
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 400; ++i) {
    std::string k = std::to_string(10000000 + i / 10).substr(0, std::min(keyLength, 8));
    k.resize(keyLength, keyLength > 16 && i % 3 ? ' ' : 'A' + char(rng() % 26));
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  CdxNode leaf;
  leaf.attr = 2;
  leaf.keyLength = keyLength;
  for (const std::string& k : keys) {
    leaf.keys.insert(leaf.keys.end(), k.begin(), k.end());
    leaf.recnos.push_back(1 + rng() % kRows);
    leaf.changed();
    if (!leaf.fits()) {
      leaf.keys.resize(leaf.keys.size() - keyLength);
      leaf.recnos.pop_back();
      break;
    }
  }
  uint8_t page[512];
  if (!leaf.encode(page)) {
    state.SkipWithError("the leaf does not fit");
    return;
  }
  const std::string name = "bench.cdx";
  for (auto _ : state) {
    CdxNode fresh;  // as a page read into the cache
    fresh.decode(page, keyLength, ' ', name);
    benchmark::DoNotOptimize(fresh.recnos.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * leaf.size());
  state.counters["entries"] = leaf.size();
}
BENCHMARK(BM_DecodeLeaf)->Arg(8)->Arg(11)->Arg(30)->Arg(64);

}  // namespace
