// Building a Simulation from a document, the tick, the solve and the settle loop.
#include "engine/simulation.h"

#include <algorithm>
#include <cmath>

#include "catalog/device_kinds.h"
#include "engine/appliance_profile.h"
#include "engine/rounding.h"
#include "engine/scenario.h"
#include "engine/source_records.h"

namespace tarvel::engine {

SimulationResult Simulation::create(std::shared_ptr<const Document> document, const SimulationOptions& options) {
  SimulationResult r;
  if (auto error = checkSimulationOptions(options)) {
    r.error = *error;
    return r;
  }
  if (!document) {
    r.error = "no document";
    return r;
  }
  // Plain new is used because the constructor is private, which std::make_unique cannot call.
  r.simulation.reset(new Simulation(std::move(document), options));
  r.simulation->construct();
  return r;
}

Simulation::Simulation(std::shared_ptr<const Document> document, const SimulationOptions& options)
    : document_(std::move(document)), options_(options) {
  // A nominal voltage that is zero, negative or missing falls back to 230 V.
  nominalV_ = document_->meta.nominalVoltageV > 0 ? document_->meta.nominalVoltageV : 230;
  for (const Line& l : document_->lines) lineNames_.emplace(l.id, l.name);
  for (std::size_t i = 0; i < document_->appliances.size(); ++i) applianceIndex_.emplace(document_->appliances[i].id, static_cast<int>(i));
  // The plan is built with *this as its LineNames, so lineNames_ must be filled first, as it is
  // just above.
  plan_ = buildNetworkPlan(*document_, *this);
}

Simulation::~Simulation() = default;

// Ids that are not lines come back unchanged. A line name's view points into lineNames_ and lives
// as long as the Simulation.
std::string_view Simulation::nameOf(std::string_view id) const {
  auto it = lineNames_.find(std::string(id));
  return it == lineNames_.end() ? id : std::string_view(it->second);
}

int Simulation::applianceIndex(const std::string& id) const {
  auto it = applianceIndex_.find(id);
  return it == applianceIndex_.end() ? -1 : it->second;
}

int Simulation::sourceIndexOf(const std::string& id) const {
  auto it = plan_.sourceIndex.find(id);
  return it == plan_.sourceIndex.end() ? -1 : it->second;
}

// Every per-device, per-source and per-appliance vector is sized here to the plan's counts; later
// steps index them by plan position without bounds checks.
void Simulation::construct() {
  const std::size_t devices = plan_.devices.size();
  const std::size_t sources = plan_.sources.size();
  const std::size_t appliances = document_->appliances.size();

  // Devices with their stored states, sorted into the roles the settle steps work on.
  state_.deviceStates.resize(devices);
  state_.thermal.assign(devices, std::nullopt);
  state_.relays.assign(devices, std::nullopt);
  state_.transfers.assign(devices, std::nullopt);
  state_.testPressed.assign(devices, 0);
  for (std::size_t i = 0; i < devices; ++i) {
    const Device& d = *plan_.devices[i].record;
    const int di = static_cast<int>(i);
    state_.deviceStates[i] = d.state;
    const std::string& k = d.spec.kind;
    if (isOvercurrentProtection(k)) roles_.protective.push_back(di);
    if (k == "thermal_relay") roles_.thermalRelays.push_back(di);
    // An afdd joins the residual role only when its spec gives residualMa.
    if (k == "rcd" || k == "rcbo" || (k == "afdd" && d.spec.residualMa)) roles_.residual.push_back(di);
    if (k == "afdd") roles_.arcDetectors.push_back(di);
    if (k == "spd") roles_.surgeProtectors.push_back(di);
    if (k == "voltage_relay") roles_.voltageRelays.push_back(di);
    if (k == "phase_relay") roles_.phaseRelays.push_back(di);
    if (k == "phase_selector") roles_.phaseSelectors.push_back(di);
    // Only automatic changeovers become transfer switches and get a TransferRecord; manual ones
    // keep an empty slot.
    if (k == "changeover" && d.spec.automatic) {
      roles_.transferSwitches.push_back(di);
      state_.transfers[i] = TransferRecord{};
    }
    if (k == "current_relay" || k == "time_relay" || k == "contactor" || k == "intermediate_relay" || k == "plc" ||
        k == "power_supply") {
      roles_.auxiliaryRelays.push_back(di);
    }
    if (k == "meter") roles_.meters.push_back(di);
    if (k == "current_transformer") roles_.currentTransformers.push_back(di);
    // Voltage and phase relays start with their contact closed exactly when the stored state is
    // "on".
    if (k == "voltage_relay" || k == "phase_relay") {
      RelayRecord r;
      r.closed = d.state == "on";
      state_.relays[i] = r;
    }
  }

  // Sources: grid availability, sorted roles, starting records.
  state_.sourceAvailable.assign(sources, 1);
  state_.generators.assign(sources, std::nullopt);
  state_.stations.assign(sources, std::nullopt);
  state_.batteries.assign(sources, std::nullopt);
  state_.cloudPercent.assign(sources, 0);
  for (std::size_t i = 0; i < sources; ++i) {
    const Source& s = *plan_.sources[i].record;
    const int si = static_cast<int>(i);
    if (s.type == "grid") {
      sourceRoles_.grids.push_back(si);
      // Every source starts available; only grids read the document's flag, and a missing flag
      // counts as available.
      state_.sourceAvailable[i] = s.available.value_or(true) ? 1 : 0;
    } else if (s.type == "generator") {
      sourceRoles_.generators.push_back(si);
      state_.generators[i] = initialGeneratorRecord(s);
    } else if (isStationType(s.type)) {
      sourceRoles_.stations.push_back(si);
      if (s.type == "inverter") sourceRoles_.inverters.push_back(si);
      state_.stations[i] = initialStationRecord(s);
    } else if (s.type == "battery") {
      sourceRoles_.batteries.push_back(si);
      state_.batteries[i] = initialBatteryRecord(s);
    } else if (s.type == "solar") {
      sourceRoles_.solar.push_back(si);
      // Cloud cover defaults to 0 and is clamped to 0..100.
      state_.cloudPercent[i] = std::clamp(s.state ? s.state->cloudPercent.value_or(0) : 0.0, 0.0, 100.0);
    } else if (s.type == "pv_inverter") {
      sourceRoles_.gridTie.push_back(si);
    }
  }

  // Appliances stored as on start running, without inrush; light switches keep their positions.
  state_.appliances.assign(appliances, std::nullopt);
  state_.leakageMa.assign(appliances, 0);
  cycleOffset_.assign(appliances, 0);
  for (std::size_t i = 0; i < appliances; ++i) {
    // Appliances not stored as "on" get no run record, so updateProfiles and endInrush skip them.
    if (document_->appliances[i].state != "on") continue;
    ApplianceRun run;
    run.running = true;
    state_.appliances[i] = run;
  }
  state_.switchOff.assign(plan_.fixtures.size(), 0);
  for (std::size_t i = 0; i < plan_.fixtures.size(); ++i) {
    const Fixture& f = *plan_.fixtures[i].record;
    // A switch counts as off only when its state is exactly "off"; a missing state leaves it on.
    if (f.kind == "switch" && f.state.value_or("") == "off") state_.switchOff[i] = 1;
  }
  state_.shortedLines.assign(plan_.lines.size(), 0);
  state_.arcLines.assign(plan_.lines.size(), 0);
  state_.meters.sources.assign(sources, {});
  state_.meters.appliances.assign(appliances, {});
  state_.meters.devices.assign(devices, {});

  // Start-up order: profiles without inrush, a first solve, inverter banks, station start modes,
  // and a second solve so the network sees those modes. Then a settle with dt 0 integrates
  // nothing, and grid-tie statuses are noted without raising events.
  updateProfiles(false);
  solve();
  updateInverterBanks();
  setStationStartModes();
  solve();
  settle(0);
  noteGridTieStatus(false);
  buildSnapshot();
}

void Simulation::dispatch(EngineCommand command) { state_.pending.push_back(std::move(command)); }

std::optional<std::string> Simulation::loadScenario(const std::string& id) {
  const Scenario* found = nullptr;
  for (const Scenario& s : document_->scenarios) {
    if (s.id == id) {
      found = &s;
      break;
    }
  }
  if (!found) return "Scenario \"" + id + "\" not found";
  state_.seed = found->seed;
  // Schedule times are absolute. With nextScheduled reset, every command at or before the current
  // time fires together at the next tick.
  state_.schedule = expandScenario(*found);
  state_.nextScheduled = 0;
  for (std::size_t i = 0; i < document_->appliances.size(); ++i) {
    // Cycle offsets depend on the scenario seed, so profiles are evaluated again right after.
    cycleOffset_[i] = cycleOffsetS(state_.seed, document_->appliances[i]);
  }
  updateProfiles(false);
  // Events are cleared so the snapshot carries only those raised by this load's settle.
  state_.events.clear();
  solve();
  settle(0);
  buildSnapshot();
  return std::nullopt;
}

void Simulation::advance(double seconds) {
  state_.events.clear();
  // Example: 1.0 s at tickS 0.1 gives 10 ticks, 0.04 s rounds to 0 and still runs 1 tick, and a
  // NaN or infinite time runs 1 tick.
  const double ticks = std::isfinite(seconds) ? std::floor(seconds / options_.tickS + 0.5) : 1;
  const long long n = static_cast<long long>(std::max(1.0, ticks));
  for (long long i = 0; i < n; ++i) tick(options_.tickS);
  buildSnapshot();
}

void Simulation::tick(double dt) {
  applyDueCommands();
  updateProfiles(true);
  endInrush();
  solve();
  settle(dt);
  noteGridTieStatus(true);
  integrateMeters(dt);
  // Time is rounded to 2 decimals each tick so repeated additions do not drift (0.1 + 0.2 becomes
  // 0.3, not 0.30000000000000004).
  state_.timeS = roundTo(state_.timeS + dt, 2);
}

void Simulation::applyDueCommands() {
  while (state_.nextScheduled < state_.schedule.size() &&
         state_.schedule[state_.nextScheduled].atS <= state_.timeS + kEps) {
    applyCommand(state_.schedule[state_.nextScheduled++].command);
  }
  if (state_.pending.empty()) return;
  // Swapping empties the queue before applying, so a command queued while these run waits for the
  // next tick.
  std::vector<EngineCommand> pending;
  pending.swap(state_.pending);
  for (const auto& c : pending) applyCommand(c);
}

void Simulation::updateProfiles(bool allowInrush) {
  const auto& appliances = document_->appliances;
  for (std::size_t i = 0; i < appliances.size(); ++i) {
    auto& run = state_.appliances[i];
    if (!run) continue;
    // A profile only changes at its next change: until then the last evaluation holds.
    if (allowInrush && run->profiled && (!run->nextChangeS || state_.timeS < *run->nextChangeS - kEps)) continue;
    const Appliance& a = appliances[i];
    const ProfilePoint p = profileAt(a, state_.timeS, run->onSinceS, cycleOffset_[i]);
    run->profiled = true;
    // A start draws its inrush for the appliance's inrush time.
    if (allowInrush && !run->running && p.running && p.powerW > 0 && a.inrush.ms > 0) {
      run->inrush = true;
      run->inrushUntilS = state_.timeS + a.inrush.ms / 1000;
    }
    run->running = p.running;
    run->powerW = p.powerW;
    run->nextChangeS = p.nextChangeS;
  }
}

void Simulation::endInrush() {
  for (auto& run : state_.appliances) {
    if (run && run->inrush && state_.timeS >= run->inrushUntilS - kEps) run->inrush = false;
  }
}

void Simulation::solve() {
  // The topology is rebuilt only when state_.topologyVersion moved. relayClosed_ and activePhase_
  // copy the relay records, with 0 and -1 for devices without one.
  if (!topology_ || builtTopologyVersion_ != state_.topologyVersion) {
    const std::size_t devices = plan_.devices.size();
    relayClosed_.assign(devices, 0);
    activePhase_.assign(devices, -1);
    for (std::size_t i = 0; i < devices; ++i) {
      if (!state_.relays[i]) continue;
      relayClosed_[i] = state_.relays[i]->closed ? 1 : 0;
      activePhase_[i] = static_cast<std::int8_t>(state_.relays[i]->activePhase);
    }
    SwitchingState sw;
    sw.deviceStates = &state_.deviceStates;
    sw.relayClosed = &relayClosed_;
    sw.activePhase = &activePhase_;
    sw.shortedLines = &state_.shortedLines;
    sw.switchOff = &state_.switchOff;
    // SwitchingState holds pointers into state_ and these members, so they must stay alive while
    // buildTopology runs.
    topology_ = std::make_unique<Topology>(buildTopology(plan_, sw, *this));
    builtTopologyVersion_ = state_.topologyVersion;
    ++topologyBuilds_;
  }
  SolveInputs in;
  in.document = document_.get();
  in.plan = &plan_;
  in.topology = topology_.get();
  in.topologyVersion = builtTopologyVersion_;
  in.state = &state_;
  in.lineNames = this;
  in.nominalV = nominalV_;
  solver_.solve(in);
  collectDiagnostics();
}

void Simulation::settle(double dt) {
  // At least one pass runs even when maxSettleIterations is zero or negative.
  const int passes = std::max(1, options_.maxSettleIterations);
  for (int pass = 0; pass < passes; ++pass) {
    // Heating, charge and fuel are integrated once per tick: only the first pass gets dt.
    const double once = pass == 0 ? dt : 0;
    bool changed = protectionStep(once);
    // The auxiliary relay, control and transfer steps get the full dt on every pass. When a
    // contact moved, the source, control, generator and transfer steps wait for the next pass.
    if (auxiliaryRelayStep(dt)) {
      changed = true;  // a contact moved: re-solve before anything else reacts
    } else {
      if (sourceStep(once)) changed = true;
      if (controlStep(dt)) changed = true;
      if (generatorStep(once)) changed = true;
      if (transferStep(dt)) changed = true;
    }
    if (!changed) break;
    // A re-solve happens only when another pass follows, so the next pass reacts to the changed
    // network.
    if (pass + 1 < passes) solve();
  }
}

// Example: a station's input load of 3 kW and two appliances of 1 kW it feeds all pass this owner.
// The appliances are dropped and the result is 3 kW, not 5 kW.
double Simulation::powerThrough(int owner) const {
  const Electrical& e = solver_.result();
  if (owner < 0 || owner >= static_cast<int>(e.loadsThrough.size())) return 0;
  const auto& through = e.loadsThrough[owner];
  std::vector<int> stations;
  for (int l : through) {
    // A station's input load, drawing or (an inverter exporting) feeding back.
    if (e.loads[l].kind != LoadKind::Appliance) stations.push_back(e.loads[l].owner);
  }
  double sum = 0;
  for (int l : through) {
    const Load& load = e.loads[l];
    if (load.kind == LoadKind::Appliance && std::find(stations.begin(), stations.end(), load.source) != stations.end()) continue;
    sum += load.powerW;
  }
  return sum;
}

double Simulation::phaseCurrentA(int owner) const {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;
  double out = 0;
  for (std::size_t k = 0; k < topo.edges.size(); ++k) {
    const PlanEdge& pe = topo.planEdge(static_cast<int>(k));
    // The largest current over the owner's phase edges, not their sum.
    if (pe.owner == owner && isPhaseConductor(pe.conductor)) out = std::max(out, e.edgeCurrent[k]);
  }
  return out;
}

void Simulation::raise(const std::string& type, const std::string& target, Json fields) {
  Json e = Json::object();
  e["type"] = type;
  e["timeS"] = state_.timeS;
  e["target"] = target;
  if (fields.is_object()) {
    // Fields are copied after type, timeS and target, so a field with one of those keys replaces
    // it.
    for (auto it = fields.begin(); it != fields.end(); ++it) e[it.key()] = std::move(it.value());
  }
  state_.events.push_back(std::move(e));
}

}  // namespace tarvel::engine
