// What the faceplate families share: the device being drawn with its width and shown state, the
// device texts, number formats, and small parts (LEDs, displays, covers) that several kinds use.
// Internal to the faceplate files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "canvas/faceplate.h"
#include "canvas/layout.h"
#include "json/json.h"

namespace tarvel::canvas::face {

// One device as it is being drawn.
struct Face {
  const Device& device;
  const DeviceSpec& spec;
  const FaceplateContext& context;
  const DeviceLive* live = nullptr;  // null without live data
  double modules = 1;                // width in modules
  double w = 18;                     // width in drawing units
  std::string state;                 // the engine's state in Live, else the document's
  bool labelShown = false;           // a paper label covers the marking area

  double mid() const { return (w - 1) / 2; }  // centre of the drawn body
};

// A device text (panel.device.<key>) in the interface language; its key without a catalogue.
std::string deviceText(const FaceplateContext& context, std::string_view key, const Json& params = Json::object());
// The phase name under the project's naming (L1 → A under ABC).
std::string phaseName(const Face& face, std::string_view conductor);

// 16 → "16A", 6.3 → "6.3A".
std::string ampsText(double amps);
// Fixed decimals, halves rounded up: fixed(9.999, 3) → "9.999", fixed(3.25, 1) → "3.3".
std::string fixed(double value, int decimals);
// "170–250 V" from the voltage window of a spec.
std::string voltageWindow(const DeviceSpec& spec);

// LED colours (the real thing's, not the theme's).
inline constexpr std::string_view kLedGreen = "#35d05a";
inline constexpr std::string_view kLedRed = "#ee3b2f";
inline constexpr std::string_view kLedAmber = "#f5a623";
inline constexpr std::string_view kLedOff = "#5e646c";
inline constexpr std::string_view kTestYellow = "#f2c318";

// A round LED; lit ones get a soft glow.
Node led(double cx, double cy, double r, std::string_view colour, bool lit);
// A flat LED of w × h with its top left at (x, y).
Node barLed(double x, double y, double w, double h, std::string_view colour, bool lit);
// A smoked cover over the upper window.
Node cover(const Face& face, double y, double height);
// A dark display window with its top left at (x, y).
Node displayWindow(double x, double y, double w, double h);
// Display digits: monospace, spaces kept, dim when `dim`.
Node displayText(double x, double y, std::string_view digits, double size, bool dim, std::string_view anchor = "start");
// A relay display's three characters: "- - -" without live data, "" when dark, the rounded value
// right-aligned to three characters otherwise (7.6 → "  8").
std::string relayDigits(const DeviceLive* live);
// Phase LED look: off without a reading (or ≤ 0), bad outside [minV, maxV], ok otherwise.
std::string_view phaseLedColour(std::optional<double> volts, double minV, std::optional<double> maxV);

// The operating parts by family (each file draws its own).
void drawLevers(Node& root, const Face& face);
void drawFuse(Node& root, const Face& face);
void drawSpd(Node& root, const Face& face);
void drawChangeover(Node& root, const Face& face);
void drawThermalRelay(Node& root, const Face& face);
void drawVoltageRelay(Node& root, const Face& face);
void drawPhaseRelay(Node& root, const Face& face);
void drawPhaseSelector(Node& root, const Face& face);
void drawIntermediateRelay(Node& root, const Face& face);
void drawPlc(Node& root, const Face& face);
void drawPowerSupply(Node& root, const Face& face);
void drawMeter(Node& root, const Face& face);
void drawCurrentTransformer(Node& root, const Face& face);
void drawIndicator(Node& root, const Face& face);
void drawSocket(Node& root, const Face& face);
void drawBlank(Node& root, const Face& face);
void drawTerminalBlock(Node& root, const Face& face);

// The marking texts of a kind (empty: none).
std::string mainMarking(const Face& face);
std::string secondMarking(const Face& face);

}  // namespace tarvel::canvas::face
