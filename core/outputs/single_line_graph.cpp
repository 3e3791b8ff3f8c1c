// The single-line graph: electrical nets as unions of terminal references, then one edge from each
// output terminal to each input terminal of another node in the same net.
#include "outputs/single_line_graph.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "engine/union_find.h"

namespace tarvel::outputs {

namespace {

// One terminal of a node that takes part in the diagram.
struct SldPortTerminal {
  // terminalRef of owner and key; it is the key under which SldNets groups terminals into nets.
  std::string ref;
  // Edges run only from an output terminal to an input terminal of another node.
  bool output = false;
  std::optional<std::string> port;
};

struct SldNodeTerminals {
  std::vector<SldPortTerminal> terminals;
  // Each node's phases count comes from this set; three or more distinct entries make it
  // three-phase.
  std::unordered_set<std::string> phaseConductors;  // L, L1, L2, L3 seen on the node's terminals
};

// Only the device path filters by this. Sources add their terminals by key, so a battery's DC-
// still becomes an input.
bool sldTakesPart(std::string_view conductor) { return isPhaseConductor(conductor) || conductor == "DC+"; }

bool sldEndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The key up to the first dot, or the whole key: "ac_in.L1" gives "ac_in", "DC+" gives "DC+".
std::string_view sldFirstPart(std::string_view key) { return key.substr(0, key.find('.')); }

void sldAdd(SldNodeTerminals& out, const std::string& ownerId, std::string_view key, bool output,
            std::optional<std::string> port = std::nullopt) {
  out.terminals.push_back({terminalRef(ownerId, key), output, std::move(port)});
}

SldNodeTerminals sldSourceTerminals(const Source& source) {
  SldNodeTerminals out;
  const std::string& type = source.type;
  for (const OwnedTerminal& t : sourceTerminals(source)) {
    if (isPhaseConductor(t.conductor)) out.phaseConductors.insert(t.conductor);
    const std::string_view key = t.key;
    const std::string_view group = sldFirstPart(key);
    const bool phase = isPhaseConductor(t.conductor);
    // Grid and generator have only outputs, so they never receive edges and always start a tree.
    if (type == "grid" || type == "generator") {
      if (phase) sldAdd(out, source.id, key, true);
    } else if (type == "battery") {
      // A battery is fed on its minus pole by the plus pole of the one before it in a series string.
      if (key == "DC-") sldAdd(out, source.id, key, false);
      if (key == "DC+") sldAdd(out, source.id, key, true);
    } else if (type == "solar") {
      if (key == "DC+") sldAdd(out, source.id, key, true);
    } else if (type == "pv_inverter") {
      if (key == "pv.DC+") sldAdd(out, source.id, key, false, "pv");
      if (key == "ac.L") sldAdd(out, source.id, key, true);
    } else if (type == "power_station" || type == "stabilizer" || type == "inverter") {
      if (group == "ac_in" && phase) sldAdd(out, source.id, key, false);
      if (group == "ac_out" && phase) sldAdd(out, source.id, key, true);
      // Power stations and stabilizers stop here; only an inverter goes on to its dc, pv and gen
      // inputs.
      if (type != "inverter") continue;
      if (key == "dc.DC+") sldAdd(out, source.id, key, false, "dc");
      if (key == "pv.DC+") sldAdd(out, source.id, key, false, "pv");
      if (group == "gen" && phase) sldAdd(out, source.id, key, false, "gen");
    }
  }
  return out;
}

SldNodeTerminals sldDeviceTerminals(const Device& device) {
  SldNodeTerminals out;
  const std::string& kind = device.spec.kind;
  // A device fed from the bottom edge takes its supply on the `.out` terminals: read them as its
  // inputs, or the diagram would draw it upside down, cut off from both neighbours.
  const bool fedFromBottom = device.feed == "bottom" && mayBeFedFromEitherEdge(device);
  for (const TerminalDescriptor& t : deviceTerminals(device)) {
    if (isPhaseConductor(t.conductor)) out.phaseConductors.insert(t.conductor);
    if (!sldTakesPart(t.conductor)) continue;
    const std::string_view key = t.key;
    const std::string_view group = sldFirstPart(key);
    if (kind == "changeover") {
      if (group == "I" || group == "II") sldAdd(out, device.id, key, false, std::string(group));
      else if (group == "out") sldAdd(out, device.id, key, true);
      continue;
    }
    if (kind == "current_transformer") {
      if (key == "P1") sldAdd(out, device.id, key, false);
      if (key == "P2") sldAdd(out, device.id, key, true);
      continue;
    }
    // Every taking-part terminal is an input, so sockets and surge protectors only ever end an
    // edge.
    if (kind == "socket" || kind == "spd") {
      sldAdd(out, device.id, key, false);
      continue;
    }
    const bool in = sldEndsWith(key, ".in");
    const bool outKey = sldEndsWith(key, ".out");
    // Terminals without an .in or .out suffix join no edge.
    if (!in && !outKey) continue;
    std::optional<std::string> port;
    if (kind == "current_relay" && group == "C") port = "C";
    // Normally .out is an output and .in an input. Fed from the bottom, the comparison flips them:
    // .out gives false (an input) and .in gives true.
    sldAdd(out, device.id, key, outKey != fedFromBottom, std::move(port));
  }
  return out;
}

SldNodeTerminals sldLineTerminals(const Line& line) {
  SldNodeTerminals out;
  for (const std::string& c : linePhaseCores(line.cable.cores)) {
    out.phaseConductors.insert(c);
    // Each phase core gives a start input and an end output. The second loop puts every end after
    // every start.
    sldAdd(out, line.id, c + ".start", false);
  }
  for (const std::string& c : linePhaseCores(line.cable.cores)) sldAdd(out, line.id, c + ".end", true);
  return out;
}

// Terminal references numbered as they are met, joined into nets.
class SldNets {
 public:
  int id(const std::string& ref) {
    // The set is created only the first time a reference is met, so repeated references share one
    // id. A reference first seen through net() gets a set of its own.
    auto [it, added] = index_.try_emplace(ref, 0);
    if (added) it->second = sets_.add();
    return it->second;
  }
  void join(const std::string& a, const std::string& b) {
    const int ia = id(a);
    const int ib = id(b);
    sets_.merge(ia, ib);
  }
  void joinAll(const std::vector<std::string>& refs) {
    // Joins every reference to the first; with fewer than two references nothing happens.
    for (std::size_t i = 1; i < refs.size(); ++i) join(refs[0], refs[i]);
  }
  int net(const std::string& ref) { return sets_.find(id(ref)); }

 private:
  std::unordered_map<std::string, int> index_;
  engine::UnionFind sets_;
};

}  // namespace

bool isSingleLineNodeDevice(const Device& device) {
  const std::string& kind = device.spec.kind;
  if (kind == "blank" || kind == "terminal_block" || kind == "intermediate_relay" || kind == "plc" ||
      kind == "power_supply" || kind == "indicator") {
    return false;
  }
  // A meter on current transformers measures beside the circuit; a relay with a contact output
  // only signals: neither carries the supply.
  if (kind == "meter" && device.spec.ct.value_or(false) && device.spec.phases.value_or(1) == 3) return false;
  if (kind == "voltage_relay" && device.spec.output == "contact") return false;
  return true;
}

SingleLineGraph singleLineGraph(const Document& document) {
  SldNets nets;
  // Nets are complete before any node is made. Wires join their two ends, and each device's
  // pass-through groups join terminals inside the device.
  for (const Wire& wire : document.wires) nets.join(wire.from, wire.to);
  for (const Rail& rail : document.panel.rails) {
    for (const Device& device : rail.devices) {
      for (const auto& group : passThroughGroups(device)) {
        std::vector<std::string> refs;
        refs.reserve(group.size());
        for (const std::string& key : group) refs.push_back(terminalRef(device.id, key));
        nets.joinAll(refs);
      }
    }
  }
  for (const Busbar& bar : document.panel.busbars) {
    // A comb joins the terminal references it lists. A bus joins its own terminals, so everything
    // wired to any of them shares one net.
    if (bar.kind == "comb" && bar.terminals) nets.joinAll(*bar.terminals);
    if (bar.kind == "bus") {
      std::vector<std::string> refs;
      for (const OwnedTerminal& t : busbarTerminals(bar)) refs.push_back(terminalRef(bar.id, t.key));
      nets.joinAll(refs);
    }
  }

  SingleLineGraph graph;
  std::vector<SldNodeTerminals> terminals;
  auto addNode = [&](const std::string& id, const char* kind, const std::string& type, SldNodeTerminals t) {
    graph.nodes.push_back({id, kind, type, t.phaseConductors.size() >= 3 ? 3 : 1});
    terminals.push_back(std::move(t));
  };
  for (const Source& source : document.sources) addNode(source.id, "source", source.type, sldSourceTerminals(source));
  for (const Rail& rail : document.panel.rails) {
    std::vector<const Device*> devices;
    for (const Device& device : rail.devices) {
      if (isSingleLineNodeDevice(device)) devices.push_back(&device);
    }
    // Non-node devices are filtered out first. stable_sort keeps document order for devices at
    // equal positions.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const Device* a, const Device* b) { return a->position < b->position; });
    for (const Device* device : devices) addNode(device->id, "device", device->spec.kind, sldDeviceTerminals(*device));
  }
  for (const Line& line : document.lines) addNode(line.id, "line", "line", sldLineTerminals(line));

  // Inputs by net, in node order, so that edges come out in node order of their targets.
  struct SldInput {
    std::size_t node;
    // Points into terminals, which is no longer changed after this, so the pointers stay valid.
    const std::optional<std::string>* port;
  };
  // Keyed by net id. Each vector is in node order because the outer loop counts nodes upwards.
  std::unordered_map<int, std::vector<SldInput>> inputs;
  for (std::size_t n = 0; n < terminals.size(); ++n) {
    for (const SldPortTerminal& t : terminals[n].terminals) {
      if (!t.output) inputs[nets.net(t.ref)].push_back({n, &t.port});
    }
  }
  std::unordered_set<std::string> seen;
  for (std::size_t n = 0; n < terminals.size(); ++n) {
    for (const SldPortTerminal& t : terminals[n].terminals) {
      if (!t.output) continue;
      auto it = inputs.find(nets.net(t.ref));
      if (it == inputs.end()) continue;
      for (const SldInput& in : it->second) {
        // An output sharing a net with an input of its own node makes no self-loop.
        if (in.node == n) continue;
        SingleLineEdge edge{graph.nodes[n].id, graph.nodes[in.node].id, t.port, *in.port};
        // A three-phase QF1 feeding QF2 meets QF2 in each of the L1, L2 and L3 nets, giving three
        // identical edges; the key keeps the first.
        std::string key = edge.from + '\n' + edge.to + '\n' + edge.fromPort.value_or("") + '\n' +
                          edge.toPort.value_or("");
        if (seen.insert(std::move(key)).second) graph.edges.push_back(std::move(edge));
      }
    }
  }
  // Edges are ordered by source node, then output terminal, then target node.
  return graph;
}

}  // namespace tarvel::outputs
