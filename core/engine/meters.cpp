// Energy meters that count through current transformers: which transformer is wired to which
// meter input, what the meter then counts, and the wiring mistakes that make it count wrong or
// leave a secondary open.
#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {

const std::vector<Simulation::CtLink>& Simulation::ctLinks() const {
  if (ctLinksTopology_ == builtTopologyVersion_ && ctLinksEnergisation_ == solver_.energisationCount()) return ctLinks_;
  ctLinksTopology_ = builtTopologyVersion_;
  ctLinksEnergisation_ = solver_.energisationCount();
  std::vector<CtLink>& out = ctLinks_;
  out.clear();
  if (roles_.currentTransformers.empty()) return out;
  const Electrical& e = solver_.result();
  auto netOf = [&](const std::string& ref) { return topology_->netOfTerminal(plan_.terminal(ref)); };
  for (int m : roles_.meters) {
    const Device& meter = *plan_.devices[m].record;
    if (meter.spec.phases != 3.0 || !meter.spec.ct.value_or(false)) continue;
    for (int k = 1; k <= 3; ++k) {
      const std::string input = meter.id + ":I" + std::to_string(k);
      const int in1 = netOf(input + ".S1");
      const int in2 = netOf(input + ".S2");
      if (in1 < 0 || in2 < 0 || in1 == in2) continue;
      for (int t : roles_.currentTransformers) {
        const Device& ct = *plan_.devices[t].record;
        const int s1 = netOf(ct.id + ":S1");
        const int s2 = netOf(ct.id + ":S2");
        int sign = 0;
        if (s1 == in1 && s2 == in2) sign = 1;
        if (s1 == in2 && s2 == in1) sign = -1;
        if (sign == 0) continue;
        // The meter multiplies the transformer's current by the voltage of its own input: another
        // phase, 120° away, counts -0.5 of the power.
        const int uNet = netOf(meter.id + ":U" + std::to_string(k));
        const int pNet = netOf(ct.id + ":P1");
        const int uPhase = uNet >= 0 ? e.netPhase[uNet] : -1;
        const int pPhase = pNet >= 0 ? e.netPhase[pNet] : -1;
        const double factor = uPhase >= 0 && pPhase >= 0 && uPhase != pPhase ? -0.5 : 1;
        out.push_back({t, m, k, sign, factor, uNet});
      }
    }
  }
  return out;
}

double Simulation::meteredPowerW(int device) const {
  const PlanDevice& pd = plan_.devices[device];
  const DeviceSpec& spec = pd.record->spec;
  if (spec.phases != 3.0 || !spec.ct.value_or(false)) return powerThrough(pd.owner);
  const Electrical& e = solver_.result();
  double sum = 0;
  for (const CtLink& link : ctLinks()) {
    if (link.meter != device) continue;
    // An input whose voltage terminal is dead multiplies by nothing.
    if (link.voltageNet < 0 || e.energizedBy[link.voltageNet].empty()) continue;
    sum += link.sign * link.phaseFactor * powerThrough(plan_.devices[link.transformer].owner);
  }
  return sum;
}

void Simulation::currentTransformerDiagnostics(std::vector<Diagnostic>& out) const {
  if (roles_.currentTransformers.empty()) return;
  const Electrical& e = solver_.result();
  const std::vector<CtLink>& links = ctLinks();
  for (int t : roles_.currentTransformers) {
    const PlanDevice& pd = plan_.devices[t];
    const std::string& id = pd.record->id;
    bool linked = false;
    for (const CtLink& link : links) {
      if (link.transformer != t) continue;
      linked = true;
      const std::string& meter = plan_.devices[link.meter].record->id;
      Json params = Json::object({{"device", id}, {"meter", meter}, {"input", link.input}});
      if (link.sign < 0) out.push_back(makeDiagnostic("CT_REVERSED", "warning", params, {id, meter}, *this));
      if (link.phaseFactor < 0) out.push_back(makeDiagnostic("CT_PHASE_MISMATCH", "warning", params, {id, meter}, *this));
    }
    if (linked) continue;
    // Current in the primary with the secondary open: a dangerous voltage across S1-S2.
    const int s1 = topology_->netOfTerminal(plan_.terminal(id + ":S1"));
    const int s2 = topology_->netOfTerminal(plan_.terminal(id + ":S2"));
    const double current = e.ownerCurrentA[pd.owner];
    if (s1 >= 0 && s2 >= 0 && s1 != s2 && current > 0.05) {
      out.push_back(makeDiagnostic("CT_OPEN_SECONDARY", "error", Json::object({{"device", id}, {"currentA", r1(current)}}),
                                   {id}, *this));
    }
  }
}

}  // namespace tarvel::engine
