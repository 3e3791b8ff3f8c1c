// Building the built-in templates from their scripts (no cache): milliseconds per template, every
// command through the command table. The goal: each under 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_boards.h"
#include "templates/template_builder.h"
#include "templates/template_registry.h"

namespace {

void buildOne(benchmark::State& state, std::string id) {
  const auto& messages = tarvel::bench::benchMessages();
  for (auto _ : state) {
    const tarvel::templates::TemplateBuild build = tarvel::templates::buildTemplate(id, messages);
    if (!build.ok) {
      state.SkipWithError(build.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(build.document);
  }
}

[[maybe_unused]] const bool registered = [] {
  for (const auto& record : tarvel::templates::templateRecords()) {
    benchmark::RegisterBenchmark(("TemplateBuild/" + record.id).c_str(), buildOne, record.id)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
