// Building commands by name from JSON arguments: what each argument means, what is a mistake.
#include <gtest/gtest.h>

#include <set>

#include "document/document_queries.h"
#include "editing/command_table.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::englishTexts;
using testing::widthSpec;

// Tests that the command table turns a command name and JSON arguments into a command, checks it
// against a document and applies it. A shared context supplies English texts and the built-in
// catalogue lookup. `run` chains build, validate and apply, and reduces the outcome to a refusal
// reason, which is empty on success. One test lists wrong names and arguments with the exact
// reason each must produce. Two tests pin down how PlaceDevice chooses a rail and position, and
// how a whole item and the default blank behave. The last test applies one valid case of each
// command, and every entry of `commandTable()` must be among them.
CommandContext context() {
  CommandContext c;
  // The English texts set the wording of every refusal, so the expected reason strings in the
  // tests below only match with these texts.
  c.texts = englishTexts();
  // The built-in catalogue resolves slugs such as "breaker.c16.1p" and block ids such as
  // "rcd-group-4". An unknown slug or block id gives "Not in the catalogue: …" instead of an
  // argument error.
  c.findItem = builtinCatalogLookup();
  return c;
}

// Only the value of the parse result is kept. Every argument text in the cases is well-formed
// JSON, even "[1]", so any refusal comes from the command table, not from the parser.
Json args(const char* text) { return parseJson(text).value; }

// Builds, validates and applies; the refusal's reason, or "" with the result in `out`.
std::string run(const char* name, const char* json, const Document& d, Document* out = nullptr) {
  // An unknown name or a bad argument is refused here, before `validate`. Such cases never touch
  // the document beyond what building reads from it.
  const BuiltCommand built = buildCommand(name, args(json), d, context());
  if (!built.ok()) return built.error.reason;
  // The built command is validated against the same document it is then applied to. Refusals such
  // as "No room" or "Device not found" come from this step, not from building.
  const CommandResult r = built.command->validate(d);
  if (!r.ok) return r.reason;
  // Apply runs only when the caller wants the result. `out` may point at `d` itself, as in
  // `run(..., next, &next)`: `apply` finishes building the new document before the assignment
  // overwrites the old one.
  if (out) *out = built.command->apply(d);
  return "";
}

// Each row must be refused with exactly its reason. An argument path names the faulty field, with
// nesting joined by dots and array indices written as numbers, e.g. "changes.0.group" or
// "move.devices.qf1.position".
TEST(CommandTable, MistakesInNamesAndArguments) {
  // Every row here is refused, so this document is only read, never replaced.
  const Document d = board().rail("r1").doc();
  struct Case {
    const char* name;
    const char* args;
    // The full expected message, compared for exact equality, including the typographic quotes
    // around the argument path.
    const char* reason;
  } cases[] = {
      {"Explode", "{}", "Unknown command: Explode"},
      {"RemoveDevice", "{}", "Invalid argument “deviceId” of RemoveDevice"},
      {"RemoveDevice", R"({"deviceId": 7})", "Invalid argument “deviceId” of RemoveDevice"},
      {"RemoveDevice", R"({"deviceId": "qf1", "railid": "r1"})", "Invalid argument “railid” of RemoveDevice"},
      {"RemoveDevice", "[1]", "Invalid argument “args” of RemoveDevice"},
      {"MoveDevice", R"({"deviceId": "qf1", "railId": "r1", "position": "2"})",
       "Invalid argument “position” of MoveDevice"},
      {"UpdateRail", R"({"railId": "r1", "patch": {"title": "x"}})", "Invalid argument “patch.title” of UpdateRail"},
      {"MoveGroup", R"({"move": {"devices": {"qf1": {"railId": "r1"}}}})",
       "Invalid argument “move.devices.qf1.position” of MoveGroup"},
      {"MoveGroup", R"({"move": {"lines": {"l1": {"x": 1}}}})", "Invalid argument “move.lines.l1.y” of MoveGroup"},
      {"AddPanel", R"({"kind": "cabinet"})", "Invalid argument “kind” of AddPanel"},
      {"PlaceDevice", R"({"slug": "breaker.x99", "railId": "r1"})", "Not in the catalogue: breaker.x99"},
      {"PlaceDevice", R"({"railId": "r1"})", "Invalid argument “slug” of PlaceDevice"},
      // A device given whole must be one a saved project can be read back with.
      {"PlaceDevice", R"({"item": {"slug": "x", "kind": "breaker", "spec": {"kind": "breaker"}}, "railId": "r1"})",
       "Invalid argument “item” of PlaceDevice"},
      {"PlaceDevice", R"({"item": {"slug": "x", "kind": "breaker"}, "railId": "r1", "position": 0})",
       "Invalid argument “item” of PlaceDevice"},
      {"ReconnectWire", R"({"wireId": "w1", "end": "middle", "terminal": "grid:N"})",
       "Invalid argument “end” of ReconnectWire"},
      {"SetSourcePhases", R"({"sourceId": "grid", "phases": 2})", "Invalid argument “phases” of SetSourcePhases"},
      {"ConnectWire", R"({"from": "grid:N", "to": "nbus:N.1", "options": {"sides": {"from": "left"}}})",
       "Invalid argument “options.sides.from” of ConnectWire"},
      {"AddLine", R"({"cable": {"cores": 7}})", "Invalid argument “cable.cores” of AddLine"},
      {"PlaceBlock", R"({"block": {"parts": ["breaker.b16.1p"], "comb": [3]}})", "Invalid argument “block” of PlaceBlock"},
      {"PlaceBlock", R"({"blockId": "intro-9f"})", "Not in the catalogue: intro-9f"},
      {"SetApplianceLook", R"({"applianceId": "a", "look": {"icon": "an-icon-name-much-longer-than-thirty-two"}})",
       "Invalid argument “look.icon” of SetApplianceLook"},
      {"SetStartStates", R"({})", "Invalid argument “states” of SetStartStates"},
      {"SetStartStates", R"({"states": {"lights": {}}})", "Invalid argument “states.lights” of SetStartStates"},
      {"SetStartStates", R"({"states": {"devices": {"qf1": ""}}})", "Invalid argument “states.devices.qf1” of SetStartStates"},
      {"SetStartStates", R"({"states": {"appliances": {"k1": true}}})",
       "Invalid argument “states.appliances.k1” of SetStartStates"},
      {"SetStartStates", R"({"states": {"switches": {"sw1": "dim"}}})",
       "Invalid argument “states.switches.sw1” of SetStartStates"},
      {"SetDeviceFeed", R"({"deviceId": "qf1", "feed": "left"})", "Invalid argument “feed” of SetDeviceFeed"},
      {"SetPhaseOrder", R"({"deviceId": "qf1", "order": ["L1", 2, "L3"]})", "Invalid argument “order” of SetPhaseOrder"},
      {"SetStickers", R"({"deviceIds": "qf1", "sticker": null})", "Invalid argument “deviceIds” of SetStickers"},
      {"SetStickers", R"({"deviceIds": ["qf1"], "sticker": {"size": 3}})", "Invalid argument “sticker.size” of SetStickers"},
      {"SetStickersAndGroups", R"({"changes": [{"deviceId": "qf1", "group": 5}]})",
       "Invalid argument “changes.0.group” of SetStickersAndGroups"},
      {"SetSpecPrice", R"({"key": "", "price": 1})", "Invalid argument “key” of SetSpecPrice"},
      {"SetEnergyPrices", R"({"prices": {"netMetering": "yes"}})", "Invalid argument “prices.netMetering” of SetEnergyPrices"},
      {"SaveVariant", R"({"name": "A", "savedAt": "yesterday"})", "Invalid argument “savedAt” of SaveVariant"},
      // Events a saved project would refuse: clouds beyond 100 %, a negative time.
      {"SaveScenario", R"({"name": "A", "events": [{"atS": 0, "type": "solar.clouds", "target": "pv1", "value": 150}]})",
       "Invalid argument “events” of SaveScenario"},
      {"SaveScenario", R"({"name": "A", "events": [{"atS": -1, "type": "device.set", "target": "qf1"}]})",
       "Invalid argument “events” of SaveScenario"},
      {"SaveScenario", R"({"name": "A", "events": [{"type": "device.set"}]})", "Invalid argument “events” of SaveScenario"},
      {"Paste", R"({})", "Invalid argument “entry” of Paste"},
      {"Paste", R"({"entry": {"kind": "rail"}})", "Invalid argument “entry.kind” of Paste"},
      {"Paste", R"({"entry": {"kind": "device", "device": {"id": "qf1"}}})", "Invalid argument “entry.device” of Paste"},
      {"Paste", R"({"entry": {"kind": "fixture"}, "target": {"id": "x", "kind": "cupboard"}})",
       "Invalid argument “target.kind” of Paste"},
      {"Paste", R"({"entry": {"kind": "fixture", "fixture": {}}})", "Plan points are pasted on the floor plan (key 4)."},
      {"RemoveSelection", R"({"items": [{"id": "qf1"}]})", "Invalid argument “items.0.kind” of RemoveSelection"},
      {"RemoveSelection", R"({"items": []})", "Nothing selected"},
      {"RemoveSelection", R"({"items": [{"id": "qf9", "kind": "device"}, {"id": "w9", "kind": "wire"}]})",
       "Device not found"},
  };
  // No output document is passed, so nothing is applied. The name and arguments are streamed so a
  // failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(run(c.name, c.args, d), c.reason) << c.name << " " << c.args;
}

// Without a position, PlaceDevice searches for the first module where the new device fits. Without
// a rail as well, it searches rail by rail.
TEST(CommandTable, PlaceDeviceWithoutPositionTakesTheFirstFreePlace) {
  // r1 has 4 modules fully taken by the 4-wide x1, so it has no room. r2 has 6 modules with the
  // 2-wide x2 on modules 0–1, so its first free module is 2.
  const Document d = board().rail("r1", 4).device("x1", widthSpec(4), 0).rail("r2", 6).device("x2", widthSpec(2), 0).doc();
  Document next;
  // With neither rail nor position given, r1 is skipped for lack of room and the breaker lands in
  // r2. It gets the id qf1.
  ASSERT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p"})", d, &next), "");
  EXPECT_EQ(testing::deviceIds(next, "r2"), (std::vector<std::string>{"x2", "qf1"}));
  // The new breaker starts right after x2, at 2 = 0 + width 2.
  EXPECT_EQ(testing::devicePositions(next, "r2"), (std::vector<double>{0, 2}));
  // With the rail named and no position, the same search runs on r2 alone and finds the same
  // module 2. `next` is overwritten because `d` is unchanged by the first run.
  ASSERT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r2"})", d, &next), "");
  EXPECT_EQ(testing::devicePositions(next, "r2"), (std::vector<double>{0, 2}));
  // Naming the full rail r1 does not move the search to another rail; it is refused.
  EXPECT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r1"})", d),
            "No room: the device overlaps another or goes past the end of the rail");
  // A position without a rail is on the first rail, even when another rail has room there.
  EXPECT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p", "position": 3})", d),
            "No room: the device overlaps another or goes past the end of the rail");
  // When no rail has room anywhere, the search fails with the same refusal as a named full rail.
  const Document full = board().rail("r1", 4).device("x1", widthSpec(4), 0).doc();
  EXPECT_EQ(run("PlaceDevice", R"({"slug": "breaker.c16.1p"})", full),
            "No room: the device overlaps another or goes past the end of the rail");
}

// A device may be given whole, with its own slug, kind and spec, instead of by catalogue slug.
// FillBlanks without a slug then uses a default blank.
TEST(CommandTable, ItemsGivenWholeAndTheDefaultBlank) {
  // An empty 4-module rail, so the RCD at module 1 leaves free space on both sides of it.
  const Document d = board().rail("r1", 4).doc();
  Document next;
  // Unlike the refused items in the mistakes test, this spec is complete: its kind matches the
  // item kind and it carries the RCD ratings.
  ASSERT_EQ(run("PlaceDevice",
                R"({"item": {"slug": "rcd.40a.30ma", "name": "RCD", "kind": "rcd",
                             "spec": {"kind": "rcd", "ratedA": 40, "residualMa": 30}}, "railId": "r1", "position": 1})",
                d, &next),
            "");
  // The explicit position is kept as given; no search for a free place takes place.
  EXPECT_EQ(findDevice(next, "rcd1")->device->position, 1);
  // `next` is both input and output, which `run` allows because `apply` completes before the
  // assignment.
  ASSERT_EQ(run("FillBlanks", R"({"railId": "r1"})", next, &next), "");
  // The gap before rcd1 and the free space after it each end up with a blank, and device ids
  // follow rail order.
  EXPECT_EQ(testing::deviceIds(next, "r1"), (std::vector<std::string>{"zg1", "rcd1", "zg2"}));
}

// Each row must build, validate and change the document. The coverage set then checks that no
// entry of the command table lacks a row.
TEST(CommandTable, EveryCommandBuildsFromItsArguments) {
  // Built so every row has a valid target. qf1 and qf2 are 1-wide on r1. The 3-pole qf3 allows a
  // three-phase SetPhaseOrder. The 12-module r2 in pn1 takes the MoveDevice. Two outlets on l1
  // give the kettle somewhere to move, and w1 can be updated, routed, reconnected or removed.
  Document d = board()
                   .panel("pn1", "Garage")
                   .rail("r1")
                   .device("qf1", widthSpec(1), 0)
                   .device("qf2", widthSpec(1), 1)
                   .rail("r3")
                   .device("qf3", testing::breakerSpec(16, "3P"), 0)
                   .rail("r2", 12, "pn1")
                   .line("l1")
                   .fixture("out1", "outlet", "l1")
                   .fixture("out2", "outlet", "l1")
                   .appliance("kettle-1", "out1")
                   .wire("w1", "grid:N", "nbus:N.1")
                   .doc();
  // Added by hand with type "inverter", so SetInverterParallel has an inverter source, "inv1", to
  // act on.
  Source inverter;
  inverter.id = "inv1";
  inverter.type = "inverter";
  inverter.catalogRef = "inverter.test";
  inverter.spec = SourceSpec{};
  d.sources.push_back(inverter);
  // Positions are given to these entries so that the Reset*Position rows, which name l1, grid and
  // pn1, have something to clear. Otherwise the document would stay equal and `EXPECT_NE` would
  // fail.
  d.lines[0].position = Point{1, 1, Json()};
  d.sources[0].position = Point{1, 1, Json()};
  d.panels[1].position = Point{1, 1, Json()};
  // The floor plan: a room with a door on two storeys, a socket in it, the main board on the plan.
  d.rooms.push_back(Room{"room1", std::string("Hall"),
                         std::vector<Point>{{0, 0, Json()}, {400, 0, Json()}, {400, 300, Json()}, {0, 300, Json()}}, {}, {},
                         std::vector<Opening>{{std::string("door1"), std::string("door"), Point{200, 0, Json()}, 80.0, Json()}},
                         Json()});
  // (2, 100) lies inside room1's polygon, which spans 0–400 by 0–300, so the socket is placed in
  // that room on the plan.
  d.fixtures[0].position = Point{2, 100, Json()};
  d.fixtures[0].roomId = "room1";
  // The main board is placed on the plan at (10, 10), which gives PlaceBoardOnPlan with a null
  // position something to remove. The two floors let RemoveFloor drop f1 while f2 is renamed and
  // used elsewhere.
  d.plan = Plan{Keyed<PlanBoard>{{"main", PlanBoard{10, 10, std::nullopt}}},
                std::vector<Floor>{{"f1", "Ground", Json()}, {"f2", "Upstairs", Json()}}, std::nullopt};
  // No expected reason here: each row must return "" from `run` and produce a document different
  // from `d`.
  struct Case {
    const char* name;
    const char* args;
  } cases[] = {
      {"PlaceDevice", R"({"slug": "breaker.c16.1p", "railId": "r1", "position": 3})"},
      {"FillBlanks", R"({"slug": "blank.1m", "railId": "r1"})"},
      {"RemoveDevice", R"({"deviceId": "qf1"})"},
      {"MoveDevice", R"({"deviceId": "qf1", "railId": "r2", "position": 0})"},
      {"MoveGroup", R"({"move": {"devices": {"qf1": {"railId": "r1", "position": 4}}, "buses": {"nbus": {"x": 1, "y": 2}},
                                 "lines": {"l1": {"x": 1, "y": 2}}, "sources": {"grid": {"x": 1, "y": 2}},
                                 "panels": {"pn1": {"x": 1, "y": 2}}}})"},
      {"ResetPanelPosition", R"({"panelId": "pn1"})"},
      {"ResetLinePosition", R"({"lineId": "l1"})"},
      {"ResetSourcePosition", R"({"sourceId": "grid"})"},
      {"AddRail", R"({})"},
      {"AddRail", R"({"modules": 24, "panelId": "pn1"})"},
      {"UpdateRail", R"({"railId": "r1", "patch": {"name": "Lights", "modules": 24, "schemeGap": 10}})"},
      {"ClearRail", R"({"railId": "r1"})"},
      {"RemoveRail", R"({"railId": "r1"})"},
      {"SetRailStickers", R"({"railId": "r1", "look": {"heightMm": 20, "font": "mono", "textScale": 1, "iconScale": 1}})"},
      {"AddPanel", R"({"kind": "facade", "name": "Street", "modules": 8})"},
      {"RenamePanel", R"({"panelId": "pn1", "patch": {"name": "Shed"}})"},
      {"RemovePanel", R"({"panelId": "pn1"})"},
      {"ConnectWire", R"({"from": "grid:L", "to": "qf1:L.in", "options": {"crossSectionMm2": 4, "color": "black",
                                                                         "sides": {"to": "top"}}})"},
      {"UpdateWires", R"({"wireIds": ["w1"], "patch": {"crossSectionMm2": 4, "color": "grey"}})"},
      {"UpdateWires", R"({"wireIds": "w1", "patch": {"color": "grey"}})"},
      {"RemoveWire", R"({"wireId": "w1"})"},
      {"RouteWire", R"({"wireId": "w1", "waypoints": [{"x": 1, "y": 2}]})"},
      {"ReconnectWire", R"({"wireId": "w1", "end": "to", "terminal": "nbus:N.2", "side": "top"})"},
      {"AddBusbar", R"({"slug": "busbar.pe.6", "at": {"x": 5, "y": 6}})"},
      {"RemoveBusbar", R"({"busId": "nbus"})"},
      {"MoveBusbar", R"({"busId": "nbus", "position": {"x": 5, "y": 6}})"},
      {"PlaceComb", R"({"slug": "comb.l.6", "railId": "r1", "position": 0, "untilModule": 6, "side": "top"})"},
      {"PlaceComb", R"({"slug": "comb.l.6"})"},
      {"PlaceBlock", R"({"blockId": "rcd-group-4", "railId": "r1", "position": 2})"},
      {"PlaceBlock", R"({"block": {"name": "Pair", "parts": ["breaker.b16.1p", "breaker.b16.1p"], "comb": [0, 1]}})"},
      {"AddSource", R"({"slug": "battery.lfp.48v.100ah", "at": {"x": 1, "y": 2}})"},
      {"RemoveSource", R"({"sourceId": "grid"})"},
      {"SetSourcePhases", R"({"sourceId": "grid", "phases": 3})"},
      {"SetInverterParallel", R"({"sourceId": "inv1", "parallel": {"group": "sys1", "phase": "L2"}})"},
      {"SetPhaseStyle", R"({"style": {"colors": "legacy", "names": "ABC"}})"},
      {"AddLine", R"({"name": "Boiler", "cable": {"cores": 5, "crossSectionMm2": 6, "lengthM": 20}, "withOutlet": false})"},
      {"UpdateLine", R"({"lineId": "l1", "patch": {"name": "Hall", "crossSectionMm2": 4, "lengthM": 30}})"},
      {"RemoveLine", R"({"lineId": "l1"})"},
      {"SetLineCores", R"({"lineId": "l1", "cores": 5})"},
      {"SetLineFeeds", R"({"lineId": "l1", "panelId": "pn1"})"},
      {"PlugAppliance", R"({"slug": "appliance.kettle", "fixtureId": "out2"})"},
      {"MoveAppliance", R"({"applianceId": "kettle-1", "fixtureId": "out2"})"},
      {"RemoveAppliance", R"({"applianceId": "kettle-1"})"},
      {"SetApplianceProfile", R"({"applianceId": "kettle-1", "patch": {"profile": {"type": "schedule",
                                  "windows": [{"fromS": 0, "toS": 3600, "powerW": 500}]}, "critical": true}})"},
      {"SetApplianceLook", R"({"applianceId": "kettle-1", "look": {"name": "Tea", "icon": null}})"},
      {"SetStartStates", R"({"states": {"devices": {"qf1": "off"}, "appliances": {"kettle-1": "on"}}})"},
      {"SetProperties", R"({"kind": "appliance", "id": "kettle-1", "patch": {"powerW": 1500, "inrush.ms": 100}})"},
      {"SetDeviceLabel", R"({"deviceId": "qf1", "text": "Kitchen"})"},
      {"SetDeviceGroup", R"({"deviceId": "qf1", "group": "1"})"},
      {"SetDeviceFeed", R"({"deviceId": "qf1", "feed": "bottom"})"},
      {"SetRailFeed", R"({"railId": "r1", "feed": "bottom"})"},
      {"SetPhaseOrder", R"({"deviceId": "qf3", "order": ["L2", "L3", "L1"]})"},
      {"SetStickers", R"({"deviceIds": ["qf1", "qf2"], "sticker": {"tag": "K", "text": "Kitchen", "color": "red",
                                                               "icons": ["socket"]}})"},
      {"SetStickersAndGroups", R"({"changes": [{"deviceId": "qf1", "sticker": {"tag": "K"}, "group": "2"},
                                               {"deviceId": "qf2", "sticker": null}], "label": "Labels"})"},
      {"RenameProject", R"({"name": "Cottage"})"},
      {"SetSpecPrice", R"({"key": "breaker.c16.1p", "price": 120.5})"},
      {"SetEnergyPrices", R"({"prices": {"gridPerKwh": 4.32, "fuelPerL": 55, "exportPerKwh": 1, "netMetering": true}})"},
      {"SaveVariant", R"({"name": "Before", "savedAt": "2026-12-16T05:30:00Z"})"},
      {"SaveScenario", R"({"name": "Outage", "events": [{"atS": 60, "type": "source.availability", "target": "grid",
                                                        "value": false}]})"},
      {"Paste", R"({"entry": {"kind": "appliance", "appliance": {"id": "kettle-1", "catalogRef": "appliance.kettle",
                     "fixtureId": "out1", "powerW": 2000, "powerFactor": 1, "inrush": {"multiplier": 1, "ms": 0},
                     "state": "off"}}, "target": {"id": "out2", "kind": "fixture"}})"},
      {"RemoveSelection", R"({"items": [{"id": "w1", "kind": "wire"}, {"id": "qf1", "kind": "device"}]})"},
      {"AddFloor", R"({"name": "Attic"})"},
      {"AddFloor", R"({})"},
      {"RenameFloor", R"({"floorId": "f2", "name": "Loft"})"},
      {"RemoveFloor", R"({"floorId": "f1"})"},
      {"AddRoom", R"({"a": {"x": 400, "y": 0}, "b": {"x": 700, "y": 300}, "name": "Bath", "floorId": "f1"})"},
      {"UpdateRoom", R"({"roomId": "room1", "patch": {"name": "Lounge", "kind": "living", "move": {"x": 10, "y": 0},
                         "polygon": [{"x": 0, "y": 0}, {"x": 500, "y": 0}, {"x": 500, "y": 300}, {"x": 0, "y": 300}]}})"},
      {"RemoveRoom", R"({"roomId": "room1"})"},
      {"AddPoint", R"({"lineId": "l1", "kind": "light", "position": {"x": 200, "y": 150}, "floorId": "f1", "heightCm": 200})"},
      {"UpdatePoint", R"({"fixtureId": "out2", "patch": {"lineId": "l1", "kind": "outlet", "heightCm": 110, "phases": 3,
                          "ratedA": 32, "floor": "f2", "position": {"x": 50, "y": 50}}})"},
      {"UpdatePoint", R"({"fixtureId": "out2", "patch": {"kind": "switch", "controls": [], "state": "off",
                          "heightCm": null, "phases": null}})"},
      {"RemovePoint", R"({"fixtureId": "out1"})"},
      {"AddOpening", R"({"roomId": "room1", "kind": "window", "at": {"x": 0, "y": 150}, "widthCm": 100})"},
      {"UpdateOpening", R"({"openingId": "door1", "patch": {"at": {"x": 150, "y": 0}, "widthCm": 90}})"},
      {"UpdateOpening", R"({"openingId": "door1", "patch": null})"},
      {"PlaceBoardOnPlan", R"({"panelId": "pn1", "position": {"x": 50, "y": 60}, "floorId": "f2"})"},
      {"PlaceBoardOnPlan", R"({"panelId": "main", "position": null})"},
      {"SetLineLengths", R"({"lengths": {"l1": 12}})"},
  };
  // Names of the commands that ran. As a set, it holds each name once, however many rows a command
  // has.
  std::set<std::string> covered;
  // The snapshot is taken before the variant and scenario are pushed, so the saved variant holds
  // the document without them. Opening or removing v1 therefore yields a document that differs
  // from `d`.
  d.variants.push_back(Variant{"v1", "Old", "2026-01-01T00:00:00Z", std::make_shared<const Document>(d)});
  // The scenario gets one event with a type and a target. A bare event is refused, as the
  // SaveScenario rows in the mistakes test show.
  d.scenarios.push_back(Scenario{"sc1", "Old", std::nullopt, {ScenarioEvent{}}, Json()});
  d.scenarios[0].events[0].type = "device.set";
  d.scenarios[0].events[0].target = "qf1";
  // Run against the same `d` as the main cases. Every row starts from `d`, not from the previous
  // row's result, so a removal in one row cannot take away another row's target.
  const Case removals[] = {
      {"RemoveVariant", R"({"variantId": "v1"})"},
      {"OpenVariant", R"({"variantId": "v1"})"},
      {"RemoveScenario", R"({"scenarioId": "sc1"})"},
  };
  for (const auto& c : removals) {
    Document next;
    EXPECT_EQ(run(c.name, c.args, d, &next), "") << c.name;
    // `apply` must actually change the document. A command that validates but has no effect on
    // this fixture fails here.
    EXPECT_NE(next, d) << c.name << " changed nothing";
    covered.insert(c.name);
  }
  for (const auto& c : cases) {
    Document next;
    EXPECT_EQ(run(c.name, c.args, d, &next), "") << c.name;
    EXPECT_NE(next, d) << c.name << " changed nothing";
    covered.insert(c.name);
  }
  // A command added to the table without a row above has a count of 0 and fails. Rows naming
  // commands outside the table are already refused while building with "Unknown command".
  for (const auto& info : commandTable()) EXPECT_EQ(covered.count(std::string(info.name)), 1u) << info.name;
}

}  // namespace
}  // namespace tarvel::editing
