// Label topology, phases, automatic labels and cells (see label_cells.h).
#include "outputs/label_cells.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "catalog/catalog_search.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "engine/network_plan.h"
#include "engine/static_check.h"
#include "outputs/single_line_graph.h"
#include "outputs/single_line_texts.h"

namespace tarvel::outputs {
namespace {

// Bit 0 is L1, bit 1 is L2 and bit 2 is L3.
std::string labelPhaseName(int bit) { return "L" + std::to_string(bit + 1); }

}  // namespace

// A device with no entry gets one shared empty topology, so callers can read its lists without a
// check.
const DeviceTopology& LabelTopology::of(const std::string& deviceId) const {
  static const DeviceTopology kNone;
  const auto it = devices.find(deviceId);
  return it == devices.end() ? kNone : it->second;
}

// The result is null for an unknown id, or for an index beyond the document's current lines.
const Line* LabelTopology::line(const Document& document, const std::string& lineId) const {
  const auto it = lineIndex.find(lineId);
  return it == lineIndex.end() || it->second >= document.lines.size() ? nullptr : &document.lines[it->second];
}

LabelTopology labelTopology(const Document& document) {
  // Who feeds whom: the single-line diagram's connections.
  const SingleLineGraph graph = singleLineGraph(document);
  std::unordered_map<std::string_view, const SingleLineNode*> nodes;
  for (const SingleLineNode& node : graph.nodes) nodes.emplace(node.id, &node);
  LabelTopology topology;
  const auto addOnce = [](std::vector<std::string>& list, const std::string& id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  };
  for (const SingleLineEdge& edge : graph.edges) {
    const auto from = nodes.find(edge.from);
    const auto to = nodes.find(edge.to);
    // An edge whose endpoint is not a node of the graph is ignored.
    if (from == nodes.end() || to == nodes.end()) continue;
    const std::string& fromKind = from->second->kind;
    const std::string& toKind = to->second->kind;
    // Only three pairs are recorded: source to device as a source, device to line as a line, and
    // device to device as a child. addOnce keeps each list free of repeats.
    if (fromKind == "source" && toKind == "device") addOnce(topology.devices[edge.to].sources, edge.from);
    else if (fromKind == "device" && toKind == "line") addOnce(topology.devices[edge.from].lines, edge.to);
    else if (fromKind == "device" && toKind == "device") addOnce(topology.devices[edge.from].children, edge.to);
  }
  for (std::size_t i = 0; i < document.lines.size(); ++i) topology.lineIndex.emplace(document.lines[i].id, i);
  for (std::size_t i = 0; i < document.fixtures.size(); ++i) {
    // Fixtures are grouped by their line and appliances by their fixtureId. automaticLabel also
    // looks a device id up in appliancesByFixture, for appliances plugged straight into a socket
    // device.
    topology.fixturesByLine[document.fixtures[i].lineId].push_back(i);
  }
  for (std::size_t i = 0; i < document.appliances.size(); ++i) {
    topology.appliancesByFixture[document.appliances[i].fixtureId].push_back(i);
  }
  // Lines in document order whatever order their nets were met in.
  for (auto& [id, d] : topology.devices) {
    // Each device's lines are ordered by their index in document.lines. The sort is stable, so
    // equal keys keep the order in which they were met.
    std::stable_sort(d.lines.begin(), d.lines.end(), [&](const std::string& a, const std::string& b) {
      return topology.lineIndex[a] < topology.lineIndex[b];
    });
  }

  const bool threePhaseSource = std::any_of(document.sources.begin(), document.sources.end(), [](const Source& s) {
    return (s.type == "grid" || s.type == "generator") && s.phases == 3;
  });
  // Without a three-phase grid or generator, the phases map stays empty and no cell shows phases.
  if (!threePhaseSource) return topology;
  const engine::DocumentLineNames lineNames(document);
  const engine::NetworkPlan plan = engine::buildNetworkPlan(document, lineNames);
  // Phases: every contact closed and every cable core followed, neutral and earth left out.
  engine::UnionFind flood = plan.joins;
  for (const engine::PlanEdge& edge : plan.edges) {
    // Edges with an unresolved terminal cannot be joined and are skipped.
    if (edge.terminalA < 0 || edge.terminalB < 0) continue;
    if (edge.conductor != engine::Conductor::N && edge.conductor != engine::Conductor::PE) {
      flood.merge(edge.terminalA, edge.terminalB);
    }
  }
  std::unordered_map<int, int> phaseMask;
  for (const Source& source : document.sources) {
    if ((source.type != "grid" && source.type != "generator") || source.phases != 3) continue;
    for (int p = 0; p < 3; ++p) {
      const int t = plan.terminal(terminalRef(source.id, labelPhaseName(p)));
      // Each set reached by source phase p gets bit p. If a set is reached by L1 and L3 of any
      // source, its mask is 0b101.
      if (t >= 0) phaseMask[flood.find(t)] |= 1 << p;
    }
  }
  for (const Rail& rail : document.panel.rails) {
    for (const Device& device : rail.devices) {
      int mask = 0;
      for (const TerminalDescriptor& t : deviceTerminals(device)) {
        const int index = plan.terminal(t.ref);
        if (index < 0) continue;
        // A device's mask is the OR of the masks of all its terminals' sets. A mask of 0b101
        // becomes the phases "L1", "L3".
        if (auto it = phaseMask.find(flood.find(index)); it != phaseMask.end()) mask |= it->second;
      }
      // Every rail device gets an entry, possibly empty, once a three-phase source exists.
      std::vector<std::string>& phases = topology.phases[device.id];
      for (int p = 0; p < 3; ++p) {
        if (mask & (1 << p)) phases.push_back(labelPhaseName(p));
      }
    }
  }
  return topology;
}

// ---- names and icons ----

std::string compressDesignations(const std::vector<std::string>& deviceIds) {
  // Each id is split into a prefix and its trailing digits. number stays -1 when there are no
  // digits or nine or more, which keeps std::stol within the range of long.
  struct Numbered {
    std::string prefix;
    long number = -1;
    std::string id;
  };
  std::vector<std::string> prefixes;
  std::map<std::string, std::vector<Numbered>> byPrefix;
  for (const std::string& id : deviceIds) {
    std::size_t digits = id.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(id[digits - 1]))) --digits;
    Numbered n{id.substr(0, digits), -1, id};
    if (digits < id.size() && id.size() - digits < 9) n.number = std::stol(id.substr(digits));
    // Prefixes keep their first-seen order, while the map only groups the ids.
    if (!byPrefix.count(n.prefix)) prefixes.push_back(n.prefix);
    byPrefix[n.prefix].push_back(n);
  }
  std::string out;
  const auto append = [&](const std::string& text) {
    if (!out.empty()) out += ", ";
    out += upperCaseText(text);
  };
  for (const std::string& prefix : prefixes) {
    std::vector<Numbered>& list = byPrefix[prefix];
    // Within a prefix, ids are ordered by number, and ids without a number (-1) come first.
    // Stability keeps duplicates in their input order.
    std::stable_sort(list.begin(), list.end(), [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < list.size();) {
      std::size_t j = i;
      while (list[i].number >= 0 && j + 1 < list.size() && list[j + 1].number == list[j].number + 1) ++j;
      // Runs of three or more collapse to "first–last", and shorter runs are listed one by one.
      // QF1, QF2, QF3, QF5 gives "QF1–QF3, QF5", while QF1, QF2 stays "QF1, QF2". append also
      // upper-cases each part.
      if (j - i >= 2) {
        append(list[i].id + "\u2013" + list[j].id);
      } else {
        for (std::size_t k = i; k <= j; ++k) append(list[k].id);
      }
      i = j + 1;
    }
  }
  return out;
}

namespace {

// These are the only icon names an appliance's own icon may take in applianceIcon.
constexpr std::array<std::string_view, 58> kLabelIcons = {
    "plug",    "light",   "ceiling", "sconce",    "fridge",  "freezer",  "washing", "dryer",   "microwave", "cooking",
    "heater",  "floor-heat", "boiler", "water-heater", "air", "fan",     "pump",    "motor",   "ev",        "tv",
    "pc",      "router",  "wifi",    "server",    "smart",   "audio",    "phone",   "iron",    "kitchen",   "bath",
    "bed",     "sofa",    "baby",    "car",       "outdoor", "garden",   "basement", "workshop", "door",    "gate",
    "blinds",  "night",   "house",   "power",     "zap",     "shield",   "meter",   "relay",   "timer",     "changeover",
    "toggle",  "cable",   "camera",  "siren",     "lock",    "bell",     "battery", "fuel"};

// Unused word slots are empty and are skipped when matching.
struct SlugIconRule {
  std::array<std::string_view, 5> words;
  std::string_view icon;
};

// First match wins: "gas-boiler" must meet the boiler rule before "boiler" meets water-heater.
constexpr SlugIconRule kSlugIconRules[] = {
    {{"lamp", "bulb", "light", "halogen", "incandescent"}, "light"},
    {{"fridge", "freezer"}, "fridge"},
    {{"air-conditioner"}, "air"},
    {{"motor", "compressor"}, "motor"},
    {{"ev-charger"}, "ev"},
    {{"welder"}, "workshop"},
    {{"heat-pump"}, "fan"},
    {{"pump"}, "pump"},
    {{"gas-boiler", "electric-boiler", "solid-fuel"}, "boiler"},
    {{"boiler", "water-heater"}, "water-heater"},
    {{"floor-heat"}, "floor-heat"},
    {{"heater"}, "heater"},
    {{"microwave"}, "microwave"},
    {{"washing", "dryer", "dishwasher"}, "washing"},
    {{"hob", "kettle", "oven", "cooker"}, "cooking"},
    {{"hood", "fan"}, "fan"},
    {{"iron"}, "iron"},
    {{"tv"}, "tv"},
    {{"pc", "computer", "laptop"}, "pc"},
    {{"router"}, "router"},
    {{"camera"}, "camera"},
};

// At most three icons are kept, with no repeats. Any later ones are dropped.
void addIcon(std::vector<std::string>& icons, const std::string& icon) {
  if (icons.size() < 3 && std::find(icons.begin(), icons.end(), icon) == icons.end()) icons.push_back(icon);
}

// A kind in this list gets no list of children as its text. socket is in this list but not in
// kFixedTags, because it gets its icons from appliances further down.
bool isFixedTagKind(std::string_view k) {
  static constexpr std::array<std::string_view, 14> kFixed = {
      "spd", "meter", "current_transformer", "voltage_relay", "phase_relay", "current_relay", "time_relay",
      "contactor", "intermediate_relay", "plc", "power_supply", "thermal_relay", "indicator", "socket"};
  return std::find(kFixed.begin(), kFixed.end(), k) != kFixed.end();
}

struct FixedTag {
  std::string_view kind, tag, color, icon;
};
constexpr FixedTag kFixedTags[] = {
    {"spd", "spd", "violet", "zap"},
    {"meter", "meter", "grey", "meter"},
    {"current_transformer", "currentTransformer", "grey", "meter"},
    {"voltage_relay", "voltageRelay", "orange", "relay"},
    {"phase_relay", "phaseRelay", "orange", "relay"},
    {"current_relay", "currentRelay", "orange", "relay"},
    {"time_relay", "timeRelay", "orange", "timer"},
    {"contactor", "contactor", "orange", "toggle"},
    {"intermediate_relay", "relay", "orange", "relay"},
    {"plc", "plc", "grey", "power"},
    {"power_supply", "powerSupply", "grey", "zap"},
    {"thermal_relay", "thermalRelay", "orange", "shield"},
    {"indicator", "indicator", "grey", "light"},
};

// Empty names are skipped, so no ", ," appears.
std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (n.empty()) continue;
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

}  // namespace

std::vector<std::string_view> labelIconNames() { return {kLabelIcons.begin(), kLabelIcons.end()}; }

// An appliance's own icon wins if it is a known name. Otherwise the first rule with any word found
// as a substring of catalogRef is used, so "heat-pump" meets the fan rule before "pump" can. If
// nothing matches, the icon is "plug".
std::string applianceIcon(const Appliance& appliance) {
  if (appliance.icon && std::find(kLabelIcons.begin(), kLabelIcons.end(), *appliance.icon) != kLabelIcons.end()) {
    return *appliance.icon;
  }
  const std::string& slug = appliance.catalogRef;
  for (const SlugIconRule& rule : kSlugIconRules) {
    for (std::string_view word : rule.words) {
      if (!word.empty() && slug.find(word) != std::string::npos) return std::string(rule.icon);
    }
  }
  return "plug";
}

// The text is set first, then the bottom band, then the tag, colour and icons. The first matching
// case for the tag returns at once, so the cases below it never run for that device.
LabelLook automaticLabel(const Document& document, const Device& device, const LabelTopology& topology,
                         const Catalog& catalog, const i18n::Messages& messages) {
  const DeviceTopology& feeds = topology.of(device.id);
  const std::string& kind = device.spec.kind;
  const auto tagText = [&](const std::string& key, const Json& params = Json::object()) {
    return messages.t("labels.auto.tag." + key, params);
  };

  std::vector<std::string> lineNames;
  std::vector<const Line*> lines;
  for (const std::string& id : feeds.lines) {
    if (const Line* line = topology.line(document, id)) {
      lines.push_back(line);
      lineNames.push_back(line->name);
    }
  }
  const auto appliancesOf = [&](const std::string& fixtureId) -> const std::vector<std::size_t>& {
    static const std::vector<std::size_t> kNone;
    const auto it = topology.appliancesByFixture.find(fixtureId);
    return it == topology.appliancesByFixture.end() ? kNone : it->second;
  };
  std::vector<std::string> sourceNames;
  for (const std::string& id : feeds.sources) {
    for (const Source& source : document.sources) {
      if (source.id == id) {
        sourceNames.push_back(singleLineSourceName(
            source, messages, [&](std::string_view slug) { return catalog.find(slug); }));
      }
    }
  }

  LabelLook look;
  // 1. The text.
  if (device.label && !device.label->empty()) {
    look.text = *device.label;
  } else if (!lineNames.empty()) {
    look.text = joinNames(lineNames);
  } else if (!sourceNames.empty() && feeds.children.empty()) {
    look.text = joinNames(sourceNames);
  } else if (kind == "rcd" || (!isFixedTagKind(kind) && kind != "changeover")) {
    look.text = compressDesignations(feeds.children);
  }
  // 2. The bottom band: residual-current devices ask for their monthly test.
  if (kind == "rcd" || kind == "rcbo" || kind == "afdd") {
    look.bottom = messages.t("labels.auto.test");
    look.bottomColor = "grey";
  }
  // 3. Tag, colour and icons.
  const std::string ownText = device.label.value_or("");
  if (kind == "rcd") {
    // An rcd with no residual current recorded is tagged with 30 mA.
    look.tag = tagText("rcd", Json{{"ma", formatNumber(device.spec.residualMa.value_or(30))}});
    look.color = "green";
    look.icons = {"shield"};
    return look;
  }
  if (kind == "changeover") {
    look.tag = tagText(device.spec.automatic ? "ats" : "changeover");
    look.color = "orange";
    look.icons = {"changeover"};
    return look;
  }
  // A kind with a fixed tag gets that tag, its colour and a single icon, then returns.
  for (const FixedTag& fixed : kFixedTags) {
    if (fixed.kind != kind) continue;
    look.tag = tagText(std::string(fixed.tag));
    look.color = std::string(fixed.color);
    look.icons = {std::string(fixed.icon)};
    return look;
  }
  if (kind == "socket") {
    look.tag = tagText("socket");
    look.color = "blue";
    for (std::size_t a : appliancesOf(device.id)) addIcon(look.icons, applianceIcon(document.appliances[a]));
    if (look.icons.empty()) look.icons = {"plug"};
    return look;
  }
  // A supply device's text becomes the source names unless it has its own label. This replaces any
  // line names set above.
  if (!sourceNames.empty()) {
    look.tag = tagText("supply");
    look.color = "red";
    look.icons = {"power"};
    look.text = ownText.empty() ? joinNames(sourceNames) : ownText;
    return look;
  }
  // Lines that feed a panel give that panel's name. When the document lists no panels, the raw id
  // from feeds is used instead.
  std::vector<std::string> fedPanels;
  for (const Line* line : lines) {
    if (!line->feeds) continue;
    for (const Panel& panel : document.panels) {
      if (panel.id == *line->feeds) fedPanels.push_back(panel.name);
    }
    if (document.panels.empty()) fedPanels.push_back(*line->feeds);
  }
  if (!fedPanels.empty()) {
    look.tag = tagText("panel");
    look.color = "brown";
    look.icons = {"house"};
    look.text = ownText.empty() ? joinNames(fedPanels) : ownText;
    return look;
  }
  if (!lines.empty()) {
    bool lights = false;
    bool sockets = false;
    // Appliances in document order, whether plugged into the device or into a point of its lines.
    std::vector<std::size_t> appliances = appliancesOf(device.id);
    for (const Line* line : lines) {
      const auto points = topology.fixturesByLine.find(line->id);
      if (points == topology.fixturesByLine.end()) continue;
      for (std::size_t f : points->second) {
        const Fixture& fixture = document.fixtures[f];
        lights = lights || fixture.kind == "light";
        sockets = sockets || fixture.kind == "outlet";
        const auto& plugged = appliancesOf(fixture.id);
        appliances.insert(appliances.end(), plugged.begin(), plugged.end());
      }
    }
    // The tag and colour follow the fixture kinds: lights and outlets together give teal, lights
    // alone yellow, outlets alone blue, and anything else a grey circuit.
    if (lights && sockets) look.tag = tagText("socketsLights"), look.color = "teal";
    else if (lights) look.tag = tagText("lights"), look.color = "yellow";
    else if (sockets) look.tag = tagText("sockets"), look.color = "blue";
    else look.tag = tagText("circuit"), look.color = "grey";
    // Sorting the indexes puts the appliances in document order. Repeated icons are then dropped
    // by addIcon.
    std::sort(appliances.begin(), appliances.end());
    for (std::size_t a : appliances) addIcon(look.icons, applianceIcon(document.appliances[a]));
    // When no appliance gives an icon, the light and plug icons stand for the kinds of fixture
    // found.
    if (look.icons.empty()) {
      if (lights) look.icons.push_back("light");
      if (sockets) look.icons.push_back("plug");
    }
    return look;
  }
  // A device that feeds only other devices is tagged as a group and has no icons.
  if (!feeds.children.empty()) {
    look.tag = tagText("group");
    look.color = "orange";
    return look;
  }
  // An isolator is tagged only when none of the cases above applied.
  if (kind == "isolator") {
    look.tag = tagText("isolator");
    look.color = "orange";
    look.icons = {"toggle"};
  }
  return look;
}

// One cell is made per device that is neither blank nor terminal_block, ordered by position. The
// stable sort keeps rail order for equal positions.
std::vector<LabelCell> deviceLabelCells(const Document& document, const Rail& rail, const LabelTopology& topology,
                                        const Catalog& catalog, const i18n::Messages& messages) {
  std::vector<LabelCell> cells;
  std::vector<const Device*> devices;
  for (const Device& device : rail.devices) {
    if (device.spec.kind != "blank" && device.spec.kind != "terminal_block") devices.push_back(&device);
  }
  std::stable_sort(devices.begin(), devices.end(), [](const Device* a, const Device* b) { return a->position < b->position; });
  for (const Device* device : devices) {
    LabelCell cell;
    cell.deviceIds = {device->id};
    cell.start = device->position;
    cell.width = moduleWidth(device->spec);
    cell.autoLook = automaticLabel(document, *device, topology, catalog, messages);
    // The look starts as the automatic one, and each field present in the sticker overrides it.
    // edited is true whenever a sticker exists.
    cell.look = cell.autoLook;
    if (const auto& s = device->sticker) {
      cell.edited = true;
      if (s->tag) cell.look.tag = *s->tag;
      if (s->color) cell.look.color = *s->color;
      if (s->color2) cell.look.color2 = *s->color2;
      if (s->icons) cell.look.icons = *s->icons;
      if (s->text) cell.look.text = *s->text;
      if (s->bottom) cell.look.bottom = *s->bottom;
      if (s->bottomColor) cell.look.bottomColor = *s->bottomColor;
      if (s->background) cell.look.background = *s->background;
    }
    // The rating line is the upper-cased id, followed by " · " and the rating text when that text
    // is non-empty.
    cell.rating = upperCaseText(device->id);
    if (const std::string rating = deviceRatingText(device->spec, messages); !rating.empty()) {
      cell.rating += " \u00b7 " + rating;
    }
    // Phases are filled in only when the topology has an entry for the device.
    if (auto it = topology.phases.find(device->id); it != topology.phases.end()) cell.phases = it->second;
    cell.group = device->group.value_or("");
    cells.push_back(std::move(cell));
  }
  return cells;
}

}  // namespace tarvel::outputs
