// Questions about the plan's points and storeys: mounting heights, the heights offered for each kind
// of point, and what a storey or room holds (the counts its deletion asks about).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace tarvel::plan {

// heightCm when set; else a socket 30, a light switch 90, a light none (it hangs on the ceiling).
std::optional<double> pointHeight(const Fixture& point);

// A mounting height offered for a kind of point, with its name's message key.
struct OfferedHeight {
  double heightCm = 0;
  std::string_view key;  // app.inspector.fixture.presets.…
};
// Sockets: standard, above the worktop, water heater, air conditioner; light switches: standard,
// higher; lights: low, sconce, high (a light with a height is a wall light).
const std::vector<OfferedHeight>& offeredHeights(std::string_view kind);

struct PlanContents {
  int rooms = 0;     // storeys only
  int points = 0;    // placed points of a storey; every point of a room
  int outlets = 0;
  int lights = 0;
  int switches = 0;
  int appliances = 0;  // plugged into those points
  int boards = 0;      // storeys only: boards placed on it
  int openings = 0;    // rooms only
  int doors = 0;
  int windows = 0;
};
// What deleting a storey or a room takes with it; none when the id is neither.
std::optional<PlanContents> contents(const Document& document, std::string_view id);

}  // namespace tarvel::plan
