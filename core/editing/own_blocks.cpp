// The user's own blocks (see own_blocks.h).
#include "editing/own_blocks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/record_json.h"
#include "i18n/messages.h"

namespace tarvel::editing {
namespace {

// [part index, terminal key] with a whole index below `parts`.
bool ownTerminalFits(const Json& v, std::size_t parts) {
  // Accepts only a two-element array of a number and a string. The index is read as a double, so
  // it must also be whole, non-negative and below `parts`. With 3 parts, [2, "L1"] fits, while [3,
  // "L1"], [1.5, "L1"] and [0, ""] do not.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_string()) return false;
  const double i = v[0].get<double>();
  return i >= 0 && i == std::floor(i) && i < static_cast<double>(parts) && !v[1].get_ref<const std::string&>().empty();
}

// Gives a pointer into `v`, or null when `v` is not an object, the key is absent or its value is
// JSON null. Callers therefore treat an explicit null like a missing member.
const Json* ownMember(const Json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  const auto it = v.find(key);
  return it == v.end() || it->is_null() ? nullptr : &*it;
}

// A stored wire as the block shape's [from, to, options], or null when it does not fit the parts.
Json ownWireEntry(const Json& w, std::size_t parts) {
  // A wire is kept only when both ends exist and fit the parts. Otherwise the wire alone is
  // dropped, not the whole record.
  const Json* from = ownMember(w, "from");
  const Json* to = ownMember(w, "to");
  if (!from || !to || !ownTerminalFits(*from, parts) || !ownTerminalFits(*to, parts)) return nullptr;
  Json options = Json::object();
  // A cross-section is optional, but when given it must be a positive number. `!(x > 0)` also
  // rejects NaN, so 0, -1.5 or NaN drop the wire.
  if (const Json* cs = ownMember(w, "crossSectionMm2")) {
    if (!cs->is_number() || !(cs->get<double>() > 0)) return nullptr;
    options["crossSectionMm2"] = *cs;
  }
  // Any string colour is copied unchanged; a colour that is not a string drops the wire.
  if (const Json* color = ownMember(w, "color")) {
    if (!color->is_string()) return nullptr;
    options["color"] = *color;
  }
  // The options object becomes a third element only when it holds something, so a bare wire stays
  // [from, to].
  Json entry = Json::array({*from, *to});
  if (!options.empty()) entry.push_back(std::move(options));
  return entry;
}

// A stored comb, or null when it has no conductor or a tooth outside the parts.
Json ownCombEntry(const Json& c, std::size_t parts) {
  // A comb needs a non-empty conductor name and at least one tooth.
  const Json* conductor = ownMember(c, "conductor");
  const Json* terminals = ownMember(c, "terminals");
  if (!conductor || !conductor->is_string() || conductor->get_ref<const std::string&>().empty()) return nullptr;
  if (!terminals || !terminals->is_array() || terminals->empty()) return nullptr;
  // One tooth that does not fit discards the whole comb.
  for (const Json& t : *terminals) {
    if (!ownTerminalFits(t, parts)) return nullptr;
  }
  Json entry = {{"conductor", *conductor}, {"terminals", *terminals}};
  // The group is copied when it is any number; it is not checked for being whole.
  if (const Json* group = ownMember(c, "group")) {
    if (!group->is_number()) return nullptr;
    entry["group"] = *group;
  }
  return entry;
}

// A string id is used as is and a numeric one goes through formatNumber. Any other type gives an
// empty id, which ownBlockFromRecord treats as unusable.
std::string ownRecordId(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number()) return formatNumber(id.get<double>());
  return {};
}

}  // namespace

// The id, an object spec and a non-empty `parts` list are all required; missing any of them makes
// the record give no block.
std::optional<Block> ownBlockFromRecord(const Json& record) {
  const Json* id = ownMember(record, "id");
  const Json* spec = ownMember(record, "spec");
  if (!id || !spec || !spec->is_object()) return std::nullopt;
  const std::string recordId = ownRecordId(*id);
  if (recordId.empty()) return std::nullopt;
  const Json* parts = ownMember(*spec, "parts");
  if (!parts || !parts->is_array() || parts->empty()) return std::nullopt;

  // Rewritten into the shape the place-block command reads, which checks feeds and phase orders.
  Json block = {{"id", std::string(kOwnBlockPrefix) + recordId}, {"description", ""}};
  // The block's name falls back to the record id when the name is absent, not a string or empty.
  const Json* name = ownMember(record, "name");
  block["name"] = name && name->is_string() && !name->get_ref<const std::string&>().empty() ? *name : Json(recordId);
  Json slugs = Json::array();
  Json settings = Json::array();
  // `slugs` and `settings` grow in step, so index i in both is part i, the index that wire and
  // comb terminal pairs point at. Unlike wires and combs, one bad part rejects the whole record.
  for (const Json& p : *parts) {
    const Json* ref = ownMember(p, "ref");
    const Json* partSpec = ownMember(p, "spec");
    if (!ref || !ref->is_string() || ref->get_ref<const std::string&>().empty()) return std::nullopt;
    if (!partSpec || !partSpec->is_object()) return std::nullopt;
    slugs.push_back(*ref);
    Json one = {{"spec", *partSpec}};
    if (const Json* feed = ownMember(p, "feed")) one["feed"] = *feed;
    if (const Json* order = ownMember(p, "phaseOrder")) one["phaseOrder"] = *order;
    settings.push_back(std::move(one));
  }
  block["parts"] = std::move(slugs);
  block["settings"] = std::move(settings);

  // The part count bounds every terminal index checked below.
  const std::size_t n = parts->size();
  Json wires = Json::array();
  // A missing or non-array `wires` gives an empty list. Entries that do not fit are skipped
  // silently.
  if (const Json* list = ownMember(*spec, "wires"); list && list->is_array()) {
    for (const Json& w : *list) {
      if (Json entry = ownWireEntry(w, n); !entry.is_null()) wires.push_back(std::move(entry));
    }
  }
  block["wires"] = std::move(wires);
  Json combs = Json::array();
  if (const Json* list = ownMember(*spec, "combs"); list && list->is_array()) {
    for (const Json& c : *list) {
      if (Json entry = ownCombEntry(c, n); !entry.is_null()) combs.push_back(std::move(entry));
    }
  }
  // `combs` is written only when one survived, while `wires` is always present, even when empty.
  if (!combs.empty()) block["combs"] = std::move(combs);
  return readBlock(block);
}

// A non-array input gives an empty list. Records that yield no block are skipped, and the rest
// keep their order.
std::vector<Block> ownBlocksFromRecords(const Json& records) {
  std::vector<Block> out;
  if (!records.is_array()) return out;
  for (const Json& r : records) {
    if (auto b = ownBlockFromRecord(r)) out.push_back(std::move(*b));
  }
  return out;
}

// Entries lacking a string id or kind are ignored, as are kinds other than "device" and "rail".
SavedBlock blockFromSelection(const Document& document, const Json& selection, const CommandTexts& texts) {
  std::vector<std::string> deviceIds;
  std::vector<std::string> railIds;
  if (selection.is_array()) {
    for (const Json& s : selection) {
      const Json* id = ownMember(s, "id");
      const Json* kind = ownMember(s, "kind");
      if (!id || !kind || !id->is_string() || !kind->is_string()) continue;
      if (kind->get<std::string>() == "device") deviceIds.push_back(id->get<std::string>());
      if (kind->get<std::string>() == "rail") railIds.push_back(id->get<std::string>());
    }
  }
  // A linear search over the selected ids.
  auto has = [](const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };

  std::vector<const Device*> devices;
  // Rails are walked in document order and each device is visited once. A device picked both on
  // its own and through its rail is therefore taken only once.
  for (const Rail& rail : document.panel.rails) {
    std::vector<const Device*> onRail;
    const bool wholeRail = has(railIds, rail.id);
    for (const Device& d : rail.devices) {
      if (wholeRail || has(deviceIds, d.id)) onRail.push_back(&d);
    }
    // A stable sort, so devices with equal positions keep their stored order.
    std::stable_sort(onRail.begin(), onRail.end(),
                     [](const Device* a, const Device* b) { return a->position < b->position; });
    devices.insert(devices.end(), onRail.begin(), onRail.end());
  }

  SavedBlock saved;
  if (devices.empty()) {
    saved.result = refuse(texts.t("catalog.ownBlocks.nothing"));
    return saved;
  }
  // With the limit of 36, a selection of 37 devices is refused and the message is given n = 36.
  if (devices.size() > kOwnBlockMaxDevices) {
    saved.result = refuse(texts.t("catalog.ownBlocks.tooMany", {{"n", kOwnBlockMaxDevices}}));
    return saved;
  }

  // Maps each saved device id to its part index. emplace keeps the first index if an id repeats.
  std::unordered_map<std::string, std::size_t> partOf;
  Json parts = Json::array();
  for (const Device* d : devices) {
    partOf.emplace(d->id, parts.size());
    Json part = {{"ref", d->catalogRef}, {"spec", recordToJson(d->spec)}};
    if (d->feed) part["feed"] = *d->feed;
    if (d->phaseOrder) part["phaseOrder"] = *d->phaseOrder;
    parts.push_back(std::move(part));
    // The module total is the sum of the parts' widths.
    saved.modules += moduleWidth(d->spec);
  }
  // [part index, key] of a terminal of one of the devices, or null.
  auto pair = [&](const std::string& ref) -> Json {
    // A terminal reference counts only when its owner is one of the saved devices and its key is
    // not empty.
    const TerminalRef t = parseTerminalRef(ref);
    const auto it = partOf.find(t.ownerId);
    if (it == partOf.end() || t.key.empty()) return nullptr;
    return Json::array({it->second, t.key});
  };

  Json wires = Json::array();
  // Only wires with both ends on saved devices are kept. Cross-section and colour are always
  // written, though the reader treats them as optional.
  for (const Wire& w : document.wires) {
    Json from = pair(w.from), to = pair(w.to);
    if (from.is_null() || to.is_null()) continue;
    wires.push_back({{"from", std::move(from)}, {"to", std::move(to)}, {"crossSectionMm2", w.crossSectionMm2}, {"color", w.color}});
  }

  Json combs = Json::array();
  std::vector<std::string> groups;  // three-phase comb ids, numbered by first appearance
  for (const Busbar& b : document.panel.busbars) {
    // Only comb busbars that have terminals are considered.
    if (b.kind != "comb" || !b.terminals || b.terminals->empty()) continue;
    Json teeth = Json::array();
    for (const std::string& ref : *b.terminals) {
      Json t = pair(ref);
      // At the first tooth outside the selection the loop stops. The size check below then drops
      // the comb, so a partly selected comb is never saved.
      if (t.is_null()) break;
      teeth.push_back(std::move(t));
    }
    if (teeth.size() != b.terminals->size()) continue;
    Json comb = {{"conductor", b.conductor}, {"terminals", std::move(teeth)}};
    // Group ids are renumbered by first appearance. Combs in groups "g7", "g7", "g2" store 0, 0
    // and 1, written as numbers.
    if (b.group) {
      auto it = std::find(groups.begin(), groups.end(), *b.group);
      if (it == groups.end()) it = groups.insert(groups.end(), *b.group);
      comb["group"] = static_cast<double>(it - groups.begin());
    }
    combs.push_back(std::move(comb));
  }

  // The counts are kept beside the spec for the summary line.
  saved.devices = devices.size();
  saved.wires = wires.size();
  saved.combs = combs.size();
  saved.spec = {{"parts", std::move(parts)}, {"wires", std::move(wires)}, {"combs", std::move(combs)}};
  return saved;
}

std::string ownBlockSummary(const i18n::Messages& messages, std::size_t devices, double modules, std::size_t wires,
                            std::size_t combs) {
  std::string out;
  // Zero counts are skipped; `!(n > 0)` also skips a NaN module total. Items are joined with " ·
  // ", so devices 3 and wires 2 with no modules or combs give two items.
  auto add = [&](const char* key, double n) {
    if (!(n > 0)) return;
    if (!out.empty()) out += " · ";
    // Each item's text comes from the key "catalog.myBlocks.dialog." plus its name, given the
    // count.
    out += messages.t(std::string("catalog.myBlocks.dialog.") + key, n);
  };
  add("devices", static_cast<double>(devices));
  add("modules", modules);
  add("wires", static_cast<double>(wires));
  add("combs", static_cast<double>(combs));
  return out;
}

}  // namespace tarvel::editing
