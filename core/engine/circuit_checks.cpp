// Design checks on the circuits themselves: cables smaller than their breakers, lights sharing a
// circuit with sockets, bathroom sockets without a 30 mA RCD, three-phase sockets and appliances on
// single-phase lines, and heating appliances without the circuit they need.
#include <algorithm>

#include "catalog/device_kinds.h"
#include "document/wire_conventions.h"
#include "engine/protective_devices.h"
#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {
namespace {

Json ids(const std::vector<std::string>& list) { return Json(list); }

}  // namespace

// The devices on a line's path back to its source, nearest the line first.
std::vector<const Device*> Simulation::pathDevices(int line) const {
  std::vector<const Device*> out;
  const auto& ls = solver_.result().lineSource[line];
  if (!ls) return out;
  for (int edge : ls->path) {
    const PlanOwner& owner = plan_.owners[topology_->planEdge(edge).owner];
    if (owner.kind != OwnerKind::Device) continue;
    const Device* d = plan_.devices[owner.index].record;
    if (out.empty() || out.back() != d) out.push_back(d);
  }
  return out;
}

void Simulation::circuitChecks(std::vector<Diagnostic>& out) const {
  const Document& doc = *document_;
  const Electrical& e = solver_.result();
  auto lineOf = [&](const std::string& id) {
    auto it = plan_.lineIndex.find(id);
    return it == plan_.lineIndex.end() ? -1 : it->second;
  };
  auto phaseCores = [&](int line) { return static_cast<int>(plan_.lines[line].phaseCoreEdges.size()); };

  // A line a source reaches with no breaker or fuse anywhere on the way.
  for (std::size_t l = 0; l < plan_.lines.size(); ++l) {
    const auto& ls = e.lineSource[l];
    if (!ls) continue;
    const auto path = pathDevices(static_cast<int>(l));
    if (std::any_of(path.begin(), path.end(), [](const Device* d) { return isOvercurrentProtection(d->spec.kind); })) continue;
    const std::string& line = plan_.lines[l].record->id;
    Json params{{"line", line}, {"source", plan_.sources[ls->source].record->id}};
    out.push_back(makeDiagnostic("UNPROTECTED_LINE", "error", std::move(params), {line}, *this));
  }

  // A cable rated below the first breaker or fuse ahead of it overheats before that device trips.
  for (std::size_t l = 0; l < plan_.lines.size(); ++l) {
    const Line& line = *plan_.lines[l].record;
    const std::optional<double> maxA = maxRatingFor(line.cable.crossSectionMm2);
    if (!maxA) continue;
    for (const Device* d : pathDevices(static_cast<int>(l))) {
      if (!isOvercurrentProtection(d->spec.kind)) continue;
      const double rated = d->spec.ratedA.value_or(0);
      if (rated > *maxA) {
        Json params{{"line", line.id}, {"crossSectionMm2", line.cable.crossSectionMm2}, {"breaker", d->id},
                    {"ratedA", rated}, {"maxA", *maxA}};
        out.push_back(makeDiagnostic("WIRE_UNDERSIZED", "warning", std::move(params), {line.id, d->id}, *this));
      }
      break;
    }
  }

  // Lights and sockets on one circuit: a faulty appliance puts the lights out.
  for (const Line& line : doc.lines) {
    std::vector<std::string> lights, outlets;
    for (const Fixture& f : doc.fixtures) {
      if (f.lineId != line.id) continue;
      if (f.kind == "light") lights.push_back(f.id);
      if (f.kind == "outlet") outlets.push_back(f.id);
    }
    if (lights.empty() || outlets.empty()) continue;
    std::vector<std::string> targets{line.id};
    targets.insert(targets.end(), outlets.begin(), outlets.end());
    out.push_back(makeDiagnostic("LIGHTS_WITH_SOCKETS", "warning",
                                 Json{{"line", line.id}, {"lights", ids(lights)}, {"outlets", ids(outlets)}},
                                 std::move(targets), *this));
  }

  // Bathroom sockets need a 30 mA residual device somewhere on their way back to the source.
  for (const Room& room : doc.rooms) {
    if (room.kind.value_or("") != "bathroom") continue;
    for (std::size_t l = 0; l < plan_.lines.size(); ++l) {
      if (!e.lineSource[l]) continue;
      const Line& line = *plan_.lines[l].record;
      std::vector<std::string> outlets;
      for (const Fixture& f : doc.fixtures) {
        if (f.lineId == line.id && f.kind == "outlet" && f.roomId.value_or("") == room.id) outlets.push_back(f.id);
      }
      if (outlets.empty()) continue;
      const auto path = pathDevices(static_cast<int>(l));
      if (std::any_of(path.begin(), path.end(), [](const Device* d) { return isPersonalProtection(d->spec); })) continue;
      std::vector<std::string> targets{line.id};
      targets.insert(targets.end(), outlets.begin(), outlets.end());
      out.push_back(makeDiagnostic("WET_ROOM_NO_RCD", "warning",
                                   Json{{"line", line.id}, {"room", room.name.value_or(room.id)}, {"outlets", ids(outlets)}},
                                   std::move(targets), *this));
    }
  }

  // Three-phase sockets need three phase cores.
  for (const Fixture& f : doc.fixtures) {
    if (f.kind != "outlet" || f.phases.value_or(1) != 3) continue;
    const int l = lineOf(f.lineId);
    if (l < 0 || phaseCores(l) >= 3) continue;
    out.push_back(makeDiagnostic("OUTLET_NEEDS_THREE_PHASES", "warning", Json{{"fixture", f.id}, {"line", f.lineId}},
                                 {f.id, f.lineId}, *this));
  }

  // Plugs: a single-phase plug does not fit a three-phase socket; a three-phase appliance needs
  // three phases to run.
  for (const Appliance& a : doc.appliances) {
    const bool threePhase = a.phases.value_or(1) == 3;
    auto fixture = plan_.fixtureIndex.find(a.fixtureId);
    if (fixture != plan_.fixtureIndex.end()) {
      const Fixture& f = doc.fixtures[fixture->second];
      if (!threePhase && f.kind == "outlet" && f.phases.value_or(1) == 3) {
        out.push_back(makeDiagnostic("PLUG_DOES_NOT_FIT", "warning", Json{{"appliance", a.id}, {"fixture", f.id}},
                                     {a.id, f.id}, *this));
      }
      const int l = lineOf(f.lineId);
      if (threePhase && l >= 0 && phaseCores(l) < 3) {
        out.push_back(makeDiagnostic("APPLIANCE_NEEDS_THREE_PHASES", "error", Json{{"appliance", a.id}, {"line", f.lineId}},
                                     {a.id, f.lineId}, *this));
      }
    } else if (threePhase && plan_.deviceIndex.count(a.fixtureId)) {
      // Plugged into a rail socket, which is single-phase.
      out.push_back(makeDiagnostic("APPLIANCE_NEEDS_THREE_PHASES", "error", Json{{"appliance", a.id}}, {a.id}, *this));
    }
  }

  heatingChecks(out);
}

void Simulation::heatingChecks(std::vector<Diagnostic>& out) const {
  const Document& doc = *document_;
  const Electrical& e = solver_.result();
  for (const Appliance& a : doc.appliances) {
    if (!a.heating) continue;
    auto fixture = plan_.fixtureIndex.find(a.fixtureId);
    if (fixture == plan_.fixtureIndex.end()) continue;
    const std::string& lineId = doc.fixtures[fixture->second].lineId;
    auto lineIt = plan_.lineIndex.find(lineId);
    if (lineIt == plan_.lineIndex.end()) continue;
    const int l = lineIt->second;
    const HeatingCircuitAdvice advice = heatingCircuitAdvice(a, nominalV_);

    if (advice.ownCircuit) {
      std::vector<std::string> others;
      for (const Appliance& o : doc.appliances) {
        if (o.id == a.id) continue;
        auto of = plan_.fixtureIndex.find(o.fixtureId);
        if (of != plan_.fixtureIndex.end() && doc.fixtures[of->second].lineId == lineId) others.push_back(o.id);
      }
      if (!others.empty()) {
        out.push_back(makeDiagnostic("HEATING_SHARED_LINE", "warning",
                                     Json{{"appliance", a.id}, {"line", lineId}, {"others", ids(others)}}, {a.id, lineId}, *this));
      }
    }

    const auto& ls = e.lineSource[l];
    if (!ls) continue;
    const std::vector<const Device*> path = pathDevices(l);
    const std::string& sourceType = plan_.sources[ls->source].record->type;
    auto onPath = [&](auto pred) { return std::any_of(path.begin(), path.end(), pred); };

    for (const Device* d : path) {
      if (!isOvercurrentProtection(d->spec.kind)) continue;
      const double rated = d->spec.ratedA.value_or(0);
      if (rated < advice.currentA) {
        out.push_back(makeDiagnostic("HEATING_BREAKER_SMALL", "warning",
                                     Json{{"appliance", a.id}, {"line", lineId}, {"breaker", d->id}, {"ratedA", rated},
                                          {"currentA", r1(advice.currentA)}},
                                     {a.id, d->id}, *this));
      }
      break;
    }

    auto missing = [&](const char* what, const char* level) {
      out.push_back(makeDiagnostic("HEATING_MISSING", level, Json{{"appliance", a.id}, {"line", lineId}, {"missing", what}},
                                   {a.id, lineId}, *this));
    };
    if (!onPath([](const Device* d) { return isPersonalProtection(d->spec); })) {
      if (advice.residualDevice.required) {
        missing("rcd", "warning");
      } else if (advice.ownCircuit) {
        missing("rcd", "info");
      }
    }
    const bool stationFed = sourceType == "power_station" || sourceType == "inverter" || sourceType == "stabilizer";
    if (advice.voltageRelay && !stationFed &&
        !onPath([](const Device* d) { return d->spec.kind == "voltage_relay" || d->spec.kind == "contactor"; })) {
      missing("voltage_relay", "info");
    }
    const bool backedUp = sourceType == "power_station" || sourceType == "inverter" || sourceType == "battery" ||
                          sourceType == "generator";
    if (advice.backup && !backedUp && !onPath([](const Device* d) { return d->spec.kind == "changeover"; })) {
      missing("backup", *a.heating == "solid_fuel_boiler" ? "warning" : "info");
    }
  }
}

}  // namespace tarvel::engine
