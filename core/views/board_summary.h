// A short account of a project for lists and the project opener: its rails with the devices on
// them and their widths, its sources with their phases, and how many wires, circuits, points and
// appliances it holds.
#pragma once

#include "document/document.h"
#include "json/json.h"

namespace tarvel {

// {name, phaseSystem, nominalVoltageV, rails: [{id, name, modules, usedModules, devices: [{id,
// kind, catalogRef, position, widthModules, state, label?}]}], sources: [{id, type, phases}],
// counts: {wires, lines, fixtures, appliances}}.
Json boardSummary(const Document& document);

}  // namespace tarvel
