// What one energy-lab run is asked to do: how long, which appliances are on, an outage schedule on
// a grid and a scenario's events on top. Read from the page's JSON and checked here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "json/json.h"

namespace tarvel::lab {

inline constexpr double kHourS = 3600;
inline constexpr double kDayS = 86400;
inline constexpr double kWeekS = 604800;

struct Outage {
  std::string gridId;
  double firstAtS = 0;
  double offS = 0;
  double onS = 0;
};

struct LabConfig {
  double durationS = kDayS;
  std::vector<std::string> appliancesOn;
  std::optional<Outage> outage;
  std::optional<std::string> scenarioId;
  double seed = 1;
};

// The dialog's starting configuration for a document: a day; the appliances stored as on, or all of
// them when none is; an outage on the first grid from 08:00, 4 h off and 4 h on, when there is a grid.
LabConfig defaultLabConfig(const Document& document);

struct LabConfigRead {
  bool ok = false;
  LabConfig config;
  std::string error;
};

// Reads {durationS, appliancesOn, outage?, scenarioId?, seed?}. The duration is one of the four the
// dialog offers; an outage needs a grid id and hours off above 0.
LabConfigRead readLabConfig(const Json& json);
Json labConfigToJson(const LabConfig& config);

// The seconds between samples: about 480 per run, never closer than 10 s.
double sampleIntervalS(double durationS);

// The configuration a variant runs under so that it meets the same conditions: appliances that
// also exist in the current scheme keep its selection, the variant's own extra ones count as on when
// stored so; the outage stays only when the variant has that grid, the scenario only when it has it.
LabConfig adaptConfig(const LabConfig& config, const Document& current, const Document& variant);

}  // namespace tarvel::lab
