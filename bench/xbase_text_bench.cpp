// Text with accented letters against the same text in plain ASCII, 1,000,000
// rows each: two tables alike but for the accents (one byte a letter either
// way in the code page), read by a query through the engine and by a scan of
// the table's own values. Each pair runs the two in turn and reports the
// median of each and their ratio; the goal is a ratio of at most 1.0.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "query/engine.h"
#include "xbase/table.h"
#include "xbase/workspace.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 1000000;

fs::path benchDir() {
  static const fs::path& dir = *new fs::path([] {
    auto d = fs::temp_directory_path() / ("xbase-text-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }());  // never destroyed: the clean-up at exit still needs it
  return dir;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(benchDir(), ec);
  }
} cleanup;

// Words of product names, in CP1252; the plain twin of each has the accents taken off.
const char* const kWords[] = {"Cami\xF3n", "Jam\xF3n", "Se\xF1" "al", "Pi\xF1" "a", "Caf\xE9", "Az\xFA" "car",
                              "L\xE1piz", "\xC1rbol", "Mel\xF3n", "Ba\xFA" "l", "Ca\xF1" "a", "Lim\xF3n"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

std::string plain(std::string s) {
  for (char& c : s) {
    switch (uint8_t(c)) {
      case 0xE1: c = 'a'; break;
      case 0xC1: c = 'A'; break;
      case 0xE9: c = 'e'; break;
      case 0xF3: c = 'o'; break;
      case 0xFA: c = 'u'; break;
      case 0xF1: c = 'n'; break;
      default: break;
    }
  }
  return s;
}

// NOMBRE C(30) and CANT N(8): three words and a number, written in bulk.
fs::path table(bool accented) {
  fs::path path = benchDir() / (accented ? "acentos.dbf" : "ascii.dbf");
  if (fs::exists(path)) return path;
  xbase::Table::create(path, {{"NOMBRE", 'C', 30}, {"CANT", 'N', 8}});
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char head[12];
  f.read(reinterpret_cast<char*>(head), sizeof head);
  size_t headerLength = head[8] | (head[9] << 8), recordLength = head[10] | (head[11] << 8);
  f.seekp(std::streamoff(headerLength));
  std::string rec(recordLength, ' ');
  for (int i = 0; i < kRows; ++i) {
    std::string name = std::string(kWords[i % kWordCount]) + " " + kWords[(i / kWordCount) % kWordCount] + " " +
                       kWords[(i / 7) % kWordCount] + " " + std::to_string(i % 1000);
    if (!accented) name = plain(name);
    std::fill(rec.begin(), rec.end(), ' ');
    std::memcpy(rec.data() + 1, name.data(), std::min<size_t>(name.size(), 30));
    std::string n = std::to_string(i % 500);
    std::memcpy(rec.data() + 31 + 8 - n.size(), n.data(), n.size());
    f.write(rec.data(), std::streamsize(recordLength));
  }
  f.put('\x1A');
  unsigned char count[4] = {uint8_t(kRows), uint8_t(kRows >> 8), uint8_t(kRows >> 16), uint8_t(kRows >> 24)};
  f.seekp(4);
  f.write(reinterpret_cast<char*>(count), 4);
  return path;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs read(ascii table) and read(accented table) in turn; reports both medians and their ratio.
template <class Read>
void pair(benchmark::State& state, Read read) {
  fs::path plainTable = table(false), accentedTable = table(true);
  std::vector<double> a, b;
  for (auto _ : state) {
    for (int which = 0; which < 2; ++which) {
      auto t0 = std::chrono::steady_clock::now();
      read(which ? accentedTable : plainTable);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      (which ? b : a).push_back(ms);
    }
  }
  state.counters["ascii_ms"] = median(a);
  state.counters["accented_ms"] = median(b);
  state.counters["ratio"] = median(a) > 0 ? median(b) / median(a) : 0;
}

// Every name through SQL: its length, and a LIKE that matches the same rows of both.
void BM_TextQueryPair(benchmark::State& state) {
  pair(state, [](const fs::path& path) {
    xbase::Workspace ws;
    ws.setDefaultFolder(path.parent_path().string());
    query::Engine engine(ws);
    auto c = engine.query("SELECT count(*) AS n, sum(length(nombre)) AS l FROM " + path.stem().string() +
                          " WHERE nombre LIKE '%9%'");
    benchmark::DoNotOptimize(c.rowCount());
  });
}
BENCHMARK(BM_TextQueryPair)->Unit(benchmark::kMillisecond)->Iterations(7);

// Every name as the table's own value.
void BM_TextGetPair(benchmark::State& state) {
  pair(state, [](const fs::path& path) {
    auto t = xbase::Table::open(path);
    int name = t->fieldIndex("NOMBRE");
    size_t len = 0;
    for (t->goTop(); !t->eof(); t->skip()) len += t->get(name).str().size();
    benchmark::DoNotOptimize(len);
  });
}
BENCHMARK(BM_TextGetPair)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
