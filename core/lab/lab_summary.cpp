// The summary of a lab run: energy, peak, lowest charge, time critical loads went without power,
// trips, fuel, solar and export, and what it all costs at the document's prices.
#include <algorithm>

#include "lab/lab_run.h"

namespace tarvel::lab {
namespace {

// Returns null when the source has no meter, and callers skip it.
const engine::SourceMeter* meterOf(const LabReport& report, const std::string& id) {
  return engine::findEntry(report.meters.sources, id);
}

// True when any source's type equals any of the given names.
bool hasType(const Document& d, std::initializer_list<const char*> types) {
  return std::any_of(d.sources.begin(), d.sources.end(), [&](const Source& s) {
    return std::any_of(types.begin(), types.end(), [&](const char* t) { return s.type == t; });
  });
}

// Gives no cost when there are no prices or none of the three is set, while a single missing price
// counts as 0. For example, 3 kWh bought at 4, 2 L at 50 and 5 kWh exported at 2 without net
// metering give 12 + 100 − 10 = 102.
std::optional<LabCost> costOf(const LabSummary& s, const Document& d) {
  if (!d.meta.prices) return std::nullopt;
  const EnergyPrices& p = *d.meta.prices;
  if (!p.gridPerKwh && !p.fuelPerL && !p.exportPerKwh) return std::nullopt;
  const bool net = p.netMetering.value_or(false);
  const double exportKwh = s.exportKwh.value_or(0);
  LabCost c;
  // Net metering sets exported energy off against bought energy, so export earns nothing extra.
  c.grid = (net ? std::max(0.0, s.gridKwh - exportKwh) : s.gridKwh) * p.gridPerKwh.value_or(0);
  c.fuel = s.fuelL.value_or(0) * p.fuelPerL.value_or(0);
  c.exportIncome = net ? 0 : exportKwh * p.exportPerKwh.value_or(0);
  c.total = c.grid + c.fuel - c.exportIncome;
  return c;
}

}  // namespace

LabSummary summarize(const LabReport& report, const Document& d) {
  LabSummary s;
  // Energy use is the sum over every metered appliance, converted from Wh to kWh.
  for (const auto& [id, m] : report.meters.appliances) s.kwh += m.wh / 1000;

  double solarWh = 0, exportWh = 0, fuelL = 0;
  // Only sources that both the document lists and the meters hold are counted. Grid energy and
  // export, solar energy and generator fuel are split by type.
  for (const Source& src : d.sources) {
    const engine::SourceMeter* m = meterOf(report, src.id);
    if (!m) continue;
    if (src.type == "grid") {
      s.gridKwh += m->wh / 1000;
      exportWh += m->exportWh.value_or(0);
    } else if (src.type == "solar") {
      solarWh += m->wh;
    } else if (src.type == "generator") {
      fuelL += m->fuelUsedL.value_or(0);
    }
    s.peakW = std::max(s.peakW, m->peakW);
  }
  // The peak is the larger of any source meter's peak and any sampled load.
  for (const engine::BatchSample& sample : report.run.samples) s.peakW = std::max(s.peakW, sample.loadW);

  // The lowest charge starts at 100 and takes the minimum over every sampled charge, so with no
  // samples it stays 100.
  if (hasType(d, {"power_station", "battery"})) {
    double lowest = 100;
    for (const engine::BatchSample& sample : report.run.samples) {
      for (const auto& [id, soc] : sample.soc) lowest = std::min(lowest, soc);
    }
    s.minSoc = lowest;
  }

  // Only appliances that are on and marked critical count, and unpoweredS is the longest time
  // among them, not a sum.
  for (const Appliance& a : d.appliances) {
    if (a.state != "on" || !a.critical.value_or(false)) continue;
    s.hasCritical = true;
    if (const auto* m = engine::findEntry(report.meters.appliances, a.id)) s.unpoweredS = std::max(s.unpoweredS, m->unpoweredS);
  }

  // Events without a string type count as none. Device trips and source overloads both count as
  // trips.
  for (const Json& e : report.run.events) {
    const std::string type = e.is_object() && e.contains("type") && e["type"].is_string() ? e["type"].get<std::string>() : "";
    if (type == "device.tripped" || type == "source.overload") ++s.trips;
  }

  // These fields stay empty, and are later written as null, when the document has no source of
  // that type. Cost comes last because it reads gridKwh, exportKwh and fuelL.
  if (hasType(d, {"generator"})) s.fuelL = fuelL;
  if (hasType(d, {"solar"})) {
    s.pvKwh = solarWh / 1000;
    s.exportKwh = exportWh / 1000;
  }
  s.cost = costOf(s, d);
  return s;
}

// Every key is always written, with null for an empty optional, so the page can read each one
// without checking that it exists.
Json labSummaryToJson(const LabSummary& s) {
  Json out = Json::object();
  out["kwh"] = s.kwh;
  out["gridKwh"] = s.gridKwh;
  out["peakW"] = s.peakW;
  out["minSoc"] = s.minSoc ? Json(*s.minSoc) : Json(nullptr);
  out["unpoweredS"] = s.unpoweredS;
  out["hasCritical"] = s.hasCritical;
  out["trips"] = s.trips;
  out["fuelL"] = s.fuelL ? Json(*s.fuelL) : Json(nullptr);
  out["pvKwh"] = s.pvKwh ? Json(*s.pvKwh) : Json(nullptr);
  out["exportKwh"] = s.exportKwh ? Json(*s.exportKwh) : Json(nullptr);
  if (s.cost) {
    out["cost"] = Json{{"grid", s.cost->grid}, {"fuel", s.cost->fuel}, {"exportIncome", s.cost->exportIncome},
                       {"total", s.cost->total}};
  } else {
    out["cost"] = nullptr;
  }
  return out;
}

}  // namespace tarvel::lab
