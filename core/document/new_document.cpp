// The empty project (see new_document.h).
#include "document/new_document.h"

namespace tarvel {

Document newDocument(std::optional<std::string_view> name, const DefaultNames& names) {
  Document d;
  // Only an absent name falls back to names.project; a name that is given but empty is kept as the
  // empty string.
  d.meta.name = name ? std::string(*name) : names.project;
  d.meta.nominalVoltageV = 230;
  d.meta.phaseSystem = "single";

  Source grid;
  // The ids grid, r1, nbus and pebus are fixed strings, so every new document uses the same ids,
  // and the wires and busbars of a later edit can refer to them.
  grid.id = "grid";
  grid.type = "grid";
  grid.voltageV = 230;
  grid.frequencyHz = 50;
  grid.impedanceOhm = 0.4;
  grid.available = true;
  d.sources.push_back(std::move(grid));

  Rail rail;
  rail.id = "r1";
  rail.name = names.rail;
  rail.modules = 18;
  d.panel.rails.push_back(std::move(rail));

  Busbar n;
  n.id = "nbus";
  n.kind = "bus";
  n.conductor = "N";
  n.pins = 12;
  Busbar pe;
  pe.id = "pebus";
  pe.kind = "bus";
  pe.conductor = "PE";
  pe.pins = 8;
  // N is pushed before PE, so the busbar list keeps that order.
  d.panel.busbars.push_back(std::move(n));
  d.panel.busbars.push_back(std::move(pe));
  return d;
}

}  // namespace tarvel
