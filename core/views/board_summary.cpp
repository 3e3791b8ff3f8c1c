// The project summary view model.
#include "views/board_summary.h"

#include "catalog/device_kinds.h"

namespace tarvel {

// Walks the rails in document order and, within each, its devices in stored order; nothing is
// sorted or filtered, so an empty rail still appears, with usedModules 0.
Json boardSummary(const Document& document) {
  Json rails = Json::array();
  for (const Rail& rail : document.panel.rails) {
    Json devices = Json::array();
    double used = 0;
    for (const Device& device : rail.devices) {
      const double width = moduleWidth(device.spec);
      // usedModules is the sum of moduleWidth over the rail's devices, e.g. widths 1, 1 and 2 give
      // 4; it is reported beside modules and not checked against it.
      used += width;
      Json d = {{"id", device.id},
                {"kind", device.spec.kind},
                {"catalogRef", device.catalogRef},
                {"position", device.position},
                {"widthModules", width},
                {"state", device.state}};
      // label is added only when the device has one, so the key is absent rather than null.
      if (device.label) d["label"] = *device.label;
      devices.push_back(std::move(d));
    }
    // A rail without a name shows its id in its place.
    rails.push_back({{"id", rail.id},
                     {"name", rail.name.value_or(rail.id)},
                     {"modules", rail.modules},
                     {"usedModules", used},
                     {"devices", std::move(devices)}});
  }
  Json sources = Json::array();
  for (const Source& source : document.sources) {
    sources.push_back({{"id", source.id}, {"type", source.type}, {"phases", sourcePhases(source)}});
  }
  return {{"name", document.meta.name},
          {"phaseSystem", document.meta.phaseSystem},
          {"nominalVoltageV", document.meta.nominalVoltageV},
          {"rails", std::move(rails)},
          {"sources", std::move(sources)},
          {"counts",
           {{"wires", document.wires.size()},
            {"lines", document.lines.size()},
            {"fixtures", document.fixtures.size()},
            {"appliances", document.appliances.size()}}}};
}

}  // namespace tarvel
