// The static design check: two simulations of the same board, as it stands and all switched on.
#include "engine/static_check.h"

#include <algorithm>

#include "engine/design_calculation.h"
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
  auto switched = Simulation::create(withDevicesSwitchedOn(*document));
  if (switched.simulation) {
    auto addOnce = [&](const Diagnostic& d) {
      const bool present = std::any_of(out.diagnostics.begin(), out.diagnostics.end(), [&](const Diagnostic& o) {
        return o.code == d.code && o.params == d.params;
      });
      if (!present) out.diagnostics.push_back(d);
    };
    for (const Diagnostic& d : switched.simulation->diagnostics()) {
      if (fromAllOnPass(d.code)) addOnce(d);
    }
    // Whether every circuit disconnects in time, keeps its drop and is selective: worked out on
    // the board switched on, as it will be in use.
    for (const Diagnostic& d : calculateDesign(*switched.simulation).findings) addOnce(d);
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
