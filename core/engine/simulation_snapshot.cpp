// Building the snapshot from the last solve and the state records, rounded as the editor shows it.
#include <algorithm>
#include <cmath>

#include "engine/rounding.h"
#include "engine/simulation.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

constexpr double kIndicatorV = 100;  // an indicator lamp lights from this voltage

// Turns an absent value into JSON null.
Json nullOr(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

// Each call assembles a fresh Snapshot and ends by replacing snapshot_. Terminals and nets reuse
// cached shared objects and pre-written JSON, and are rebuilt only when their versions differ;
// devices, lines, sources, appliances, events, meters and switches are rebuilt from the last solve
// and state_ every time.
void Simulation::buildSnapshot() {
  const Topology& topo = *topology_;
  const Electrical& e = solver_.result();
  Snapshot s;
  s.timeS = state_.timeS;

  // Terminals and nets change only with the network: built and written once, then shared.
  if (!terminalsSnapshot_ || terminalsVersion_ != builtTopologyVersion_) {
    auto terminals = std::make_shared<Entries<std::string>>();
    terminals->reserve(plan_.terminals.size());
    for (std::size_t t = 0; t < plan_.terminals.size(); ++t) {
      terminals->emplace_back(plan_.terminals[t].ref, topo.netId(topo.terminalNet[t]));
    }
    terminalsJson_ = std::make_shared<const std::string>(writeTerminals(*terminals));
    terminalsSnapshot_ = std::move(terminals);
    // The terminal cache is keyed on builtTopologyVersion_ only.
    terminalsVersion_ = builtTopologyVersion_;
  }
  s.terminals = terminalsSnapshot_;
  s.terminalsJson = terminalsJson_;

  // Nets carry energisation and voltages as well, so their cache also follows the solver's
  // energisationCount, not only the topology version.
  if (!netsSnapshot_ || netsTopology_ != builtTopologyVersion_ || netsEnergisation_ != solver_.energisationCount()) {
    auto sourceIds = [&](const std::vector<int>& list) {
      std::vector<std::string> ids;
      ids.reserve(list.size());
      for (int i : list) ids.push_back(plan_.sources[i].record->id);
      return ids;
    };
    auto nets = std::make_shared<Entries<NetSnapshot>>();
    nets->reserve(topo.netCount());
    for (int n = 0; n < topo.netCount(); ++n) {
      NetSnapshot ns;
      ns.energizedBy = sourceIds(e.energizedBy[n]);
      ns.neutralOf = sourceIds(e.neutralOf[n]);
      ns.voltageV = e.netVoltage[n];
      // A NaN earth voltage means none, so earthV stays unset rather than being written as NaN.
      if (!std::isnan(e.earthV[n])) ns.earthV = r1(e.earthV[n]);
      ns.earth = e.earthNet[n] != 0;
      nets->emplace_back(topo.netId(n), std::move(ns));
    }
    netsJson_ = std::make_shared<const std::string>(writeNets(*nets));
    netsSnapshot_ = std::move(nets);
    netsTopology_ = builtTopologyVersion_;
    netsEnergisation_ = solver_.energisationCount();
  }
  s.nets = netsSnapshot_;
  s.netsJson = netsJson_;

  // A terminal with no net, or on a net that is not energised, reads 0 V.
  auto netVoltage = [&](int terminal) {
    const int net = topo.netOfTerminal(terminal);
    return net >= 0 && e.energised(net) ? e.netVoltage[net] : 0.0;
  };
  // A lamp lights when a source reaches its phase terminal with at least 100 V and has its neutral
  // on the lamp's N.
  auto lampLit = [&](const std::string& id, const std::string& phaseKey) {
    const int l = topo.netOf(id + ":" + phaseKey);
    const int n = topo.netOf(id + ":N");
    // kEps lets a voltage a hair under 100 V still light the lamp; the phase source must also be
    // among the sources whose neutral is on N.
    if (l < 0 || n < 0 || e.netVoltage[l] < kIndicatorV - kEps) return false;
    for (int src : e.energizedBy[l]) {
      const auto& neutral = e.neutralOf[n];
      if (std::find(neutral.begin(), neutral.end(), src) != neutral.end()) return true;
    }
    return false;
  };

  s.devices.reserve(plan_.devices.size());
  for (std::size_t d = 0; d < plan_.devices.size(); ++d) {
    const PlanDevice& pd = plan_.devices[d];
    const Device& dev = *pd.record;
    const std::string& kind = dev.spec.kind;
    DeviceSnapshot ds;
    ds.state = state_.deviceStates[d];
    ds.currentA = r2(e.ownerCurrentA[pd.owner]);
    ds.thermal = r2(state_.thermal[d] ? state_.thermal[d]->h : 0);
    ds.voltageV = r1(netVoltage(pd.voltageTerminal));
    // Meters report their metered power; every other device reports the power through its owner.
    const double through = kind == "meter" ? meteredPowerW(static_cast<int>(d)) : powerThrough(pd.owner);
    ds.powerW = r1(through);
    Json extra = Json::object();
    if (kind == "meter") {
      const DeviceMeter& m = state_.meters.devices[d];
      DeviceMeter shown;
      // Rounding applies only to the shown copy; the meter state keeps full precision.
      shown.wh = r3(m.wh);
      shown.peakW = r1(m.peakW);
      if (m.exportWh) shown.exportWh = r3(*m.exportWh);
      ds.meter = shown;
    } else if (kind == "indicator") {
      // phases defaults to 1; only exactly 3 yields per-phase lamps, and the indicator is lit if
      // any of them is.
      if (dev.spec.phases.value_or(1) == 3) {
        std::array<bool, 3> lamps{};
        for (int p = 0; p < 3; ++p) lamps[p] = lampLit(dev.id, std::string(phaseName(p)));
        ds.lit = lamps[0] || lamps[1] || lamps[2];
        ds.lamps = lamps;
      } else {
        ds.lit = lampLit(dev.id, "L");
      }
    }
    // Residual current is shown for every rcd and rcbo, but for an afdd only when its spec has
    // residualMa.
    if (kind == "rcd" || kind == "rcbo" || (kind == "afdd" && dev.spec.residualMa)) {
      ds.residualMa = r1(residualMa(static_cast<int>(d)));
    }
    if (state_.transfers[d]) {
      const TransferRecord& t = *state_.transfers[d];
      Json tr = Json::object();
      tr["voltageI"] = r2(t.voltageI);
      tr["voltageII"] = r2(t.voltageII);
      tr["to"] = t.pending ? Json(t.pending->to) : Json(nullptr);
      // inS counts down to the pending due time and stays at 0 once it is overdue.
      tr["inS"] = t.pending ? Json(r1(std::max(0.0, t.pending->dueS - state_.timeS))) : Json(nullptr);
      tr["manual"] = t.manual;
      extra["transfer"] = std::move(tr);
    }
    if (state_.relays[d]) {
      const RelayRecord& r = *state_.relays[d];
      // The display rounds half up to whole volts: 229.5 shows 230.
      extra["display"] = r.voltageV ? Json(std::floor(*r.voltageV + 0.5)) : Json(nullptr);
      extra["relayClosed"] = r.closed;
      if (r.phaseVoltages) {
        Json pv = Json::array();
        for (double v : *r.phaseVoltages) pv.push_back(std::floor(v + 0.5));
        extra["phaseVoltages"] = std::move(pv);
      }
      // An activePhase of -1 is shown as null.
      extra["activePhase"] = r.activePhase >= 0 ? Json(std::string(phaseName(r.activePhase))) : Json(nullptr);
      extra["restoreInS"] = r.restoreAtS ? Json(r1(std::max(0.0, *r.restoreAtS - state_.timeS))) : Json(nullptr);
    }
    // extra is attached only when a transfer or relay record added something.
    if (!extra.empty()) ds.extra = std::move(extra);
    s.devices.emplace_back(dev.id, std::move(ds));
  }

  s.lines.reserve(plan_.lines.size());
  for (std::size_t l = 0; l < plan_.lines.size(); ++l) {
    const PlanLine& pl = plan_.lines[l];
    LineSnapshot ls;
    // Line cores close the topology's edge list, in the plan's order.
    const std::size_t base = topo.edges.size() - plan_.lineCoreEdges.size();
    double phase = 0, neutral = 0;
    for (std::size_t j = 0; j < pl.coreEdges.size(); ++j) {
      const std::size_t k = base + static_cast<std::size_t>(pl.firstCoreSlot) + j;
      const Conductor c = topo.planEdge(static_cast<int>(k)).conductor;
      // The line's current is the largest phase-core current; if there are several N cores, the
      // last one's current is kept.
      if (isPhaseConductor(c)) phase = std::max(phase, e.edgeCurrent[k]);
      else if (c == Conductor::N) neutral = e.edgeCurrent[k];
    }
    ls.currentA = r2(phase);
    // The drop takes the same resistance for phase and neutral cores: 10 A out and 10 A back
    // through 0.05 Ω gives 1.0 V.
    ls.voltageDropV = r2((phase + neutral) * pl.coreResistanceOhm);
    ls.powerW = r1(powerThrough(pl.owner));
    ls.shorted = state_.shortedLines[l] != 0;
    ls.arc = state_.arcLines[l] != 0;
    s.lines.emplace_back(pl.record->id, ls);
  }

  s.sources.reserve(plan_.sources.size());
  for (std::size_t i = 0; i < plan_.sources.size(); ++i) {
    const Source& src = *plan_.sources[i].record;
    const double current = r2(e.sourceCurrent[i]);
    const double output = e.sourcePowerW[i];
    Json rec = Json::object();
    if (src.type == "grid") {
      rec["available"] = state_.sourceAvailable[i] != 0;
      rec["currentA"] = current;
      rec["outputW"] = r2(output);
    } else if (src.type == "generator") {
      const GeneratorRecord& g = *state_.generators[i];
      rec["available"] = g.mode == "running";
      rec["currentA"] = current;
      rec["outputW"] = r2(output);
      rec["mode"] = g.mode;
      rec["fuelL"] = r2(g.fuelL);
      std::optional<double> remaining;
      if (g.mode == "running") {
        const double rate = fuelRateLPerH(src, output);
        // Runtime is fuel over hourly burn: 5 L at 2 L/h gives 9000 s. It stays null when the
        // generator is not running or the rate is 0.
        if (rate > 0) remaining = std::floor(g.fuelL / rate * 3600 + 0.5);
      }
      rec["remainingS"] = nullOr(remaining);
    } else if (isStationType(src.type)) {
      const StationRecord& r = *state_.stations[i];
      const StationOutput out = stationOutputOf(src, r);
      rec["available"] = out.outputOn;
      rec["currentA"] = current;
      rec["outputW"] = r2(output);
      rec["mode"] = r.mode;
      rec["socPercent"] = r2(r.socPercent);
      const StationInput input = stationInput(static_cast<int>(i));
      // Empty result vectors mean the solver produced no station data, so the value shown is 0.
      rec["inputW"] = r2(e.stationInputW.empty() ? 0.0 : e.stationInputW[i]);
      const bool inverter = src.type == "inverter";
      const InverterFlow flow = inverter && !e.inverterFlow.empty() ? e.inverterFlow[i] : InverterFlow{};
      // A hybrid inverter's charging power is the battery flow when negative; other stations show
      // it only when they have a feeder.
      if (inverter) rec["chargingW"] = r2(std::max(-flow.batteryW, 0.0));
      else rec["chargingW"] = r2(input.feeder >= 0 ? out.chargingW : 0.0);
      std::optional<double> remaining;
      if (src.type == "power_station" && r.mode == "inverter" && output > 0 && src.spec) {
        // Runtime is stored energy over drawn power: 50% of 1000 Wh with 450 W out at 0.9
        // efficiency gives 500 × 3600 / 500 = 3600 s.
        remaining = r.socPercent / 100 * src.spec->capacityWh.value_or(0) * 3600 / (output / inverterEfficiencyOf(src));
      } else if (inverter && r.mode == "inverter") {
        remaining = bankLimitS(static_cast<int>(i));
      }
      if (remaining) remaining = std::floor(*remaining + 0.5);
      rec["remainingS"] = nullOr(remaining);
      if (inverter && src.spec && src.spec->pvMaxW) {
        rec["pvW"] = r2(flow.pvW);
        rec["exportW"] = r2(flow.exportW);
      }
      if (inverter && flow.onGenerator) rec["onGenerator"] = true;
      // The bank is shown only when dcOk is set and the solver produced a bank for this source.
      if (inverter && r.dcOk && !e.dc.empty() && e.dc[i]) {
        const BatteryBank& bank = *e.dc[i];
        Json b = Json::object();
        b["voltageV"] = r2(bank.voltageV);
        b["batteries"] = bank.batteries.size();
        b["series"] = bank.series;
        b["parallel"] = bank.parallel ? Json(*bank.parallel) : Json(nullptr);
        rec["bank"] = std::move(b);
      }
      if (src.type == "stabilizer") {
        rec["inputVoltageV"] = r1(input.voltageV);
        rec["restoreInS"] = r.restoreAtS ? Json(r1(std::max(0.0, *r.restoreAtS - state_.timeS))) : Json(nullptr);
      }
    } else if (src.type == "battery") {
      const BatteryRecord& b = *state_.batteries[i];
      const double flowW = e.batteryFlowW.empty() ? 0 : e.batteryFlowW[i];
      const double voltage = src.spec ? src.spec->voltageV.value_or(0) : 0;
      rec["available"] = !b.bmsOff;
      // Current is flow over nominal voltage (240 W on 12 V gives 20 A) and is 0 when the spec has
      // no voltage.
      rec["currentA"] = r2(voltage > 0 ? flowW / voltage : 0);
      rec["outputW"] = r2(flowW);
      // bms_off takes precedence over empty; otherwise a state of charge at or below 0 shows
      // empty.
      rec["mode"] = b.bmsOff ? "bms_off" : (b.socPercent <= 0 ? "empty" : "ok");
      rec["socPercent"] = r2(b.socPercent);
      rec["chargingW"] = r2(std::max(-flowW, 0.0));
      std::optional<double> remaining;
      // A remaining time is given only while discharging (positive flow).
      if (flowW > 0) remaining = batteryLimitS(static_cast<int>(i));
      if (remaining) remaining = std::floor(*remaining + 0.5);
      rec["remainingS"] = nullOr(remaining);
    } else if (src.type == "solar") {
      const double available = e.solarAvailableW.empty() ? 0 : e.solarAvailableW[i];
      rec["available"] = available > 0;
      rec["currentA"] = current;
      rec["outputW"] = r2(output);
      rec["availableW"] = r2(available);
      rec["cloudPercent"] = r2(state_.cloudPercent[i]);
    } else if (src.type == "pv_inverter") {
      const PvInverterStatus status = e.pvInverters.empty() ? PvInverterStatus{} : e.pvInverters[i];
      rec["available"] = status.outputW > 0;
      // Current is derived from output over nominalV_, not from the solver's source current.
      rec["currentA"] = r2(status.outputW / nominalV_);
      rec["outputW"] = r2(status.outputW);
      rec["mode"] = status.status;
      rec["availableW"] = r2(status.availableW);
    }
    s.sources.emplace_back(src.id, std::move(rec));
  }

  const auto& appliances = document_->appliances;
  s.appliances.reserve(appliances.size());
  for (std::size_t a = 0; a < appliances.size(); ++a) {
    ApplianceSnapshot as;
    const auto& run = state_.appliances[a];
    as.on = run.has_value();
    as.running = run && run->running;
    // An appliance's loads are contiguous from applianceFirstLoad; -1 means unpowered, leaving the
    // voltage, current and power fields unset.
    const int first = e.applianceFirstLoad[a];
    as.powered = first >= 0;
    if (first >= 0) {
      as.voltageV = r2(e.loads[first].voltageV);
      double current = 0, power = 0;
      // The scan stops at the first load owned by someone else; current is the largest of the
      // appliance's loads and power their sum.
      for (std::size_t l = static_cast<std::size_t>(first); l < e.loads.size(); ++l) {
        const Load& load = e.loads[l];
        if (load.kind != LoadKind::Appliance || load.owner != static_cast<int>(a)) break;
        current = std::max(current, load.currentA);
        power += load.powerW;
      }
      as.currentA = r2(current);
      as.powerW = r1(power);
    }
    // leakageMa is set only when the appliance actually leaks.
    if (state_.leakageMa[a] > 0) as.leakageMa = state_.leakageMa[a];
    s.appliances.emplace_back(appliances[a].id, as);
  }

  s.diagnostics = diagnostics_;
  // The JSON is written lazily; collectDiagnostics resets diagnosticsJson_ whenever it replaces
  // diagnostics_, so it is rewritten only then.
  if (!diagnosticsJson_) diagnosticsJson_ = std::make_shared<const std::string>(writeDiagnostics(diagnostics_));
  s.diagnosticsJson = diagnosticsJson_;
  s.events = state_.events;
  s.meters = metersSnapshot();
  for (std::size_t f = 0; f < plan_.fixtures.size(); ++f) {
    const Fixture& fx = *plan_.fixtures[f].record;
    // Each switch is listed as true when closed, that is when switchOff is 0.
    if (fx.kind == "switch") s.switches.emplace_back(fx.id, state_.switchOff[f] == 0);
  }
  snapshot_ = std::move(s);
}

// Pairs each source and appliance meter with its id by index; devices come only from
// roles_.meters.
MetersSnapshot Simulation::metersSnapshot() const {
  const Meters& m = state_.meters;
  MetersSnapshot out;
  out.sources.reserve(plan_.sources.size());
  for (std::size_t i = 0; i < plan_.sources.size(); ++i) out.sources.emplace_back(plan_.sources[i].record->id, m.sources[i]);
  out.appliances.reserve(document_->appliances.size());
  for (std::size_t a = 0; a < document_->appliances.size(); ++a) {
    out.appliances.emplace_back(document_->appliances[a].id, m.appliances[a]);
  }
  for (int d : roles_.meters) out.devices.emplace_back(plan_.devices[d].record->id, m.devices[d]);
  return out;
}

// The residual current a residual device sees: the leakage of every leaking appliance whose load
// passes through it and whose source has an earthed neutral, summed per phase 120° apart.
double Simulation::residualMa(int device) const {
  const Electrical& e = solver_.result();
  const int owner = plan_.devices[device].owner;
  double perPhase[3] = {0, 0, 0};
  for (int l : e.loadsThrough[owner]) {
    const Load& load = e.loads[l];
    if (load.kind != LoadKind::Appliance || state_.leakageMa[load.owner] <= 0) continue;
    if (!earthedForLeakage(load.source)) continue;
    // Phase indices outside 0–2 are clamped into range before residualOf combines the three sums.
    perPhase[std::clamp(load.phase, 0, 2)] += state_.leakageMa[load.owner];
  }
  return residualOf(perPhase[0], perPhase[1], perPhase[2]);
}

// Checks are taken in order: grid and stabilizer always count as earthed, then any source the
// solver marked earthed. After that a generator needs a bonded neutral, and a station needs a
// bonded neutral or passthrough mode; all other types count as earthed.
bool Simulation::earthedForLeakage(int source) const {
  const Source& s = *plan_.sources[source].record;
  const bool bonded = s.spec && s.spec->neutralBonded.value_or(false);
  if (s.type == "grid" || s.type == "stabilizer") return true;
  if (solver_.result().earthedSources[source]) return true;
  if (s.type == "generator") return bonded;
  if (isStationType(s.type)) return bonded || (state_.stations[source] && state_.stations[source]->mode == "passthrough");
  return true;
}

}  // namespace tarvel::engine
