// Thousands of random command sequences on random boards (every command of the table, wiring and
// supply included). After every applied command the document
// reads back as it was written and keeps the board's invariants; undoing every step gives back
// exactly the earlier documents, redoing them the later ones; a refusal changes nothing.
// Seeded: a failure names the seed and step that reproduce it.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "catalog/catalog.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_ids.h"
#include "document/document_queries.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "editing/board_edits.h"
#include "editing/clipboard.h"
#include "editing/command_table.h"
#include "editing/document_store.h"
#include "editing_fixtures.h"
#include "plan/geometry.h"

namespace tarvel::editing {
namespace {

using Rng = std::mt19937_64;

// ---- the catalog the random commands draw from ----

// Every rail device of the built-in catalog.
const std::vector<CatalogEntry>& railItems() {
  // Built once on first use and then shared. It keeps, in catalogue order, every entry whose kind
  // counts as a device kind.
  static const std::vector<CatalogEntry> items = [] {
    std::vector<CatalogEntry> out;
    for (const auto& e : builtinCatalog().entries()) {
      if (isDeviceKind(e.kind)) out.push_back(e);
    }
    return out;
  }();
  return items;
}

// Entries of the built-in catalog of one of the given kinds.
std::vector<CatalogEntry> itemsOfKind(std::initializer_list<std::string_view> kinds) {
  // Entries keep catalogue order. With distinct kinds in the list, each entry appears at most
  // once.
  std::vector<CatalogEntry> out;
  for (const auto& e : builtinCatalog().entries()) {
    for (const auto k : kinds) {
      if (e.kind == k) out.push_back(e);
    }
  }
  return out;
}

// The source kinds AddSource is given, including inverters and stabilizers. Like the other lists
// here it is built once on first use.
const std::vector<CatalogEntry>& sourceItems() {
  static const auto items =
      itemsOfKind({"grid", "station", "generator", "battery", "inverter", "solar", "pv_inverter", "stabilizer"});
  return items;
}
const std::vector<CatalogEntry>& barItems() {
  static const auto items = itemsOfKind({"busbar"});
  return items;
}
const std::vector<CatalogEntry>& combItems() {
  static const auto items = itemsOfKind({"comb"});
  return items;
}
const std::vector<CatalogEntry>& applianceItems() {
  static const auto items = itemsOfKind({"appliance"});
  return items;
}

CommandContext context() {
  // Only the built-in catalogue: unlike the clipboard tests, no made-up products.
  CommandContext c;
  c.texts = testing::englishTexts();
  c.findItem = builtinCatalogLookup();
  return c;
}

template <class T>
const T& pick(Rng& rng, const std::vector<T>& v) {
  // Draws a uniform index in 0 to size − 1, so the vector must not be empty. someId checks that
  // before it picks.
  return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
}

// Uniform in [0, 1), so p of 0 is never true and p of 1 is always true.
bool chance(Rng& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

// Both ends are included: between(rng, 0, 2) gives 0, 1 or 2.
int between(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// ---- random boards ----

std::vector<std::string> allDeviceIds(const Document& d) {
  // Ids in rail order and, within a rail, in device order.
  std::vector<std::string> ids;
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) ids.push_back(dev.id);
  }
  return ids;
}

std::vector<std::string> railIdList(const Document& d) {
  std::vector<std::string> ids;
  for (const auto& r : d.panel.rails) ids.push_back(r.id);
  return ids;
}

// The first terminal of a device whose key ends in ".in" (where a comb tooth lands), if any.
std::optional<std::string> inputTerminal(const Device& dev) {
  // Gives the terminal's reference, not its key. The key must be longer than ".in" itself.
  for (const auto& t : deviceTerminals(dev)) {
    if (t.key.size() > 3 && t.key.compare(t.key.size() - 3, 3, ".in") == 0) return t.ref;
  }
  return std::nullopt;
}

Document randomBoard(Rng& rng, const CommandContext& ctx) {
  // The board starts as one rail r1 of 4 to 36 modules. The first edits go through the store, so
  // each passes the commands' own checks. A command that does not build, or that execute refuses,
  // is simply skipped.
  DocumentStore store(ctx.texts, testing::board().rail("r1", between(rng, 4, 36)).doc());
  auto run = [&](const char* name, Json args) {
    const BuiltCommand b = buildCommand(name, args, store.document(), ctx);
    if (b.ok()) store.execute(*b.command);
  };
  // There is a 40 % chance of one extra board, sub or facade, of 4 to 24 modules.
  if (chance(rng, 0.4)) run("AddPanel", {{"kind", chance(rng, 0.5) ? "sub" : "facade"}, {"modules", between(rng, 4, 24)}});
  for (int i = between(rng, 0, 2); i > 0; --i) {
    Json args = {{"modules", between(rng, 4, 30)}};
    // Boards are read again on each turn, so a board added just before can receive rails.
    const auto boards = panelsOf(store.document());
    args["panelId"] = pick(rng, boards).id;
    run("AddRail", args);
  }
  const auto& items = railItems();
  // Up to 14 devices are placed with only a slug, so the command picks the place itself. On a full
  // board the command is refused and skipped.
  for (int i = between(rng, 0, 14); i > 0; --i) run("PlaceDevice", {{"slug", pick(rng, items).slug}});
  // railIdList is never empty here, since r1 exists and nothing in this function removes rails.
  if (chance(rng, 0.3)) run("FillBlanks", {{"railId", pick(rng, railIdList(store.document()))}});
  for (int i = between(rng, 0, 2); i > 0; --i) run("AddSource", {{"slug", pick(rng, sourceItems()).slug}});
  if (chance(rng, 0.3)) run("AddSource", {{"slug", "inverter.hybrid.48v.5kw"}});

  // From here the document is edited directly, outside any command, so the later fields can hold
  // things no command would make.
  Document d = store.document();
  // Wires, combs, circuits and appliances are laid directly as well, some of them as no command
  // would lay them (a third wire on a terminal, wires between incompatible conductors): every
  // command must cope with boards that come from files.
  std::vector<std::string> ends;
  // The terminals are read once, after the commands, so the random wires join terminals that exist
  // at that point.
  const TerminalRegistry registry = terminalRegistry(d);
  for (const auto& t : registry.all()) ends.push_back(t.ref);
  int wire = 0;
  // Up to 12 wires between any two terminals. A wire with equal ends is skipped after its number
  // is already taken, so wire ids can have gaps such as w1, w3.
  for (int i = between(rng, 0, 12); i > 0; --i) {
    Wire w;
    w.id = "w" + std::to_string(++wire);
    w.from = pick(rng, ends);
    w.to = pick(rng, ends);
    if (w.from == w.to) continue;
    w.crossSectionMm2 = 2.5;
    w.color = "brown";
    d.wires.push_back(std::move(w));
  }
  // For each rail whose devices give at least two input terminals, there is a 50 % chance of a
  // comb. Three or more teeth allow, at 40 %, a three-phase group of three one-tooth combs on L1,
  // L2 and L3. Otherwise one comb on L joins the first two teeth.
  int comb = 0;
  for (const auto& r : d.panel.rails) {
    std::vector<std::string> teeth;
    for (const auto& dev : r.devices) {
      if (const auto t = inputTerminal(dev)) teeth.push_back(*t);
    }
    if (teeth.size() < 2 || !chance(rng, 0.5)) continue;
    if (teeth.size() >= 3 && chance(rng, 0.4)) {
      // The group is named after the id the first comb of the group is about to get. On the first
      // comb-bearing rail that gives the group "comb1" with members comb1, comb2 and comb3.
      const std::string group = "comb" + std::to_string(comb + 1);
      for (std::size_t k = 0; k < 3; ++k) {
        Busbar b;
        b.id = "comb" + std::to_string(++comb);
        b.kind = "comb";
        b.conductor = "L" + std::to_string(k + 1);
        // One tooth each is enough under the invariant for grouped combs, because the group as a
        // whole holds three.
        b.terminals = std::vector<std::string>{teeth[k]};
        b.group = group;
        d.panel.busbars.push_back(std::move(b));
      }
    } else {
      Busbar b;
      b.id = "comb" + std::to_string(++comb);
      b.kind = "comb";
      b.conductor = "L";
      b.terminals = std::vector<std::string>{teeth[0], teeth[1]};
      d.panel.busbars.push_back(std::move(b));
    }
  }
  // Everything an appliance can plug into: socket devices now, fixtures and lights added below.
  std::vector<std::string> sockets;
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) {
      if (dev.spec.kind == "socket") sockets.push_back(dev.id);
    }
  }
  // Boards placed by hand on the drawing, for the commands that put them back in the row.
  for (auto& p : d.panels) {
    if (chance(rng, 0.4)) p.position = Point{static_cast<double>(between(rng, 0, 400)), 10, Json()};
  }
  // The boards are read before the lines, so a feeder can name any board, including one added
  // above.
  const auto boards = panelsOf(d);
  // i counts down, so with two lines they are made as l2 then l1, with outlets out2 and out1.
  for (int i = between(rng, 0, 2); i > 0; --i) {
    Line l;
    l.id = "l" + std::to_string(i);
    l.name = "Circuit " + std::to_string(i);
    l.cable = Cable{3, 2.5, 15, Json()};
    // A feeder goes to the last board and gets no fixtures, which the invariant about fixtures on
    // feeders requires.
    if (boards.size() > 1 && chance(rng, 0.3)) {
      l.feeds = boards.back().id;
    } else {
      Fixture f;
      f.id = "out" + std::to_string(i);
      f.kind = "outlet";
      f.lineId = l.id;
      f.ratedA = 16;
      sockets.push_back(f.id);
      d.fixtures.push_back(std::move(f));
      if (chance(rng, 0.4)) {
        Fixture light;
        // The light and switch ids come from nextId over every element id, so they do not clash
        // with ids already in the document.
        light.id = nextId("lt", elementIdSet(d));
        light.kind = "light";
        light.lineId = l.id;
        Fixture sw;
        sw.id = nextId("sw", elementIdSet(d));  // changeovers share the prefix
        d.fixtures.push_back(light);
        sw.kind = "switch";
        sw.lineId = l.id;
        // The switch controls the new light, which matches the rule that a switch controls only
        // lights.
        sw.controls = std::vector<std::string>{light.id};
        // Lights go into the plug-in list too, as the clipboard tests show a light can take an
        // appliance.
        sockets.push_back(light.id);
        d.fixtures.push_back(std::move(sw));
      }
    }
    // There is a 50 % chance of a hand-placed line position, 10 units apart per line.
    if (chance(rng, 0.5)) l.position = Point{10.0 * i, 20, Json()};
    d.lines.push_back(std::move(l));
  }
  // A floor plan now and then: one or two storeys, rooms side by side (some with a door), points
  // placed in them and the main board hung on the plan.
  if (chance(rng, 0.6)) {
    if (chance(rng, 0.5)) {
      d.plan = Plan{std::nullopt, std::vector<Floor>{{"f1", "Ground", Json()}, {"f2", "Upstairs", Json()}}, std::nullopt};
    }
    for (int i = 0, n = between(rng, 0, 3); i < n; ++i) {
      Room room;
      room.id = "room" + std::to_string(i + 1);
      room.name = "Room " + std::to_string(i + 1);
      // Rooms are 400 × 300 and sit side by side: room1 spans x 0 to 400, room2 400 to 800, room3
      // 800 to 1200. A door is centred on each room's right wall.
      const double x = 400.0 * i;
      room.polygon = std::vector<Point>{{x, 0, Json()}, {x + 400, 0, Json()}, {x + 400, 300, Json()}, {x, 300, Json()}};
      if (chance(rng, 0.4)) {
        room.openings = std::vector<Opening>{{"door" + std::to_string(i + 1), std::string("door"), Point{x + 400, 150, Json()}, 80.0, Json()}};
      }
      // A room is moved upstairs only when the document has the two-storey plan.
      if (d.plan && chance(rng, 0.3)) room.floor = "f2";
      d.rooms.push_back(std::move(room));
    }
    for (auto& f : d.fixtures) {
      if (!chance(rng, 0.6)) continue;
      // Points land anywhere in 0 to 1200 by 0 to 300. With fewer than three rooms, some fall
      // outside every room.
      f.position = Point{static_cast<double>(between(rng, 0, 1200)), static_cast<double>(between(rng, 0, 300)), Json()};
      // The room comes from the same geometry query on the point's floor, so roomId agrees with
      // where the point lies.
      f.roomId = plan::roomAt(d, *f.position, floorOf(d, f));
    }
    if (chance(rng, 0.5)) {
      // Hanging the main board needs a plan, so an empty one is made when none exists yet.
      if (!d.plan) d.plan.emplace();
      d.plan->boards = Keyed<PlanBoard>{{"main", PlanBoard{static_cast<double>(between(rng, 0, 800)), 20, std::nullopt}}};
    }
  }
  // between is drawn again at every check, so the loop ends at the first draw below i. That gives
  // zero to three kettles, unevenly, and only when something can take a plug.
  for (int i = 1; !sockets.empty() && i <= between(rng, 0, 3); ++i) {
    Appliance a;
    a.id = "kettle-" + std::to_string(i);
    a.catalogRef = "appliance.kettle";
    a.fixtureId = pick(rng, sockets);
    a.powerW = 2000;
    a.state = "off";
    d.appliances.push_back(std::move(a));
  }
  return d;
}

// ---- random commands ----

std::string someId(Rng& rng, const std::vector<std::string>& real, const char* bogus) {
  // With no real ids, or in 10 % of calls, gives the given id that the document lacks, so every
  // command also meets missing elements.
  if (real.empty() || chance(rng, 0.1)) return bogus;
  return pick(rng, real);
}

double somePosition(Rng& rng) {
  // In 5 % of calls gives a half-module position from 0.5 to 20.5. Otherwise gives a whole module
  // from −1 to 40, which covers negative places and places past a rail's end.
  if (chance(rng, 0.05)) return between(rng, 0, 20) + 0.5;
  return between(rng, -1, 40);
}

// Each coordinate runs from −50 to 500 and can fall off the plan and outside every room.
Json randomPoint(Rng& rng) { return {{"x", between(rng, -50, 500)}, {"y", between(rng, -50, 500)}}; }

// Gathers the ids of the current document and then fills arguments for one command drawn uniformly
// from the table. A name with no branch here gets an empty argument object.
std::pair<std::string, Json> randomCommand(Rng& rng, const Document& d) {
  const auto devices = allDeviceIds(d);
  const auto rails = railIdList(d);
  std::vector<std::string> boards;
  for (const auto& p : panelsOf(d)) boards.push_back(p.id);
  std::vector<std::string> lines;
  for (const auto& l : d.lines) lines.push_back(l.id);
  std::vector<std::string> sources;
  for (const auto& s : d.sources) sources.push_back(s.id);
  const auto& items = railItems();
  std::vector<std::string> wires;
  for (const auto& w : d.wires) wires.push_back(w.id);
  std::vector<std::string> bars;
  for (const auto& b : d.panel.busbars) bars.push_back(b.id);
  std::vector<std::string> terminals;
  const TerminalRegistry registry = terminalRegistry(d);
  for (const auto& t : registry.all()) terminals.push_back(t.ref);
  std::vector<std::string> appliances;
  for (const auto& a : d.appliances) appliances.push_back(a.id);
  std::vector<std::string> fixtures;
  for (const auto& f : d.fixtures) fixtures.push_back(f.id);
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) {
      // Socket devices are added to the fixture ids, so appliance targets and start-state switch
      // ids can also name them.
      if (dev.spec.kind == "socket") fixtures.push_back(dev.id);
    }
  }

  std::vector<std::string> floors;
  for (const auto& f : floorsOf(d)) floors.push_back(f.id);
  std::vector<std::string> rooms;
  std::vector<std::string> openings;
  for (const auto& r : d.rooms) {
    rooms.push_back(r.id);
    // An opening without an id adds an empty string to the list.
    for (const auto& o : r.openings.value_or(std::vector<Opening>{})) openings.push_back(o.id.value_or(""));
  }

  const auto& table = commandTable();
  const std::string name(pick(rng, table).name);
  Json a = Json::object();
  if (name == "PlaceDevice") {
    a["slug"] = pick(rng, items).slug;
    // Rail and position are each left out some of the time, so the command must choose them
    // itself.
    if (chance(rng, 0.8)) a["railId"] = someId(rng, rails, "r99");
    if (chance(rng, 0.7)) a["position"] = somePosition(rng);
  } else if (name == "FillBlanks") {
    a["railId"] = someId(rng, rails, "r99");
    if (chance(rng, 0.2)) a["slug"] = pick(rng, items).slug;
  } else if (name == "RemoveDevice") {
    a["deviceId"] = someId(rng, devices, "qf99");
  } else if (name == "MoveDevice") {
    a["deviceId"] = someId(rng, devices, "qf99");
    a["railId"] = someId(rng, rails, "r99");
    a["position"] = somePosition(rng);
  } else if (name == "MoveGroup") {
    Json move = Json::object();
    for (int i = between(rng, 0, 3); i > 0; --i) {
      // Keys may repeat, and in a JSON object a repeated key only overwrites the earlier move.
      move["devices"][someId(rng, devices, "qf99")] = {{"railId", someId(rng, rails, "r99")}, {"position", somePosition(rng)}};
    }
    // The bus key is one of two fixed names, whether or not the board has such a bus.
    if (chance(rng, 0.3)) move["buses"][chance(rng, 0.8) ? "nbus" : "comb1"] = randomPoint(rng);
    if (chance(rng, 0.3)) move["lines"][someId(rng, lines, "l99")] = randomPoint(rng);
    if (chance(rng, 0.3)) move["sources"][someId(rng, sources, "gen9")] = randomPoint(rng);
    if (chance(rng, 0.3)) move["panels"][someId(rng, boards, "pn9")] = randomPoint(rng);
    a["move"] = move;
  } else if (name == "ResetPanelPosition") {
    a["panelId"] = someId(rng, boards, "pn9");
  } else if (name == "ResetLinePosition") {
    a["lineId"] = someId(rng, lines, "l99");
  } else if (name == "ResetSourcePosition") {
    a["sourceId"] = someId(rng, sources, "gen9");
  } else if (name == "AddRail") {
    // Modules are left out in 20 % of calls. When given, they are 80 in 10 % of those, otherwise 4
    // to 40.
    if (chance(rng, 0.8)) a["modules"] = chance(rng, 0.1) ? 80 : between(rng, 4, 40);
    if (chance(rng, 0.5)) a["panelId"] = someId(rng, boards, "pn9");
  } else if (name == "UpdateRail") {
    a["railId"] = someId(rng, rails, "r99");
    Json patch = Json::object();
    // A single space tests a blank name.
    if (chance(rng, 0.4)) patch["name"] = chance(rng, 0.1) ? " " : "Rail " + std::to_string(between(rng, 1, 5));
    if (chance(rng, 0.5)) patch["modules"] = between(rng, 2, 60);
    // Half-unit steps from −2.5 to 350, negatives included.
    if (chance(rng, 0.3)) patch["schemeGap"] = between(rng, -5, 700) / 2.0;
    a["patch"] = patch;
  } else if (name == "ClearRail" || name == "RemoveRail") {
    a["railId"] = someId(rng, rails, "r99");
  } else if (name == "SetRailStickers") {
    a["railId"] = someId(rng, rails, "r99");
    if (chance(rng, 0.8)) {
      Json look = Json::object();
      if (chance(rng, 0.6)) look["heightMm"] = between(rng, 3, 80);
      if (chance(rng, 0.4)) look["font"] = chance(rng, 0.9) ? "narrow" : "comic";
      if (chance(rng, 0.4)) look["textScale"] = between(rng, 2, 35) / 10.0;
      a["look"] = look;
    }
  } else if (name == "AddPanel") {
    // "sub" appears twice, so the odds are one half sub, one quarter facade and one quarter main.
    const char* kinds[] = {"sub", "sub", "facade", "main"};
    a["kind"] = kinds[between(rng, 0, 3)];
    if (chance(rng, 0.3)) a["name"] = chance(rng, 0.2) ? "  " : "Shed";
    if (chance(rng, 0.5)) a["modules"] = between(rng, 2, 30);
  } else if (name == "RenamePanel") {
    a["panelId"] = someId(rng, boards, "pn9");
    a["patch"] = {{"name", chance(rng, 0.1) ? "" : "Board " + std::to_string(between(rng, 1, 3))}};
  } else if (name == "RemovePanel") {
    a["panelId"] = someId(rng, boards, "pn9");
  } else if (name == "ConnectWire") {
    a["from"] = someId(rng, terminals, "qf99:L.in");
    a["to"] = someId(rng, terminals, "grid:L9");
    if (chance(rng, 0.3)) {
      Json o = Json::object();
      if (chance(rng, 0.5)) o["crossSectionMm2"] = chance(rng, 0.8) ? 4.0 : 3.0;
      if (chance(rng, 0.5)) o["color"] = chance(rng, 0.8) ? "#a1b2c3" : "plaid";
      // The side is set for one end only, chosen at random.
      if (chance(rng, 0.5)) o["sides"] = {{chance(rng, 0.5) ? "from" : "to", chance(rng, 0.5) ? "top" : "bottom"}};
      a["options"] = o;
    }
  } else if (name == "UpdateWires") {
    Json ids = Json::array();
    for (int i = between(rng, 1, 3); i > 0; --i) ids.push_back(someId(rng, wires, "w99"));
    // In 30 % of calls the ids are sent as a single string rather than an array.
    a["wireIds"] = chance(rng, 0.3) ? ids[0] : ids;
    Json patch = Json::object();
    const double sections[] = {1.5, 2.5, 6, 3};
    if (chance(rng, 0.6)) patch["crossSectionMm2"] = sections[between(rng, 0, 3)];
    if (chance(rng, 0.6)) patch["color"] = chance(rng, 0.9) ? "blue" : "#XYZ";
    a["patch"] = patch;
  } else if (name == "RemoveWire") {
    a["wireId"] = someId(rng, wires, "w99");
  } else if (name == "RouteWire") {
    a["wireId"] = someId(rng, wires, "w99");
    Json points = Json::array();
    // Zero to six waypoints, or thirteen in 10 % of calls.
    for (int i = chance(rng, 0.9) ? between(rng, 0, 6) : 13; i > 0; --i) points.push_back(randomPoint(rng));
    a["waypoints"] = points;
  } else if (name == "ReconnectWire") {
    a["wireId"] = someId(rng, wires, "w99");
    a["end"] = chance(rng, 0.5) ? "from" : "to";
    // A random existing wire, or none when there are no wires.
    const Wire* w = d.wires.empty() ? nullptr : &d.wires[std::uniform_int_distribution<std::size_t>(0, d.wires.size() - 1)(rng)];
    // In 30 % of calls the chosen end is "reconnected" to the terminal it already has. Otherwise a
    // real or missing terminal is used.
    a["terminal"] = w && chance(rng, 0.3) ? (a["end"] == "from" ? w->from : w->to) : someId(rng, terminals, "nbus:N.99");
    if (chance(rng, 0.4)) a["side"] = chance(rng, 0.5) ? "top" : "bottom";
  } else if (name == "AddBusbar") {
    // In 10 % of calls AddBusbar gets a comb slug, the other kind.
    a["slug"] = chance(rng, 0.9) ? pick(rng, barItems()).slug : pick(rng, combItems()).slug;
    if (chance(rng, 0.5)) a["at"] = randomPoint(rng);
  } else if (name == "RemoveBusbar") {
    a["busId"] = someId(rng, bars, "bus9");
  } else if (name == "MoveBusbar") {
    a["busId"] = someId(rng, bars, "bus9");
    if (chance(rng, 0.8)) a["position"] = randomPoint(rng);
  } else if (name == "PlaceComb") {
    // In 5 % of calls PlaceComb gets a busbar slug.
    a["slug"] = chance(rng, 0.95) ? pick(rng, combItems()).slug : pick(rng, barItems()).slug;
    if (chance(rng, 0.8)) a["railId"] = someId(rng, rails, "r99");
    if (chance(rng, 0.7)) a["position"] = between(rng, 0, 12);
    if (chance(rng, 0.2)) a["untilModule"] = between(rng, 1, 14);
    if (chance(rng, 0.3)) a["side"] = chance(rng, 0.5) ? "top" : "bottom";
  } else if (name == "PlaceBlock") {
    const char* blocks[] = {"intro-1f", "intro-1f-through", "intro-3f", "rcd-group-4"};
    a["blockId"] = blocks[between(rng, 0, 3)];
    if (chance(rng, 0.5)) a["railId"] = someId(rng, rails, "r99");
    if (chance(rng, 0.4)) a["position"] = somePosition(rng);
  } else if (name == "AddSource") {
    // In 5 % of calls AddSource gets a rail device's slug.
    a["slug"] = chance(rng, 0.95) ? pick(rng, sourceItems()).slug : pick(rng, items).slug;
    if (chance(rng, 0.3)) a["at"] = randomPoint(rng);
  } else if (name == "RemoveSource") {
    a["sourceId"] = someId(rng, sources, "gen9");
  } else if (name == "SetSourcePhases") {
    a["sourceId"] = someId(rng, sources, "gen9");
    a["phases"] = chance(rng, 0.5) ? 1 : 3;
  } else if (name == "SetInverterParallel") {
    a["sourceId"] = someId(rng, sources, "inv9");
    if (chance(rng, 0.7)) {
      const char* phases[] = {"L1", "L2", "L3"};
      // A blank group in 10 % of calls. The phase is one of L1, L2 and L3.
      a["parallel"] = {{"group", chance(rng, 0.1) ? " " : (chance(rng, 0.5) ? "sys1" : "sys2")},
                       {"phase", phases[between(rng, 0, 2)]}};
    }
  } else if (name == "SetPhaseStyle") {
    Json style = Json::object();
    const char* colours[] = {"modern", "legacy", "neon"};
    const char* names[] = {"L", "ABC", "АБВ", "XYZ"};
    if (chance(rng, 0.7)) style["colors"] = colours[between(rng, 0, 2)];
    if (chance(rng, 0.5)) style["names"] = names[between(rng, 0, 3)];
    a["style"] = style;
  } else if (name == "AddLine") {
    if (chance(rng, 0.3)) a["name"] = chance(rng, 0.2) ? " " : "Kitchen";
    if (chance(rng, 0.3)) a["cable"] = {{"cores", chance(rng, 0.5) ? 5 : 2}, {"lengthM", between(rng, 1, 80)}};
    if (chance(rng, 0.3)) a["withOutlet"] = false;
  } else if (name == "UpdateLine") {
    a["lineId"] = someId(rng, lines, "l99");
    Json patch = Json::object();
    if (chance(rng, 0.4)) patch["name"] = chance(rng, 0.2) ? "  " : "Boiler";
    if (chance(rng, 0.4)) patch["crossSectionMm2"] = chance(rng, 0.8) ? 4.0 : 5.0;
    // Lengths from −5 to 520, negatives included.
    if (chance(rng, 0.4)) patch["lengthM"] = between(rng, -5, 520);
    a["patch"] = patch;
  } else if (name == "RemoveLine") {
    a["lineId"] = someId(rng, lines, "l99");
  } else if (name == "SetLineCores") {
    a["lineId"] = someId(rng, lines, "l99");
    a["cores"] = between(rng, 2, 5);
  } else if (name == "SetLineFeeds") {
    a["lineId"] = someId(rng, lines, "l99");
    if (chance(rng, 0.6)) a["panelId"] = someId(rng, boards, "pn9");
  } else if (name == "PlugAppliance") {
    // In 5 % of calls PlugAppliance gets a rail device's slug.
    a["slug"] = chance(rng, 0.95) ? pick(rng, applianceItems()).slug : pick(rng, items).slug;
    a["fixtureId"] = someId(rng, fixtures, "out99");
  } else if (name == "MoveAppliance") {
    a["applianceId"] = someId(rng, appliances, "kettle-99");
    a["fixtureId"] = someId(rng, fixtures, "out99");
  } else if (name == "RemoveAppliance") {
    a["applianceId"] = someId(rng, appliances, "kettle-99");
  } else if (name == "SetApplianceProfile") {
    a["applianceId"] = someId(rng, appliances, "kettle-99");
    Json patch = Json::object();
    if (chance(rng, 0.8)) {
      const int type = between(rng, 0, 3);
      if (type == 0) patch["profile"] = {{"type", "constant"}};
      // The on time can be negative.
      if (type == 1) patch["profile"] = {{"type", "cycle"}, {"onS", between(rng, -10, 600)}, {"offS", between(rng, 0, 600)}};
      if (type == 2) patch["profile"] = {{"type", "ramp"}, {"peakW", between(rng, 0, 60000)}, {"peakS", between(rng, 0, 30)}};
      if (type == 3) {
        Json windows = Json::array();
        for (int i = between(rng, 0, 3); i > 0; --i) {
          // Window ends are whole hours from 0 to 24, in seconds, and a window's start may come
          // after its end.
          windows.push_back({{"fromS", between(rng, 0, 24) * 3600}, {"toS", between(rng, 0, 24) * 3600}});
        }
        patch["profile"] = {{"type", "schedule"}, {"windows", windows}};
      }
    }
    if (chance(rng, 0.4)) patch["critical"] = chance(rng, 0.5);
    a["patch"] = patch;
  } else if (name == "SetStartStates") {
    // Ids from the board and missing ones, states a document may hold; sometimes nothing at all.
    Json states = Json::object();
    // Any of the six states may go to any device whatever its kind. Whether the state fits the
    // device is left to the command to judge.
    const char* deviceStates[] = {"on", "off", "tripped", "I", "0", "II"};
    for (int i = between(rng, 0, 2); i > 0; --i) states["devices"][someId(rng, devices, "qf99")] = deviceStates[between(rng, 0, 5)];
    for (int i = between(rng, 0, 1); i > 0; --i) states["appliances"][someId(rng, appliances, "kettle-99")] = chance(rng, 0.5) ? "on" : "off";
    // Switch ids are drawn from every plug-in target, so some name outlets, lights or socket
    // devices rather than switches.
    for (int i = between(rng, 0, 1); i > 0; --i) states["switches"][someId(rng, fixtures, "sw99")] = chance(rng, 0.5) ? "on" : "off";
    a["states"] = states;
  } else if (name == "SetApplianceLook") {
    a["applianceId"] = someId(rng, appliances, "kettle-99");
    Json look = Json::object();
    // The name is 61 characters long, blank, or has a doubled space.
    if (chance(rng, 0.6)) look["name"] = chance(rng, 0.1) ? std::string(61, 'x') : (chance(rng, 0.2) ? " " : "Tea  pot");
    // A null icon clears it; "cup" sets one.
    if (chance(rng, 0.5)) look["icon"] = chance(rng, 0.3) ? Json() : Json("cup");
    a["look"] = look;
  } else if (name == "SetProperties") {
    // Real fields with values in and out of their ranges, fields outside the table, and elements
    // that lack the parents of a path.
    const int kind = between(rng, 0, 3);
    Json patch = Json::object();
    if (kind == 0) {
      a["kind"] = "device";
      a["id"] = someId(rng, devices, "qf99");
      const char* paths[] = {"spec.ratedA", "spec.curve", "spec.residualMa", "spec.uMinV", "spec.uMaxV",
                             "spec.outputsOn.1", "spec.conductors.0", "spec.poles", "spec.minV"};
      // Paths and values are paired at random, so a field often gets a value of the wrong type,
      // such as "B" for a rating.
      const Json values[] = {Json(16), Json(13), Json("B"), Json(30), Json(229), Json(231), Json(true), Json("N"), Json(-1)};
      // Zero to two fields, and a repeated path overwrites the earlier one.
      for (int i = between(rng, 0, 2); i > 0; --i) patch[paths[between(rng, 0, 8)]] = values[between(rng, 0, 8)];
    } else if (kind == 1) {
      a["kind"] = "source";
      a["id"] = someId(rng, sources, "gen99");
      const char* paths[] = {"voltageV", "spec.ratedOutputW", "spec.surgeW", "state.socPercent", "spec.neutralBonded",
                             "fixtureId", "spec.mode"};
      const Json values[] = {Json(230), Json(3000), Json(500), Json(50), Json(false), Json(""), Json("backup")};
      for (int i = between(rng, 0, 2); i > 0; --i) patch[paths[between(rng, 0, 6)]] = values[between(rng, 0, 6)];
    } else if (kind == 2) {
      a["kind"] = "appliance";
      a["id"] = someId(rng, appliances, "kettle-99");
      // Power or inrush time from −10 to 60000.
      patch[chance(rng, 0.5) ? "powerW" : "inrush.ms"] = between(rng, -10, 60000);
    } else {
      a["kind"] = "busbar";
      a["id"] = someId(rng, bars, "bus9");
      // A non-integer pin count in 20 % of calls.
      patch["pins"] = chance(rng, 0.2) ? Json(7.5) : Json(between(rng, 0, 26));
    }
    a["patch"] = patch;
    if (chance(rng, 0.3)) a["lookup"] = false;
  } else if (name == "SetDeviceLabel") {
    a["deviceId"] = someId(rng, devices, "qf99");
    // The text is 41 characters long, blank, or padded with doubled spaces.
    a["text"] = chance(rng, 0.1) ? std::string(41, 'c') : (chance(rng, 0.2) ? " " : " Hall  lights ");
  } else if (name == "SetDeviceGroup") {
    a["deviceId"] = someId(rng, devices, "qf99");
    // A group of nine digits, an empty group, or one with inner spaces.
    a["group"] = chance(rng, 0.1) ? "123456789" : (chance(rng, 0.2) ? "" : " 1 2");
  } else if (name == "SetDeviceFeed") {
    a["deviceId"] = someId(rng, devices, "qf99");
    a["feed"] = chance(rng, 0.5) ? "top" : "bottom";
  } else if (name == "SetRailFeed") {
    a["railId"] = someId(rng, rails, "r99");
    a["feed"] = chance(rng, 0.5) ? "top" : "bottom";
  } else if (name == "SetPhaseOrder") {
    a["deviceId"] = someId(rng, devices, "qf99");
    std::vector<std::string> order = {"L1", "L2", "L3"};
    std::shuffle(order.begin(), order.end(), rng);
    // In 10 % of calls the order repeats a phase. In 20 % it is null.
    if (chance(rng, 0.1)) order[0] = order[1];
    a["order"] = chance(rng, 0.2) ? Json() : Json(order);
  } else if (name == "SetStickers" || name == "SetStickersAndGroups") {
    const char* colours[] = {"red", "teal", "black", "plaid"};
    // A null sticker in 20 % of calls. Otherwise any subset of fields, some too long, with too
    // many lines or icons, or an unknown colour.
    auto sticker = [&]() -> Json {
      if (chance(rng, 0.2)) return Json();
      Json st = Json::object();
      if (chance(rng, 0.6)) st["tag"] = chance(rng, 0.1) ? std::string(25, 't') : " QF  1 ";
      if (chance(rng, 0.5)) st["text"] = chance(rng, 0.2) ? "a\n\nb\nc\nd\ne" : "Kitchen\n sockets ";
      if (chance(rng, 0.3)) st["bottom"] = "16A";
      if (chance(rng, 0.4)) st["color"] = colours[between(rng, 0, 3)];
      if (chance(rng, 0.3)) st["icons"] = chance(rng, 0.2) ? Json({"a", "b", "c", "d", "e"}) : Json({"socket", "socket"});
      return st;
    };
    if (name == "SetStickers") {
      Json ids = Json::array();
      for (int i = between(rng, 0, 3); i > 0; --i) ids.push_back(someId(rng, devices, "qf99"));
      a["deviceIds"] = ids;
      a["sticker"] = sticker();
    } else {
      Json changes = Json::array();
      for (int i = between(rng, 0, 3); i > 0; --i) {
        Json c = {{"deviceId", someId(rng, devices, "qf99")}};
        if (chance(rng, 0.6)) c["sticker"] = sticker();
        if (chance(rng, 0.5)) c["group"] = chance(rng, 0.1) ? "123456789" : (chance(rng, 0.3) ? " " : "4");
        changes.push_back(c);
      }
      a["changes"] = changes;
    }
  } else if (name == "RenameProject") {
    // A blank name, a 121-character name, or a short ordinary one.
    a["name"] = chance(rng, 0.1) ? " " : (chance(rng, 0.1) ? std::string(121, 'n') : "Cottage " + std::to_string(between(rng, 1, 3)));
  } else if (name == "SetSpecPrice") {
    a["key"] = chance(rng, 0.5) ? "breaker.c16.1p" : "rcd.40a.30ma";
    // A null price in 30 % of calls. Otherwise a fractional price, which can be negative.
    a["price"] = chance(rng, 0.3) ? Json() : Json(between(rng, -10, 100000) / 7.0);
  } else if (name == "SetEnergyPrices") {
    Json prices = Json::object();
    if (chance(rng, 0.5)) prices["gridPerKwh"] = between(rng, -1, 12000) / 3.0;
    if (chance(rng, 0.4)) prices["fuelPerL"] = between(rng, 0, 90);
    if (chance(rng, 0.3)) prices["exportPerKwh"] = between(rng, 0, 9) / 2.0;
    if (chance(rng, 0.3)) prices["netMetering"] = chance(rng, 0.5);
    a["prices"] = prices;
  } else if (name == "SaveVariant") {
    a["name"] = chance(rng, 0.1) ? " " : "Variant";
    // A fixed timestamp string, so a seed always builds the same arguments.
    a["savedAt"] = "2026-12-16T05:30:00Z";
  } else if (name == "RemoveVariant" || name == "OpenVariant") {
    std::vector<std::string> variants;
    for (const auto& v : d.variants) variants.push_back(v.id);
    a["variantId"] = someId(rng, variants, "v99");
  } else if (name == "SaveScenario") {
    a["name"] = chance(rng, 0.1) ? "" : "Outage";
    Json events = Json::array();
    for (int i = between(rng, 0, 4); i > 0; --i) {
      // Zero to four toggle events, from 0 to 600 s, on real or missing devices.
      events.push_back({{"atS", between(rng, 0, 600)}, {"type", "device.toggle"}, {"target", someId(rng, devices, "qf99")}});
    }
    a["events"] = events;
  } else if (name == "RemoveScenario") {
    std::vector<std::string> scenarios;
    for (const auto& sc : d.scenarios) scenarios.push_back(sc.id);
    a["scenarioId"] = someId(rng, scenarios, "sc99");
  } else if (name == "Paste") {
    // The copied element is a device in 70 % of calls, otherwise an appliance.
    const bool device = chance(rng, 0.7);
    const SelectionItem copied{device ? someId(rng, devices, "qf99") : someId(rng, appliances, "kettle-99"),
                               device ? "device" : "appliance"};
    // A missing id gives no entry. The paste then gets a bare fixture entry with no record or plan
    // position.
    a["entry"] = clipboardEntry(d, copied).value_or(Json{{"kind", "fixture"}});
    if (chance(rng, 0.5)) {
      a["target"] = chance(rng, 0.5) ? Json{{"id", someId(rng, rails, "r99")}, {"kind", "rail"}}
                                     : Json{{"id", someId(rng, fixtures, "out99")}, {"kind", "fixture"}};
    }
  } else if (name == "RemoveSelection") {
    Json items = Json::array();
    // Zero to four items of six kinds, real or missing. An empty selection is possible.
    for (int i = between(rng, 0, 4); i > 0; --i) {
      const int kind = between(rng, 0, 5);
      if (kind == 0) items.push_back({{"id", someId(rng, devices, "qf99")}, {"kind", "device"}});
      if (kind == 1) items.push_back({{"id", someId(rng, wires, "w99")}, {"kind", "wire"}});
      if (kind == 2) items.push_back({{"id", someId(rng, rails, "r99")}, {"kind", "rail"}});
      if (kind == 3) items.push_back({{"id", someId(rng, lines, "l99")}, {"kind", "line"}});
      if (kind == 4) items.push_back({{"id", someId(rng, appliances, "kettle-99")}, {"kind", "appliance"}});
      if (kind == 5) items.push_back({{"id", someId(rng, bars, "bus9")}, {"kind", "busbar"}});
    }
    a["items"] = items;
  } else if (name == "AddFloor") {
    if (chance(rng, 0.5)) a["name"] = chance(rng, 0.2) ? " " : "Attic";
  } else if (name == "RenameFloor" || name == "RemoveFloor") {
    a["floorId"] = someId(rng, floors, "f9");
    if (name == "RenameFloor") a["name"] = chance(rng, 0.2) ? "" : "Loft";
  } else if (name == "AddRoom") {
    const Json corner = randomPoint(rng);
    a["a"] = corner;
    // The second corner is offset by −100 to 500 on each axis, so rooms can be inverted or flat.
    a["b"] = {{"x", corner["x"].get<int>() + between(rng, -100, 500)}, {"y", corner["y"].get<int>() + between(rng, -100, 500)}};
    if (chance(rng, 0.3)) a["name"] = chance(rng, 0.2) ? " " : "Bath";
    if (chance(rng, 0.4)) a["floorId"] = someId(rng, floors, "f9");
  } else if (name == "UpdateRoom") {
    a["roomId"] = someId(rng, rooms, "room9");
    Json patch = Json::object();
    const char* kinds[] = {"living", "bedroom", "kitchen", "bathroom", "corridor", "other"};
    if (chance(rng, 0.3)) patch["name"] = chance(rng, 0.2) ? " " : "Hall";
    if (chance(rng, 0.3)) patch["kind"] = kinds[between(rng, 0, 5)];
    // Moves by −300 to 300 across and by whole hundreds from −200 to 200 down.
    if (chance(rng, 0.4)) patch["move"] = {{"x", between(rng, -300, 300)}, {"y", between(rng, -2, 2) * 100}};
    if (chance(rng, 0.4)) {
      Json corners = Json::array();
      for (int i = between(rng, 2, 6); i > 0; --i) corners.push_back(randomPoint(rng));
      if (chance(rng, 0.6)) {
        // In 60 % of calls the random corners give way to an axis-aligned rectangle of 50 to 400
        // per side. It starts at x −400, 0, 400, 800 or 1200, on the same grid as the random
        // board's rooms.
        const int x = between(rng, -1, 3) * 400, w = between(rng, 1, 8) * 50, h = between(rng, 1, 8) * 50;
        corners = Json::array({{{"x", x}, {"y", 0}}, {{"x", x + w}, {"y", 0}}, {{"x", x + w}, {"y", h}}, {{"x", x}, {"y", h}}});
      }
      patch["polygon"] = corners;
    }
    a["patch"] = patch;
  } else if (name == "RemoveRoom") {
    a["roomId"] = someId(rng, rooms, "room9");
  } else if (name == "AddPoint") {
    const char* kinds[] = {"outlet", "light", "switch"};
    a["lineId"] = someId(rng, lines, "l99");
    a["kind"] = kinds[between(rng, 0, 2)];
    a["position"] = randomPoint(rng);
    if (chance(rng, 0.3)) a["floorId"] = someId(rng, floors, "f9");
    if (chance(rng, 0.3)) a["heightCm"] = between(rng, 0, 300);
  } else if (name == "UpdatePoint") {
    const char* kinds[] = {"outlet", "light", "switch"};
    a["fixtureId"] = someId(rng, fixtures, "out99");
    Json patch = Json::object();
    if (chance(rng, 0.2)) patch["lineId"] = someId(rng, lines, "l99");
    if (chance(rng, 0.3)) patch["kind"] = kinds[between(rng, 0, 2)];
    if (chance(rng, 0.3)) {
      Json controls = Json::array();
      for (int i = between(rng, 0, 2); i > 0; --i) controls.push_back(someId(rng, fixtures, "lt99"));
      patch["controls"] = controls;
    }
    // A null height in 30 % of calls.
    if (chance(rng, 0.2)) patch["heightCm"] = chance(rng, 0.3) ? Json() : Json(between(rng, 0, 300));
    if (chance(rng, 0.2)) patch["state"] = chance(rng, 0.5) ? "on" : "off";
    if (chance(rng, 0.2)) patch["phases"] = chance(rng, 0.5) ? Json() : Json(3);
    if (chance(rng, 0.2)) patch["ratedA"] = chance(rng, 0.5) ? 16 : 32;
    if (chance(rng, 0.2)) patch["floor"] = someId(rng, floors, "f9");
    if (chance(rng, 0.4)) patch["position"] = randomPoint(rng);
    a["patch"] = patch;
  } else if (name == "RemovePoint") {
    a["fixtureId"] = someId(rng, fixtures, "out99");
  } else if (name == "AddOpening") {
    a["roomId"] = someId(rng, rooms, "room9");
    a["kind"] = chance(rng, 0.5) ? "door" : "window";
    a["at"] = randomPoint(rng);
    if (chance(rng, 0.4)) a["widthCm"] = between(rng, 20, 450);
  } else if (name == "UpdateOpening") {
    a["openingId"] = someId(rng, openings, "door9");
    if (chance(rng, 0.3)) {
      // A null patch instead of an object.
      a["patch"] = nullptr;
    } else {
      Json patch = Json::object();
      if (chance(rng, 0.6)) patch["at"] = randomPoint(rng);
      if (chance(rng, 0.5)) patch["widthCm"] = between(rng, 20, 450);
      a["patch"] = patch;
    }
  } else if (name == "PlaceBoardOnPlan") {
    a["panelId"] = someId(rng, boards, "pn9");
    // A null position in 30 % of calls.
    a["position"] = chance(rng, 0.3) ? Json() : randomPoint(rng);
    if (chance(rng, 0.4)) a["floorId"] = someId(rng, floors, "f9");
  } else if (name == "SetLineLengths") {
    Json lengths = Json::object();
    // A repeated line id overwrites the earlier length.
    for (int i = between(rng, 0, 2); i > 0; --i) lengths[someId(rng, lines, "l99")] = between(rng, 0, 520);
    a["lengths"] = lengths;
  }
  // The name is returned with its arguments so a failure can print both.
  return {name, a};
}

// ---- invariants ----

std::string invariantProblem(const Document& d) {
  // Collects every broken rule as a part ending in "; ". An empty string means the document holds
  // all of them.
  std::ostringstream out;
  const std::string text = writeDocument(d);
  // The written document must read back without error and equal the original field for field.
  const ReadResult read = readDocument(text);
  if (!read.ok) return "the reader refuses it: " + read.error;
  if (!(read.document == d)) return "it does not read back as written";

  // Devices, busbars, sources, lines, fixtures, wires and appliances share one id space. Rooms and
  // openings are checked on their own, further on.
  std::unordered_set<std::string> elements;
  auto unique = [&](const std::string& id) {
    if (!elements.insert(id).second) out << "duplicate id " << id << "; ";
  };
  std::unordered_map<std::string, const Device*> devices;
  for (const auto& r : d.panel.rails) {
    // `end` is the first module after the previous device. Each device must sit at a whole,
    // non-negative module, at or after `end`, and within the rail. On a 6-module rail a 2-wide
    // device at 3 ends at 5, so a device at 4 overlaps it.
    double end = 0;
    for (const auto& dev : r.devices) {
      unique(dev.id);
      devices[dev.id] = &dev;
      const double w = moduleWidth(dev.spec);
      // This check catches half-module positions such as 2.5 from somePosition.
      if (dev.position != std::floor(dev.position) || dev.position < 0) out << dev.id << " at " << dev.position << "; ";
      if (dev.position < end) out << dev.id << " overlaps or is out of order on " << r.id << "; ";
      if (dev.position + w > r.modules) out << dev.id << " passes the end of " << r.id << "; ";
      end = dev.position + w;
    }
  }
  // The terminals are read once and used for both wire ends and comb teeth.
  const TerminalRegistry registry = terminalRegistry(d);
  for (const auto& b : d.panel.busbars) unique(b.id);
  for (const auto& s : d.sources) unique(s.id);
  for (const auto& l : d.lines) unique(l.id);
  for (const auto& f : d.fixtures) unique(f.id);
  for (const auto& w : d.wires) unique(w.id);
  for (const auto& a : d.appliances) unique(a.id);
  for (const auto& w : d.wires) {
    for (const auto& end : {w.from, w.to}) {
      if (!registry.find(end)) out << "wire " << w.id << " dangles at " << end << "; ";
    }
  }
  std::unordered_set<std::string> fixtures;
  for (const auto& f : d.fixtures) fixtures.insert(f.id);
  // An appliance must sit on a socket device or on a fixture. A non-socket device with that id
  // does not count.
  for (const auto& a : d.appliances) {
    const auto dev = devices.find(a.fixtureId);
    const bool socketDevice = dev != devices.end() && dev->second->spec.kind == "socket";
    if (!socketDevice && fixtures.count(a.fixtureId) == 0) out << "appliance " << a.id << " plugged into nothing; ";
  }
  // Teeth are summed per group, so a grouped comb is judged with its partners.
  std::unordered_map<std::string, std::size_t> groupTeeth;
  for (const auto& b : d.panel.busbars) {
    if (b.kind == "comb" && b.group) groupTeeth[*b.group] += b.terminals ? b.terminals->size() : 0;
  }
  for (const auto& b : d.panel.busbars) {
    if (b.kind != "comb") continue;
    const std::size_t n = b.terminals ? b.terminals->size() : 0;
    // A grouped comb needs at least one tooth of its own and two in its group. An ungrouped comb
    // needs two. The three-phase combs of randomBoard each hold one tooth in a group of three, so
    // they pass.
    if (b.group ? (n < 1 || groupTeeth[*b.group] < 2) : n < 2) out << "comb " << b.id << " joins too few; ";
    for (const auto& t : b.terminals.value_or(std::vector<std::string>{})) {
      if (!registry.find(t)) out << "comb " << b.id << " on a missing terminal " << t << "; ";
    }
  }
  std::unordered_set<std::string> boards;
  for (const auto& p : panelsOf(d)) boards.insert(p.id);
  // When the document lists boards, "main" must come first.
  if (!d.panels.empty() && d.panels.front().id != "main") out << "the first board is not main; ";
  for (const auto& r : d.panel.rails) {
    if (boards.count(panelOf(r)) == 0) out << "rail " << r.id << " on a missing board; ";
    // A rail must be on an existing board and hold 1 to 200 modules.
    if (r.modules < 1 || r.modules > 200) out << "rail " << r.id << " of " << r.modules << " modules; ";
  }
  std::unordered_map<std::string, const Line*> lines;
  for (const auto& l : d.lines) {
    lines[l.id] = &l;
    if (l.feeds && boards.count(*l.feeds) == 0) out << "line " << l.id << " feeds a missing board; ";
  }
  std::unordered_map<std::string, std::string> fixtureKinds;
  for (const auto& f : d.fixtures) fixtureKinds[f.id] = f.kind;
  for (const auto& f : d.fixtures) {
    const auto line = lines.find(f.lineId);
    if (line == lines.end()) out << "fixture " << f.id << " on a missing line; ";
    else if (line->second->feeds) out << "fixture " << f.id << " on a feeder; ";
    for (const auto& c : f.controls.value_or(std::vector<std::string>{})) {
      // Looking up an unknown id inserts an empty kind, so a switch that controls a missing
      // fixture fails this check too.
      if (fixtureKinds[c] != "light") out << "switch " << f.id << " controls " << c << ", not a light; ";
    }
  }
  std::unordered_set<std::string> rooms;
  std::unordered_set<std::string> openings;
  for (const auto& r : d.rooms) {
    if (!rooms.insert(r.id).second) out << "duplicate room " << r.id << "; ";
    // A room may not reuse the id of any element gathered above.
    if (elements.count(r.id) != 0) out << "room " << r.id << " takes an element id; ";
    for (const auto& o : r.openings.value_or(std::vector<Opening>{})) {
      // Opening ids are unique across all rooms. Openings without an id all count as the empty id,
      // so two of them would clash.
      if (!openings.insert(o.id.value_or("")).second) out << "duplicate opening " << o.id.value_or("") << "; ";
    }
  }
  for (const auto& f : d.fixtures) {
    if (f.roomId && rooms.count(*f.roomId) == 0) out << "point " << f.id << " in a missing room; ";
  }
  bool threePhaseGrid = false;
  for (const auto& s : d.sources) threePhaseGrid = threePhaseGrid || (s.type == "grid" && s.phases == 3.0);
  // The meta phase system must be "three" exactly when some grid source is three-phase, and
  // "single" otherwise.
  if (d.meta.phaseSystem != (threePhaseGrid ? "three" : "single")) out << "phaseSystem " << d.meta.phaseSystem << "; ";
  return out.str();
}

// ---- the property ----

TEST(CommandProperty, RandomSequencesKeepInvariantsAndUndoExactly) {
  const CommandContext ctx = context();
  // 3000 sequences of 30 steps give 90000 attempted commands.
  constexpr int kSequences = 3000;
  constexpr int kSteps = 30;
  int applied = 0;
  int refused = 0;
  std::map<std::string, int> changedBy;
  for (int seed = 1; seed <= kSequences; ++seed) {
    // Each sequence has its own seed, so the board and every command of a failing seed come back
    // the same on a rerun.
    Rng rng(static_cast<std::uint64_t>(seed));
    const Document start = randomBoard(rng, ctx);
    const std::string startProblem = invariantProblem(start);
    // The generated board must already hold the invariants, so the direct edits in randomBoard
    // stay within them.
    ASSERT_EQ(startProblem, "") << "seed " << seed << ": the random board itself";
    DocumentStore store(ctx.texts, start);
    // One snapshot per change, starting with the initial document. These are the exact documents
    // undo and redo must reproduce.
    std::vector<DocumentPtr> states = {store.documentPtr()};
    for (int step = 0; step < kSteps; ++step) {
      // Each command is drawn against the current document, so its ids reflect every earlier step.
      const auto [name, args] = randomCommand(rng, store.document());
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + name + " " +
                                writeJson(args);
      const BuiltCommand built = buildCommand(name, args, store.document(), ctx);
      // A paste settles its place while it is built: no room, or a product gone, is its refusal.
      if (!built.ok() && name == "Paste" && built.error.reason.find("Invalid argument") == std::string::npos) {
        ++refused;
        continue;
      }
      ASSERT_TRUE(built.ok()) << where << ": " << built.error.reason;
      // The pointer is kept, not just a copy, so a refusal must leave the very same document
      // object in the store.
      const DocumentPtr before = store.documentPtr();
      const auto version = store.version();
      const CommandResult r = store.execute(*built.command);
      if (!r.ok) {
        ++refused;
        ASSERT_FALSE(r.reason.empty()) << where;
        // A reason starting with "editor." is taken as a text key that was never turned into
        // words.
        ASSERT_EQ(r.reason.rfind("editor.", 0), std::string::npos) << where << ": a reason without a text";
        ASSERT_EQ(store.documentPtr(), before) << where;
        ASSERT_EQ(store.version(), version) << where;
        continue;
      }
      ++applied;
      // An applied command that leaves the version unchanged counts as applied but adds no
      // snapshot. The undo walk below then requires that it also added no undo step.
      if (store.version() == version) continue;
      ++changedBy[name];
      const std::string problem = invariantProblem(store.document());
      ASSERT_EQ(problem, "") << where;
      states.push_back(store.documentPtr());
    }
    // Every step undone gives back the document before it, exactly; redone, the one after it.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(store.undo()) << "seed " << seed;
      ASSERT_TRUE(store.document() == *states[i - 1]) << "seed " << seed << " undo to state " << i - 1;
    }
    // After the first document nothing is left to undo, so a change that left the version alone
    // while adding an undo step would show up here.
    ASSERT_FALSE(store.undo());
    // Redo must then replay every change in order.
    for (std::size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(store.redo()) << "seed " << seed;
      ASSERT_TRUE(store.document() == *states[i]) << "seed " << seed << " redo to state " << i;
    }
  }
  // The generator must exercise both sides, or the property says little.
  EXPECT_GT(applied, kSequences * kSteps / 10);
  EXPECT_GT(refused, kSequences * kSteps / 10);
  // Every command in the table must have changed a board more than 20 times over the whole run. A
  // name that never changed one counts as 0.
  for (const auto& info : commandTable()) {
    EXPECT_GT(changedBy[std::string(info.name)], 20) << info.name << " hardly ever changed a board";
  }
}

}  // namespace
}  // namespace tarvel::editing
