// Energy-lab benchmark: a week on the large engine board with a two-hour outage every 8 hours,
// in wall time, with the ticks actually computed against the 6,048,000 of ticking through it.
#include <benchmark/benchmark.h>

#include "bench_boards.h"
#include "lab/lab_config.h"
#include "lab/lab_run.h"

namespace {

using namespace tarvel;

lab::LabConfig weekWithOutages(const Document& doc) {
  lab::LabConfig config = lab::defaultLabConfig(doc);
  config.durationS = lab::kWeekS;
  config.outage = lab::Outage{"grid", 8 * lab::kHourS, 2 * lab::kHourS, 6 * lab::kHourS};
  return config;
}

void BM_LabWeek(benchmark::State& state) {
  auto doc = bench::boardDocument(state.range(0) == 0 ? bench::kFlat : bench::kLarge);
  if (!doc) return state.SkipWithError("board refused");
  const lab::LabConfig config = weekWithOutages(*doc);
  std::uint64_t ticks = 0;
  std::size_t events = 0;
  for (auto _ : state) {
    const lab::LabRunResult result = lab::runLab(*doc, config);
    if (!result.ok) return state.SkipWithError(result.error.c_str());
    ticks = result.report.run.ticks;
    events = result.report.run.events.size();
  }
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["of_ticks"] = 6048000;
  state.counters["events"] = static_cast<double>(events);
  state.SetLabel(state.range(0) == 0 ? "flat" : "large");
}

BENCHMARK(BM_LabWeek)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
