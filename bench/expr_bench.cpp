// Evaluation of typical index key expressions over a row held in memory.
#include <benchmark/benchmark.h>

#include <array>

#include "xbase/expr.h"

namespace {

// The cheapest context a table can offer: a few fields found by their upper-case name.
class Row : public xbase::EvalContext {
 public:
  std::array<std::pair<std::string_view, xbase::Value>, 6> f{{
      {"NUMFAC", xbase::Value("A0000123")},
      {"CODIGO", xbase::Value("PRD-01    ")},
      {"COD", xbase::Value(5)},
      {"MOD", xbase::Value(95)},
      {"OPT", xbase::Value(1)},
      {"FECHA", xbase::Value(xbase::Date::fromYmd(2010, 5, 7))},
  }};
  bool field(std::string_view, std::string_view name, xbase::Value& out) const override {
    for (const auto& [n, v] : f)
      if (n == name) {
        out = v;
        return true;
      }
    return false;
  }
};

void evalKey(benchmark::State& state, const char* text) {
  xbase::Expression e = xbase::Expression::parse(text);
  Row row;
  xbase::Value out;
  int i = 0;
  for (auto _ : state) {
    row.f[2].second = xbase::Value(++i % 100);  // a row changes between evaluations
    e.eval(row, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(evalKey, concat, "numfac+codigo");
BENCHMARK_CAPTURE(evalKey, str3, "STR(cod,2)+STR(mod,2)+STR(opt,4)");
BENCHMARK_CAPTURE(evalKey, dtos, "DTOS(fecha)+numfac");
BENCHMARK_CAPTURE(evalKey, field, "numfac");

void parse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(xbase::Expression::parse("STR(cod,2)+STR(mod,2)+STR(opt,4)"));
}
BENCHMARK(parse);

}  // namespace
