// The inspector on the large generated board (bench_boards.h kLarge): the model of one breaker, and a
// change of its rating through SetProperties followed by the new model, as a field's change in the
// editor runs them (the session's history snapshot included).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_boards.h"
#include "editing/session.h"
#include "i18n/messages.h"
#include "views/inspector_view.h"

namespace tarvel::bench {
namespace {

// A breaker of the large board with a rating the table offers.
std::string benchBreaker(const Document& d) {
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) {
      if (dev.spec.kind == "breaker" && dev.spec.ratedA && *dev.spec.ratedA == 16 && !dev.spec.motor) return dev.id;
    }
  }
  return d.panel.rails.front().devices.front().id;
}

void BM_DeviceInspector(benchmark::State& state) {
  editing::Session session(benchMessages());
  session.load(*boardDocument(kLarge));
  const Document& d = session.store().document();
  const Json selection = Json::array({Json{{"id", benchBreaker(d)}, {"kind", "device"}}});
  for (auto _ : state) {
    Json model = views::inspectorModel(session.store().document(), session.context(), session.catalog(), selection,
                                       Json(), benchMessages());
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_DeviceInspector)->Unit(benchmark::kMillisecond);

void BM_SetPropertiesAndNewModel(benchmark::State& state) {
  editing::Session session(benchMessages());
  session.load(*boardDocument(kLarge));
  const std::string id = benchBreaker(session.store().document());
  const Json selection = Json::array({Json{{"id", id}, {"kind", "device"}}});
  bool twenty = true;
  for (auto _ : state) {
    const Json result = session.apply(
        "SetProperties", Json{{"kind", "device"}, {"id", id}, {"patch", {{"spec.ratedA", twenty ? 20 : 16}}}});
    twenty = !twenty;
    Json model = views::inspectorModel(session.store().document(), session.context(), session.catalog(), selection,
                                       Json(), benchMessages());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_SetPropertiesAndNewModel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvel::bench

BENCHMARK_MAIN();
