// The scenario timeline's model (see live_timeline.h).
#include "views/live_timeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "canvas/board_view_texts.h"
#include "engine/scenario_recording.h"
#include "i18n/number_format.h"

namespace tarvel::views {
namespace {

// Only numeric values count. Strings, booleans and a missing value give nullopt.
std::optional<double> timelineNumber(const std::optional<Json>& value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// Numbers go through formatNumber. Null, arrays and objects give an empty string.
std::string timelineValueText(const std::optional<Json>& value) {
  if (!value) return "";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
  return value->is_number() ? formatNumber(value->get<double>()) : "";
}

// Faults on the board make a mark red; changes of supply make it amber.
int timelineSeverity(const std::string& type) {
  // Severity 2 marks a fault or surge as danger and 1 a supply change as warning; everything else
  // is 0.
  if (type == "fault.short" || type == "fault.arc" || type == "fault.leakage" || type == "source.surge") return 2;
  if (type == "source.availability" || type == "source.voltage" || type == "station.soc" || type == "outage.schedule") {
    return 1;
  }
  return 0;
}

}  // namespace

std::string scenarioEventText(const ScenarioEvent& e, const LiveNames& names) {
  const i18n::Messages& m = names.messages();
  // The name fills {who} in the scenario keys and {name} in the log keys.
  const std::string who = names.nameOf(e.target);
  const std::string locale = m.locale();
  const auto num = [&](double v, int digits) { return i18n::formatDecimal(locale, v, digits); };
  const auto v = timelineNumber(e.value);
  Json p = Json::object();
  p["who"] = who;
  const auto say = [&](const std::string& key) { return m.t("simulation.scenario." + key, p); };
  const std::string& type = e.type;
  if (type == "source.voltage") {
    p["v"] = num(std::round(v.value_or(0)), 0);
    if (e.phase) {
      p["phase"] = *e.phase;
      // A phase voltage at or below zero is worded as a lost phase. A missing value falls through
      // to phaseVoltage with v = 0.
      if (v && *v <= 0) return m.t("simulation.log.sourceVoltage.phaseLost", {{"name", who}, {"phase", *e.phase}});
      return say("phaseVoltage");
    }
    return say("voltage");
  }
  if (type == "source.availability") {
    // Only a boolean true reads as voltage back. A missing or non-boolean value reads as lost.
    const bool on = e.value && e.value->is_boolean() && e.value->get<bool>();
    return m.t(on ? "simulation.log.voltageBack" : "simulation.log.voltageLost", {{"name", who}});
  }
  if (type == "source.surge") {
    return m.t("simulation.log.surge.title", {{"name", who}, {"ka", num(v.value_or(0), 3)}});
  }
  if (type == "station.soc") {
    p["v"] = num(std::round(v.value_or(0)), 0);
    return say("soc");
  }
  if (type == "device.set") {
    const std::string state = timelineValueText(e.value);
    const std::string key = "simulation.scenario.deviceStates." + state;
    // A state with a translation is shown translated; otherwise the raw value text is shown.
    p["state"] = m.find(key) ? m.t(key) : state;
    return say("deviceSet");
  }
  if (type == "device.reset") return say("reset");
  if (type == "rcd.test") return say("rcdTest");
  if (type == "appliance.set") return say(timelineValueText(e.value) == "on" ? "applianceOn" : "applianceOff");
  if (type == "fault.short") return say("short");
  if (type == "fault.arc") return say("arc");
  if (type == "fault.clear") return say("clear");
  if (type == "fault.leakage") {
    // A zero, negative or missing leakage reads as clearing it.
    if (!v || *v <= 0) return say("leakClear");
    p["v"] = num(*v, 3);
    return say("leak");
  }
  if (type == "generator.start") return say("generatorStart");
  if (type == "generator.stop") return say("generatorStop");
  if (type == "fuel.refill") {
    p["v"] = num(v.value_or(0), 3);
    return say("refill");
  }
  if (type == "switch.set") return say(timelineValueText(e.value) == "off" ? "lightsOff" : "lightsOn");
  if (type == "solar.clouds") {
    p["v"] = num(std::round(v.value_or(0)), 0);
    return say("clouds");
  }
  if (type == "outage.schedule") {
    // Seconds are turned into whole hours. For example, 5400 s is 1.5 h, which rounds to 2.
    p["off"] = num(std::round(e.offS.value_or(0) / 3600), 0);
    p["on"] = num(std::round(e.onS.value_or(0) / 3600), 0);
    return say("outage");
  }
  // Any unhandled type reads as the raw type followed by the name.
  return type + ": " + who;
}

Json timelineModel(const std::vector<ScenarioEvent>& events, double nowS, bool recording, const LiveNames& names) {
  const i18n::Messages& m = names.messages();
  // The track runs at least to the whole second after the current time.
  const double length = std::max(engine::scenarioTimelineS(events, 0), std::ceil(nowS - 1e-9));
  // Marks: one per distinct time, in time order.
  std::map<double, std::vector<const ScenarioEvent*>> byTime;
  for (const ScenarioEvent& e : events) {
    // Non-finite times get no mark. The map keeps marks sorted by time, and events at exactly the
    // same atS share one mark, with their texts in input order.
    if (std::isfinite(e.atS)) byTime[e.atS].push_back(&e);
  }
  Json marks = Json::array();
  Json status;
  for (const auto& [at, list] : byTime) {
    int severity = 0;
    std::string texts;
    for (const ScenarioEvent* e : list) {
      severity = std::max(severity, timelineSeverity(e->type));
      if (!texts.empty()) texts += ", ";
      texts += scenarioEventText(*e, names);
    }
    // Uses the same 1e-9 tolerance, so an event at the current time counts as passed.
    const bool passed = at <= nowS + 1e-9;
    marks.push_back({{"atS", at},
                     {"at", length > 0 ? std::clamp(at / length, 0.0, 1.0) : 0.0},
                     {"tone", severity == 2 ? "danger" : severity == 1 ? "warning" : "neutral"},
                     {"passed", passed},
                     {"tooltip", canvas::formatDuration(at) + " · " + texts}});
    // The first mark not yet passed sets the "next" status. While recording, this is skipped and
    // the event count is shown instead.
    if (!passed && status.is_null() && !recording) {
      status = m.t("simulation.timeline.next", {{"time", canvas::formatDuration(at)}, {"event", texts}});
    }
  }
  if (recording) {
    status = m.t("simulation.timeline.recording", {{"n", static_cast<double>(events.size())}});
  } else if (status.is_null()) {
    status = m.t("simulation.timeline.allPassed");
  }
  return {{"lengthS", length},
          {"fill", length > 0 ? std::clamp(nowS / length, 0.0, 1.0) : 0.0},
          {"marks", std::move(marks)},
          {"now", canvas::formatDuration(nowS)},
          {"status", std::move(status)},
          {"length", canvas::formatDuration(length)}};
}

}  // namespace tarvel::views
