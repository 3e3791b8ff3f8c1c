// Node texts of the single-line diagram. Numbers take the locale's decimal mark; unit letters come
// from the panel's unit table.
#include "outputs/single_line_texts.h"

#include "canvas/board_views.h"
#include "canvas/text_fit.h"
#include "catalog/catalog_search.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "i18n/number_format.h"
#include "i18n/units.h"

namespace tarvel::outputs {

namespace {

// The maximum characters kept before ellipsizing source names, device labels and line names.
constexpr std::size_t kSldSourceNameChars = 15;
constexpr std::size_t kSldLabelChars = 14;
constexpr std::size_t kSldLineNameChars = 18;

// Holds only a reference to the messages, so it must not outlive them. Its numbers default to one
// decimal digit in the locale's format.
class SldWords {
 public:
  explicit SldWords(const i18n::Messages& messages) : m_(messages) {}

  std::string num(double value, int digits = 1) const { return i18n::formatDecimal(m_.locale(), value, digits); }
  std::string unit(std::string_view u, double value, int digits = 1) const {
    return i18n::formatUnit(m_, "panel", u, value, digits);
  }
  std::string amps(double value) const { return unit("a", value); }
  std::string t(std::string_view key, const Json& params = Json::object()) const { return m_.t(key, params); }
  const i18n::Messages& messages() const { return m_; }

 private:
  const i18n::Messages& m_;
};

// ", 2P" after a rating, unless the device has a single pole (or says nothing of its poles).
std::string sldPolesSuffix(const DeviceSpec& spec) {
  // Returns nothing when the poles are absent, empty or count as one. Otherwise the stored text is
  // appended as it is, for example ", 2P".
  if (!spec.poles || spec.poles->empty() || poleCount(*spec.poles) == 1) return {};
  return ", " + *spec.poles;
}

std::string sldCurveRating(const DeviceSpec& spec, const SldWords& w) {
  // The curve letter, "C" when none is given, is followed directly by the rating, which falls back
  // to 0.
  return spec.curve.value_or("C") + w.num(spec.ratedA.value_or(0));
}

std::string sldVoltageWindow(const DeviceSpec& spec, const SldWords& w) {
  // Both bounds are required. The lower bound is a bare number and the upper bound carries the
  // unit, joined by an en dash.
  if (!spec.uMinV || !spec.uMaxV) return {};
  return w.num(*spec.uMinV) + "–" + w.unit("v", *spec.uMaxV);
}

// The separator is written only when both sides are non-empty; two empty sides give an empty
// string.
std::string sldJoin(std::string a, std::string_view b, std::string_view separator = ", ") {
  if (b.empty()) return a;
  if (a.empty()) return std::string(b);
  a += separator;
  a += b;
  return a;
}

// Chooses the text by the spec's kind; kinds not listed here give an empty rating. The current
// text is empty when no rated current is given.
std::string sldRating(const DeviceSpec& spec, const SldWords& w) {
  const std::string& kind = spec.kind;
  const std::string current = spec.ratedA ? w.amps(*spec.ratedA) : std::string();
  if (kind == "breaker") {
    if (spec.motor) {
      // A motor breaker shows its rated current, then its setting range in parentheses, with the
      // unit only after the upper bound.
      return current + " (" + w.num(spec.motor->minA) + "–" + w.amps(spec.motor->maxA) + ")";
    }
    return (spec.dc.value_or(false) ? "DC " : "") + sldCurveRating(spec, w) + sldPolesSuffix(spec);
  }
  // DC replaces the curve, which otherwise defaults to "gG". The rated current follows after a
  // space.
  if (kind == "fuse") return (spec.dc.value_or(false) ? "DC" : spec.curve.value_or("gG")) + " " + current;
  if (kind == "isolator") return (spec.dc.value_or(false) ? "DC " : "") + current + sldPolesSuffix(spec);
  if (kind == "rcd") return sldJoin(current, spec.residualMa ? w.unit("ma", *spec.residualMa) : "");
  if (kind == "rcbo") return sldJoin(sldCurveRating(spec, w), spec.residualMa ? w.unit("ma", *spec.residualMa) : "");
  if (kind == "afdd") {
    std::string out = "AFDD " + sldCurveRating(spec, w);
    // A residual current is shown only when it is positive; rcd and rcbo show it whenever it is
    // present.
    if (spec.residualMa && *spec.residualMa > 0) out += ", " + w.unit("ma", *spec.residualMa);
    return out;
  }
  if (kind == "spd") return sldJoin(spec.testClass.value_or(""), spec.maxKa ? w.unit("ka", *spec.maxKa) : "");
  if (kind == "changeover") {
    // An automatic changeover shows the translated word; a manual one shows the switch positions.
    // The current is joined after a space.
    const std::string mode = spec.automatic ? w.t("panel.singleLine.ats") : std::string("I-0-II");
    return sldJoin(mode, current, " ");
  }
  if (kind == "voltage_relay") return sldVoltageWindow(spec, w);
  if (kind == "phase_relay") {
    if (spec.asymmetryV) {
      Json p = Json::object();
      p["v"] = w.unit("v", *spec.asymmetryV);
      return w.t("panel.singleLine.phaseControlAsym", p);
    }
    return w.t("panel.singleLine.phaseControl");
  }
  if (kind == "phase_selector") return sldJoin(current, sldVoltageWindow(spec, w));
  if (kind == "current_relay") return spec.thresholdA ? "> " + w.amps(*spec.thresholdA) : std::string();
  if (kind == "time_relay") return w.t("panel.singleLine.timeRelay");
  if (kind == "meter" || kind == "socket") return current;
  if (kind == "current_transformer") {
    if (!spec.ratedA) return {};
    // A current transformer shows the primary as a bare number and the secondary with its unit,
    // taking 5 when none is given.
    return w.num(*spec.ratedA) + "/" + w.amps(spec.secondaryA.value_or(5));
  }
  if (kind == "contactor") return current + sldPolesSuffix(spec);
  if (kind == "thermal_relay") {
    // The setting is preferred over the maximum current.
    const std::optional<double> a = spec.settingA ? spec.settingA : spec.maxA;
    return a ? w.amps(*a) : std::string();
  }
  return {};
}

std::string sldUpper(std::string_view id) { return upperCaseText(id); }

std::string sldCatalogName(const std::optional<std::string>& slug, const SldWords& w, const CatalogLookup& catalog) {
  // Returns empty for a missing or empty slug, an empty lookup, or an entry the lookup cannot
  // find.
  if (!slug || slug->empty() || !catalog) return {};
  const CatalogEntry* entry = catalog(*slug);
  return entry ? displayName(*entry, w.messages().locale()) : std::string();
}

SingleLineTexts sldSourceTexts(const Source& source, const SldWords& w, const CatalogLookup& catalog) {
  const std::string name = singleLineSourceName(source, w.messages(), catalog);
  const std::string rating = sourceRatingText(source, w.messages());
  SingleLineTexts out;
  // Only the visible line is ellipsized; the tooltip keeps the full name, the rating and, on its
  // own line, any catalog name.
  out.lines.push_back(canvas::ellipsize(name, kSldSourceNameChars));
  if (!rating.empty()) out.lines.push_back(rating);
  out.tooltip = sldJoin(name, rating);
  const std::string catalogName = sldCatalogName(source.catalogRef, w, catalog);
  if (!catalogName.empty()) out.tooltip += "\n" + catalogName;
  return out;
}

SingleLineTexts sldDeviceTexts(const Device& device, const SldWords& w) {
  const std::string id = sldUpper(device.id);
  const std::string rating = sldRating(device.spec, w);
  SingleLineTexts out;
  out.lines.push_back(id);
  if (!rating.empty()) out.lines.push_back(rating);
  // Runs of spaces are collapsed before ellipsizing, and an empty result adds no line.
  const std::string label = device.label ? canvas::collapseSpaces(*device.label) : std::string();
  if (!label.empty()) out.lines.push_back(canvas::ellipsize(label, kSldLabelChars));
  const std::string kindKey = "panel.singleLine.kinds." + device.spec.kind;
  // Falls back to the raw kind when no translation exists for it.
  const std::string kindName = w.messages().find(kindKey) ? w.t(kindKey) : device.spec.kind;
  out.tooltip = sldJoin(id + ": " + kindName, rating, " ");
  if (!label.empty()) out.tooltip += "\n" + label;
  return out;
}

SingleLineTexts sldLineTexts(const Document& d, const Line& line, double installedW, const SldWords& w) {
  SingleLineTexts out;
  const std::string name = canvas::collapseSpaces(line.name);
  if (!name.empty()) out.lines.push_back(canvas::ellipsize(name, kSldLineNameChars));
  // The cable line needs both cores and cross-section to be positive. The cross-section gets two
  // digits, and the length is added only when it is positive.
  if (line.cable.cores > 0 && line.cable.crossSectionMm2 > 0) {
    std::string cable = w.num(line.cable.cores, 0) + "×" + w.unit("mm2", line.cable.crossSectionMm2, 2);
    if (line.cable.lengthM > 0) cable += " · " + w.unit("m", line.cable.lengthM);
    out.lines.push_back(std::move(cable));
  }
  if (installedW > 0) {
    Json p = Json::object();
    p["power"] = i18n::formatPower(w.messages(), installedW);
    out.lines.push_back(w.t("panel.singleLine.load", p));
  }
  if (line.feeds) {
    // Every panel with the fed id and a non-empty name adds its own line.
    for (const Panel& panel : panelsOf(d)) {
      if (panel.id == *line.feeds && !panel.name.empty()) out.lines.push_back("→ " + panel.name);
    }
  }
  // The tooltip repeats the shown lines one per row, including the ellipsized name.
  for (const std::string& l : out.lines) out.tooltip = sldJoin(out.tooltip, l, "\n");
  return out;
}

}  // namespace

std::string deviceRatingText(const DeviceSpec& spec, const i18n::Messages& messages) {
  return sldRating(spec, SldWords(messages));
}

std::string sourceRatingText(const Source& source, const i18n::Messages& messages) {
  const SldWords w(messages);
  // A source without a spec is read through this default-constructed one, so every field is
  // absent.
  static const SourceSpec kNoSpec;
  const SourceSpec& spec = source.spec ? *source.spec : kNoSpec;
  // Three-phase means the source reports exactly three phases.
  const bool three = sourcePhases(source).size() == 3;
  const std::string& type = source.type;
  if (type == "grid") {
    const double v = source.voltageV.value_or(230);
    // The line-to-line voltage follows the phase voltage (220 V gives 380 V), never a fixed 400.
    if (three) return "3~ " + w.num(v, 0) + "/" + w.unit("v", lineToLineVoltage(v), 0);
    return "~ " + w.unit("v", v, 0);
  }
  // Watt-hours are divided by 1000 and shown as kWh with two digits, so 5120 Wh gives 5.12.
  if (type == "power_station") return spec.capacityWh ? w.unit("kwh", *spec.capacityWh / 1000, 2) : std::string();
  if (type == "generator") {
    if (!spec.ratedOutputW) return {};
    return (three ? "3~ " : "") + i18n::formatPower(messages, *spec.ratedOutputW);
  }
  if (type == "battery") {
    return sldJoin(spec.voltageV ? w.unit("v", *spec.voltageV) : "", spec.capacityAh ? w.unit("ah", *spec.capacityAh) : "");
  }
  if (type == "inverter" || type == "pv_inverter") {
    return spec.ratedOutputW ? i18n::formatPower(messages, *spec.ratedOutputW) : std::string();
  }
  if (type == "solar") return spec.peakW ? i18n::formatPower(messages, *spec.peakW) + "p" : std::string();
  if (type == "stabilizer") return spec.ratedOutputW ? w.unit("kva", *spec.ratedOutputW / 1000) : std::string();
  return {};
}

std::string singleLineSourceName(const Source& source, const i18n::Messages& messages, const CatalogLookup& catalog) {
  const SldWords w(messages);
  // Grids take the canvas title. Other sources try the catalog name, then the translated type
  // name, then the raw type.
  if (source.type == "grid") return canvas::sourceTitle(source, &messages);
  std::string name = sldCatalogName(source.catalogRef, w, catalog);
  if (!name.empty()) return name;
  const std::string key = "panel.singleLine.sources." + source.type;
  return messages.find(key) ? messages.t(key) : source.type;
}

// The indexes hold pointers into `document`, so the document must outlive the book. With duplicate
// ids, emplace keeps the first.
SingleLineTextBook::SingleLineTextBook(const Document& document, const i18n::Messages& messages,
                                       CatalogLookup catalog)
    : document_(document), messages_(messages), catalog_(std::move(catalog)) {
  for (const Source& s : document.sources) sources_.emplace(s.id, &s);
  for (const Rail& rail : document.panel.rails) {
    for (const Device& device : rail.devices) devices_.emplace(device.id, &device);
  }
  for (const Line& l : document.lines) lines_.emplace(l.id, &l);
  // A line's installed load: the rated powers of the appliances on its points, all running.
  std::unordered_map<std::string_view, std::string_view> lineOfFixture;
  for (const Fixture& f : document.fixtures) lineOfFixture.emplace(f.id, f.lineId);
  for (const Appliance& a : document.appliances) {
    auto it = lineOfFixture.find(a.fixtureId);
    if (it != lineOfFixture.end()) installedW_[it->second] += a.powerW;
  }
}

// A node of unknown kind or id gets empty texts, so its symbol is drawn with no lines and no
// tooltip.
SingleLineTexts SingleLineTextBook::texts(const SingleLineNode& node) const {
  const SldWords w(messages_);
  if (node.kind == "source") {
    if (auto it = sources_.find(node.id); it != sources_.end()) return sldSourceTexts(*it->second, w, catalog_);
  } else if (node.kind == "device") {
    if (auto it = devices_.find(node.id); it != devices_.end()) return sldDeviceTexts(*it->second, w);
  } else if (node.kind == "line") {
    if (auto it = lines_.find(node.id); it != lines_.end()) {
      auto watts = installedW_.find(node.id);
      // A line with no appliances gets 0 W, which leaves out the load line.
      return sldLineTexts(document_, *it->second, watts == installedW_.end() ? 0 : watts->second, w);
    }
  }
  return {};
}

}  // namespace tarvel::outputs
