// The floor view's Live values from hand-made snapshots: voltage on a point's L net, lit, dark and
// dead lights, drawing sockets, the engine's switch positions, circuit loads against the breaker.
#include <gtest/gtest.h>

#include <memory>

#include "editing/tests/editing_fixtures.h"
#include "plan/floor_live.h"

namespace tarvel::plan {
namespace {

using editing::testing::board;
using editing::testing::breakerSpec;

// A 16 A breaker feeding the lighting circuit l1 (light lt1 with bulb b1, switch sw1) and the
// socket circuit l2 (socket out1 with kettle k1) on a 10 A breaker.
Document flatLive() {
  Document d = board()
                   .rail("r1")
                   .device("qf1", breakerSpec(16), 0)
                   .device("qf2", breakerSpec(10), 1)
                   .line("l1")
                   .line("l2")
                   .fixture("lt1", "light", "l1")
                   .fixture("sw1", "switch", "l1")
                   .fixture("out1", "outlet", "l2")
                   .appliance("b1", "lt1")
                   .appliance("k1", "out1")
                   .wire("w1", "l1:L.start", "qf1:L.out")
                   .wire("w2", "l2:L.start", "qf2:L.out")
                   .doc();
  for (auto& f : d.fixtures) {
    f.position = Point{100, 100, Json()};
    f.roomId = "room1";
  }
  return d;
}

struct Live {
  bool lightNet;    // lt1:L has a source
  double bulbW;     // the bulb's power (running and powered when > 0)
  double kettleW;
  double l2CurrentA;
};

engine::Snapshot snapshotOf(const Live& live) {
  engine::Snapshot s;
  auto terminals = std::make_shared<engine::Entries<std::string>>();
  terminals->push_back({"lt1:L", "n1"});
  terminals->push_back({"out1:L", "n2"});
  s.terminals = terminals;
  auto nets = std::make_shared<engine::Entries<engine::NetSnapshot>>();
  engine::NetSnapshot n1, n2;
  if (live.lightNet) n1.energizedBy = {"grid"};
  n2.energizedBy = {"grid"};
  nets->push_back({"n1", n1});
  nets->push_back({"n2", n2});
  s.nets = nets;
  engine::ApplianceSnapshot bulb, kettle;
  bulb.on = bulb.running = bulb.powered = live.bulbW > 0;
  bulb.powerW = live.bulbW;
  kettle.on = kettle.running = kettle.powered = live.kettleW > 0;
  kettle.powerW = live.kettleW;
  s.appliances = {{"b1", bulb}, {"k1", kettle}};
  engine::LineSnapshot l2;
  l2.currentA = live.l2CurrentA;
  l2.powerW = live.l2CurrentA * 230;
  s.lines = {{"l1", engine::LineSnapshot{}}, {"l2", l2}};
  s.switches = {{"sw1", !live.lightNet}};
  return s;
}

TEST(FloorLive, LightsAndSockets) {
  const Document d = flatLive();
  struct Case {
    Live live;
    bool lit, dark, dead, drawing;
  };
  const Case cases[] = {
      {{false, 0, 0, 0}, false, false, true, false},    // switch off: no voltage
      {{true, 60, 0, 0}, true, false, false, false},    // on with a burning bulb
      {{true, 0, 2000, 8.7}, false, true, false, true}, // voltage, bulb off; the kettle boils
  };
  for (const auto& c : cases) {
    const Json v = floorLive(d, snapshotOf(c.live), &editing::testing::englishMessages());
    EXPECT_EQ(v["points"]["lt1"]["lit"], c.lit);
    EXPECT_EQ(v["points"]["lt1"]["dark"], c.dark);
    EXPECT_EQ(v["points"]["lt1"]["dead"], c.dead);
    EXPECT_EQ(v["points"]["out1"]["drawing"], c.drawing);
    EXPECT_EQ(v["litRooms"].size(), c.lit ? 1u : 0u);
    EXPECT_EQ(v["points"]["lt1"]["note"], c.lit ? "on" : c.dead ? "no voltage (light switch or circuit breaker off)" : "voltage present, bulb switched off: click it");
    // The switch shows the engine's position, not the stored one.
    EXPECT_EQ(v["points"]["sw1"]["on"], !c.live.lightNet);
  }
}

TEST(FloorLive, CircuitLoadAgainstItsBreaker) {
  const Document d = flatLive();
  struct Case {
    double currentA;
    Json load;
    const char* text;
  };
  const Case cases[] = {
      {0, Json(), nullptr},
      {7.9, Json(), "7.9 A · 1.8 kW"},
      {8.1, "high", "8.1 A · 1.9 kW"},  // above 0.8 × 10 A
      {10.1, "over", "Overload"},
  };
  for (const auto& c : cases) {
    const Json v = floorLive(d, snapshotOf({true, 0, 0, c.currentA}), &editing::testing::englishMessages());
    EXPECT_EQ(v["lines"]["l2"]["load"], c.load) << c.currentA;
    EXPECT_EQ(v["lines"]["l2"]["text"], c.text ? Json(c.text) : Json()) << c.currentA;
  }
}

}  // namespace
}  // namespace tarvel::plan
