// The command table (see command_table.h): each entry reads its JSON arguments and builds the
// command; nothing here decides whether a command may run, that is the command's own validate.
#include "editing/command_table.h"

#include <memory>
#include <utility>

#include "catalog/catalog_records.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "editing/command_args.h"
#include "editing/device_commands.h"
#include "editing/group_commands.h"
#include "editing/panel_commands.h"
#include "editing/rail_commands.h"

namespace tarvel::editing {
namespace {

BuiltCommand refused(CommandResult why) { return {nullptr, std::move(why)}; }

BuiltCommand badArgument(const CommandContext& ctx, std::string_view command, const std::string& arg) {
  return refused(refuse(ctx.texts.t("commands.badArgument", {{"command", command}, {"arg", arg}})));
}

// Finishes a build: the command, or the first argument mistake.
template <class C, class... A>
BuiltCommand make(const ArgReader& reader, std::string_view name, const CommandContext& ctx, A&&... args) {
  const std::string mistake = reader.mistake();
  if (!mistake.empty()) return badArgument(ctx, name, mistake);
  return {std::make_shared<const C>(ctx.texts, std::forward<A>(args)...), {}};
}

// The catalog item of a placing command: `item` given whole (a catalog entry: {kind, slug, name?,
// names?, spec}) or `slug` looked up in the catalog. An entry given whole must make records a saved
// project can be read back with; the catalog's placement check is the judge. On failure `failure`
// holds the refusal.
std::optional<CatalogEntry> readItem(ArgReader& reader, const CommandContext& ctx, BuiltCommand& failure,
                                     const char* defaultSlug = nullptr) {
  if (reader.has("item")) {
    const auto value = reader.optionalObject("item");
    if (!value) return std::nullopt;
    CatalogEntryRead read = readCatalogEntry(*value);
    if (!read.ok || !placementProblem(read.entry).empty()) {
      reader.fail("item");
      return std::nullopt;
    }
    return std::move(read.entry);
  }
  std::optional<std::string> slug = reader.optionalText("slug");
  if (!slug && defaultSlug) slug = defaultSlug;
  if (!slug) {
    reader.fail("slug");
    return std::nullopt;
  }
  std::optional<CatalogEntry> item = ctx.findItem ? ctx.findItem(*slug) : std::nullopt;
  if (!item) failure = refused(refuse(ctx.texts.t("commands.notFound.catalogItem", {{"slug", *slug}})));
  return item;
}

// ---- devices ----

BuiltCommand buildPlaceDevice(const Json& args, const Document& current, const CommandContext& ctx) {
  constexpr std::string_view name = "PlaceDevice";
  ArgReader r(args);
  BuiltCommand failure;
  auto item = readItem(r, ctx, failure);
  auto railId = r.optionalText("railId");
  auto position = r.optionalNumber("position");
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  if (!item) return failure;
  // A position without a rail is on the first rail. Without a position the device goes to the
  // first free place: on the given rail, or on the first rail with room. Where there is none, the
  // command itself says so.
  if (position && !railId && !current.panel.rails.empty()) railId = current.panel.rails.front().id;
  if (!position) {
    const auto spec = railDeviceSpec(*item);
    const double width = spec ? moduleWidth(*spec) : 1;
    if (railId) {
      const Rail* rail = findRail(current, *railId);
      position = rail ? firstFreePosition(*rail, width).value_or(0) : 0;
    } else {
      for (const auto& rail : current.panel.rails) {
        if (const auto p = firstFreePosition(rail, width)) {
          railId = rail.id;
          position = p;
          break;
        }
      }
      if (!railId) {
        railId = current.panel.rails.empty() ? std::string() : current.panel.rails.front().id;
        position = 0;
      }
    }
  }
  return make<PlaceDevice>(r, name, ctx, std::move(*item), railId.value_or(""), *position);
}

BuiltCommand buildFillBlanks(const Json& args, const Document&, const CommandContext& ctx) {
  constexpr std::string_view name = "FillBlanks";
  ArgReader r(args);
  BuiltCommand failure;
  auto item = readItem(r, ctx, failure, "blank.1m");
  std::string railId = r.text("railId");
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  if (!item) return failure;
  return make<FillBlanks>(r, name, ctx, std::move(*item), std::move(railId));
}

BuiltCommand buildRemoveDevice(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("deviceId");
  return make<RemoveDevice>(r, "RemoveDevice", ctx, std::move(id));
}

BuiltCommand buildMoveDevice(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("deviceId");
  std::string railId = r.text("railId");
  const double position = r.number("position");
  return make<MoveDevice>(r, "MoveDevice", ctx, std::move(id), std::move(railId), position);
}

// ---- group moves ----

void readPoints(ArgReader& move, std::string_view key, std::vector<std::pair<std::string, Point>>& out) {
  const auto map = move.optionalObject(key);
  if (!map) return;
  ArgReader entries(*map, "move." + std::string(key));
  for (const auto& [id, v] : map->items()) {
    if (const auto p = entries.point(id)) out.emplace_back(id, *p);
  }
  move.absorb(entries);
}

BuiltCommand buildMoveGroup(const Json& args, const Document&, const CommandContext& ctx) {
  constexpr std::string_view name = "MoveGroup";
  ArgReader r(args);
  const auto moveValue = r.optionalObject("move");
  GroupMove move;
  if (moveValue) {
    ArgReader m(*moveValue, "move");
    if (const auto devices = m.optionalObject("devices")) {
      ArgReader entries(*devices, "move.devices");
      for (const auto& [id, v] : devices->items()) {
        const auto target = entries.optionalObject(id);
        if (!target) {
          entries.fail(id);
          continue;
        }
        ArgReader t(*target, "move.devices." + id);
        DeviceTarget dt;
        dt.railId = t.text("railId");
        dt.position = t.number("position");
        entries.absorb(t);
        move.devices.emplace_back(id, std::move(dt));
      }
      m.absorb(entries);
    }
    readPoints(m, "buses", move.buses);
    readPoints(m, "lines", move.lines);
    readPoints(m, "sources", move.sources);
    readPoints(m, "panels", move.panels);
    r.absorb(m);
  } else {
    r.fail("move");
  }
  return make<MoveGroup>(r, name, ctx, std::move(move));
}

BuiltCommand buildResetPanelPosition(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("panelId");
  return make<ResetPanelPosition>(r, "ResetPanelPosition", ctx, std::move(id));
}

BuiltCommand buildResetLinePosition(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("lineId");
  return make<ResetLinePosition>(r, "ResetLinePosition", ctx, std::move(id));
}

BuiltCommand buildResetSourcePosition(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("sourceId");
  return make<ResetSourcePosition>(r, "ResetSourcePosition", ctx, std::move(id));
}

// ---- rails ----

BuiltCommand buildAddRail(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  const double modules = r.optionalNumber("modules").value_or(18);
  auto panelId = r.optionalText("panelId");
  return make<AddRail>(r, "AddRail", ctx, modules, std::move(panelId));
}

BuiltCommand buildUpdateRail(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string railId = r.text("railId");
  RailPatch patch;
  if (const auto value = r.optionalObject("patch")) {
    ArgReader p(*value, "patch");
    patch.name = p.optionalText("name");
    patch.modules = p.optionalNumber("modules");
    patch.schemeGap = p.optionalNumber("schemeGap");
    r.absorb(p);
  } else {
    r.fail("patch");
  }
  return make<UpdateRail>(r, "UpdateRail", ctx, std::move(railId), std::move(patch));
}

BuiltCommand buildClearRail(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string railId = r.text("railId");
  return make<ClearRail>(r, "ClearRail", ctx, std::move(railId));
}

BuiltCommand buildRemoveRail(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string railId = r.text("railId");
  return make<RemoveRail>(r, "RemoveRail", ctx, std::move(railId));
}

BuiltCommand buildSetRailStickers(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string railId = r.text("railId");
  std::optional<RailStickers> look;
  if (const auto value = r.optionalObject("look")) {
    ArgReader l(*value, "look");
    RailStickers s;
    s.heightMm = l.optionalNumber("heightMm");
    s.textScale = l.optionalNumber("textScale");
    s.iconScale = l.optionalNumber("iconScale");
    s.font = l.optionalText("font");
    r.absorb(l);
    look = std::move(s);
  }
  return make<SetRailStickers>(r, "SetRailStickers", ctx, std::move(railId), std::move(look));
}

// ---- panels ----

BuiltCommand buildAddPanel(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string kind = r.optionalText("kind").value_or("sub");
  if (kind != "main" && kind != "sub" && kind != "facade") r.fail("kind");
  auto panelName = r.optionalText("name");
  const double modules = r.optionalNumber("modules").value_or(12);
  return make<AddPanel>(r, "AddPanel", ctx, std::move(kind), std::move(panelName), modules);
}

BuiltCommand buildRenamePanel(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string panelId = r.text("panelId");
  std::string newName;
  if (const auto value = r.optionalObject("patch")) {
    ArgReader p(*value, "patch");
    newName = p.text("name");
    r.absorb(p);
  } else {
    r.fail("patch");
  }
  return make<RenamePanel>(r, "RenamePanel", ctx, std::move(panelId), std::move(newName));
}

BuiltCommand buildRemovePanel(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string panelId = r.text("panelId");
  return make<RemovePanel>(r, "RemovePanel", ctx, std::move(panelId));
}

}  // namespace

const std::vector<CommandInfo>& commandTable() {
  static const std::vector<CommandInfo> table = {
      {"PlaceDevice", R"({"slug"|"item", "railId"? = first rail or first with room, "position"? = first free})",
       buildPlaceDevice},
      {"FillBlanks", R"({"slug"? = "blank.1m"|"item", "railId"})", buildFillBlanks},
      {"RemoveDevice", R"({"deviceId"})", buildRemoveDevice},
      {"MoveDevice", R"({"deviceId", "railId", "position"})", buildMoveDevice},
      {"MoveGroup",
       R"({"move": {"devices"?: {id: {"railId", "position"}}, "buses"?|"lines"?|"sources"?|"panels"?: {id: {"x", "y"}}}})",
       buildMoveGroup},
      {"ResetPanelPosition", R"({"panelId"})", buildResetPanelPosition},
      {"ResetLinePosition", R"({"lineId"})", buildResetLinePosition},
      {"ResetSourcePosition", R"({"sourceId"})", buildResetSourcePosition},
      {"AddRail", R"({"modules"? = 18, "panelId"?})", buildAddRail},
      {"UpdateRail", R"({"railId", "patch": {"name"?, "modules"?, "schemeGap"?}})", buildUpdateRail},
      {"ClearRail", R"({"railId"})", buildClearRail},
      {"RemoveRail", R"({"railId"})", buildRemoveRail},
      {"SetRailStickers", R"({"railId", "look": {"heightMm"?, "textScale"?, "iconScale"?, "font"?} | null})",
       buildSetRailStickers},
      {"AddPanel", R"({"kind"? = "sub", "name"?, "modules"? = 12})", buildAddPanel},
      {"RenamePanel", R"({"panelId", "patch": {"name"}})", buildRenamePanel},
      {"RemovePanel", R"({"panelId"})", buildRemovePanel},
  };
  return table;
}

ItemLookup catalogLookup(std::shared_ptr<const Catalog> catalog, std::vector<CatalogEntry> own) {
  return [catalog = std::move(catalog), own = std::move(own)](std::string_view slug) -> std::optional<CatalogEntry> {
    if (const CatalogEntry* e = findEntry(*catalog, own, slug)) return *e;
    return std::nullopt;
  };
}

ItemLookup builtinCatalogLookup() {
  // The built-in catalog lives for the whole program: a non-owning pointer to it is enough.
  return catalogLookup(std::shared_ptr<const Catalog>(&builtinCatalog(), [](const Catalog*) {}));
}

const CommandInfo* findCommand(std::string_view name) {
  for (const auto& c : commandTable()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

BuiltCommand buildCommand(std::string_view name, const Json& args, const Document& current,
                          const CommandContext& context) {
  const CommandInfo* info = findCommand(name);
  if (!info) return refused(refuse(context.texts.t("commands.unknownCommand", {{"command", name}})));
  return info->build(args, current, context);
}

}  // namespace tarvel::editing
