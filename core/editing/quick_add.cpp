// Double-click and tap adding from the palette (see quick_add.h).
#include "editing/quick_add.h"

#include <unordered_set>
#include <utility>

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "editing/block_commands.h"
#include "editing/comb_commands.h"
#include "editing/device_commands.h"

namespace tarvel::editing {
namespace {

// One entry of the page's selection as read from JSON; `kind` is later compared with "line",
// "appliance" and "device".
struct QuickSelected {
  std::string id;
  std::string kind;
};

// The selection, primary (last) first; entries that are not {id, kind} texts are skipped.
std::vector<QuickSelected> quickSelection(const Json& selection) {
  std::vector<QuickSelected> out;
  if (!selection.is_array()) return out;
  // Walking from the back puts the last entry, the primary one, first: [{a, line}, {b, device}]
  // yields b, then a.
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
    if (!it->is_object()) continue;
    const auto id = it->find("id");
    const auto kind = it->find("kind");
    if (id == it->end() || kind == it->end() || !id->is_string() || !kind->is_string()) continue;
    out.push_back({id->get<std::string>(), kind->get<std::string>()});
  }
  return out;
}

// Leaves `command` empty and `args` an empty object, so the caller sees only the refusal text
// built from `key` and `params`.
QuickAdd quickRefusal(const CommandContext& context, std::string_view key, Json params = Json::object()) {
  QuickAdd q;
  q.refusal = refuse(context.texts.t(key, std::move(params)));
  return q;
}

// `refusal` keeps its default value, which the header describes as ok.
QuickAdd quickCommand(std::string command, Json args) {
  QuickAdd q;
  q.command = std::move(command);
  q.args = std::move(args);
  return q;
}

// Returns the first outlet of the line in document order; the pointer points into `document` and
// lives only as long as it does.
const Fixture* firstOutletOf(const Document& document, std::string_view lineId) {
  for (const Fixture& f : document.fixtures) {
    if (f.lineId == lineId && f.kind == "outlet") return &f;
  }
  return nullptr;
}

// The selected line, else the line of the selected appliance's point, else the first line.
const Line* applianceTargetLine(const Document& document, const std::vector<QuickSelected>& selected) {
  auto lineById = [&](std::string_view id) -> const Line* {
    for (const Line& l : document.lines) {
      if (l.id == id) return &l;
    }
    return nullptr;
  };
  // All selected lines are tried before any appliance, so a selected line wins even when an
  // appliance is the primary selection; an id with no matching line is skipped.
  for (const QuickSelected& s : selected) {
    if (s.kind == "line") {
      if (const Line* l = lineById(s.id)) return l;
    }
  }
  for (const QuickSelected& s : selected) {
    if (s.kind != "appliance") continue;
    for (const Appliance& a : document.appliances) {
      if (a.id != s.id) continue;
      // Follows the appliance to its fixture, then to that fixture's line; when that line is not
      // found, the search goes on with the next selected appliance.
      for (const Fixture& f : document.fixtures) {
        if (f.id != a.fixtureId) continue;
        if (const Line* l = lineById(f.lineId)) return l;
      }
    }
  }
  // With no lines at all this is null, which quickAppliance turns into catalog.errors.noCircuit.
  return document.lines.empty() ? nullptr : &document.lines.front();
}

QuickAdd quickAppliance(const Document& document, const CatalogEntry& item, const std::vector<QuickSelected>& selected,
                        const CommandContext& context) {
  const Line* line = applianceTargetLine(document, selected);
  // Only the chosen line is searched for an outlet; when it has none, the add is refused even if
  // another line has one.
  const Fixture* outlet = line ? firstOutletOf(document, line->id) : nullptr;
  if (!outlet) return quickRefusal(context, "catalog.errors.noCircuit");
  return quickCommand("PlugAppliance", Json{{"slug", item.slug}, {"fixtureId", outlet->id}});
}

// The first place where the comb joins two terminals: from the selected device onwards on its rail
// when a device is selected, then every rail from its first module.
QuickAdd quickComb(const Document& document, const CatalogEntry& item, const std::vector<QuickSelected>& selected,
                   const CommandContext& context) {
  // Without a comb shape no placement is tried and the function falls through to noCombPlace.
  const std::optional<CombShape> shape = combShape(item);
  auto placeAt = [&](const Rail& rail, double position) {
    return quickCommand("PlaceComb", Json{{"slug", item.slug}, {"railId", rail.id}, {"position", position}});
  };
  if (shape) {
    for (const QuickSelected& s : selected) {
      if (s.kind != "device") continue;
      for (const Rail& rail : document.panel.rails) {
        for (const Device& d : rail.devices) {
          if (d.id != s.id) continue;
          // Steps one module at a time from the device's own position: a device at 3 on a
          // 12-module rail tries 3, 4, …, 11.
          for (double p = d.position; p < rail.modules; p += 1) {
            // A comb is placed only where it would join at least two terminals.
            if (toothCount(selectCombTeeth(document, rail, *shape, p)) >= 2) return placeAt(rail, p);
          }
        }
      }
      break;  // only the primary selected device counts
    }
    // Either no device was selected or the selected device found no place after it, so every rail
    // is scanned again from module 0.
    for (const Rail& rail : document.panel.rails) {
      for (double p = 0; p < rail.modules; p += 1) {
        if (toothCount(selectCombTeeth(document, rail, *shape, p)) >= 2) return placeAt(rail, p);
      }
    }
  }
  return quickRefusal(context, "catalog.errors.noCombPlace");
}

// The first rail in document order with a free run of `width` modules, and where on it.
std::optional<std::pair<const Rail*, double>> firstRoom(const Document& document, double width) {
  // `!(width > 0)` rejects zero, negative and NaN widths alike.
  if (!(width > 0)) return std::nullopt;
  for (const Rail& rail : document.panel.rails) {
    if (const auto p = firstFreePosition(rail, width)) return std::make_pair(&rail, *p);
  }
  return std::nullopt;
}

QuickAdd quickBlock(const Document& document, std::string_view blockId, const CommandContext& context) {
  // A block id that is not found is reported with the palette prefix put back, so the message
  // names the slug as it was given.
  std::optional<Block> block = findBlock(context, blockId);
  if (!block) {
    return quickRefusal(context, "commands.notFound.catalogItem",
                        Json{{"slug", std::string(kPaletteBlockPrefix) + std::string(blockId)}});
  }
  // When `findItem` is unset, every part resolves to none and the check below refuses on the first
  // part.
  const auto items = blockItems(*block, [&](const std::string& slug) {
    return context.findItem ? context.findItem(slug) : std::optional<CatalogEntry>();
  });
  // Every part must be a known rail device; `items[i]` lines up with `block->parts[i]`, so the
  // refusal names the first part that fails.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i] || !railDeviceSpec(*items[i])) {
      return quickRefusal(context, "commands.notFound.catalogItem", Json{{"slug", block->parts[i]}});
    }
  }
  // A throwaway PlaceBlock with an empty rail id and position 0 is built only to ask its total
  // width, so this width matches the one the real command uses.
  const double width = PlaceBlock(context.texts, *block, items, "", 0).totalWidth();
  const auto room = firstRoom(document, width);
  if (!room) return quickRefusal(context, "catalog.errors.noBlockRoom");
  return quickCommand("PlaceBlock", Json{{"blockId", block->id}, {"railId", room->first->id}, {"position", room->second}});
}

}  // namespace

QuickAdd quickAdd(const Document& document, std::string_view slug, const Json& selection, const CommandContext& context) {
  // `rfind(prefix, 0) == 0` is a starts-with test; what follows the prefix is the block id.
  if (slug.rfind(kPaletteBlockPrefix, 0) == 0) return quickBlock(document, slug.substr(kPaletteBlockPrefix.size()), context);
  const std::optional<CatalogEntry> item = context.findItem ? context.findItem(slug) : std::nullopt;
  if (!item) return quickRefusal(context, "commands.notFound.catalogItem", Json{{"slug", std::string(slug)}});
  const std::vector<QuickSelected> selected = quickSelection(selection);
  // The kind checks run in this order, so appliances, terminal bars, sources and combs are handled
  // before the general rail-device case.
  if (item->kind == "appliance") return quickAppliance(document, *item, selected, context);
  if (item->kind == "busbar") return quickCommand("AddBusbar", Json{{"slug", item->slug}});
  if (isSourceEntryKind(item->kind)) return quickCommand("AddSource", Json{{"slug", item->slug}});
  if (item->kind == "comb") return quickComb(document, *item, selected, context);
  // A rail device needs a free run as wide as its module width; any other item kind ends in
  // notFound.
  if (const std::optional<DeviceSpec> spec = railDeviceSpec(*item)) {
    const auto room = firstRoom(document, moduleWidth(*spec));
    if (!room) return quickRefusal(context, "catalog.errors.noRoom");
    return quickCommand("PlaceDevice", Json{{"slug", item->slug}, {"railId", room->first->id}, {"position", room->second}});
  }
  return quickRefusal(context, "commands.notFound.catalogItem", Json{{"slug", std::string(slug)}});
}

// Ids are collected from every rail of `before`, so a device that only moved to another rail does
// not count as placed.
std::optional<PlacedDevices> placedDevices(const Document& before, const Document& after) {
  std::unordered_set<std::string> old;
  for (const Rail& rail : before.panel.rails) {
    for (const Device& d : rail.devices) old.insert(d.id);
  }
  // The first rail in document order with new devices wins; new devices on later rails are not
  // reported.
  for (const Rail& rail : after.panel.rails) {
    PlacedDevices placed;
    for (const Device& d : rail.devices) {
      if (!old.count(d.id)) placed.ids.push_back(d.id);
    }
    if (placed.ids.empty()) continue;
    placed.railId = rail.id;
    placed.railLabel = rail.name && !rail.name->empty() ? *rail.name : rail.id;
    return placed;
  }
  return std::nullopt;
}

}  // namespace tarvel::editing
