// Building the fixed part of the network from a document (see network_plan.h). The registration
// order below decides every net's id, so it follows the order the editor and engine agree on:
// sources, rail devices, busbars, lines, fixtures, wires, grid-tie inverters in their sockets.
#include "engine/network_plan.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/terminal_access.h"

namespace tarvel::engine {
namespace {

// Phase of a key that is not a rail device's: its first dot-separated part that names a phase.
int keyPhase(std::string_view key) {
  // Checks each dot-separated part in turn and returns the first that phaseIndexOf accepts; a key
  // with no dot is checked whole, and -1 means no part names a phase.
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t dot = key.find('.', start);
    std::string_view part = key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    const int p = phaseIndexOf(part);
    if (p >= 0) return p;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return -1;
}

// Owner id is everything before the first colon, e.g. "q1:L.in" gives "q1"; a ref without a colon
// is taken whole as the owner.
std::string ownerOfRef(std::string_view ref) {
  const std::size_t colon = ref.find(':');
  return std::string(colon == std::string_view::npos ? ref : ref.substr(0, colon));
}

// Key is everything after the first colon, e.g. "q1:L.in" gives "L.in"; a ref without a colon has
// no key.
std::string keyOfRef(std::string_view ref) {
  const std::size_t colon = ref.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(ref.substr(colon + 1));
}

// The size check comes first so the substr offset can never underflow on a suffix longer than the
// string.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Builds one NetworkPlan per instance: build() moves plan_ out, so it is meant to be called once.
// Joins are only recorded while terminals are being registered and are applied together once the
// terminal count is final.
class Builder {
 public:
  Builder(const Document& doc, const LineNames& names) : doc_(doc), names_(names) {}

  // The registration order fixes every terminal's index. buildOwners must run before the contact
  // and line-core steps, because those copy each device's and line's owner index into their edges.
  NetworkPlan build() {
    registerSources();
    registerDevices();
    registerBusbars();
    registerLines();
    registerFixtures();
    registerWires();
    joinGridTieInverters();
    // The UnionFind is sized only here, after the last add(), because earlier merges may name
    // terminals that wires or unknown refs register later.
    plan_.joins = UnionFind(static_cast<int>(plan_.terminals.size()));
    for (auto [a, b] : merges_) plan_.joins.merge(a, b);
    buildOwners();
    buildDeviceContacts();
    buildLineCores();
    placeAppliances();
    return std::move(plan_);
  }

 private:
  // Refs are unique: a second add of an existing ref returns the first index and ignores the new
  // conductor, phase and source flag, so whichever registration comes first decides them.
  int add(std::string ref, Conductor conductor, int phase, bool fromSource) {
    auto it = plan_.terminalIndex.find(ref);
    if (it != plan_.terminalIndex.end()) return it->second;
    const int index = static_cast<int>(plan_.terminals.size());
    PlanTerminal t;
    t.ownerId = ownerOfRef(ref);
    t.ref = std::move(ref);
    t.conductor = conductor;
    t.phase = static_cast<std::int8_t>(phase);
    t.fromSource = fromSource;
    plan_.terminalIndex.emplace(t.ref, index);
    plan_.terminals.push_back(std::move(t));
    return index;
  }

  // find() returns a negative index for a missing ref, so a join to an absent terminal is dropped
  // here instead of reaching the UnionFind; self-joins are dropped too.
  void merge(int a, int b) {
    if (a >= 0 && b >= 0 && a != b) merges_.emplace_back(a, b);
  }

  int find(const std::string& ref) const { return plan_.terminal(ref); }

  // A reference that no owner declared: reported once where it is met, then registered so that
  // the wire still joins what it touches.
  int unknown(const std::string& ref, const std::string& byId) {
    int t = find(ref);
    if (t >= 0) return t;
    Json params = Json::object();
    params["wire"] = byId;
    params["terminal"] = ref;
    plan_.unknownTerminals.push_back(
        makeDiagnostic("UNKNOWN_TERMINAL", "warning", std::move(params), {byId, ownerOfRef(ref)}, names_));
    // The conductor is unknown, so the phase is guessed from the key alone, and the terminal
    // counts as not coming from a source.
    return add(ref, Conductor::None, keyPhase(keyOfRef(ref)), false);
  }

  void registerSources() {
    for (const Source& s : doc_.sources) {
      PlanSource ps;
      ps.record = &s;
      ps.phases = sourcePhasesOf(s);
      plan_.sourceIndex.emplace(s.id, static_cast<int>(plan_.sources.size()));
      plan_.sources.push_back(std::move(ps));

      std::vector<SourceTerminal> terms = sourceTerminalsOf(s);
      // The two stable partitions give DC first, then PV, then the rest, each group in its
      // original order. Example: [ac_out.L, pv.+, dc.+] becomes [pv.+, dc.+, ac_out.L] after the
      // first pass and [dc.+, pv.+, ac_out.L] after the second.
      if (s.type == "inverter") {
        // The engine registers an inverter's DC side first, then its AC ports.
        std::stable_partition(terms.begin(), terms.end(), [](const SourceTerminal& t) {
          return t.key.rfind("dc.", 0) == 0 || t.key.rfind("pv.", 0) == 0;
        });
        std::stable_partition(terms.begin(), terms.end(),
                              [](const SourceTerminal& t) { return t.key.rfind("dc.", 0) == 0; });
      }
      for (const auto& t : terms) add(s.id + ":" + t.key, t.conductor, keyPhase(t.key), true);

      // A grid always bonds N to PE. Generators, power stations and inverters bond only when the
      // spec says so, and a missing spec counts as unbonded. A stabilizer instead carries PE
      // through from input to output.
      const bool bonded = s.spec && s.spec->neutralBonded.value_or(false);
      if (s.type == "grid") {
        merge(find(s.id + ":N"), find(s.id + ":PE"));
      } else if (s.type == "generator") {
        if (bonded) merge(find(s.id + ":N"), find(s.id + ":PE"));
      } else if (s.type == "stabilizer") {
        merge(find(s.id + ":ac_in.PE"), find(s.id + ":ac_out.PE"));
      } else if (s.type == "power_station" || s.type == "inverter") {
        if (bonded) merge(find(s.id + ":ac_out.N"), find(s.id + ":ac_out.PE"));
      }
    }
  }

  void registerDevices() {
    for (const Rail& rail : doc_.panel.rails) {
      for (const Device& d : rail.devices) {
        PlanDevice pd;
        pd.record = &d;
        for (const auto& t : deviceTerminalsOf(d)) {
          const int index = add(d.id + ":" + t.key, t.conductor, devicePhaseOf(d, t.key), false);
          pd.terminals.push_back(index);
          // The voltage terminal is the first top terminal that is not N, in terminal order; it
          // stays negative if there is none.
          if (pd.voltageTerminal < 0 && t.top && t.conductor != Conductor::N) pd.voltageTerminal = index;
        }
        plan_.deviceIndex.emplace(d.id, static_cast<int>(plan_.devices.size()));
        plan_.devices.push_back(std::move(pd));
      }
    }
  }

  void registerBusbars() {
    for (const Busbar& b : doc_.panel.busbars) {
      // Comb refs go through unknown(), so an undeclared ref is reported against the busbar and
      // still registered. Every ref is then joined to the first one.
      if (b.kind == "comb") {
        int first = -1;
        for (const auto& ref : b.terminals.value_or(std::vector<std::string>{})) {
          const int t = unknown(ref, b.id);
          if (first < 0) first = t;
          else merge(first, t);
        }
      } else if (b.kind == "bus") {
        int n = 0;
        // A missing or non-finite pin count gives no pins. Otherwise it is floored and clamped to
        // 0..64, e.g. 3.7 gives pins "<conductor>.1" to "<conductor>.3", all joined to the first.
        if (b.pins && std::isfinite(*b.pins)) n = static_cast<int>(std::min(64.0, std::max(0.0, std::floor(*b.pins))));
        const Conductor c = conductorFromName(b.conductor);
        int first = -1;
        for (int i = 1; i <= n; ++i) {
          const std::string key = b.conductor + "." + std::to_string(i);
          const int t = add(b.id + ":" + key, c, keyPhase(key), false);
          if (first < 0) first = t;
          else merge(first, t);
        }
      }
    }
  }

  void registerLines() {
    for (const Line& l : doc_.lines) {
      PlanLine pl;
      pl.record = &l;
      // One resistance per line, computed once and later given to every core edge of that line.
      pl.coreResistanceOhm = coreResistanceOhm(l.cable.lengthM, l.cable.crossSectionMm2);
      for (Conductor c : lineConductorsOf(l)) {
        const std::string name(conductorName(c));
        const int start = add(l.id + ":" + name + ".start", c, phaseIndexOf(name), false);
        const int end = add(l.id + ":" + name + ".end", c, phaseIndexOf(name), false);
        lineEnds_.push_back({start, end, c});
        // shortA is the end of the line's first phase core and shortB the end of its N core;
        // fixtures later take shortA as the L end they join.
        if (isPhaseConductor(c)) {
          ++pl.phaseCores;
          if (pl.shortA < 0) pl.shortA = end;
        } else if (c == Conductor::N) {
          pl.shortB = end;
        }
      }
      // Running total of line ends registered so far; buildLineCores uses it as the upper bound of
      // this line's slice of lineEnds_.
      lineEndCount_.push_back(static_cast<int>(lineEnds_.size()));
      plan_.lineIndex.emplace(l.id, static_cast<int>(plan_.lines.size()));
      plan_.lines.push_back(std::move(pl));
    }
  }

  void registerFixtures() {
    for (const Fixture& f : doc_.fixtures) {
      PlanFixture pf;
      pf.record = &f;
      // Fixture terminals carry no phase of their own; a phase can only reach them through the
      // nets they join.
      pf.terminalL = add(f.id + ":L", Conductor::L, -1, false);
      pf.terminalN = add(f.id + ":N", Conductor::N, -1, false);
      pf.terminalPE = add(f.id + ":PE", Conductor::PE, -1, false);
      auto li = plan_.lineIndex.find(f.lineId);
      if (li != plan_.lineIndex.end()) {
        pf.line = li->second;
        const PlanLine& line = plan_.lines[pf.line];
        pf.lineL = line.shortA;
        // N and PE join the line's ends at once, while L waits until it is known whether a switch
        // controls the fixture.
        merge(pf.terminalN, find(f.lineId + ":N.end"));
        merge(pf.terminalPE, find(f.lineId + ":PE.end"));
      }
      plan_.fixtureIndex.emplace(f.id, static_cast<int>(plan_.fixtures.size()));
      plan_.fixtures.push_back(std::move(pf));
    }
    // A light's L joins its line only while every switch that controls it is on.
    for (std::size_t s = 0; s < plan_.fixtures.size(); ++s) {
      const Fixture& sw = *plan_.fixtures[s].record;
      if (sw.kind != "switch" || !sw.controls) continue;
      for (const auto& id : *sw.controls) {
        auto it = plan_.fixtureIndex.find(id);
        if (it != plan_.fixtureIndex.end()) plan_.fixtures[it->second].switches.push_back(static_cast<int>(s));
      }
    }
    // Only fixtures that no switch controls get L joined here. For the rest, their switches decide
    // whether L is joined.
    for (auto& pf : plan_.fixtures) {
      if (pf.switches.empty()) merge(pf.terminalL, pf.lineL);
    }
  }

  void registerWires() {
    for (const Wire& w : doc_.wires) {
      // Both wire ends are resolved through unknown(), so a wire to an undeclared terminal still
      // joins its other end to that new terminal.
      const int a = unknown(w.from, w.id);
      const int b = unknown(w.to, w.id);
      merge(a, b);
    }
  }

  // Runs after fixtures are registered, so the fixture's L, N and PE already exist. Any missing
  // terminal on either side makes that join a no-op inside merge().
  void joinGridTieInverters() {
    for (const Source& s : doc_.sources) {
      if (s.type != "pv_inverter" || !s.fixtureId) continue;
      for (const char* c : {"L", "N", "PE"}) {
        merge(find(s.id + ":ac." + c), find(*s.fixtureId + ":" + c));
      }
    }
  }

  // Devices are numbered first and lines after them, so line i gets owner devices.size() + i.
  void buildOwners() {
    for (std::size_t i = 0; i < plan_.devices.size(); ++i) {
      plan_.devices[i].owner = static_cast<int>(plan_.owners.size());
      plan_.ownerIndex.emplace(plan_.devices[i].record->id, plan_.devices[i].owner);
      plan_.owners.push_back({plan_.devices[i].record->id, OwnerKind::Device, static_cast<int>(i)});
    }
    for (std::size_t i = 0; i < plan_.lines.size(); ++i) {
      plan_.lines[i].owner = static_cast<int>(plan_.owners.size());
      plan_.ownerIndex.emplace(plan_.lines[i].record->id, plan_.lines[i].owner);
      plan_.owners.push_back({plan_.lines[i].record->id, OwnerKind::Line, static_cast<int>(i)});
    }
  }

  // One candidate contact of the current device; skipped when either terminal is missing.
  void contact(const PlanDevice& d, const std::string& a, const std::string& b, const std::string& name,
               ContactRule rule, const std::string& state = {}, int phase = -1) {
    // The edge takes its conductor from terminal a. A contact is recorded only after both
    // terminals are found, so edges and contacts stay in step.
    const std::string& id = d.record->id;
    const int ta = find(id + ":" + a);
    const int tb = find(id + ":" + b);
    if (ta < 0 || tb < 0) return;
    PlanEdge e;
    e.id = id + ":" + name;
    e.kind = EdgeKind::Device;
    e.owner = d.owner;
    e.conductor = plan_.terminals[ta].conductor;
    e.terminalA = ta;
    e.terminalB = tb;
    PlanContact c;
    // The contact stores the index the edge is about to take, so the two push_backs below must
    // stay in this order.
    c.edge = static_cast<int>(plan_.edges.size());
    c.rule = rule;
    c.state = state;
    c.phase = static_cast<std::int8_t>(phase);
    plan_.edges.push_back(std::move(e));
    plan_.contacts.push_back(std::move(c));
  }

  // Every `<pole>.in` with its `<pole>.out`, in terminal order.
  void poles(const PlanDevice& d, ContactRule rule, const std::string& state = {}, bool neutralAlways = false) {
    // Each ".in" key names a pole by dropping that suffix, e.g. "L1.in" gives pole "L1" with a
    // contact to "L1.out". When neutralAlways is set, an "N" pole conducts whatever the rule.
    const std::string prefix = d.record->id + ":";
    for (int t : d.terminals) {
      const std::string key = plan_.terminals[t].ref.substr(prefix.size());
      if (!endsWith(key, ".in")) continue;
      const std::string pole = key.substr(0, key.size() - 3);
      const bool always = neutralAlways && pole == "N";
      contact(d, key, pole + ".out", pole, always ? ContactRule::Always : rule, state);
    }
  }

  void buildDeviceContacts() {
    for (auto& d : plan_.devices) {
      // Contacts are appended device by device, so each device's contacts form one contiguous
      // slice starting at firstContact.
      d.firstContact = static_cast<int>(plan_.contacts.size());
      const DeviceSpec& spec = d.record->spec;
      const std::string& kind = spec.kind;
      if (kind == "breaker" || kind == "fuse" || kind == "isolator" || kind == "rcd" || kind == "rcbo" || kind == "afdd") {
        poles(d, ContactRule::StateIs, "on");
      } else if (kind == "changeover") {
        // Each out.<c> terminal gets two contacts, one from I.<c> closed in state "I" and one from
        // II.<c> closed in state "II", both named <c>.
        const std::string prefix = d.record->id + ":out.";
        for (int t : d.terminals) {
          const std::string& ref = plan_.terminals[t].ref;
          if (ref.rfind(prefix, 0) != 0) continue;
          const std::string c = ref.substr(prefix.size());
          contact(d, "I." + c, "out." + c, c, ContactRule::StateIs, "I");
          contact(d, "II." + c, "out." + c, c, ContactRule::StateIs, "II");
        }
      } else if (kind == "contactor") {
        poles(d, ContactRule::OnAndClosed);
      } else if (kind == "intermediate_relay") {
        // Contact set k uses "k1" as its common terminal, with "k4" closing when on and "k2" when
        // not. For k = 2 that gives edges 21–24 and 21–22, named "24" and "22".
        const int n = static_cast<int>(spec.contacts.value_or(0));
        for (int k = 1; k <= n; ++k) {
          const std::string p = std::to_string(k);
          contact(d, p + "1", p + "4", p + "4", ContactRule::OnAndClosed);
          contact(d, p + "1", p + "2", p + "2", ContactRule::NotOnAndClosed);
        }
      } else if (kind == "voltage_relay" && spec.output.value_or("") == "contact") {
        contact(d, "11", "14", "14", ContactRule::OnAndClosed);
        contact(d, "11", "12", "12", ContactRule::NotOnAndClosed);
      } else if (kind == "voltage_relay") {
        poles(d, ContactRule::OnAndClosed, {}, true);
      } else if (kind == "phase_relay") {
        contact(d, "11", "14", "14", ContactRule::OnAndClosed);
        contact(d, "11", "12", "12", ContactRule::NotOnAndClosed);
      } else if (kind == "phase_selector") {
        // Each of the three phase terminals gets its own contact to L.out, tagged with its phase
        // index so that only the active phase conducts.
        for (int p = 0; p < 3; ++p) {
          const std::string name(phaseName(p));
          contact(d, name, "L.out", "L", ContactRule::OnAndActivePhase, {}, p);
        }
      } else if (kind == "current_relay") {
        contact(d, "L.in", "L.out", "L", ContactRule::Always);
        contact(d, "C.in", "C.out", "C", ContactRule::OnAndClosed);
      } else if (kind == "time_relay") {
        contact(d, "L.in", "L.out", "L", ContactRule::OnAndClosed);
      } else if (kind == "plc") {
        const int outputs = static_cast<int>(spec.outputs.value_or(0));
        const auto& on = spec.outputsOn;
        for (int i = 0; i < outputs; ++i) {
          // Only outputs marked on in outputsOn get a contact. Every four outputs share one
          // common, e.g. i = 5 joins C2 to Q6.
          if (!on || i >= static_cast<int>(on->size()) || !(*on)[i]) continue;
          contact(d, "C" + std::to_string(i / 4 + 1), "Q" + std::to_string(i + 1), "Q" + std::to_string(i + 1),
                  ContactRule::OnAndClosed);
        }
      } else if (kind == "thermal_relay") {
        // Main poles always conduct. Auxiliary 95–96 closes in state "on" and 97–98 in state
        // "tripped".
        poles(d, ContactRule::Always);
        contact(d, "95", "96", "95", ContactRule::StateIs, "on");
        contact(d, "97", "98", "97", ContactRule::StateIs, "tripped");
      } else if (kind == "terminal_block") {
        // With an outputs count, X1.in fans out to X1.in2 and to each X1.o<k>, all as edges named
        // "X1". Without one, each conductor i gets an X<i>.in–X<i>.out edge.
        if (spec.outputs) {
          const int outputs = static_cast<int>(*spec.outputs);
          contact(d, "X1.in", "X1.in2", "X1", ContactRule::Always);
          for (int o = 1; o <= outputs; ++o) contact(d, "X1.in", "X1.o" + std::to_string(o), "X1", ContactRule::Always);
        } else {
          const int n = spec.conductors ? static_cast<int>(spec.conductors->size()) : 0;
          for (int i = 1; i <= n; ++i) {
            const std::string x = "X" + std::to_string(i);
            contact(d, x + ".in", x + ".out", x, ContactRule::Always);
          }
        }
      } else if (kind == "meter") {
        // A meter that counts through current transformers has no path of its own, while a current
        // transformer's primary always conducts P1 to P2.
        if (!spec.ct.value_or(false)) poles(d, ContactRule::Always);
      } else if (kind == "current_transformer") {
        contact(d, "P1", "P2", "L", ContactRule::Always);
      }
      d.contactCount = static_cast<int>(plan_.contacts.size()) - d.firstContact;
    }
  }

  void buildLineCores() {
    // next carries over from one line to the next, so line li's cores are lineEnds_ from the
    // previous line's count up to lineEndCount_[li]. These edges are numbered after every device
    // contact edge.
    std::size_t next = 0;
    for (std::size_t li = 0; li < plan_.lines.size(); ++li) {
      PlanLine& pl = plan_.lines[li];
      const std::size_t end = static_cast<std::size_t>(lineEndCount_[li]);
      pl.firstCoreSlot = static_cast<int>(plan_.lineCoreEdges.size());
      for (; next < end; ++next) {
        const auto& core = lineEnds_[next];
        PlanEdge e;
        e.id = pl.record->id + ":" + std::string(conductorName(core.conductor));
        e.kind = EdgeKind::Line;
        e.owner = pl.owner;
        e.conductor = core.conductor;
        e.terminalA = core.start;
        e.terminalB = core.end;
        e.resistanceOhm = pl.coreResistanceOhm;
        const int index = static_cast<int>(plan_.edges.size());
        plan_.edges.push_back(std::move(e));
        plan_.lineCoreEdges.push_back(index);
        pl.coreEdges.push_back(index);
        if (isPhaseConductor(core.conductor)) pl.phaseCoreEdges.push_back(index);
        else if (core.conductor == Conductor::N) pl.neutralEdge = index;
      }
    }
  }

  void placeAppliances() {
    for (const Appliance& a : doc_.appliances) {
      PlanAppliance pa;
      // A fixture id is tried first and then a socket device; an appliance matching neither stays
      // unplugged. The phase and N ends are looked up by ref and stay negative when the line lacks
      // that core.
      if (auto f = plan_.fixtureIndex.find(a.fixtureId); f != plan_.fixtureIndex.end()) {
        const PlanFixture& pf = plan_.fixtures[f->second];
        pa.plugged = true;
        pa.lTerminal = pf.terminalL;
        pa.nTerminal = pf.terminalN;
        pa.line = pf.line;
        if (pa.line >= 0) {
          const std::string& lineId = plan_.lines[pa.line].record->id;
          for (int k = 0; k < 3; ++k) pa.phaseEnds[k] = find(lineId + ":" + std::string(phaseName(k)) + ".end");
          pa.neutralEnd = find(lineId + ":N.end");
        }
      } else if (auto d = plan_.deviceIndex.find(a.fixtureId);
                 d != plan_.deviceIndex.end() && plan_.devices[d->second].record->spec.kind == "socket") {
        pa.plugged = true;
        pa.socket = true;
        pa.lTerminal = find(a.fixtureId + ":L");
        pa.nTerminal = find(a.fixtureId + ":N");
      }
      plan_.appliances.push_back(pa);
    }
  }

  struct LineEnd {
    int start;
    int end;
    Conductor conductor;
  };

  const Document& doc_;
  const LineNames& names_;
  NetworkPlan plan_;
  std::vector<std::pair<int, int>> merges_;
  std::vector<LineEnd> lineEnds_;
  std::vector<int> lineEndCount_;
};

}  // namespace

// A non-positive or NaN cross-section, or a non-finite length, gives zero resistance. Otherwise,
// for example, 10 m at 1.5 mm² gives 0.0175 × 10 / 1.5 ≈ 0.117 Ω.
double coreResistanceOhm(double lengthM, double crossSectionMm2) {
  if (!(crossSectionMm2 > 0) || !std::isfinite(lengthM)) return 0;
  return 0.0175 * lengthM / crossSectionMm2;
}

// A fresh Builder per call, so plans built from different documents share no state.
NetworkPlan buildNetworkPlan(const Document& document, const LineNames& lineNames) {
  return Builder(document, lineNames).build();
}

}  // namespace tarvel::engine
