// Clipboard entries, pasting them and group removal (see clipboard.h).
#include "editing/clipboard.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "catalog/catalog_records.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "document/record_json.h"
#include "editing/appliance_commands.h"
#include "editing/busbar_commands.h"
#include "editing/composite_command.h"
#include "editing/device_commands.h"
#include "editing/line_commands.h"
#include "editing/panel_commands.h"
#include "editing/plan_commands.h"
#include "editing/rail_commands.h"
#include "editing/source_commands.h"
#include "editing/wire_commands.h"

namespace tarvel::editing {
namespace {

// Removal order: what hangs on something goes before what it hangs on, so that removing the
// holder does not take the item with it unseen.
constexpr std::array<std::string_view, 11> kRemovalOrder = {
    "wire", "appliance", "fixture", "opening", "device", "rail", "busbar", "line", "room", "panel", "source"};

// The index of `kind` in kRemovalOrder. An unknown kind gets 11, the array size, so it sorts after
// every known kind and isSelectionKind can tell it apart.
std::size_t removalRank(std::string_view kind) {
  const auto at = std::find(kRemovalOrder.begin(), kRemovalOrder.end(), kind);
  return static_cast<std::size_t>(at - kRemovalOrder.begin());
}

// A refusal with no command: the result carries the translated message for `key`.
BuiltCommand clipRefused(const CommandContext& ctx, std::string_view key) {
  return {nullptr, refuse(ctx.texts.t(key))};
}

// A bad-argument refusal naming the Paste command and the entry field at fault, such as
// "entry.device".
BuiltCommand clipBadEntry(const CommandContext& ctx, std::string_view arg) {
  return {nullptr, refuse(ctx.texts.t("commands.badArgument", {{"command", "Paste"}, {"arg", arg}}))};
}

const Appliance* clipAppliance(const Document& d, std::string_view id) {
  for (const auto& a : d.appliances) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

const Fixture* clipFixture(const Document& d, std::string_view id) {
  for (const auto& f : d.fixtures) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// The first whole position of a rail, from `start` up to the end and then from 0 up to `start`,
// where a device of width w fits.
std::optional<double> pastePositionOn(const Rail& rail, double width, double start) {
  // Steps one module at a time from `start`, clamped to 0, while the device still ends within
  // rail.modules. For example, a 2-module device on a 12-module rail with start 10 tries only 10,
  // then wraps to 0 through 9. A fractional start keeps its fraction in the first pass.
  for (double p = std::max(0.0, start); p + width <= rail.modules; p += 1) {
    if (fitsOnRail(rail, width, p)) return p;
  }
  for (double p = 0; p < start && p + width <= rail.modules; p += 1) {
    if (fitsOnRail(rail, width, p)) return p;
  }
  return std::nullopt;
}

BuiltCommand pasteDevice(const Json& entry, const std::optional<SelectionItem>& target, const Document& d,
                         const CommandContext& ctx) {
  // The copied record is parsed back from the entry's JSON; a missing or unparsable "device" field
  // is a bad entry.
  const auto copied = entry.contains("device") ? recordFromJson<Device>(entry["device"]) : std::nullopt;
  if (!copied) return clipBadEntry(ctx, "entry.device");
  const auto from = entry.find("railId");
  // "railId" is optional. A missing or non-string value leaves fromRail empty, which then names no
  // rail.
  const std::string fromRail = from != entry.end() && from->is_string() ? from->get<std::string>() : std::string();

  // The product must still be found under the copy's catalogRef, be a device kind, and match the
  // kind of the copied spec. Otherwise the paste is refused as a product no longer in the catalog.
  std::optional<CatalogEntry> item = ctx.findItem ? ctx.findItem(copied->catalogRef) : std::nullopt;
  if (!item || !isDeviceKind(item->kind) || copied->spec.kind != item->kind) {
    return clipRefused(ctx, "clipboard.deviceNotInCatalog");
  }
  // The catalog entry is given the copy's own settings, so the new device takes them instead of
  // the catalog's spec.
  item->spec = recordToJson(copied->spec);
  const auto spec = railDeviceSpec(*item);
  // Settings a saved project could not hold are a damaged entry, not a product.
  if (!spec || !placementProblem(*item).empty()) return clipBadEntry(ctx, "entry.device.spec");
  const double width = moduleWidth(*spec);

  // Later choices override earlier ones: the original rail, then a target rail, then the rail
  // holding a target device. A target device that cannot be found leaves the previous choice.
  std::string preferred = fromRail;
  if (target && target->kind == "rail") preferred = target->id;
  if (target && target->kind == "device") {
    if (const auto at = findDevice(d, target->id)) preferred = d.panel.rails[at->railIndex].id;
  }
  // The preferred rail is tried first, then every other rail in panel order. When `preferred`
  // names no rail, all rails are tried in panel order.
  std::vector<const Rail*> order;
  if (const Rail* first = findRail(d, preferred)) order.push_back(first);
  for (const auto& rail : d.panel.rails) {
    if (rail.id != preferred) order.push_back(&rail);
  }
  for (const Rail* rail : order) {
    // On its own rail the copy goes after the original, so a duplicate lands beside it.
    const double start = rail->id == fromRail ? copied->position + width : 0;
    if (const auto p = pastePositionOn(*rail, width, start)) {
      return {std::make_shared<const PlaceDevice>(ctx.texts, std::move(*item), rail->id, *p), {}};
    }
  }
  return clipRefused(ctx, "clipboard.noSpace");
}

BuiltCommand pasteAppliance(const Json& entry, const std::optional<SelectionItem>& target, const Document& d,
                            const CommandContext& ctx) {
  const auto copied = entry.contains("appliance") ? recordFromJson<Appliance>(entry["appliance"]) : std::nullopt;
  if (!copied) return clipBadEntry(ctx, "entry.appliance");
  // The appliance plugs into its old fixture unless the target is a socket device or a fixture
  // that is not a switch. A target of any other kind is ignored.
  std::string fixtureId = copied->fixtureId;
  if (target && target->kind == "device" && isSocketDevice(d, target->id)) fixtureId = target->id;
  if (target && target->kind == "fixture") {
    const Fixture* f = clipFixture(d, target->id);
    if (f && f->kind != "switch") fixtureId = f->id;
  }
  Json fields = recordToJson(*copied);
  // PlugAppliance sets id, fixture, state and catalog reference anew. Every other field of the
  // copy travels in the spec.
  for (const char* key : {"id", "fixtureId", "state", "catalogRef"}) fields.erase(key);
  CatalogEntry item;
  // A "custom" appliance needs no catalog product; it is named by its name, or by its old id when
  // it has none.
  if (copied->catalogRef == "custom") {
    item.kind = "appliance";
    item.slug = "custom";
    item.name = copied->name.value_or(copied->id);
  } else {
    auto found = ctx.findItem ? ctx.findItem(copied->catalogRef) : std::nullopt;
    if (!found || found->kind != "appliance") return clipRefused(ctx, "clipboard.applianceNotInCatalog");
    item = std::move(*found);
  }
  item.spec = std::move(fields);
  return {std::make_shared<const PlugAppliance>(ctx.texts, std::move(item), std::move(fixtureId)), {}};
}

// A copied plan point at a place on the plan: the point itself, then what the copy carried beyond
// its kind and height, then the appliances that were plugged into it, each checked on the document
// the parts before it leave.
BuiltCommand pastePoint(const Json& entry, const PlanPlace& at, const Document& d, const CommandContext& ctx) {
  const auto copied = entry.contains("fixture") ? recordFromJson<Fixture>(entry["fixture"]) : std::nullopt;
  if (!copied) return clipBadEntry(ctx, "entry.fixture");
  const auto add =
      std::make_shared<const AddPoint>(ctx.texts, copied->lineId, copied->kind, at.position, at.floorId, copied->heightCm);
  // The point is validated and its id predicted on `d` before anything is applied. A refusal
  // passes AddPoint's own result through, and an accepted point with no id is refused as not
  // placeable here.
  const CommandResult added = add->validate(d);
  const auto id = add->idFor(d);
  if (!added.ok) return {nullptr, added};
  if (!id) return clipRefused(ctx, "clipboard.pointNotHere");
  std::vector<CommandPtr> parts{add};
  Document running = add->apply(d);
  // Each later part is validated on `running`, the document the earlier parts leave. Only an
  // accepted part is applied and kept; the result is returned either way so the caller can abort.
  auto keep = [&](CommandPtr part) -> CommandResult {
    const CommandResult r = part->validate(running);
    if (r.ok) {
      running = part->apply(running);
      parts.push_back(std::move(part));
    }
    return r;
  };
  PointPatch patch;
  // Switch position is carried only for a switch. The patch is added only when it carries a state,
  // given phases or a rating.
  if (copied->kind == "switch") patch.state = copied->state;
  patch.phasesGiven = copied->phases.has_value();
  patch.phases = copied->phases;
  patch.ratedA = copied->ratedA;
  if (patch.state || patch.phasesGiven || patch.ratedA) {
    const CommandResult r = keep(std::make_shared<const UpdatePoint>(ctx.texts, *id, std::move(patch)));
    if (!r.ok) return {nullptr, r};
  }
  // Each plugged appliance is pasted with the new point as its target, checked against `running`
  // so that it sees that point. Any refusal aborts the whole paste, leaving no partial result.
  if (entry.contains("appliances") && entry["appliances"].is_array()) {
    for (const auto& a : entry["appliances"]) {
      BuiltCommand plug = pasteAppliance(Json{{"kind", "appliance"}, {"appliance", a}},
                                         SelectionItem{*id, "fixture"}, running, ctx);
      if (!plug.ok()) return plug;
      const CommandResult r = keep(std::move(plug.command));
      if (!r.ok) return {nullptr, r};
    }
  }
  return {std::make_shared<const CompositeCommand>(ctx.texts, ctx.texts.t("clipboard.pastePoint"), std::move(parts), true),
          {}};
}

}  // namespace

// True only for the kinds listed in kRemovalOrder.
bool isSelectionKind(std::string_view kind) { return removalRank(kind) < kRemovalOrder.size(); }

bool isCopyableKind(std::string_view kind) { return kind == "device" || kind == "appliance" || kind == "fixture"; }

std::optional<Json> clipboardEntry(const Document& d, const SelectionItem& item) {
  if (item.kind == "device") {
    const auto at = findDevice(d, item.id);
    if (!at) return std::nullopt;
    const Rail& rail = d.panel.rails[at->railIndex];
    // The rail id travels with the device so a later paste can prefer the same rail and land
    // beside the original.
    return Json{{"kind", "device"}, {"device", recordToJson(rail.devices[at->deviceIndex])}, {"railId", rail.id}};
  }
  if (item.kind == "appliance") {
    const Appliance* a = clipAppliance(d, item.id);
    if (!a) return std::nullopt;
    return Json{{"kind", "appliance"}, {"appliance", recordToJson(*a)}};
  }
  if (item.kind == "fixture") {
    const Fixture* f = clipFixture(d, item.id);
    if (!f) return std::nullopt;
    Json plugged = Json::array();
    // Every appliance whose fixtureId is this fixture is copied with it, as deep copies.
    for (const auto& a : d.appliances) {
      if (a.fixtureId == f->id) plugged.push_back(recordToJson(a));
    }
    return Json{{"kind", "fixture"}, {"fixture", recordToJson(*f)}, {"appliances", std::move(plugged)}};
  }
  return std::nullopt;
}

BuiltCommand pasteCommand(const Json& entry, const std::optional<SelectionItem>& target,
                          const std::optional<PlanPlace>& planAt, const Document& current, const CommandContext& ctx) {
  // Before dispatch, the entry must be an object whose "kind" is a string; anything else is a bad
  // argument.
  if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string()) {
    return clipBadEntry(ctx, "entry.kind");
  }
  const std::string kind = entry["kind"].get<std::string>();
  if (kind == "device") return pasteDevice(entry, target, current, ctx);
  if (kind == "appliance") return pasteAppliance(entry, target, current, ctx);
  if (kind == "fixture") {
    // A point needs the floor plan: only the floor view places it, at a position on the plan.
    if (!planAt) return clipRefused(ctx, "clipboard.planOnly");
    return pastePoint(entry, *planAt, current, ctx);
  }
  // A well-formed entry of any other kind is also a bad argument.
  return clipBadEntry(ctx, "entry.kind");
}

CommandPtr removalCommand(const CommandTexts& texts, const SelectionItem& item) {
  const std::string& id = item.id;
  if (item.kind == "device") return std::make_shared<const RemoveDevice>(texts, id);
  if (item.kind == "wire") return std::make_shared<const RemoveWire>(texts, id);
  if (item.kind == "line") return std::make_shared<const RemoveLine>(texts, id);
  if (item.kind == "appliance") return std::make_shared<const RemoveAppliance>(texts, id);
  if (item.kind == "source") return std::make_shared<const RemoveSource>(texts, id);
  if (item.kind == "busbar") return std::make_shared<const RemoveBusbar>(texts, id);
  if (item.kind == "rail") return std::make_shared<const RemoveRail>(texts, id);
  if (item.kind == "panel") return std::make_shared<const RemovePanel>(texts, id);
  if (item.kind == "room") return std::make_shared<const RemoveRoom>(texts, id);
  if (item.kind == "fixture") return std::make_shared<const RemovePoint>(texts, id);
  // An opening is removed by updating it with no value, not by a dedicated remove command.
  if (item.kind == "opening") return std::make_shared<const UpdateOpening>(texts, id, std::nullopt);
  // Returning null for a kind without a removal lets removeSelection skip it.
  return nullptr;
}

CommandPtr removeSelection(const CommandTexts& texts, const Document& d, const std::vector<SelectionItem>& items) {
  std::vector<SelectionItem> sorted = items;
  // stable_sort keeps the caller's order within one kind. Unknown kinds sort last and get no
  // command.
  std::stable_sort(sorted.begin(), sorted.end(), [](const SelectionItem& a, const SelectionItem& b) {
    return removalRank(a.kind) < removalRank(b.kind);
  });
  std::vector<CommandPtr> kept;
  Document running = d;
  for (const auto& item : sorted) {
    CommandPtr command = removalCommand(texts, item);
    // An item already gone with an earlier removal fails validation on `running` and drops out
    // silently. An example is a second comb of a group RemoveBusbar has already taken.
    if (!command || !command->validate(running).ok) continue;
    running = command->apply(running);
    kept.push_back(std::move(command));
  }
  // No command is kept when every item dropped out or the list was empty.
  if (kept.empty()) return nullptr;
  if (kept.size() == 1) return kept.front();
  const std::size_t n = kept.size();
  return std::make_shared<const CompositeCommand>(texts, texts.t("commands.group.removeMany", {{"n", n}}),
                                                  std::move(kept));
}

}  // namespace tarvel::editing
