// Long reports: the detailed pending printout (layouts/rpprodxentr.lay) over
// 500,000 order lines in 5,000 products, some 15,000 landscape pages, as a
// large installation gives it. Measured: the time to the first page, to
// every page in memory (the whole Document), and a PDF written as the pages
// are made; the heap each one holds at its peak (counter peak_MB).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "report/engine.h"
#include "report/output.h"

namespace {

using Clock = std::chrono::steady_clock;

QApplication& app() {
  static int argc = 1;
  static char name[] = "report_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication a(argc, argv);
  return a;
}

const report::Layout& layout() {
  static const report::Layout l =
      report::Layout::load(report::findLayout(std::filesystem::path(VORENTIA_LAYOUTS_DIR), "rpprodxentr"));
  return l;
}

report::MemorySource& lines() {
  static report::MemorySource* s = [] {
    auto* m = new report::MemorySource("curresu2", {"codigo", "desprod", "unimin", "fecha", "factura", "numcli", "nombre",
                                                    "direccion", "cantidad", "cantent", "cantpend", "unidad"});
    char code[16], inv[16];
    for (int i = 0; i < 500000; ++i) {
      std::snprintf(code, sizeof code, "P%06d", i / 100);
      std::snprintf(inv, sizeof inv, "F%07d", i * 7 % 9999991);
      m->add({code, "DESCRIPCION DEL PRODUCTO " + std::string(code), "UNIDAD", xbase::Date::fromYmd(2010, 1 + i % 12, 1 + i % 28),
              inv, double(1000 + i % 5000), "CLIENTE DE PRUEBA NUMERO " + std::to_string(i % 5000),
              "AV. PRINCIPAL, EDIFICIO " + std::to_string(i % 300) + ", LOCAL 4", double(i % 90 + 10),
              double(i % 10), double(i % 90), "CAJA"});
    }
    return m;
  }();
  return *s;
}

report::RunInput input() {
  report::RunInput in;
  in.header = {{"vt_fecha1", xbase::Date::fromYmd(2010, 1, 1)}, {"vt_fecha2", xbase::Date::fromYmd(2010, 12, 31)}};
  in.globals = {{"empresa_", "DISTRIBUIDORA LA ESPERANZA"}, {"usuario", "JPEREZ"}};
  return in;
}

// Heap in use, which the counters take the peak of.
struct Heap {
  size_t base = mallinfo2().uordblks, peak = 0;
  void sample() { peak = std::max(peak, size_t(mallinfo2().uordblks) - std::min(base, size_t(mallinfo2().uordblks))); }
  double mb() const { return peak / 1048576.0; }
};

void BM_FirstPage(benchmark::State& state) {
  report::MemorySource& src = lines();
  for (auto _ : state) {
    report::Job job(layout(), src, input());
    while (!job.pagesReady()) job.advance(Clock::now() + std::chrono::milliseconds(40));
    state.counters["pages"] = job.pageCount();
  }
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The preview opened on the report until its first page is painted on the
// screen, and how long the window went without answering meanwhile.
void BM_PreviewFirstPage(benchmark::State& state) {
  app();
  report::MemorySource& src = lines();
  for (auto _ : state) {
    report::Job job(layout(), src, input());
    const auto start = Clock::now();
    auto last = start;
    double shown = 0, longest = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const auto now = Clock::now();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      QWidget* w = QApplication::activeModalWidget();
      if (w && w->isVisible() && job.pagesReady()) {
        w->repaint();
        shown = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        w->close();
      }
    });
    poll.start(5);
    report::preview(job);
    state.counters["shown_ms"] = shown;
    state.counters["longest_stall_ms"] = longest;
  }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole report kept: what the preview holds once every page is made.
void BM_EveryPageKept(benchmark::State& state) {
  report::MemorySource& src = lines();
  Heap heap;
  for (auto _ : state) {
    report::Job job(layout(), src, input());
    while (!job.advance(Clock::now() + std::chrono::milliseconds(40))) heap.sample();
    heap.sample();
    state.counters["pages"] = double(job.pagesReady());
  }
  state.counters["peak_MB"] = heap.mb();
}
BENCHMARK(BM_EveryPageKept)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same as one Document of unpacked pages, as run() gives it (and as the
// preview held it before, with a picture of every page on top).
void BM_WholeDocument(benchmark::State& state) {
  report::MemorySource& src = lines();
  Heap heap;
  for (auto _ : state) {
    report::Document doc = report::run(layout(), src, input());
    heap.sample();
    state.counters["pages"] = double(doc.pages.size());
  }
  state.counters["peak_MB"] = heap.mb();
}
BENCHMARK(BM_WholeDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

// A PDF of the first pages, written as they are made; pages/s and the heap
// show what a whole one costs.
void BM_PdfStreamed(benchmark::State& state) {
  app();
  report::MemorySource& src = lines();
  QTemporaryDir dir;
  Heap heap;
  for (auto _ : state) {
    report::MemorySource part("curresu2", [&] {
      std::vector<std::string> c;
      for (size_t i = 0; i < src.columnCount(); ++i) c.push_back(src.columnName(i));
      return c;
    }());
    for (size_t r = 0; r < size_t(state.range(0)) * 32; ++r) {
      src.moveTo(r);
      std::vector<xbase::Value> row;
      for (size_t i = 0; i < src.columnCount(); ++i) row.push_back(src.value(i));
      part.add(std::move(row));
    }
    report::Job job(layout(), part, input());
    report::writePdf(job, dir.filePath("r.pdf"));
    heap.sample();
    state.counters["pages"] = job.pageCount();
  }
  state.counters["peak_MB"] = heap.mb();
}
BENCHMARK(BM_PdfStreamed)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
