// Board canvas benchmarks on the large generated board (bench_boards.h kLarge): the layout, the
// whole drawing in edit mode and in Live, the scene delta after a one-device move, a drag preview,
// the gesture rules called on every pointer move, and the live looks after each snapshot. Each
// measures what the WebAssembly facade does for one call, JSON text out included.
//
// The page's budget per call (figures to read against, never asserted): a command round trip under
// 16 ms in all, a drag preview under 8 ms per move, under 4 ms of main-thread work per snapshot.
//
// TARVEL_BENCH_BOARD names a path: the large board is also written there as a project file, the
// fixture the browser benchmark opens (web/bench/canvas.bench.mjs). With --benchmark_filter=^$
// only the file is written.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_boards.h"
#include "canvas/board_scene.h"
#include "canvas/gesture_calls.h"
#include "canvas/layout.h"
#include "document/write_document.h"
#include "editing/session.h"
#include "engine/simulation.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace {

using tarvel::Document;
using tarvel::Json;
using tarvel::canvas::Layout;
using tarvel::canvas::SceneCache;
using tarvel::canvas::SceneOptions;
using tarvel::engine::Simulation;

using tarvel::bench::benchMessages;

std::shared_ptr<const Document> largeBoard() {
  static const std::shared_ptr<const Document> doc = tarvel::bench::boardDocument(tarvel::bench::kLarge);
  return doc;
}

SceneOptions editOptions() {
  SceneOptions o;
  o.messages = &benchMessages();
  return o;
}

// The large board's last device is an indicator near the end of the last rail, with free modules
// after it: moving it one module right and back is a real one-device move.
struct LastDevice {
  std::string id;
  std::string railId;
  double position = 0;
};

LastDevice lastDevice(const Document& doc) {
  const auto& rail = doc.panel.rails.back();
  const auto& device = rail.devices.back();
  return {device.id, rail.id, device.position};
}

Json moveArgs(const LastDevice& d, double shift) {
  return Json{{"deviceId", d.id}, {"railId", d.railId}, {"position", d.position + shift}};
}

// A session with the large board loaded, as the page holds one.
std::unique_ptr<tarvel::editing::Session> boardSession(const Document& doc) {
  auto session = std::make_unique<tarvel::editing::Session>(benchMessages());
  session->load(doc);
  return session;
}

void BM_Layout(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  for (auto _ : state) benchmark::DoNotOptimize(tarvel::canvas::layoutOf(*doc));
}

void BM_BuildSceneEdit(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  const Layout layout = tarvel::canvas::layoutOf(*doc);
  const SceneOptions options = editOptions();
  std::size_t groups = 0;
  for (auto _ : state) {
    auto scene = tarvel::canvas::buildScene(*doc, layout, options);
    groups = scene.groups.size();
    benchmark::DoNotOptimize(scene);
  }
  state.counters["groups"] = static_cast<double>(groups);
}

void BM_BuildSceneLive(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  auto sim = Simulation::create(doc).simulation;
  if (!sim) return state.SkipWithError("engine refused");
  sim->advance(1);
  const Layout layout = tarvel::canvas::layoutOf(*doc);
  SceneOptions options = editOptions();
  options.edit = false;
  options.live = &sim->snapshot();
  for (auto _ : state) benchmark::DoNotOptimize(tarvel::canvas::buildScene(*doc, layout, options));
}

// The first scene the page asks for: every group written as JSON text.
void BM_SceneFirst(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  const SceneOptions options = editOptions();
  std::size_t bytes = 0;
  for (auto _ : state) {
    SceneCache cache;
    const std::string text = tarvel::writeJson(cache.update(*doc, 1, 0, options));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// After a command moved one device: the scene since the version the page holds (the delta path).
void BM_SceneAfterMove(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  auto session = boardSession(*doc);
  const LastDevice last = lastDevice(*doc);
  auto moved = session->preview("MoveDevice", moveArgs(last, 1));
  if (!moved) return state.SkipWithError("the move was refused");
  const Document* docs[2] = {doc.get(), &*moved};
  const SceneOptions options = editOptions();
  SceneCache cache;
  cache.update(*doc, 1, 0, options);
  std::uint64_t version = 1;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = tarvel::writeJson(cache.update(*docs[version % 2], version + 1, version, options));
    ++version;
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// A drag preview: the command on a copy of the document, then the patch over the drawing held.
void BM_PreviewMoveDevice(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  auto session = boardSession(*doc);
  const LastDevice last = lastDevice(*doc);
  const SceneOptions options = editOptions();
  SceneCache cache;
  cache.update(*doc, 1, 0, options);
  int i = 0;
  for (auto _ : state) {
    auto next = session->preview("MoveDevice", moveArgs(last, 1 + (i++ % 2)));
    if (!next) return state.SkipWithError("the move was refused");
    benchmark::DoNotOptimize(tarvel::writeJson(cache.preview(*next, options)));
  }
}

// One pointer move of a device drag: the rule that places the ghost (the page draws the ghost
// itself, with no preview).
void BM_GestureDeviceDrag(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  const Layout layout = tarvel::canvas::layoutOf(*doc);
  const auto& rail = layout.rails.back();
  const LastDevice last = lastDevice(*doc);
  int i = 0;
  for (auto _ : state) {
    const Json args{{"deviceId", last.id}, {"grab", 0}, {"x", rail.x + (i++ % 36) * 18.0}, {"y", rail.y + 40}};
    benchmark::DoNotOptimize(tarvel::writeJson(
        tarvel::canvas::gestureCall(*doc, layout, tarvel::canvas::WireStyle::Orthogonal, "deviceDrag", args)));
  }
}

// One pointer move of a group move: the rule that makes the command, then its preview.
void BM_GroupMoveWithPreview(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  auto session = boardSession(*doc);
  const Layout layout = tarvel::canvas::layoutOf(*doc);
  const SceneOptions options = editOptions();
  SceneCache cache;
  cache.update(*doc, 1, 0, options);
  const Json items = Json::array({Json{{"id", "l1"}, {"kind", "line"}}, Json{{"id", "l2"}, {"kind", "line"}}});
  int i = 0;
  for (auto _ : state) {
    const double d = 20 + (i++ % 10) * 7;
    const Json answer = tarvel::canvas::gestureCall(*doc, layout, tarvel::canvas::WireStyle::Orthogonal, "groupMove",
                                                    Json{{"items", items}, {"dx", d}, {"dy", d}});
    const Json& command = answer["command"];
    if (!command.is_object()) return state.SkipWithError("no command");
    auto next = session->preview(command["name"].get<std::string>(), command["args"]);
    if (!next) return state.SkipWithError("the move was refused");
    benchmark::DoNotOptimize(tarvel::writeJson(cache.preview(*next, options)));
  }
}

// The live looks after a snapshot: the drawing of the snapshot and its delta from the last one.
// Arg 0: the same snapshot again (nothing changed); arg 1: a breaker switched between snapshots.
void BM_LiveLooks(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  auto on = Simulation::create(doc).simulation;
  auto off = Simulation::create(doc).simulation;
  if (!on || !off) return state.SkipWithError("engine refused");
  on->advance(1);
  off->dispatch({"device.toggle", "qf1", nullptr});
  off->advance(1);
  const tarvel::engine::Snapshot* snapshots[2] = {&on->snapshot(), state.range(0) ? &off->snapshot() : &on->snapshot()};
  SceneOptions options = editOptions();
  options.edit = false;
  SceneCache looks;
  options.live = snapshots[0];
  looks.update(*doc, 1, 0, options);
  std::uint64_t served = 1;
  std::size_t bytes = 0;
  for (auto _ : state) {
    options.live = snapshots[served % 2];
    const std::string text = tarvel::writeJson(looks.update(*doc, served + 1, served, options));
    ++served;
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(state.range(0) ? "a breaker switched" : "nothing switched");
}

// The whole worker step at speed 1: a 50 ms tick, the snapshot's text and the looks after it.
void BM_LiveStepWithLooks(benchmark::State& state) {
  auto doc = largeBoard();
  if (!doc) return state.SkipWithError("board refused");
  auto sim = Simulation::create(doc).simulation;
  if (!sim) return state.SkipWithError("engine refused");
  SceneOptions options = editOptions();
  options.edit = false;
  SceneCache looks;
  std::uint64_t served = 0;
  for (auto _ : state) {
    sim->advance(0.05);
    benchmark::DoNotOptimize(tarvel::engine::writeSnapshot(sim->snapshot()));
    options.live = &sim->snapshot();
    benchmark::DoNotOptimize(tarvel::writeJson(looks.update(*doc, served + 1, served, options)));
    ++served;
  }
}

BENCHMARK(BM_Layout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildSceneEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSceneLive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneAfterMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewMoveDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GestureDeviceDrag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupMoveWithPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveLooks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveStepWithLooks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv("TARVEL_BENCH_BOARD")) {
    if (auto doc = largeBoard()) std::ofstream(path, std::ios::binary) << tarvel::writeDocument(*doc);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
