// What a click in Live sends to the engine and which start position it remembers.
#include "canvas/live_action.h"
#include "canvas/live_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/document_queries.h"
#include "editing/device_commands.h"
#include "editing/tests/editing_fixtures.h"
#include "engine/simulation.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

using editing::testing::board;
using editing::testing::breakerSpec;
using editing::testing::builtinItem;
using editing::testing::englishMessages;

// Converts a built-in catalogue item into a rail device spec. It throws with the slug in the
// message when `railDeviceSpec` gives nothing, so a wrong slug stops the test instead of building
// a board around an empty spec.
DeviceSpec specOf(const char* slug) {
  const auto spec = editing::railDeviceSpec(builtinItem(slug));
  if (!spec) throw std::runtime_error(std::string("not a rail device: ") + slug);
  return *spec;
}

// A spec holding only a kind and a 16 A rating, for the kinds this board places without a
// catalogue item (the indicator and the terminal block).
DeviceSpec kindSpec(const char* kind) {
  DeviceSpec s;
  s.kind = kind;
  s.ratedA = 16;
  return s;
}

// A source with only its id and type. Its optional `state` is left unset, so until the engine
// reports on it nothing about it is stored.
Source sourceOf(const char* id, const char* type) {
  Source s;
  s.id = id;
  s.type = type;
  return s;
}

// One of every kind of thing a click in Live treats differently. The grid `grid` comes with the
// board; the document's states are the ones before the engine has said anything.
Document liveBoard() {
  // Devices sit at the rail positions given as the third argument. `qf2` and `spd1` start tripped
  // to reach the cases that keep no start position. Both changeovers start at I, and `zg1` is
  // stored off.
  Document d = board()
                   .rail("r1", 36)
                   .device("qf1", breakerSpec(), 0)
                   .device("qf2", breakerSpec(), 1, "tripped")
                   .device("rcd1", specOf("rcd.40a.30ma"), 2)
                   .device("spd1", specOf("spd.t2.1pn.40ka"), 4, "tripped")
                   .device("spd2", specOf("spd.t2.1pn.40ka"), 6)
                   .device("xs1", specOf("socket.din.16a"), 8)
                   .device("hl1", kindSpec("indicator"), 11)
                   .device("zg1", specOf("blank.1m"), 12, "off")
                   .device("xt1", kindSpec("terminal_block"), 13)
                   .device("ats1", specOf("changeover.ats.2p.40a"), 14, "I")
                   .device("sa1", specOf("changeover.mod.2p.25a"), 20, "I")
                   .line("l1")
                   .fixture("out1", "outlet", "l1")
                   .fixture("lt1", "light", "l1")
                   .fixture("ls1", "switch", "l1")
                   .fixture("ls2", "switch", "l1")
                   .appliance("kettle-1", "out1")
                   .doc();
  // `back()` is `ls2` only because it is the last fixture the builder adds. A fixture added after
  // it would be the one that starts off.
  d.fixtures.back().state = "off";  // ls2 starts off
  Source generator = sourceOf("gen1", "generator");
  // Only the generator gets a stored state, with `running` set. The case "before the engine
  // answers, a generator stored running is stopped" depends on this flag. `st1` and `bat1` keep no
  // state.
  generator.state = SourceState{};
  generator.state->running = true;
  d.sources.push_back(generator);
  d.sources.push_back(sourceOf("st1", "power_station"));
  d.sources.push_back(sourceOf("bat1", "battery"));
  return d;
}

// A snapshot entry as the engine would report it. The default `extra` is null, which `clickInLive`
// treats as not manual because it first checks `is_object()`.
engine::DeviceSnapshot deviceIn(const char* state, Json extra = nullptr) {
  engine::DeviceSnapshot s;
  s.state = state;
  s.extra = std::move(extra);
  return s;
}

// The extra payload an automatic changeover reports for its mode. For example, `transfer(true)`
// gives {"transfer":{"manual":true}}.
Json transfer(bool manual) { return {{"transfer", {{"manual", manual}}}}; }

// An appliance snapshot that sets only whether it is on.
engine::ApplianceSnapshot applianceOn(bool on) {
  engine::ApplianceSnapshot a;
  a.on = on;
  return a;
}

// Each case starts from an empty snapshot and lets `live` add what the engine reports. With no
// entry for the target, the document's stored state decides. For example, `qf1` has no stored
// state and counts as on, so the click turns it off. `startState` is null whenever the resulting
// position is not one to start from: tripped devices, test buttons, every source and each move of
// the automatic changeover.
TEST(LiveAction, EachKindOfClick) {
  const Document d = liveBoard();
  using Live = void (*)(engine::Snapshot&);
  // Leaves the snapshot empty, so only the states stored in `liveBoard` apply.
  const Live nothing = [](engine::Snapshot&) {};
  // `name` labels a failed case, and `click` is raw JSON text. `expected` is compared as an exact
  // string, so key order and spacing count.
  struct Case {
    const char* name;
    const char* click;
    Live live;
    const char* expected;
  } cases[] = {
      // Devices.
      {"a breaker that is on goes off and starts off", R"({"kind": "device", "id": "qf1"})", nothing,
       R"({"commands":[{"type":"device.toggle","target":"qf1"}],"startState":{"map":"devices","id":"qf1","value":"off"}})"},
      {"the live state counts, not the document's", R"({"kind": "device", "id": "qf1"})",
       [](engine::Snapshot& s) { s.devices.emplace_back("qf1", deviceIn("off")); },
       R"({"commands":[{"type":"device.toggle","target":"qf1"}],"startState":{"map":"devices","id":"qf1","value":"on"}})"},
      {"a tripped breaker is toggled off but no start position is kept", R"({"kind": "device", "id": "qf2"})", nothing,
       R"({"commands":[{"type":"device.toggle","target":"qf2"}],"startState":null})"},
      {"the test button of an RCD", R"({"kind": "device", "id": "rcd1", "testButton": true})", nothing,
       R"({"commands":[{"type":"rcd.test","target":"rcd1"}],"startState":null})"},
      {"the lever of an RCD", R"({"kind": "device", "id": "rcd1"})", nothing,
       R"({"commands":[{"type":"device.toggle","target":"rcd1"}],"startState":{"map":"devices","id":"rcd1","value":"off"}})"},
      {"a breaker has no test button", R"({"kind": "device", "id": "qf1", "testButton": true})", nothing,
       R"({"commands":[{"type":"device.toggle","target":"qf1"}],"startState":{"map":"devices","id":"qf1","value":"off"}})"},
      {"a spent surge cartridge is replaced", R"({"kind": "device", "id": "spd1"})", nothing,
       R"({"commands":[{"type":"device.reset","target":"spd1"}],"startState":null})"},
      {"a surge protector that is on is switched like any device", R"({"kind": "device", "id": "spd2"})", nothing,
       R"({"commands":[{"type":"device.toggle","target":"spd2"}],"startState":{"map":"devices","id":"spd2","value":"off"}})"},
      {"a socket does nothing", R"({"kind": "device", "id": "xs1"})", nothing, R"({"commands":[],"startState":null})"},
      {"an indicator does nothing", R"({"kind": "device", "id": "hl1"})", nothing, R"({"commands":[],"startState":null})"},
      {"a blank does nothing", R"({"kind": "device", "id": "zg1"})", nothing, R"({"commands":[],"startState":null})"},
      {"a terminal block does nothing", R"({"kind": "device", "id": "xt1"})", nothing,
       R"({"commands":[],"startState":null})"},
      // Automatic changeover: automatic → manual at I → 0 → II → automatic.
      {"an automatic changeover is taken over by hand at I", R"({"kind": "device", "id": "ats1"})",
       [](engine::Snapshot& s) { s.devices.emplace_back("ats1", deviceIn("II", transfer(false))); },
       R"({"commands":[{"type":"transfer.mode","target":"ats1","value":"manual"},{"type":"device.set","target":"ats1","value":"I"}],"startState":null})"},
      {"in manual mode from I to 0", R"({"kind": "device", "id": "ats1"})",
       [](engine::Snapshot& s) { s.devices.emplace_back("ats1", deviceIn("I", transfer(true))); },
       R"({"commands":[{"type":"device.set","target":"ats1","value":"0"}],"startState":null})"},
      {"in manual mode from 0 to II", R"({"kind": "device", "id": "ats1"})",
       [](engine::Snapshot& s) { s.devices.emplace_back("ats1", deviceIn("0", transfer(true))); },
       R"({"commands":[{"type":"device.set","target":"ats1","value":"II"}],"startState":null})"},
      {"in manual mode from II back to automatic", R"({"kind": "device", "id": "ats1"})",
       [](engine::Snapshot& s) { s.devices.emplace_back("ats1", deviceIn("II", transfer(true))); },
       R"({"commands":[{"type":"transfer.mode","target":"ats1","value":"auto"}],"startState":null})"},
      // Manual changeover: I → 0 → II → I, each remembered.
      {"a manual changeover from I to 0", R"({"kind": "device", "id": "sa1"})", nothing,
       R"({"commands":[{"type":"device.set","target":"sa1","value":"0"}],"startState":{"map":"devices","id":"sa1","value":"0"}})"},
      {"a manual changeover from II to I", R"({"kind": "device", "id": "sa1"})",
       [](engine::Snapshot& s) { s.devices.emplace_back("sa1", deviceIn("II")); },
       R"({"commands":[{"type":"device.set","target":"sa1","value":"I"}],"startState":{"map":"devices","id":"sa1","value":"I"}})"},
      {"a changeover in no position of its own goes to 0", R"({"kind": "device", "id": "sa1"})",
       [](engine::Snapshot& s) { s.devices.emplace_back("sa1", deviceIn("on")); },
       R"({"commands":[{"type":"device.set","target":"sa1","value":"0"}],"startState":{"map":"devices","id":"sa1","value":"0"}})"},
      // Sources.
      {"a grid that is on is cut", R"({"kind": "source", "id": "grid"})", nothing,
       R"({"commands":[{"type":"source.availability","target":"grid","value":false}],"startState":null})"},
      {"a grid that is off comes back", R"({"kind": "source", "id": "grid"})",
       [](engine::Snapshot& s) { s.sources.emplace_back("grid", Json{{"available", false}}); },
       R"({"commands":[{"type":"source.availability","target":"grid","value":true}],"startState":null})"},
      {"a generator that is starting is stopped", R"({"kind": "source", "id": "gen1"})",
       [](engine::Snapshot& s) { s.sources.emplace_back("gen1", Json{{"mode", "starting"}}); },
       R"({"commands":[{"type":"generator.stop","target":"gen1"}],"startState":null})"},
      {"a generator out of fuel is started", R"({"kind": "source", "id": "gen1"})",
       [](engine::Snapshot& s) { s.sources.emplace_back("gen1", Json{{"mode", "out_of_fuel"}}); },
       R"({"commands":[{"type":"generator.start","target":"gen1"}],"startState":null})"},
      {"before the engine answers, a generator stored running is stopped", R"({"kind": "source", "id": "gen1"})",
       nothing, R"({"commands":[{"type":"generator.stop","target":"gen1"}],"startState":null})"},
      {"a station in overload is reset", R"({"kind": "source", "id": "st1"})",
       [](engine::Snapshot& s) { s.sources.emplace_back("st1", Json{{"mode", "overload"}}); },
       R"({"commands":[{"type":"device.reset","target":"st1"}],"startState":null})"},
      {"a battery cut off by its BMS is reconnected", R"({"kind": "source", "id": "bat1"})",
       [](engine::Snapshot& s) { s.sources.emplace_back("bat1", Json{{"mode", "bms_off"}}); },
       R"({"commands":[{"type":"device.reset","target":"bat1"}],"startState":null})"},
      {"a working station does nothing", R"({"kind": "source", "id": "st1"})",
       [](engine::Snapshot& s) { s.sources.emplace_back("st1", Json{{"mode", "passthrough"}}); },
       R"({"commands":[],"startState":null})"},
      // Appliances and light switches.
      {"an appliance that is off is switched on", R"({"kind": "appliance", "id": "kettle-1"})", nothing,
       R"({"commands":[{"type":"appliance.set","target":"kettle-1","value":"on"}],"startState":{"map":"appliances","id":"kettle-1","value":"on"}})"},
      {"an appliance the engine has on is switched off", R"({"kind": "appliance", "id": "kettle-1"})",
       [](engine::Snapshot& s) { s.appliances.emplace_back("kettle-1", applianceOn(true)); },
       R"({"commands":[{"type":"appliance.set","target":"kettle-1","value":"off"}],"startState":{"map":"appliances","id":"kettle-1","value":"off"}})"},
      {"a light switch with no stored state is on", R"({"kind": "switch", "id": "ls1"})", nothing,
       R"({"commands":[{"type":"switch.set","target":"ls1","value":"off"}],"startState":{"map":"switches","id":"ls1","value":"off"}})"},
      {"a light switch stored off", R"({"kind": "switch", "id": "ls2"})", nothing,
       R"({"commands":[{"type":"switch.set","target":"ls2","value":"on"}],"startState":{"map":"switches","id":"ls2","value":"on"}})"},
      {"the engine's switch position counts", R"({"kind": "switch", "id": "ls2"})",
       [](engine::Snapshot& s) { s.switches.emplace_back("ls2", true); },
       R"({"commands":[{"type":"switch.set","target":"ls2","value":"off"}],"startState":{"map":"switches","id":"ls2","value":"off"}})"},
      // Clicks that name nothing switchable.
      {"an unknown device", R"({"kind": "device", "id": "qf9"})", nothing, R"({"commands":[],"startState":null})"},
      {"a socket point is no light switch", R"({"kind": "switch", "id": "out1"})", nothing,
       R"({"commands":[],"startState":null})"},
      {"an unknown kind", R"({"kind": "line", "id": "l1"})", nothing, R"({"commands":[],"startState":null})"},
      {"a click that is not a record", R"(["device", "qf1"])", nothing, R"({"commands":[],"startState":null})"},
  };
  // A new snapshot for every case, so entries added by one case's `live` never reach the next.
  for (const auto& c : cases) {
    engine::Snapshot snapshot;
    c.live(snapshot);
    // `.value` takes what the parse returned. The last case parses to an array rather than an
    // object, and it must still give empty commands and a null start state.
    EXPECT_EQ(writeJson(liveActionJson(d, snapshot, parseJson(c.click).value)), c.expected) << c.name;
  }
}

// Clicks the same device `times` times in a running engine, sending what each click asks for, and
// lists the device's state after each and the start positions remembered.
struct Clicks {
  // The state the engine reports for the device after each click, or "?" when the snapshot has no
  // entry for that id.
  std::vector<std::string> states;
  // The start position each click asked to remember, or "-" when its `startState` was empty.
  std::vector<std::string> remembered;
  std::vector<bool> manual;  // an automatic changeover's mode after each click
};

// Builds a real simulation from a shared copy of the document, and throws with the build's error
// text when no simulation comes back. Each loop iteration reads a fresh snapshot, so each click is
// decided by the state the previous click left. This is how the changeover cycles are walked.
Clicks clickInLive(const Document& d, const std::string& id, int times) {
  auto built = engine::Simulation::create(std::make_shared<const Document>(d));
  if (!built.simulation) throw std::runtime_error(built.error);
  engine::Simulation& sim = *built.simulation;
  Clicks out;
  for (int i = 0; i < times; ++i) {
    const LiveAction action = liveAction(d, sim.snapshot(), LiveClick{"device", id});
    // Commands are dispatched in the order the action lists them. For the automatic changeover,
    // the switch to manual mode comes before the position is set.
    for (const auto& c : action.commands) sim.dispatch(c);
    sim.advance(0.1);  // as the runner answers a click in a paused simulation
    // A null result, meaning no entry for `id`, is recorded as "?" instead of failing the loop.
    const engine::DeviceSnapshot* live = engine::findEntry(sim.snapshot().devices, id);
    out.states.push_back(live ? live->state : "?");
    out.remembered.push_back(action.startState ? action.startState->value : "-");
    // Counts as manual only when `extra` is an object with a "transfer" key whose "manual" is
    // true. `value("manual", false)` turns a missing key into false, so devices without transfer
    // data record false.
    const bool manual = live && live->extra.is_object() && live->extra.contains("transfer") &&
                        live->extra.at("transfer").value("manual", false);
    out.manual.push_back(manual);
  }
  return out;
}

// Starting at I, three clicks go through 0 and II and back to I. Each new position is also the
// start position remembered.
TEST(LiveAction, AManualChangeoverClickedThreeTimesInLiveReturnsToItsStartingPosition) {
  const Document d = board().rail("r1").device("sa1", specOf("changeover.mod.2p.25a"), 0, "I").doc();
  const Clicks clicks = clickInLive(d, "sa1", 3);
  EXPECT_EQ(clicks.states, (std::vector<std::string>{"0", "II", "I"}));
  EXPECT_EQ(clicks.remembered, (std::vector<std::string>{"0", "II", "I"}));
}

TEST(LiveAction, AnAutomaticChangeoverGoesByHandThroughItsPositionsAndBackToAutomatic) {
  // No supply on either input, so in automatic mode it stays where it was put.
  const Document d = board().rail("r1").device("ats1", specOf("changeover.ats.2p.40a"), 0, "II").doc();
  // Four clicks starting from II. The first takes over by hand and sets I, then come 0 and II. The
  // fourth returns to automatic, and with no supply the device stays at II while its manual flag
  // turns false.
  const Clicks clicks = clickInLive(d, "ats1", 4);
  EXPECT_EQ(clicks.states, (std::vector<std::string>{"I", "0", "II", "II"}));
  EXPECT_EQ(clicks.manual, (std::vector<bool>{true, true, true, false}));
  // Every click on the automatic changeover leaves `startState` empty, so "-" is recorded four
  // times.
  EXPECT_EQ(clicks.remembered, (std::vector<std::string>{"-", "-", "-", "-"})) << "automatic moves are not start positions";
}

TEST(LiveAction, ABreakerToggledInLiveRemembersWhereTheEngineLeftIt) {
  // A breaker stored on and clicked twice, so the engine takes it to off and then back to on.
  const Document d = board().rail("r1").device("qf1", breakerSpec(), 0, "on").doc();
  const Clicks clicks = clickInLive(d, "qf1", 2);
  EXPECT_EQ(clicks.states, (std::vector<std::string>{"off", "on"}));
  // The remembered start position matches the engine's state after each click: off, then on.
  EXPECT_EQ(clicks.remembered, clicks.states);
}

// The Live menu as "label → what runs" lines, submenus indented, checked and disabled marked.
std::string menuLines(const editing::Menu& menu) {
  std::string out;
  // Held in a `std::function` so the lambda can call itself through the captured reference to
  // `walk`.
  std::function<void(const std::vector<editing::MenuItem>&, const std::string&)> walk =
      [&](const std::vector<editing::MenuItem>& items, const std::string& indent) {
        for (const auto& m : items) {
          out += indent + m.label;
          // Keys sorted, numbers as JSON writes them: the test reads the same whatever the build order.
          if (!m.view.empty()) out += " → " + m.view + (m.args.is_null() ? "" : " " + nlohmann::json::parse(writeJson(m.args)).dump());
          // `checked` is optional. Only a present true value adds "[x]"; absent or false adds
          // nothing.
          if (m.checked && *m.checked) out += " [x]";
          if (m.disabled) out += " (disabled)";
          out += "\n";
          // Recurses into the children. An item with no children adds no lines here, which ends
          // the descent.
          walk(m.children, indent + "  ");
        }
      };
  // Top-level items start with no indent.
  walk(menu.items, "");
  return out;
}

// The snapshot supplies engine states for only some targets. `rcd1`, `sa1` and `xs1` fall back to
// the document, and `st1` has no entry, so it offers nothing. Expected labels are the English
// texts from the context. Items that can be decided by a click run `liveClick`, while direct
// engine commands run `dispatch`.
TEST(LiveMenu, EachKindOffersItsSwitchingAndProbe) {
  const Document d = liveBoard();
  // Menu labels come from the English messages. The second member is left empty.
  const editing::CommandContext ctx{editing::CommandTexts(englishMessages()), {}};
  engine::Snapshot s;
  s.devices.emplace_back("qf1", deviceIn("on"));
  s.devices.emplace_back("qf2", deviceIn("tripped"));
  s.sources.emplace_back("grid", Json{{"available", false}});
  s.sources.emplace_back("gen1", Json{{"mode", "starting"}});
  s.sources.emplace_back("bat1", Json{{"mode", "bms_off"}});
  engine::ApplianceSnapshot kettle = applianceOn(true);
  // 30 mA matches one of the offered levels, so that level is checked and the submenu title shows
  // the value.
  kettle.leakageMa = 30;
  s.appliances.emplace_back("kettle-1", kettle);
  engine::LineSnapshot line;
  // A shorted line makes the "Short circuit" item the checked one under "Fault".
  line.shorted = true;
  s.lines.emplace_back("l1", line);
  // The engine reports `ls1` off, so its menu offers to switch the light on.
  s.switches.emplace_back("ls1", false);
  // `probed` says whether the target already has a probe. Only the `qf2` case sets it, so only
  // that menu offers "Remove probe" instead of "Add probe".
  struct Case {
    const char* kind;
    const char* id;
    bool probed;
    const char* expected;
  } cases[] = {
      {"device", "qf1", false, "Switch off → liveClick {\"id\":\"qf1\",\"kind\":\"device\"}\nAdd probe → probe {\"id\":\"qf1\",\"kind\":\"device\"}\n"},
      // Reset and switch on does both; a click would only bring the lever to off.
      {"device", "qf2", true, "Reset and switch on → dispatch {\"target\":\"qf2\",\"type\":\"device.set\",\"value\":\"on\"}\nRemove probe → probeRemove {\"id\":\"qf2\",\"kind\":\"device\"}\n"},
      {"device", "rcd1", false, "Switch off → liveClick {\"id\":\"rcd1\",\"kind\":\"device\"}\nPress “Test” → dispatch {\"target\":\"rcd1\",\"type\":\"rcd.test\"}\nAdd probe → probe {\"id\":\"rcd1\",\"kind\":\"device\"}\n"},
      {"device", "sa1", false, "Switch over (I · 0 · II) → liveClick {\"id\":\"sa1\",\"kind\":\"device\"}\nAdd probe → probe {\"id\":\"sa1\",\"kind\":\"device\"}\n"},
      {"device", "xs1", false, "Add probe → probe {\"id\":\"xs1\",\"kind\":\"device\"}\n"},
      {"source", "grid", false, "Switch the grid on → dispatch {\"target\":\"grid\",\"type\":\"source.availability\",\"value\":true}\n"},
      {"source", "gen1", false, "Stop the generator → dispatch {\"target\":\"gen1\",\"type\":\"generator.stop\"}\n"},
      {"source", "bat1", false, "Reset protection → dispatch {\"target\":\"bat1\",\"type\":\"device.reset\"}\n"},
      {"source", "st1", false, ""},
      {"appliance", "kettle-1", false,
       "Switch off → liveClick {\"id\":\"kettle-1\",\"kind\":\"appliance\"}\nAdd probe → probe {\"id\":\"kettle-1\",\"kind\":\"appliance\"}\n"
       "Earth leakage: 30 mA\n"
       "  10 mA → dispatch {\"target\":\"kettle-1\",\"type\":\"fault.leakage\",\"value\":10}\n"
       "  30 mA → dispatch {\"target\":\"kettle-1\",\"type\":\"fault.leakage\",\"value\":30} [x]\n"
       "  100 mA → dispatch {\"target\":\"kettle-1\",\"type\":\"fault.leakage\",\"value\":100}\n"
       "  300 mA → dispatch {\"target\":\"kettle-1\",\"type\":\"fault.leakage\",\"value\":300}\n"
       "  Repair → dispatch {\"target\":\"kettle-1\",\"type\":\"fault.leakage\",\"value\":0}\n"},
      {"line", "l1", false,
       "Add probe → probe {\"id\":\"l1\",\"kind\":\"line\"}\nFault\n"
       "  Short circuit → dispatch {\"target\":\"l1\",\"type\":\"fault.short\"} [x]\n"
       "  Arc fault → dispatch {\"target\":\"l1\",\"type\":\"fault.arc\"}\n"
       "  Clear the fault → dispatch {\"target\":\"l1\",\"type\":\"fault.clear\"}\n"},
      {"fixture", "ls1", false, "Switch the light on → liveClick {\"id\":\"ls1\",\"kind\":\"switch\"}\n"},
      {"fixture", "lt1", false, ""},
      {"device", "nope", false, ""},
  };
  for (const Case& c : cases) {
    // `{c.id, c.kind}` puts the id first, which is the reverse of the order in each case row.
    EXPECT_EQ(menuLines(liveContextMenu(d, s, {c.id, c.kind}, c.probed, ctx)), c.expected) << c.kind << " " << c.id;
  }
  // Without a leak, repairing has nothing to do.
  s.appliances.clear();
  const std::string quiet = menuLines(liveContextMenu(d, s, {"kettle-1", "appliance"}, false, ctx));
  // With no reported leakage, the submenu title carries no value.
  EXPECT_NE(quiet.find("Earth leakage\n"), std::string::npos) << quiet;
  // With no leak, "Repair" is still listed but marked disabled.
  EXPECT_NE(quiet.find("Repair → dispatch {\"target\":\"kettle-1\",\"type\":\"fault.leakage\",\"value\":0} (disabled)"), std::string::npos) << quiet;
}

}  // namespace
}  // namespace tarvel::canvas
