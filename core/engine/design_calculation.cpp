// The per-circuit design calculation: walks every line's way back to its source through the live
// engine's network and works out drop, fault currents, release and selectivity from the cables'
// core resistances and the source's impedance.
#include "engine/design_calculation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "catalog/device_kinds.h"
#include "document/wire_conventions.h"
#include "engine/protective_devices.h"
#include "engine/rounding.h"
#include "engine/simulation.h"
#include "engine/static_check.h"

namespace tarvel::engine {
namespace {

// What lies on a line's way back to its source, nearest the line first.
struct CalcWay {
  bool reached = false;
  int source = -1;
  int feed = -1;
  std::vector<int> devices;        // plan device indices
  std::vector<int> lines;          // plan line indices of the feeder cables
  std::vector<int> linesAfter;     // per device: how many feeder cables lie between it and the line
};

bool calcOvercurrent(const DeviceSpec& spec) { return isOvercurrentProtection(spec.kind); }

bool calcBreakerLike(const DeviceSpec& spec) {
  return spec.kind == "breaker" || spec.kind == "rcbo" || spec.kind == "afdd";
}

// The current from which a breaker is sure to release at once.
double calcInstantReleaseA(const DeviceSpec& spec) {
  if (spec.kind == "breaker" && spec.motor) return kMotorInstantaneous * spec.motor->maxA;
  return curveMultiple(spec.curve) * spec.ratedA.value_or(0);
}

// The current below which a breaker is sure not to release at once.
double calcLowerReleaseA(const DeviceSpec& spec) {
  if (spec.kind == "breaker" && spec.motor) return kMotorInstantaneous * spec.motor->maxA;
  return curveLowerMultiple(spec.curve) * spec.ratedA.value_or(0);
}

bool calcCableUsable(double value) { return std::isfinite(value) && value > 0; }

// The source's internal impedance as the engine uses it, when the document gives one.
bool calcImpedanceKnown(const Source& s) {
  if (s.type == "grid") return s.impedanceOhm && *s.impedanceOhm > 0;
  return s.spec && s.spec->surgeW && *s.spec->surgeW > 0;
}

constexpr double kCalcMinSupplyV = 50;

double calcSafeLoop(double ohm) { return std::max(ohm, kMinLoopOhm); }

}  // namespace

std::shared_ptr<Document> withDevicesSwitchedOn(const Document& document) {
  auto copy = std::make_shared<Document>(document);
  for (Rail& rail : copy->panel.rails) {
    for (Device& d : rail.devices) {
      if (d.spec.kind != "changeover") d.state = "on";
    }
  }
  return copy;
}

DesignCalculation calculateDesign(const Simulation& sim) {
  const Document& doc = sim.document();
  const NetworkPlan& plan = sim.plan();
  const Topology& topo = sim.topology();
  const Electrical& e = sim.electrical();
  const double nominalV = doc.meta.nominalVoltageV > 0 ? doc.meta.nominalVoltageV : 230;
  const std::size_t lineCount = plan.lines.size();
  const DocumentLineNames lineNames(doc);

  // Every line's way back to its source.
  std::vector<CalcWay> ways(lineCount);
  std::vector<char> feedsOthers(lineCount, 0);
  for (std::size_t l = 0; l < lineCount; ++l) {
    const auto& ls = e.lineSource[l];
    if (!ls) continue;
    CalcWay& way = ways[l];
    way.reached = true;
    way.source = ls->source;
    int lastOwner = -1;
    for (int edge : ls->path) {
      const int ownerIndex = topo.planEdge(edge).owner;
      if (ownerIndex == lastOwner) continue;
      lastOwner = ownerIndex;
      const PlanOwner& owner = plan.owners[ownerIndex];
      if (owner.kind == OwnerKind::Device) {
        way.devices.push_back(owner.index);
        way.linesAfter.push_back(static_cast<int>(way.lines.size()));
      } else if (owner.index != static_cast<int>(l)) {
        way.lines.push_back(owner.index);
        feedsOthers[owner.index] = 1;
      }
    }
    // The feed the way ends at: the one of its source whose phase net the last edge touches.
    std::vector<int> ends;
    if (ls->path.empty()) {
      for (int ce : plan.lines[l].phaseCoreEdges) ends.push_back(topo.netOfTerminal(plan.edges[ce].terminalA));
    } else {
      const TopologyEdge& last = topo.edges[ls->path.back()];
      ends = {last.a, last.b};
    }
    for (std::size_t f = 0; f < e.feeds.size() && way.feed < 0; ++f) {
      if (e.feeds[f].source != ls->source) continue;
      const int net = topo.netOfTerminal(e.feeds[f].lTerminal);
      if (std::find(ends.begin(), ends.end(), net) != ends.end()) way.feed = static_cast<int>(f);
    }
  }

  DesignCalculation out;
  out.circuits.resize(lineCount);

  // The cable of each line, its nearest device and design current.
  for (std::size_t l = 0; l < lineCount; ++l) {
    const Line& line = *plan.lines[l].record;
    CircuitCalculation& c = out.circuits[l];
    c.line = line.id;
    c.cores = line.cable.cores;
    c.crossSectionMm2 = line.cable.crossSectionMm2;
    c.lengthM = line.cable.lengthM;
    c.coreOhm = plan.lines[l].coreResistanceOhm;
    c.phases = plan.lines[l].phaseCores >= 3 ? 3 : 1;
    c.permittedA = maxRatingFor(line.cable.crossSectionMm2);
    c.feeder = line.feeds.has_value() || feedsOthers[l];
    c.nominalV = nominalV;
    bool lights = false, outlets = false;
    for (const Fixture& f : doc.fixtures) {
      if (f.lineId != line.id) continue;
      lights = lights || f.kind == "light";
      outlets = outlets || f.kind == "outlet";
    }
    c.lighting = lights && !outlets;
    c.dropLimitPercent = c.lighting ? kLightingDropPercent : kOtherDropPercent;

    const CalcWay& way = ways[l];
    if (!way.reached) continue;
    c.source = plan.sources[way.source].record->id;
    for (int d : way.devices) {
      const Device& dev = *plan.devices[d].record;
      if (!calcOvercurrent(dev.spec)) continue;
      c.device = dev.id;
      c.deviceKind = dev.spec.kind;
      c.curve = dev.spec.curve;
      if (dev.spec.kind == "breaker" && dev.spec.motor) c.motorMaxA = dev.spec.motor->maxA;
      c.ratedA = dev.spec.ratedA.value_or(0);
      break;
    }
    c.designA = std::isfinite(c.ratedA) && c.ratedA > 0 ? c.ratedA : 0;
  }

  // The connected load: each appliance counts on its own line's phase and on every cable above it.
  std::vector<std::array<double, 3>> phaseLoad(lineCount, {0, 0, 0});
  for (const Appliance& a : doc.appliances) {
    auto fixture = plan.fixtureIndex.find(a.fixtureId);
    if (fixture == plan.fixtureIndex.end()) continue;
    auto lineIt = plan.lineIndex.find(doc.fixtures[fixture->second].lineId);
    if (lineIt == plan.lineIndex.end()) continue;
    const int l = lineIt->second;
    CalculationLoad load;
    load.appliance = a.id;
    load.powerW = a.powerW;
    load.powerFactor = a.powerFactor > 0 && a.powerFactor <= 1 ? a.powerFactor : 1;
    load.phases = a.phases.value_or(1) == 3 ? 3 : 1;
    load.currentA = std::isfinite(a.powerW) ? std::max(0.0, a.powerW) / (load.phases * nominalV * load.powerFactor) : 0;
    int phase = 0;
    if (!plan.lines[l].phaseCoreEdges.empty()) {
      const int net = topo.netOfTerminal(plan.edges[plan.lines[l].phaseCoreEdges.front()].terminalA);
      if (net >= 0 && e.netPhase[net] >= 0) phase = e.netPhase[net];
    }
    std::vector<int> carriers{l};
    carriers.insert(carriers.end(), ways[l].lines.begin(), ways[l].lines.end());
    for (int carrier : carriers) {
      for (int k = 0; k < 3; ++k) {
        if (load.phases == 3 || k == phase) phaseLoad[carrier][k] += load.currentA;
      }
      out.circuits[carrier].loads.push_back(load);
    }
  }
  for (std::size_t l = 0; l < lineCount; ++l) {
    out.circuits[l].loadA = *std::max_element(phaseLoad[l].begin(), phaseLoad[l].end());
  }

  // Drop, fault currents and release, line by line.
  for (std::size_t l = 0; l < lineCount; ++l) {
    CircuitCalculation& c = out.circuits[l];
    const CalcWay& way = ways[l];
    if (!way.reached) {
      c.gaps.push_back({"noSource", Json::object()});
      continue;
    }
    if (c.device.empty()) {
      c.gaps.push_back({"noProtection", Json{{"source", c.source}}});
      continue;
    }
    // Every cable on the way, source first, must have a length and a cross-section, and every
    // one of them a rated device ahead of it.
    std::vector<int> cables(way.lines.rbegin(), way.lines.rend());
    cables.push_back(static_cast<int>(l));
    bool usable = true;
    for (int cl : cables) {
      const CircuitCalculation& seg = out.circuits[cl];
      if (!calcCableUsable(seg.crossSectionMm2)) {
        c.gaps.push_back({"noCrossSection", Json{{"line", seg.line}}});
        usable = false;
      } else if (!calcCableUsable(seg.lengthM)) {
        c.gaps.push_back({"noLength", Json{{"line", seg.line}}});
        usable = false;
      }
      if (seg.designA <= 0) {
        c.gaps.push_back({seg.device.empty() ? "noProtection" : "noRating",
                          seg.device.empty() ? Json{{"source", c.source}} : Json{{"device", seg.device}}});
        usable = false;
      }
    }
    if (!usable) continue;

    // Voltage drop at each cable's own design current, summed in per cent: single-phase
    // 2·Ib·R (out and back), balanced three-phase √3·Ib·R against √3 times the nominal voltage.
    bool allPe = true;
    double loop = 0;
    for (int cl : cables) {
      const CircuitCalculation& src = out.circuits[cl];
      CalculationSegment seg;
      seg.line = src.line;
      seg.phases = src.phases;
      seg.coreOhm = src.coreOhm;
      seg.designA = src.designA;
      seg.hasPe = plan.lines[cl].phaseCores > 0 &&
                  std::any_of(plan.lines[cl].coreEdges.begin(), plan.lines[cl].coreEdges.end(),
                              [&](int edge) { return plan.edges[edge].conductor == Conductor::PE; });
      const double dropV = seg.phases == 3 ? std::sqrt(3.0) * seg.designA * seg.coreOhm : 2 * seg.designA * seg.coreOhm;
      const double againstV = seg.phases == 3 ? std::sqrt(3.0) * nominalV : nominalV;
      seg.dropPercent = dropV / againstV * 100;
      c.dropPercent += seg.dropPercent;
      allPe = allPe && seg.hasPe;
      loop += 2 * seg.coreOhm;
      c.segments.push_back(std::move(seg));
    }
    c.dropV = c.dropPercent / 100 * (c.phases == 3 ? std::sqrt(3.0) * nominalV : nominalV);
    c.computed = true;

    // The device's release: breakers at the top of their curve's band, fuses where their heat law
    // clears within the time the circuit must disconnect in.
    const Device& dev = *plan.devices[plan.deviceIndex.at(c.device)].record;
    c.disconnectS = !c.feeder && c.ratedA <= kFinalCircuitMaxA ? kFinalCircuitDisconnectS : kDistributionDisconnectS;
    if (dev.spec.kind == "fuse") {
      c.releaseMultiple = fuseClearingMultiple(c.disconnectS);
      c.releaseA = c.releaseMultiple * c.ratedA;
    } else {
      c.releaseA = calcInstantReleaseA(dev.spec);
      c.releaseMultiple = c.ratedA > 0 ? c.releaseA / c.ratedA : 0;
    }
    for (int d : way.devices) {
      if (isPersonalProtection(plan.devices[d].record->spec)) {
        c.rcd = plan.devices[d].record->id;
        break;
      }
    }

    // Fault currents from the source's impedance and the loop's resistance; the phase-to-N and
    // phase-to-PE loops are alike here (every core of a cable has one cross-section), but a cable
    // without a PE core leaves only the first.
    const Source& source = *plan.sources[way.source].record;
    if (!calcImpedanceKnown(source) || way.feed < 0) {
      c.gaps.push_back({"noImpedance", Json{{"source", c.source}}});
      continue;
    }
    const Feed& feed = e.feeds[way.feed];
    // Below the 50 V the engine counts as a supply nothing is fed, so nothing can trip either.
    if (!(feed.voltageV >= kCalcMinSupplyV)) {
      c.gaps.push_back({"noVoltage", Json{{"source", c.source}}});
      continue;
    }
    c.sourceV = feed.voltageV;
    c.sourceOhm = feed.impedanceOhm;
    c.loopNOhm = loop;
    c.ikMinNA = kMinVoltageFactor * c.sourceV / calcSafeLoop(feed.impedanceOhm + kFaultTemperatureFactor * loop);
    if (allPe) {
      c.loopPeOhm = loop;
      c.ikMinPeA = c.ikMinNA;
    }
    c.ikMinA = c.ikMinPeA ? std::min(*c.ikMinPeA, *c.ikMinNA) : *c.ikMinNA;
    const bool peOk = !c.ikMinPeA || *c.ikMinPeA >= c.releaseA;
    const bool nOk = *c.ikMinNA >= c.releaseA;
    c.sourceCutsOff = source.type != "grid";
    c.disconnects = ((peOk || !c.rcd.empty()) && nOk) || c.sourceCutsOff;
  }

  // The largest fault current right behind a device on the way: the cables between it and the
  // source, cold, at the highest supply voltage.
  auto loopAbove = [&](std::size_t l, std::size_t devicePos) {
    const CalcWay& way = ways[l];
    double loop = 0;
    for (std::size_t k = static_cast<std::size_t>(way.linesAfter[devicePos]); k < way.lines.size(); ++k) {
      loop += 2 * out.circuits[way.lines[k]].coreOhm;
    }
    return loop;
  };
  auto ikMaxAt = [&](std::size_t l, std::size_t devicePos) -> std::optional<double> {
    const CircuitCalculation& c = out.circuits[l];
    if (!c.sourceOhm) return std::nullopt;
    return kMaxVoltageFactor * c.sourceV / calcSafeLoop(*c.sourceOhm + loopAbove(l, devicePos));
  };

  // Findings: disconnection and drop per circuit, selectivity and residual devices per pair.
  auto add = [&](const char* code, const char* level, Json params, std::vector<std::string> targets) {
    out.findings.push_back(makeDiagnostic(code, level, std::move(params), std::move(targets), lineNames));
  };
  std::set<std::pair<std::string, std::string>> pairsSeen, residualPairsSeen;
  for (std::size_t l = 0; l < lineCount; ++l) {
    CircuitCalculation& c = out.circuits[l];
    const CalcWay& way = ways[l];
    if (c.computed && c.ikMinA && c.disconnects && !*c.disconnects) {
      const bool rcdCovers = !c.rcd.empty();
      const double ik = rcdCovers ? *c.ikMinNA : *c.ikMinA;
      Json params{{"line", c.line}, {"device", c.device}, {"ikMinA", r1(ik)}, {"releaseA", r1(c.releaseA)}};
      if (rcdCovers) params["rcd"] = c.rcd;
      add("DISCONNECTION_NOT_GUARANTEED", rcdCovers ? "warning" : "error", std::move(params), {c.line, c.device});
      c.findings.push_back("DISCONNECTION_NOT_GUARANTEED");
    }
    if (c.computed && c.dropPercent > c.dropLimitPercent + 1e-9) {
      add("VOLTAGE_DROP_HIGH", "warning",
          Json{{"line", c.line}, {"dropPercent", r2(c.dropPercent)}, {"dropV", r2(c.dropV)}, {"designA", r2(c.designA)},
               {"limitPercent", c.dropLimitPercent}},
          {c.line});
      c.findings.push_back("VOLTAGE_DROP_HIGH");
    }
    if (!way.reached) continue;

    // Overcurrent devices on the way, nearest first, with their positions.
    std::vector<std::size_t> over, residual;
    for (std::size_t k = 0; k < way.devices.size(); ++k) {
      const DeviceSpec& spec = plan.devices[way.devices[k]].record->spec;
      if (calcOvercurrent(spec)) over.push_back(k);
      if (isResidualDevice(spec)) residual.push_back(k);
    }
    for (std::size_t i = 0; i + 1 < over.size(); ++i) {
      const Device& down = *plan.devices[way.devices[over[i]]].record;
      const Device& up = *plan.devices[way.devices[over[i + 1]]].record;
      const double downA = down.spec.ratedA.value_or(0), upA = up.spec.ratedA.value_or(0);
      const std::optional<double> ikMax = ikMaxAt(l, over[i]);
      const bool notSelective = downA > 0 && upA > 0 && upA <= downA;
      std::optional<double> limit;
      if (!notSelective && calcBreakerLike(down.spec) && calcBreakerLike(up.spec) && upA > 0) limit = calcLowerReleaseA(up.spec);
      if (i == 0) {
        c.upstream = up.id;
        c.upstreamRatedA = upA;
        c.upstreamCurve = up.spec.curve;
        c.selectiveUpToA = limit;
        c.ikMaxA = ikMax;
        c.upstreamLoopOhm = loopAbove(l, over[i]);
      }
      const bool first = pairsSeen.insert({down.id, up.id}).second;
      if (notSelective) {
        if (first) {
          add("NOT_SELECTIVE", "warning", Json{{"device", down.id}, {"ratedA", downA}, {"upstream", up.id}, {"upstreamRatedA", upA}},
              {down.id, up.id});
        }
        if (i == 0) c.findings.push_back("NOT_SELECTIVE");
      } else if (limit && ikMax && *ikMax > *limit + 1e-9) {
        if (first) {
          add("SELECTIVE_UP_TO", "info",
              Json{{"device", down.id}, {"upstream", up.id}, {"limitA", r1(*limit)}, {"ikMaxA", r1(*ikMax)}},
              {down.id, up.id});
        }
        if (i == 0) c.findings.push_back("SELECTIVE_UP_TO");
      }
    }
    if (over.size() == 1) {
      c.ikMaxA = ikMaxAt(l, over[0]);
      c.upstreamLoopOhm = loopAbove(l, over[0]);
    }
    for (std::size_t i = 0; i + 1 < residual.size(); ++i) {
      const Device& down = *plan.devices[way.devices[residual[i]]].record;
      const Device& up = *plan.devices[way.devices[residual[i + 1]]].record;
      if (residualPairsSeen.insert({down.id, up.id}).second) {
        add("RCDS_IN_SERIES", "info", Json{{"device", down.id}, {"upstream", up.id}}, {down.id, up.id});
      }
      c.findings.push_back("RCDS_IN_SERIES");
    }
  }
  return out;
}

}  // namespace tarvel::engine
