// Questions every view asks of a project: its boards, rails, devices, storeys and ceiling height.
// Pure functions of the document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace tarvel {

inline constexpr std::string_view kMainPanelId = "main";
inline constexpr double kDefaultCeilingCm = 270;

// Default names, localised by the caller; English unless a message catalogue says otherwise.
struct DefaultNames {
  std::string project = "New panel";  // projects.names.project
  std::string rail = "Rail 1";        // projects.names.rail
  std::string panel = "Panel";        // panel.canvas.panel: the implicit main board
  std::string storey = "Storey {n}";  // editor.commands.floor.defaultName
};

// `panels` when there is one, else the one implicit main board {main, main, names.panel}.
std::vector<Panel> panelsOf(const Document& document, const DefaultNames& names = {});
// The rail's panelId, or "main".
std::string panelOf(const Rail& rail);

const Rail* findRail(const Document& document, std::string_view railId);

struct DeviceLocation {
  const Rail* rail = nullptr;
  const Device* device = nullptr;
  std::size_t railIndex = 0;
  std::size_t deviceIndex = 0;
};
std::optional<DeviceLocation> findDevice(const Document& document, std::string_view deviceId);

// A `socket` device on a rail: appliances may plug into it as into a socket point.
bool isSocketDevice(const Document& document, std::string_view id);

// plan.floors when there is one, else one storey {f1, "Storey 1"} (names.storey with n = 1).
std::vector<Floor> floorsOf(const Document& document, const DefaultNames& names = {});
// The element's storey, or the first storey's id when it names none.
std::string floorOf(const Document& document, const std::optional<std::string>& floor);
std::string floorOf(const Document& document, const Fixture& fixture);
std::string floorOf(const Document& document, const Room& room);
// plan.ceilingCm, or 270.
double ceilingOf(const Document& document);

}  // namespace tarvel
