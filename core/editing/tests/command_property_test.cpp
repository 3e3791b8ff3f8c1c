// Thousands of random command sequences on random boards. After every applied command the document
// reads back as it was written and keeps the board's invariants; undoing every step gives back
// exactly the earlier documents, redoing them the later ones; a refusal changes nothing.
// Seeded: a failure names the seed and step that reproduce it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "catalog/catalog.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "editing/board_edits.h"
#include "editing/command_table.h"
#include "editing/document_store.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using Rng = std::mt19937_64;

// ---- the catalog the random commands draw from ----

// Every rail device of the built-in catalog.
const std::vector<CatalogEntry>& railItems() {
  static const std::vector<CatalogEntry> items = [] {
    std::vector<CatalogEntry> out;
    for (const auto& e : builtinCatalog().entries()) {
      if (isDeviceKind(e.kind)) out.push_back(e);
    }
    return out;
  }();
  return items;
}

CommandContext context() {
  CommandContext c;
  c.texts = testing::englishTexts();
  c.findItem = builtinCatalogLookup();
  return c;
}

template <class T>
const T& pick(Rng& rng, const std::vector<T>& v) {
  return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
}

bool chance(Rng& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

int between(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// ---- random boards ----

std::vector<std::string> allDeviceIds(const Document& d) {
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
  for (const auto& t : deviceTerminals(dev)) {
    if (t.key.size() > 3 && t.key.compare(t.key.size() - 3, 3, ".in") == 0) return t.ref;
  }
  return std::nullopt;
}

Document randomBoard(Rng& rng, const CommandContext& ctx) {
  DocumentStore store(ctx.texts, testing::board().rail("r1", between(rng, 4, 36)).doc());
  auto run = [&](const char* name, Json args) {
    const BuiltCommand b = buildCommand(name, args, store.document(), ctx);
    if (b.ok()) store.execute(*b.command);
  };
  if (chance(rng, 0.4)) run("AddPanel", {{"kind", chance(rng, 0.5) ? "sub" : "facade"}, {"modules", between(rng, 4, 24)}});
  for (int i = between(rng, 0, 2); i > 0; --i) {
    Json args = {{"modules", between(rng, 4, 30)}};
    const auto boards = panelsOf(store.document());
    args["panelId"] = pick(rng, boards).id;
    run("AddRail", args);
  }
  const auto& items = railItems();
  for (int i = between(rng, 0, 14); i > 0; --i) run("PlaceDevice", {{"slug", pick(rng, items).slug}});
  if (chance(rng, 0.3)) run("FillBlanks", {{"railId", pick(rng, railIdList(store.document()))}});

  Document d = store.document();
  // Wires, combs, circuits and appliances are laid directly: their own commands are not the ones
  // under test here, only what device, rail and board commands do to them.
  // Wire ends are real terminals of the board: sources, bars and devices.
  std::vector<std::string> ends;
  const TerminalRegistry registry = terminalRegistry(d);
  for (const auto& t : registry.all()) ends.push_back(t.ref);
  int wire = 0;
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
  int comb = 0;
  for (const auto& r : d.panel.rails) {
    std::vector<std::string> teeth;
    for (const auto& dev : r.devices) {
      if (const auto t = inputTerminal(dev)) teeth.push_back(*t);
    }
    if (teeth.size() < 2 || !chance(rng, 0.5)) continue;
    if (teeth.size() >= 3 && chance(rng, 0.4)) {
      const std::string group = "comb" + std::to_string(comb + 1);
      for (std::size_t k = 0; k < 3; ++k) {
        Busbar b;
        b.id = "comb" + std::to_string(++comb);
        b.kind = "comb";
        b.conductor = "L" + std::to_string(k + 1);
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
  std::vector<std::string> sockets;
  for (const auto& r : d.panel.rails) {
    for (const auto& dev : r.devices) {
      if (dev.spec.kind == "socket") sockets.push_back(dev.id);
    }
  }
  const auto boards = panelsOf(d);
  for (int i = between(rng, 0, 2); i > 0; --i) {
    Line l;
    l.id = "l" + std::to_string(i);
    l.name = "Circuit " + std::to_string(i);
    l.cable = Cable{3, 2.5, 15, Json()};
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
    }
    if (chance(rng, 0.5)) l.position = Point{10.0 * i, 20, Json()};
    d.lines.push_back(std::move(l));
  }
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
  if (real.empty() || chance(rng, 0.1)) return bogus;
  return pick(rng, real);
}

double somePosition(Rng& rng) {
  if (chance(rng, 0.05)) return between(rng, 0, 20) + 0.5;
  return between(rng, -1, 40);
}

Json randomPoint(Rng& rng) { return {{"x", between(rng, -50, 500)}, {"y", between(rng, -50, 500)}}; }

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

  const auto& table = commandTable();
  const std::string name(pick(rng, table).name);
  Json a = Json::object();
  if (name == "PlaceDevice") {
    a["slug"] = pick(rng, items).slug;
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
      move["devices"][someId(rng, devices, "qf99")] = {{"railId", someId(rng, rails, "r99")}, {"position", somePosition(rng)}};
    }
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
    if (chance(rng, 0.8)) a["modules"] = chance(rng, 0.1) ? 80 : between(rng, 4, 40);
    if (chance(rng, 0.5)) a["panelId"] = someId(rng, boards, "pn9");
  } else if (name == "UpdateRail") {
    a["railId"] = someId(rng, rails, "r99");
    Json patch = Json::object();
    if (chance(rng, 0.4)) patch["name"] = chance(rng, 0.1) ? " " : "Rail " + std::to_string(between(rng, 1, 5));
    if (chance(rng, 0.5)) patch["modules"] = between(rng, 2, 60);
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
    const char* kinds[] = {"sub", "sub", "facade", "main"};
    a["kind"] = kinds[between(rng, 0, 3)];
    if (chance(rng, 0.3)) a["name"] = chance(rng, 0.2) ? "  " : "Shed";
    if (chance(rng, 0.5)) a["modules"] = between(rng, 2, 30);
  } else if (name == "RenamePanel") {
    a["panelId"] = someId(rng, boards, "pn9");
    a["patch"] = {{"name", chance(rng, 0.1) ? "" : "Board " + std::to_string(between(rng, 1, 3))}};
  } else if (name == "RemovePanel") {
    a["panelId"] = someId(rng, boards, "pn9");
  }
  return {name, a};
}

// ---- invariants ----

std::string invariantProblem(const Document& d) {
  std::ostringstream out;
  const std::string text = writeDocument(d);
  const ReadResult read = readDocument(text);
  if (!read.ok) return "the reader refuses it: " + read.error;
  if (!(read.document == d)) return "it does not read back as written";

  std::unordered_set<std::string> elements;
  auto unique = [&](const std::string& id) {
    if (!elements.insert(id).second) out << "duplicate id " << id << "; ";
  };
  std::unordered_map<std::string, const Device*> devices;
  for (const auto& r : d.panel.rails) {
    double end = 0;
    for (const auto& dev : r.devices) {
      unique(dev.id);
      devices[dev.id] = &dev;
      const double w = moduleWidth(dev.spec);
      if (dev.position != std::floor(dev.position) || dev.position < 0) out << dev.id << " at " << dev.position << "; ";
      if (dev.position < end) out << dev.id << " overlaps or is out of order on " << r.id << "; ";
      if (dev.position + w > r.modules) out << dev.id << " passes the end of " << r.id << "; ";
      end = dev.position + w;
    }
  }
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
  for (const auto& a : d.appliances) {
    const auto dev = devices.find(a.fixtureId);
    const bool socketDevice = dev != devices.end() && dev->second->spec.kind == "socket";
    if (!socketDevice && fixtures.count(a.fixtureId) == 0) out << "appliance " << a.id << " plugged into nothing; ";
  }
  std::unordered_map<std::string, std::size_t> groupTeeth;
  for (const auto& b : d.panel.busbars) {
    if (b.kind == "comb" && b.group) groupTeeth[*b.group] += b.terminals ? b.terminals->size() : 0;
  }
  for (const auto& b : d.panel.busbars) {
    if (b.kind != "comb") continue;
    const std::size_t n = b.terminals ? b.terminals->size() : 0;
    if (b.group ? (n < 1 || groupTeeth[*b.group] < 2) : n < 2) out << "comb " << b.id << " joins too few; ";
    for (const auto& t : b.terminals.value_or(std::vector<std::string>{})) {
      if (!registry.find(t)) out << "comb " << b.id << " on a missing terminal " << t << "; ";
    }
  }
  std::unordered_set<std::string> boards;
  for (const auto& p : panelsOf(d)) boards.insert(p.id);
  if (!d.panels.empty() && d.panels.front().id != "main") out << "the first board is not main; ";
  for (const auto& r : d.panel.rails) {
    if (boards.count(panelOf(r)) == 0) out << "rail " << r.id << " on a missing board; ";
    if (r.modules < 1 || r.modules > 200) out << "rail " << r.id << " of " << r.modules << " modules; ";
  }
  for (const auto& l : d.lines) {
    if (l.feeds && boards.count(*l.feeds) == 0) out << "line " << l.id << " feeds a missing board; ";
  }
  return out.str();
}

// ---- the property ----

TEST(CommandProperty, RandomSequencesKeepInvariantsAndUndoExactly) {
  const CommandContext ctx = context();
  constexpr int kSequences = 3000;
  constexpr int kSteps = 30;
  int applied = 0;
  int refused = 0;
  std::map<std::string, int> changedBy;
  for (int seed = 1; seed <= kSequences; ++seed) {
    Rng rng(static_cast<std::uint64_t>(seed));
    const Document start = randomBoard(rng, ctx);
    const std::string startProblem = invariantProblem(start);
    ASSERT_EQ(startProblem, "") << "seed " << seed << ": the random board itself";
    DocumentStore store(ctx.texts, start);
    std::vector<DocumentPtr> states = {store.documentPtr()};
    for (int step = 0; step < kSteps; ++step) {
      const auto [name, args] = randomCommand(rng, store.document());
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + name + " " +
                                writeJson(args);
      const BuiltCommand built = buildCommand(name, args, store.document(), ctx);
      ASSERT_TRUE(built.ok()) << where << ": " << built.error.reason;
      const DocumentPtr before = store.documentPtr();
      const auto version = store.version();
      const CommandResult r = store.execute(*built.command);
      if (!r.ok) {
        ++refused;
        ASSERT_FALSE(r.reason.empty()) << where;
        ASSERT_EQ(r.reason.rfind("editor.", 0), std::string::npos) << where << ": a reason without a text";
        ASSERT_EQ(store.documentPtr(), before) << where;
        ASSERT_EQ(store.version(), version) << where;
        continue;
      }
      ++applied;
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
    ASSERT_FALSE(store.undo());
    for (std::size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(store.redo()) << "seed " << seed;
      ASSERT_TRUE(store.document() == *states[i]) << "seed " << seed << " redo to state " << i;
    }
  }
  // The generator must exercise both sides, or the property says little.
  EXPECT_GT(applied, kSequences * kSteps / 10);
  EXPECT_GT(refused, kSequences * kSteps / 10);
  for (const auto& info : commandTable()) {
    EXPECT_GT(changedBy[std::string(info.name)], 20) << info.name << " hardly ever changed a board";
  }
}

}  // namespace
}  // namespace tarvel::editing
