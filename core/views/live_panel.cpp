/*
 * Builds the two JSON payloads of the Live side panel. livePanelModel runs over the document
 * alone: it lists the grids, solar sources, appliances, lines and surge targets, names them
 * through a LiveNames built for the call, and adds fixed control ranges. livePanelReadings turns
 * one engine snapshot into the panel's readings, matching each snapshot source back to the
 * document to tell which ones are solar, and formats the clock with liveClockText. The two
 * functions share no state, so readings can be built for any snapshot without the model.
 */
#include "views/live_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "i18n/units.h"
#include "views/live_names.h"

namespace tarvel::views {

namespace {

// The number in a grid's id ("grid2" → 2); the plain grid is input 1.
int gridInputNumber(const std::string& id) {
  // Walks back over the trailing digits, so `digits` ends at the first digit's index. For example,
  // "grid2" has size 5 and the walk stops at 4, leaving "2".
  std::size_t digits = id.size();
  while (digits > 0 && id[digits - 1] >= '0' && id[digits - 1] <= '9') --digits;
  // An id with no trailing digits, such as "grid", is input 1. More than six digits also falls
  // back to 1, which keeps the number well inside int range for std::stoi.
  if (digits == id.size() || id.size() - digits > 6) return 1;
  return std::stoi(id.substr(digits));
}

}  // namespace

Json livePanelModel(const Document& document, const i18n::Messages& messages) {
  const LiveNames names(document, messages);
  Json grids = Json::array();
  Json solar = Json::array();
  Json surge = Json::array();
  // Counted before the loop because every grid's title depends on whether the board has more than
  // one grid.
  const auto gridCount = std::count_if(document.sources.begin(), document.sources.end(),
                                       [](const Source& s) { return s.type == "grid"; });
  for (const Source& source : document.sources) {
    if (source.type == "grid") {
      // With "grid" and "grid2" the titles carry n = 1 and n = 2. A single grid gets the plain
      // title whatever its id.
      const std::string title = gridCount > 1
                                    ? messages.t("simulation.gridVoltage.input", {{"n", gridInputNumber(source.id)}})
                                    : messages.t("simulation.gridVoltage.grid");
      // Three or more phases report 3; anything else, including an unset count, reports 1. Nominal
      // voltage defaults to 230.
      grids.push_back(Json{{"id", source.id},
                           {"title", title},
                           {"phases", source.phases.value_or(1) >= 3 ? 3 : 1},
                           {"nominalV", source.voltageV.value_or(230)}});
    }
    if (source.type == "solar") solar.push_back(source.id);
    // Only grids and generators are offered as surge targets.
    if (source.type == "grid" || source.type == "generator") {
      surge.push_back(Json{{"id", source.id}, {"name", names.nameOf(source.id)}});
    }
  }
  Json appliances = Json::array();
  for (const Appliance& a : document.appliances) {
    appliances.push_back(Json{{"id", a.id}, {"name", names.nameOf(a.id)}});
  }
  Json lines = Json::array();
  for (const Line& line : document.lines) {
    // Lines that feed another panel are left out, so they cannot be faulted from here.
    if (line.feeds) continue;
    lines.push_back(Json{{"id", line.id}, {"name", names.nameOf(line.id)}});
  }
  // What the controls offer: the grid slider's range and presets with the band a voltage reads
  // as normal in, the leakage currents, and the surges with the cause each stands for.
  Json surges = Json::array();
  // 5 kA maps to surgeSwitching, 20 kA to surgeNearby and 60 kA to surgeClose.
  for (const double ka : {5.0, 20.0, 60.0}) {
    const char* cause = ka <= 5 ? "surgeSwitching" : ka <= 20 ? "surgeNearby" : "surgeClose";
    surges.push_back(Json{{"ka", ka}, {"cause", messages.t(std::string("simulation.faults.") + cause)}});
  }
  return Json{{"grids", std::move(grids)},
              {"solar", std::move(solar)},
              {"appliances", std::move(appliances)},
              {"lines", std::move(lines)},
              {"surgeTargets", std::move(surge)},
              {"voltage", Json{{"min", 150}, {"max", 290}, {"step", 5}, {"presets", Json::array({170, 210, 230, 260})},
                               {"normal", Json::array({195, 245})}}},
              {"leakMa", Json::array({10, 30, 100, 300})},
              {"surges", std::move(surges)}};
}

std::string liveClockText(double timeS) {
  // Zero, negative, NaN and infinite times read as 0, and fractions are dropped. For example,
  // 3725.9 s gives 1 h, 2 min and 5 s, so "1:02:05". A time of 59.5 s gives "00:59".
  const long long total = timeS > 0 && std::isfinite(timeS) ? static_cast<long long>(std::floor(timeS)) : 0;
  const long long h = total / 3600;
  const long long m = total / 60 % 60;
  const long long s = total % 60;
  char text[32];
  if (h > 0) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  else std::snprintf(text, sizeof text, "%02lld:%02lld", m, s);
  return text;
}

Json livePanelReadings(const Document& document, const engine::Snapshot& snapshot, const i18n::Messages& messages) {
  Json available = Json::object();
  double solarW = 0;
  bool anySolar = false;
  Json cloud = nullptr;
  for (const auto& [id, record] : snapshot.sources) {
    if (!record.is_object()) continue;
    const auto a = record.find("available");
    // A source appears in `available` only when its record holds a boolean there.
    if (a != record.end() && a->is_boolean()) available[id] = a->get<bool>();
    const Source* source = nullptr;
    // Linear search in which the last document source with this id wins. Snapshot sources the
    // document lacks still give their availability above, but take no part in the solar sums.
    for (const Source& s : document.sources) {
      if (s.id == id) source = &s;
    }
    if (!source || source->type != "solar") continue;
    anySolar = true;
    const auto w = record.find("availableW");
    // Power is summed over every solar record. Cloud cover comes from the first solar record, in
    // the map's iteration order, that has a number.
    if (w != record.end() && w->is_number()) solarW += w->get<double>();
    const auto c = record.find("cloudPercent");
    if (cloud.is_null() && c != record.end() && c->is_number()) cloud = c->get<double>();
  }
  Json leaking = Json::array();
  for (const auto& [id, a] : snapshot.appliances) {
    // Only appliances with a positive leakage are listed.
    if (a.leakageMa && *a.leakageMa > 0) leaking.push_back(Json{{"id", id}, {"ma", *a.leakageMa}});
  }
  Json faults = Json::object();
  for (const auto& [id, l] : snapshot.lines) {
    // A line that is both shorted and arcing reports "short".
    if (l.shorted) faults[id] = "short";
    else if (l.arc) faults[id] = "arc";
  }
  Json solarNow = nullptr;
  // The text appears as soon as any solar source is in the snapshot, even when its power sums to 0
  // W.
  if (anySolar) solarNow = messages.t("simulation.solar.now", {{"w", i18n::formatPower(messages, solarW)}});
  return Json{{"timeS", snapshot.timeS},
              {"clock", liveClockText(snapshot.timeS)},
              {"available", std::move(available)},
              {"leaking", std::move(leaking)},
              {"faults", std::move(faults)},
              {"solarNow", std::move(solarNow)},
              {"cloudPercent", std::move(cloud)}};
}

}  // namespace tarvel::views
