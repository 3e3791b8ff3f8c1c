// The parts list's table by device: one table per rail, one row per label cell (numbered through the
// whole project), with the columns the user may show or hide.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "document/document.h"
#include "i18n/messages.h"
#include "outputs/label_cells.h"

namespace tarvel::outputs {

struct DeviceColumn {
  std::string_view key;
  double width;  // in spreadsheet characters
  bool shownByDefault;
};

inline constexpr std::array<DeviceColumn, 12> kDeviceColumns = {{
    {"n", 5, true},      {"group", 8, true},   {"designation", 11, true}, {"name", 32, true},
    {"rating", 16, true}, {"tag", 18, true},    {"text", 34, true},        {"bottom", 22, false},
    {"lines", 30, false}, {"cable", 14, true},  {"ratedA", 9, false},      {"phases", 9, false},
}};
// The spreadsheet and CSV open with the rail's title.
inline constexpr double kRailColumnWidth = 16;

std::vector<std::string> defaultDeviceColumns();
// The stored choice of columns (a JSON list of keys), in table order; anything that is not a
// non-empty list of known keys reads as the defaults.
std::vector<std::string> readDeviceColumns(std::string_view storedJson);
const DeviceColumn* findDeviceColumn(std::string_view key);

struct DeviceRow {
  int n = 0;
  std::string deviceId;
  std::string group;
  std::string designation;  // QF1
  std::string name;         // catalog name, or the catalog reference when the catalog does not know it
  std::string rating;
  std::string tag;
  std::string text;  // line breaks as spaces
  std::string bottom;
  std::string lines;  // names of the lines the device feeds
  std::string cable;  // their distinct cable sizes
  std::optional<double> ratedA;
  std::string phases;  // joined by spaces
  bool edited = false;
  LabelLook autoLook;  // what the automatic label says, to know which edits are overrides
};

struct DeviceTable {
  std::string railId;
  std::string title;
  std::vector<DeviceRow> rows;
};

// Rails without a labelled device have no table.
std::vector<DeviceTable> deviceTables(const Document& document, const Catalog& catalog, const i18n::Messages& messages);
std::vector<DeviceTable> deviceTables(const Document& document, const LabelTopology& topology, const Catalog& catalog,
                                      const i18n::Messages& messages);

// The device's label override after the table's tag, text or bottom cell was edited to `value`: a
// value equal to the automatic one (a text compared with its line breaks as spaces), or an empty
// text, removes that field of the override; an override left without fields is none. What
// SetStickers then writes.
std::optional<Sticker> stickerAfterTableEdit(const std::optional<Sticker>& current, const LabelLook& autoLook,
                                             std::string_view field, std::string_view value);

// The row's text in a column ("" for an empty cell); n and ratedA also come as numbers.
std::string deviceCellText(const DeviceRow& row, std::string_view key, const i18n::Messages& messages);
std::optional<double> deviceCellNumber(const DeviceRow& row, std::string_view key);

}  // namespace tarvel::outputs
