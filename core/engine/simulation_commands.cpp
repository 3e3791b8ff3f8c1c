// Applying engine commands: each changes the simulated world only (never the document) and
// raises its event. A command that names something the document does not hold does nothing.
#include <algorithm>
#include <cmath>

#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {
namespace {

// Yields a number only for a numeric JSON value that is also finite, so NaN or infinite payloads
// count as absent: the command then does nothing, or its caller's value_or default applies.
std::optional<double> numberValue(const Json& v) {
  if (v.is_number() && std::isfinite(v.get<double>())) return v.get<double>();
  return std::nullopt;
}

// Any non-string JSON value is treated as absent.
std::optional<std::string> stringValue(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

}  // namespace

// Sets one device's state; asking for the state it already has returns at once, so there is no
// version bump and no event. Otherwise the old state is kept for the device.changed event's from
// field, and the topology version is bumped even for changes such as on to tripped.
void Simulation::setDeviceState(int device, const std::string& to) {
  std::string& state = state_.deviceStates[device];
  if (state == to) return;
  const std::string from = state;
  state = to;
  // Heat memory belongs to a device that stays on; a device switched back on from a trip starts cold.
  if (to != "on" || from == "tripped") state_.thermal[device].reset();
  ++state_.topologyVersion;
  Json fields = Json::object();
  fields["from"] = from;
  fields["to"] = to;
  raise("device.changed", plan_.devices[device].record->id, std::move(fields));
}

// Resolves the target once as a device index d and a source index s, each -1 when the document
// holds no such id. It then dispatches on the command type, and most branches return silently when
// their index is missing or the value has the wrong JSON type. An unknown type matches no branch
// and does nothing.
void Simulation::applyCommand(const EngineCommand& c) {
  const auto device = plan_.deviceIndex.find(c.target);
  const int d = device == plan_.deviceIndex.end() ? -1 : device->second;
  const int s = sourceIndexOf(c.target);
  const std::string& type = c.type;

  if (type == "device.toggle") {
    // Toggle maps on to off, off to on and tripped to off; any other state string is left as it
    // is.
    if (d < 0) return;
    const std::string& st = state_.deviceStates[d];
    if (st == "on") setDeviceState(d, "off");
    else if (st == "off") setDeviceState(d, "on");
    else if (st == "tripped") setDeviceState(d, "off");
  } else if (type == "device.set") {
    if (d < 0) return;
    // Any string is accepted as the new state, not only on, off or tripped.
    if (auto v = stringValue(c.value)) setDeviceState(d, *v);
  } else if (type == "device.reset") {
    // Reset acts on the first case that matches, in this order: a battery whose BMS is off comes
    // back and its overSinceS is cleared; a station in overload returns to off if it is a
    // stabilizer and to inverter otherwise; a tripped device is restored.
    if (s >= 0 && state_.batteries[s] && state_.batteries[s]->bmsOff) {
      state_.batteries[s]->bmsOff = false;
      state_.batteries[s]->overSinceS.reset();
      Json fields = Json::object();
      fields["value"] = true;
      raise("source.availability", c.target, std::move(fields));
    } else if (s >= 0 && state_.stations[s] && state_.stations[s]->mode == "overload") {
      setStationMode(s, plan_.sources[s].record->type == "stabilizer" ? "off" : "inverter", "reset");
    } else if (d >= 0 && state_.deviceStates[d] == "tripped") {
      // A spent surge cartridge is replaced; any other tripped device is left off.
      setDeviceState(d, plan_.devices[d].record->spec.kind == "spd" ? "on" : "off");
    }
  } else if (type == "appliance.set") {
    const int a = applianceIndex(c.target);
    const auto v = stringValue(c.value);
    // Only the strings on and off are accepted; anything else raises no event.
    if (a < 0 || !v || (*v != "on" && *v != "off")) return;
    if (*v == "on") {
      // Switching on an appliance that is already on keeps its run record, so onSinceS is not
      // restarted; the event is still raised.
      if (!state_.appliances[a]) {
        ApplianceRun run;
        run.onSinceS = state_.timeS;
        state_.appliances[a] = run;
      }
    } else {
      state_.appliances[a].reset();
    }
    Json fields = Json::object();
    fields["value"] = *v;
    raise("appliance.changed", c.target, std::move(fields));
  } else if (type == "source.availability") {
    if (s < 0 || !c.value.is_boolean()) return;
    // The flag is stored and the event raised even when the availability is unchanged.
    state_.sourceAvailable[s] = c.value.get<bool>() ? 1 : 0;
    Json fields = Json::object();
    fields["value"] = c.value.get<bool>();
    raise("source.availability", c.target, std::move(fields));
  } else if (type == "source.voltage") {
    const auto v = numberValue(c.value);
    if (s < 0 || !v) return;
    // The stored override is clamped to 0–500 V, but the event carries the requested value: 620 is
    // stored as 500 and reported as 620.
    const double clamped = std::clamp(*v, 0.0, 500.0);
    if (c.phase) {
      // A per-phase override is keyed as target#phase.
      state_.voltageOverrides[c.target + "#" + *c.phase] = clamped;
    } else {
      // A whole-source override first erases every target# key of this source (rfind at position 0
      // is a starts-with test), so no per-phase override remains beside it.
      const std::string prefix = c.target + "#";
      for (auto it = state_.voltageOverrides.begin(); it != state_.voltageOverrides.end();) {
        if (it->first.rfind(prefix, 0) == 0) it = state_.voltageOverrides.erase(it);
        else ++it;
      }
      state_.voltageOverrides[c.target] = clamped;
    }
    Json fields = Json::object();
    fields["value"] = *v;
    if (c.phase) fields["phase"] = *c.phase;
    raise("source.voltage", c.target, std::move(fields));
  } else if (type == "source.surge") {
    const auto v = numberValue(c.value);
    if (s < 0) return;
    // A missing or non-finite value becomes a 0 kA surge, and a negative one is clamped to 0.
    surge(s, std::max(0.0, v.value_or(0)));
  } else if (type == "station.soc") {
    const auto v = numberValue(c.value);
    // A source with no station record is ignored.
    if (s < 0 || !v || !state_.stations[s]) return;
    // A hybrid inverter's charge is its battery bank's, so only stations with their own battery take it.
    if (plan_.sources[s].record->type != "inverter") state_.stations[s]->socPercent = std::clamp(*v, 0.0, 100.0);
  } else if (type == "fault.short" || type == "fault.arc" || type == "fault.clear") {
    // Fault commands name a line, looked up in the line index rather than among devices or
    // sources.
    const auto l = plan_.lineIndex.find(c.target);
    if (l == plan_.lineIndex.end()) return;
    const int li = l->second;
    if (type == "fault.arc") {
      // An arc only sets the arc flag and never bumps the topology version.
      state_.arcLines[li] = 1;
    } else {
      const char shorted = type == "fault.short" ? 1 : 0;
      // A short or clear bumps the topology version only when the shorted flag actually changes.
      if (state_.shortedLines[li] != shorted) ++state_.topologyVersion;
      state_.shortedLines[li] = shorted;
      // Clear removes an arc as well; a short leaves an existing arc in place.
      if (type == "fault.clear") state_.arcLines[li] = 0;
    }
  } else if (type == "fault.leakage") {
    const int a = applianceIndex(c.target);
    if (a < 0) return;
    const double ma = numberValue(c.value).value_or(0);
    // Negative, missing or non-finite leakage is stored as 0, meaning no leak.
    state_.leakageMa[a] = ma > 0 ? ma : 0;
  } else if (type == "rcd.test") {
    // The test press is recorded only for a device that is currently on.
    if (d >= 0 && state_.deviceStates[d] == "on") state_.testPressed[d] = 1;
  } else if (type == "switch.set") {
    const auto f = plan_.fixtureIndex.find(c.target);
    const auto v = stringValue(c.value);
    // The target must be a fixture of kind switch.
    if (f == plan_.fixtureIndex.end() || plan_.fixtures[f->second].record->kind != "switch" || !v) return;
    const char off = *v == "off" ? 1 : 0;
    // off is computed before this check but stored only after the value proves to be on or off.
    if (*v != "on" && *v != "off") return;
    if (state_.switchOff[f->second] != off) ++state_.topologyVersion;
    state_.switchOff[f->second] = off;
  } else if (type == "transfer.mode") {
    if (d < 0 || !state_.transfers[d]) return;
    // Any value other than the string manual, including a missing one, leaves the transfer switch
    // automatic.
    state_.transfers[d]->manual = stringValue(c.value).value_or("") == "manual";
  } else if (type == "solar.clouds") {
    const auto v = numberValue(c.value);
    if (s < 0 || !v || plan_.sources[s].record->type != "solar") return;
    // Cloud cover is taken only by solar sources and is kept within 0–100.
    state_.cloudPercent[s] = std::clamp(*v, 0.0, 100.0);
  } else if (type == "solar.time") {
    const auto v = numberValue(c.value);
    if (!v) return;
    // Stores the offset from simulation time, wrapped into [0, 86400): a value of 3600 at timeS
    // 7200 gives fmod -3600, raised to 82800, and 7200 + 82800 = 90000 lands on 3600 of the next
    // day.
    double offset = std::fmod(*v - state_.timeS, 86400.0);
    if (offset < 0) offset += 86400;
    state_.sunOffsetS = offset;
  } else if (type == "generator.start") {
    startGenerator(s, false);
  } else if (type == "generator.stop") {
    stopGenerator(s, false);
  } else if (type == "fuel.refill") {
    // A missing or non-finite refill amount becomes 0.
    refillGenerator(s, numberValue(c.value).value_or(0));
  }
}

// A surge is absorbed by the surge protectors that are on, have their PE on a source's earth and
// sit on a net the surging source energises; cartridges rated below the surge are spent. With
// nothing to absorb it, every appliance fed by that source takes the surge.
void Simulation::surge(int source, double kiloamperes) {
  const Topology& topo = *topology_;
  const Electrical& e = solver_.result();
  const std::vector<int>& earthNets = e.sourceEarthNets;
  Json absorbed = Json::array(), spent = Json::array(), exposed = Json::array();
  bool any = false;
  std::vector<int> toTrip;
  // Only protectors that are on take part; tripped or off ones neither absorb nor get spent.
  for (int d : roles_.surgeProtectors) {
    if (state_.deviceStates[d] != "on") continue;
    const PlanDevice& dev = plan_.devices[d];
    const std::string& id = dev.record->id;
    const int pe = topo.netOf(id + ":PE");
    // A PE terminal with no net (-1), or a PE net that is not one of the source earth nets,
    // disqualifies the protector.
    if (pe < 0 || std::find(earthNets.begin(), earthNets.end(), pe) == earthNets.end()) continue;
    bool exposedToSource = false;
    // Only terminals on live conductors count; a source reaching just the N or PE terminals does
    // not expose the protector.
    for (int t : dev.terminals) {
      const Conductor c = plan_.terminals[t].conductor;
      if (c == Conductor::N || c == Conductor::PE) continue;
      const auto& by = e.energizedBy[topo.terminalNet[t]];
      if (std::find(by.begin(), by.end(), source) != by.end()) exposedToSource = true;
    }
    if (!exposedToSource) continue;
    any = true;
    absorbed.push_back(id);
    // A missing maxKa counts as 0, so any positive surge spends it; a cartridge rated 20 kA
    // survives a 20 kA surge and is spent by 25 kA.
    if (dev.record->spec.maxKa.value_or(0) < kiloamperes) {
      spent.push_back(id);
      toTrip.push_back(d);
    }
  }
  // Trips are applied only after every protector has been examined, so each device.changed event
  // follows the whole scan.
  for (int d : toTrip) setDeviceState(d, "tripped");
  // When at least one protector absorbed the surge, exposed stays empty even if every cartridge
  // was spent.
  if (!any) {
    // An appliance can own several loads, so seen makes each owner appear once in exposed.
    std::vector<int> seen;
    for (const Load& l : e.loads) {
      if (l.kind != LoadKind::Appliance || l.source != source) continue;
      if (std::find(seen.begin(), seen.end(), l.owner) != seen.end()) continue;
      seen.push_back(l.owner);
      exposed.push_back(document_->appliances[l.owner].id);
    }
  }
  Json fields = Json::object();
  fields["value"] = kiloamperes;
  fields["absorbedBy"] = std::move(absorbed);
  fields["spent"] = std::move(spent);
  fields["exposed"] = std::move(exposed);
  raise("surge", plan_.sources[source].record->id, std::move(fields));
}

}  // namespace tarvel::engine
