// The no-supply explanation (see no_supply.h). The search walks from the appliance's supply
// terminal towards the sources over line phase cores and every device contact that some position
// of its device would close, and names each open contact between the appliance and the first live
// net it reaches.
#include "views/no_supply.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "engine/conductor.h"

namespace tarvel::views {
namespace {

using engine::ContactRule;
using engine::EdgeKind;
using engine::NetworkPlan;
using engine::Simulation;
using engine::Topology;

// The positions a device can be in, as bits: on with its relay closed, on with it released, a
// changeover at I or II, a phase selector on L1, L2 or L3.
constexpr unsigned kOnClosed = 1u << 0;
constexpr unsigned kOnReleased = 1u << 1;
constexpr unsigned kAtI = 1u << 2;
constexpr unsigned kAtII = 1u << 3;
constexpr unsigned kOnPhase0 = 1u << 4;
constexpr unsigned kEveryPosition = 0x7F;

unsigned situationsClosing(const engine::PlanContact& c) {
  switch (c.rule) {
    case ContactRule::Always:
      return kEveryPosition;
    case ContactRule::StateIs:
      if (c.state == "on") return kOnClosed | kOnReleased;
      if (c.state == "I") return kAtI;
      if (c.state == "II") return kAtII;
      return 0;
    case ContactRule::OnAndClosed:
      return kOnClosed;
    case ContactRule::NotOnAndClosed:
      return kOnReleased;
    case ContactRule::OnAndActivePhase:
      return c.phase >= 0 && c.phase < 3 ? kOnPhase0 << c.phase : 0;
  }
  return 0;
}

// One step the search may take from a net: a line's phase core or a device contact.
struct SupplyStep {
  int planEdge = -1;
  int to = -1;      // net
  int device = -1;  // plan device, -1 for a core
  unsigned mask = kEveryPosition;
  int contact = -1;
};

class NoSupplySearch {
 public:
  explicit NoSupplySearch(const Simulation& sim)
      : sim_(sim), plan_(sim.plan()), topo_(sim.topology()), e_(sim.electrical()) {
    closedNow_.assign(plan_.edges.size(), 0);
    for (const auto& edge : topo_.edges) closedNow_[edge.planEdge] = 1;
    steps_.resize(topo_.netCount());
    auto both = [&](SupplyStep s, int a, int b) {
      if (a < 0 || b < 0 || a == b) return;
      s.to = b;
      steps_[a].push_back(s);
      s.to = a;
      steps_[b].push_back(s);
    };
    for (std::size_t d = 0; d < plan_.devices.size(); ++d) {
      const auto& dev = plan_.devices[d];
      for (int c = dev.firstContact; c < dev.firstContact + dev.contactCount; ++c) {
        const auto& contact = plan_.contacts[c];
        const unsigned mask = situationsClosing(contact);
        if (mask == 0) continue;
        const auto& pe = plan_.edges[contact.edge];
        both({contact.edge, -1, static_cast<int>(d), mask, c}, topo_.netOfTerminal(pe.terminalA),
             topo_.netOfTerminal(pe.terminalB));
      }
    }
    for (const auto& line : plan_.lines) {
      for (int edge : line.phaseCoreEdges) {
        const auto& pe = plan_.edges[edge];
        both({edge, -1, -1, kEveryPosition, -1}, topo_.netOfTerminal(pe.terminalA), topo_.netOfTerminal(pe.terminalB));
      }
    }
  }

  // The reasons an appliance that is on has no supply.
  Json explain(int appliance) const {
    const Appliance& a = sim_.document().appliances[appliance];
    const auto& pa = plan_.appliances[appliance];
    Json reasons = Json::array();
    // 1. A light behind a light switch that is off: the switch says it all.
    if (auto f = plan_.fixtureIndex.find(a.fixtureId); f != plan_.fixtureIndex.end()) {
      for (int sw : plan_.fixtures[f->second].switches) {
        if (sw >= 0 && sim_.state().switchOff[sw]) {
          reasons.push_back({{"code", "switch"}, {"id", plan_.fixtures[sw].record->id}});
          return reasons;
        }
      }
    }
    // 2. Where it draws from.
    int terminal = pa.lTerminal;
    if (a.phases.value_or(1) >= 3) {
      if (pa.line < 0 || plan_.lines[pa.line].phaseCores < 3) {
        reasons.push_back({{"code", "phases"}});
        return reasons;
      }
      terminal = pa.phaseEnds[0];
      for (int end : pa.phaseEnds) {
        if (end >= 0 && !e_.energised(topo_.netOfTerminal(end))) {
          terminal = end;
          break;
        }
      }
    }
    // 3. Not wired, or live but without its neutral.
    const int net = topo_.netOfTerminal(terminal);
    if (net < 0) {
      reasons.push_back({{"code", "unwired"}});
      return reasons;
    }
    if (e_.energised(net)) {
      const int nNet = topo_.netOfTerminal(pa.nTerminal);
      const bool ownNeutral =
          nNet >= 0 && std::any_of(e_.energizedBy[net].begin(), e_.energizedBy[net].end(), [&](int s) {
            const auto& of = e_.neutralOf[nNet];
            return std::find(of.begin(), of.end(), s) != of.end();
          });
      if (ownNeutral) {
        reasons.push_back({{"code", "lowVoltage"}, {"v", std::round(e_.netVoltage[net])}});
      } else {
        reasons.push_back({{"code", "neutral"}});
      }
      return reasons;
    }
    // 4. Towards the nearest live net.
    std::vector<int> visitedNets;
    const std::vector<const SupplyStep*> path = search(net, visitedNets);
    if (!path.empty() || e_.energised(net)) {
      std::vector<int> named;
      for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const SupplyStep& s = **it;
        if (s.device < 0 || closedNow_[s.planEdge]) continue;
        if (std::find(named.begin(), named.end(), s.device) != named.end()) continue;
        named.push_back(s.device);
        reasons.push_back(openContact(s));
      }
      if (reasons.empty()) reasons.push_back({{"code", "neutral"}});
      return reasons;
    }
    // 5. Nothing live within reach: the sources that are there and why they give nothing.
    std::vector<char> searched(topo_.netCount(), 0);
    for (int n : visitedNets) searched[n] = 1;
    for (std::size_t s = 0; s < plan_.sources.size(); ++s) {
      const Source& source = *plan_.sources[s].record;
      if (Json r = sourceReason(static_cast<int>(s), source, searched); !r.is_null()) reasons.push_back(std::move(r));
    }
    if (reasons.empty()) reasons.push_back({{"code", "unwired"}});
    return reasons;
  }

 private:
  struct Visit {
    int net;
    int device;
    unsigned mask;
    int parent;
    const SupplyStep* step;
  };

  // Breadth-first from `start` until a live net; the steps from the start to it, or none.
  std::vector<const SupplyStep*> search(int start, std::vector<int>& visitedNets) const {
    std::vector<Visit> visits{{start, -1, kEveryPosition, -1, nullptr}};
    std::unordered_set<std::uint64_t> seen;
    auto key = [](int net, int device, unsigned mask) {
      return (static_cast<std::uint64_t>(net) << 32) | (static_cast<std::uint64_t>(device + 1) << 8) | mask;
    };
    seen.insert(key(start, -1, kEveryPosition));
    std::vector<char> netSeen(topo_.netCount(), 0);
    netSeen[start] = 1;
    visitedNets.push_back(start);
    for (std::size_t i = 0; i < visits.size(); ++i) {
      const Visit v = visits[i];
      for (const SupplyStep& s : steps_[v.net]) {
        unsigned mask = s.mask;
        // Two contacts of one device in a row must be closed in the same position: no way from
        // input I to input II through a changeover's common terminal.
        if (s.device >= 0 && s.device == v.device) mask &= v.mask;
        if (mask == 0) continue;
        if (!seen.insert(key(s.to, s.device, mask)).second) continue;
        visits.push_back({s.to, s.device, mask, static_cast<int>(i), &s});
        if (!netSeen[s.to]) {
          netSeen[s.to] = 1;
          visitedNets.push_back(s.to);
        }
        if (e_.energised(s.to)) {
          std::vector<const SupplyStep*> path;
          for (int at = static_cast<int>(visits.size()) - 1; visits[at].step; at = visits[at].parent) {
            path.push_back(visits[at].step);
          }
          std::reverse(path.begin(), path.end());
          return path;
        }
      }
    }
    return {};
  }

  Json openContact(const SupplyStep& s) const {
    const auto& dev = plan_.devices[s.device];
    const Device& record = *dev.record;
    const std::string& kind = record.spec.kind;
    const std::string& state = sim_.state().deviceStates[s.device];
    Json r = {{"code", ""}, {"device", record.id}};
    auto code = [&](const char* c) {
      r["code"] = c;
      return r;
    };
    if (state == "tripped") return code(kind == "fuse" ? "blown" : "tripped");
    if (state == "off") return code("off");
    if (kind == "changeover") {
      if (state == "0") return code("zero");
      r["position"] = state;
      return code("position");
    }
    if (plan_.contacts[s.contact].rule == ContactRule::NotOnAndClosed) return code("normallyClosed");
    if (kind == "contactor" || kind == "intermediate_relay") return code("coil");
    if (kind == "time_relay") return code("schedule");
    const auto& relay = sim_.state().relays[s.device];
    const bool counting = relay && relay->restoreAtS;
    if (counting) r["s"] = std::max(0.0, std::ceil(*relay->restoreAtS - sim_.timeS() - 1e-9));
    if (kind == "current_relay") return code(counting ? "restore" : "priority");
    if (counting) return code("restore");
    const bool supplied = relay && relay->voltageV && *relay->voltageV > 0;
    return code(supplied ? "relayOpen" : "waiting");
  }

  // A source whose output lies in the searched nets: why it gives no voltage, or null when it is
  // not there (or is not a source that feeds an AC network).
  Json sourceReason(int s, const Source& source, const std::vector<char>& searched) const {
    const std::string& type = source.type;
    const bool plain = type == "grid" || type == "generator";
    if (!plain && type != "power_station" && type != "inverter" && type != "stabilizer") return nullptr;
    const std::string prefix = source.id + (plain ? ":" : ":ac_out.");
    bool there = false;
    for (std::size_t t = 0; t < plan_.terminals.size() && !there; ++t) {
      const auto& term = plan_.terminals[t];
      if (term.ownerId != source.id || !engine::isPhaseConductor(term.conductor)) continue;
      if (term.ref.compare(0, prefix.size(), prefix) != 0) continue;
      if (plain && term.ref.find('.', prefix.size()) != std::string::npos) continue;
      const int net = topo_.netOfTerminal(static_cast<int>(t));
      there = net >= 0 && searched[net];
    }
    if (!there) return nullptr;
    std::string mode;
    if (const auto& g = sim_.state().generators[s]) mode = g->mode;
    if (const auto& st = sim_.state().stations[s]) mode = st->mode;
    static const char* const kModes[] = {"empty",       "overload",  "stopped",    "starting",
                                         "out_of_fuel", "grid_lost", "protection", "off"};
    for (const char* m : kModes) {
      if (mode == m) return Json{{"code", "source"}, {"source", source.id}, {"mode", mode}};
    }
    return Json{{"code", "noVoltage"}, {"source", source.id}};
  }

  const Simulation& sim_;
  const NetworkPlan& plan_;
  const Topology& topo_;
  const engine::Electrical& e_;
  std::vector<char> closedNow_;                 // per plan edge
  std::vector<std::vector<SupplyStep>> steps_;  // per net
};

}  // namespace

Json noSupplyCodes(const Simulation& sim) {
  Json out = Json::object();
  const Document& doc = sim.document();
  const auto& live = sim.snapshot().appliances;
  // The appliances in need of an explanation, by the fixture they are plugged into.
  std::unordered_map<std::string, std::vector<int>> byFixture;
  for (std::size_t i = 0; i < doc.appliances.size() && i < live.size(); ++i) {
    const engine::ApplianceSnapshot& a = live[i].second;
    if (a.on && !a.powered) byFixture[doc.appliances[i].fixtureId].push_back(static_cast<int>(i));
  }
  if (byFixture.empty()) return out;
  // The first such appliance on each circuit, its points taken in document order.
  std::optional<NoSupplySearch> search;
  for (const Fixture& f : doc.fixtures) {
    auto it = byFixture.find(f.id);
    if (it == byFixture.end() || out.contains(f.lineId)) continue;
    if (!search) search.emplace(sim);
    const int appliance = it->second.front();
    out[f.lineId] = {{"appliance", doc.appliances[appliance].id}, {"reasons", search->explain(appliance)}};
  }
  return out;
}

Json noSupplyTexts(const Json& codes, const LiveNames& names) {
  Json out = Json::object();
  if (!codes.is_object()) return out;
  const i18n::Messages& m = names.messages();
  for (auto it = codes.begin(); it != codes.end(); ++it) {
    const Json* reasons = it->is_object() && it->contains("reasons") ? &(*it)["reasons"] : nullptr;
    if (!reasons || !reasons->is_array() || reasons->empty()) continue;
    std::string shortText, fullText;
    for (const Json& r : *reasons) {
      if (!r.is_object()) continue;
      const std::string code = r.value("code", std::string());
      Json p = Json::object();
      if (r.contains("device") && r["device"].is_string()) {
        const std::string id = r["device"].get<std::string>();
        p["id"] = names.nameOf(id);
        const std::string label = names.deviceLabel(id);
        p["device"] = label.empty() ? p["id"].get<std::string>()
                                    : m.t("simulation.noSupply.deviceLabel", {{"id", p["id"]}, {"label", label}});
      }
      if (r.contains("id") && r["id"].is_string()) p["id"] = names.nameOf(r["id"].get<std::string>());
      if (r.contains("source") && r["source"].is_string()) p["name"] = names.nameOf(r["source"].get<std::string>());
      if (r.contains("mode") && r["mode"].is_string()) {
        const std::string key = "simulation.noSupply.sourceModes." + r["mode"].get<std::string>();
        p["mode"] = m.find(key) ? m.t(key) : r["mode"].get<std::string>();
      }
      for (const char* k : {"position", "s", "v"}) {
        if (r.contains(k) && !r[k].is_null()) p[k] = r[k];
      }
      const std::string key = "simulation.noSupply." + code;
      const bool known = !code.empty() && m.find(key) && m.find(key + "Full");
      const std::string s = known ? m.t(key, p) : code;
      const std::string full = known ? m.t(key + "Full", p) : code;
      if (!shortText.empty()) shortText += " · ";
      shortText += s;
      if (!fullText.empty()) fullText += "; ";
      fullText += full;
    }
    if (shortText.empty()) continue;
    Json hint = Json::object();
    hint["reasons"] = fullText;
    out[it.key()] = {{"short", "⚠ " + shortText}, {"full", fullText}, {"hint", m.t("simulation.noSupply.hint", hint)}};
  }
  return out;
}

}  // namespace tarvel::views
