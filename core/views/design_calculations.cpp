// The design calculation's rows for the editor's table and the tool: figures rounded for reading,
// each with its formula and inputs, the missing ones with their reason.
#include "views/design_calculations.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/design_calculation.h"
#include "engine/rounding.h"
#include "engine/simulation.h"
#include "engine/static_check.h"
#include "i18n/number_format.h"
#include "views/design_check.h"

namespace tarvel::views {
namespace {

using engine::CircuitCalculation;

// Columns of the table, in order, with the decimals their figures are shown with (-1: text).
struct CalcColumn {
  // Matched by calcCell, appended to the title message key, and used as the name under values for
  // figure columns.
  const char* key;
  // Passed to calcNumber; -1 marks a text column, built in a named branch of calcCell or, for
  // disconnects, shown as a localized yes or no.
  int decimals;
};
// This order fixes the order of the columns, of each row's cells, and of the table and CSV fields
// alike.
constexpr CalcColumn kCalcColumns[] = {
    {"line", -1},   {"device", -1},   {"ratedA", 1},   {"cable", -1},        {"permittedA", 1}, {"designA", 1},
    {"loadA", 1},   {"dropV", 2},     {"dropPercent", 2}, {"ikMinA", 1},     {"releaseA", 1},   {"disconnects", -1},
    {"ikMaxA", 1},  {"upstream", -1}, {"selectiveUpToA", 1}, {"note", -1},
};

// Rounds only a present value; an absent one becomes null, so its cell prints empty.
Json calcOptional(const std::optional<double>& v, int decimals) {
  return v ? Json(engine::roundTo(*v, decimals)) : Json(nullptr);
}

// Every figure under a row's values has this shape, so a reader can show the formula beside the
// inputs it used.
Json calcValue(Json value, const char* formula, Json inputs) {
  return Json{{"value", std::move(value)}, {"formula", formula}, {"inputs", std::move(inputs)}};
}

// The cast to unsigned char keeps toupper defined for bytes above 127, such as those inside UTF-8
// text.
std::string calcUpper(std::string id) {
  for (char& ch : id) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return id;
}

// A number as the table and the CSV write it: rounded, trailing zeros dropped, no grouping, the
// locale's decimal mark.
std::string calcNumber(double v, int decimals, bool comma) {
  char buffer[64];
  // Rounding with roundTo first makes the printed digits follow the engine's rounding.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, engine::roundTo(v, decimals));
  std::string s = buffer;
  // Zeros are stripped only after a point, so 10 printed with 0 decimals stays 10, while 2.50
  // becomes 2.5 and 3.00 becomes 3.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A small negative such as -0.001 at 2 decimals prints -0.00, strips to -0, and is shown as 0.
  if (s == "-0") s = "0";
  // Only the point needs swapping, since no grouping marks are ever written.
  if (comma) {
    for (char& ch : s) {
      if (ch == '.') ch = ',';
    }
  }
  return s;
}

bool calcDecimalComma(const i18n::Messages& messages) {
  // Probes the locale by formatting one half to one decimal: a comma in the result, as in 0,5,
  // means the locale writes a decimal comma.
  return i18n::formatDecimal(messages.locale(), 0.5, 1).find(',') != std::string::npos;
}

Json calcRow(const CircuitCalculation& c, const engine::LineNames& names, const i18n::Messages& messages) {
  const bool comma = calcDecimalComma(messages);
  Json row = Json::object();
  row["line"] = c.line;
  row["name"] = std::string(names.nameOf(c.line));
  // skipped when the engine did not compute the circuit, partial when it did but recorded gaps, ok
  // otherwise.
  row["status"] = !c.computed ? "skipped" : c.gaps.empty() ? "ok" : "partial";
  Json gaps = Json::array();
  for (const engine::CalculationGap& g : c.gaps) {
    // params stay raw in the data, while the message is filled from a copy whose line id is
    // swapped for that line's display name.
    Json shown = g.params;
    if (shown.contains("line")) shown["line"] = std::string(names.nameOf(shown["line"].get<std::string>()));
    gaps.push_back(Json{{"code", g.code}, {"params", g.params},
                        {"message", messages.t("simulation.calculations.gaps." + g.code, shown)}});
  }
  row["gaps"] = std::move(gaps);
  // Absent device, kind, source and upstream become null rather than empty strings; ratedA is also
  // null when there is no device, whatever number is held.
  row["device"] = c.device.empty() ? Json(nullptr) : Json(c.device);
  row["deviceKind"] = c.deviceKind.empty() ? Json(nullptr) : Json(c.deviceKind);
  row["curve"] = c.curve ? Json(*c.curve) : Json(nullptr);
  row["ratedA"] = c.device.empty() ? Json(nullptr) : Json(c.ratedA);
  row["phases"] = c.phases;
  row["feeder"] = c.feeder;
  row["lighting"] = c.lighting;
  // The text is localized from calcNumber figures, e.g. 3 cores, 2.5 mm² and 12 m are passed as 3,
  // 2,5 and 12 in a comma locale, since 12.0 loses its trailing zero.
  row["cable"] = Json{{"cores", c.cores},
                      {"crossSectionMm2", c.crossSectionMm2},
                      {"lengthM", c.lengthM},
                      {"coreOhm", engine::roundTo(c.coreOhm, 4)},
                      {"text", messages.t("simulation.calculations.cable",
                                          Json{{"cores", calcNumber(c.cores, 0, comma)},
                                               {"crossSectionMm2", calcNumber(c.crossSectionMm2, 2, comma)},
                                               {"lengthM", calcNumber(c.lengthM, 1, comma)}})}};
  row["source"] = c.source.empty() ? Json(nullptr) : Json(c.source);
  row["upstream"] = c.upstream.empty() ? Json(nullptr) : Json(c.upstream);
  row["findings"] = c.findings;

  const double nominalV = c.nominalV;
  Json v = Json::object();
  v["permittedA"] = calcValue(calcOptional(c.permittedA, 1), "Iz = table(S)", Json{{"crossSectionMm2", c.crossSectionMm2}});
  // designA is shown only when positive; zero or less is shown as null.
  const bool rated = c.designA > 0;
  v["designA"] = calcValue(rated ? Json(c.designA) : Json(nullptr), "Ib = In",
                           Json{{"device", row["device"]}, {"ratedA", row["ratedA"]}});
  Json loads = Json::array();
  for (const engine::CalculationLoad& l : c.loads) {
    loads.push_back(Json{{"appliance", l.appliance}, {"powerW", l.powerW}, {"powerFactor", l.powerFactor},
                         {"phases", l.phases}, {"currentA", engine::r2(l.currentA)}});
  }
  // loadA is always given a number, rounded by r2, even for a circuit the engine skipped.
  v["loadA"] = calcValue(Json(engine::r2(c.loadA)), "I = P / (n × U × cos φ), the most loaded phase",
                         Json{{"nominalV", nominalV}, {"appliances", std::move(loads)}});
  Json segments = Json::array();
  for (const engine::CalculationSegment& s : c.segments) {
    segments.push_back(Json{{"line", s.line}, {"phases", s.phases}, {"designA", s.designA},
                            {"coreOhm", engine::roundTo(s.coreOhm, 4)}, {"dropPercent", engine::r2(s.dropPercent)}});
  }
  // Both drop figures are null for a skipped circuit.
  v["dropPercent"] = calcValue(
      c.computed ? Json(engine::r2(c.dropPercent)) : Json(nullptr),
      "ΔU% = Σ 2 × Ib × R / U × 100 per single-phase cable, Σ √3 × Ib × R / (√3 × U) × 100 per three-phase cable",
      Json{{"nominalV", nominalV}, {"segments", std::move(segments)}, {"limitPercent", c.dropLimitPercent}});
  // dropV takes the already rounded dropPercent value as its input, so the inputs match what the
  // reader sees; the formula follows the phase count.
  v["dropV"] = calcValue(c.computed ? Json(engine::r2(c.dropV)) : Json(nullptr),
                         c.phases == 3 ? "ΔU = ΔU% × √3 × U / 100" : "ΔU = ΔU% × U / 100",
                         Json{{"dropPercent", v["dropPercent"]["value"]}, {"nominalV", nominalV}, {"phases", c.phases}});
  // The source voltage is shown only when the source impedance is known, so U0 and Zs are null
  // together.
  const Json sourceV = c.sourceOhm ? Json(c.sourceV) : Json(nullptr);
  const Json sourceOhm = c.sourceOhm ? Json(*c.sourceOhm) : Json(nullptr);
  v["ikMinA"] = calcValue(calcOptional(c.ikMinA, 1), "Ik min = 0.95 × U0 / (Zs + 1.2 × Σ (R phase + R return))",
                          Json{{"U0", sourceV},
                               {"Zs", sourceOhm},
                               {"loopNOhm", calcOptional(c.loopNOhm, 4)},
                               {"loopPeOhm", calcOptional(c.loopPeOhm, 4)},
                               {"ikMinNA", calcOptional(c.ikMinNA, 1)},
                               {"ikMinPeA", calcOptional(c.ikMinPeA, 1)}});
  // The formula shown follows the device: a fuse first, then a set motor maximum current,
  // otherwise the breaker's curve multiple.
  const char* releaseFormula = c.deviceKind == "fuse" ? "In × (300 / t + 1.25⁴)^¼"
                               : c.motorMaxA         ? "13 × Imax"
                                                     : "k × In (B 5, C 10, D 20)";
  // The release current and its multiple are null unless the circuit was computed and the release
  // is positive.
  const bool released = c.computed && c.releaseA > 0;
  v["releaseA"] = calcValue(released ? Json(engine::r1(c.releaseA)) : Json(nullptr), releaseFormula,
                            Json{{"ratedA", row["ratedA"]},
                                 {"curve", row["curve"]},
                                 {"multiple", released ? Json(engine::roundTo(c.releaseMultiple, 3)) : Json(nullptr)},
                                 {"motorMaxA", c.motorMaxA ? Json(*c.motorMaxA) : Json(nullptr)},
                                 {"disconnectS", c.disconnectS}});
  // disconnects stays null when the engine holds no verdict; its inputs reuse the rounded releaseA
  // value.
  v["disconnects"] = calcValue(c.disconnects ? Json(*c.disconnects) : Json(nullptr),
                               "Ik min ≥ release; a residual device of 30 mA or less clears a fault to PE; a source "
                               "other than the grid cuts its own output off",
                               Json{{"ikMinNA", calcOptional(c.ikMinNA, 1)},
                                    {"sourceCutsOff", c.sourceCutsOff},
                                    {"ikMinPeA", calcOptional(c.ikMinPeA, 1)},
                                    {"releaseA", v["releaseA"]["value"]},
                                    {"rcd", c.rcd.empty() ? Json(nullptr) : Json(c.rcd)}});
  v["ikMaxA"] = calcValue(calcOptional(c.ikMaxA, 1), "Ik max = 1.05 × U0 / (Zs + Σ (R phase + R N) up to the device)",
                          Json{{"U0", sourceV}, {"Zs", sourceOhm}, {"loopOhm", engine::roundTo(c.upstreamLoopOhm, 4)}});
  // upstreamRatedA is null without an upstream device, matching the row's upstream field.
  v["selectiveUpToA"] = calcValue(calcOptional(c.selectiveUpToA, 1), "k × In of the upstream breaker (B 3, C 5, D 10)",
                                  Json{{"upstream", row["upstream"]},
                                       {"upstreamRatedA", c.upstream.empty() ? Json(nullptr) : Json(c.upstreamRatedA)},
                                       {"upstreamCurve", c.upstreamCurve ? Json(*c.upstreamCurve) : Json(nullptr)}});
  row["values"] = std::move(v);
  return row;
}

// The text of one cell.
std::string calcCell(const Json& row, const char* key, int decimals, bool comma, const i18n::Messages& messages) {
  const std::string k = key;
  // The line column shows the display name, not the id.
  if (k == "line") return row["name"].get<std::string>();
  if (k == "device") {
    if (row["device"].is_null()) return "";
    // The cell is the upper-cased id followed by the curve, e.g. qf1 with curve C gives QF1 C.
    std::string text = calcUpper(row["device"].get<std::string>());
    if (row["curve"].is_string()) text += " " + row["curve"].get<std::string>();
    return text;
  }
  // ratedA lives on the row, not under values, so it needs its own branch.
  if (k == "ratedA") return row["ratedA"].is_number() ? calcNumber(row["ratedA"].get<double>(), decimals, comma) : "";
  if (k == "cable") return row["cable"]["text"].get<std::string>();
  if (k == "upstream") return row["upstream"].is_string() ? calcUpper(row["upstream"].get<std::string>()) : "";
  if (k == "note") {
    std::string text;
    // The note joins every gap message with a semicolon, in the engine's order; a row without gaps
    // gets an empty note.
    for (const Json& g : row["gaps"]) {
      if (!text.empty()) text += "; ";
      text += g["message"].get<std::string>();
    }
    return text;
  }
  // Every other key is a figure under values: booleans become the localized yes or no, numbers go
  // through calcNumber, and null prints empty.
  const Json& value = row["values"][k]["value"];
  if (value.is_boolean()) return messages.t(value.get<bool>() ? "simulation.calculations.yes" : "simulation.calculations.no");
  if (value.is_number()) return calcNumber(value.get<double>(), decimals, comma);
  return "";
}

// Characters shown, not bytes: the table is aligned for Cyrillic names too.
std::size_t calcWidth(const std::string& s) {
  std::size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte Cyrillic
  // letter counts once.
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

std::string calcCsvField(const std::string& s, char separator) {
  // A field is quoted only when it holds the separator, a quote or a line break; inside quotes
  // each quote is doubled, so a"b is written as "a""b".
  if (s.find(separator) == std::string::npos && s.find('"') == std::string::npos && s.find('\n') == std::string::npos &&
      s.find('\r') == std::string::npos) {
    return s;
  }
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::vector<std::string> calcHeader(const Json& calculations) {
  std::vector<std::string> out;
  // Both the table and the CSV take their headings from these localized titles.
  for (const Json& col : calculations["columns"]) out.push_back(col["title"].get<std::string>());
  return out;
}

}  // namespace

Json designCalculations(std::shared_ptr<const Document> document, const i18n::Messages& messages) {
  // Runs the design calculation on a fresh simulation of the document with its devices switched
  // on; the document itself is read here only for names and the nominal voltage.
  auto built = engine::Simulation::create(engine::withDevicesSwitchedOn(*document));
  // A refused document gives ok false with the engine's error and no rows, which the table and CSV
  // writers turn into empty output.
  if (!built.simulation) return Json{{"ok", false}, {"error", built.error}};
  const engine::DesignCalculation calc = engine::calculateDesign(*built.simulation);
  const engine::DocumentLineNames names(*document);
  Json columns = Json::array();
  for (const CalcColumn& col : kCalcColumns) {
    columns.push_back(Json{{"key", col.key}, {"title", messages.t(std::string("simulation.calculations.columns.") + col.key)}});
  }
  Json rows = Json::array();
  // The decimal mark is probed once and reused for every cell.
  const bool comma = calcDecimalComma(messages);
  for (const CircuitCalculation& c : calc.circuits) {
    Json row = calcRow(c, names, messages);
    // The cells as the table prints them, so the page shows the same texts.
    Json cells = Json::array();
    for (const CalcColumn& col : kCalcColumns) cells.push_back(calcCell(row, col.key, col.decimals, comma, messages));
    row["cells"] = std::move(cells);
    rows.push_back(std::move(row));
  }
  Json findings = Json::array();
  // Findings are rendered with the same line names as the rows.
  for (const engine::Diagnostic& d : calc.findings) findings.push_back(findingJson(d, names, messages));
  return Json{{"ok", true},
              {"title", messages.t("simulation.calculations.title")},
              {"nominalV", document->meta.nominalVoltageV},
              {"columns", std::move(columns)},
              {"rows", std::move(rows)},
              {"findings", std::move(findings)}};
}

std::string designCalculationsJson(std::shared_ptr<const Document> document, const i18n::Messages& messages) {
  return writeJson(designCalculations(std::move(document), messages));
}

std::string calculationsTable(const Json& calculations, const i18n::Messages& messages) {
  // A result without rows, such as the ok false one, prints nothing.
  if (!calculations.contains("rows")) return std::string();
  const bool comma = calcDecimalComma(messages);
  std::vector<std::vector<std::string>> cells;
  cells.push_back(calcHeader(calculations));
  for (const Json& row : calculations["rows"]) {
    std::vector<std::string> line;
    for (const CalcColumn& col : kCalcColumns) line.push_back(calcCell(row, col.key, col.decimals, comma, messages));
    cells.push_back(std::move(line));
  }
  const std::size_t columnCount = std::size(kCalcColumns);
  // Each column is as wide as its widest cell, header included, counted in characters by
  // calcWidth.
  std::vector<std::size_t> widths(columnCount, 0);
  for (const auto& line : cells) {
    for (std::size_t i = 0; i < columnCount; ++i) widths[i] = std::max(widths[i], calcWidth(line[i]));
  }
  std::string out;
  for (const auto& line : cells) {
    std::string text;
    for (std::size_t i = 0; i < columnCount; ++i) {
      // Columns are parted by two spaces and all but the last are padded to their width; trailing
      // spaces left by empty end cells are then cut.
      if (i) text += "  ";
      text += line[i];
      if (i + 1 < columnCount) text += std::string(widths[i] - calcWidth(line[i]), ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  return out;
}

std::string calculationsCsv(const Json& calculations, const i18n::Messages& messages) {
  if (!calculations.contains("rows")) return std::string();
  const bool comma = calcDecimalComma(messages);
  // A decimal-comma locale gets semicolons so the commas inside numbers do not split fields, e.g.
  // 2,5 stays one field.
  const char separator = comma ? ';' : ',';
  // The output starts with the UTF-8 byte order mark and each line ends with CRLF.
  std::string out = "\xEF\xBB\xBF";
  auto addLine = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out += separator;
      // Every field, header included, goes through calcCsvField, so quoting depends on the
      // separator chosen.
      out += calcCsvField(fields[i], separator);
    }
    out += "\r\n";
  };
  addLine(calcHeader(calculations));
  for (const Json& row : calculations["rows"]) {
    std::vector<std::string> fields;
    for (const CalcColumn& col : kCalcColumns) fields.push_back(calcCell(row, col.key, col.decimals, comma, messages));
    addLine(fields);
  }
  return out;
}

}  // namespace tarvel::views
