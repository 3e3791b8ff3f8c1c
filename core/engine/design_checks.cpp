// Design checks that follow from the energised network: shorts nothing has cleared, sources
// wired out of step, lines fed with no protective device on the way.
#include <algorithm>

#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {
namespace {

bool isProtective(const std::string& kind) {
  return kind == "breaker" || kind == "rcbo" || kind == "afdd" || kind == "fuse";
}

}  // namespace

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

  for (std::size_t l = 0; l < plan_.lines.size(); ++l) {
    const auto& ls = e.lineSource[l];
    if (!ls) continue;
    bool protectedPath = false;
    for (int edge : ls->path) {
      const PlanOwner& owner = plan_.owners[topo.planEdge(edge).owner];
      if (owner.kind == OwnerKind::Device && isProtective(plan_.devices[owner.index].record->spec.kind)) {
        protectedPath = true;
        break;
      }
    }
    if (protectedPath) continue;
    const std::string& line = plan_.lines[l].record->id;
    Json params = Json::object();
    params["line"] = line;
    params["source"] = sourceId(ls->source);
    out.push_back(makeDiagnostic("UNPROTECTED_LINE", "error", std::move(params), {line}, *this));
  }

  circuitChecks(out);
}

}  // namespace tarvel::engine
