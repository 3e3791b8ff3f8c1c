// Names, quantities and groups of the parts list (see spec_names.h).
#include "outputs/spec_names.h"

#include <algorithm>
#include <cmath>

#include "document/wire_conventions.h"
#include "i18n/collation.h"
#include "i18n/number_format.h"

namespace tarvel::outputs {
namespace {

// Returns the member only when it is present and a JSON number; a missing key, null or numeric
// text such as "16" all give the fallback, which defaults to 0. A name built from bad data
// therefore shows 0 rather than failing.
double numberField(const Json& item, const char* key, double fallback = 0) {
  const auto it = item.find(key);
  return it != item.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string textField(const Json& item, const char* key) { return textMember(item, key); }

// Keeps a reference to the messages and a copy of their locale. Each naming method below picks a
// message under labels.spec.names and fills its placeholders with numbers formatted in that
// locale. The messages must outlive the namer; specLineName builds one on the stack for each call.
class SpecNamer {
 public:
  explicit SpecNamer(const i18n::Messages& messages) : m_(messages), locale_(messages.locale()) {}

  // The key is only the last part of the message path: "breakerDc" reads
  // labels.spec.names.breakerDc.
  std::string name(const std::string& key, Json params) const {
    return m_.t("labels.spec.names." + key, params);
  }
  // Formats with at most one decimal, the same way specNumber does.
  std::string num(double v) const { return i18n::formatDecimal(locale_, v, 1); }
  // Cross-sections keep their second decimal: 0.75 mm² is a size of its own.
  std::string mm2(double v) const { return i18n::formatDecimal(locale_, v, 2); }
  // Passes n twice: once as the plural count that chooses the message form, once as formatted text
  // for the {n} placeholder. For example, count("rail", 2) reads labels.spec.counts.rail in its
  // form for 2.
  std::string count(const char* what, double n) const {
    return m_.t(std::string("labels.spec.counts.") + what, n, Json{{"n", num(n)}});
  }
  // A missing or non-numeric member is shown as 0.
  std::string field(const Json& item, const char* key) const { return num(numberField(item, key)); }

  std::string device(const Json& d) const;
  std::string enclosure(const Json& item) const;
  std::string busbar(const Json& item) const;
  std::string equipment(const Json& item) const;
  std::string fixture(const Json& item) const;

  const i18n::Messages& m_;
  std::string locale_;
};

// Chooses a message by the descriptor's kind and fills it from the descriptor's settings. The DC
// variants depend only on whether a "dc" member exists, not on its value. An unknown kind is
// returned as raw text, and an empty kind gives an empty name.
std::string SpecNamer::device(const Json& d) const {
  const std::string kind = textField(d, "kind");
  const std::string poles = textField(d, "poles");
  const std::string curve = textField(d, "curve");
  const std::string a = field(d, "ratedA");
  const bool dc = d.contains("dc");
  if (kind == "blank") return name("blank", {{"n", field(d, "modules")}});
  if (kind == "terminal_block") {
    const std::string conductors = textField(d, "conductors");
    // The member tested decides the message: "input" gives input terminals, "outputs" gives a
    // distribution block, and anything else is a plain terminal block.
    if (d.contains("input")) return name("inputTerminals", {{"conductors", conductors}, {"mm2", mm2(numberField(d, "crossSectionMm2"))}});
    if (d.contains("outputs")) {
      return name("distributionBlock", {{"conductor", conductors},
                                        {"a", a},
                                        {"inMm2", mm2(numberField(d, "inputMm2", numberField(d, "crossSectionMm2")))},
                                        {"n", field(d, "outputs")},
                                        {"outMm2", mm2(numberField(d, "crossSectionMm2"))}});
    }
    // Counts one block per space-separated conductor word. "L N PE" has 2 spaces, so it counts as
    // 3 blocks, and empty text counts as 0. The count assumes single spaces between words.
    const double blocks = conductors.empty() ? 0 : 1 + std::count(conductors.begin(), conductors.end(), ' ');
    return name("terminalBlock", {{"conductors", conductors}, {"mm2", mm2(numberField(d, "crossSectionMm2"))}, {"n", num(blocks)}});
  }
  if (kind == "breaker") {
    // A motor breaker is named only by its adjustable range, taken from the nested "motor" object;
    // poles, curve and rating are not used.
    if (d.contains("motor")) {
      return name("motorBreaker", {{"min", field(d["motor"], "minA")}, {"max", field(d["motor"], "maxA")}});
    }
    return name(dc ? "breakerDc" : "breaker", {{"poles", poles}, {"curve", curve}, {"a", a}});
  }
  if (kind == "fuse") return name(dc ? "fuseDc" : "fuse", {{"a", a}, {"poles", poles}});
  if (kind == "isolator") return name(dc ? "isolatorDc" : "isolator", {{"poles", poles}, {"a", a}});
  if (kind == "rcd") return name("rcd", {{"poles", poles}, {"a", a}, {"ma", field(d, "residualMa")}});
  if (kind == "rcbo") return name("rcbo", {{"poles", poles}, {"curve", curve}, {"a", a}, {"ma", field(d, "residualMa")}});
  if (kind == "afdd") {
    // An AFDD that also carries a residual current is named as the combined AFDD/RCBO article.
    if (d.contains("residualMa")) {
      return name("afddRcbo", {{"poles", poles}, {"curve", curve}, {"a", a}, {"ma", field(d, "residualMa")}});
    }
    return name("afdd", {{"poles", poles}, {"curve", curve}, {"a", a}});
  }
  if (kind == "spd") {
    // A four-pole arrester protects three phases and the neutral: the trade calls it 3P+N.
    return name("spd", {{"cls", textField(d, "testClass")}, {"poles", poles == "4P" ? "3P+N" : poles}, {"ka", field(d, "maxKa")}});
  }
  if (kind == "changeover") {
    // "automatic" takes precedence and gives an ATS. Otherwise only the layout "common-top" gives
    // a changeover; every other layout, a missing one included, is named as rotary.
    const char* key = d.contains("automatic") ? "ats" : textField(d, "layout") == "common-top" ? "changeover" : "rotary";
    return name(key, {{"poles", poles}, {"a", a}});
  }
  if (kind == "voltage_relay") {
    // "phases" defaults to 1, so only an explicit 3 gives the three-phase names. Any output other
    // than "power", a missing one included, gives the contact variants, which take no parameters.
    const bool three = numberField(d, "phases", 1) == 3;
    if (textField(d, "output") != "power") return name(three ? "voltageRelayContact3" : "voltageRelayContact", Json::object());
    if (three) return name("voltageRelay3", {{"a", a}});
    return name(d.contains("throughNeutral") ? "voltageRelayN" : "voltageRelay", {{"a", a}});
  }
  if (kind == "phase_relay") return name("phaseRelay", Json::object());
  if (kind == "phase_selector") return name("phaseSelector", {{"a", a}});
  if (kind == "current_relay") return name("currentRelay", {{"a", a}});
  if (kind == "time_relay") return name("timeRelay", {{"a", a}});
  if (kind == "contactor") return name("contactor", {{"poles", poles}, {"a", a}});
  if (kind == "intermediate_relay") return name("intermediateRelay", {{"contacts", count("changeover", numberField(d, "contacts"))}});
  if (kind == "thermal_relay") return name("thermalRelay", {{"min", field(d, "minA")}, {"max", field(d, "maxA")}});
  if (kind == "meter") {
    // A meter without "phases" reads as 0 and is named single-phase. The CT variant exists only
    // for three-phase meters.
    if (numberField(d, "phases") == 3) return name(d.contains("ct") ? "meter3ct" : "meter3", {{"a", a}});
    return name("meter", {{"a", a}});
  }
  if (kind == "current_transformer") return name("currentTransformer", {{"a", a}, {"s", field(d, "secondaryA")}});
  if (kind == "indicator") {
    const std::string color = textField(d, "color");
    // The colour word comes from a separate message table for three-phase indicators, keyed by the
    // raw colour text.
    if (numberField(d, "phases") == 3) {
      return name("indicator3", {{"color", m_.t("labels.spec.names.indicatorColors3." + color)}});
    }
    return name("indicator", {{"color", m_.t("labels.spec.names.indicatorColors." + color)}});
  }
  if (kind == "plc") return name("plc", {{"inputs", field(d, "inputs")}, {"outputs", field(d, "outputs")}});
  if (kind == "power_supply") return name("powerSupply", {{"v", field(d, "outputV")}, {"w", field(d, "ratedW")}});
  if (kind == "socket") return name("socket", {{"a", a}});
  return kind;
}

// An item that carries "name" gets the named message; rails and modules each go through the plural
// counts.
std::string SpecNamer::enclosure(const Json& item) const {
  Json params{{"rails", count("rail", numberField(item, "rails"))}, {"modules", count("module", numberField(item, "modules"))}};
  if (item.contains("name")) {
    params["name"] = textField(item, "name");
    return name("enclosureNamed", params);
  }
  return name("enclosure", params);
}

// Only the kind "bus" gives a busbar, named by its conductor, with separate messages for N and PE.
// Every other kind is named as a comb: a "phases" member makes it 3P, the conductor L makes it 1P,
// and any other conductor, such as N, is shown as written.
std::string SpecNamer::busbar(const Json& item) const {
  const std::string conductor = textField(item, "conductor");
  if (textField(item, "kind") == "bus") {
    const std::string pins = count("terminal", numberField(item, "pins"));
    if (conductor == "N") return name("busN", {{"pins", pins}});
    if (conductor == "PE") return name("busPE", {{"pins", pins}});
    return name("busPhase", {{"c", conductor}, {"pins", pins}});
  }
  const std::string c = item.contains("phases") ? "3P" : conductor == "L" ? "1P" : conductor;
  return name("comb", {{"c", c}, {"teeth", count("terminal", numberField(item, "teeth"))}});
}

std::string SpecNamer::fixture(const Json& item) const {
  const std::string kind = textField(item, "kind");
  // The presence of "phases" alone selects the three-phase outlet.
  if (kind == "outlet") return name(item.contains("phases") ? "outlet3" : "outlet", {{"a", field(item, "ratedA")}});
  if (kind == "switch") return name("lightSwitch", Json::object());
  if (kind == "light") return name("light", Json::object());
  return kind;
}

std::string SpecNamer::equipment(const Json& item) const {
  const std::string type = textField(item, "type");
  const std::string w = field(item, "ratedOutputW");
  // "Three-phase" here means only that the item has a "phases" member; its value is not read.
  const bool three = item.contains("phases");
  if (type == "power_station") return name("powerStation", {{"wh", field(item, "capacityWh")}, {"w", w}});
  if (type == "generator") return name(three ? "generator3" : "generator", {{"w", w}});
  if (type == "battery") return name("battery", {{"v", field(item, "voltageV")}, {"ah", field(item, "capacityAh")}});
  if (type == "inverter") {
    // With "dcMinV" present, the DC input is shown as a range joined by an en dash, such as
    // 120–450. Otherwise it is the single dcVoltageV.
    const std::string dc = item.contains("dcMinV") ? field(item, "dcMinV") + "\u2013" + field(item, "dcMaxV")
                                                   : field(item, "dcVoltageV");
    return name(three ? "inverter3" : "inverter", {{"w", w}, {"dc", dc}});
  }
  if (type == "solar") {
    // "panels" defaults to 1, so only a count above 1 is named as a string of panels.
    const double panels = numberField(item, "panels", 1);
    if (panels > 1) return name("solarString", {{"n", num(panels)}, {"w", field(item, "panelW")}});
    return name("solarPanel", {{"w", field(item, "panelW")}});
  }
  if (type == "pv_inverter") return name("pvInverter", {{"w", w}});
  if (type == "stabilizer") {
    std::string regulation = textField(item, "regulation");
    // Any regulation other than triac or servo, a missing one included, is named as relay. The
    // power is shown in kVA as watts over 1000, so 10000 W shows as 10.
    if (regulation != "triac" && regulation != "servo") regulation = "relay";
    return name("stabilizer." + regulation, {{"kva", num(numberField(item, "ratedOutputW") / 1000)}});
  }
  return type;
}

// An empty key from wireColourMessageKey means the colour has no message of its own. The raw
// colour text is then shown through the custom message. Otherwise only the part after the key's
// last dot is used; a key without a dot is used whole, because npos + 1 wraps to 0.
std::string wireColourText(const i18n::Messages& m, const std::string& color) {
  const std::string key = wireColourMessageKey(color);
  if (key.empty()) return m.t("labels.spec.wireColors.custom", Json{{"hex", color}});
  return m.t("labels.spec.wireColors." + key.substr(key.rfind('.') + 1));
}

}  // namespace

std::string specNumber(const i18n::Messages& messages, double value) {
  return i18n::formatDecimal(messages.locale(), value, 1);
}

// Chooses the namer by section. A device line without a "device" member is named from an empty
// object, so its name comes out empty.
std::string specLineName(const SpecLine& line, const i18n::Messages& messages) {
  const SpecNamer n(messages);
  const Json& item = line.item;
  switch (line.section) {
    case SpecSection::Enclosures: return n.enclosure(item);
    case SpecSection::Devices: return n.device(item.contains("device") ? item["device"] : Json::object());
    case SpecSection::Busbars: return n.busbar(item);
    case SpecSection::Cables:
      return n.name("cable", {{"cores", n.field(item, "cores")}, {"mm2", n.mm2(numberField(item, "crossSectionMm2"))}});
    case SpecSection::Wires:
      return n.name("wire", {{"mm2", n.mm2(numberField(item, "crossSectionMm2"))},
                             {"color", wireColourText(messages, textField(item, "color"))}});
    case SpecSection::Fixtures: return n.fixture(item);
    case SpecSection::Equipment: return n.equipment(item);
  }
  // Reached only for a section value outside the enumeration.
  return {};
}

// The unit word is translated through labels.spec.units plus the line's unit, which is pcs or m.
std::string specQuantityText(const SpecLine& line, const i18n::Messages& messages) {
  return messages.t("labels.spec.quantity",
                    Json{{"n", specNumber(messages, line.quantity)}, {"unit", messages.t("labels.spec.units." + line.unit)}});
}

std::string specRemark(const SpecLine& line, const i18n::Messages& messages) {
  // Only cable lines that have at least one circuit without a usable length get a remark.
  if (line.section != SpecSection::Cables || line.unmeasured == 0) return {};
  const std::string lines = messages.t("labels.spec.counts.line", line.unmeasured,
                                       Json{{"n", specNumber(messages, line.unmeasured)}});
  return messages.t("labels.spec.unmeasured", Json{{"lines", lines}});
}

// A new group starts whenever the section changes from the previous line. Lines already in section
// order therefore give one group per section. Each row keeps its line's index, which the sort then
// uses to reach the item.
std::vector<SpecGroup> specGroups(const std::vector<SpecLine>& lines, const i18n::Messages& messages) {
  std::vector<SpecGroup> groups;
  const std::string locale = messages.locale();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SpecLine& line = lines[i];
    if (groups.empty() || groups.back().section != line.section) {
      SpecGroup group;
      group.section = line.section;
      group.title = messages.t("labels.spec.sections." + std::string(sectionKey(line.section)));
      groups.push_back(std::move(group));
    }
    groups.back().rows.push_back({i, specLineName(line, messages), specQuantityText(line, messages), specRemark(line, messages)});
  }
  for (SpecGroup& group : groups) {
    // Panel rows keep the order of the lines.
    if (group.section == SpecSection::Enclosures) continue;
    // Rank of each row's device kind by its first appearance in the group (0 outside devices).
    std::vector<std::string> kinds;
    // Indexed by line index, not by row, so it is sized to all lines. Rows without a device keep
    // rank 0, and outside the device section the sort is by name alone.
    std::vector<std::size_t> rank(lines.size(), 0);
    for (const SpecRow& row : group.rows) {
      const Json& item = lines[row.line].item;
      if (!item.contains("device")) continue;
      const std::string kind = textMember(item["device"], "kind");
      auto it = std::find(kinds.begin(), kinds.end(), kind);
      // A new kind gets the size of the list before it is appended, which is its new index. For
      // rows of kinds breaker, rcd, breaker the ranks are 0, 1, 0.
      rank[row.line] = static_cast<std::size_t>(it - kinds.begin());
      if (it == kinds.end()) kinds.push_back(kind);
    }
    // Stable, so rows whose names collate as equal keep the order of their lines.
    std::stable_sort(group.rows.begin(), group.rows.end(), [&](const SpecRow& a, const SpecRow& b) {
      if (rank[a.line] != rank[b.line]) return rank[a.line] < rank[b.line];
      return i18n::collate(locale, a.name, b.name) < 0;
    });
  }
  return groups;
}

}  // namespace tarvel::outputs
