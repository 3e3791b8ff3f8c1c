// Engine benchmarks: microseconds per tick on generated boards of three sizes, the cost of a
// snapshot, of building a Simulation, of a tick that re-switches a breaker, and of the design
// calculation and the design check.
// The boards are bench_boards.h's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_boards.h"
#include "engine/design_calculation.h"
#include "engine/simulation.h"
#include "engine/static_check.h"
#include "json/json.h"

namespace {

using tarvel::Json;
using tarvel::engine::Simulation;

using tarvel::bench::BoardSize;
using tarvel::bench::kFlat;
using tarvel::bench::kLarge;
using tarvel::bench::kSmall;

std::shared_ptr<const tarvel::Document> document(const BoardSize& size) { return tarvel::bench::boardDocument(size); }

const BoardSize& sizeOf(const benchmark::State& state) {
  switch (state.range(0)) {
    case 0: return kSmall;
    case 1: return kFlat;
  }
  return kLarge;
}

void label(benchmark::State& state) {
  static const char* names[] = {"small", "flat", "large"};
  state.SetLabel(names[state.range(0)]);
}

// 300 ticks and one snapshot: what one 50 ms timer step does at speed 600.
void BM_TimerStepAt600(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  auto sim = Simulation::create(doc).simulation;
  for (auto _ : state) sim->advance(30);
  state.counters["per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * 300,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  label(state);
}

// A tick whose loads differ from the last one (an appliance switched each tick): every load is
// routed again, on the same network.
void BM_TickWithChangingLoads(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  auto sim = Simulation::create(doc).simulation;
  bool on = false;
  for (auto _ : state) {
    sim->dispatch({"appliance.set", "load-1", on ? "on" : "off"});
    on = !on;
    sim->advance(0.1);
  }
  label(state);
}

// One tick after a breaker changed state: the topology, trees and supply paths are rebuilt.
void BM_TickAfterSwitching(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  auto sim = Simulation::create(doc).simulation;
  for (auto _ : state) {
    sim->dispatch({"device.toggle", "qf1", nullptr});
    sim->advance(0.1);
  }
  label(state);
}

void BM_Snapshot(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  auto sim = Simulation::create(doc).simulation;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = tarvel::engine::writeSnapshot(sim->snapshot());
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  label(state);
}

// One tick, its snapshot and the snapshot's text: what a command answered while paused costs.
void BM_OneTickWithSnapshot(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  auto sim = Simulation::create(doc).simulation;
  for (auto _ : state) {
    sim->advance(0.1);
    benchmark::DoNotOptimize(tarvel::engine::writeSnapshot(sim->snapshot()));
  }
  label(state);
}

void BM_Load(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  for (auto _ : state) benchmark::DoNotOptimize(Simulation::create(doc).simulation);
  label(state);
}

// The design calculation as `tarvel calc` and the editor's table make it: the board switched on
// built as a Simulation, then every circuit worked out. The goal on the large board (60 lines):
// under 5 ms.
void BM_DesignCalculation(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  for (auto _ : state) {
    auto sim = Simulation::create(tarvel::engine::withDevicesSwitchedOn(*doc)).simulation;
    benchmark::DoNotOptimize(tarvel::engine::calculateDesign(*sim));
  }
  label(state);
}

// The calculation alone, on a Simulation already built (what the design check adds to its
// switched-on pass).
void BM_DesignCalculationOnly(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  auto sim = Simulation::create(tarvel::engine::withDevicesSwitchedOn(*doc)).simulation;
  for (auto _ : state) benchmark::DoNotOptimize(tarvel::engine::calculateDesign(*sim));
  label(state);
}

// The editor's design check with the calculation's findings: it runs 250 ms after the last edit
// and must take a small part of that pause.
void BM_StaticDesignCheck(benchmark::State& state) {
  auto doc = document(sizeOf(state));
  if (!doc) return state.SkipWithError("board refused");
  for (auto _ : state) benchmark::DoNotOptimize(tarvel::engine::staticDesignCheck(doc));
  label(state);
}

BENCHMARK(BM_TimerStepAt600)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickWithChangingLoads)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickAfterSwitching)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Snapshot)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneTickWithSnapshot)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesignCalculation)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesignCalculationOnly)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticDesignCheck)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
