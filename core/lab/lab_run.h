// One energy-lab run: the document prepared for the run (appliances switched as chosen, one scenario
// holding the chosen events and the outage schedule), the engine run in batch mode to the end, and
// the report with its summary.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/batch_run.h"
#include "engine/snapshot.h"
#include "lab/lab_config.h"

namespace tarvel::lab {

// The id of the one scenario a run replays.
inline constexpr const char* kLabScenarioId = "__lab";

struct LabReport {
  engine::BatchRun run;          // fromS, toS, samples, events, ticks
  engine::MetersSnapshot meters;  // at the end
  engine::Snapshot snapshot;      // the final one
};

struct LabCost {
  double grid = 0;
  double fuel = 0;
  double exportIncome = 0;
  double total = 0;
};

struct LabSummary {
  double kwh = 0;
  double gridKwh = 0;
  double peakW = 0;
  std::optional<double> minSoc;  // with a power station or a battery
  double unpoweredS = 0;
  bool hasCritical = false;
  int trips = 0;
  std::optional<double> fuelL;      // with generators
  std::optional<double> pvKwh;      // with solar
  std::optional<double> exportKwh;  // with solar
  std::optional<LabCost> cost;      // when a price is set
};

struct LabRunResult {
  bool ok = false;
  std::string error;
  std::shared_ptr<const Document> document;  // what was run
  LabReport report;
  LabSummary summary;
};

// The document as the run sees it: appliances on or off by the selection, its scenarios replaced by
// the one lab scenario, its variants dropped.
Document labDocument(const Document& document, const LabConfig& config);

// Runs one document; refuses an unknown scenario or a document the engine cannot take. `progress`,
// when given, hears the share of the run done (0..1) about 480 times.
LabRunResult runLab(const Document& document, const LabConfig& config,
                    const std::function<void(double)>& progress = {});

LabSummary summarize(const LabReport& report, const Document& document);

// The runs of a comparison: the current scheme first, then every variant in the order listed, each
// under the configuration adapted to it.
struct LabComparisonEntry {
  std::string label;  // empty for the current scheme (the page shows its own text)
  std::optional<std::string> variantId;
  const Document* document = nullptr;  // the current one or a variant's, owned by the caller's document
  LabConfig config;
};

std::vector<LabComparisonEntry> comparisonEntries(const Document& document, const LabConfig& config);

// One column of the comparison, run.
struct LabComparisonRun {
  std::string label;  // empty for the current scheme (the page shows its own text)
  std::optional<std::string> variantId;
  LabConfig config;
  LabRunResult result;
};

std::vector<LabComparisonRun> runComparison(const Document& document, const LabConfig& config);

// JSON forms as the page reads them.
std::string writeLabReport(const LabReport& report);
Json labSummaryToJson(const LabSummary& summary);

}  // namespace tarvel::lab
