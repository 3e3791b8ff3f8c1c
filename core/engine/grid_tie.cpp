// Grid-tie (micro) inverters: whether each produces into the grid, waits for it or islands, and
// the power a producing one feeds back into its supply.
#include <algorithm>
#include <limits>

#include "engine/electrical.h"
#include "engine/source_records.h"

namespace tarvel::engine {

void ElectricalSolver::registerGridTieInverters(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    if (s.type != "pv_inverter") continue;
    const int si = static_cast<int>(i);
    PvInverterStatus& status = r.pvInverters[i];
    status.availableW = solarInputW_[i];
    const double eff = efficiencyOf(s);
    const double rated = s.spec ? s.spec->ratedOutputW.value_or(std::numeric_limits<double>::infinity())
                                : std::numeric_limits<double>::infinity();
    const double possible = std::min(status.availableW * eff, rated);
    if (possible <= 1e-9) continue;  // standby
    const Supply* supply = supplyBetween(plan.terminal(s.id + ":ac.L"), plan.terminal(s.id + ":ac.N"));
    if (supply && plan.sources[supply->source].record->type == "grid") {
      status.status = "producing";
      status.outputW = possible;
      status.feeder = supply->source;
      continue;
    }
    if (supply || (s.spec && s.spec->antiIslanding.value_or(true))) {
      status.status = "no_grid";  // anti-islanding keeps it off without a grid to follow
      continue;
    }
    // Without anti-islanding it keeps its own circuit alive, and through closed breakers whatever
    // else it reaches, the grid's own terminals included.
    status.status = "islanding";
    status.outputW = possible;
    Feed f;
    f.key = s.id;
    f.source = si;
    f.voltageV = in.nominalV;
    f.impedanceOhm = in.nominalV * in.nominalV / std::max(rated, 1.0);
    f.lTerminal = plan.terminal(s.id + ":ac.L");
    f.nTerminal = plan.terminal(s.id + ":ac.N");
    const int feed = registerFeed(f, in);
    supplies_.clear();  // lookups made before this feed existed
    if (feed < 0) continue;
    for (const PlanSource& grid : plan.sources) {
      if (grid.record->type != "grid") continue;
      for (const std::string& phase : grid.phases) {
        const int net = topology_->netOf(grid.record->id + ":" + phase);
        if (net < 0 || !phaseTrees_[feed]->reaches(net)) continue;
        Json sources = Json::array({s.id, grid.record->id});
        Json params = Json::object();
        params["net"] = topology_->netId(net);
        params["sources"] = std::move(sources);
        params["islanding"] = s.id;
        r.diagnostics.push_back(makeDiagnostic("BACKFEED", "error", std::move(params),
                                               {topology_->netId(net), s.id, grid.record->id}, *in.lineNames));
        break;
      }
    }
  }
}

// A producing inverter pushes its output back towards the grid: a negative load at the supply's
// voltage, its current in phase with that voltage but flowing the other way.
void ElectricalSolver::addGridTieGeneration(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const PvInverterStatus& status = r.pvInverters[i];
    if (status.status != "producing" && status.status != "islanding") continue;
    const Source& s = *plan.sources[i].record;
    drawSolar(static_cast<int>(i), status.outputW / efficiencyOf(s));
    if (status.status != "producing") continue;
    const Supply* supply = supplyBetween(plan.terminal(s.id + ":ac.L"), plan.terminal(s.id + ":ac.N"));
    if (!supply || supply->shorted) continue;
    Load load;
    load.kind = LoadKind::Generation;
    load.owner = static_cast<int>(i);
    load.source = supply->source;
    load.powerW = -status.outputW;
    load.currentA = status.outputW / supply->voltageV;
    load.phasor = phasorAt(load.currentA, 1, supply->phase) * -1.0;
    load.phase = supply->phase;
    load.supply = supply;
    r.loads.push_back(load);
  }
}

}  // namespace tarvel::engine
