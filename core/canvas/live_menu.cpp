/*
 * Builds the right-click menu of an element in Live. liveContextMenu sets the title, then hands
 * the target to one entry builder per kind: device, source, appliance, line or fixture; a wire
 * gets only a probe entry. Each builder first looks the element up in the document and adds
 * nothing when it is absent. It then prefers the engine snapshot's live state over the stored one.
 * "dispatch" entries carry a {type, target, value?} command from liveMenuCommand and "liveClick"
 * entries carry {kind, id}. A submenu is an entry with an empty view whose children hold the
 * choices.
 */
#include "canvas/live_menu.h"

#include <algorithm>
#include <cmath>

#include "document/document_queries.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

using editing::MenuItem;

// Leakage currents offered in an appliance's leakage submenu, in mA; each becomes one
// checked-or-not child sending fault.leakage with that value.
constexpr double kLeakSteps[] = {10, 30, 100, 300};

MenuItem liveMenuEntry(std::string label, std::string view, Json args) {
  MenuItem m;
  m.label = std::move(label);
  m.view = std::move(view);
  m.args = std::move(args);
  return m;
}

// A null value leaves "value" out, so commands such as rcd.test or fault.short carry only type and
// target. A false or 0 value is not null and is kept, as the grid and repair entries need.
Json liveMenuCommand(const std::string& type, const std::string& target, Json value = Json()) {
  Json c{{"type", type}, {"target", target}};
  if (!value.is_null()) c["value"] = std::move(value);
  return c;
}

// Label and view flip together: a probed target gets the removal entry, any other the add entry,
// both with the selection's {id, kind} as args.
MenuItem liveProbeEntry(const editing::SelectionItem& t, bool probed, const editing::CommandContext& ctx) {
  return liveMenuEntry(ctx.texts.t(probed ? "menu.probeRemove" : "menu.probe"), probed ? "probeRemove" : "probe",
                       Json{{"id", t.id}, {"kind", t.kind}});
}

// A number as the menu prints it: whole numbers without decimals.
std::string liveMenuNumber(double v) { return formatNumber(std::floor(v * 10 + 0.5) / 10); }

void liveDeviceEntries(const Document& d, const engine::Snapshot& s, const editing::SelectionItem& t,
                       const editing::CommandContext& ctx, std::vector<MenuItem>& items) {
  const auto location = findDevice(d, t.id);
  if (!location) return;
  const Device* device = location->device;
  const std::string& kind = device->spec.kind;
  // Kinds without a lever get no switching or test entries here; liveContextMenu still adds their
  // probe entry.
  if (kind == "socket" || kind == "indicator" || kind == "blank" || kind == "terminal_block") return;
  const engine::DeviceSnapshot* live = engine::findEntry(s.devices, device->id);
  // The snapshot's state wins; without a snapshot entry for this id the document's stored state is
  // used.
  const std::string state = live ? live->state : device->state;
  const Json click{{"kind", "device"}, {"id", device->id}};
  // A changeover always gets its single click entry, whatever its state.
  if (kind == "changeover") {
    items.push_back(liveMenuEntry(ctx.texts.t("menu.changeover"), "liveClick", click));
  } else if (state == "tripped" && kind != "spd") {
    // "Reset and switch on" does both: a click alone would only bring the lever to off.
    items.push_back(liveMenuEntry(ctx.texts.t("menu.resetAndOn"), "dispatch",
                                  liveMenuCommand("device.set", device->id, "on")));
  } else {
    // Only a tripped spd reaches the "tripped" choice here, because every other tripped kind was
    // handled above. It keeps the reset label but sends a plain click.
    const char* key = state == "on" ? "menu.switchOff" : state == "tripped" ? "menu.resetAndOn" : "menu.switchOn";
    items.push_back(liveMenuEntry(ctx.texts.t(key), "liveClick", click));
  }
  // The test entry is added after the switching entry, so an RCD or RCBO shows both.
  if (kind == "rcd" || kind == "rcbo") {
    items.push_back(liveMenuEntry(ctx.texts.t("menu.rcdTest"), "dispatch", liveMenuCommand("rcd.test", device->id)));
  }
}

void liveSourceEntries(const Document& d, const engine::Snapshot& s, const editing::SelectionItem& t,
                       const editing::CommandContext& ctx, std::vector<MenuItem>& items) {
  const auto source = std::find_if(d.sources.begin(), d.sources.end(), [&](const Source& x) { return x.id == t.id; });
  if (source == d.sources.end()) return;
  const Json* live = engine::findEntry(s.sources, source->id);
  // The live source entry is untyped JSON. This returns its string field, or an empty string when
  // there is no entry, it is not an object, the key is missing or the value is not a string.
  auto text = [&](const char* key) {
    return live && live->is_object() && live->contains(key) && (*live)[key].is_string() ? (*live)[key].get<std::string>()
                                                                                       : std::string();
  };
  if (source->type == "grid") {
    // The grid counts as available unless the snapshot says "available": false explicitly; a
    // missing or non-boolean flag reads as available. The command sends the opposite, so an
    // available grid offers gridOff with value false.
    const bool available = !(live && live->is_object() && live->contains("available") &&
                             (*live)["available"].is_boolean() && !(*live)["available"].get<bool>());
    items.push_back(liveMenuEntry(ctx.texts.t(available ? "menu.gridOff" : "menu.gridOn"), "dispatch",
                                  liveMenuCommand("source.availability", source->id, !available)));
  } else if (source->type == "generator") {
    const std::string mode = text("mode");
    // Running or starting offers stop; any other mode, including an empty one from a missing
    // snapshot, offers start.
    const bool going = mode == "running" || mode == "starting";
    items.push_back(liveMenuEntry(ctx.texts.t(going ? "menu.generatorStop" : "menu.generatorStart"), "dispatch",
                                  liveMenuCommand(going ? "generator.stop" : "generator.start", source->id)));
  } else {
    const std::string mode = text("mode");
    // Other source types get an entry only while their protection has cut out (overload or
    // bms_off); otherwise they add nothing.
    if (mode == "overload" || mode == "bms_off") {
      items.push_back(liveMenuEntry(ctx.texts.t("menu.resetProtection"), "dispatch",
                                    liveMenuCommand("device.reset", source->id)));
    }
  }
}

void liveApplianceEntries(const Document& d, const engine::Snapshot& s, const editing::SelectionItem& t, bool probed,
                          const editing::CommandContext& ctx, std::vector<MenuItem>& items) {
  const auto appliance =
      std::find_if(d.appliances.begin(), d.appliances.end(), [&](const Appliance& a) { return a.id == t.id; });
  if (appliance == d.appliances.end()) return;
  const engine::ApplianceSnapshot* live = engine::findEntry(s.appliances, appliance->id);
  // Without a snapshot entry the appliance counts as on only when its stored state is exactly
  // "on".
  const bool on = live ? live->on : appliance->state == "on";
  items.push_back(liveMenuEntry(ctx.texts.t(on ? "menu.applianceOff" : "menu.applianceOn"), "liveClick",
                                Json{{"kind", "appliance"}, {"id", appliance->id}}));
  items.push_back(liveProbeEntry(t, probed, ctx));
  // Leakage is 0 when there is no snapshot entry or it holds no leakage value.
  const double leak = live && live->leakageMa ? *live->leakageMa : 0;
  // A leaking appliance shows its value in the submenu header, e.g. 30 mA gives menu.leakageValue
  // with v = "30"; otherwise the plain header is used.
  MenuItem leakage = liveMenuEntry(leak > 0 ? ctx.texts.t("menu.leakageValue", {{"v", liveMenuNumber(leak)}})
                                            : ctx.texts.t("menu.leakage"),
                                   "", Json());
  for (double ma : kLeakSteps) {
    MenuItem step = liveMenuEntry(ctx.texts.t("menu.leakageMa", {{"v", liveMenuNumber(ma)}}), "dispatch",
                                  liveMenuCommand("fault.leakage", appliance->id, ma));
    // A step is checked only when the live leakage matches it; a value between steps, e.g. 45,
    // checks none.
    step.checked = std::abs(leak - ma) < 1e-9;
    leakage.children.push_back(std::move(step));
  }
  MenuItem repair = liveMenuEntry(ctx.texts.t("menu.repair"), "dispatch", liveMenuCommand("fault.leakage", appliance->id, 0));
  // Repair sends leakage 0 and is greyed out while nothing leaks.
  repair.disabled = leak <= 0;
  leakage.children.push_back(std::move(repair));
  items.push_back(std::move(leakage));
}

void liveLineEntries(const Document& d, const engine::Snapshot& s, const editing::SelectionItem& t, bool probed,
                     const editing::CommandContext& ctx, std::vector<MenuItem>& items) {
  // Line must exist in the document; the snapshot is looked up by the selection's id directly.
  if (std::none_of(d.lines.begin(), d.lines.end(), [&](const Line& l) { return l.id == t.id; })) return;
  const engine::LineSnapshot* live = engine::findEntry(s.lines, t.id);
  const bool shorted = live && live->shorted;
  const bool arc = live && live->arc;
  items.push_back(liveProbeEntry(t, probed, ctx));
  MenuItem fault = liveMenuEntry(ctx.texts.t("menu.fault"), "", Json());
  MenuItem s1 = liveMenuEntry(ctx.texts.t("menu.short"), "dispatch", liveMenuCommand("fault.short", t.id));
  s1.checked = shorted;
  MenuItem s2 = liveMenuEntry(ctx.texts.t("menu.arc"), "dispatch", liveMenuCommand("fault.arc", t.id));
  s2.checked = arc;
  MenuItem clear = liveMenuEntry(ctx.texts.t("menu.clearFault"), "dispatch", liveMenuCommand("fault.clear", t.id));
  // Clearing is enabled as soon as either fault is set; both fault entries stay enabled and just
  // show a check.
  clear.disabled = !shorted && !arc;
  fault.children = {std::move(s1), std::move(s2), std::move(clear)};
  items.push_back(std::move(fault));
}

void liveSwitchEntries(const Document& d, const engine::Snapshot& s, const editing::SelectionItem& t,
                       const editing::CommandContext& ctx, std::vector<MenuItem>& items) {
  const auto fixture = std::find_if(d.fixtures.begin(), d.fixtures.end(), [&](const Fixture& f) { return f.id == t.id; });
  // Only fixtures of kind "switch" get an entry; other fixtures add nothing.
  if (fixture == d.fixtures.end() || fixture->kind != "switch") return;
  const bool* live = engine::findEntry(s.switches, fixture->id);
  // A switch without a snapshot entry counts as on, so it offers lightOff.
  const bool on = live ? *live : true;
  items.push_back(liveMenuEntry(ctx.texts.t(on ? "menu.lightOff" : "menu.lightOn"), "liveClick",
                                Json{{"kind", "switch"}, {"id", fixture->id}}));
}

}  // namespace

// A kind not handled below yields a menu with its title and no items.
editing::Menu liveContextMenu(const Document& document, const engine::Snapshot& snapshot,
                              const editing::SelectionItem& target, bool probed, const editing::CommandContext& context) {
  editing::Menu menu;
  menu.title = editing::menuTitle(document, target, context);
  const std::string& kind = target.kind;
  if (kind == "device") {
    liveDeviceEntries(document, snapshot, target, context, menu.items);
    // Probe entry comes after the switching entries and depends only on the device existing, so
    // kinds skipped by liveDeviceEntries still get it.
    if (findDevice(document, target.id)) menu.items.push_back(liveProbeEntry(target, probed, context));
  } else if (kind == "source") {
    liveSourceEntries(document, snapshot, target, context, menu.items);
  } else if (kind == "appliance") {
    liveApplianceEntries(document, snapshot, target, probed, context, menu.items);
  } else if (kind == "line") {
    liveLineEntries(document, snapshot, target, probed, context, menu.items);
  } else if (kind == "wire") {
    if (std::any_of(document.wires.begin(), document.wires.end(), [&](const Wire& w) { return w.id == target.id; })) {
      menu.items.push_back(liveProbeEntry(target, probed, context));
    }
  } else if (kind == "fixture") {
    liveSwitchEntries(document, snapshot, target, context, menu.items);
  }
  return menu;
}

}  // namespace tarvel::canvas
