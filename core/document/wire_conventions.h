// Conventions shared wherever wires and circuits are made, drawn, checked or listed: wire colour
// names and swatches, the default colour of a conductor, phase names, standard cross-sections and
// the cross-section/rating table, and sizing advice for the circuit of a heating appliance.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace tarvel {

// ---- wire colours ----

// The closed list of wire colour names, in the picker's order.
inline constexpr std::array<std::string_view, 13> kWireColourNames = {
    "brown", "black", "grey", "blue", "yellow-green", "red", "yellow",
    "green", "white", "orange", "violet", "pink", "light-blue"};

// One of the names, or a custom colour: '#' and exactly six lower-case hexadecimal digits.
bool isWireColour(std::string_view value);
bool isCustomWireColour(std::string_view value);

// The colour drawn for a wire colour: the swatch of a name, a custom colour itself (and whatever
// else is stored, unchanged).
std::string wireSwatch(std::string_view colour);

// Message key of a colour name in the picker (editor.wireColors.brown, …yellowGreen, …lightBlue)
// and its English text ("Brown (L, L1)"…); empty for anything that is not a name.
std::string wireColourMessageKey(std::string_view name);
std::string wireColourEnglishName(std::string_view name);

// The picker's list: the 13 names, then every distinct custom colour used by a wire of the
// project, sorted as text.
std::vector<std::string> wireColourChoices(const Document& document);

// ---- conductors and phases ----

// DC+ red, DC- black, N blue, PE yellow-green; under "legacy" L1 yellow, L2 green, L3 red;
// otherwise L2 black, L3 grey and every other conductor (L, L1) brown.
std::string defaultWireColour(std::string_view conductor, std::string_view scheme = "modern");

// L1/L2/L3 under the naming scheme: "L" keeps them, "ABC" gives A B C, "АБВ" the Cyrillic А Б В.
// Other conductors are shown as they are.
std::string phaseLabel(std::string_view conductor, std::string_view names = "L");

// ---- cross-sections ----

inline constexpr std::array<double, 11> kStandardCrossSections = {0.75, 1, 1.5, 2.5, 4, 6, 10, 16, 25, 35, 50};
// Largest protective device rating (A) a conductor of each standard cross-section may follow.
inline constexpr std::array<double, 11> kCrossSectionRatings = {6, 6, 10, 16, 25, 32, 40, 63, 80, 100, 125};
inline constexpr double kMinimumChosenCrossSection = 1.5;
inline constexpr std::array<double, 12> kStandardBreakerRatings = {6, 10, 16, 20, 25, 32, 40, 50, 63, 80, 100, 125};

// Without a rating (absent or 0) 2.5; otherwise the smallest cross-section of at least 1.5 mm²
// that may follow the rating; 50 when none may.
double suggestCrossSection(std::optional<double> ratedA = std::nullopt);
// The same table rule for a given rating (50 when no row carries it).
double crossSectionForRating(double ratedA);
// The table's rating for a cross-section; none for one not in the table.
std::optional<double> maxRatingFor(double crossSectionMm2);
// The picker's line for a standard cross-section: "{cs} — up to {a} A" (app.inspector.wire.upTo).
std::string crossSectionChoiceText(double crossSectionMm2);

// ---- heating circuits ----

struct HeatingCircuitAdvice {
  int phases = 1;
  double peakW = 0;
  double currentA = 0;  // per phase
  struct {
    std::string poles;  // 1P | 3P
    double ratingA = 0;
    std::string curve;  // B | C
  } breaker;
  struct {
    int cores = 3;
    double crossSectionMm2 = 0;
  } cable;
  struct {
    double mA = 30;
    std::string type;  // A | B
    bool required = false;
  } residualDevice;
  bool ownCircuit = false;
  bool voltageRelay = false;
  bool phaseRelay = false;
  bool backup = false;
  bool polarity = false;
};

// Breaker, cable, residual-current device and protective relays for a heating appliance, with
// meta.nominalVoltageV as the voltage.
HeatingCircuitAdvice heatingCircuitAdvice(const Appliance& appliance, double voltage = 230);

}  // namespace tarvel
