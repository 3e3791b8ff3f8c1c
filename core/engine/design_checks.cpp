// Design checks that follow from the energised network: shorts nothing has cleared and sources
// wired out of step; the checks on how circuits are built follow (circuit_checks).
#include <algorithm>

#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {

void Simulation::designChecks(std::vector<Diagnostic>& out) const {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;
  auto sourceId = [&](int s) -> const std::string& { return plan_.sources[s].record->id; };

  // Shorts nothing has cleared, then sources wired out of step.
  for (int pass = 0; pass < 2; ++pass) for (const Short& s : e.shorts) {
    if (s.outOfSync != (pass == 1)) continue;
    std::vector<std::string> targets{sourceId(s.source)};
    if (s.outOfSync) targets.push_back(sourceId(s.outOfSyncWith));
    for (int edge : s.pathFromFault) {
      const std::string& owner = plan_.owners[topo.planEdge(edge).owner].id;
      if (std::find(targets.begin(), targets.end(), owner) == targets.end()) targets.push_back(owner);
    }
    Json params = Json::object();
    if (s.outOfSync) {
      params["sources"] = Json::array({sourceId(s.source), sourceId(s.outOfSyncWith)});
      params["currentA"] = r2(s.currentA);
      params["voltageV"] = r2(s.loopVoltageV);
      out.push_back(makeDiagnostic("SOURCES_OUT_OF_SYNC", "error", std::move(params), std::move(targets), *this));
    } else {
      params["source"] = sourceId(s.source);
      params["currentA"] = r2(s.currentA);
      out.push_back(makeDiagnostic("SHORT_CIRCUIT", "error", std::move(params), std::move(targets), *this));
    }
  }

  circuitChecks(out);
}

}  // namespace tarvel::engine
