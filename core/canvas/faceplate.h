// The front of one modular device as the user would see it: body, terminal strips with screws, the
// operating parts, displays and LEDs, the rating marking and the paper label; in Live, the state the
// engine reports. The same drawing serves the board, the drag ghosts and the catalog thumbnails.
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "canvas/scene.h"
#include "document/document.h"
#include "i18n/messages.h"

namespace tarvel::engine {
struct Snapshot;
}

namespace tarvel::canvas {

// What the engine reports of one device, as the faceplate shows it. Every member is optional:
// without live data the faceplate draws its idle look.
struct DeviceLive {
  std::optional<std::string> state;  // the engine's state when it differs from the document's
  // A relay display: absent = no live data ("- - -"), engaged with no value = dark.
  bool hasDisplay = false;
  std::optional<double> display;
  std::optional<bool> relayClosed;
  bool restoring = false;
  std::optional<std::array<double, 3>> phaseVoltages;
  std::optional<std::string> activePhase;  // L1 | L2 | L3
  struct Transfer {
    bool manual = false;
    std::optional<std::string> to;
    std::optional<double> inS;
    bool voltageI = false;
    bool voltageII = false;
    bool operator==(const Transfer&) const = default;
  };
  std::optional<Transfer> transfer;
  struct Meter {
    double wh = 0;
    double powerW = 0;
    bool operator==(const Meter&) const = default;
  };
  std::optional<Meter> meter;
  std::optional<bool> lit;
  std::optional<std::array<bool, 3>> lamps;
  std::optional<double> primaryA;
  struct Plugged {
    std::string id;
    std::string name;
    bool on = false;
    bool powered = false;
    bool operator==(const Plugged&) const = default;
  };
  std::optional<std::vector<Plugged>> plugged;  // socket devices: what is plugged in
  std::optional<bool> socketLive;
  std::optional<std::vector<bool>> outputsOn;  // PLC outputs
  double currentA = 0;
  double voltageV = 0;

  bool operator==(const DeviceLive&) const = default;
};

// The live inputs of a device from a snapshot (and the document, for plugged appliance names).
DeviceLive deviceLive(const Document& document, const Device& device, const engine::Snapshot& snapshot);

enum class Ghost { None, Ok, Blocked };

struct FaceplateContext {
  const i18n::Messages* messages = nullptr;  // panel.device.* texts; English defaults without
  std::string phaseNaming;       // the project's phase naming (meta.phases.naming)
  std::string phaseColourStyle;  // "legacy" swaps the phase colours
  const DeviceLive* live = nullptr;
  Ghost ghost = Ghost::None;
  bool dropActive = false;
  std::optional<std::string> selectedAppliance;
  // Catalog thumbnails: no paper label, no selection outline, terminals drawn.
  bool thumbnail = false;
};

// The faceplate in coordinates local to the device's top left (w = width in modules × 18, h = 90).
// The root carries data-device-id; terminals carry data-ref; the RCD test button data-rcd-test;
// socket rows data-appliance-id. The selection outline is a node of class "sel-outline" that the
// page shows for a selected group.
Node deviceFaceplate(const Device& device, const FaceplateContext& context);

// One screw terminal centred at (x, y): ring in the conductor colour, screw, slot cross, label, a
// transparent hit circle of radius 8. The root carries data-ref and the class "term" (the page marks
// wiring states with the classes "term-source", "term-ok", "term-blocked").
Node screwTerminal(const std::string& ref, const std::string& conductor, double x, double y,
                   const std::string& label, bool labelAbove, double scale, const FaceplateContext& context);

// Conductor colour under the project's phase colour style.
std::string conductorColour(std::string_view conductor, std::string_view phaseColourStyle);

}  // namespace tarvel::canvas
