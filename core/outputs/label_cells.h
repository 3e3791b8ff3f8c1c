// Label cells of the rail devices: what each device feeds and is fed by, the phases it carries, the
// label the editor writes for it automatically from that wiring, and the cell that results once the
// device's own overrides are laid over it. The label sheets, the canvas strip and the device table
// all start from these cells.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/catalog.h"
#include "document/document.h"
#include "i18n/messages.h"

namespace tarvel::outputs {

// Who a device feeds and who feeds it directly: the edges of the single-line graph.
struct DeviceTopology {
  std::vector<std::string> lines;     // line ids it feeds, in document order
  std::vector<std::string> children;  // device ids it feeds
  std::vector<std::string> sources;   // source ids that feed it
};

struct LabelTopology {
  std::unordered_map<std::string, DeviceTopology> devices;
  // Phases (L1, L2, L3) each device carries, sorted: flooded from every three-phase grid or
  // generator over the board with every contact closed, N and PE left out.
  std::unordered_map<std::string, std::vector<std::string>> phases;
  // Where the labels look things up: lines by id, the points of each line, the appliances plugged
  // into each point or socket device (indices into the document's lists).
  std::unordered_map<std::string, std::size_t> lineIndex;
  std::unordered_map<std::string, std::vector<std::size_t>> fixturesByLine;
  std::unordered_map<std::string, std::vector<std::size_t>> appliancesByFixture;

  const DeviceTopology& of(const std::string& deviceId) const;
  const Line* line(const Document& document, const std::string& lineId) const;
};

LabelTopology labelTopology(const Document& document);

// The look of a label: what the automatic label gives and a device's override may change.
struct LabelLook {
  std::string tag;
  std::string color = "grey";
  std::optional<std::string> color2;
  std::vector<std::string> icons;
  std::string text;  // may hold line breaks
  std::string bottom;
  std::optional<std::string> bottomColor;
  std::optional<std::string> background;
};

struct LabelCell {
  std::vector<std::string> deviceIds;  // empty for a spacer
  double start = 0;                    // module position on the rail
  double width = 0;                    // modules
  LabelLook look;
  std::string rating;                // "QF1 · C16"
  std::vector<std::string> phases;   // L1, L2, L3
  std::string group;
  LabelLook autoLook;
  bool edited = false;  // the device has an override
};

// The automatic label of a device: text first, then the bottom band, then tag, colour and icons.
LabelLook automaticLabel(const Document& document, const Device& device, const LabelTopology& topology,
                         const Catalog& catalog, const i18n::Messages& messages);

// One cell per device of a rail that gets a label (blanks and terminal blocks do not), by position,
// without merging and without spacers.
std::vector<LabelCell> deviceLabelCells(const Document& document, const Rail& rail, const LabelTopology& topology,
                                        const Catalog& catalog, const i18n::Messages& messages);

// The icon an appliance shows: its own when it is one of the label icons, else one guessed from its
// catalog slug.
std::string applianceIcon(const Appliance& appliance);
// The label icon set, in the picker's order (their names are labels.icons.<name>).
std::vector<std::string_view> labelIconNames();

// Designations in capitals with runs of three or more consecutive numbers of one prefix as ranges:
// qf1, qf2, qf3, rcd1 → "QF1–QF3, RCD1".
std::string compressDesignations(const std::vector<std::string>& deviceIds);

}  // namespace tarvel::outputs
