// Energy-lab run configuration: defaults, reading and the adaptation for variants.
#include "lab/lab_config.h"

#include <algorithm>
#include <cmath>

namespace tarvel::lab {
namespace {

// A linear scan by id, used by adaptConfig to tell shared appliances from those only the variant
// has.
bool hasAppliance(const Document& d, const std::string& id) {
  return std::any_of(d.appliances.begin(), d.appliances.end(), [&](const Appliance& a) { return a.id == id; });
}

// True only for a source with this id whose type is "grid". A non-grid source with the same id
// does not count.
bool hasGrid(const Document& d, const std::string& id) {
  return std::any_of(d.sources.begin(), d.sources.end(), [&](const Source& s) { return s.id == id && s.type == "grid"; });
}

// Refuses non-numbers as well as NaN and the infinities.
bool finiteNumber(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

}  // namespace

LabConfig defaultLabConfig(const Document& document) {
  LabConfig config;
  for (const Appliance& a : document.appliances) {
    if (a.state == "on") config.appliancesOn.push_back(a.id);
  }
  // When no appliance is stored as on, every appliance is selected. A document with no appliances
  // still gives an empty list.
  if (config.appliancesOn.empty()) {
    for (const Appliance& a : document.appliances) config.appliancesOn.push_back(a.id);
  }
  for (const Source& s : document.sources) {
    if (s.type != "grid") continue;
    // Only the first grid in source order gets an outage: first at 28800 s, 14400 s off, then
    // 14400 s on.
    config.outage = Outage{s.id, 8 * kHourS, 4 * kHourS, 4 * kHourS};
    break;
  }
  return config;
}

// Every key is optional, and a missing key keeps the LabConfig default. The first bad value stops
// reading, leaving ok false with only that error.
LabConfigRead readLabConfig(const Json& json) {
  LabConfigRead out;
  if (!json.is_object()) {
    out.error = "the lab configuration must be a JSON object";
    return out;
  }
  LabConfig& c = out.config;
  if (json.contains("durationS")) {
    const Json& d = json["durationS"];
    // Exact comparison against the four durations, so 1000 or 3600.5 is refused.
    if (!finiteNumber(d) || (d.get<double>() != kHourS && d.get<double>() != 6 * kHourS && d.get<double>() != kDayS &&
                             d.get<double>() != kWeekS)) {
      out.error = "durationS must be 3600, 21600, 86400 or 604800, got " + writeJson(d);
      return out;
    }
    c.durationS = d.get<double>();
  }
  if (json.contains("appliancesOn")) {
    const Json& list = json["appliancesOn"];
    if (!list.is_array()) {
      out.error = "appliancesOn must be a list of appliance ids";
      return out;
    }
    // Ids are not checked against any document here, and duplicates are kept.
    for (const Json& id : list) {
      if (!id.is_string()) {
        out.error = "appliancesOn must be a list of appliance ids";
        return out;
      }
      c.appliancesOn.push_back(id.get<std::string>());
    }
  }
  // A null outage, like a missing one, means none, so labConfigToJson output reads back.
  if (json.contains("outage") && !json["outage"].is_null()) {
    const Json& o = json["outage"];
    if (!o.is_object() || !o.contains("gridId") || !o["gridId"].is_string()) {
      out.error = "outage must be {gridId, firstAtS, offS, onS}";
      return out;
    }
    Outage outage;
    outage.gridId = o["gridId"].get<std::string>();
    // Each pair binds a key to the member it fills, so all three share one check. A missing,
    // non-finite or negative value is refused.
    for (auto [key, field] : {std::pair{"firstAtS", &outage.firstAtS}, std::pair{"offS", &outage.offS},
                              std::pair{"onS", &outage.onS}}) {
      if (!o.contains(key) || !finiteNumber(o[key]) || o[key].get<double>() < 0) {
        out.error = std::string("outage.") + key + " must be a number of seconds \u2265 0";
        return out;
      }
      *field = o[key].get<double>();
    }
    // Hours off of 0 is no outage at all: the dialog yields none then.
    if (outage.offS > 0 && !outage.gridId.empty()) c.outage = outage;
  }
  if (json.contains("scenarioId") && !json["scenarioId"].is_null()) {
    if (!json["scenarioId"].is_string()) {
      out.error = "scenarioId must be a scenario id";
      return out;
    }
    c.scenarioId = json["scenarioId"].get<std::string>();
  }
  // Any finite number is accepted as the seed, fractions and negatives included.
  if (json.contains("seed")) {
    if (!finiteNumber(json["seed"])) {
      out.error = "seed must be a number";
      return out;
    }
    c.seed = json["seed"].get<double>();
  }
  // Reached only when every key that is present has passed.
  out.ok = true;
  return out;
}

// Every key is written, with null for an absent outage or scenario. A config with one of the four
// durations and an outage with offS above 0 reads back the same.
Json labConfigToJson(const LabConfig& c) {
  Json out = Json::object();
  out["durationS"] = c.durationS;
  out["appliancesOn"] = c.appliancesOn;
  if (c.outage) {
    out["outage"] = Json{{"gridId", c.outage->gridId}, {"firstAtS", c.outage->firstAtS}, {"offS", c.outage->offS},
                         {"onS", c.outage->onS}};
  } else {
    out["outage"] = nullptr;
  }
  out["scenarioId"] = c.scenarioId ? Json(*c.scenarioId) : Json(nullptr);
  out["seed"] = c.seed;
  return out;
}

// Rounds durationS / 480 to the nearest whole by adding 0.5 and flooring, then raises it to 10.
// For example, 21600 gives 45, and 3600 gives 7.5, which rounds to 8 and becomes 10.
double sampleIntervalS(double durationS) { return std::max(10.0, std::floor(durationS / 480 + 0.5)); }

// The selection is rebuilt in the variant's appliance order. Selected ids the variant lacks are
// dropped.
LabConfig adaptConfig(const LabConfig& config, const Document& current, const Document& variant) {
  LabConfig out = config;
  out.appliancesOn.clear();
  for (const Appliance& a : variant.appliances) {
    const bool selected = std::find(config.appliancesOn.begin(), config.appliancesOn.end(), a.id) != config.appliancesOn.end();
    // An appliance the current document also has keeps its selected state. One that only the
    // variant has counts as on when its stored state is "on".
    if (hasAppliance(current, a.id) ? selected : a.state == "on") out.appliancesOn.push_back(a.id);
  }
  // Both the outage and the scenario are dropped when the variant lacks the grid or scenario id
  // they name.
  if (out.outage && !hasGrid(variant, out.outage->gridId)) out.outage.reset();
  if (out.scenarioId) {
    const bool has = std::any_of(variant.scenarios.begin(), variant.scenarios.end(),
                                 [&](const Scenario& s) { return s.id == *out.scenarioId; });
    if (!has) out.scenarioId.reset();
  }
  return out;
}

}  // namespace tarvel::lab
