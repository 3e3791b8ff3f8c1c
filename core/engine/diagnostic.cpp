// Texts of the engine's diagnostics and the filling of their parameters.
#include "engine/diagnostic.h"

#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace tarvel::engine {
namespace {

// Turns a diagnostic's code and JSON parameters into readable text. fillMessage first picks a text
// key, which the parameters may switch to a variant, and adds any parameters that variant needs.
// It then asks a template lookup for that key and replaces each {name} placeholder through
// paramText, which formats numbers, lists and line ids. The English entry point looks keys up in
// the built-in kTexts table, while the other overload takes the caller's lookup and a locale whose
// conjunction joins lists. makeDiagnostic fills the message once, when the diagnostic is created,
// and diagnosticJson writes all five fields out.
struct Text {
  std::string_view key;
  std::string_view text;
};

// The base-language texts. The editor shows its own localised text from the same code and params.
constexpr Text kTexts[] = {
    {"BACKFEED", "Backfeed: the grid is fed from {sources} at the same time"},
    {"BACKFEED_ISLANDING",
     "Backfeed: {inverter} has no anti-islanding protection and keeps the grid live while {grid} is off. A line "
     "worker is at risk: such an inverter must not be connected to the grid"},
    {"SHORT_CIRCUIT", "Short circuit from {source}: {currentA} A and no protection opened the circuit"},
    {"SOURCES_OUT_OF_SYNC",
     "{sources} are wired in parallel without a changeover. They do not run in step: up to {voltageV} V between their "
     "phases, an equalising current of {currentA} A \u2014 a short circuit, not a shared supply. Use an I-0-II "
     "changeover or an ATS"},
    {"UNPROTECTED_LINE", "Circuit \u201c{line}\u201d is fed from {source} with no circuit breaker on the way"},
    {"UNKNOWN_TERMINAL", "Wire {wire} is connected to terminal {terminal}, which does not exist"},
    {"SOURCE_LOOP", "Power stations feed each other in a loop: {stations}"},
    {"SOURCE_LOOP_SELF", "Power station {station} feeds its own input"},
    {"STATION_OVERLOAD", "Power station {station} is overloaded: its output is off until reset"},
    {"WIRE_UNDERSIZED",
     "Circuit \u201c{line}\u201d, {crossSectionMm2} mm\u00b2, is protected by {breaker} at {ratedA} A: this "
     "cross-section carries up to {maxA} A, so the cable will overheat before the circuit breaker trips"},
    {"FLOATING_NEUTRAL_RCD",
     "{source}: the neutral is not earthed, so the {leakageMa} mA leakage from {load} does not flow to earth and "
     "{rcds} will not trip. A second fault will be dangerous."},
    {"DC_VOLTAGE_MISMATCH",
     "{inverter} is rated for {inverterV} V DC, but its input gets {batteryV} V ({battery}): the inverter will not "
     "start"},
    {"DC_REVERSED",
     "{batteries} connected to {inverter} the wrong way round: the battery positive is on the inverter negative. The "
     "inverter will not take the battery; in real life a fuse or the input burns"},
    {"DC_BANK_MISMATCH",
     "The bank {batteries} has strings of different voltages in parallel: an equalising current flows between them "
     "and {inverter} will not take it. In series wire the \u201c\u2212\u201d of one battery to the \u201c+\u201d of "
     "the next; in parallel only strings of the same voltage"},
    {"DC_UNPROTECTED",
     "No DC fuse or circuit breaker on the positive between {battery} and {inverter}: only the BMS will limit a short "
     "circuit in the cable"},
    {"LIGHTS_WITH_SOCKETS",
     "Circuit \u201c{line}\u201d feeds both lights and sockets ({outlets}): when an appliance in a socket trips the "
     "circuit breaker, the lights go out too. Better put sockets and lights on separate circuits"},
    {"WET_ROOM_NO_RCD",
     "Sockets in the bathroom \u201c{room}\u201d ({outlets}) on circuit \u201c{line}\u201d have no RCD of 30 mA or "
     "less: nothing cuts off a leak through wet hands. Fit an RCD or RCBO of 10\u201330 mA and splash-proof sockets "
     "(IP44)"},
    {"ARC_UNPROTECTED",
     "Arc on circuit \u201c{line}\u201d: no AFDD on the way from {source}, and circuit breakers and RCDs cannot see "
     "an arc. The circuit heats up and may catch fire"},
    {"SPD_NO_EARTH", "SPD {device} is not connected to PE: the surge has nowhere to go, so the SPD protects nothing"},
    {"CT_OPEN_SECONDARY",
     "Current transformer {device}: {currentA} A in the primary and the secondary S1\u2013S2 open. There is a "
     "dangerous voltage across it and the CT overheats: wire S1\u2013S2 to the meter or short them"},
    {"CT_REVERSED",
     "Current transformer {device} is wired to input I{input} of meter {meter} the wrong way round (S1 and S2 "
     "swapped): that phase counts backwards"},
    {"CT_PHASE_MISMATCH",
     "Meter {meter}: U{input} has another phase than current transformer {device} on I{input}. The meter multiplies "
     "the current by the wrong voltage and counts wrong"},
    {"PV_LINE_OVERLOAD",
     "Line \u201c{line}\u201d {crossSectionMm2} mm\u00b2: {breaker} at {ratedA} A plus {inverterA} A from "
     "{inverters} is more than the {maxA} A the cable takes. The breaker does not see the PV current, so the cable "
     "can overheat: use a smaller breaker or a line of its own"},
    {"PHASES_BRIDGED",
     "Phases {phases} are joined together at {devices}: this is how single-phase backup power is connected. Every "
     "load behind this joint must be single-phase: a three-phase one will not get 400 V and may fail. The phase "
     "currents add up in the neutral instead of cancelling out: N must carry their sum."},
    {"APPLIANCE_NEEDS_THREE_PHASES",
     "\u201c{appliance}\u201d is three-phase, but line \u201c{line}\u201d has one phase: it will not run. It needs a "
     "five-core cable (L1 L2 L3 N PE) from a 3P breaker"},
    {"APPLIANCE_NEEDS_THREE_PHASES_SOCKET",
     "\u201c{appliance}\u201d is three-phase, but the rail socket is single-phase: it will not run. Connect it with a "
     "three-phase line of its own"},
    {"OUTLET_NEEDS_THREE_PHASES",
     "Three-phase socket {fixture} is on line \u201c{line}\u201d with one phase: it has no three phases. It needs a "
     "five-core cable (L1 L2 L3 N PE) from a 3P breaker"},
    {"PLUG_DOES_NOT_FIT",
     "\u201c{appliance}\u201d is single-phase and socket {fixture} is three-phase (3P+N+PE): its plug does not fit. "
     "It needs an ordinary socket"},
    {"HEATING_SHARED_LINE",
     "\u201c{appliance}\u201d shares line \u201c{line}\u201d with {others}: a boiler or a heat pump needs a line of "
     "its own from the panel with its own breaker, or together they overload the line"},
    {"HEATING_BREAKER_SMALL",
     "At full power \u201c{appliance}\u201d draws {currentA} A per phase, but {breaker} on line \u201c{line}\u201d is "
     "only {ratedA} A: it will keep tripping. Fit a bigger breaker and a cable to match"},
    {"HEATING_MISSING_rcd",
     "\u201c{appliance}\u201d (line \u201c{line}\u201d) has no 30 mA RCD: nothing cuts off a heater in water or in "
     "the floor leaking to its casing. Fit a 30 mA RCD or RCBO"},
    {"HEATING_MISSING_voltage_relay",
     "\u201c{appliance}\u201d (line \u201c{line}\u201d) is fed from the grid without a voltage relay: sags and surges "
     "kill a compressor and a boiler\u2019s electronics. Fit a voltage relay ahead of the line (three-phase for three "
     "phases)"},
    {"HEATING_MISSING_backup",
     "\u201c{appliance}\u201d (line \u201c{line}\u201d) has no backup supply: in an outage the boiler and the pump "
     "stop, and a solid-fuel boiler overheats without circulation. Feed them from a UPS, an inverter with a battery or "
     "a generator"},
    {"DISCONNECTION_NOT_GUARANTEED",
     "Circuit \u201c{line}\u201d: a fault at its far end draws at least {ikMinA} A, but {device} is only sure to trip "
     "from {releaseA} A, so it may not disconnect in time. Use a B curve or a smaller rating, a larger cross-section or "
     "a shorter run"},
    {"DISCONNECTION_NOT_GUARANTEED_RCD",
     "Circuit \u201c{line}\u201d: a short from phase to N at its far end draws at least {ikMinA} A, but {device} is "
     "only sure to trip from {releaseA} A; {rcd} cuts off a fault to PE, not this one. Use a B curve or a smaller "
     "rating, a larger cross-section or a shorter run"},
    {"VOLTAGE_DROP_HIGH",
     "Circuit \u201c{line}\u201d: at {designA} A the voltage drops by {dropPercent}% ({dropV} V) from the source to "
     "its far end, more than {limitPercent}%. Use a larger cross-section or a shorter run"},
    {"NOT_SELECTIVE",
     "{upstream} ({upstreamRatedA} A) is not rated above {device} ({ratedA} A) behind it: an overload behind {device} "
     "may trip {upstream} and cut off every circuit it feeds. Rate the upstream device higher"},
    {"SELECTIVE_UP_TO",
     "{device} and {upstream} are selective only up to {limitA} A: a short right behind {device} can draw up to "
     "{ikMaxA} A and may trip both"},
    {"RCDS_IN_SERIES",
     "{device} and {upstream} are residual-current devices in series without a time delay: a leak behind {device} may "
     "trip both. A time-delayed (type S) device upstream keeps them selective"},
};

// Renders one parameter value. A string goes through the line names, so a line id shows as its
// name and any other id stays as given. A number goes through formatNumber, null becomes empty
// text, and an array or object is written as its JSON text.
std::string scalarText(const Json& v, const LineNames& lines) {
  if (v.is_string()) return std::string(lines.nameOf(v.get<std::string>()));
  if (v.is_number()) return formatNumber(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return "";
  return writeJson(v);
}

// How a locale joins the last item of a list: "a and b", "a, b, and c" in English.
struct Conjunction {
  // Joiner between the two items of a two-item list.
  std::string_view two;
  // Joiner before the last item of a list of three or more items; the earlier items are separated
  // by plain commas.
  std::string_view many;
};

// Only uk, de and pl have their own conjunctions. Any other locale, including an unknown one, gets
// the English pair, where only lists of three or more items get the serial comma.
Conjunction conjunctionFor(std::string_view locale) {
  if (locale == "uk") return {" \u0456 ", " \u0456 "};
  if (locale == "de") return {" und ", " und "};
  if (locale == "pl") return {" i ", " i "};
  return {" and ", ", and "};
}

// A non-array value falls back to scalarText. Trace for [a, b, c]: at i=1 the item is not last, so
// ", " is added; at i=2 it is last with n=3, so c.many is added, and English gives "a, b, and c".
// With [a, b] the single join uses c.two: "a and b". An empty array gives empty text.
std::string listText(const Json& v, const LineNames& lines, Conjunction c) {
  if (!v.is_array()) return scalarText(v, lines);
  std::string out;
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += (i + 1 == n) ? (n > 2 ? c.many : c.two) : ", ";
    out += scalarText(v[i], lines);
  }
  return out;
}

// Linear search of kTexts by exact key. An unknown key returns an empty view, which the English
// lookup treats as no text.
std::string_view textOf(std::string_view key) {
  for (const auto& t : kTexts) {
    if (t.key == key) return t.text;
  }
  return {};
}

// Formats one placeholder. A name missing from params gives empty text, so the placeholder
// disappears instead of staying as {name}. `code` is the diagnostic's own code, not the variant
// key that was chosen.
std::string paramText(std::string_view code, const std::string& name, const Json& params, const LineNames& lines,
                      Conjunction c) {
  auto it = params.find(name);
  if (it == params.end()) return std::string();
  const Json& v = *it;
  // A phases array is always joined with plain commas and never with the locale's conjunction, so
  // ["L1", "L2"] gives "L1, L2".
  if (name == "phases" && v.is_array()) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      out += scalarText(v[i], lines);
    }
    return out;
  }
  // For these two codes, currents and voltages are rounded to whole numbers by adding 0.5 and
  // flooring: 12.5 becomes 13 and 12.49 becomes 12, while -2.5 becomes -2.
  const bool shortFigure = (code == "SHORT_CIRCUIT" || code == "SOURCES_OUT_OF_SYNC") && (name == "currentA" || name == "voltageV");
  if (shortFigure && v.is_number()) return formatNumber(std::floor(v.get<double>() + 0.5));
  // When both bounds are present, the inverter's DC rating is shown as a range built from
  // inverterMinV and inverterMaxV, so 40 and 60 give "40–60" and inverterV's own value is not
  // shown.
  if (name == "inverterV" && params.contains("inverterMinV") && params.contains("inverterMaxV")) {
    return scalarText(params["inverterMinV"], lines) + "\u2013" + scalarText(params["inverterMaxV"], lines);
  }
  return listText(v, lines, c);
}

// Picks the text key, fills in the template and returns the message. When the lookup has no
// template for the key, or only an empty one, the plain code is returned, so an unknown code shows
// as itself.
std::string fillMessage(std::string_view code, const Json& params, const LineNames& lines,
                        const std::function<std::optional<std::string>(std::string_view)>& templateFor,
                        std::string_view locale) {
  std::string key(code);
  // Works on a copy, so choosing a variant can add parameters such as inverter, grid or station
  // without changing the caller's params. A non-object becomes an empty object, which leaves every
  // placeholder empty.
  Json p = params.is_object() ? params : Json::object();
  // A backfeed caused by an inverter without anti-islanding. The islanding source becomes
  // {inverter}, and {grid} becomes the first listed source that differs from it. If no source
  // differs, grid stays unset and its placeholder is left empty.
  if (code == "BACKFEED" && p.contains("islanding")) {
    key = "BACKFEED_ISLANDING";
    const Json& isl = p["islanding"];
    p["inverter"] = isl;
    if (p.contains("sources") && p["sources"].is_array()) {
      for (const auto& s : p["sources"]) {
        if (s != isl) {
          p["grid"] = s;
          break;
        }
      }
    }
  } else if (code == "SOURCE_LOOP" && p.contains("stations") && p["stations"].is_array() && p["stations"].size() == 1) {
    key = "SOURCE_LOOP_SELF";
    p["station"] = p["stations"][0];
  } else if (code == "APPLIANCE_NEEDS_THREE_PHASES" && !p.contains("line")) {
    key = "APPLIANCE_NEEDS_THREE_PHASES_SOCKET";
  } else if (code == "DISCONNECTION_NOT_GUARANTEED" && p.contains("rcd")) {
    key = "DISCONNECTION_NOT_GUARANTEED_RCD";
  } else if (code == "HEATING_MISSING" && p.contains("missing") && p["missing"].is_string()) {
    key = "HEATING_MISSING_" + p["missing"].get<std::string>();
  }
  const std::optional<std::string> found = templateFor(key);
  if (!found || found->empty()) return std::string(code);
  const std::string_view text = *found;
  const Conjunction conjunction = conjunctionFor(locale);
  std::string out;
  // Reserves a little more than the template's length, because filled placeholders are usually
  // longer than the names they replace.
  out.reserve(text.size() + 32);
  // Copies the template byte by byte apart from placeholders, so UTF-8 sequences pass through
  // unchanged. A '{' with no '}' after it is copied as it is. Placeholders do not nest: a name
  // runs to the first '}'.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      const std::size_t end = text.find('}', i);
      if (end != std::string_view::npos) {
        out += paramText(code, std::string(text.substr(i + 1, end - i - 1)), p, lines, conjunction);
        // Setting i to the closing brace and continuing lets the loop's ++i step past the '}', so
        // the brace is not copied.
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// English lookup over the built-in table. An absent or empty text becomes nullopt, which
// fillMessage turns into the code itself.
std::string diagnosticMessage(std::string_view code, const Json& params, const LineNames& lines) {
  return fillMessage(
      code, params, lines,
      [](std::string_view key) -> std::optional<std::string> {
        const std::string_view text = textOf(key);
        if (text.empty()) return std::nullopt;
        return std::string(text);
      },
      "en");
}

// Passes the caller's lookup straight through, so keys missing from kTexts can still have text
// here.
std::string diagnosticMessage(std::string_view code, const Json& params, const LineNames& lines,
                              const std::function<std::optional<std::string>(std::string_view)>& templateFor,
                              std::string_view locale) {
  return fillMessage(code, params, lines, templateFor, locale);
}

// The message is filled before code and params are moved into the Diagnostic. diagnosticMessage
// reads both, so moving them first would leave it reading moved-from values.
Diagnostic makeDiagnostic(std::string code, std::string level, Json params, std::vector<std::string> targets,
                          const LineNames& lines) {
  Diagnostic d;
  d.message = diagnosticMessage(code, params, lines);
  d.code = std::move(code);
  d.level = std::move(level);
  d.params = std::move(params);
  d.targets = std::move(targets);
  return d;
}

// Writes every field. The targets become a JSON array of strings in their stored order.
Json diagnosticJson(const Diagnostic& d) {
  Json j = Json::object();
  j["code"] = d.code;
  j["level"] = d.level;
  j["params"] = d.params;
  Json t = Json::array();
  for (const auto& s : d.targets) t.push_back(s);
  j["targets"] = std::move(t);
  j["message"] = d.message;
  return j;
}

}  // namespace tarvel::engine
