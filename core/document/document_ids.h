// Identifiers of a project: new ids are a short prefix and the smallest free number, so ids fill
// gaps; which ids count as taken depends on the id space of the new element.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/document.h"

namespace tarvel {

using IdSet = std::unordered_set<std::string>;

// prefix + the smallest n ≥ 1 such that the id is not in `used` (after qf1 and qf3: qf2).
std::string nextId(std::string_view prefix, const IdSet& used);
std::string nextId(std::string_view prefix, const std::vector<std::string>& used);

// The element id space: device, busbar, source, line and fixture ids, in that order.
std::vector<std::string> elementIds(const Document& document);
IdSet elementIdSet(const Document& document);

// The id prefix of a device kind (qf, qfd…) and the state a new device of that kind starts in.
std::string_view deviceIdPrefix(std::string_view kind);
std::string defaultDeviceState(const DeviceSpec& spec);
// A new device's id in the document's element id space.
std::string nextDeviceId(const Document& document, std::string_view kind);

// Terminal bar prefix by conductor: nbus (N), pebus (PE), lbus (L), otherwise bus.
std::string_view busbarIdPrefix(std::string_view conductor);

// A new grid source: "grid" when free among source ids, else grid2, grid3… (smallest free from 2);
// it is inserted right after the last grid source (at the start when there is none).
std::string nextGridId(const Document& document);
std::size_t gridInsertIndex(const Document& document);

// Appliance ids: "custom-" for `custom` or a slug starting "custom."; otherwise the slug without a
// leading "appliance." or "heating.", every run of characters other than a-z and 0-9 turned into
// '-', then '-' (appliance.led-light → led-light-, ids led-light-1, led-light-2…).
std::string applianceIdPrefix(std::string_view slug);
std::string nextApplianceId(const Document& document, std::string_view slug);

// Ids of one kind of record, for the id spaces of their own.
template <class T>
IdSet idsOf(const std::vector<T>& records) {
  IdSet ids;
  ids.reserve(records.size());
  for (const auto& r : records) ids.insert(r.id);
  return ids;
}
IdSet railIds(const Document& document);
// Panel ids including the implicit main board.
IdSet panelIds(const Document& document);

}  // namespace tarvel
