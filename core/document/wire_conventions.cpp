// Wire colours, phase names, cross-sections and heating advice (see wire_conventions.h).
#include "document/wire_conventions.h"

#include <algorithm>
#include <set>

#include "json/json.h"

namespace tarvel {
namespace {

// One row per closed colour name: the stored name, the hex swatch drawn for it, the suffix of its
// editor message key and its English text.
struct ColourInfo {
  std::string_view name;
  std::string_view swatch;
  std::string_view messageKey;
  std::string_view english;
};

constexpr std::array<ColourInfo, 13> kColours = {{
    {"brown", "#8a5a3c", "brown", "Brown (L, L1)"},
    {"black", "#2a2d33", "black", "Black (L2)"},
    {"grey", "#8b9098", "grey", "Grey (L3)"},
    {"blue", "#3b7be0", "blue", "Blue (N)"},
    {"yellow-green", "#7fb33a", "yellowGreen", "Green-yellow (PE)"},
    {"red", "#d64545", "red", "Red (L3 in the old scheme, DC+)"},
    {"yellow", "#e2bd1b", "yellow", "Yellow (L1 in the old scheme)"},
    {"green", "#3f9d4a", "green", "Green (L2 in the old scheme)"},
    {"white", "#f4f4f0", "white", "White"},
    {"orange", "#ec8a2c", "orange", "Orange"},
    {"violet", "#8a55c9", "violet", "Violet"},
    {"pink", "#e77fb0", "pink", "Pink"},
    {"light-blue", "#6cc4ea", "lightBlue", "Light blue"},
}};

// A linear search over the 13 rows. It returns null for custom colours and for any unknown text,
// and the callers below turn that into their fallbacks.
const ColourInfo* colourInfo(std::string_view name) {
  for (const auto& c : kColours) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Ratings are compared with a little slack: a current computed as 16.000000000000004 A still
// fits a 16 A row.
constexpr double kSlack = 1e-9;

}  // namespace

bool isCustomWireColour(std::string_view value) {
  // Exactly seven characters starting with '#'. "#1a2b3" and "1a2b3c" fail here before the digits
  // are looked at.
  if (value.size() != 7 || value[0] != '#') return false;
  // Capital digits are refused: stored colours are compared as text, so one spelling per colour.
  return std::all_of(value.begin() + 1, value.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isWireColour(std::string_view value) { return colourInfo(value) != nullptr || isCustomWireColour(value); }

std::string wireSwatch(std::string_view colour) {
  const ColourInfo* c = colourInfo(colour);
  // Anything that is not a name is returned unchanged, so "#123456" draws as itself and an unknown
  // stored value passes through as text.
  return std::string(c ? c->swatch : colour);
}

std::string wireColourMessageKey(std::string_view name) {
  const ColourInfo* c = colourInfo(name);
  // The key suffix is camel case; for example "yellow-green" gives
  // "editor.wireColors.yellowGreen".
  return c ? "editor.wireColors." + std::string(c->messageKey) : std::string();
}

std::string wireColourEnglishName(std::string_view name) {
  const ColourInfo* c = colourInfo(name);
  return c ? std::string(c->english) : std::string();
}

// Names come first, in picker order. A std::set removes duplicate custom colours and sorts them as
// text. Named colours and invalid values on wires never enter the set, because only values
// accepted by isCustomWireColour are inserted.
std::vector<std::string> wireColourChoices(const Document& document) {
  std::vector<std::string> out(kWireColourNames.begin(), kWireColourNames.end());
  std::set<std::string> custom;
  for (const auto& w : document.wires) {
    if (isCustomWireColour(w.color)) custom.insert(w.color);
  }
  out.insert(out.end(), custom.begin(), custom.end());
  return out;
}

// DC, N and PE are tested before the scheme, so they take the same colour under every scheme. Any
// scheme other than "legacy" counts as modern, and a conductor that matches no branch, such as L,
// or L1 under modern, ends as brown.
std::string defaultWireColour(std::string_view conductor, std::string_view scheme) {
  if (conductor == "DC+") return "red";
  if (conductor == "DC-") return "black";
  if (conductor == "N") return "blue";
  if (conductor == "PE") return "yellow-green";
  if (scheme == "legacy") {
    if (conductor == "L1") return "yellow";
    if (conductor == "L2") return "green";
    if (conductor == "L3") return "red";
  } else {
    if (conductor == "L2") return "black";
    if (conductor == "L3") return "grey";
  }
  return "brown";
}

std::string phaseLabel(std::string_view conductor, std::string_view names) {
  static constexpr std::string_view kLatin[] = {"A", "B", "C"};
  static constexpr std::string_view kCyrillic[] = {"А", "Б", "В"};
  // Index i links phase L(i+1) to the i-th Latin and Cyrillic name; for example L2 gives B or Б.
  const std::string_view phases[] = {"L1", "L2", "L3"};
  for (int i = 0; i < 3; ++i) {
    if (conductor != phases[i]) continue;
    if (names == "ABC") return std::string(kLatin[i]);
    if (names == "АБВ") return std::string(kCyrillic[i]);
    // A phase under a naming scheme other than ABC or АБВ stops the search and keeps its own text.
    break;
  }
  return std::string(conductor);
}

// The two tables are parallel. The first row of at least 1.5 mm² whose rating, with slack, reaches
// ratedA wins. For 63 A: 10 mm² carries 40 and 16 mm² carries 63, so 16. Above 125 A no row
// matches and the largest, 50, is returned.
double crossSectionForRating(double ratedA) {
  for (std::size_t i = 0; i < kStandardCrossSections.size(); ++i) {
    if (kStandardCrossSections[i] >= kMinimumChosenCrossSection && kCrossSectionRatings[i] + kSlack >= ratedA) {
      return kStandardCrossSections[i];
    }
  }
  return kStandardCrossSections.back();
}

double suggestCrossSection(std::optional<double> ratedA) {
  // Zero counts as no rating here and gives 2.5, whereas crossSectionForRating(0) gives 1.5.
  if (!ratedA || *ratedA == 0) return 2.5;
  return crossSectionForRating(*ratedA);
}

std::optional<double> maxRatingFor(double crossSectionMm2) {
  for (std::size_t i = 0; i < kStandardCrossSections.size(); ++i) {
    // Doubles are compared exactly, so only values that equal a table entry, such as 2.5, find a
    // rating.
    if (kStandardCrossSections[i] == crossSectionMm2) return kCrossSectionRatings[i];
  }
  return std::nullopt;
}

std::string crossSectionChoiceText(double crossSectionMm2) {
  const auto rating = maxRatingFor(crossSectionMm2);
  // A cross-section outside the table is shown as the bare number, without a rating.
  if (!rating) return formatNumber(crossSectionMm2);
  return formatNumber(crossSectionMm2) + " — up to " + formatNumber(*rating) + " A";
}

HeatingCircuitAdvice heatingCircuitAdvice(const Appliance& a, double voltage) {
  HeatingCircuitAdvice out;
  // An appliance without a heating role gets the empty role, which matches none of the role tests
  // below.
  const std::string role = a.heating.value_or("");
  // Only exactly 3 phases count as three-phase; any other value, or none, sizes a single-phase
  // circuit.
  out.phases = a.phases == 3.0 ? 3 : 1;
  const bool three = out.phases == 3;

  out.peakW = a.powerW;
  if (a.profile && a.profile->type == "ramp") {
    // The peak never falls below the nominal power: a ramp without peakW, or a schedule window
    // without powerW, counts as powerW.
    out.peakW = std::max(a.powerW, a.profile->peakW.value_or(a.powerW));
  } else if (a.profile && a.profile->type == "schedule" && a.profile->windows) {
    for (const auto& w : *a.profile->windows) out.peakW = std::max(out.peakW, w.powerW.value_or(a.powerW));
  }

  const double pf = a.powerFactor > 0 && a.powerFactor <= 1 ? a.powerFactor : 1;
  // Current per phase is peak / (phases × voltage × pf); for example 9000 W over 3 × 230 V × 0.9 ≈
  // 14.49 A.
  out.currentA = out.peakW / (out.phases * voltage * pf);

  // Compressors and pumps start with a surge; a resistive heater does not.
  const bool motorLike = role == "heat_pump" || role == "gas_boiler" || role == "solid_fuel_boiler" ||
                         role == "circulation_pump";
  // Motor-like loads get a 25% margin and others 10% before the breaker is chosen.
  const double design = out.currentA * (motorLike ? 1.25 : 1.1);
  out.breaker.ratingA = kStandardBreakerRatings.back();
  for (double r : kStandardBreakerRatings) {
    // Ratings under 10 A are skipped, so even a tiny load gets at least 10 A. When the design
    // current exceeds every rating, the 125 A fallback set above remains.
    if (r >= 10 && r + kSlack >= design) {
      out.breaker.ratingA = r;
      break;
    }
  }
  out.breaker.poles = std::string(three ? "3P" : "1P");
  out.breaker.curve = std::string(motorLike ? "C" : "B");

  out.cable.cores = three ? 5 : 3;
  // The cable is sized from the chosen breaker rating rather than the current. Every breaker
  // rating from 10 A up has a row that carries it, so the cable's table rating is never below the
  // breaker's.
  out.cable.crossSectionMm2 = crossSectionForRating(out.breaker.ratingA);

  // A three-phase heat pump's inverter drive can leak smooth DC, which blinds a type A device.
  out.residualDevice.mA = 30;
  out.residualDevice.type = std::string(three && role == "heat_pump" ? "B" : "A");
  // Only floor heating makes the residual device required.
  out.residualDevice.required = role == "floor_heating";

  // An own circuit is advised for floor heating, electric boilers, heat pumps and backup heaters,
  // and for any other named role at a nominal powerW of 3000 W or more. The nominal power is
  // compared, not the peak, and an appliance with no role never gets one, however large.
  out.ownCircuit = role == "floor_heating" ||
                   (!role.empty() && (role == "electric_boiler" || role == "heat_pump" || role == "backup_heater" ||
                                      a.powerW >= 3000));
  out.voltageRelay = role == "heat_pump" || role == "gas_boiler";
  out.phaseRelay = three && role == "heat_pump";
  out.backup = role == "solid_fuel_boiler" || role == "circulation_pump" || role == "gas_boiler";
  out.polarity = role == "gas_boiler";
  return out;
}

}  // namespace tarvel
