// The command table (see command_table.h): each entry reads its JSON arguments and builds the
// command; nothing here decides whether a command may run, that is the command's own validate.
#include "editing/command_table.h"

#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "catalog/catalog_records.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "editing/appliance_commands.h"
#include "editing/block_commands.h"
#include "editing/busbar_commands.h"
#include "editing/comb_commands.h"
#include "editing/composite_command.h"
#include "editing/clipboard.h"
#include "editing/command_args.h"
#include "editing/device_commands.h"
#include "editing/editable_parameters.h"
#include "editing/line_commands.h"
#include "editing/mark_commands.h"
#include "editing/project_commands.h"
#include "document/record_json.h"
#include "editing/source_commands.h"
#include "editing/start_state_commands.h"
#include "editing/text_rules.h"
#include "editing/wire_commands.h"
#include "editing/group_commands.h"
#include "editing/panel_commands.h"
#include "editing/plan_commands.h"
#include "editing/rail_commands.h"

namespace tarvel::editing {
namespace {

// A build failure carries no command, only the refusal.
BuiltCommand refused(CommandResult why) { return {nullptr, std::move(why)}; }

// arg is the qualified name from the reader, such as "patch.modules" or "waypoints". It fills the
// message the user reads.
BuiltCommand badArgument(const CommandContext& ctx, std::string_view command, const std::string& arg) {
  return refused(refuse(ctx.texts.t("commands.badArgument", {{"command", command}, {"arg", arg}})));
}

// Finishes a build: the command, or the first argument mistake.
template <class C, class... A>
BuiltCommand make(const ArgReader& reader, std::string_view name, const CommandContext& ctx, A&&... args) {
  // The mistake is checked once here, after every read. An unread key outranks other mistakes, so
  // a builder must read or accept every key it knows before calling make. Otherwise a valid
  // argument would be reported as unknown.
  const std::string mistake = reader.mistake();
  if (!mistake.empty()) return badArgument(ctx, name, mistake);
  // The command is built with the context's texts first and then the builder's arguments in order.
  // Each C's constructor must take them in that order.
  return {std::make_shared<const C>(ctx.texts, std::forward<A>(args)...), {}};
}

// The catalog item of a placing command: `item` given whole (a catalog entry: {kind, slug, name?,
// names?, settings}) or `slug` looked up in the catalog. An entry given whole must make records a saved
// project can be read back with; the catalog's placement check is the judge. On failure `failure`
// holds the refusal.
std::optional<CatalogEntry> readItem(ArgReader& reader, const CommandContext& ctx, BuiltCommand& failure,
                                     const char* defaultSlug = nullptr) {
  // When "item" is present, "slug" is never read. Arguments holding both are therefore refused,
  // with "slug" named as the unread argument.
  if (reader.has("item")) {
    const auto value = reader.optionalObject("item");
    if (!value) return std::nullopt;
    CatalogEntryRead read = readCatalogEntry(*value);
    // An entry that parses but fails the catalog's placement check is reported as a bad "item"
    // argument, not as a missing catalog item.
    if (!read.ok || !placementProblem(read.entry).empty()) {
      reader.fail("item");
      return std::nullopt;
    }
    return std::move(read.entry);
  }
  std::optional<std::string> slug = reader.optionalText("slug");
  // A slug of the wrong type also comes back empty and takes the default here. Its mistake is
  // already recorded, though, so the build still refuses.
  if (!slug && defaultSlug) slug = defaultSlug;
  if (!slug) {
    reader.fail("slug");
    return std::nullopt;
  }
  // Without a findItem lookup in the context, every slug counts as not found. The not-found
  // refusal goes into failure rather than into the reader. Callers check the reader's mistake
  // first and only then failure.
  std::optional<CatalogEntry> item = ctx.findItem ? ctx.findItem(*slug) : std::nullopt;
  if (!item) failure = refused(refuse(ctx.texts.t("commands.notFound.catalogItem", {{"slug", *slug}})));
  return item;
}

// Commands whose one argument is the id of what they act on.
template <class C>
BuiltCommand byId(const Json& args, const CommandContext& ctx, std::string_view name, const char* idArg) {
  // The id is required text. When it is missing or not text, the mistake names idArg.
  ArgReader r(args);
  std::string id = r.text(idArg);
  return make<C>(r, name, ctx, std::move(id));
}

// ---- devices ----

BuiltCommand buildPlaceDevice(const Json& args, const Document& current, const CommandContext& ctx) {
  constexpr std::string_view name = "PlaceDevice";
  ArgReader r(args);
  BuiltCommand failure;
  auto item = readItem(r, ctx, failure);
  auto railId = r.optionalText("railId");
  auto position = r.optionalNumber("position");
  // When readItem failed because of an argument mistake, it leaves failure empty. The mistake must
  // be checked before failure, or an empty failure with no command and no reason would be
  // returned.
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  if (!item) return failure;
  // A position without a rail is on the first rail. Without a position the device goes to the
  // first free place: on the given rail, or on the first rail with room. Where there is none, the
  // command itself says so.
  if (position && !railId && !current.panel.rails.empty()) railId = current.panel.rails.front().id;
  // Only here is the document consulted. The builder picks a place, but whether the device fits
  // there is left to the command's validate.
  if (!position) {
    const auto spec = railDeviceSpec(*item);
    // The width comes from the item's rail spec. An item without one is treated as 1 module wide.
    const double width = spec ? moduleWidth(*spec) : 1;
    if (railId) {
      const Rail* rail = findRail(current, *railId);
      // A named rail that does not exist, or has no free stretch of that width, gives position 0.
      // The command then reports what is wrong at that place.
      position = rail ? firstFreePosition(*rail, width).value_or(0) : 0;
    } else {
      for (const auto& rail : current.panel.rails) {
        if (const auto p = firstFreePosition(rail, width)) {
          railId = rail.id;
          position = p;
          break;
        }
      }
      // When no rail has room, the device goes to the first rail at 0. When the document has no
      // rails, the rail id is empty and the command refuses.
      if (!railId) {
        railId = current.panel.rails.empty() ? std::string() : current.panel.rails.front().id;
        position = 0;
      }
    }
  }
  // The rail id can still be unset here only when a position was given and the document has no
  // rails. It then reaches the command as an empty id.
  return make<PlaceDevice>(r, name, ctx, std::move(*item), railId.value_or(""), *position);
}

BuiltCommand buildFillBlanks(const Json& args, const Document&, const CommandContext& ctx) {
  constexpr std::string_view name = "FillBlanks";
  ArgReader r(args);
  BuiltCommand failure;
  // Without "slug" or "item", the default "blank.1m" is looked up. A document-independent command
  // fills the given rail.
  auto item = readItem(r, ctx, failure, "blank.1m");
  std::string railId = r.text("railId");
  // The same order as for PlaceDevice applies: argument mistakes first, then a catalog item that
  // was not found.
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  if (!item) return failure;
  return make<FillBlanks>(r, name, ctx, std::move(*item), std::move(railId));
}

BuiltCommand buildRemoveDevice(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveDevice>(args, ctx, "RemoveDevice", "deviceId");
}

BuiltCommand buildMoveDevice(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("deviceId");
  std::string railId = r.text("railId");
  // All three arguments are required. A missing position reads as 0, but the recorded mistake
  // refuses the build.
  const double position = r.number("position");
  return make<MoveDevice>(r, "MoveDevice", ctx, std::move(id), std::move(railId), position);
}

// ---- group moves ----

void readPoints(ArgReader& move, std::string_view key, std::vector<std::pair<std::string, Point>>& out) {
  // An absent or null key means nothing of that kind moves. A present non-object is recorded by
  // optionalObject.
  const auto map = move.optionalObject(key);
  if (!map) return;
  // Each element id is read through point, so every id is marked read. A bad value is reported
  // under its full path, such as "move.buses.b1.x" for a bus b1 without x.
  ArgReader entries(*map, "move." + std::string(key));
  for (const auto& [id, v] : map->items()) {
    if (const auto p = entries.point(id)) out.emplace_back(id, *p);
  }
  // Absorbing after the loop hands the first bad entry's qualified name up to the "move" reader.
  move.absorb(entries);
}

BuiltCommand buildMoveGroup(const Json& args, const Document&, const CommandContext& ctx) {
  constexpr std::string_view name = "MoveGroup";
  ArgReader r(args);
  const auto moveValue = r.optionalObject("move");
  GroupMove move;
  if (moveValue) {
    ArgReader m(*moveValue, "move");
    // Each device entry must be an object with railId and position. A non-object entry fails under
    // its id, such as "move.devices.d1", and is left out of the move.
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
        // Mistakes pass up the chain t to entries to m to r, keeping the full path, such as
        // "move.devices.d1.position".
        entries.absorb(t);
        // Entries with a mistake are still added. This is harmless, because make refuses the whole
        // build once any mistake is recorded.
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
    // "move" is required. An absent or null value is reported as "move".
    r.fail("move");
  }
  return make<MoveGroup>(r, name, ctx, std::move(move));
}

BuiltCommand buildResetPanelPosition(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<ResetPanelPosition>(args, ctx, "ResetPanelPosition", "panelId");
}

BuiltCommand buildResetLinePosition(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<ResetLinePosition>(args, ctx, "ResetLinePosition", "lineId");
}

BuiltCommand buildResetSourcePosition(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<ResetSourcePosition>(args, ctx, "ResetSourcePosition", "sourceId");
}

// ---- rails ----

BuiltCommand buildAddRail(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  // The default is 18 modules. An absent or null panelId reaches the command as none.
  const double modules = r.optionalNumber("modules").value_or(18);
  auto panelId = r.optionalText("panelId");
  return make<AddRail>(r, "AddRail", ctx, modules, std::move(panelId));
}

BuiltCommand buildUpdateRail(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string railId = r.text("railId");
  RailPatch patch;
  // The patch must be an object, but each of its fields is optional. An empty patch passes here
  // and reaches the command as it is.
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
  return byId<ClearRail>(args, ctx, "ClearRail", "railId");
}

BuiltCommand buildRemoveRail(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveRail>(args, ctx, "RemoveRail", "railId");
}

BuiltCommand buildSetRailStickers(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string railId = r.text("railId");
  std::optional<RailStickers> look;
  // An absent or null "look" reaches the command as none. An object with an unknown key is refused
  // through its own unread-key scan, such as "look.colour".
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
  // kind defaults to "sub", and only "main", "sub" and "facade" are accepted. modules defaults to
  // 12.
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
    // The new name is required inside the patch. A patch without it is reported as "patch.name".
    newName = p.text("name");
    r.absorb(p);
  } else {
    r.fail("patch");
  }
  return make<RenamePanel>(r, "RenamePanel", ctx, std::move(panelId), std::move(newName));
}

BuiltCommand buildRemovePanel(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemovePanel>(args, ctx, "RemovePanel", "panelId");
}

// ---- wires ----

// A face of a two-sided terminal: top or bottom.
std::optional<std::string> readSide(ArgReader& r, std::string_view key) {
  // When absent or null, the side is none. When present, it must be exactly "top" or "bottom";
  // anything else is recorded and comes back as none.
  auto side = r.optionalText(key);
  if (side && *side != "top" && *side != "bottom") {
    r.fail(key);
    return std::nullopt;
  }
  return side;
}

BuiltCommand buildConnectWire(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string from = r.text("from");
  std::string to = r.text("to");
  WireOptions options;
  if (const auto value = r.optionalObject("options")) {
    ArgReader o(*value, "options");
    options.crossSectionMm2 = o.optionalNumber("crossSectionMm2");
    options.color = o.optionalText("color");
    // sides is read two levels deep, so a bad value is reported as "options.sides.from" or
    // "options.sides.to".
    if (const auto sides = o.optionalObject("sides")) {
      ArgReader s(*sides, "options.sides");
      WireSides ws;
      ws.from = readSide(s, "from");
      ws.to = readSide(s, "to");
      o.absorb(s);
      options.sides = std::move(ws);
    }
    r.absorb(o);
  }
  return make<ConnectWire>(r, "ConnectWire", ctx, std::move(from), std::move(to), std::move(options));
}

BuiltCommand buildUpdateWires(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::vector<std::string> ids;
  // As an array, each element must be text. A non-text element records "wireIds" and is skipped
  // while the others are kept. The array is read straight from args, so accept is needed to keep
  // it from being reported unread.
  if (args.is_object() && args.contains("wireIds") && args["wireIds"].is_array()) {
    r.accept("wireIds");
    for (const auto& id : args["wireIds"]) {
      if (!id.is_string()) r.fail("wireIds");
      else ids.push_back(id.get<std::string>());
    }
  } else {
    // Any other form is read as a single id. For example, "w1" becomes a one-element list, while a
    // missing or non-text value records "wireIds" and adds an empty id.
    ids.push_back(r.text("wireIds"));
  }
  WirePatch patch;
  if (const auto value = r.optionalObject("patch")) {
    ArgReader p(*value, "patch");
    patch.crossSectionMm2 = p.optionalNumber("crossSectionMm2");
    patch.color = p.optionalText("color");
    r.absorb(p);
  } else {
    r.fail("patch");
  }
  return make<UpdateWires>(r, "UpdateWires", ctx, std::move(ids), std::move(patch));
}

BuiltCommand buildRemoveWire(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveWire>(args, ctx, "RemoveWire", "wireId");
}

BuiltCommand buildRouteWire(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("wireId");
  std::vector<Point> points;
  if (args.is_object() && args.contains("waypoints") && args["waypoints"].is_array()) {
    r.accept("waypoints");
    for (std::size_t i = 0; i < args["waypoints"].size(); ++i) {
      // Each waypoint is wrapped in a one-key object so that point can check it. The holder's
      // mistake is not absorbed, so a bad waypoint is reported simply as "waypoints".
      ArgReader holder(Json{{"p", args["waypoints"][i]}}, "waypoints." + std::to_string(i));
      if (const auto p = holder.point("p")) points.push_back(*p);
      else r.fail("waypoints");
    }
  } else {
    // waypoints is required as an array. An empty array passes here.
    r.fail("waypoints");
  }
  return make<RouteWire>(r, "RouteWire", ctx, std::move(id), std::move(points));
}

BuiltCommand buildReconnectWire(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("wireId");
  std::string end = r.text("end");
  // end must be exactly "from" or "to". terminal is required text, and side is optional.
  if (end != "from" && end != "to") r.fail("end");
  std::string terminal = r.text("terminal");
  auto side = readSide(r, "side");
  return make<ReconnectWire>(r, "ReconnectWire", ctx, std::move(id), std::move(end), std::move(terminal),
                             std::move(side));
}

// ---- terminal bars, combs, blocks ----

std::optional<Point> readAt(ArgReader& r) {
  // An absent or null "at" is accepted and gives none. accept keeps a null "at" from being
  // reported as unread. A present value must be a point.
  if (!r.has("at")) {
    r.accept("at");
    return std::nullopt;
  }
  return r.point("at");
}

// Things placed from a catalog item at an optional point of the drawing (bars, sources).
template <class C>
BuiltCommand itemAt(const Json& args, const CommandContext& ctx, std::string_view name) {
  ArgReader r(args);
  BuiltCommand failure;
  auto item = readItem(r, ctx, failure);
  auto at = readAt(r);
  // Argument mistakes come first and the catalog refusal second, as in readItem's contract.
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  if (!item) return failure;
  return make<C>(r, name, ctx, std::move(*item), std::move(at));
}

BuiltCommand buildAddBusbar(const Json& args, const Document&, const CommandContext& ctx) {
  return itemAt<AddBusbar>(args, ctx, "AddBusbar");
}

BuiltCommand buildRemoveBusbar(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveBusbar>(args, ctx, "RemoveBusbar", "busId");
}

BuiltCommand buildMoveBusbar(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("busId");
  std::optional<Point> position;
  // An absent or null position is accepted and gives none. A present value must be a point.
  if (r.has("position")) position = r.point("position");
  else r.accept("position");
  return make<MoveBusbar>(r, "MoveBusbar", ctx, std::move(id), std::move(position));
}

BuiltCommand buildPlaceComb(const Json& args, const Document& current, const CommandContext& ctx) {
  constexpr std::string_view name = "PlaceComb";
  ArgReader r(args);
  BuiltCommand failure;
  auto item = readItem(r, ctx, failure);
  auto railId = r.optionalText("railId");
  auto position = r.optionalNumber("position");
  auto until = r.optionalNumber("untilModule");
  auto side = readSide(r, "side");
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  if (!item) return failure;
  // Dropped without an exact place: the given place when the comb finds two teeth there, else the
  // first rail and module where it does. Where there is none, the command itself says why.
  const auto shape = combShape(*item);
  // Counts the teeth the comb would get with its first tooth at module p of that rail, honouring
  // untilModule. The count uses the document as it is, before any device is turned to side.
  auto teethAt = [&](const Rail& rail, double p) {
    return shape ? toothCount(selectCombTeeth(current, rail, *shape, p, until)) : 0;
  };
  const Rail* preferred = railId ? findRail(current, *railId) : nullptr;
  // The search is skipped when the given rail and position already give two teeth, and also
  // whenever both were given. An explicit place is kept even with fewer teeth, so the command can
  // say why.
  if (!(preferred && position && teethAt(*preferred, *position) >= 2) && !(railId && position)) {
    bool found = false;
    for (const auto& rail : current.panel.rails) {
      // A given rail limits the search to that rail. Modules are tried from 0 in whole steps while
      // below the rail's size: on a 12-module rail, 0 through 11.
      if (railId && rail.id != *railId) continue;
      for (double p = 0; p < rail.modules && !found; p += 1) {
        if (teethAt(rail, p) >= 2) {
          railId = rail.id;
          position = p;
          found = true;
        }
      }
      // The first rail in document order with a place wins, and within it the lowest module.
      if (found) break;
    }
    // When nothing is found, a given rail and position stay as given. A missing rail becomes the
    // first rail, or empty when there are none, and a missing position becomes 0.
    if (!railId) railId = current.panel.rails.empty() ? std::string() : current.panel.rails.front().id;
    if (!position) position = 0;
  }
  return make<PlaceComb>(r, name, ctx, std::move(*item), std::move(*railId), *position, until, std::move(side));
}

BuiltCommand buildPlaceBlock(const Json& args, const Document& current, const CommandContext& ctx) {
  constexpr std::string_view name = "PlaceBlock";
  ArgReader r(args);
  std::optional<Block> block;
  std::string blockId;
  // The block is given whole or named by blockId. A "block" that cannot be read reports "block".
  // With "block" given, blockId is not read, so giving both reports it as unread.
  if (r.has("block")) {
    const auto value = r.optionalObject("block");
    if (value) block = readBlock(*value);
    if (!block) r.fail("block");
  } else {
    blockId = r.text("blockId");
    // An unknown blockId gives no block. Since this records no argument mistake, it is refused
    // just below as a catalog item not found, with the id as the slug.
    block = findBlock(ctx, blockId);
  }
  auto railId = r.optionalText("railId");
  auto position = r.optionalNumber("position");
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  if (!block) return refused(refuse(ctx.texts.t("commands.notFound.catalogItem", {{"slug", blockId}})));
  // Each slug of the block is resolved through the context's lookup. Without one, every slug
  // resolves to none.
  auto items = blockItems(*block, [&](const std::string& slug) {
    return ctx.findItem ? ctx.findItem(slug) : std::optional<CatalogEntry>();
  });
  // Without a place: the first rail (or the given one) and the first module where the whole block fits.
  if (!position) {
    // A probe command at an empty rail and position 0 serves only to compute the block's total
    // width. It is never applied.
    const PlaceBlock probe(ctx.texts, *block, items, "", 0);
    const double width = probe.totalWidth();
    for (const auto& rail : current.panel.rails) {
      if (railId && rail.id != *railId) continue;
      // A block whose total width is 0 skips the search and falls back below.
      if (const auto p = width > 0 ? firstFreePosition(rail, width) : std::nullopt) {
        railId = rail.id;
        position = p;
        break;
      }
    }
    if (!railId) railId = current.panel.rails.empty() ? std::string() : current.panel.rails.front().id;
    if (!position) position = 0;
  }
  // A position given without a rail places the block on the first rail.
  if (!railId) railId = current.panel.rails.empty() ? std::string() : current.panel.rails.front().id;
  return make<PlaceBlock>(r, name, ctx, std::move(*block), std::move(items), std::move(*railId), *position);
}

// ---- sources and phases ----

BuiltCommand buildAddSource(const Json& args, const Document&, const CommandContext& ctx) {
  return itemAt<AddSource>(args, ctx, "AddSource");
}

BuiltCommand buildRemoveSource(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveSource>(args, ctx, "RemoveSource", "sourceId");
}

BuiltCommand buildSetSourcePhases(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("sourceId");
  const double phases = r.number("phases");
  // phases must be exactly 1 or 3: 2 or 1.5 are refused. The value is converted to int only after
  // this check.
  if (phases != 1 && phases != 3) r.fail("phases");
  return make<SetSourcePhases>(r, "SetSourcePhases", ctx, std::move(id), static_cast<int>(phases));
}

BuiltCommand buildSetInverterParallel(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("sourceId");
  std::optional<ParallelGroup> parallel;
  // An absent or null "parallel" reaches the command as none. An object needs a group and a phase
  // of L1, L2 or L3.
  if (const auto value = r.optionalObject("parallel")) {
    ArgReader p(*value, "parallel");
    ParallelGroup g;
    g.group = p.text("group");
    g.phase = p.text("phase");
    if (g.phase != "L1" && g.phase != "L2" && g.phase != "L3") p.fail("phase");
    r.absorb(p);
    parallel = std::move(g);
  }
  return make<SetInverterParallel>(r, "SetInverterParallel", ctx, std::move(id), std::move(parallel));
}

BuiltCommand buildSetPhaseStyle(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::optional<std::string> colors, names;
  // style is required. colors and names are optional and are not checked against particular values
  // here.
  if (const auto value = r.optionalObject("style")) {
    ArgReader s(*value, "style");
    colors = s.optionalText("colors");
    names = s.optionalText("names");
    r.absorb(s);
  } else {
    r.fail("style");
  }
  return make<SetPhaseStyle>(r, "SetPhaseStyle", ctx, std::move(colors), std::move(names));
}

// ---- lines ----

BuiltCommand buildAddLine(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  auto lineName = r.optionalText("name");
  // Defaults of 3 cores, 2.5 mm² and 15 m are used when "cable" is absent or a field is left out.
  Cable cable{3, 2.5, 15, Json()};
  if (const auto value = r.optionalObject("cable")) {
    ArgReader c(*value, "cable");
    cable.cores = c.optionalNumber("cores").value_or(cable.cores);
    cable.crossSectionMm2 = c.optionalNumber("crossSectionMm2").value_or(cable.crossSectionMm2);
    cable.lengthM = c.optionalNumber("lengthM").value_or(cable.lengthM);
    // A cable a saved project can hold: 1 to 5 whole cores, a cross-section, a length.
    if (cable.cores != std::floor(cable.cores) || cable.cores < 1 || cable.cores > 5) c.fail("cores");
    // Zero or negative cross-sections are refused. A length of 0 is allowed, but a negative one is
    // not.
    if (!(cable.crossSectionMm2 > 0)) c.fail("crossSectionMm2");
    if (!(cable.lengthM >= 0)) c.fail("lengthM");
    r.absorb(c);
  }
  // withOutlet defaults to true when absent or null.
  const bool withOutlet = r.optionalBool("withOutlet").value_or(true);
  return make<AddLine>(r, "AddLine", ctx, std::move(lineName), std::move(cable), withOutlet);
}

BuiltCommand buildUpdateLine(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("lineId");
  LinePatch patch;
  // The patch is required, and each of name, crossSectionMm2 and lengthM is optional within it.
  if (const auto value = r.optionalObject("patch")) {
    ArgReader p(*value, "patch");
    patch.name = p.optionalText("name");
    patch.crossSectionMm2 = p.optionalNumber("crossSectionMm2");
    patch.lengthM = p.optionalNumber("lengthM");
    r.absorb(p);
  } else {
    r.fail("patch");
  }
  return make<UpdateLine>(r, "UpdateLine", ctx, std::move(id), std::move(patch));
}

BuiltCommand buildRemoveLine(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveLine>(args, ctx, "RemoveLine", "lineId");
}

BuiltCommand buildSetLineCores(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("lineId");
  // cores is required but not checked against particular values here.
  const double cores = r.number("cores");
  return make<SetLineCores>(r, "SetLineCores", ctx, std::move(id), cores);
}

BuiltCommand buildSetLineFeeds(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("lineId");
  // An absent or null panelId reaches the command as none.
  auto panelId = r.optionalText("panelId");
  return make<SetLineFeeds>(r, "SetLineFeeds", ctx, std::move(id), std::move(panelId));
}

// ---- appliances ----

BuiltCommand buildPlugAppliance(const Json& args, const Document&, const CommandContext& ctx) {
  constexpr std::string_view name = "PlugAppliance";
  ArgReader r(args);
  BuiltCommand failure;
  auto item = readItem(r, ctx, failure);
  std::string fixtureId = r.text("fixtureId");
  // Argument mistakes come before a catalog item that was not found.
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  if (!item) return failure;
  return make<PlugAppliance>(r, name, ctx, std::move(*item), std::move(fixtureId));
}

BuiltCommand buildMoveAppliance(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("applianceId");
  std::string fixtureId = r.text("fixtureId");
  return make<MoveAppliance>(r, "MoveAppliance", ctx, std::move(id), std::move(fixtureId));
}

BuiltCommand buildRemoveAppliance(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveAppliance>(args, ctx, "RemoveAppliance", "applianceId");
}

BuiltCommand buildSetApplianceProfile(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("applianceId");
  AppliancePatch patch;
  if (const auto value = r.optionalObject("patch")) {
    ArgReader p(*value, "patch");
    if (const auto profile = p.optionalObject("profile")) {
      ArgReader q(*profile, "patch.profile");
      ApplianceProfile pr;
      pr.type = q.text("type");
      // type is required and must be one of the four profile kinds. The timing fields are all
      // optional here.
      if (pr.type != "constant" && pr.type != "cycle" && pr.type != "schedule" && pr.type != "ramp") q.fail("type");
      pr.onS = q.optionalNumber("onS");
      pr.offS = q.optionalNumber("offS");
      pr.peakW = q.optionalNumber("peakW");
      pr.peakS = q.optionalNumber("peakS");
      // contains, not has, is used here. A null "windows" is therefore read and refused as not
      // being an array, while an absent one leaves the windows unset.
      if (profile->contains("windows")) {
        q.accept("windows");
        const Json& list = (*profile)["windows"];
        // A schedule of more than 200 windows is no longer a day's plan; files refuse it.
        if (!list.is_array() || list.size() > 200) {
          q.fail("windows");
        } else {
          std::vector<TimeWindow> windows;
          for (std::size_t i = 0; i < list.size(); ++i) {
            // Each window gets a path such as "patch.profile.windows.3". A non-object window is
            // reported under that path, and its fromS and toS are then read as 0.
            ArgReader w(list[i], "patch.profile.windows." + std::to_string(i));
            TimeWindow tw;
            tw.fromS = w.number("fromS");
            tw.toS = w.number("toS");
            tw.powerW = w.optionalNumber("powerW");
            q.absorb(w);
            // Windows with a mistake are still added. The absorbed mistake refuses the build in
            // make.
            windows.push_back(std::move(tw));
          }
          pr.windows = std::move(windows);
        }
      }
      p.absorb(q);
      patch.profile = std::move(pr);
    }
    // critical is an optional boolean. Any other type is reported as "patch.critical".
    patch.critical = p.optionalBool("critical");
    r.absorb(p);
  } else {
    r.fail("patch");
  }
  return make<SetApplianceProfile>(r, "SetApplianceProfile", ctx, std::move(id), std::move(patch));
}

BuiltCommand buildSetApplianceLook(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("applianceId");
  ApplianceLook look;
  if (const auto value = r.optionalObject("look")) {
    ArgReader l(*value, "look");
    look.name = l.optionalText("name");
    // iconGiven uses contains. This lets the command tell an explicit null icon apart from one
    // that is left out.
    look.iconGiven = value->contains("icon");
    look.icon = l.optionalText("icon");
    // Icon names are short words of the icon set; a saved project holds at most 32 characters.
    if (look.icon && textLength(*look.icon) > 32) l.fail("icon");
    r.absorb(l);
  } else {
    r.fail("look");
  }
  return make<SetApplianceLook>(r, "SetApplianceLook", ctx, std::move(id), std::move(look));
}

// ---- device marks ----

// A list of texts under `key`; anything else is a mistake.
std::vector<std::string> readTexts(const Json& args, ArgReader& r, std::string_view key) {
  std::vector<std::string> out;
  const std::string k(key);
  // The key must hold an array. Non-text elements record the key and are skipped.
  if (!args.is_object() || !args.contains(k) || !args[k].is_array()) {
    r.fail(key);
    return out;
  }
  r.accept(key);
  for (const auto& v : args[k]) {
    if (v.is_string()) out.push_back(v.get<std::string>());
    else r.fail(key);
  }
  return out;
}

// A label as given: its text fields, colours and icons (a list of texts).
Sticker readSticker(const Json& value, ArgReader& outer, const std::string& path) {
  // The sticker's mistakes are absorbed into outer with their path, such as
  // "changes.0.sticker.color". An unknown sticker field is reported the same way.
  ArgReader s(value, path);
  Sticker st;
  st.tag = s.optionalText("tag");
  st.text = s.optionalText("text");
  st.bottom = s.optionalText("bottom");
  st.color = s.optionalText("color");
  st.color2 = s.optionalText("color2");
  st.bottomColor = s.optionalText("bottomColor");
  st.background = s.optionalText("background");
  // An absent or null "icons" is accepted and leaves icons unset. A present value must be a list
  // of texts.
  if (s.has("icons")) st.icons = readTexts(value, s, "icons");
  else s.accept("icons");
  outer.absorb(s);
  return st;
}

// ---- editable parameters ----

BuiltCommand buildSetProperties(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string kind = r.text("kind");
  // The kind check runs only on a non-empty kind. A missing kind has already been recorded by
  // text.
  if (!kind.empty() && !hasEditableParameters(kind)) r.fail("kind");
  std::string id = r.text("id");
  Json patch = Json::object();
  // The patch is taken whole as JSON. Its paths and values are not read here, so no unread-key
  // check applies inside it.
  if (const auto value = r.optionalObject("patch")) patch = *value;
  else r.fail("patch");
  // lookup defaults to true. false leaves slugWithSpec empty. Otherwise the context's finder is
  // used, or the built-in catalog's when the context has none.
  const bool lookup = r.optionalBool("lookup").value_or(true);
  SpecLookup slugWithSpec;
  if (lookup) slugWithSpec = ctx.findSlugWithSpec ? ctx.findSlugWithSpec : builtinSpecLookup();
  return make<SetProperties>(r, "SetProperties", ctx, std::move(kind), std::move(id), std::move(patch), ctx.findItem,
                             std::move(slugWithSpec));
}

BuiltCommand buildSetDeviceLabel(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("deviceId");
  // Both the id and the text are required. An empty text passes here.
  std::string text = r.text("text");
  return make<SetDeviceLabel>(r, "SetDeviceLabel", ctx, std::move(id), std::move(text));
}

BuiltCommand buildSetDeviceGroup(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("deviceId");
  std::string group = r.text("group");
  return make<SetDeviceGroup>(r, "SetDeviceGroup", ctx, std::move(id), std::move(group));
}

// Supply side: top or bottom.
std::string readFeed(ArgReader& r) {
  // A missing feed records "feed" through text. A present one other than "top" or "bottom" records
  // it here.
  std::string feed = r.text("feed");
  if (feed != "top" && feed != "bottom") r.fail("feed");
  return feed;
}

BuiltCommand buildSetDeviceFeed(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("deviceId");
  std::string feed = readFeed(r);
  return make<SetDeviceFeed>(r, "SetDeviceFeed", ctx, std::move(id), std::move(feed));
}

BuiltCommand buildSetRailFeed(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("railId");
  std::string feed = readFeed(r);
  return make<SetRailFeed>(r, "SetRailFeed", ctx, std::move(id), std::move(feed));
}

BuiltCommand buildSetPhaseOrder(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("deviceId");
  std::optional<std::vector<std::string>> order;
  // An absent or null "order" is accepted and gives none. A present value must be a list of texts;
  // their count and values are not checked here.
  if (r.has("order")) order = readTexts(args, r, "order");
  else r.accept("order");
  return make<SetPhaseOrder>(r, "SetPhaseOrder", ctx, std::move(id), std::move(order));
}

BuiltCommand buildSetStickers(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  // deviceIds must be a list of texts. An absent or null "sticker" reaches the command as none.
  std::vector<std::string> ids = readTexts(args, r, "deviceIds");
  std::optional<Sticker> sticker;
  if (const auto value = r.optionalObject("sticker")) sticker = readSticker(*value, r, "sticker");
  return make<SetStickers>(r, "SetStickers", ctx, std::move(ids), std::move(sticker));
}

BuiltCommand buildSetStickersAndGroups(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::vector<StickerChange> changes;
  if (args.is_object() && args.contains("changes") && args["changes"].is_array()) {
    r.accept("changes");
    const Json& list = args["changes"];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string path = "changes." + std::to_string(i);
      // A change that is not an object is recorded as "changes.i" and left out.
      if (!list[i].is_object()) {
        r.fail(path);
        continue;
      }
      ArgReader c(list[i], path);
      StickerChange change;
      change.deviceId = c.text("deviceId");
      // stickerGiven uses contains, so a null sticker is told apart from one left out. group is
      // optional text.
      change.stickerGiven = list[i].contains("sticker");
      if (const auto value = c.optionalObject("sticker")) change.sticker = readSticker(*value, c, path + ".sticker");
      change.group = c.optionalText("group");
      r.absorb(c);
      changes.push_back(std::move(change));
    }
  } else {
    r.fail("changes");
  }
  // label is optional text naming the step. When absent, it reaches the command as none.
  auto label = r.optionalText("label");
  return make<SetStickersAndGroups>(r, "SetStickersAndGroups", ctx, std::move(changes), std::move(label));
}

// ---- project settings, variants, scenarios ----

BuiltCommand buildRenameProject(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string projectName = r.text("name");
  return make<RenameProject>(r, "RenameProject", ctx, std::move(projectName));
}

BuiltCommand buildSetSpecPrice(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string key = r.text("key");
  // The key must be non-empty. An empty text passes text, so it is refused here. A null or absent
  // price gives none.
  if (key.empty()) r.fail("key");
  auto price = r.optionalNumber("price");
  return make<SetSpecPrice>(r, "SetSpecPrice", ctx, std::move(key), price);
}

BuiltCommand buildSetEnergyPrices(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  EnergyPrices prices;
  // prices is required, and every field within it is optional. netMetering must be boolean when
  // given.
  if (const auto value = r.optionalObject("prices")) {
    ArgReader p(*value, "prices");
    prices.gridPerKwh = p.optionalNumber("gridPerKwh");
    prices.fuelPerL = p.optionalNumber("fuelPerL");
    prices.exportPerKwh = p.optionalNumber("exportPerKwh");
    prices.netMetering = p.optionalBool("netMetering");
    r.absorb(p);
  } else {
    r.fail("prices");
  }
  return make<SetEnergyPrices>(r, "SetEnergyPrices", ctx, std::move(prices));
}

BuiltCommand buildSaveVariant(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string variantName = r.text("name");
  std::string savedAt = r.text("savedAt");
  // An ISO 8601 date and time: 2026-12-16T05:30…
  const bool dated = savedAt.size() >= 16 && savedAt[4] == '-' && savedAt[7] == '-' && savedAt[10] == 'T' &&
                     savedAt[13] == ':';
  if (!dated) r.fail("savedAt");
  return make<SaveVariant>(r, "SaveVariant", ctx, std::move(variantName), std::move(savedAt));
}

BuiltCommand buildRemoveVariant(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveVariant>(args, ctx, "RemoveVariant", "variantId");
}

BuiltCommand buildOpenVariant(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<OpenVariant>(args, ctx, "OpenVariant", "variantId");
}

BuiltCommand buildSaveScenario(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string scenarioName = r.text("name");
  std::vector<ScenarioEvent> events;
  if (args.is_object() && args.contains("events") && args["events"].is_array()) {
    r.accept("events");
    for (const auto& e : args["events"]) {
      // Each event is parsed as a record. The first unreadable event records "events" and stops
      // the loop.
      auto event = recordFromJson<ScenarioEvent>(e);
      if (!event) {
        r.fail("events");
        break;
      }
      events.push_back(std::move(*event));
    }
    // Events a saved project would refuse are a bad argument; too many is the command's own refusal.
    if (r.mistake().empty() && events.size() <= kMaxScenarioEvents && !scenarioEventsReadable(events)) {
      r.fail("events");
    }
  } else {
    r.fail("events");
  }
  return make<SaveScenario>(r, "SaveScenario", ctx, std::move(scenarioName), std::move(events));
}

BuiltCommand buildRemoveScenario(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveScenario>(args, ctx, "RemoveScenario", "scenarioId");
}

// ---- clipboard and group removal ----

std::optional<SelectionItem> readSelectionItem(const Json& value, ArgReader& outer, const std::string& path) {
  ArgReader i(value, path);
  SelectionItem item;
  item.id = i.text("id");
  item.kind = i.text("kind");
  // kind must be a selection kind. The item's mistakes, including unknown keys, are absorbed into
  // outer under its path, and the item is dropped when it has any mistake.
  if (!isSelectionKind(item.kind)) i.fail("kind");
  outer.absorb(i);
  if (!i.mistake().empty()) return std::nullopt;
  return item;
}

BuiltCommand buildPaste(const Json& args, const Document& current, const CommandContext& ctx) {
  constexpr std::string_view name = "Paste";
  ArgReader r(args);
  const auto entry = r.optionalObject("entry");
  // entry is required as an object. target and planAt are optional.
  if (!entry) r.fail("entry");
  std::optional<SelectionItem> target;
  if (const auto value = r.optionalObject("target")) target = readSelectionItem(*value, r, "target");
  std::optional<PlanPlace> planAt;
  if (const auto place = r.optionalObject("planAt")) {
    ArgReader p(*place, "planAt");
    PlanPlace at;
    at.position.x = p.number("x");
    at.position.y = p.number("y");
    at.floorId = p.optionalText("floorId");
    r.absorb(p);
    // planAt is kept only when its own reading found no mistake. Its mistake still reaches r and
    // refuses the build.
    if (p.mistake().empty()) planAt = std::move(at);
  }
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  // entry is always set here, because a missing one was recorded and returned above. pasteCommand
  // builds the command or its refusal against the current document.
  return pasteCommand(*entry, target, planAt, current, ctx);
}

BuiltCommand buildRemoveSelection(const Json& args, const Document& current, const CommandContext& ctx) {
  constexpr std::string_view name = "RemoveSelection";
  ArgReader r(args);
  std::vector<SelectionItem> items;
  if (args.is_object() && args.contains("items") && args["items"].is_array()) {
    r.accept("items");
    const Json& list = args["items"];
    for (std::size_t k = 0; k < list.size(); ++k) {
      // Bad items are skipped, but their absorbed mistake refuses the build before removal is
      // attempted.
      if (auto item = readSelectionItem(list[k], r, "items." + std::to_string(k))) items.push_back(std::move(*item));
    }
  } else {
    r.fail("items");
  }
  if (!r.mistake().empty()) return badArgument(ctx, name, r.mistake());
  // removeSelection gives no command when nothing in the list can be removed.
  if (CommandPtr command = removeSelection(ctx.texts, current, items)) return {std::move(command), {}};
  // Nothing can go: the first item's own removal says why (an empty list: nothing selected).
  CommandPtr first = items.empty() ? nullptr : removalCommand(ctx.texts, items.front());
  // With no items, or when the first item has no removal command, an empty composite labelled for
  // zero items is returned.
  if (!first) first = std::make_shared<const CompositeCommand>(ctx.texts, ctx.texts.t("commands.group.removeMany", {{"n", 0}}),
                                                               std::vector<CommandPtr>{});
  return {std::move(first), {}};
}

// ---- floor plan ----

// A point {x, y} that may be left out or null.
std::optional<Point> optionalPoint(ArgReader& r, std::string_view key) {
  // An absent or null key is accepted and gives none. A present value must be a point.
  if (!r.has(key)) {
    r.accept(key);
    return std::nullopt;
  }
  return r.point(key);
}

// A list of corners {x, y}.
std::optional<std::vector<Point>> readPolygon(ArgReader& r, const Json& object, std::string_view key, const std::string& path) {
  const std::string k(key);
  // An absent key gives none. A null key is present and fails as not being an array.
  if (!object.contains(k)) return std::nullopt;
  r.accept(key);
  const Json& list = object[k];
  if (!list.is_array()) {
    r.fail(key);
    return std::nullopt;
  }
  std::vector<Point> corners;
  // The corners are rewrapped under keys "0", "1" and so on, so point names a bad one as, for
  // example, "patch.polygon.2.y".
  Json wrapped = Json::object();
  for (std::size_t i = 0; i < list.size(); ++i) wrapped[std::to_string(i)] = list[i];
  ArgReader c(wrapped, path + "." + k);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (const auto p = c.point(std::to_string(i))) corners.push_back(*p);
  }
  r.absorb(c);
  // Corners with a mistake are left out of the list, but the absorbed mistake refuses the build.
  return corners;
}

BuiltCommand buildAddFloor(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  auto floorName = r.optionalText("name");
  return make<AddFloor>(r, "AddFloor", ctx, std::move(floorName));
}

BuiltCommand buildRenameFloor(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string floorId = r.text("floorId");
  std::string floorName = r.text("name");
  return make<RenameFloor>(r, "RenameFloor", ctx, std::move(floorId), std::move(floorName));
}

BuiltCommand buildRemoveFloor(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveFloor>(args, ctx, "RemoveFloor", "floorId");
}

BuiltCommand buildAddRoom(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  // a and b are required points. A missing one reaches the command as the default point, but the
  // recorded mistake refuses the build first.
  const auto a = r.point("a");
  const auto b = r.point("b");
  auto roomName = r.optionalText("name");
  auto floorId = r.optionalText("floorId");
  return make<AddRoom>(r, "AddRoom", ctx, a.value_or(Point{}), b.value_or(Point{}), std::move(roomName), std::move(floorId));
}

BuiltCommand buildUpdateRoom(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string roomId = r.text("roomId");
  RoomPatch patch;
  if (const auto value = r.optionalObject("patch")) {
    ArgReader p(*value, "patch");
    patch.name = p.optionalText("name");
    patch.kind = p.optionalText("kind");
    // A room kind is accepted only from this fixed set. Any other value is reported as
    // "patch.kind".
    static const std::set<std::string, std::less<>> kinds = {"living", "bedroom", "kitchen", "bathroom", "corridor", "other"};
    if (patch.kind && kinds.count(*patch.kind) == 0) p.fail("kind");
    patch.polygon = readPolygon(p, *value, "polygon", "patch");
    patch.move = optionalPoint(p, "move");
    r.absorb(p);
  } else {
    r.fail("patch");
  }
  return make<UpdateRoom>(r, "UpdateRoom", ctx, std::move(roomId), std::move(patch));
}

BuiltCommand buildRemoveRoom(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemoveRoom>(args, ctx, "RemoveRoom", "roomId");
}

bool isPointKind(const std::string& kind) { return kind == "outlet" || kind == "light" || kind == "switch"; }

BuiltCommand buildAddPoint(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string lineId = r.text("lineId");
  std::string kind = r.text("kind");
  // kind must be outlet, light or switch. position is required, while floorId and heightCm are
  // optional.
  if (!isPointKind(kind)) r.fail("kind");
  const auto position = r.point("position");
  auto floorId = r.optionalText("floorId");
  const auto height = r.optionalNumber("heightCm");
  return make<AddPoint>(r, "AddPoint", ctx, std::move(lineId), std::move(kind), position.value_or(Point{}),
                        std::move(floorId), height);
}

BuiltCommand buildUpdatePoint(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("fixtureId");
  PointPatch patch;
  if (const auto value = r.optionalObject("patch")) {
    ArgReader p(*value, "patch");
    patch.lineId = p.optionalText("lineId");
    patch.kind = p.optionalText("kind");
    if (patch.kind && !isPointKind(*patch.kind)) p.fail("kind");
    // contains is used, so a null "controls" is read and refused as not being a list. When absent,
    // controls is left unset.
    if (value->contains("controls")) patch.controls = readTexts(*value, p, "controls");
    // heightGiven tells an explicit null height apart from an absent one. The phasesGiven flag
    // below does the same for phases.
    patch.heightGiven = value->contains("heightCm");
    patch.heightCm = p.optionalNumber("heightCm");
    patch.state = p.optionalText("state");
    if (patch.state && *patch.state != "on" && *patch.state != "off") p.fail("state");
    patch.phasesGiven = value->contains("phases");
    patch.phases = p.optionalNumber("phases");
    // phases may only be 3, or null.
    if (patch.phases && *patch.phases != 3) p.fail("phases");
    patch.ratedA = p.optionalNumber("ratedA");
    // ratedA must be positive when given.
    if (patch.ratedA && !(*patch.ratedA > 0)) p.fail("ratedA");
    patch.floor = p.optionalText("floor");
    patch.position = optionalPoint(p, "position");
    r.absorb(p);
  } else {
    r.fail("patch");
  }
  return make<UpdatePoint>(r, "UpdatePoint", ctx, std::move(id), std::move(patch));
}

BuiltCommand buildRemovePoint(const Json& args, const Document&, const CommandContext& ctx) {
  return byId<RemovePoint>(args, ctx, "RemovePoint", "fixtureId");
}

BuiltCommand buildAddOpening(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string roomId = r.text("roomId");
  std::string kind = r.text("kind");
  if (kind != "door" && kind != "window") r.fail("kind");
  const auto at = r.point("at");
  // widthCm is optional. When absent, it reaches the command as none.
  const auto width = r.optionalNumber("widthCm");
  return make<AddOpening>(r, "AddOpening", ctx, std::move(roomId), std::move(kind), at.value_or(Point{}), width);
}

BuiltCommand buildUpdateOpening(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string id = r.text("openingId");
  std::optional<OpeningPatch> patch;
  if (const auto value = r.optionalObject("patch")) {
    ArgReader p(*value, "patch");
    OpeningPatch o;
    o.at = optionalPoint(p, "at");
    o.widthCm = p.optionalNumber("widthCm");
    r.absorb(p);
    patch = o;
  } else if (!args.is_object() || !args.contains("patch")) {
    r.fail("patch");  // removing takes an explicit null
  }
  return make<UpdateOpening>(r, "UpdateOpening", ctx, std::move(id), std::move(patch));
}

BuiltCommand buildPlaceBoardOnPlan(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  std::string panelId = r.text("panelId");
  // position must be present. A null one passes optionalPoint as none, and an object must be a
  // point.
  if (!args.is_object() || !args.contains("position")) r.fail("position");  // null takes it off
  auto position = optionalPoint(r, "position");
  auto floorId = r.optionalText("floorId");
  return make<PlaceBoardOnPlan>(r, "PlaceBoardOnPlan", ctx, std::move(panelId), std::move(position), std::move(floorId));
}

BuiltCommand buildSetLineLengths(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  Keyed<double> lengths;
  if (const auto value = r.optionalObject("lengths")) {
    ArgReader l(*value, "lengths");
    for (const auto& [lineId, v] : value->items()) {
      // Each value must be a number. A null or non-number length is recorded under its line id,
      // such as "lengths.l1".
      if (const auto m = l.optionalNumber(lineId)) lengths.emplace_back(lineId, *m);
      else l.fail(lineId);
    }
    r.absorb(l);
  } else {
    r.fail("lengths");
  }
  return make<SetLineLengths>(r, "SetLineLengths", ctx, std::move(lengths));
}

// ---- start positions ----

BuiltCommand buildSetStartStates(const Json& args, const Document&, const CommandContext& ctx) {
  ArgReader r(args);
  StartStates states;
  if (const auto value = r.optionalObject("states")) {
    StartStatesRead read = readStartStates(*value);
    // readStartStates names its own first mistake relative to the states object. Prefixing
    // "states." gives the full name, such as "states.devices.d1".
    if (!read.mistake.empty()) r.fail("states." + read.mistake);
    states = std::move(read.states);
  } else {
    r.fail("states");
  }
  return make<SetStartStates>(r, "SetStartStates", ctx, std::move(states));
}

}  // namespace

const std::vector<CommandInfo>& commandTable() {
  // The table is built once, on the first call. Each entry pairs a command name and a text
  // summarizing its arguments with its builder.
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
      {"ConnectWire",
       R"({"from", "to", "options"?: {"crossSectionMm2"?, "color"?, "sides"?: {"from"?, "to"?: "top"|"bottom"}}})",
       buildConnectWire},
      {"UpdateWires", R"({"wireIds": id | [ids], "patch": {"crossSectionMm2"?, "color"?}})", buildUpdateWires},
      {"RemoveWire", R"({"wireId"})", buildRemoveWire},
      {"RouteWire", R"({"wireId", "waypoints": [{"x", "y"}]})", buildRouteWire},
      {"ReconnectWire", R"({"wireId", "end": "from"|"to", "terminal", "side"?: "top"|"bottom"})", buildReconnectWire},
      {"AddBusbar", R"({"slug"|"item", "at"?: {"x", "y"}})", buildAddBusbar},
      {"RemoveBusbar", R"({"busId"})", buildRemoveBusbar},
      {"MoveBusbar", R"({"busId", "position"?: {"x", "y"} | null})", buildMoveBusbar},
      {"PlaceComb",
       R"({"slug"|"item", "railId"?, "position"? = first place with two teeth, "untilModule"?, "side"?: "top"|"bottom"})",
       buildPlaceComb},
      {"PlaceBlock", R"({"blockId"|"block", "railId"?, "position"? = first place it fits})", buildPlaceBlock},
      {"AddSource", R"({"slug"|"item", "at"?: {"x", "y"}})", buildAddSource},
      {"RemoveSource", R"({"sourceId"})", buildRemoveSource},
      {"SetSourcePhases", R"({"sourceId", "phases": 1|3})", buildSetSourcePhases},
      {"SetInverterParallel", R"({"sourceId", "parallel": {"group", "phase": "L1"|"L2"|"L3"} | null})",
       buildSetInverterParallel},
      {"SetPhaseStyle", R"({"style": {"colors"?: "modern"|"legacy", "names"?: "L"|"ABC"|"АБВ"}})", buildSetPhaseStyle},
      {"AddLine", R"({"name"?, "cable"? = {"cores": 3, "crossSectionMm2": 2.5, "lengthM": 15}, "withOutlet"? = true})",
       buildAddLine},
      {"UpdateLine", R"({"lineId", "patch": {"name"?, "crossSectionMm2"?, "lengthM"?}})", buildUpdateLine},
      {"RemoveLine", R"({"lineId"})", buildRemoveLine},
      {"SetLineCores", R"({"lineId", "cores": 2|3|5})", buildSetLineCores},
      {"SetLineFeeds", R"({"lineId", "panelId"? | null})", buildSetLineFeeds},
      {"PlugAppliance", R"({"slug"|"item", "fixtureId"})", buildPlugAppliance},
      {"MoveAppliance", R"({"applianceId", "fixtureId"})", buildMoveAppliance},
      {"RemoveAppliance", R"({"applianceId"})", buildRemoveAppliance},
      {"SetApplianceProfile",
       R"({"applianceId", "patch": {"profile"?: {"type", "onS"?, "offS"?, "windows"?, "peakW"?, "peakS"?}, "critical"?}})",
       buildSetApplianceProfile},
      {"SetApplianceLook", R"({"applianceId", "look": {"name"?, "icon"? | null}})", buildSetApplianceLook},
      {"SetProperties", R"({"kind": "device"|"source"|"appliance"|"busbar", "id", "patch": {path: value}, "lookup"? = true})",
       buildSetProperties},
      {"SetDeviceLabel", R"({"deviceId", "text"})", buildSetDeviceLabel},
      {"SetDeviceGroup", R"({"deviceId", "group"})", buildSetDeviceGroup},
      {"SetDeviceFeed", R"({"deviceId", "feed": "top"|"bottom"})", buildSetDeviceFeed},
      {"SetRailFeed", R"({"railId", "feed": "top"|"bottom"})", buildSetRailFeed},
      {"SetPhaseOrder", R"({"deviceId", "order": ["L1"|"L2"|"L3" ×3] | null})", buildSetPhaseOrder},
      {"SetStickers",
       R"({"deviceIds": [ids], "sticker": {"tag"?, "text"?, "bottom"?, "color"?, "color2"?, "bottomColor"?, "background"?, "icons"?} | null})",
       buildSetStickers},
      {"SetStickersAndGroups", R"({"changes": [{"deviceId", "sticker"?: {…} | null, "group"?}], "label"?})",
       buildSetStickersAndGroups},
      {"RenameProject", R"({"name"})", buildRenameProject},
      {"SetSpecPrice", R"({"key", "price": number | null})", buildSetSpecPrice},
      {"SetEnergyPrices", R"({"prices": {"gridPerKwh"?, "fuelPerL"?, "exportPerKwh"?, "netMetering"?}})",
       buildSetEnergyPrices},
      {"SaveVariant", R"({"name", "savedAt": ISO 8601 date-time})", buildSaveVariant},
      {"RemoveVariant", R"({"variantId"})", buildRemoveVariant},
      {"OpenVariant", R"({"variantId"})", buildOpenVariant},
      {"SaveScenario", R"({"name", "events": [{"atS", "type", "target", …}]})", buildSaveScenario},
      {"RemoveScenario", R"({"scenarioId"})", buildRemoveScenario},
      {"Paste", R"({"entry", "target"?: {"id", "kind"}, "planAt"?: {"x", "y", "floorId"?}})", buildPaste},
      {"RemoveSelection", R"({"items": [{"id", "kind"}]})", buildRemoveSelection},
      {"AddFloor", R"({"name"?})", buildAddFloor},
      {"RenameFloor", R"({"floorId", "name"})", buildRenameFloor},
      {"RemoveFloor", R"({"floorId"})", buildRemoveFloor},
      {"AddRoom", R"({"a": {"x", "y"}, "b": {"x", "y"}, "name"?, "floorId"?})", buildAddRoom},
      {"UpdateRoom",
       R"({"roomId", "patch": {"name"?, "kind"?: "living"|"bedroom"|"kitchen"|"bathroom"|"corridor"|"other", "polygon"?: [{"x", "y"}], "move"?: {"x", "y"}}})",
       buildUpdateRoom},
      {"RemoveRoom", R"({"roomId"})", buildRemoveRoom},
      {"AddPoint", R"({"lineId", "kind": "outlet"|"light"|"switch", "position": {"x", "y"}, "floorId"?, "heightCm"?})",
       buildAddPoint},
      {"UpdatePoint",
       R"({"fixtureId", "patch": {"lineId"?, "kind"?, "controls"?: [ids], "heightCm"? | null, "state"?: "on"|"off", "phases"?: 3 | null, "ratedA"?, "floor"?, "position"?: {"x", "y"}}})",
       buildUpdatePoint},
      {"RemovePoint", R"({"fixtureId"})", buildRemovePoint},
      {"AddOpening", R"({"roomId", "kind": "door"|"window", "at": {"x", "y"}, "widthCm"? = 80 door, 120 window})",
       buildAddOpening},
      {"UpdateOpening", R"({"openingId", "patch": {"at"?: {"x", "y"}, "widthCm"?} | null})", buildUpdateOpening},
      {"PlaceBoardOnPlan", R"({"panelId", "position": {"x", "y"} | null, "floorId"?})", buildPlaceBoardOnPlan},
      {"SetLineLengths", R"({"lengths": {lineId: metres}})", buildSetLineLengths},
      {"SetStartStates",
       R"({"states": {"devices"?: {id: state}, "appliances"?: {id: "on"|"off"}, "switches"?: {id: "on"|"off"}}})",
       buildSetStartStates},
  };
  return table;
}

ItemLookup catalogLookup(std::shared_ptr<const Catalog> catalog, std::vector<CatalogEntry> own) {
  // The lookup shares ownership of the catalog and holds its own copy of the extra entries. A slug
  // found by neither gives none, and a found entry is returned as a copy.
  return [catalog = std::move(catalog), own = std::move(own)](std::string_view slug) -> std::optional<CatalogEntry> {
    if (const CatalogEntry* e = findEntry(*catalog, own, slug)) return *e;
    return std::nullopt;
  };
}

ItemLookup builtinCatalogLookup() {
  // The built-in catalog lives for the whole program: a non-owning pointer to it is enough.
  return catalogLookup(std::shared_ptr<const Catalog>(&builtinCatalog(), [](const Catalog*) {}));
}

SpecLookup catalogSpecLookup(std::shared_ptr<const Catalog> catalog) {
  return [catalog = std::move(catalog)](std::string_view kind, const Json& spec) {
    return slugWithSpec(*catalog, kind, spec);
  };
}

SpecLookup builtinSpecLookup() {
  // As for builtinCatalogLookup, a non-owning pointer with a no-op deleter is used.
  return catalogSpecLookup(std::shared_ptr<const Catalog>(&builtinCatalog(), [](const Catalog*) {}));
}

const CommandInfo* findCommand(std::string_view name) {
  // The search is linear over the table and matches exact names only, so case matters.
  for (const auto& c : commandTable()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

BuiltCommand buildCommand(std::string_view name, const Json& args, const Document& current,
                          const CommandContext& context) {
  const CommandInfo* info = findCommand(name);
  // An unknown name is refused with its name. No builder runs and no arguments are read.
  if (!info) return refused(refuse(context.texts.t("commands.unknownCommand", {{"command", name}})));
  // The builder receives the current document, so builders such as PlaceDevice or PlaceComb can
  // choose a place before the command is built.
  return info->build(args, current, context);
}

}  // namespace tarvel::editing
