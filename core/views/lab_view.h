// What the energy-lab dialog shows of finished runs, worded and laid out in the core: the comparison
// table (best value marked where a row has a direction), the charts of one run in pixels for the
// width the page measured, and the run's tables (per source, appliance and meter, the first 200
// events as the live journal words them, the steps line). The page and `tarvel lab` only render it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "i18n/messages.h"
#include "json/json.h"
#include "lab/lab_config.h"

namespace tarvel::views {

// Chart geometry in CSS pixels.
inline constexpr double kLabChartHeight = 150;
inline constexpr double kLabChartLeft = 44;
inline constexpr double kLabChartRight = 92;
inline constexpr double kLabChartTop = 8;
inline constexpr double kLabChartBottom = 22;
inline constexpr double kLabChartDefaultWidth = 600;
inline constexpr double kLabChartMinWidth = 240;
inline constexpr std::size_t kLabEventRows = 200;

// One finished (or failed) run as the dialog keeps it.
struct LabRunEntry {
  std::string label;                          // "Current scheme" or the variant's name
  std::shared_ptr<const Document> document;   // what was run (names, sources, critical loads)
  lab::LabConfig config;
  std::optional<Json> report;                 // {fromS, toS, samples, events, meters, ticks}; none when failed
  std::optional<Json> summary;
  std::string error;                          // why it failed
  double ms = 0;                              // wall time of the run
};

// Rows of the comparison: {title, columns: [label], rows: [{key, label, cells: [text | null], best:
// column | null}], failures: [{column, text}]}. A row shows when any run has its figure; the best
// cell is marked only on rows with a direction and at least two different values.
Json labComparisonJson(const std::vector<LabRunEntry>& runs, const i18n::Messages& messages);

// The charts of one run for a container `width` px wide: [{key, title, width, height, plot: {left,
// right, top, bottom}, grid: [{y, label}], ticks: [{x, label}], shading: [{x0, x1, label}], series:
// [{name, path, end: {y, text}}], samples: [{x, time, values: [text]}]}].
Json labChartsJson(const LabRunEntry& run, const i18n::Messages& messages, double width);

// The tables of one run: {sources, appliances, meters} each {title, head: [text], rows: [{cells:
// [text], critical?}]} (absent when empty), events: [{level, time, title, detail}], noEvents
// (text or null), ticks (text).
Json labTablesJson(const LabRunEntry& run, const i18n::Messages& messages);

// The comparison as plain text with aligned columns, the best cells marked with `*`, then each run's
// steps line or failure (what `tarvel lab` prints).
std::string labComparisonText(const std::vector<LabRunEntry>& runs, const i18n::Messages& messages);

// A value rounded up to one significant digit (2340 → 3000, 0.42 → 0.5), at least 1.
double labScaleMax(double largest);

// Page side: runs added as they finish (JSON in), views out as JSON text. Nothing throws.
class LabResults {
 public:
  explicit LabResults(const i18n::Messages& messages) : messages_(&messages) {}
  // {label, doc, cfg, report?, summary?, error?, ms}; a run whose document or configuration cannot
  // be read is kept as failed. False only when the text is not a JSON object.
  bool add(const std::string& runJson);
  void clear() { runs_.clear(); }
  std::size_t size() const { return runs_.size(); }
  std::string comparison() const;
  std::string charts(std::size_t run, double width) const;
  std::string tables(std::size_t run) const;

 private:
  const i18n::Messages* messages_;
  std::vector<LabRunEntry> runs_;
};

}  // namespace tarvel::views
