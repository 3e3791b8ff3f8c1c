// Design checks of the DC side and of grid-tie generation: a battery whose positive reaches its
// inverter without a fuse or breaker, and a line that carries a breaker's full current plus the
// current of the grid-tie inverters plugged into it.
#include <algorithm>

#include "catalog/device_kinds.h"
#include "document/wire_conventions.h"
#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {

void Simulation::unprotectedBatteryChecks(std::vector<Diagnostic>& out) const {
  const Electrical& e = solver_.result();
  auto sourceId = [&](int s) -> const std::string& { return plan_.sources[s].record->id; };

  // Only the BMS would limit a short in an unprotected battery cable.
  for (std::size_t i = 0; i < e.dc.size(); ++i) {
    if (!e.dc[i]) continue;
    for (const auto& [battery, path] : e.dc[i]->plusPaths) {
      const bool protectedPath = std::any_of(path.begin(), path.end(), [&](int edge) {
        const PlanOwner& owner = plan_.owners[topology_->planEdge(edge).owner];
        return owner.kind == OwnerKind::Device && isOvercurrentProtection(plan_.devices[owner.index].record->spec.kind);
      });
      if (protectedPath) continue;
      Json params{{"inverter", sourceId(static_cast<int>(i))}, {"battery", sourceId(battery)}};
      out.push_back(makeDiagnostic("DC_UNPROTECTED", "warning", std::move(params),
                                   {sourceId(static_cast<int>(i)), sourceId(battery)}, *this));
      break;
    }
  }
}

void Simulation::gridTieLineChecks(std::vector<Diagnostic>& out) const {
  const Electrical& e = solver_.result();
  // A grid-tie inverter feeds its line from the far end: the cable carries what the breaker lets
  // through plus what the inverters push in, and the breaker sees only the difference.
  std::vector<std::vector<int>> inverters(plan_.lines.size());
  for (int s : sourceRoles_.gridTie) {
    const Source& src = *plan_.sources[s].record;
    if (!src.fixtureId) continue;
    auto f = plan_.fixtureIndex.find(*src.fixtureId);
    if (f == plan_.fixtureIndex.end()) continue;
    const int line = plan_.fixtures[f->second].line;
    if (line >= 0) inverters[line].push_back(s);
  }
  for (std::size_t l = 0; l < plan_.lines.size(); ++l) {
    if (inverters[l].empty() || !e.lineSource[l]) continue;
    const Line& line = *plan_.lines[l].record;
    const std::optional<double> maxA = maxRatingFor(line.cable.crossSectionMm2);
    if (!maxA) continue;
    const auto devices = pathDevices(static_cast<int>(l));
    auto breaker = std::find_if(devices.begin(), devices.end(),
                                [](const Device* d) { return isOvercurrentProtection(d->spec.kind); });
    if (breaker == devices.end()) continue;
    const double rated = (*breaker)->spec.ratedA.value_or(0);
    double inverterA = 0;
    Json ids = Json::array();
    std::vector<std::string> targets{line.id, (*breaker)->id};
    for (int s : inverters[l]) {
      const Source& src = *plan_.sources[s].record;
      inverterA += (src.spec ? src.spec->ratedOutputW.value_or(0) : 0) / nominalV_;
      ids.push_back(src.id);
      targets.push_back(src.id);
    }
    if (rated + inverterA <= *maxA + kEps) continue;
    Json params{{"line", line.id},         {"breaker", (*breaker)->id}, {"ratedA", rated},
                {"inverterA", r1(inverterA)}, {"maxA", *maxA},          {"crossSectionMm2", line.cable.crossSectionMm2},
                {"inverters", std::move(ids)}};
    out.push_back(makeDiagnostic("PV_LINE_OVERLOAD", "warning", std::move(params), std::move(targets), *this));
  }
}

}  // namespace tarvel::engine
