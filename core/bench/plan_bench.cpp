// Cable routes on a generated three-storey house: 30 rooms (ten 4 × 4 m rooms per storey in two rows
// of five, a door to each neighbour), 60 circuits with 300 points spread over the storeys, the main
// board on the ground floor. One iteration works out every circuit's route and length, as the floor
// plan's legend does after each change.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "engine/snapshot.h"
#include "plan/floor_live.h"
#include "plan/geometry.h"
#include "plan/plane.h"
#include "plan/routes.h"

namespace tarvel::bench {
namespace {

Document house() {
  Document d;
  d.meta.name = "House";
  Plan plan;
  plan.floors = std::vector<Floor>{{"f1", "Ground", Json()}, {"f2", "First", Json()}, {"f3", "Attic", Json()}};
  plan.boards = Keyed<PlanBoard>{{"main", PlanBoard{2, 200, std::nullopt}}};
  d.plan = plan;
  int roomNumber = 0;
  for (const auto& floor : *plan.floors) {
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 5; ++col) {
        Room r;
        r.id = "room" + std::to_string(++roomNumber);
        r.name = r.id;
        r.floor = floor.id;
        const double x = col * 400.0, y = row * 400.0;
        r.polygon = plan::rectanglePolygon(plan::planPoint(x, y), plan::planPoint(x + 400, y + 400));
        std::vector<Opening> doors;
        if (col < 4) doors.push_back({"door" + std::to_string(roomNumber) + "e", std::string("door"), plan::planPoint(x + 400, y + 200), 80.0, Json()});
        if (row == 0) doors.push_back({"door" + std::to_string(roomNumber) + "s", std::string("door"), plan::planPoint(x + 200, y + 400), 80.0, Json()});
        r.openings = std::move(doors);
        d.rooms.push_back(std::move(r));
      }
    }
  }
  const char* kinds[] = {"outlet", "outlet", "light", "switch", "outlet"};
  int point = 0;
  for (int l = 1; l <= 60; ++l) {
    Line line;
    line.id = "l" + std::to_string(l);
    line.name = "Circuit " + std::to_string(l);
    line.cable = Cable{3, 2.5, 15, Json()};
    d.lines.push_back(line);
    // Five points of a circuit in neighbouring rooms of one storey, now and then one upstairs.
    for (int k = 0; k < 5; ++k, ++point) {
      Fixture f;
      f.id = "p" + std::to_string(point);
      f.kind = kinds[k];
      f.lineId = line.id;
      const int storey = (l + (k == 4 ? 1 : 0)) % 3;
      const int room = (l * 3 + k) % 10;
      const double x = (room % 5) * 400.0, y = (room / 5) * 400.0;
      f.position = f.kind == "light" ? plan::planPoint(x + 200, y + 200) : plan::planPoint(x + 2, y + 50 + 60 * k);
      f.floor = (*plan.floors)[storey].id;
      f.roomId = "room" + std::to_string(storey * 10 + room + 1);
      d.fixtures.push_back(std::move(f));
    }
  }
  return d;
}

void BM_AllRoutesOfAThreeStoreyHouse(benchmark::State& state) {
  const Document d = house();
  double metres = 0;
  for (auto _ : state) {
    plan::RoutePlanner planner(d);
    metres = 0;
    for (const auto& line : d.lines) {
      if (const auto route = planner.route(line.id)) metres += plan::routeLength(d, *route);
    }
    benchmark::DoNotOptimize(metres);
  }
  state.counters["metres"] = metres;
}
BENCHMARK(BM_AllRoutesOfAThreeStoreyHouse)->Unit(benchmark::kMillisecond);

// The same one circuit at a time, each building its own room graphs (what a caller without a
// shared planner pays).
void BM_EachLineLengthOnItsOwn(benchmark::State& state) {
  const Document d = house();
  for (auto _ : state) {
    double metres = 0;
    for (const auto& line : d.lines) metres += plan::lineLength(d, line.id).value_or(0);
    benchmark::DoNotOptimize(metres);
  }
}
BENCHMARK(BM_EachLineLengthOnItsOwn)->Unit(benchmark::kMillisecond);

// The floor view's live values of one snapshot of the house (every point's L net energised, a lamp
// or a load on each point, every circuit carrying current): what the engine worker adds to each
// snapshot's panel answer.
void BM_FloorLiveValues(benchmark::State& state) {
  Document d = house();
  engine::Snapshot s;
  auto terminals = std::make_shared<engine::Entries<std::string>>();
  auto nets = std::make_shared<engine::Entries<engine::NetSnapshot>>();
  for (const auto& f : d.fixtures) {
    terminals->push_back({f.id + ":L", "n" + f.id});
    engine::NetSnapshot net;
    net.energizedBy = {"grid"};
    nets->push_back({"n" + f.id, net});
    Appliance a;
    a.id = "a" + f.id;
    a.fixtureId = f.id;
    d.appliances.push_back(a);
    engine::ApplianceSnapshot live;
    live.on = live.powered = live.running = true;
    live.powerW = 60;
    s.appliances.push_back({a.id, live});
    if (f.kind == "switch") s.switches.push_back({f.id, true});
  }
  for (const auto& l : d.lines) s.lines.push_back({l.id, engine::LineSnapshot{4.2, 1.1, 966, false, false}});
  s.terminals = terminals;
  s.nets = nets;
  for (auto _ : state) benchmark::DoNotOptimize(plan::floorLive(d, s, nullptr));
}
BENCHMARK(BM_FloorLiveValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvel::bench

BENCHMARK_MAIN();
