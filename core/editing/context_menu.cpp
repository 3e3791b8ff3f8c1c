// The edit-mode context menu (see context_menu.h).
#include "editing/context_menu.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "catalog/catalog_entry.h"
#include "document/document_queries.h"
#include "document/wire_conventions.h"

namespace tarvel::editing {
namespace {

MenuItem menuSeparator() {
  MenuItem s;
  s.separator = true;
  return s;
}

// An empty view, as used for the section and colour parents, gives an entry with no action that
// only holds children.
MenuItem viewEntry(std::string label, std::string icon, std::string view, std::string shortcut = {}) {
  MenuItem m;
  m.label = std::move(label);
  m.icon = std::move(icon);
  m.view = std::move(view);
  m.shortcut = std::move(shortcut);
  return m;
}

// An entry that runs a command, dry-run on the document: a refusal disables it with its reason.
MenuItem commandEntry(std::string label, std::string icon, std::string name, Json args, const Document& d,
                      const CommandContext& ctx) {
  MenuItem m;
  m.label = std::move(label);
  m.icon = std::move(icon);
  // Builds the command and validates it against `d` without applying it. A disabled entry still
  // carries its command and args.
  const CommandResult r = dryRun(name, args, d, ctx);
  if (!r.ok) {
    m.disabled = true;
    m.tooltip = r.reason;
  }
  m.command = std::move(name);
  m.args = std::move(args);
  return m;
}

// "V" gives "⌘V" on Apple and "Ctrl+V" elsewhere.
std::string menuShortcut(const MenuOptions& o, std::string_view key) {
  return (o.apple ? "⌘" : "Ctrl+") + std::string(key);
}

// Separators only between groups: none first, last or twice in a row.
std::vector<MenuItem> tidyMenu(std::vector<MenuItem> items) {
  // Example: [sep, A, sep, sep, B, sep] becomes [A, sep, B]. Separators are dropped at the start,
  // after another separator, and at the end.
  std::vector<MenuItem> out;
  for (auto& item : items) {
    if (item.separator && (out.empty() || out.back().separator)) continue;
    out.push_back(std::move(item));
  }
  if (!out.empty() && out.back().separator) out.pop_back();
  return out;
}

std::string sectionText(double cs) {
  char buffer[32];
  // %g drops trailing zeros: 2.5 prints as "2.5" and 10 as "10".
  std::snprintf(buffer, sizeof buffer, "%g", cs);
  return buffer;
}

// Linear search by id; null when no wire has that id.
const Wire* menuWire(const Document& d, std::string_view id) {
  for (const auto& w : d.wires) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

// The cross-section and colour submenus for the given wires.
void wireSubmenus(const Document& d, const std::vector<const Wire*>& wires, const CommandContext& ctx,
                  std::vector<MenuItem>& items) {
  if (wires.empty()) return;
  Json ids = Json::array();
  for (const Wire* w : wires) ids.push_back(w->id);
  MenuItem sections = viewEntry(ctx.texts.t("menu.crossSection"), "cable", "");
  for (const double cs : kStandardCrossSections) {
    MenuItem m = commandEntry(ctx.texts.t("menu.section", {{"cs", sectionText(cs)}}), "", "UpdateWires",
                              Json{{"wireIds", ids}, {"patch", {{"crossSectionMm2", cs}}}}, d, ctx);
    // Checked only when every given wire already has this section; a mixed selection leaves every
    // entry unchecked (false).
    m.checked = std::all_of(wires.begin(), wires.end(), [&](const Wire* w) { return w->crossSectionMm2 == cs; });
    sections.children.push_back(std::move(m));
  }
  items.push_back(std::move(sections));
  MenuItem colours = viewEntry(ctx.texts.t("menu.colour"), "palette", "");
  for (const auto& colour : wireColourChoices(d)) {
    const std::string key = wireColourMessageKey(colour);
    // A colour with no message key is shown by its raw value.
    MenuItem m = commandEntry(key.empty() ? colour : ctx.texts.t(key).text, "", "UpdateWires",
                              Json{{"wireIds", ids}, {"patch", {{"color", colour}}}}, d, ctx);
    m.swatch = wireSwatch(colour);
    m.checked = std::all_of(wires.begin(), wires.end(), [&](const Wire* w) { return w->color == colour; });
    colours.children.push_back(std::move(m));
  }
  // The last entry opens the colour picker view instead of running a command.
  colours.children.push_back(viewEntry(ctx.texts.t("editor.wireColors.pick"), "plus", "pickColour"));
  items.push_back(std::move(colours));
}

bool railHasDevices(const Document& d, std::string_view id) {
  const Rail* r = findRail(d, id);
  return r && !r->devices.empty();
}

// Whether the held entry can be pasted on this target.
std::optional<std::string> pasteLabelFor(const Document& d, const SelectionItem& t, const MenuOptions& o) {
  // A device pastes onto a rail or a device. An appliance pastes onto a socket device or any
  // fixture but a switch. A fixture pastes only when planAt is set.
  if (!o.clipboardKind) return std::nullopt;
  const std::string& k = *o.clipboardKind;
  if (k == "device" && (t.kind == "rail" || t.kind == "device")) return "menu.paste";
  if (k == "appliance") {
    if (t.kind == "device" && isSocketDevice(d, t.id)) return "menu.pasteApplianceHere";
    if (t.kind == "fixture") {
      for (const auto& f : d.fixtures) {
        if (f.id == t.id && f.kind != "switch") return "menu.pasteApplianceHere";
      }
    }
  }
  if (k == "fixture" && o.planAt) return "menu.pasteHere";
  return std::nullopt;
}

Json removalArgs(const std::vector<SelectionItem>& items) {
  Json list = Json::array();
  // One {id, kind} per item, under "items", as RemoveSelection takes them.
  for (const auto& i : items) list.push_back({{"id", i.id}, {"kind", i.kind}});
  return Json{{"items", std::move(list)}};
}

void viewToggles(const CommandContext& ctx, std::vector<MenuItem>& items) {
  items.push_back(viewEntry(ctx.texts.t("menu.fit"), "fit", "fit", "⇧1"));
  items.push_back(menuSeparator());
  items.push_back(viewEntry(ctx.texts.t("menu.toggleLeft"), "panel-left", "toggleLeft", "["));
  items.push_back(viewEntry(ctx.texts.t("menu.toggleRight"), "panel-right", "toggleRight", "]"));
}

Menu emptySpaceMenu(const Document& d, const MenuOptions& o, const CommandContext& ctx) {
  Menu menu;
  std::vector<MenuItem>& items = menu.items;
  // Editing needs both an unlocked board and edit mode; the view toggles below are added either
  // way.
  const bool editable = !o.locked && o.mode == "edit";
  if (editable && !o.planView) {
    items.push_back(commandEntry(ctx.texts.t("menu.addRail"), "rail", "AddRail", Json::object(), d, ctx));
    items.push_back(commandEntry(ctx.texts.t("menu.addPanel"), "panel", "AddPanel", Json{{"kind", "sub"}}, d, ctx));
    items.push_back(commandEntry(ctx.texts.t("menu.addLine"), "line", "AddLine", Json::object(), d, ctx));
    items.push_back(menuSeparator());
  }
  // A held fixture can only be pasted when there is a plan point to paste it at.
  if (editable && o.clipboardKind && (*o.clipboardKind != "fixture" || o.planAt)) {
    items.push_back(viewEntry(ctx.texts.t("menu.paste"), "paste", "paste", menuShortcut(o, "V")));
  }
  if (editable) {
    // The undo entry is named after the step when a label is known. Without one it keeps the plain
    // text and is disabled; redo works the same way.
    MenuItem undo = viewEntry(o.undoLabel ? ctx.texts.t("menu.undoWhat", {{"what", *o.undoLabel}}).text
                                          : ctx.texts.t("menu.undo").text,
                              "undo", "undo", menuShortcut(o, "Z"));
    undo.disabled = !o.undoLabel;
    MenuItem redo = viewEntry(o.redoLabel ? ctx.texts.t("menu.redoWhat", {{"what", *o.redoLabel}}).text
                                          : ctx.texts.t("menu.redo").text,
                              "redo", "redo", o.apple ? "⇧⌘Z" : "Ctrl+Shift+Z");
    redo.disabled = !o.redoLabel;
    items.push_back(std::move(undo));
    items.push_back(std::move(redo));
    items.push_back(menuSeparator());
  }
  viewToggles(ctx, items);
  menu.items = tidyMenu(std::move(items));
  return menu;
}

Menu selectionMenu(const Document& d, const MenuOptions& o, const CommandContext& ctx) {
  Menu menu;
  menu.title = ctx.texts.t("menu.title.selected", {{"n", o.selection.size()}});
  std::vector<MenuItem>& items = menu.items;
  items.push_back(viewEntry(ctx.texts.t("menu.properties"), "info", "properties"));
  if (!o.locked && o.mode == "edit") {
    items.push_back(menuSeparator());
    std::vector<const Wire*> wires;
    bool blockable = false;
    // Selected wire ids that are not in the document are skipped. Any device or rail in the
    // selection offers "save block".
    for (const auto& s : o.selection) {
      if (s.kind == "wire") {
        if (const Wire* w = menuWire(d, s.id)) wires.push_back(w);
      }
      blockable = blockable || s.kind == "device" || s.kind == "rail";
    }
    wireSubmenus(d, wires, ctx, items);
    if (blockable) items.push_back(viewEntry(ctx.texts.t("menu.saveBlock"), "block", "saveBlock"));
    items.push_back(menuSeparator());
    // One RemoveSelection over the whole selection, dry-run first, so a refusal of any part
    // disables the entry.
    MenuItem remove = commandEntry(ctx.texts.t("menu.deleteCount", {{"n", o.selection.size()}}), "trash",
                                   "RemoveSelection", removalArgs(o.selection), d, ctx);
    remove.danger = true;
    remove.shortcut = "Del";
    items.push_back(std::move(remove));
  }
  menu.items = tidyMenu(std::move(items));
  return menu;
}

Menu elementMenu(const Document& d, const SelectionItem& t, const MenuOptions& o, const CommandContext& ctx) {
  Menu menu;
  menu.title = menuTitle(d, t, ctx);
  // Outside edit mode the menu has only its title and no items.
  if (o.mode != "edit") return menu;
  const bool editable = !o.locked;
  std::vector<MenuItem>& items = menu.items;
  items.push_back(viewEntry(ctx.texts.t("menu.properties"), "info", "properties"));
  items.push_back(menuSeparator());
  // Copy is offered even on a locked board; duplicate changes the document, so it needs the board
  // to be editable.
  if (isCopyableKind(t.kind)) {
    items.push_back(viewEntry(ctx.texts.t("menu.copy"), "copy", "copy", menuShortcut(o, "C")));
    if (editable) items.push_back(viewEntry(ctx.texts.t("menu.duplicate"), "duplicate", "duplicate", menuShortcut(o, "D")));
  }
  if (editable) {
    if (const auto paste = pasteLabelFor(d, t, o)) {
      items.push_back(viewEntry(ctx.texts.t(*paste), "paste", "paste", menuShortcut(o, "V")));
    }
  }
  items.push_back(menuSeparator());
  if (editable) {
    if (t.kind == "wire") {
      if (const Wire* w = menuWire(d, t.id)) {
        wireSubmenus(d, {w}, ctx, items);
        // Offered only when the wire has bends. RouteWire with an empty waypoint array removes
        // them.
        if (w->waypoints && !w->waypoints->empty()) {
          items.push_back(commandEntry(ctx.texts.t("menu.removeBends"), "spline", "RouteWire",
                                       Json{{"wireId", t.id}, {"waypoints", Json::array()}}, d, ctx));
        }
      }
    }
    if (t.kind == "panel") {
      items.push_back(commandEntry(ctx.texts.t("menu.addRailToPanel"), "rail", "AddRail",
                                   Json{{"modules", 18}, {"panelId", t.id}}, d, ctx));
    }
    if (t.kind == "rail" && railHasDevices(d, t.id)) {
      // railHasDevices has already found this rail, so findRail returns it here.
      MenuItem clear = commandEntry(ctx.texts.t("menu.clearRail", {{"n", findRail(d, t.id)->devices.size()}}), "eraser",
                                    "ClearRail", Json{{"railId", t.id}}, d, ctx);
      clear.danger = true;
      items.push_back(std::move(clear));
    }
    if (t.kind == "device" || (t.kind == "rail" && railHasDevices(d, t.id))) {
      items.push_back(viewEntry(ctx.texts.t("menu.saveBlock"), "block", "saveBlock"));
    }
    if (t.kind == "line") {
      for (const auto& l : d.lines) {
        if (l.id == t.id && l.position) {
          items.push_back(commandEntry(ctx.texts.t("menu.resetPosition"), "reset", "ResetLinePosition",
                                       Json{{"lineId", t.id}}, d, ctx));
        }
      }
    }
    if (t.kind == "source") {
      for (const auto& s : d.sources) {
        if (s.id == t.id && s.position) {
          items.push_back(commandEntry(ctx.texts.t("menu.resetPosition"), "reset", "ResetSourcePosition",
                                       Json{{"sourceId", t.id}}, d, ctx));
        }
      }
    }
    items.push_back(menuSeparator());
    // Delete appears only when removalCommand gives something for this target.
    if (removalCommand(ctx.texts, t)) {
      MenuItem remove = commandEntry(ctx.texts.t("menu.delete"), "trash", "RemoveSelection", removalArgs({t}), d, ctx);
      remove.danger = true;
      remove.shortcut = "Del";
      items.push_back(std::move(remove));
    }
  }
  menu.items = tidyMenu(std::move(items));
  return menu;
}

Json menuItemJson(const MenuItem& m) {
  // A separator is written as the flag alone, with no label or icon.
  if (m.separator) return Json{{"separator", true}};
  Json j = {{"label", m.label}, {"icon", m.icon}};
  if (!m.shortcut.empty()) j["shortcut"] = m.shortcut;
  if (m.disabled) j["disabled"] = true;
  if (m.danger) j["danger"] = true;
  if (m.checked) j["checked"] = *m.checked;
  if (m.swatch) j["swatch"] = *m.swatch;
  if (!m.tooltip.empty()) j["tooltip"] = m.tooltip;
  if (!m.children.empty()) {
    Json children = Json::array();
    for (const auto& c : m.children) children.push_back(menuItemJson(c));
    j["children"] = std::move(children);
  }
  // A command action takes precedence over a view. A view's args are written only when they are
  // not null.
  if (!m.command.empty()) j["action"] = {{"command", m.command}, {"args", m.args}};
  else if (!m.view.empty()) {
    j["action"] = {{"view", m.view}};
    if (!m.args.is_null()) j["action"]["args"] = m.args;
  }
  return j;
}

}  // namespace

CommandResult dryRun(std::string_view name, const Json& args, const Document& d, const CommandContext& ctx) {
  const BuiltCommand built = buildCommand(name, args, d, ctx);
  // A name or arguments that fail to build give the build's refusal; otherwise the built command
  // is validated against `d`.
  return built.ok() ? built.command->validate(d) : built.error;
}

std::string menuTitle(const Document& d, const SelectionItem& t, const CommandContext& ctx) {
  const auto& texts = ctx.texts;
  auto catalogName = [&](const std::string& ref) -> std::optional<std::string> {
    // With no findItem, or an unknown ref, the caller falls back to the element's id.
    const auto entry = ctx.findItem ? ctx.findItem(ref) : std::nullopt;
    if (!entry) return std::nullopt;
    return displayName(*entry, texts.language());
  };
  if (t.kind == "device") {
    const auto at = findDevice(d, t.id);
    if (!at) return t.id;
    const auto name = catalogName(at->device->catalogRef);
    if (!name) return t.id;
    // A device label is appended in guillemets, as in "Name «Kitchen»".
    return at->device->label ? *name + " «" + *at->device->label + "»" : *name;
  }
  if (t.kind == "appliance") {
    for (const auto& a : d.appliances) {
      if (a.id != t.id) continue;
      // Order: a non-empty own name, then the catalog name, then the id. An appliance that is not
      // found gets the generic title.
      if (a.name && !a.name->empty()) return *a.name;
      if (const auto name = catalogName(a.catalogRef)) return *name;
      return a.id;
    }
    return texts.t("menu.title.appliance");
  }
  if (t.kind == "wire") {
    const Wire* w = menuWire(d, t.id);
    // A wire that is not found shows section 0.
    return texts.t("menu.title.wireSection", {{"cs", sectionText(w ? w->crossSectionMm2 : 0)}});
  }
  if (t.kind == "line") {
    for (const auto& l : d.lines) {
      if (l.id == t.id) return l.name;
    }
    return t.id;
  }
  if (t.kind == "source") {
    for (const auto& s : d.sources) {
      if (s.id != t.id) continue;
      if (s.type == "grid") {
        const std::string grid = texts.t("panel.scene.grid");
        // Example: "grid" gives the grid text alone; "grid2" gives the grid text and "2"; "grid-b"
        // and "main" give the grid text followed by the whole id.
        if (s.id == "grid") return grid;
        const std::string rest = s.id.substr(0, 4) == "grid" ? s.id.substr(4) : std::string();
        const bool digits = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
        return grid + " " + (digits ? rest : s.id);
      }
      // A source of any other type continues the loop and ends with the generic source title.
      if (s.type == "generator") return texts.t("menu.title.generator");
      if (s.type == "battery") return texts.t("menu.title.battery");
    }
    return texts.t("menu.title.source");
  }
  if (t.kind == "rail") return texts.t("menu.title.rail");
  if (t.kind == "busbar") return texts.t("menu.title.busbar");
  if (t.kind == "panel") {
    for (const auto& p : panelsOf(d)) {
      if (p.id == t.id) return p.name;
    }
    return t.id;
  }
  if (t.kind == "fixture") {
    for (const auto& f : d.fixtures) {
      if (f.id != t.id) continue;
      if (f.kind == "outlet") return texts.t("menu.title.outlet");
      if (f.kind == "switch") return texts.t("menu.title.switch");
      if (f.kind == "light") return texts.t("menu.title.light");
    }
    return texts.t("menu.title.point");
  }
  if (t.kind == "room") {
    for (const auto& r : d.rooms) {
      if (r.id == t.id) return r.name.value_or(t.id);
    }
    return t.id;
  }
  if (t.kind == "opening") {
    for (const auto& r : d.rooms) {
      // Rooms without openings are skipped. An opening that is not a door, or one that is not
      // found, is titled as a window.
      for (const auto& op : r.openings.value_or(std::vector<Opening>{})) {
        if (op.id == t.id) return texts.t(op.kind == "door" ? "menu.title.door" : "menu.title.window");
      }
    }
    return texts.t("menu.title.window");
  }
  return t.id;
}

Menu contextMenu(const Document& d, const std::optional<SelectionItem>& target, const MenuOptions& o,
                 const CommandContext& ctx) {
  if (!target) return emptySpaceMenu(d, o, ctx);
  // The selection menu opens only for a target inside a selection of more than one, and only in
  // edit mode. Otherwise, including a click outside the selection, the target's own menu opens.
  const bool member = o.selection.size() > 1 &&
                      std::find(o.selection.begin(), o.selection.end(), *target) != o.selection.end();
  if (member && o.mode == "edit") return selectionMenu(d, o, ctx);
  return elementMenu(d, *target, o, ctx);
}

Json menuJson(const Menu& menu) {
  Json items = Json::array();
  for (const auto& m : menu.items) items.push_back(menuItemJson(m));
  Json j = {{"items", std::move(items)}};
  // The title is left out when it is empty, as in the empty-space menu.
  if (!menu.title.empty()) j["title"] = menu.title;
  return j;
}

}  // namespace tarvel::editing
