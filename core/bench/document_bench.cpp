// Reading and writing a project file close to the 5 MB limit: a large multi-board installation with
// thousands of devices, wires, points, appliances, a long scenario and a saved variant.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "catalog/device_kinds.h"
#include "document/json_dom.h"
#include "document/new_document.h"
#include "document/read_document.h"
#include "document/write_document.h"

namespace tarvel {
namespace {

// Builds one device whose optional parts depend on its running number n. With n = 10 it is "on"
// (10 % 7 is not 0), gets a label (n is even) and gets a sticker (n is a multiple of 5). With n =
// 14 it is "off" and labelled, with no sticker.
Device makeDevice(const std::string& id, DeviceSpec spec, double position, int n) {
  Device d;
  d.id = id;
  // The rating is truncated to an int, and a missing rating gives 0: a 16 A breaker gets
  // "breaker.16-catalog-entry".
  d.catalogRef = spec.kind + "." + std::to_string(static_cast<int>(spec.ratedA.value_or(0))) + "-catalog-entry";
  // spec is moved only after catalogRef has read its kind and rating; swapping these two lines
  // would read a moved-from spec.
  d.spec = std::move(spec);
  d.position = position;
  d.state = n % 7 == 0 ? "off" : "on";
  if (n % 2 == 0) d.label = "Circuit " + std::to_string(n) + ": kitchen and hall sockets";
  if (n % 5 == 0) {
    Sticker s;
    s.tag = "QF" + std::to_string(n);
    s.text = "Sockets\nkitchen";
    s.color = "blue";
    s.icons = std::vector<std::string>{"socket", "kettle"};
    d.sticker = s;
  }
  return d;
}

// Fills only kind, rating, poles and curve; every other field keeps its DeviceSpec default.
DeviceSpec breaker(double ratedA, const char* poles, const char* curve) {
  DeviceSpec s;
  s.kind = "breaker";
  s.ratedA = ratedA;
  s.poles = poles;
  s.curve = curve;
  return s;
}

// A board of `rails` rails of 24 modules with a typical mix of devices, wired, with circuits,
// points and loads; ids carry a tag so that documents can be nested as variants.
Document makeInstallation(int rails, int scenarioEvents) {
  Document d = newDocument("Residential complex, block B: main and floor boards");
  // newDocument's own rails are dropped, so the board holds only the generated ones.
  d.panel.rails.clear();
  int n = 0;
  for (int r = 0; r < rails; ++r) {
    Rail rail;
    rail.id = "r" + std::to_string(r + 1);
    rail.name = "Rail " + std::to_string(r + 1);
    rail.modules = 24;
    // Only every tenth rail carries a panelId: r = 0 gives "pn1" and r = 10 gives "pn2".
    if (r % 10 == 0) rail.panelId = "pn" + std::to_string(r / 10 + 1);
    double position = 0;
    // Places devices left to right, so each position is the sum of the widths placed before it on
    // this rail. n keeps counting across rails, so ids such as qf2 and qf14 stay unique in the
    // document.
    auto place = [&](DeviceSpec spec, const std::string& prefix) {
      ++n;
      const double width = moduleWidth(spec);
      rail.devices.push_back(makeDevice(prefix + std::to_string(n), std::move(spec), position, n));
      position += width;
    };
    DeviceSpec rcd;
    rcd.kind = "rcd";
    rcd.ratedA = 40;
    rcd.poles = "2P";
    rcd.residualMa = 30;
    place(rcd, "rcd");
    // The breakers alternate 10 A and 16 A (odd k gives 16) and take curve B only for k = 0, 3 and
    // 6. Each rail ends with 12 devices.
    for (int k = 0; k < 8; ++k) place(breaker(k % 2 ? 16 : 10, "1P", k % 3 ? "C" : "B"), "qf");
    DeviceSpec relay;
    relay.kind = "voltage_relay";
    relay.ratedA = 63;
    relay.uMinV = 170;
    relay.uMaxV = 260;
    relay.restoreDelayS = 30;
    place(relay, "kv");
    DeviceSpec block;
    block.kind = "terminal_block";
    block.ratedA = 32;
    block.conductors = std::vector<std::string>{"L1", "L2", "L3", "N", "PE"};
    block.crossSectionMm2 = 6;
    place(block, "xt");
    DeviceSpec timer;
    timer.kind = "time_relay";
    timer.ratedA = 16;
    timer.windows = std::vector<TimeWindow>{{79200, 25200, std::nullopt, Json()}, {43200, 46800, 1500, Json()}};
    place(timer, "kt");
    d.panel.rails.push_back(std::move(rail));
  }
  // With 220 rails this runs p = 0..22, giving "main" plus floor boards pn1 to pn22.
  for (int p = 0; p <= rails / 10; ++p) {
    Panel panel;
    panel.id = p == 0 ? "main" : "pn" + std::to_string(p);
    panel.name = p == 0 ? "Main board" : "Floor board " + std::to_string(p);
    panel.kind = p == 0 ? "main" : "sub";
    d.panels.push_back(std::move(panel));
  }
  // Wires: along every rail, device to device, with a bend.
  int w = 0;
  // Each neighbouring pair of devices on a rail gets two wires, from L.out and N.out into the next
  // device's L.in. With 12 devices there are 11 pairs and 22 wires per rail, so 220 rails give
  // 4840 wires; w numbers them across all rails.
  for (const auto& rail : d.panel.rails) {
    for (std::size_t i = 1; i < rail.devices.size(); ++i) {
      for (const char* terminal : {"L.out", "N.out"}) {
        Wire wire;
        wire.id = "w" + std::to_string(++w);
        wire.from = rail.devices[i - 1].id + ":" + terminal;
        wire.to = rail.devices[i].id + ":L.in";
        wire.crossSectionMm2 = 2.5;
        wire.color = terminal[0] == 'N' ? "blue" : "brown";
        // Both waypoints lie at the same height and shift 12.5 further right with each device
        // pair.
        wire.waypoints = std::vector<Point>{{12.5 * i, 95, Json()}, {12.5 * i + 9, 95, Json()}};
        d.wires.push_back(std::move(wire));
      }
    }
  }
  // Circuits with points and loads.
  const int lines = rails * 4;
  for (int l = 0; l < lines; ++l) {
    Line line;
    line.id = "l" + std::to_string(l + 1);
    line.name = "Circuit " + std::to_string(l + 1) + " (bedroom sockets)";
    // The third cable value cycles from 14.5 to 33.5 as l % 20 runs 0 to 19.
    line.cable = Cable{3, 2.5, 14.5 + l % 20, Json()};
    d.lines.push_back(std::move(line));
    // f = 0 makes outlet "outN" rated 16 A with a cycling fridge, and f = 1 makes light "ltN" with
    // a LED light. Each appliance takes its fixtureId from d.fixtures.back() right after the push.
    for (int f = 0; f < 2; ++f) {
      Fixture fixture;
      fixture.id = (f ? "lt" : "out") + std::to_string(l + 1);
      fixture.kind = f ? "light" : "outlet";
      fixture.lineId = "l" + std::to_string(l + 1);
      if (!f) fixture.ratedA = 16;
      fixture.position = Point{100.0 + l, 200.0 + f * 50, Json()};
      // Points are spread over room1 to room50, which are the 50 rooms created below.
      fixture.roomId = "room" + std::to_string(l % 50 + 1);
      d.fixtures.push_back(std::move(fixture));
      Appliance a;
      a.id = (f ? "led-light-" : "fridge-") + std::to_string(l + 1);
      a.catalogRef = f ? "appliance.led-light" : "appliance.fridge";
      a.fixtureId = d.fixtures.back().id;
      a.powerW = f ? 12 : 150;
      a.powerFactor = f ? 0.9 : 0.8;
      a.inrush = Inrush{f ? 1.0 : 5.0, f ? 0.0 : 300.0, Json()};
      a.state = "on";
      if (!f) {
        ApplianceProfile profile;
        profile.type = "cycle";
        profile.onS = 600;
        profile.offS = 1200;
        a.profile = profile;
      }
      d.appliances.push_back(std::move(a));
    }
  }
  for (int r = 0; r < 50; ++r) {
    Room room;
    room.id = "room" + std::to_string(r + 1);
    room.name = "Room " + std::to_string(r + 1);
    room.polygon = std::vector<Point>{{0, 0, Json()}, {400, 0, Json()}, {400, 300, Json()}, {0, 300, Json()}};
    d.rooms.push_back(std::move(room));
  }
  Scenario scenario;
  scenario.id = "sc1";
  scenario.name = "A week of outages";
  // Events come 60 s apart. Even e sets the grid voltage to 180 + e % 60; odd e switches a breaker
  // off, so e = 1 targets "qf3".
  for (int e = 0; e < scenarioEvents; ++e) {
    ScenarioEvent event;
    event.atS = 60.0 * e;
    event.type = e % 2 ? "device.set" : "source.voltage";
    event.target = e % 2 ? "qf" + std::to_string(e % 100 + 2) : "grid";
    event.value = e % 2 ? Json("off") : Json(180.0 + e % 60);
    scenario.events.push_back(std::move(event));
  }
  d.scenarios.push_back(std::move(scenario));
  return d;
}

// The variant holds a smaller installation (45 rails, 500 events) through a shared_ptr, so its
// whole document is written nested inside the main one.
Document makeLargeDocument() {
  Document d = makeInstallation(220, 5000);
  Variant v;
  v.id = "v1";
  v.name = "Before the extension";
  v.savedAt = "2025-03-01T10:00:00.000Z";
  v.document = std::make_shared<Document>(makeInstallation(45, 500));
  d.variants.push_back(std::move(v));
  return d;
}

// The same file is measured in the WebAssembly build (web/bench/document.bench.mjs): when
// TARVEL_BENCH_DOCUMENT names a path, the generated text is also written there.
const std::string& largeText() {
  // The static local is built once, on the first call, so generating and writing the text stays
  // outside every timed loop. Each benchmark calls largeText before its loop.
  static const std::string text = [] {
    std::string t = writeDocument(makeLargeDocument());
    if (const char* path = std::getenv("TARVEL_BENCH_DOCUMENT")) {
      // The temporary stream is flushed and closed at the end of the statement, and a failed write
      // goes unnoticed.
      std::ofstream(path, std::ios::binary) << t;
    }
    return t;
  }();
  return text;
}

void BM_ReadDocument(benchmark::State& state) {
  const std::string& text = largeText();
  for (auto _ : state) {
    ReadResult r = readDocument(std::string_view(text));
    // A failed read ends the run with the reader's own error instead of timing failures.
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    // Reading a field of the result keeps the parse from being optimised away.
    benchmark::DoNotOptimize(r.document.wires.size());
  }
  // Throughput counts the whole input text once per iteration; the MB counter reports its size in
  // millions of bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

void BM_WriteDocument(benchmark::State& state) {
  // The document to write is the one read back from the text, so writing starts from what
  // readDocument yields. The ok flag is not checked here.
  const Document d = readDocument(std::string_view(largeText())).document;
  for (auto _ : state) {
    std::string text = writeDocument(d);
    benchmark::DoNotOptimize(text.data());
  }
  // Bytes are counted from the input text, not from each newly written text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(largeText().size()));
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

// The parts of reading, for finding where the time goes.
void BM_ParseTextDom(benchmark::State& state) {
  const std::string& text = largeText();
  for (auto _ : state) {
    // Times only the DOM parse, without building a Document; compare it with BM_ReadDocument to
    // see how much of a read the parse takes.
    auto r = parseJsonDom(text);
    benchmark::DoNotOptimize(r.ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseTextDom)->Unit(benchmark::kMillisecond);

void BM_ParseTextGeneral(benchmark::State& state) {
  const std::string& text = largeText();
  for (auto _ : state) {
    // Times the other parser on the same text, for comparison with the DOM parse.
    auto r = parseJson(text);
    benchmark::DoNotOptimize(r.ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseTextGeneral)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvel
