/*
 * Turns finished lab runs into the display models the page and the text command render.
 * LabResults::add reads each run's JSON into a LabRunEntry, and its three accessors hand those
 * entries to labComparisonJson, labChartsJson or labTablesJson and serialize the result. Every
 * figure is worded through the shared Messages, using the lab* formatters near the top. The charts
 * map sample times and values to pixels through LabChartFrame, draw each series as a step path,
 * and spread the end labels so they do not overlap. A run without a report, such as one that
 * failed, shows as a failure column or a failure text instead of figures.
 */
#include "views/lab_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/read_document.h"
#include "i18n/number_format.h"
#include "i18n/units.h"
#include "views/live_journal.h"
#include "views/live_names.h"

namespace tarvel::views {
namespace {

// ---- figures -------------------------------------------------------------------------------

double labNumberAt(const Json& object, const char* key) {
  // Absent, non-numeric or non-object input reads as 0, for places where a missing meter is the
  // same as none used.
  if (!object.is_object()) return 0;
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

// Unlike labNumberAt, this keeps "absent" apart from zero, so the comparison can leave a cell
// empty instead of showing 0.
std::optional<double> labOptionalAt(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::string labEnergy(const i18n::Messages& m, double kwh) {
  // Values of 1 kWh or more get one decimal and smaller ones get two, so 0.345 kWh still shows its
  // digits.
  return i18n::formatUnit(m, "simulation", "kWh", kwh, std::abs(kwh) >= 1 ? 1 : 2);
}

std::string labDuration(const i18n::Messages& m, double seconds) {
  // A zero or negative time reads as the "never" text, not as "0 min".
  if (seconds <= 0) return m.t("simulation.lab.never");
  // Rounds to the nearest minute: 3725 s gives 62 min, shown as 1 h 2 min, and 20 s rounds to 0
  // but is shown as 1 min by the max below.
  const long long minutes = static_cast<long long>(std::floor(seconds / 60 + 0.5));
  if (minutes < 60) return m.t("simulation.units.minutes", Json{{"m", std::max(1LL, minutes)}});
  return m.t("simulation.units.hoursMinutes", Json{{"h", minutes / 60}, {"m", minutes % 60}});
}

std::string labMoney(const i18n::Messages& m, double v) {
  // Rounds half up to a whole number before formatting with no decimals.
  return m.t("simulation.lab.money", Json{{"v", i18n::formatDecimal(m.intlLocale(), std::floor(v + 0.5), 0)}});
}

std::string labLitres(const i18n::Messages& m, double litres) {
  return i18n::formatUnit(m, "simulation", "litres", litres, 2);
}

std::string labPercent(const i18n::Messages& m, double v) { return i18n::formatUnit(m, "simulation", "percent", v, 1); }

// hh:mm of the day, and from the second day on "d{n} hh:mm".
std::string labTimeLabel(const i18n::Messages& m, double timeS) {
  // Negative or non-finite times count as 0. The 1e-6 keeps a time a hair below a whole second
  // from losing that second. For example, 90061 s gives day 1, remainder 3661 s, which is 01:01,
  // and the day label shows n = 2.
  const long long total = timeS > 0 && std::isfinite(timeS) ? static_cast<long long>(std::floor(timeS + 1e-6)) : 0;
  const long long day = total / 86400;
  char clock[16];
  // total % 86400 / 3600 is the hour within the day, and total % 3600 / 60 is the minute within
  // the hour.
  std::snprintf(clock, sizeof clock, "%02lld:%02lld", total % 86400 / 3600, total % 3600 / 60);
  if (day == 0) return clock;
  return m.t("simulation.lab.day", Json{{"n", day + 1}, {"time", clock}});
}

// ---- the comparison ------------------------------------------------------------------------

// Lower is better (−1), higher is better (+1), or no direction (0).
struct LabRowRule {
  const char* key;
  int direction;
};

// Row order of the comparison. Direction −1 marks the smallest value as best, +1 the largest, and
// 0 marks none.
constexpr LabRowRule kLabRows[] = {{"kwh", 0},   {"gridKwh", -1},  {"pvKwh", 1}, {"exportKwh", 0}, {"peakW", -1},
                                   {"minSoc", 1}, {"unpowered", -1}, {"fuel", -1}, {"trips", -1},    {"cost", -1}};

std::optional<double> labRowValue(const std::string& key, const Json& s) {
  // Unpowered time is only a figure when the run reports critical loads. Without hasCritical set
  // to true the row stays empty for that run and is dropped if no run has it.
  if (key == "unpowered") {
    auto critical = s.find("hasCritical");
    if (critical == s.end() || !critical->is_boolean() || !critical->get<bool>()) return std::nullopt;
    return labOptionalAt(s, "unpoweredS");
  }
  if (key == "fuel") return labOptionalAt(s, "fuelL");
  if (key == "cost") {
    auto cost = s.find("cost");
    // Cost counts only as an object with a numeric total.
    if (cost == s.end() || !cost->is_object()) return std::nullopt;
    return labOptionalAt(*cost, "total");
  }
  // Every other key is a plain number of the summary under the same name.
  return labOptionalAt(s, key.c_str());
}

std::string labRowText(const i18n::Messages& m, const std::string& key, double v) {
  if (key == "kwh" || key == "gridKwh" || key == "pvKwh" || key == "exportKwh") return labEnergy(m, v);
  if (key == "peakW") return i18n::formatPower(m, v);
  if (key == "minSoc") return labPercent(m, v);
  if (key == "unpowered") return labDuration(m, v);
  if (key == "fuel") return labLitres(m, v);
  if (key == "cost") return labMoney(m, v);
  // Keys without their own unit, such as trips, get two decimals.
  return i18n::formatDecimal(m.intlLocale(), v, 2);
}

// Callers must check run.report first because it is dereferenced here. "full" is toS divided by
// 0.1 and rounded, so toS 3600 gives 36000; ms is the wall time rounded.
std::string labTicksText(const LabRunEntry& run, const i18n::Messages& m) {
  const Json& report = *run.report;
  const double ticks = labNumberAt(report, "ticks");
  const double toS = labNumberAt(report, "toS");
  return m.t("simulation.lab.ticks", Json{{"ticks", static_cast<long long>(ticks)},
                                          {"full", static_cast<long long>(std::floor(toS / 0.1 + 0.5))},
                                          {"ms", static_cast<long long>(std::floor(run.ms + 0.5))}});
}

std::string labFailureText(const LabRunEntry& run, const i18n::Messages& m) {
  // Falls back to the generic failure text when the run carried no message.
  return run.error.empty() ? m.t("simulation.lab.failed") : run.error;
}

// ---- charts --------------------------------------------------------------------------------

struct LabSeries {
  std::string name;
  // Holds one value per sample in the times vector; texts holds the same samples already formatted
  // for the hover readout.
  std::vector<double> values;  // one per sample
  std::vector<std::string> texts;
};

struct LabChartFrame {
  double width, left, right, top, bottom, fromS, toS, max;
  // Maps time linearly onto the plot, and a zero-length range collapses to the left edge. At width
  // 600, right is 508; with a range of 0–3600 s, t = 1800 gives 44 + 0.5 × 464 = 276.
  double x(double t) const { return toS > fromS ? left + (t - fromS) / (toS - fromS) * (right - left) : left; }
  // Clamps the value into 0..max, and max is never 0 because labScaleMax returns at least 1. With
  // top 8 and bottom 128, half of max lands at 68.
  double y(double v) const { return bottom - std::clamp(v, 0.0, max) / max * (bottom - top); }
};

std::string labPx(double v) {
  char text[32];
  // Rounds to one decimal and drops a trailing ".0": 68.0 becomes "68" and 68.25 becomes "68.3".
  std::snprintf(text, sizeof text, "%.1f", std::floor(v * 10 + 0.5) / 10);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// A step line: each value holds until the next sample's time.
std::string labStepPath(const LabChartFrame& f, const std::vector<double>& times, const std::vector<double>& values) {
  std::string d;
  // Reads times[i] for each value, so times must be at least as long as values; the series built
  // below have one value per sample.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double x = f.x(times[i]);
    const double y = f.y(values[i]);
    if (i == 0) {
      d += "M" + labPx(x) + " " + labPx(y);
    } else {
      d += "H" + labPx(x) + "V" + labPx(y);
    }
  }
  // Holds the last value flat to the end of the time range instead of stopping at the last sample.
  if (!values.empty()) d += "H" + labPx(f.x(f.toS));
  return d;
}

// End labels pushed apart to at least 12 px and kept inside the plot.
std::vector<double> labSpreadLabels(std::vector<double> ys, double top, double bottom) {
  // Sorts indices by y, with the stable sort keeping series order on ties. A first pass then
  // pushes each label at least 12 px below the one above it, so 50, 55 and 56 become 50, 62 and
  // 74.
  constexpr double gap = 12;
  std::vector<std::size_t> order(ys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ys[a] < ys[b]; });
  for (std::size_t k = 1; k < order.size(); ++k) {
    ys[order[k]] = std::max(ys[order[k]], ys[order[k - 1]] + gap);
  }
  // If the lowest label ran past the bottom, it is pinned there and the others are pulled up. For
  // example, 120 and 132 against a bottom of 128 become 116 and 128.
  if (!order.empty() && ys[order.back()] > bottom) {
    ys[order.back()] = bottom;
    for (std::size_t k = order.size() - 1; k-- > 0;) ys[order[k]] = std::min(ys[order[k]], ys[order[k + 1]] - gap);
  }
  // The top pass runs last, so when the labels cannot all fit, keeping the top label inside wins.
  if (!order.empty() && ys[order.front()] < top) {
    ys[order.front()] = top;
    for (std::size_t k = 1; k < order.size(); ++k) ys[order[k]] = std::max(ys[order[k]], ys[order[k - 1]] + gap);
  }
  return ys;
}

// Up to 3 h gives half-hour ticks, up to 26 h gives 3-hour ticks, and longer runs get one tick a
// day. The 1e-9 keeps an exact 3 h or 26 h in the smaller step.
double labTickStep(double durationS) {
  if (durationS <= 3 * 3600 + 1e-9) return 1800;
  if (durationS <= 26 * 3600 + 1e-9) return 3 * 3600;
  return 86400;
}

// Stretches the chosen grid was off: from its `source.availability` false to true, or to the end.
std::vector<std::pair<double, double>> labOutages(const Json& report, const std::string& gridId) {
  std::vector<std::pair<double, double>> out;
  const double toS = labNumberAt(report, "toS");
  // A repeated "off" event keeps the first off time, and an "on" event with no open outage is
  // ignored.
  bool off = false;
  double offAt = 0;
  auto events = report.find("events");
  if (events == report.end() || !events->is_array()) return out;
  for (const Json& e : *events) {
    // Only availability events for this grid id with a boolean value change the state.
    if (!e.is_object() || e.value("type", "") != "source.availability" || e.value("target", "") != gridId) continue;
    auto value = e.find("value");
    if (value == e.end() || !value->is_boolean()) continue;
    const double t = labNumberAt(e, "timeS");
    if (!value->get<bool>()) {
      if (!off) offAt = t;
      off = true;
    } else if (off) {
      out.emplace_back(offAt, t);
      off = false;
    }
  }
  // An outage still open at the end of the report is closed at toS.
  if (off) out.emplace_back(offAt, toS);
  return out;
}

Json labChart(const char* key, const std::string& title, const std::vector<LabSeries>& series,
              const std::vector<double>& times, std::optional<double> givenMax, bool percent, const Json& report,
              const std::vector<std::pair<double, double>>& outages, const i18n::Messages& m, double width) {
  // The scale starts from 0, so negative values never raise it. Exports are clamped to 0 before
  // they get here.
  double largest = 0;
  for (const LabSeries& s : series) {
    for (double v : s.values) largest = std::max(largest, v);
  }
  // Field order is width, left, right, top, bottom, fromS, toS, max. Without a given maximum, the
  // scale is the largest value rounded up by labScaleMax.
  LabChartFrame f{width,
                  kLabChartLeft,
                  width - kLabChartRight,
                  kLabChartTop,
                  kLabChartHeight - kLabChartBottom,
                  labNumberAt(report, "fromS"),
                  labNumberAt(report, "toS"),
                  givenMax ? *givenMax : labScaleMax(largest)};
  auto axisText = [&](double v) { return percent ? labPercent(m, v) : i18n::formatPower(m, v); };

  Json grid = Json::array();
  // Three gridlines: at zero, at half the scale and at the full scale.
  for (double share : {0.0, 0.5, 1.0}) {
    grid.push_back(Json{{"y", f.y(share * f.max)}, {"label", axisText(share * f.max)}});
  }
  Json ticks = Json::array();
  const double step = labTickStep(f.toS - f.fromS);
  // Ticks start at the first multiple of the step at or after fromS: fromS 600 with a 1800 s step
  // gives 1800, 3600 and so on.
  for (double t = std::ceil(f.fromS / step - 1e-9) * step; t <= f.toS + 1e-9; t += step) {
    ticks.push_back(Json{{"x", f.x(t)}, {"label", labTimeLabel(m, t)}});
  }
  Json shading = Json::array();
  for (auto [from, to] : outages) {
    // Each outage is clipped to the charted range before it becomes pixels.
    shading.push_back(Json{{"x0", f.x(std::max(from, f.fromS))},
                           {"x1", f.x(std::min(to, f.toS))},
                           {"label", m.t("simulation.lab.noGrid")}});
  }

  std::vector<double> ends;
  // An empty series puts its end label at zero, which is the plot bottom.
  for (const LabSeries& s : series) ends.push_back(f.y(s.values.empty() ? 0 : s.values.back()));
  ends = labSpreadLabels(ends, f.top, f.bottom);
  Json lines = Json::array();
  for (std::size_t i = 0; i < series.size(); ++i) {
    const LabSeries& s = series[i];
    lines.push_back(Json{{"name", s.name},
                         {"path", labStepPath(f, times, s.values)},
                         {"end", Json{{"y", ends[i]}, {"text", s.name}}}});
  }
  Json samples = Json::array();
  for (std::size_t k = 0; k < times.size(); ++k) {
    Json values = Json::array();
    // Every sample carries one text per series, empty where a series has no text for that sample.
    for (const LabSeries& s : series) values.push_back(k < s.texts.size() ? s.texts[k] : "");
    samples.push_back(Json{{"x", f.x(times[k])}, {"time", labTimeLabel(m, times[k])}, {"values", values}});
  }
  return Json{{"key", key},
              {"title", title},
              {"width", width},
              {"height", kLabChartHeight},
              {"plot", Json{{"left", f.left}, {"right", f.right}, {"top", f.top}, {"bottom", f.bottom}}},
              {"grid", grid},
              {"ticks", ticks},
              {"shading", shading},
              {"series", lines},
              {"samples", samples}};
}

const Json& labSamples(const Json& report) {
  // Returns a static empty array, so the returned reference stays valid when the report has no
  // samples.
  static const Json empty = Json::array();
  auto it = report.find("samples");
  return it != report.end() && it->is_array() ? *it : empty;
}

// Returns 0 when the sample lacks the table or the id.
double labSampleValue(const Json& sample, const char* table, const std::string& id) {
  auto t = sample.find(table);
  if (t == sample.end() || !t->is_object()) return 0;
  return labNumberAt(*t, id.c_str());
}

// Ids of `table` seen in any sample, in document source order.
std::vector<std::string> labSampledIds(const Json& report, const Document& doc, const char* table) {
  std::vector<std::string> ids;
  for (const Source& s : doc.sources) {
    for (const Json& sample : labSamples(report)) {
      auto t = sample.find(table);
      if (t != sample.end() && t->is_object() && t->contains(s.id)) {
        ids.push_back(s.id);
        break;
      }
    }
  }
  return ids;
}

// ---- tables --------------------------------------------------------------------------------

Json labTable(const std::string& title, std::vector<std::string> head, Json rows) {
  return Json{{"title", title}, {"head", std::move(head)}, {"rows", std::move(rows)}};
}

const Json& labMeters(const Json& report, const char* table) {
  // A static empty object stands in for a missing meters table, so callers can call contains on it
  // without checks.
  static const Json empty = Json::object();
  auto meters = report.find("meters");
  if (meters == report.end() || !meters->is_object()) return empty;
  auto t = meters->find(table);
  return t != meters->end() && t->is_object() ? *t : empty;
}

}  // namespace

double labScaleMax(double largest) {
  // Values up to 1, NaN and infinity give 1. Otherwise 2340 has magnitude 1000 and digit
  // ceil(2.34) = 3, giving 3000. The 1e-9 keeps an exact 3000 at 3000 instead of 4000.
  if (!(largest > 1) || !std::isfinite(largest)) return 1;
  const double magnitude = std::pow(10.0, std::floor(std::log10(largest)));
  double digit = std::ceil(largest / magnitude - 1e-9);
  return digit * magnitude;
}

Json labComparisonJson(const std::vector<LabRunEntry>& runs, const i18n::Messages& m) {
  Json columns = Json::array();
  // Gives one column per run, in the order the runs were added.
  for (const LabRunEntry& r : runs) columns.push_back(r.label);
  Json rows = Json::array();
  for (const LabRowRule& rule : kLabRows) {
    std::vector<std::optional<double>> values;
    for (const LabRunEntry& r : runs) {
      // A run with no summary object has no figure in any row.
      values.push_back(r.summary && r.summary->is_object() ? labRowValue(rule.key, *r.summary) : std::nullopt);
    }
    // Drops a row entirely when no run has its figure.
    if (std::none_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); })) continue;
    Json cells = Json::array();
    std::optional<std::size_t> best;
    std::optional<double> first;
    bool differ = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!values[i]) {
        cells.push_back(nullptr);
        continue;
      }
      const double v = *values[i];
      cells.push_back(labRowText(m, rule.key, v));
      // "differ" turns true once any present value is more than 1e-9 from the first present one;
      // empty cells take no part.
      if (first && std::abs(*first - v) > 1e-9) differ = true;
      if (!first) first = v;
      // A later column only becomes best when it is better by more than 1e-9, so ties keep the
      // earliest. For gridKwh values 5, 3 and 3, the best is column 1.
      if (rule.direction != 0 && (!best || (rule.direction < 0 ? v < *values[*best] - 1e-9 : v > *values[*best] + 1e-9))) {
        best = i;
      }
    }
    rows.push_back(Json{{"key", rule.key},
                        {"label", m.t(std::string("simulation.lab.rows.") + rule.key)},
                        {"cells", cells},
                        {"best", best && differ ? Json(*best) : Json(nullptr)}});
  }
  Json failures = Json::array();
  Json ticks = Json::array();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // failures lists only the failed columns, while ticks keeps one entry per run, null for those
    // without a report.
    if (!runs[i].report) {
      failures.push_back(Json{{"column", i}, {"text", labFailureText(runs[i], m)}});
      ticks.push_back(nullptr);
    } else {
      ticks.push_back(labTicksText(runs[i], m));
    }
  }
  return Json{{"title", m.t("simulation.lab.compare")},
              {"columns", columns},
              {"rows", rows},
              {"failures", failures},
              {"ticks", ticks}};
}

std::string labComparisonText(const std::vector<LabRunEntry>& runs, const i18n::Messages& m) {
  const Json model = labComparisonJson(runs, m);
  std::vector<std::vector<std::string>> table;
  // The title heads the label column, so the header has one more entry than there are runs, like
  // every data line.
  std::vector<std::string> head{model["title"].get<std::string>()};
  for (const Json& c : model["columns"]) head.push_back(c.get<std::string>());
  table.push_back(head);
  for (const Json& row : model["rows"]) {
    std::vector<std::string> line{row["label"].get<std::string>()};
    for (std::size_t i = 0; i < row["cells"].size(); ++i) {
      const Json& cell = row["cells"][i];
      // A missing figure prints as an em dash.
      std::string text = cell.is_string() ? cell.get<std::string>() : "\u2014";
      if (row["best"].is_number() && row["best"].get<std::size_t>() == i) text += " *";
      line.push_back(text);
    }
    table.push_back(line);
  }
  // Widths in code points, so Cyrillic labels line up too.
  auto width = [](const std::string& s) {
    // Counts the bytes that are not UTF-8 continuation bytes, which is one per code point.
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::vector<std::size_t> widths(head.size(), 0);
  for (const auto& line : table) {
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], width(line[i]));
  }
  std::string out;
  for (const auto& line : table) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      out += line[i];
      // Pads each column to its widest cell plus two spaces. The last column gets no padding, so
      // lines carry no trailing spaces.
      if (i + 1 < line.size()) out += std::string(widths[i] - width(line[i]) + 2, ' ');
    }
    out += '\n';
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    out += runs[i].label + ": ";
    // A failed run gets the failure word followed by its message.
    out += runs[i].report ? labTicksText(runs[i], m) : m.t("simulation.lab.failed") + ": " + labFailureText(runs[i], m);
    out += '\n';
  }
  return out;
}

Json labChartsJson(const LabRunEntry& run, const i18n::Messages& m, double width) {
  Json charts = Json::array();
  // Returns no charts without both the report and the document, since names and source types come
  // from the document.
  if (!run.report || !run.document) return charts;
  // A missing or non-positive width falls back to 600 px, and anything narrower than 240 px is
  // raised to 240.
  if (!std::isfinite(width) || width <= 0) width = kLabChartDefaultWidth;
  width = std::max(width, kLabChartMinWidth);
  const Json& report = *run.report;
  const Document& doc = *run.document;
  const LiveNames names(doc, m);
  const Json& samples = labSamples(report);
  std::vector<double> times;
  for (const Json& s : samples) times.push_back(labNumberAt(s, "timeS"));
  // Outage shading needs the configured outage's grid id. Without an outage, every chart is
  // unshaded.
  const auto outages = run.config.outage ? labOutages(report, run.config.outage->gridId)
                                         : std::vector<std::pair<double, double>>{};

  // Source power: the first four sources, export drawn as 0.
  std::vector<LabSeries> power;
  for (const std::string& id : labSampledIds(report, doc, "sources")) {
    // At most four sources are charted, the first in document order that appear in the samples.
    if (power.size() == 4) break;
    LabSeries s{names.nameOf(id), {}, {}};
    for (const Json& sample : samples) {
      const double w = labSampleValue(sample, "sources", id);
      // The line is clamped at 0 so exports do not dip below the axis, while the readout text
      // keeps the signed value.
      s.values.push_back(std::max(0.0, w));
      s.texts.push_back(i18n::formatPower(m, w));
    }
    power.push_back(std::move(s));
  }
  charts.push_back(labChart("power", m.t("simulation.lab.powerChart"), power, times, std::nullopt, false, report,
                            outages, m, width));

  // Generation and export, with solar only.
  const bool hasSolar = std::any_of(doc.sources.begin(), doc.sources.end(), [](const Source& s) { return s.type == "solar"; });
  // The generation chart appears only when the document has a solar source.
  if (hasSolar) {
    LabSeries solar{m.t("simulation.lab.rows.pvKwh"), {}, {}};
    LabSeries exported{m.t("simulation.lab.exported"), {}, {}};
    LabSeries load{m.t("simulation.lab.load"), {}, {}};
    for (const Json& sample : samples) {
      double pv = 0, out = 0;
      for (const Source& src : doc.sources) {
        const double w = labSampleValue(sample, "sources", src.id);
        if (src.type == "solar") pv += w;
        // Export is the grid's negative power with the sign flipped, summed over grid sources.
        if (src.type == "grid" && w < 0) out += -w;
      }
      const double l = labNumberAt(sample, "loadW");
      solar.values.push_back(pv);
      exported.values.push_back(out);
      load.values.push_back(l);
      solar.texts.push_back(i18n::formatPower(m, pv));
      exported.texts.push_back(i18n::formatPower(m, out));
      load.texts.push_back(i18n::formatPower(m, l));
    }
    // The series are always solar, exported and load, in that order, which also sets the order of
    // the readout values.
    charts.push_back(labChart("generation", m.t("simulation.lab.genChart"), {solar, exported, load}, times,
                              std::nullopt, false, report, outages, m, width));
  }

  // Station charge: the first four sources holding a charge.
  std::vector<LabSeries> charge;
  // As in the power chart, the candidates are document sources, and at most four are charted.
  for (const std::string& id : labSampledIds(report, doc, "soc")) {
    if (charge.size() == 4) break;
    LabSeries s{names.nameOf(id), {}, {}};
    for (const Json& sample : samples) {
      const double v = labSampleValue(sample, "soc", id);
      s.values.push_back(v);
      s.texts.push_back(labPercent(m, v));
    }
    charge.push_back(std::move(s));
  }
  // No charge chart when no source was sampled with a charge. The scale is fixed at 100 and the
  // axis reads as percent.
  if (!charge.empty()) {
    charts.push_back(labChart("charge", m.t("simulation.lab.socChart"), charge, times, 100.0, true, report, outages,
                              m, width));
  }
  return charts;
}

Json labTablesJson(const LabRunEntry& run, const i18n::Messages& m) {
  Json out = Json::object();
  // Without a report or document, the run's tables are only its failure text.
  if (!run.report || !run.document) {
    out["failure"] = labFailureText(run, m);
    return out;
  }
  const Json& report = *run.report;
  const Document& doc = *run.document;
  const LiveNames names(doc, m);

  // Per source, in document order; fuel, export and input columns only when some source has them.
  const Json& sourceMeters = labMeters(report, "sources");
  // A first pass decides the optional columns, so every row has the same number of cells as the
  // header.
  bool fuel = false, exported = false, input = false;
  for (const Source& s : doc.sources) {
    if (!sourceMeters.contains(s.id)) continue;
    const Json& sm = sourceMeters[s.id];
    fuel = fuel || sm.contains("fuelUsedL");
    exported = exported || sm.contains("exportWh");
    input = input || sm.contains("inputWh");
  }
  Json sourceRows = Json::array();
  for (const Source& s : doc.sources) {
    if (!sourceMeters.contains(s.id)) continue;
    const Json& sm = sourceMeters[s.id];
    Json cells = Json::array({names.nameOf(s.id), labEnergy(m, labNumberAt(sm, "wh") / 1000),
                              i18n::formatPower(m, labNumberAt(sm, "peakW"))});
    auto optional = [&](bool shown, const char* key, auto text) {
      if (!shown) return;
      auto v = labOptionalAt(sm, key);
      // An em dash fills a shown column that this source has no value for.
      cells.push_back(v ? text(*v) : "\u2014");
    };
    optional(fuel, "fuelUsedL", [&](double l) { return labLitres(m, l); });
    optional(exported, "exportWh", [&](double wh) { return labEnergy(m, wh / 1000); });
    optional(input, "inputWh", [&](double wh) { return labEnergy(m, wh / 1000); });
    sourceRows.push_back(Json{{"cells", cells}});
  }
  // The per-source table is left out when no document source has a meter.
  if (!sourceRows.empty()) {
    std::vector<std::string> head{"", m.t("simulation.lab.energy"), m.t("simulation.lab.peak")};
    if (fuel) head.push_back(m.t("simulation.lab.fuelUsed"));
    if (exported) head.push_back(m.t("simulation.lab.exported"));
    if (input) head.push_back(m.t("simulation.lab.input"));
    out["sources"] = labTable(m.t("simulation.lab.perSource"), head, sourceRows);
  }

  // Per switched-on appliance, in document order.
  const Json& applianceMeters = labMeters(report, "appliances");
  Json applianceRows = Json::array();
  for (const Appliance& a : doc.appliances) {
    // Only appliances switched on in the run's configuration are listed, in document order.
    if (std::find(run.config.appliancesOn.begin(), run.config.appliancesOn.end(), a.id) == run.config.appliancesOn.end()) {
      continue;
    }
    // An appliance with no meter still gets a row, with zero energy and power and the "never" text
    // for its unpowered time.
    const Json am = applianceMeters.contains(a.id) ? applianceMeters[a.id] : Json::object();
    const bool critical = a.critical.value_or(false);
    applianceRows.push_back(Json{{"cells", Json::array({names.nameOf(a.id), labEnergy(m, labNumberAt(am, "wh") / 1000),
                                                        i18n::formatPower(m, labNumberAt(am, "peakW")),
                                                        labDuration(m, labNumberAt(am, "unpoweredS"))})},
                                 {"critical", critical}});
  }
  if (!applianceRows.empty()) {
    out["appliances"] = labTable(m.t("simulation.lab.perAppliance"),
                                 {"", m.t("simulation.lab.energy"), m.t("simulation.lab.peak"),
                                  m.t("simulation.lab.withoutPower")},
                                 applianceRows);
    // The critical tag text is sent only together with the appliance table that uses it.
    out["criticalTag"] = m.t("simulation.lab.critical");
  }

  // Per meter device: its energy and the energy that flowed back.
  const Json& deviceMeters = labMeters(report, "devices");
  Json meterRows = Json::array();
  for (const auto& [id, dm] : deviceMeters.items()) {
    auto reverse = labOptionalAt(dm, "exportWh");
    meterRows.push_back(Json{{"cells", Json::array({names.nameOf(id), labEnergy(m, labNumberAt(dm, "wh") / 1000),
                                                    reverse ? labEnergy(m, *reverse / 1000) : "\u2014"})}});
  }
  if (!meterRows.empty()) {
    out["meters"] = labTable(m.t("simulation.lab.perMeter"),
                             {"", m.t("simulation.lab.energy"), m.t("simulation.lab.reverse")}, meterRows);
  }

  // The first 200 events as the live journal words them.
  Json events = Json::array();
  auto list = report.find("events");
  if (list != report.end() && list->is_array()) {
    for (const Json& e : *list) {
      // The cap counts kept rows, so events that journalEntry rejects do not use up the 200.
      if (events.size() == kLabEventRows) break;
      auto entry = journalEntry(e, names);
      if (!entry) continue;
      events.push_back(Json{{"level", entry->level},
                            {"time", labTimeLabel(m, entry->timeS)},
                            {"title", entry->title},
                            {"detail", entry->detail}});
    }
  }
  out["eventsTitle"] = m.t("simulation.lab.events");
  out["events"] = events;
  // noEvents is null whenever at least one event row was kept.
  out["noEvents"] = events.empty() ? Json(m.t("simulation.lab.noEvents")) : Json(nullptr);
  out["ticks"] = labTicksText(run, m);
  return out;
}

// Returns false only when the text is not a JSON object. Otherwise the run is always appended, and
// the first error found wins: the run's own error, then the document read error, then the
// configuration error.
bool LabResults::add(const std::string& runJson) {
  auto parsed = parseJson(runJson);
  if (!parsed.ok || !parsed.value.is_object()) return false;
  const Json& j = parsed.value;
  LabRunEntry entry;
  entry.label = j.contains("label") && j["label"].is_string() ? j["label"].get<std::string>() : "";
  entry.error = j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
  entry.ms = j.contains("ms") && j["ms"].is_number() ? j["ms"].get<double>() : 0;
  // A run keeps its column even when what it ran cannot be read again: it shows as failed.
  ReadResult read = readDocument(j.contains("doc") ? j["doc"] : Json());
  // The document is set only when it reads back, and a read error does not overwrite an error the
  // run already carried.
  if (read.ok) entry.document = std::make_shared<const Document>(std::move(read.document));
  else if (entry.error.empty()) entry.error = read.error;
  const lab::LabConfigRead cfg = lab::readLabConfig(j.contains("cfg") ? j["cfg"] : Json::object());
  if (cfg.ok) entry.config = cfg.config;
  else if (entry.error.empty()) entry.error = cfg.error;
  // A run with any error never keeps a report, so every view shows it as failed. A missing summary
  // becomes an empty object.
  if (entry.error.empty() && j.contains("report") && j["report"].is_object()) {
    entry.report = j["report"];
    entry.summary = j.contains("summary") ? j["summary"] : Json::object();
  }
  runs_.push_back(std::move(entry));
  return true;
}

// messages_ is a pointer taken in the constructor, so the Messages must outlive this object.
std::string LabResults::comparison() const { return writeJson(labComparisonJson(runs_, *messages_)); }

std::string LabResults::charts(std::size_t run, double width) const {
  // An index past the end gives an empty chart list instead of an error.
  if (run >= runs_.size()) return "[]";
  return writeJson(labChartsJson(runs_[run], *messages_, width));
}

std::string LabResults::tables(std::size_t run) const {
  // An index past the end gives an empty object.
  if (run >= runs_.size()) return "{}";
  return writeJson(labTablesJson(runs_[run], *messages_));
}

}  // namespace tarvel::views
