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

namespace tarvel::cli {
namespace {

constexpr const char* kUsage =
    "lab FILE [--duration 1h|6h|day|week] [--outage GRID,FIRST_S,OFF_S,ON_S] [--scenario ID] [--variants] [--json] "
    "[--lang uk|en|de|pl]";

int usage(std::ostream& err) {
  err << "Usage: tarvel " << kUsage << '\n';
  return 2;
}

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

bool parseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out) && out >= 0;
}

// GRID,FIRST_S,OFF_S,ON_S
bool parseOutage(const std::string& text, lab::Outage& out) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  if (parts.size() != 4 || parts[0].empty()) return false;
  out.gridId = parts[0];
  return parseNumber(parts[1], out.firstAtS) && parseNumber(parts[2], out.offS) && parseNumber(parts[3], out.onS) &&
         out.offS > 0;
}

struct Column {
  std::string label;
  lab::LabRunResult result;
  double ms = 0;
};

// One row of the comparison: a value per run, or none where the run has no such figure.
struct Row {
  const char* key;
  std::vector<std::optional<double>> values;
};

std::string energy(const i18n::Messages& m, double kwh) {
  return i18n::formatUnit(m, "simulation", "kWh", kwh, std::abs(kwh) >= 1 ? 1 : 2);
}

std::string duration(const i18n::Messages& m, double seconds) {
  if (seconds <= 0) return m.t("simulation.lab.never");
  const long long minutes = static_cast<long long>(std::floor(seconds / 60 + 0.5));
  if (minutes < 60) return m.t("simulation.units.minutes", Json{{"m", std::max(1LL, minutes)}});
  return m.t("simulation.units.hoursMinutes", Json{{"h", minutes / 60}, {"m", minutes % 60}});
}

std::string show(const i18n::Messages& m, const std::string& key, double v) {
  if (key == "kwh" || key == "gridKwh" || key == "pvKwh" || key == "exportKwh") return energy(m, v);
  if (key == "peakW") return i18n::formatPower(m, v);
  if (key == "minSoc") return i18n::formatUnit(m, "simulation", "percent", v, 1);
  if (key == "unpowered") return duration(m, v);
  if (key == "fuel") return i18n::formatUnit(m, "simulation", "litres", v, 2);
  if (key == "cost") return m.t("simulation.lab.money", Json{{"v", formatNumber(std::floor(v + 0.5))}});
  return formatNumber(v);
}

std::vector<Row> rows(const std::vector<Column>& columns) {
  std::vector<Row> out;
  auto add = [&](const char* key, auto pick) {
    Row row{key, {}};
    for (const Column& c : columns) row.values.push_back(c.result.ok ? pick(c.result.summary) : std::nullopt);
    if (std::any_of(row.values.begin(), row.values.end(), [](const auto& v) { return v.has_value(); })) out.push_back(row);
  };
  using S = lab::LabSummary;
  using O = std::optional<double>;
  add("kwh", [](const S& s) { return O(s.kwh); });
  add("gridKwh", [](const S& s) { return O(s.gridKwh); });
  add("pvKwh", [](const S& s) { return s.pvKwh; });
  add("exportKwh", [](const S& s) { return s.exportKwh; });
  add("peakW", [](const S& s) { return O(s.peakW); });
  add("minSoc", [](const S& s) { return s.minSoc; });
  add("unpowered", [](const S& s) { return s.hasCritical ? O(s.unpoweredS) : std::nullopt; });
  add("fuel", [](const S& s) { return s.fuelL; });
  add("trips", [](const S& s) { return O(s.trips); });
  add("cost", [](const S& s) { return s.cost ? O(s.cost->total) : std::nullopt; });
  return out;
}

void printTable(const std::vector<Column>& columns, const i18n::Messages& m, std::ostream& out) {
  std::vector<std::vector<std::string>> table;
  std::vector<std::string> head{m.t("simulation.lab.compare")};
  for (const Column& c : columns) head.push_back(c.label);
  table.push_back(head);
  for (const Row& row : rows(columns)) {
    std::vector<std::string> line{m.t(std::string("simulation.lab.rows.") + row.key)};
    for (const auto& v : row.values) line.push_back(v ? show(m, row.key, *v) : "\u2014");
    table.push_back(line);
  }
  // Widths in code points, so Cyrillic labels line up too.
  auto width = [](const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::vector<std::size_t> widths(head.size(), 0);
  for (const auto& line : table) {
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], width(line[i]));
  }
  for (const auto& line : table) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      out << line[i];
      if (i + 1 < line.size()) out << std::string(widths[i] - width(line[i]) + 2, ' ');
    }
    out << '\n';
  }
  for (const Column& c : columns) {
    if (!c.result.ok) {
      out << c.label << ": " << m.t("simulation.lab.failed") << ": " << c.result.error << '\n';
      continue;
    }
    const auto& run = c.result.report.run;
    out << c.label << ": "
        << m.t("simulation.lab.ticks", Json{{"ticks", run.ticks},
                                            {"full", static_cast<long long>(std::floor(run.toS / 0.1 + 0.5))},
                                            {"ms", static_cast<long long>(std::floor(c.ms + 0.5))}})
        << '\n';
  }
}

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
    const bool isGrid = std::any_of(document.sources.begin(), document.sources.end(),
                                    [&](const Source& s) { return s.id == outage.gridId && s.type == "grid"; });
    if (!isGrid) {
      err << "--outage: the project has no grid \u201c" << outage.gridId << "\u201d\n";
      return 1;
    }
    config.outage = outage;
  }
  if (auto s = args.value("--scenario")) config.scenarioId = *s;

  // Each run is timed on its own: the table reports how long every column took.
  std::vector<Column> columns;
  for (const lab::LabComparisonEntry& e : lab::comparisonEntries(document, config)) {
    if (e.variantId && !args.has("--variants")) break;
    const auto start = std::chrono::steady_clock::now();
    lab::LabRunResult result = lab::runLab(*e.document, e.config);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A current scheme the engine refuses is the file's fault; a variant's refusal is one column.
    if (!e.variantId && !result.ok) {
      err << result.error << '\n';
      return 1;
    }
    columns.push_back({e.variantId ? e.label : messages.t("simulation.lab.currentScheme"), std::move(result), ms});
  }

  if (args.has("--json")) {
    Json runs = Json::array();
    for (const Column& c : columns) runs.push_back(columnJson(c));
    out << writeJson(Json{{"config", lab::labConfigToJson(config)}, {"runs", runs}}, 2) << '\n';
  } else {
    printTable(columns, messages, out);
  }
  return std::all_of(columns.begin(), columns.end(), [](const Column& c) { return c.result.ok; }) ? 0 : 1;
}

}  // namespace tarvel::cli
