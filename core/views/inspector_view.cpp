// The inspector's view model (see inspector_view.h).
#include "views/inspector_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "document/wire_conventions.h"
#include "editing/clipboard.h"
#include "editing/comb_commands.h"
#include "editing/context_menu.h"
#include "editing/device_commands.h"
#include "editing/editable_parameters.h"
#include "outputs/label_cells.h"

namespace tarvel::views {
namespace {

using editing::CommandContext;
using editing::SelectionItem;

// Everything one model is built from.
struct InspectorInputs {
  // All four are references, so these inputs are valid only during the inspectorModel call that
  // builds them. Every row builder reads them, and none of them writes to them.
  const Document& doc;
  const CommandContext& ctx;
  const Catalog& catalog;
  const i18n::Messages& messages;
  // inspectorModel sets this from the "blank" member of the diagnostics argument. When it is
  // empty, the rail model offers no fill button.
  std::string blank = {};  // the blanking plate picked in the palette, if any

  // Forwards to the message catalogue, with named params filled in, such as {"n", 3} for a count.
  std::string t(std::string_view key, const Json& params = Json::object()) const { return messages.t(key, params); }
  std::string plural(std::string_view key, double n) const { return messages.t(key, n); }
};

// ---- rows ----

Json inspAction(const InspectorInputs& in, std::string_view command, Json args) {
  // Each offered command is dry-run against the current board and context, so the button carries
  // its verdict before anyone clicks it. The reason and key are added only when the command would
  // fail.
  const editing::CommandResult r = editing::dryRun(command, args, in.doc, in.ctx);
  Json a = {{"command", command}, {"args", std::move(args)}, {"ok", r.ok}};
  if (!r.ok) {
    a["reason"] = r.reason;
    a["key"] = r.key;
  }
  return a;
}

// An action whose argument at `bind` the user types (times `scale`: minutes typed, seconds stored):
// no verdict until there is a value.
Json inspBoundAction(std::string_view command, Json args, std::vector<std::string> bind, double scale = 1) {
  // bind is the path inside args where the typed value goes: {"patch", "name"} puts a typed name
  // at args.patch.name. scale is written only when it differs from 1, so the profile minute fields
  // use 60 and typing 20 stores 1200 seconds.
  Json a = {{"command", command}, {"args", std::move(args)}, {"bind", std::move(bind)}};
  if (scale != 1) a["scale"] = scale;
  return a;
}

Json inspText(std::string label, Json value) {
  return Json{{"type", "text"}, {"label", std::move(label)}, {"value", std::move(value)}};
}

// Notes are hints unless a caller passes another tone; the relay note passes "warning".
Json inspNote(std::string text, std::string_view tone = "hint") {
  return Json{{"type", "note"}, {"text", std::move(text)}, {"tone", tone}};
}

// "danger" is written only for destructive buttons, so it never appears as false.
Json inspButton(std::string id, std::string label, Json action, bool danger = false) {
  Json b = {{"type", "button"}, {"id", std::move(id)}, {"label", std::move(label)}, {"action", std::move(action)}};
  if (danger) b["danger"] = true;
  return b;
}

Json inspInput(std::string id, std::string label, std::string value, std::size_t maxLength, Json action) {
  return Json{{"type", "input"},  {"id", std::move(id)},         {"label", std::move(label)},
              {"value", std::move(value)}, {"maxLength", maxLength}, {"action", std::move(action)}};
}

// min, max and step go to the client as given; nothing here clamps the current value into that
// range.
Json inspNumber(std::string id, std::string label, Json value, double min, double max, double step, Json action) {
  return Json{{"type", "number"}, {"id", std::move(id)}, {"label", std::move(label)}, {"value", std::move(value)},
              {"min", min},       {"max", max},          {"step", step},              {"action", std::move(action)}};
}

Json inspChoice(std::string id, std::string label, Json value, Json options) {
  return Json{{"type", "choice"}, {"id", std::move(id)}, {"label", std::move(label)}, {"value", std::move(value)},
              {"options", std::move(options)}};
}

Json inspOption(Json value, std::string label, Json action) {
  return Json{{"value", std::move(value)}, {"label", std::move(label)}, {"action", std::move(action)}};
}

// The delete button: the same removal the context menu runs. A selection of one item removes it with
// that item's own command, so the verdict comes from that command alone: building the whole
// selection's removal would copy the board once more for nothing.
Json inspRemove(const InspectorInputs& in, const SelectionItem& item, std::string label) {
  // The args have the same shape the group model sends for a whole selection, only with one item,
  // so one command name covers both cases.
  Json args = {{"items", Json::array({Json{{"id", item.id}, {"kind", item.kind}}})}};
  // Kinds for which no single removal command exists fall back to a dry run of the full
  // RemoveSelection.
  const editing::CommandPtr removal = editing::removalCommand(in.ctx.texts, item);
  if (!removal) return inspButton("remove", std::move(label), inspAction(in, "RemoveSelection", std::move(args)), true);
  // Validation only judges the removal against the board; nothing is applied. The answer then
  // takes the same shape inspAction gives.
  const editing::CommandResult r = removal->validate(in.doc);
  Json action = {{"command", "RemoveSelection"}, {"args", std::move(args)}, {"ok", r.ok}};
  if (!r.ok) {
    action["reason"] = r.reason;
    action["key"] = r.key;
  }
  return inspButton("remove", std::move(label), std::move(action), true);
}

std::string inspNumberText(double v) { return formatNumber(v); }

// Always one decimal place: 5 becomes "5.0" and 12.345 becomes "12.3". Current and energy texts
// use this.
std::string inspOneDecimal(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

// Gives an empty string when the context has no finder or the slug is not in the catalogue.
// Callers treat empty as "use the id or the own name".
std::string inspCatalogName(const InspectorInputs& in, const std::string& slug) {
  const auto entry = in.ctx.findItem ? in.ctx.findItem(slug) : std::nullopt;
  return entry ? displayName(*entry, in.messages.locale()) : std::string();
}

// ---- the editable parameters ----

// A value as the field shows it: its option's label, else the number with its unit.
std::string inspFieldValueText(const editing::FieldDescriptor& f, const Json& value) {
  // Option labels come before the number, so a value that matches an option shows that option's
  // label rather than its raw number.
  for (const auto& o : f.options) {
    if (editing::sameFieldValue(o.value, value)) return o.label;
  }
  // A number gets its unit after a space: 16 with unit "A" reads "16 A".
  if (value.is_number()) return f.unit.empty() ? formatNumber(value.get<double>()) : formatNumber(value.get<double>()) + " " + f.unit;
  if (value.is_string()) return value.get<std::string>();
  // Anything else, such as null, a boolean or an object, is shown as its JSON text.
  return writeJson(value);
}

void inspPropertyFields(const InspectorInputs& in, std::string_view kind, const std::string& id, Json& rows) {
  // Both the field list and the element are needed. A kind without fields, or an element that is
  // gone, adds no rows and no reset button.
  const auto fields = editing::editableFields(in.doc, kind, id, in.ctx.texts);
  const auto element = editing::editableElement(in.doc, kind, id);
  if (!fields || !element || fields->empty()) return;
  for (const auto& f : *fields) {
    const Json value = editing::currentFieldValue(*element, f);
    // The catalogue's value for this field. It is empty when the element has no catalogue entry or
    // the entry does not set this field.
    const auto inCatalog = editing::catalogFieldValue(kind, *element, f, in.ctx.findItem);
    Json row = {{"type", "field"}, {"path", f.path}, {"label", f.label}, {"unit", f.unit},
                {"input", f.type},  {"value", value}};
    if (f.type == "choice") {
      Json options = Json::array();
      bool listed = false;
      for (const auto& o : f.options) {
        options.push_back({{"value", o.value}, {"label", o.label}});
        listed = listed || editing::sameFieldValue(o.value, value);
      }
      row["options"] = std::move(options);
      // A value the choices lack (a catalog product rated outside them) still shows as chosen.
      if (!listed && !value.is_null()) {
        row["customOption"] = in.t("app.props.customOption", {{"value", inspFieldValueText(f, value)}});
      }
    } else {
      // Only non-choice fields carry a range; choice fields carry their options instead.
      row["min"] = f.min;
      row["max"] = f.max;
      row["step"] = f.step;
    }
    if (!f.hint.empty()) row["hint"] = f.hint;
    // A field is marked custom only when the catalogue has a value and the current one differs. A
    // field the catalogue does not set is never custom.
    const bool custom = inCatalog && !editing::sameFieldValue(*inCatalog, value);
    row["custom"] = custom;
    if (custom) {
      row["customLabel"] = in.t("app.props.custom");
      row["inCatalog"] = in.t("app.props.inCatalog", {{"value", inspFieldValueText(f, *inCatalog)}});
      row["catalogValue"] = *inCatalog;
    }
    // The patch starts empty and the typed value lands under the field's path. One SetProperties
    // therefore changes one field at a time.
    row["action"] = inspBoundAction("SetProperties", Json{{"kind", kind}, {"id", id}, {"patch", Json::object()}},
                                    {"patch", f.path});
    rows.push_back(std::move(row));
  }
  // The reset patch holds the fields that differ from the catalogue, and the button label counts
  // its keys. The button appears only when at least one field differs.
  const Json reset = editing::catalogResetPatch(kind, *element, *fields, in.ctx.findItem);
  if (!reset.empty()) {
    rows.push_back(inspButton(
        "resetProps", in.t("app.props.reset", {{"n", reset.size()}}),
        inspAction(in, "SetProperties", Json{{"kind", kind}, {"id", id}, {"patch", reset}, {"lookup", false}})));
  }
}

// ---- wires ----

void inspWireFields(const InspectorInputs& in, const std::vector<const Wire*>& wires, Json& rows) {
  // A group without wires gets no wire rows at all.
  if (wires.empty()) return;
  Json ids = Json::array();
  for (const Wire* w : wires) ids.push_back(w->id);
  // Selected wires count as mixed when any of them differs from the first one. Sections are
  // compared as exact doubles.
  const bool sameSection = std::all_of(wires.begin(), wires.end(),
                                       [&](const Wire* w) { return w->crossSectionMm2 == wires[0]->crossSectionMm2; });
  const bool sameColour = std::all_of(wires.begin(), wires.end(), [&](const Wire* w) { return w->color == wires[0]->color; });
  Json sections = Json::array();
  // Every standard section is offered. Each option patches all selected wires in one UpdateWires,
  // so a group changes together.
  for (const double cs : kStandardCrossSections) {
    sections.push_back(inspOption(cs, crossSectionChoiceText(cs),
                                  inspAction(in, "UpdateWires", Json{{"wireIds", ids}, {"patch", {{"crossSectionMm2", cs}}}})));
  }
  // A mixed group shows a null value, so no option appears chosen, and "mixed" text is shown
  // beside the choice.
  Json section = inspChoice("wireSection", in.t("app.inspector.wire.section"),
                            sameSection ? Json(wires[0]->crossSectionMm2) : Json(nullptr), std::move(sections));
  if (!sameSection) section["mixed"] = in.t("editor.wireColors.mixed");
  rows.push_back(std::move(section));
  Json colours = Json::array();
  // The colours come from the document's own choices. A colour with a message key gets that
  // translation; otherwise the colour string itself is the label.
  for (const auto& colour : wireColourChoices(in.doc)) {
    const std::string key = wireColourMessageKey(colour);
    Json o = inspOption(colour, key.empty() ? colour : in.t(key),
                        inspAction(in, "UpdateWires", Json{{"wireIds", ids}, {"patch", {{"color", colour}}}}));
    o["swatch"] = wireSwatch(colour);
    colours.push_back(std::move(o));
  }
  Json colour = inspChoice("wireColour", in.t("app.inspector.wire.colour"), sameColour ? Json(wires[0]->color) : Json(nullptr),
                           std::move(colours));
  if (!sameColour) colour["mixed"] = in.t("editor.wireColors.mixed");
  // A colour of the system picker goes in as typed (#rrggbb), checked by the command.
  colour["custom"] = inspBoundAction("UpdateWires", Json{{"wireIds", ids}, {"patch", {{"color", ""}}}}, {"patch", "color"});
  rows.push_back(std::move(colour));
}

// Looks the wire up by id across all wires and returns null when it no longer exists.
const Wire* inspWire(const Document& d, std::string_view id) {
  for (const auto& w : d.wires) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

Json inspWireModel(const InspectorInputs& in, const Wire& w) {
  Json rows = Json::array();
  rows.push_back(inspText(in.t("app.inspector.wire.from"), w.from));
  rows.push_back(inspText(in.t("app.inspector.wire.to"), w.to));
  inspWireFields(in, {&w}, rows);
  // A wire without waypoints counts as having no bends.
  const std::size_t bends = w.waypoints ? w.waypoints->size() : 0;
  rows.push_back(inspText(in.t("app.inspector.bends", {{"n", bends}}), bends));
  // Resetting the route sends an empty waypoint list. It is offered only when there is at least
  // one bend to clear.
  if (bends > 0) {
    rows.push_back(inspButton("resetRoute", in.t("app.inspector.resetRoute"),
                              inspAction(in, "RouteWire", Json{{"wireId", w.id}, {"waypoints", Json::array()}})));
  }
  rows.push_back(inspNote(in.t("app.inspector.wire.hint")));
  rows.push_back(inspRemove(in, {w.id, "wire"}, in.t("app.inspector.remove")));
  return Json{{"kind", "wire"}, {"title", in.t("app.inspector.wire.title", {{"id", w.id}})}, {"id", w.id}, {"rows", std::move(rows)}};
}

// ---- devices ----

std::vector<std::vector<std::string>> inspPhaseOrders() {
  // All six orders of the three phases. The first one is the order as marked, which the device
  // model treats as "no custom order".
  return {{"L1", "L2", "L3"}, {"L1", "L3", "L2"}, {"L2", "L1", "L3"},
          {"L2", "L3", "L1"}, {"L3", "L1", "L2"}, {"L3", "L2", "L1"}};
}

// Joins the parts with no separator at either end: {"L1","L2","L3"} with " " gives "L1 L2 L3", and
// an empty list gives "".
std::string inspJoined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(separator) : std::string()) + parts[i];
  return out;
}

// A device is on a comb when it owns any terminal of any comb busbar. Combs without a terminal
// list are skipped.
bool inspOnComb(const Document& d, std::string_view deviceId) {
  for (const auto& b : d.panel.busbars) {
    if (b.kind != "comb" || !b.terminals) continue;
    for (const auto& t : *b.terminals) {
      if (parseTerminalRef(t).ownerId == deviceId) return true;
    }
  }
  return false;
}

Json inspDeviceModel(const InspectorInputs& in, const DeviceLocation& at) {
  const Device& dev = *at.device;
  // The rail is the one at the index findDevice reported for this device.
  const Rail& rail = in.doc.panel.rails[at.railIndex];
  Json rows = Json::array();
  // Labels are capped at 40 characters and group marks at 8. Both bind the typed text into the
  // command's text argument.
  rows.push_back(inspInput("label", in.t("app.inspector.label"), dev.label.value_or(""), 40,
                           inspBoundAction("SetDeviceLabel", Json{{"deviceId", dev.id}, {"text", ""}}, {"text"})));
  rows.push_back(inspInput("group", in.t("app.inspector.groupMark"), dev.group.value_or(""), 8,
                           inspBoundAction("SetDeviceGroup", Json{{"deviceId", dev.id}, {"group", ""}}, {"group"})));
  // A device without a feed is taken as fed from the top, and the count of other devices below
  // compares on the same default.
  const std::string feed = dev.feed.value_or("top");
  if (mayBeFedFromEitherEdge(dev)) {
    Json options = Json::array();
    for (const char* side : {"top", "bottom"}) {
      // The first letter picks the key suffix: "top" reads the feedTop message and "bottom" reads
      // feedBottom.
      options.push_back(inspOption(side, in.t(std::string("app.inspector.feed") + (side[0] == 't' ? "Top" : "Bottom")),
                                   inspAction(in, "SetDeviceFeed", Json{{"deviceId", dev.id}, {"feed", side}})));
    }
    rows.push_back(inspChoice("feed", in.t("app.inspector.feed"), feed, std::move(options)));
    // Other devices of the rail that could take this side but have the other one.
    std::size_t others = 0;
    // Counts the other devices on this rail that could take either edge but are fed from the other
    // side and are not on a comb. Example: this device is fed from the top, two others from the
    // bottom, and one of those sits on a comb; the count is 1. The rail button then sends this
    // device's side.
    for (const auto& o : rail.devices) {
      if (o.id != dev.id && mayBeFedFromEitherEdge(o) && o.feed.value_or("top") != feed && !inspOnComb(in.doc, o.id)) ++others;
    }
    if (others > 0) {
      rows.push_back(inspButton("feedRail", in.t("app.inspector.feedRail", {{"n", others}}),
                                inspAction(in, "SetRailFeed", Json{{"railId", rail.id}, {"feed", feed}})));
    }
  }
  if (offersPhaseOrder(dev)) {
    // A stored order that is not exactly three entries long is shown as the order as marked.
    const std::vector<std::string> current =
        dev.phaseOrder && dev.phaseOrder->size() == 3 ? *dev.phaseOrder : std::vector<std::string>{"L1", "L2", "L3"};
    Json options = Json::array();
    bool first = true;
    for (const auto& order : inspPhaseOrders()) {
      std::string label = inspJoined(order, " ");
      if (first) label += " (" + in.t("app.inspector.phaseOrderAsMarked") + ")";
      options.push_back(inspOption(order, label,
                                   inspAction(in, "SetPhaseOrder", Json{{"deviceId", dev.id}, {"order", first ? Json() : Json(order)}})));
      first = false;
    }
    rows.push_back(inspChoice("phaseOrder", in.t("app.inspector.phaseOrder"), current, std::move(options)));
  }
  // Collects every comb product in the catalogue, so suggestComb can pick one to offer for this
  // device.
  std::vector<CatalogEntry> combs;
  for (const auto& e : in.catalog.entries()) {
    if (e.kind == "comb") combs.push_back(e);
  }
  if (const auto comb = editing::suggestComb(in.doc, combs, dev.id)) {
    // The offer counts the devices the comb would join; a comb whose teeth all land on this one
    // device joins nothing and is not offered.
    std::vector<std::string> joined;
    // Without a comb shape, no teeth are selected, the owner list stays empty and no button is
    // offered.
    if (const auto shape = editing::combShape(comb->comb)) {
      for (const auto& tooth : editing::selectCombTeeth(in.doc, rail, *shape, comb->position, comb->untilModule)) {
        for (const auto& ref : tooth.terminals) {
          const std::string owner = parseTerminalRef(ref).ownerId;
          // Collects distinct terminal owners. Teeth that land only on this device leave one
          // owner, which is too few to offer.
          if (std::find(joined.begin(), joined.end(), owner) == joined.end()) joined.push_back(owner);
        }
      }
    }
    // Example: teeth that reach this device and one neighbour give two owners, so the button
    // offers to join 2.
    if (joined.size() >= 2) {
      rows.push_back(inspButton("joinComb", in.t("app.inspector.joinComb", {{"n", joined.size()}}),
                                inspAction(in, "PlaceComb", Json{{"slug", comb->comb.slug},
                                                                  {"railId", comb->railId},
                                                                  {"position", comb->position},
                                                                  {"untilModule", comb->untilModule}})));
    }
  }
  inspPropertyFields(in, "device", dev.id, rows);
  const std::string& k = dev.spec.kind;
  // These relay and selector kinds get an extra connection note, shown in the warning tone.
  if (k == "voltage_relay" || k == "phase_relay" || k == "phase_selector") {
    rows.push_back(inspNote(in.t("app.inspector.connectionNote"), "warning"));
  }
  // Rail positions are stored from 0 but shown from 1, so a device at position 0 reads as 1. A
  // rail without a name shows its id.
  rows.push_back(inspText(in.t("app.inspector.railPosition"),
                          in.t("app.inspector.railPositionValue",
                               {{"rail", rail.name.value_or(rail.id)}, {"n", dev.position + 1}})));
  Json terminals = Json::array();
  // Each terminal is listed by its label, or by its key when it has no label.
  for (const auto& t : deviceTerminals(dev)) terminals.push_back(t.label.value_or(t.key));
  rows.push_back(Json{{"type", "list"}, {"label", in.t("app.inspector.terminals")}, {"items", std::move(terminals)}});
  rows.push_back(inspNote(in.t("app.inspector.polesHint")));
  rows.push_back(inspRemove(in, {dev.id, "device"}, in.t("app.inspector.remove")));
  // The title is the catalogue product's name, or the device id when the product is not found.
  std::string title = inspCatalogName(in, dev.catalogRef);
  if (title.empty()) title = dev.id;
  return Json{{"kind", "device"}, {"title", title}, {"id", dev.id}, {"rows", std::move(rows)}};
}

// ---- circuits, appliances ----

Json inspLineModel(const InspectorInputs& in, const Line& l) {
  Json rows = Json::array();
  // The circuit name is capped at 60 characters and typed into patch.name.
  rows.push_back(inspInput("name", in.t("app.inspector.line.name"), l.name, 60,
                           inspBoundAction("UpdateLine", Json{{"lineId", l.id}, {"patch", {{"name", ""}}}}, {"patch", "name"})));
  Json sections = Json::array();
  for (const double cs : kStandardCrossSections) {
    sections.push_back(inspOption(cs, crossSectionChoiceText(cs),
                                  inspAction(in, "UpdateLine", Json{{"lineId", l.id}, {"patch", {{"crossSectionMm2", cs}}}})));
  }
  rows.push_back(inspChoice("section", in.t("app.inspector.line.section"), l.cable.crossSectionMm2, std::move(sections)));
  Json cores = Json::array();
  // Only 2, 3 and 5 cores are offered. Each choice goes through SetLineCores rather than a plain
  // patch.
  for (const int n : {2, 3, 5}) {
    cores.push_back(inspOption(n, std::to_string(n), inspAction(in, "SetLineCores", Json{{"lineId", l.id}, {"cores", n}})));
  }
  rows.push_back(inspChoice("cores", in.t("app.inspector.line.cores"), l.cable.cores, std::move(cores)));
  Json feeds = Json::array();
  // The null option unsets the feed, so the circuit feeds no panel.
  feeds.push_back(inspOption(nullptr, in.t("app.inspector.notFeeder"),
                             inspAction(in, "SetLineFeeds", Json{{"lineId", l.id}, {"panelId", nullptr}})));
  for (const auto& p : panelsOf(in.doc)) {
    // The main panel is never offered as something a circuit feeds.
    if (p.kind == "main") continue;
    feeds.push_back(inspOption(p.id, p.name, inspAction(in, "SetLineFeeds", Json{{"lineId", l.id}, {"panelId", p.id}})));
  }
  rows.push_back(inspChoice("feeds", in.t("app.inspector.line.feeds"), l.feeds ? Json(*l.feeds) : Json(nullptr),
                            std::move(feeds)));
  // Length runs from 1 to 500 in steps of 1. The 0 in the patch is only a placeholder for the
  // bound value.
  rows.push_back(inspNumber("length", in.t("app.inspector.line.length"), l.cable.lengthM, 1, 500, 1,
                            inspBoundAction("UpdateLine", Json{{"lineId", l.id}, {"patch", {{"lengthM", 0}}}},
                                            {"patch", "lengthM"})));
  // Resetting the position is offered only when the circuit has a stored position.
  if (l.position) {
    rows.push_back(inspButton("resetPosition", in.t("app.inspector.resetPosition"),
                              inspAction(in, "ResetLinePosition", Json{{"lineId", l.id}})));
  }
  rows.push_back(inspRemove(in, {l.id, "line"}, in.t("app.inspector.remove")));
  return Json{{"kind", "line"}, {"title", l.name}, {"id", l.id}, {"rows", std::move(rows)}};
}

// The profile a mode choice writes: its defaults.
Json inspProfileDefaults(std::string_view type, double powerW) {
  // Cycle defaults to 20 minutes on and 40 off. Schedule defaults to one window from 18:00 to
  // 23:00. Ramp defaults to a peak of twice the rated power, rounded, for 10 minutes, so 1500 W
  // gives 3000 W. Any other type gives constant.
  if (type == "cycle") return {{"type", "cycle"}, {"onS", 20 * 60}, {"offS", 40 * 60}};
  if (type == "schedule") {
    return {{"type", "schedule"}, {"windows", Json::array({Json{{"fromS", 18 * 3600}, {"toS", 23 * 3600}}})}};
  }
  if (type == "ramp") return {{"type", "ramp"}, {"peakW", std::round(2 * powerW)}, {"peakS", 10 * 60}};
  return {{"type", "constant"}};
}

// "hh:mm" of a time of day in seconds; 24:00 is the end of the day.
std::string inspClockText(double seconds) {
  // Clamps to one day, then rounds to whole minutes. 86400 s gives 1440 min, shown as "24:00";
  // 3599 s rounds to "01:00"; a negative time shows "00:00".
  const long minutes = std::lround(std::clamp(seconds, 0.0, 86400.0) / 60);
  char text[8];
  std::snprintf(text, sizeof text, "%02ld:%02ld", minutes / 60, minutes % 60);
  return text;
}

// One row per schedule window: From and To as times of day every half hour (the window's own time
// too when it is between them), a remove button while there are several, then "+ window".
void inspScheduleRows(const InspectorInputs& in, const Appliance& a, Json& rows) {
  // The caller reaches this only when the profile type is "schedule", so the profile is set. A
  // profile without windows lists none and offers only "+ window".
  std::vector<TimeWindow> windows = a.profile->windows.value_or(std::vector<TimeWindow>{});
  // Every action writes the whole schedule: all windows, keeping powerW where a window has one. A
  // change to one bound therefore keeps the others.
  auto profileWith = [&](const std::vector<TimeWindow>& list) {
    Json w = Json::array();
    for (const TimeWindow& t : list) {
      Json one = {{"fromS", t.fromS}, {"toS", t.toS}};
      if (t.powerW) one["powerW"] = *t.powerW;
      w.push_back(std::move(one));
    }
    return Json{{"applianceId", a.id}, {"patch", {{"profile", {{"type", "schedule"}, {"windows", std::move(w)}}}}}};
  };
  for (std::size_t i = 0; i < windows.size(); ++i) {
    for (const bool from : {true, false}) {
      const double current = from ? windows[i].fromS : windows[i].toS;
      std::vector<double> times;
      // 49 times from 00:00 to 24:00 every 30 minutes.
      for (double s = 0; s <= 86400; s += 1800) times.push_back(s);
      // A time off that grid is inserted in order. 3900 s (01:05) goes between 3600 and 5400, so
      // the current value is always an option.
      if (std::find(times.begin(), times.end(), current) == times.end()) {
        times.insert(std::upper_bound(times.begin(), times.end(), current), current);
      }
      Json options = Json::array();
      for (const double s : times) {
        // Each option is its own copy of the windows with just this bound changed, dry-run on its
        // own. Each window therefore costs two times 49 or more dry runs.
        std::vector<TimeWindow> changed = windows;
        (from ? changed[i].fromS : changed[i].toS) = s;
        options.push_back(inspOption(s, inspClockText(s), inspAction(in, "SetApplianceProfile", profileWith(changed))));
      }
      // Ids are numbered by window, as "from-0", "to-0", "from-1", so the rows of different
      // windows stay apart.
      const std::string id = std::string(from ? "from-" : "to-") + std::to_string(i);
      rows.push_back(inspChoice(id, in.t(from ? "app.profile.from" : "app.profile.to"), current, std::move(options)));
    }
    // The last window cannot be removed; a remove button appears only while two or more windows
    // exist.
    if (windows.size() > 1) {
      std::vector<TimeWindow> without = windows;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
      rows.push_back(inspButton("removeWindow-" + std::to_string(i), in.t("app.profile.removeWindow"),
                                inspAction(in, "SetApplianceProfile", profileWith(without))));
    }
  }
  // "+ window" appends a window from 06:00 to 08:00 after the existing ones.
  std::vector<TimeWindow> more = windows;
  TimeWindow added;
  added.fromS = 6 * 3600;
  added.toS = 8 * 3600;
  more.push_back(added);
  rows.push_back(inspButton("addWindow", in.t("app.profile.addWindow"), inspAction(in, "SetApplianceProfile", profileWith(more))));
}

void inspProfileRows(const InspectorInputs& in, const Appliance& a, Json& rows) {
  // An appliance without a profile is shown as constant.
  const std::string type = a.profile ? a.profile->type : "constant";
  Json modes = Json::array();
  for (const char* mode : {"constant", "cycle", "schedule", "ramp"}) {
    // Choosing a mode replaces the whole profile with that mode's defaults; nothing of the
    // previous mode is kept.
    modes.push_back(inspOption(mode, in.t(std::string("app.profile.types.") + mode),
                               inspAction(in, "SetApplianceProfile",
                                          Json{{"applianceId", a.id},
                                               {"patch", {{"profile", inspProfileDefaults(mode, a.powerW)}}}})));
  }
  Json mode = inspChoice("profile", in.t("app.profile.label"), type, std::move(modes));
  // The hint key follows the current type, so each mode shows its own explanation.
  mode["hint"] = in.t("app.profile.hints." + type);
  rows.push_back(std::move(mode));
  if (type == "cycle") {
    // Stored seconds are shown as minutes. A missing on or off time counts as 0.
    const double on = a.profile->onS.value_or(0) / 60;
    const double off = a.profile->offS.value_or(0) / 60;
    // The args hold the current profile in seconds. The bound field replaces one of onS or offS,
    // scaled by 60, and keeps the other.
    const Json cycle = {{"type", "cycle"}, {"onS", on * 60}, {"offS", off * 60}};
    const Json args = {{"applianceId", a.id}, {"patch", {{"profile", cycle}}}};
    rows.push_back(inspNumber("minutesOn", in.t("app.profile.minutesOn"), on, 1, 1440, 1,
                              inspBoundAction("SetApplianceProfile", args, {"patch", "profile", "onS"}, 60)));
    // Off time may be 0 minutes, while on time must be at least 1.
    rows.push_back(inspNumber("minutesOff", in.t("app.profile.minutesOff"), off, 0, 1440, 1,
                              inspBoundAction("SetApplianceProfile", args, {"patch", "profile", "offS"}, 60)));
    // Duty is a rounded percentage: 20 minutes on and 40 off gives 33. With both at 0 it is 0,
    // which avoids dividing by zero.
    const double duty = on + off > 0 ? std::round(on / (on + off) * 100) : 0;
    // Daily energy is power times duty over 24 hours, in kWh. 1000 W at 33% gives 7.92, shown as
    // "7.9".
    const double kwh = a.powerW * duty / 100 * 24 / 1000;
    rows.push_back(inspNote(in.t("app.profile.duty", {{"duty", inspNumberText(duty)}, {"kwh", inspOneDecimal(kwh)}})));
  }
  if (type == "schedule") inspScheduleRows(in, a, rows);
  if (type == "ramp") {
    // A missing peak falls back to the same default inspProfileDefaults writes; a missing peak
    // time counts as 0 minutes.
    const double peakW = a.profile->peakW.value_or(std::round(2 * a.powerW));
    const double peakMin = a.profile->peakS.value_or(0) / 60;
    const Json ramp = {{"type", "ramp"}, {"peakW", peakW}, {"peakS", peakMin * 60}};
    const Json args = {{"applianceId", a.id}, {"patch", {{"profile", ramp}}}};
    rows.push_back(inspNumber("peakW", in.t("app.profile.peak"), peakW, 1, 1e6, 1,
                              inspBoundAction("SetApplianceProfile", args, {"patch", "profile", "peakW"})));
    rows.push_back(inspNumber("peakMinutes", in.t("app.profile.peakMinutes"), peakMin, 1, 1440, 1,
                              inspBoundAction("SetApplianceProfile", args, {"patch", "profile", "peakS"}, 60)));
  }
  // The check's action sends the opposite of the current flag, so its verdict is for the toggle
  // itself.
  rows.push_back(Json{{"type", "check"},
                      {"id", "critical"},
                      {"label", in.t("app.profile.critical")},
                      {"value", a.critical.value_or(false)},
                      {"action", inspAction(in, "SetApplianceProfile",
                                            Json{{"applianceId", a.id}, {"patch", {{"critical", !a.critical.value_or(false)}}}})}});
}

// Declared ahead because the appliance model calls it; the definition follows after the helpers it
// uses.
void inspHeatingRows(const InspectorInputs& in, const Appliance& a, const Json& diagnostics, Json& rows);

Json inspApplianceModel(const InspectorInputs& in, const Appliance& a, const Json& diagnostics) {
  Json rows = Json::array();
  const std::string catalogName = inspCatalogName(in, a.catalogRef);
  Json name = inspInput("name", in.t("app.inspector.line.name"), a.name.value_or(""), 60,
                        inspBoundAction("SetApplianceLook", Json{{"applianceId", a.id}, {"look", {{"name", ""}}}},
                                        {"look", "name"}));
  // With no own name, the catalogue product's name shows as a placeholder in the empty field.
  if (!catalogName.empty()) name["placeholder"] = catalogName;
  rows.push_back(std::move(name));
  Json icons = Json::array();
  for (std::string_view icon : outputs::labelIconNames()) {
    const std::string name(icon);
    icons.push_back(inspOption(name, in.t("labels.icons." + name),
                               inspAction(in, "SetApplianceLook", Json{{"applianceId", a.id}, {"look", {{"icon", name}}}})));
  }
  rows.push_back(inspChoice("icon", in.t("catalog.mine.dialog.icon"), outputs::applianceIcon(a), std::move(icons)));
  // Resetting the icon sends null. It is offered only when the appliance has its own icon set.
  if (a.icon) {
    rows.push_back(inspButton("iconReset", in.t("app.inspector.iconReset"),
                              inspAction(in, "SetApplianceLook", Json{{"applianceId", a.id}, {"look", {{"icon", nullptr}}}})));
  }
  // This button carries no command, only the view the client should open.
  rows.push_back(inspButton("saveToMine", in.t("app.inspector.saveToMine"), Json{{"view", "saveToMine"}}));
  inspPropertyFields(in, "appliance", a.id, rows);
  inspProfileRows(in, a, rows);
  if (a.heating) inspHeatingRows(in, a, diagnostics, rows);
  // Only exactly 3 phases count as three-phase, and a power factor of 0 or less is taken as 1.
  // Example: 2300 W, one phase, pf 1 gives 2300 / 230 = 10.0 A running; with an inrush multiplier
  // of 5, the start is 50.0 A.
  const double phases = a.phases && *a.phases == 3 ? 3 : 1;
  const double pf = a.powerFactor > 0 ? a.powerFactor : 1;
  const double run = a.powerW / (phases * 230 * pf);
  rows.push_back(inspText(in.t("app.inspector.heating.current"),
                          in.t("app.inspector.currentValue",
                               {{"run", inspOneDecimal(run)}, {"start", inspOneDecimal(run * a.inrush.multiplier)}})));
  rows.push_back(inspText(in.t("app.inspector.point"), a.fixtureId));
  rows.push_back(inspRemove(in, {a.id, "appliance"}, in.t("app.inspector.unplug")));
  // The title is the appliance's own non-empty name, then the catalogue name, then the id.
  const std::string title = a.name && !a.name->empty() ? *a.name : (catalogName.empty() ? a.id : catalogName);
  return Json{{"kind", "appliance"}, {"title", title}, {"id", a.id}, {"rows", std::move(rows)}};
}

// ---- heating advice ----

// Whether the design check reports `code` (with `missing` when given) for this appliance.
bool inspHasFinding(const Json& diagnostics, std::string_view code, std::string_view applianceId,
                    std::string_view missing = {}) {
  // Accepts either a whole design check answer (an object with "findings") or a bare findings
  // array. Anything else matches nothing.
  const Json& list = diagnostics.is_object() && diagnostics.contains("findings") ? diagnostics["findings"] : diagnostics;
  if (!list.is_array()) return false;
  for (const auto& f : list) {
    if (textMember(f, "code") != code) continue;
    // Params that are missing or not an object are read as empty, so the appliance comparison
    // decides the match.
    const Json params = f.contains("params") && f["params"].is_object() ? f["params"] : Json::object();
    if (textMember(params, "appliance") != applianceId) continue;
    // The missing filter applies only when one is given, so an empty one matches any
    // HEATING_MISSING finding for this appliance.
    if (!missing.empty() && textMember(params, "missing") != missing) continue;
    return true;
  }
  return false;
}

// Several commands run as one step (one undo entry under `label`): each judged on the document the
// earlier ones leave.
Json inspStepsAction(const InspectorInputs& in, std::string label, const std::vector<std::pair<std::string, Json>>& steps) {
  // The steps run on a private copy of the board, so each later step is built and validated
  // against the board the earlier ones leave.
  Json list = Json::array();
  Document d = in.doc;
  editing::CommandResult verdict = editing::CommandResult::success();
  for (const auto& [command, args] : steps) {
    list.push_back({{"command", command}, {"args", args}});
    // After the first failure, the remaining steps are still listed but not judged. The verdict
    // stays that first failure.
    if (!verdict.ok) continue;
    // A command that cannot be built from its args fails with the build error, before any
    // validation.
    const editing::BuiltCommand built = editing::buildCommand(command, args, d, in.ctx);
    verdict = built.ok() ? built.command->validate(d) : built.error;
    if (verdict.ok) d = built.command->apply(d);
  }
  Json a = {{"label", std::move(label)}, {"steps", std::move(list)}, {"ok", verdict.ok}};
  if (!verdict.ok) {
    a["reason"] = verdict.reason;
    a["key"] = verdict.key;
  }
  return a;
}

void inspHeatingRows(const InspectorInputs& in, const Appliance& a, const Json& diagnostics, Json& rows) {
  // A nominal voltage of 0 or less falls back to 230 V for the advice.
  const double voltage = in.doc.meta.nominalVoltageV > 0 ? in.doc.meta.nominalVoltageV : 230;
  const HeatingCircuitAdvice advice = heatingCircuitAdvice(a, voltage);
  // The circuit is found through the appliance's fixture. With no fixture or no such circuit it
  // stays null, and the cable then shows no present value and offers no fit button.
  const Line* line = nullptr;
  for (const auto& f : in.doc.fixtures) {
    if (f.id != a.fixtureId) continue;
    for (const auto& l : in.doc.lines) {
      if (l.id == f.lineId) line = &l;
    }
  }
  const bool three = advice.phases == 3;
  Json heating = {{"type", "heating"}, {"title", in.t("app.inspector.heating.title")}, {"note", in.t("app.inspector.heating.note")}};
  heating["current"] = in.t("app.inspector.heating.currentValue",
                            {{"a", inspOneDecimal(advice.currentA)},
                             {"phases", in.t(three ? "app.inspector.heating.threePhases" : "app.inspector.heating.onePhase")}});
  // The breaker now: the first breaker or RCBO wired to the start of the appliance's line.
  const Device* present = nullptr;
  if (line) {
    for (const auto& w : in.doc.wires) {
      // Each wire is checked in both directions, so it does not matter which end the circuit's
      // start terminal sits on.
      for (const auto& [lineEnd, other] : {std::pair{w.from, w.to}, std::pair{w.to, w.from}}) {
        const TerminalRef ref = parseTerminalRef(lineEnd);
        // Only the circuit's own terminals whose key contains ".start" count. Once a device is
        // found, all later wires are skipped, so the first match in wire order wins.
        if (present || ref.ownerId != line->id || ref.key.find(".start") == std::string::npos) continue;
        if (const auto at = findDevice(in.doc, parseTerminalRef(other).ownerId)) {
          // Only breakers and RCBOs count as the present protection; any other device at the
          // circuit start is passed over.
          if (at->device->spec.kind == "breaker" || at->device->spec.kind == "rcbo") present = at->device;
        }
      }
    }
  }
  Json breaker = {{"label", in.t("app.inspector.heating.breaker")},
                  {"advised", in.t("app.inspector.heating.breakerValue", {{"poles", advice.breaker.poles},
                                                                         {"curve", advice.breaker.curve},
                                                                         {"a", advice.breaker.ratingA}})}};
  if (present) {
    const int poles = poleCount(present->spec);
    breaker["now"] = in.t("app.inspector.heating.now",
                          {{"what", in.t("app.inspector.heating.breakerValue",
                                         {{"poles", present->spec.poles.value_or("")},
                                          {"curve", present->spec.curve.value_or("")},
                                          {"a", present->spec.ratedA.value_or(0)}})}});
    // Good means the rated current is at least the advised current and, for three-phase advice,
    // the device has 3 or 4 poles. With 13.0 A advised on three phases, a 3-pole 16 A breaker is
    // good and a 1-pole 16 A one is not. A missing rating counts as 0.
    breaker["good"] = present->spec.ratedA.value_or(0) >= advice.currentA && (!three || poles == 3 || poles == 4);
  } else {
    breaker["now"] = in.t("app.inspector.heating.now", {{"what", in.t("app.inspector.heating.none")}});
    breaker["good"] = false;
  }
  heating["breaker"] = std::move(breaker);
  Json cable = {{"label", in.t("app.inspector.heating.cable")},
                {"advised", in.t("app.inspector.heating.cableValue",
                                 {{"cores", advice.cable.cores}, {"mm2", inspNumberText(advice.cable.crossSectionMm2)}})}};
  if (line) {
    cable["now"] = in.t("app.inspector.heating.now",
                        {{"what", in.t("app.inspector.heating.cableValue",
                                       {{"cores", line->cable.cores}, {"mm2", inspNumberText(line->cable.crossSectionMm2)}})}});
    // Compares the phase cores that linePhaseCores gives for the circuit's core count with the
    // advised number of phases.
    const bool enoughCores = linePhaseCores(line->cable.cores).size() >= static_cast<std::size_t>(advice.phases);
    const bool enoughSection = line->cable.crossSectionMm2 >= advice.cable.crossSectionMm2;
    cable["good"] = enoughCores && enoughSection;
    if (!enoughCores || !enoughSection) {
      // Only the steps needed are added, cores before section. The section change is therefore
      // judged on the board after the cores have changed.
      std::vector<std::pair<std::string, Json>> steps;
      if (!enoughCores) steps.emplace_back("SetLineCores", Json{{"lineId", line->id}, {"cores", advice.cable.cores}});
      if (!enoughSection) {
        steps.emplace_back("UpdateLine", Json{{"lineId", line->id}, {"patch", {{"crossSectionMm2", advice.cable.crossSectionMm2}}}});
      }
      const std::string label = in.t("app.inspector.heating.fitCable",
                                     {{"cores", advice.cable.cores}, {"mm2", inspNumberText(advice.cable.crossSectionMm2)}});
      // The same text labels the button and names the single undo entry for both steps.
      cable["fit"] = inspButton("fitCable", label, inspStepsAction(in, label, steps));
    }
  }
  heating["cable"] = std::move(cable);
  // The RCD warning shows only when the check reports a missing "rcd" for this appliance. The
  // level text follows whether the advice requires it.
  heating["rcd"] = {{"label", in.t("app.inspector.heating.rcd")},
                    {"advised", in.t("app.inspector.heating.rcdValue", {{"type", advice.residualDevice.type}})},
                    {"level", in.t(advice.residualDevice.required ? "app.inspector.heating.required"
                                                                  : "app.inspector.heating.advised")},
                    {"warning", inspHasFinding(diagnostics, "HEATING_MISSING", a.id, "rcd")}};
  Json needs = Json::array();
  // Only the needs the advice asks for are listed. Each carries a warning when the check has the
  // matching finding; the phase relay and polarity never do.
  auto need = [&](bool applies, const char* key, bool warning) {
    if (applies) needs.push_back({{"text", in.t(std::string("app.inspector.heating.needs.") + key)}, {"warning", warning}});
  };
  need(advice.ownCircuit, "ownLine", inspHasFinding(diagnostics, "HEATING_SHARED_LINE", a.id));
  need(advice.voltageRelay, "voltageRelay", inspHasFinding(diagnostics, "HEATING_MISSING", a.id, "voltage_relay"));
  need(advice.phaseRelay, "phaseRelay", false);
  need(advice.backup, "backup", inspHasFinding(diagnostics, "HEATING_MISSING", a.id, "backup"));
  need(advice.polarity, "polarity", false);
  heating["needs"] = std::move(needs);
  rows.push_back(std::move(heating));
}

// ---- panels, rails, bars, combs ----

Json inspPanelModel(const InspectorInputs& in, const Panel& p) {
  Json rows = Json::array();
  rows.push_back(inspInput("name", in.t("app.inspector.panel.name"), p.name, 60,
                           inspBoundAction("RenamePanel", Json{{"panelId", p.id}, {"patch", {{"name", ""}}}}, {"patch", "name"})));
  std::size_t rails = 0;
  // Counts the rails that panelOf places in this panel.
  for (const auto& r : in.doc.panel.rails) rails += panelOf(r) == p.id ? 1 : 0;
  rows.push_back(inspText(in.t("app.inspector.panel.rails", {{"n", rails}}), rails));
  std::vector<std::string> feeders;
  for (const auto& l : in.doc.lines) {
    // Lists every circuit that feeds this panel. Circuits without a feed never match.
    if (l.feeds == p.id) feeders.push_back(l.name);
  }
  rows.push_back(inspText(in.t("app.inspector.panel.fedFrom"),
                          feeders.empty() ? in.t("app.inspector.panel.notFed") : inspJoined(feeders, ", ")));
  if (p.position) {
    rows.push_back(inspButton("resetPosition", in.t("app.inspector.resetPosition"),
                              inspAction(in, "ResetPanelPosition", Json{{"panelId", p.id}})));
  }
  // A new rail in this panel starts with 18 modules.
  rows.push_back(inspButton("addRail", in.t("app.inspector.panel.addRail"),
                            inspAction(in, "AddRail", Json{{"modules", 18}, {"panelId", p.id}})));
  const auto panels = panelsOf(in.doc);
  // A facade panel is offered only while the document has none.
  if (std::none_of(panels.begin(), panels.end(), [](const Panel& q) { return q.kind == "facade"; })) {
    rows.push_back(inspButton("addFacade", in.t("app.inspector.panel.addFacade"),
                              inspAction(in, "AddPanel", Json{{"kind", "facade"}})));
  }
  // The main panel cannot be removed, so it gets no remove button.
  if (p.kind != "main") rows.push_back(inspRemove(in, {p.id, "panel"}, in.t("app.inspector.panel.remove")));
  // Any kind other than main or facade gets the sub-panel title.
  const std::string kindKey = p.kind == "main" ? "kindMain" : (p.kind == "facade" ? "kindFacade" : "kindSub");
  return Json{{"kind", "panel"}, {"title", in.t("app.inspector.panel." + kindKey)}, {"id", p.id}, {"rows", std::move(rows)}};
}

Json inspRailModel(const InspectorInputs& in, const Rail& r) {
  Json rows = Json::array();
  rows.push_back(inspInput("name", in.t("app.inspector.rail.name"), r.name.value_or(""), 60,
                           inspBoundAction("UpdateRail", Json{{"railId", r.id}, {"patch", {{"name", ""}}}}, {"patch", "name"})));
  double lastEnd = 0;
  // lastEnd is the right edge of the furthest device, in modules: a device at 10 that is 2 modules
  // wide gives 12.
  for (const auto& d : r.devices) lastEnd = std::max(lastEnd, d.position + moduleWidth(d.spec));
  // The length cannot go below the last device's end rounded up, nor below 4, and goes up to 72. A
  // lastEnd of 12.5 makes the minimum 13.
  rows.push_back(inspNumber("modules", in.t("app.inspector.rail.length"), r.modules, std::max(4.0, std::ceil(lastEnd)), 72, 1,
                            inspBoundAction("UpdateRail", Json{{"railId", r.id}, {"patch", {{"modules", 0}}}},
                                            {"patch", "modules"})));
  // The scheme gap runs from 0 to 600 in steps of 9. A reset appears only when a gap is set.
  rows.push_back(inspNumber("gap", in.t("app.inspector.rail.gap"), r.schemeGap.value_or(0), 0, 600, 9,
                            inspBoundAction("UpdateRail", Json{{"railId", r.id}, {"patch", {{"schemeGap", 0}}}},
                                            {"patch", "schemeGap"})));
  if (r.schemeGap.value_or(0) > 0) {
    rows.push_back(inspButton("gapReset", in.t("app.inspector.rail.gapReset"),
                              inspAction(in, "UpdateRail", Json{{"railId", r.id}, {"patch", {{"schemeGap", 0}}}})));
  }
  rows.push_back(inspText(in.t("app.inspector.rail.devices", {{"n", r.devices.size()}, {"last", lastEnd}}), r.devices.size()));
  // Filling the free modules with the plate picked in the palette, when there are any.
  if (!in.blank.empty() && in.ctx.findItem) {
    if (const auto item = in.ctx.findItem(in.blank)) {
      const auto spec = editing::railDeviceSpec(*item);
      if (spec && spec->kind == "blank") {
        const std::size_t plates = editing::blankPositions(r, moduleWidth(*spec)).size();
        if (plates > 0) {
          rows.push_back(inspButton("fill", in.t("app.inspector.rail.fill", {{"n", plates}}),
                                    inspAction(in, "FillBlanks", Json{{"slug", in.blank}, {"railId", r.id}})));
        }
      }
    }
  }
  if (!r.devices.empty()) {
    // Clearing is offered only when the rail holds devices, and is marked as destructive.
    rows.push_back(inspButton("clear", in.t("app.inspector.rail.clear"), inspAction(in, "ClearRail", Json{{"railId", r.id}}), true));
  }
  std::size_t wires = 0;
  for (const auto& w : in.doc.wires) {
    for (const auto& d : r.devices) {
      // A wire counts once even when both of its ends are on devices of this rail. The count feeds
      // the removal label.
      if (parseTerminalRef(w.from).ownerId == d.id || parseTerminalRef(w.to).ownerId == d.id) {
        ++wires;
        break;
      }
    }
  }
  rows.push_back(inspRemove(in, {r.id, "rail"},
                            in.t("app.inspector.rail.remove", {{"devices", r.devices.size()}, {"wires", wires}})));
  return Json{{"kind", "rail"}, {"title", r.name.value_or(r.id)}, {"id", r.id}, {"rows", std::move(rows)}};
}

Json inspBusbarModel(const InspectorInputs& in, const Busbar& b) {
  Json rows = Json::array();
  if (b.kind == "comb") {
    // A three-phase comb is a group: each comb of it by its conductor.
    const std::string group = b.group.value_or(b.id);
    std::vector<const Busbar*> members;
    for (const auto& o : in.doc.panel.busbars) {
      // Members are this comb, the comb whose id is the group name, and every comb in the same
      // group. All three conductors of one comb are shown together.
      if (o.kind == "comb" && (o.id == b.id || o.id == group || o.group.value_or(o.id) == group)) members.push_back(&o);
    }
    for (const Busbar* m : members) {
      rows.push_back(inspText(in.t("app.inspector.comb.conductor"), m->conductor));
      Json teeth = Json::array();
      for (const auto& t : m->terminals.value_or(std::vector<std::string>{})) teeth.push_back(t);
      rows.push_back(Json{{"type", "list"}, {"label", in.t("app.inspector.comb.terminals")}, {"items", std::move(teeth)}});
    }
    rows.push_back(inspRemove(in, {b.id, "busbar"}, in.t("app.inspector.comb.remove")));
    return Json{{"kind", "comb"}, {"title", in.t("app.inspector.comb.title", {{"id", b.id}})}, {"id", b.id}, {"rows", std::move(rows)}};
  }
  rows.push_back(inspText(in.t("app.inspector.comb.conductor"), b.conductor));
  std::size_t used = 0;
  // Counts the pins of the bar that have at least one wire on them.
  for (const auto& t : busbarTerminals(b)) used += wireCount(in.doc, terminalRef(b.id, t.key)) > 0 ? 1 : 0;
  // A bar without a pin count shows 0 pins.
  rows.push_back(inspText(in.t("app.inspector.bus.pins", {{"n", b.pins.value_or(0)}, {"used", used}}), used));
  inspPropertyFields(in, "busbar", b.id, rows);
  if (b.position) {
    // Moving the bar to a null position clears its stored position.
    rows.push_back(inspButton("resetPosition", in.t("app.inspector.resetPosition"),
                              inspAction(in, "MoveBusbar", Json{{"busId", b.id}, {"position", nullptr}})));
  }
  rows.push_back(inspRemove(in, {b.id, "busbar"}, in.t("app.inspector.remove")));
  return Json{{"kind", "busbar"}, {"title", in.t("app.inspector.bus.title", {{"id", b.id}})}, {"id", b.id}, {"rows", std::move(rows)}};
}

// ---- sources ----

Json inspSourceModel(const InspectorInputs& in, const Source& s) {
  Json rows = Json::array();
  // Only grid and generator sources offer a phase count. A missing count shows as 1.
  if (s.type == "grid" || s.type == "generator") {
    Json options = Json::array();
    options.push_back(inspOption(1, in.t("app.inspector.source.onePhase"),
                                 inspAction(in, "SetSourcePhases", Json{{"sourceId", s.id}, {"phases", 1}})));
    options.push_back(inspOption(3, in.t("app.inspector.source.threePhases"),
                                 inspAction(in, "SetSourcePhases", Json{{"sourceId", s.id}, {"phases", 3}})));
    rows.push_back(inspChoice("phases", in.t("app.inspector.source.phases"), s.phases.value_or(1), std::move(options)));
  }
  // Colour and naming schemes apply only to a three-phase grid. Each option patches just one of
  // the two settings of the document-wide phase style.
  if (s.type == "grid" && s.phases.value_or(1) == 3) {
    const PhaseSettings style = in.doc.meta.phases.value_or(PhaseSettings{});
    Json colours = Json::array();
    for (const char* scheme : {"modern", "legacy"}) {
      const std::string key = std::string("app.inspector.source.colors") + (scheme[0] == 'm' ? "Modern" : "Legacy");
      Json o = inspOption(scheme, in.t(key), inspAction(in, "SetPhaseStyle", Json{{"style", {{"colors", scheme}}}}));
      o["tooltip"] = in.t(key + "Tip");
      colours.push_back(std::move(o));
    }
    rows.push_back(inspChoice("phaseColors", in.t("app.inspector.source.colors"), style.colors.value_or("modern"),
                              std::move(colours)));
    Json names = Json::array();
    for (const char* scheme : {"L", "ABC", "АБВ"}) {
      // Each naming option is labelled with the three phases as that scheme writes them.
      names.push_back(inspOption(scheme, inspJoined({phaseLabel("L1", scheme), phaseLabel("L2", scheme), phaseLabel("L3", scheme)}, " "),
                                 inspAction(in, "SetPhaseStyle", Json{{"style", {{"names", scheme}}}})));
    }
    rows.push_back(inspChoice("phaseNames", in.t("app.inspector.source.names"), style.names.value_or("L"), std::move(names)));
  }
  // Parallel systems are offered only to inverters that are not three-phase. An inverter without a
  // spec is taken as single-phase.
  if (s.type == "inverter" && (!s.spec || s.spec->phases.value_or(1) != 3)) {
    // Alone, one of the systems other inverters form, or a new one.
    std::vector<std::string> groups;
    for (const auto& o : in.doc.sources) {
      // The groups that other sources already form, each once, in source order.
      if (o.parallel && std::find(groups.begin(), groups.end(), o.parallel->group) == groups.end()) groups.push_back(o.parallel->group);
    }
    // A change of system keeps the inverter's phase; an inverter that is not yet in a system
    // starts on L1.
    const std::string phase = s.parallel ? s.parallel->phase : "L1";
    Json options = Json::array();
    options.push_back(inspOption(nullptr, in.t("app.inspector.source.parallelAlone"),
                                 inspAction(in, "SetInverterParallel", Json{{"sourceId", s.id}, {"parallel", nullptr}})));
    for (const auto& g : groups) {
      options.push_back(inspOption(g, g, inspAction(in, "SetInverterParallel",
                                                    Json{{"sourceId", s.id}, {"parallel", {{"group", g}, {"phase", phase}}}})));
    }
    // Picks the first "sysN" no group uses: with sys1 and sys2 taken it gives sys3.
    std::string fresh = "sys1";
    for (int n = 1; std::find(groups.begin(), groups.end(), fresh) != groups.end(); fresh = "sys" + std::to_string(++n)) {
    }
    options.push_back(inspOption(fresh, in.t("app.inspector.source.parallelNew"),
                                 inspAction(in, "SetInverterParallel",
                                            Json{{"sourceId", s.id}, {"parallel", {{"group", fresh}, {"phase", phase}}}})));
    rows.push_back(inspChoice("parallel", in.t("app.inspector.source.parallel"),
                              s.parallel ? Json(s.parallel->group) : Json(nullptr), std::move(options)));
    // The phase choice appears only once the inverter belongs to a system.
    if (s.parallel) {
      Json phases = Json::array();
      for (const char* p : {"L1", "L2", "L3"}) {
        phases.push_back(inspOption(p, p, inspAction(in, "SetInverterParallel",
                                                     Json{{"sourceId", s.id}, {"parallel", {{"group", s.parallel->group}, {"phase", p}}}})));
      }
      rows.push_back(inspChoice("parallelPhase", in.t("app.inspector.source.phase"), phase, std::move(phases)));
    }
  }
  inspPropertyFields(in, "source", s.id, rows);
  rows.push_back(inspNote(in.t("app.inspector.source.hint")));
  if (s.position) {
    rows.push_back(inspButton("resetPosition", in.t("app.inspector.resetPosition"),
                              inspAction(in, "ResetSourcePosition", Json{{"sourceId", s.id}})));
  }
  rows.push_back(inspRemove(in, {s.id, "source"}, in.t("app.inspector.source.remove")));
  return Json{{"kind", "source"},
              {"title", editing::menuTitle(in.doc, {s.id, "source"}, in.ctx)},
              {"id", s.id},
              {"rows", std::move(rows)}};
}

// ---- several items ----

Json inspGroupModel(const InspectorInputs& in, const std::vector<SelectionItem>& items) {
  Json rows = Json::array();
  // A count per kind, in the order kinds first appear in the selection.
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (const auto& i : items) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == i.kind; });
    if (it == counts.end()) counts.emplace_back(i.kind, 1);
    else ++it->second;
  }
  // Each kind has its own count message, such as one for devices and one for wires.
  for (const auto& [kind, n] : counts) rows.push_back(inspText(in.t("app.inspector.group.counts." + kind), n));
  std::vector<const Wire*> wires;
  bool blockable = false;
  for (const auto& i : items) {
    if (i.kind == "wire") {
      // Only wires that still exist go into the shared wire fields.
      if (const Wire* w = inspWire(in.doc, i.id)) wires.push_back(w);
    }
    // Saving a block is offered when the selection holds at least one device or rail.
    blockable = blockable || i.kind == "device" || i.kind == "rail";
  }
  inspWireFields(in, wires, rows);
  rows.push_back(inspNote(in.t("app.inspector.group.hint")));
  if (blockable) rows.push_back(inspButton("saveBlock", in.t("app.inspector.group.saveBlock"), Json{{"view", "saveBlock"}}));
  Json list = Json::array();
  for (const auto& i : items) list.push_back({{"id", i.id}, {"kind", i.kind}});
  // Removes the whole selection as one RemoveSelection, dry-run once for all items together.
  rows.push_back(inspButton("removeAll", in.t("app.inspector.group.remove"),
                            inspAction(in, "RemoveSelection", Json{{"items", std::move(list)}}), true));
  // A group has no single id, so the model carries none.
  return Json{{"kind", "several"},
              {"title", in.t("app.inspector.group.selected", {{"n", items.size()}})},
              {"rows", std::move(rows)}};
}

Json inspEmptyModel(const InspectorInputs& in) {
  return Json{{"kind", "nothing"}, {"rows", Json::array({inspNote(in.t("app.inspector.empty"))})}};
}

std::vector<SelectionItem> inspSelection(const Json& selection) {
  std::vector<SelectionItem> out;
  // Anything but an array is an empty selection.
  if (!selection.is_array()) return out;
  for (const auto& s : selection) {
    const std::string id = textMember(s, "id");
    const std::string kind = textMember(s, "kind");
    // Entries without an id or kind are dropped.
    if (id.empty() || kind.empty()) continue;
    // A repeated item is kept once, at its first place.
    if (std::find(out.begin(), out.end(), SelectionItem{id, kind}) == out.end()) out.push_back({id, kind});
  }
  return out;
}

// Dispatches on kind. Busbars and combs share one model, which branches on the bar's own kind.
Json inspElementModel(const InspectorInputs& in, const SelectionItem& item, const Json& diagnostics) {
  const Document& d = in.doc;
  if (item.kind == "device") {
    if (const auto at = findDevice(d, item.id)) return inspDeviceModel(in, *at);
  } else if (item.kind == "wire") {
    if (const Wire* w = inspWire(d, item.id)) return inspWireModel(in, *w);
  } else if (item.kind == "line") {
    for (const auto& l : d.lines) {
      if (l.id == item.id) return inspLineModel(in, l);
    }
  } else if (item.kind == "appliance") {
    for (const auto& a : d.appliances) {
      if (a.id == item.id) return inspApplianceModel(in, a, diagnostics);
    }
  } else if (item.kind == "panel") {
    for (const auto& p : panelsOf(d)) {
      if (p.id == item.id) return inspPanelModel(in, p);
    }
  } else if (item.kind == "rail") {
    if (const Rail* r = findRail(d, item.id)) return inspRailModel(in, *r);
  } else if (item.kind == "busbar" || item.kind == "comb") {
    for (const auto& b : d.panel.busbars) {
      if (b.id == item.id) return inspBusbarModel(in, b);
    }
  } else if (item.kind == "source") {
    for (const auto& s : d.sources) {
      if (s.id == item.id) return inspSourceModel(in, s);
    }
  }
  // Gone since it was selected (or a kind this panel does not show): as if nothing were.
  return inspEmptyModel(in);
}

}  // namespace

Json inspectorModel(const Document& document, const editing::CommandContext& context, const Catalog& catalog,
                    const Json& selection, const Json& diagnostics, const i18n::Messages& messages) {
  InspectorInputs in{document, context, catalog, messages};
  // The diagnostics argument also carries the plate picked in the palette; a "blank" value that is
  // not a string is ignored.
  if (diagnostics.is_object() && diagnostics.contains("blank") && diagnostics["blank"].is_string()) {
    in.blank = diagnostics["blank"].get<std::string>();
  }
  const auto items = inspSelection(selection);
  // Duplicates are already removed here, so a selection listing one item twice still shows that
  // item's own model and not a group.
  if (items.empty()) return inspEmptyModel(in);
  if (items.size() > 1) return inspGroupModel(in, items);
  return inspElementModel(in, items.front(), diagnostics);
}

}  // namespace tarvel::views
