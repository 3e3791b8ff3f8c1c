// tarvel lab: runs a project through the energy lab (an hour to a week, with an outage schedule and
// a scenario on top) and prints the summary; with --variants, the saved variants side by side under
// the same conditions.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "i18n/units.h"
#include "json/json.h"
#include "lab/lab_config.h"
#include "lab/lab_run.h"
#include "views/lab_view.h"

namespace tarvel::cli {
namespace {

// The shared usage text; usage() prefixes it with "tarvel " when printing it.
constexpr const char* kUsage =
    "lab FILE [--duration 1h|6h|day|week] [--outage GRID,FIRST_S,OFF_S,ON_S] [--scenario ID] [--variants] [--json] "
    "[--lang uk|en|de|pl]";

// Returns 2 so a caller can write `return usage(err)` for a usage exit.
int usage(std::ostream& err) {
  err << "Usage: tarvel " << kUsage << '\n';
  return 2;
}

// Only the four names are accepted; "6h", for example, gives 6 * lab::kHourS seconds. An unknown
// name returns false and leaves `out` unchanged.
bool parseDuration(const std::string& text, double& out) {
  for (auto [name, seconds] : {std::pair{"1h", lab::kHourS}, std::pair{"6h", 6 * lab::kHourS},
                               std::pair{"day", lab::kDayS}, std::pair{"week", lab::kWeekS}}) {
    if (text == name) {
      out = seconds;
      return true;
    }
  }
  return false;
}

// The whole text must be consumed by strtod, and the result must be finite and not negative. So
// "12s", "-1", "inf" and "nan" are refused, while "0" and "1e3" pass.
bool parseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out) && out >= 0;
}

// GRID,FIRST_S,OFF_S,ON_S
bool parseOutage(const std::string& text, lab::Outage& out) {
  // Exactly four comma-separated pieces are required, with a non-empty grid id. "g1,3600,600,1800"
  // gives grid g1, first cut at 3600 s, 600 s off and 1800 s on. "g1,0,0,60" fails because the off
  // time must be above 0.
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  if (parts.size() != 4 || parts[0].empty()) return false;
  out.gridId = parts[0];
  return parseNumber(parts[1], out.firstAtS) && parseNumber(parts[2], out.offS) && parseNumber(parts[3], out.onS) &&
         out.offS > 0;
}

// One comparison column: its label, the engine's result and the wall-clock milliseconds that run
// took.
struct Column {
  std::string label;
  lab::LabRunResult result;
  double ms = 0;
};

// The run as the lab's views read it: the report as the page gets it from the worker.
views::LabRunEntry entryOf(const Column& c, const lab::LabConfig& config) {
  // On success the report is written and parsed back into JSON, so the view reads it in the same
  // form the page gets. On failure only the error is set.
  views::LabRunEntry e;
  e.label = c.label;
  e.document = c.result.document;
  e.config = config;
  e.ms = c.ms;
  if (c.result.ok) {
    e.report = parseJson(lab::writeLabReport(c.result.report)).value;
    e.summary = lab::labSummaryToJson(c.result.summary);
  } else {
    e.error = c.result.error;
  }
  return e;
}

// For --json, a failed run gives just its label and error. A successful one gives the summary, the
// time span, the tick count, and the sample and event counts (counts only, not the lists).
Json columnJson(const Column& c) {
  Json j = Json::object();
  j["label"] = c.label;
  if (!c.result.ok) {
    j["error"] = c.result.error;
    return j;
  }
  j["summary"] = lab::labSummaryToJson(c.result.summary);
  j["fromS"] = c.result.report.run.fromS;
  j["toS"] = c.result.report.run.toS;
  j["ticks"] = c.result.report.run.ticks;
  j["samples"] = c.result.report.run.samples.size();
  j["events"] = c.result.report.run.events.size();
  return j;
}

}  // namespace

// Exit codes: 2 for bad arguments, messages or options, and 1 for an unreadable file, an unknown
// outage grid or a refused current scheme. A run where any variant failed also exits 1, after
// printing the table.
int runLab(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--duration"}, {"--outage"}, {"--scenario"}, {"--variants", false},
                                       {"--json", false}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 1) return usage(err);
  std::string lang;
  i18n::Messages messages;
  // Messages are loaded before the project so that reader errors are worded in the language asked
  // for.
  if (!loadCommandMessages(args, lang, messages, err)) return 2;
  Document document;
  if (!readProjectFile(args.positional[0], readerMessageSource(messages, lang), document, err)) return 1;

  lab::LabConfig config = lab::defaultLabConfig(document);
  config.outage.reset();  // on the command line an outage is asked for, never assumed
  if (auto d = args.value("--duration"); d && !parseDuration(*d, config.durationS)) {
    err << "--duration takes 1h, 6h, day or week, got " << *d << '\n';
    return 2;
  }
  if (auto o = args.value("--outage")) {
    lab::Outage outage;
    if (!parseOutage(*o, outage)) {
      err << "--outage takes GRID,FIRST_S,OFF_S,ON_S with seconds \u2265 0 and OFF_S above 0, got " << *o << '\n';
      return 2;
    }
    // The outage must name a source whose id matches and whose type is "grid". It exits 1, not 2,
    // because the argument is well formed but the project lacks that grid.
    const bool isGrid = std::any_of(document.sources.begin(), document.sources.end(),
                                    [&](const Source& s) { return s.id == outage.gridId && s.type == "grid"; });
    if (!isGrid) {
      err << "--outage: the project has no grid \u201c" << outage.gridId << "\u201d\n";
      return 1;
    }
    config.outage = outage;
  }
  // The scenario id is passed through unchecked; an unknown id surfaces as the run's own error.
  if (auto s = args.value("--scenario")) config.scenarioId = *s;

  // Each run is timed on its own: the table reports how long every column took.
  std::vector<Column> columns;
  // View entries are built only for the text table; JSON output uses the columns alone.
  std::vector<views::LabRunEntry> entries;
  for (const lab::LabComparisonEntry& e : lab::comparisonEntries(document, config)) {
    // Without --variants the loop stops at the first entry that has a variantId, so no entry from
    // there on is run.
    if (e.variantId && !args.has("--variants")) break;
    // steady_clock is used so that wall-clock adjustments do not distort the per-column
    // milliseconds.
    const auto start = std::chrono::steady_clock::now();
    lab::LabRunResult result = lab::runLab(*e.document, e.config);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A current scheme the engine refuses is the file's fault; a variant's refusal is one column.
    if (!e.variantId && !result.ok) {
      err << result.error << '\n';
      return 1;
    }
    // The current scheme gets the localized label; a variant keeps its own label.
    columns.push_back({e.variantId ? e.label : messages.t("simulation.lab.currentScheme"), std::move(result), ms});
    if (!args.has("--json")) entries.push_back(entryOf(columns.back(), e.config));
  }

  if (args.has("--json")) {
    Json runs = Json::array();
    for (const Column& c : columns) runs.push_back(columnJson(c));
    out << writeJson(Json{{"config", lab::labConfigToJson(config)}, {"runs", runs}}, 2) << '\n';
  } else {
    out << views::labComparisonText(entries, messages);
  }
  // The output is printed first; any failed variant column then makes the exit code 1.
  return std::all_of(columns.begin(), columns.end(), [](const Column& c) { return c.result.ok; }) ? 0 : 1;
}

}  // namespace tarvel::cli
