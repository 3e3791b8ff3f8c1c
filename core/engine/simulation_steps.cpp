// The energy meters and the diagnostics that follow from the state of devices and sources. The
// reactions of devices and sources live in protection, relays, auxiliary_relays,
// sources_generator, sources_stations, sources_batteries and transfer_switches.
#include <algorithm>
#include <cmath>

#include "engine/rounding.h"
#include "engine/simulation.h"
#include "engine/source_records.h"

namespace tarvel::engine {

void Simulation::integrateMeters(double dt) {
  if (dt <= 0) return;
  const double h = dt / 3600;
  const Electrical& e = solver_.result();
  Meters& m = state_.meters;

  for (std::size_t s = 0; s < plan_.sources.size(); ++s) {
    const Source& src = *plan_.sources[s].record;
    const double p = e.sourcePowerW[s];
    SourceMeter& meter = m.sources[s];
    meter.wh += std::max(p, 0.0) * h;
    meter.peakW = std::max(meter.peakW, p);
    if (src.type == "grid" && (p < 0 || meter.exportWh)) meter.exportWh = meter.exportWh.value_or(0) + std::max(-p, 0.0) * h;
    if (src.type == "inverter" && src.spec && src.spec->pvMaxW && !e.inverterFlow.empty()) {
      meter.pvWh = meter.pvWh.value_or(0) + e.inverterFlow[s].pvW * h;
    }
    if (src.type == "power_station" && !e.stationInputW.empty()) {
      meter.inputWh = meter.inputWh.value_or(0) + e.stationInputW[s] * h;
    }
    if (src.type == "generator" && state_.generators[s]->mode == "running") {
      meter.fuelUsedL = meter.fuelUsedL.value_or(0) + fuelRateLPerH(src, p) * dt / 3600;
    }
  }

  for (int d : roles_.meters) {
    const double p = meteredPowerW(d);
    DeviceMeter& meter = m.devices[d];
    meter.wh += std::max(p, 0.0) * h;
    meter.peakW = std::max(meter.peakW, p);
    if (p < 0 || meter.exportWh) meter.exportWh = meter.exportWh.value_or(0) + std::max(-p, 0.0) * h;
  }

  for (std::size_t a = 0; a < document_->appliances.size(); ++a) {
    double p = 0;
    const int first = e.applianceFirstLoad[a];
    if (first >= 0) {
      for (std::size_t l = static_cast<std::size_t>(first); l < e.loads.size(); ++l) {
        const Load& load = e.loads[l];
        if (load.kind != LoadKind::Appliance || load.owner != static_cast<int>(a)) break;
        p += load.powerW;
      }
    }
    ApplianceMeter& meter = m.appliances[a];
    meter.wh += p * h;
    meter.peakW = std::max(meter.peakW, p);
    if (state_.appliances[a] && first < 0) meter.unpoweredS += dt;
  }
}

void Simulation::collectDiagnostics() {
  if (diagnosticsTopology_ != builtTopologyVersion_ || diagnosticsEnergisation_ != solver_.energisationCount()) {
    diagnosticsTopology_ = builtTopologyVersion_;
    diagnosticsEnergisation_ = solver_.energisationCount();
    networkDiagnostics_ = topology_->diagnostics;
    const Electrical& e = solver_.result();
    networkDiagnostics_.insert(networkDiagnostics_.end(), e.diagnostics.begin(), e.diagnostics.end());
    networkDiagnostics_.insert(networkDiagnostics_.end(), e.sourceLoops.begin(), e.sourceLoops.end());
    networkDiagnostics_.insert(networkDiagnostics_.end(), e.dcDiagnostics.begin(), e.dcDiagnostics.end());
    designChecks(networkDiagnostics_);
    unprotectedBatteries_.clear();
    unprotectedBatteryChecks(unprotectedBatteries_);
    gridTieLines_.clear();
    gridTieLineChecks(gridTieLines_);
    diagnostics_ = networkDiagnostics_;
    diagnostics_.insert(diagnostics_.end(), unprotectedBatteries_.begin(), unprotectedBatteries_.end());
    diagnostics_.insert(diagnostics_.end(), gridTieLines_.begin(), gridTieLines_.end());
    diagnosticsJson_.reset();
    hadStateDiagnostics_ = false;
  }
  // Findings that depend on the state of devices and sources rather than on the network; the list
  // comes with the battery-cable and grid-tie findings in their places, so it is only taken when
  // something of the state is in it (or was, last time).
  std::vector<Diagnostic> live;
  stateDiagnostics(live);
  const bool stateful = live.size() > unprotectedBatteries_.size() + gridTieLines_.size();
  if (stateful || hadStateDiagnostics_) {
    diagnostics_ = networkDiagnostics_;
    diagnostics_.insert(diagnostics_.end(), live.begin(), live.end());
    diagnosticsJson_.reset();
    hadStateDiagnostics_ = stateful;
  }
}

}  // namespace tarvel::engine
