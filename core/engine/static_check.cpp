// The static design check: two simulations of the same board, as it stands and all switched on.
#include "engine/static_check.h"

#include <algorithm>

#include "engine/simulation.h"

namespace tarvel::engine {
namespace {

// Findings about how circuits are built; the all-on pass adds these only.
bool fromAllOnPass(const std::string& code) {
  return code == "WIRE_UNDERSIZED" || code == "WET_ROOM_NO_RCD" || code == "HEATING_BREAKER_SMALL" ||
         code == "HEATING_MISSING";
}

}  // namespace

StaticCheck staticDesignCheck(std::shared_ptr<const Document> document) {
  StaticCheck out;
  auto asIs = Simulation::create(document);
  if (!asIs.simulation) {
    out.error = asIs.error;
    return out;
  }
  out.diagnostics = asIs.simulation->diagnostics();

  // Changeovers keep their position: switching one on would join two sources.
  auto allOn = std::make_shared<Document>(*document);
  for (Rail& rail : allOn->panel.rails) {
    for (Device& d : rail.devices) {
      if (d.spec.kind != "changeover") d.state = "on";
    }
  }
  auto switched = Simulation::create(allOn);
  if (switched.simulation) {
    for (const Diagnostic& d : switched.simulation->diagnostics()) {
      if (!fromAllOnPass(d.code)) continue;
      const bool present = std::any_of(out.diagnostics.begin(), out.diagnostics.end(), [&](const Diagnostic& o) {
        return o.code == d.code && o.params == d.params;
      });
      if (!present) out.diagnostics.push_back(d);
    }
  }
  out.ok = true;
  return out;
}

DocumentLineNames::DocumentLineNames(const Document& document) {
  for (const Line& line : document.lines) {
    names_.emplace_back(line.id, line.name);
  }
}

std::string_view DocumentLineNames::nameOf(std::string_view id) const {
  for (const auto& [lineId, name] : names_) {
    if (lineId == id) return name;
  }
  return id;
}

}  // namespace tarvel::engine
