// Everything of the board drawing but devices and wires: rails with their grips, power source
// boxes, cable lines with their fixture and appliance rows, terminal bars, comb busbars and panel
// frames. Each view is one group at its layout box; in Live they show what the snapshot reports.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "canvas/layout.h"
#include "canvas/scene.h"
#include "document/document.h"
#include "i18n/messages.h"

namespace tarvel::engine {
struct Snapshot;
}

namespace tarvel::canvas {

// A line's no-supply warning: the short reason shown, the full one as tooltip.
struct LineWarning {
  std::string shortText;
  std::string fullText;
};

struct ViewContext {
  const i18n::Messages* messages = nullptr;  // panel.* texts; English defaults without
  std::string phaseNaming;
  std::string phaseColourStyle;
  bool edit = true;                          // edit mode: grips, grab handles, terminal hit areas
  const engine::Snapshot* live = nullptr;    // Live: the snapshot shown
  const std::map<std::string, LineWarning, std::less<>>* lineWarnings = nullptr;
};

// Groups are translated to their box; nodes are local to the box. Each root carries the data-*
// attribute by which the page finds it (data-rail-id on the rail title, data-source-id,
// data-line-id, data-bus-id, data-comb-id, data-panel-id on the frame head, data-appliance-id on
// appliance rows, data-rail-resize and data-rail-gap on the grips) and a "sel-outline" node that
// the page shows when the item is selected.
Group railView(const RailBox& box, const Document& document, const ViewContext& context);
Group sourceView(const SourceBox& box, const Document& document, const ViewContext& context);
Group lineView(const LineBox& box, const Document& document, const ViewContext& context);
Group busView(const BusBox& box, const Document& document, const ViewContext& context);
// None when the comb's terminals resolve to fewer than two points.
std::optional<Group> combView(const Busbar& comb, const Document& document, const TerminalPoints& points,
                              const ViewContext& context);
Group frameView(const PanelFrame& frame, const Document& document, const ViewContext& context);

// The title of a source as its box writes it (Grid supply, Grid supply 2, Battery b1…).
std::string sourceTitle(const Source& source, const i18n::Messages* messages);

}  // namespace tarvel::canvas
