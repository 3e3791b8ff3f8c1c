// The by-device table (see device_table.h).
#include "outputs/device_table.h"

#include <algorithm>

#include "catalog/catalog_search.h"
#include "document/document_queries.h"
#include "i18n/number_format.h"
#include "outputs/single_line_texts.h"

namespace tarvel::outputs {

// These are the keys flagged shownByDefault, in kDeviceColumns order.
std::vector<std::string> defaultDeviceColumns() {
  std::vector<std::string> keys;
  for (const DeviceColumn& c : kDeviceColumns) {
    if (c.shownByDefault) keys.emplace_back(c.key);
  }
  return keys;
}

// A null result means an unknown key, which makes readDeviceColumns reject the whole stored list.
const DeviceColumn* findDeviceColumn(std::string_view key) {
  for (const DeviceColumn& c : kDeviceColumns) {
    if (c.key == key) return &c;
  }
  return nullptr;
}

// The check is all or nothing. A parse failure, a non-array, an empty array, or any entry that is
// not a known key gives the defaults. The result follows kDeviceColumns order, not stored order,
// and repeats collapse: ["cable","n","cable"] gives ["n","cable"].
std::vector<std::string> readDeviceColumns(std::string_view storedJson) {
  const JsonParseResult parsed = parseJson(storedJson);
  if (!parsed.ok || !parsed.value.is_array() || parsed.value.empty()) return defaultDeviceColumns();
  std::vector<std::string> wanted;
  for (const Json& v : parsed.value) {
    if (!v.is_string() || !findDeviceColumn(v.get<std::string>())) return defaultDeviceColumns();
    wanted.push_back(v.get<std::string>());
  }
  std::vector<std::string> keys;
  for (const DeviceColumn& c : kDeviceColumns) {
    if (std::find(wanted.begin(), wanted.end(), c.key) != wanted.end()) keys.emplace_back(c.key);
  }
  return keys;
}

namespace {

// Each CR and LF becomes its own space, so "\r\n" becomes two spaces. The row text and the edit
// comparison in stickerAfterTableEdit both use this function, so the two stay comparable.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// The rail's own name is used when set and non-empty, and a numbered default otherwise. With more
// than one panel, the name of the rail's panel and a middle dot come first. A rail whose panel is
// not found keeps the plain title.
std::string railTitle(const Document& document, const Rail& rail, std::size_t number, const std::vector<Panel>& panels,
                      const i18n::Messages& messages) {
  std::string title = rail.name && !rail.name->empty()
                          ? *rail.name
                          : messages.t("labels.auto.rail", Json{{"n", static_cast<double>(number)}});
  if (panels.size() > 1) {
    const std::string panelId = panelOf(rail);
    for (const Panel& panel : panels) {
      if (panel.id == panelId) return panel.name + " \u00b7 " + title;
    }
  }
  (void)document;
  return title;
}

}  // namespace

std::vector<DeviceTable> deviceTables(const Document& document, const Catalog& catalog, const i18n::Messages& messages) {
  // This overload builds the topology itself. Callers that already hold one use the other overload
  // to avoid building it twice.
  return deviceTables(document, labelTopology(document), catalog, messages);
}

std::vector<DeviceTable> deviceTables(const Document& document, const LabelTopology& topology, const Catalog& catalog,
                                      const i18n::Messages& messages) {
  DefaultNames names;
  names.panel = messages.t("panel.canvas.panel");
  const std::vector<Panel> panels = panelsOf(document, names);
  std::vector<DeviceTable> tables;
  // n is shared by all tables, so row numbers continue from one rail's table to the next.
  int n = 0;
  // Rails are numbered in document order across all panels, and panels in panel order.
  std::vector<std::size_t> order;
  for (const Panel& panel : panels) {
    for (std::size_t i = 0; i < document.panel.rails.size(); ++i) {
      if (panelOf(document.panel.rails[i]) == panel.id) order.push_back(i);
    }
  }
  // Rails whose panel matched none in panels are appended in document order, so every rail is
  // visited exactly once.
  for (std::size_t i = 0; i < document.panel.rails.size(); ++i) {
    if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
  }
  for (std::size_t railIndex : order) {
    const Rail& rail = document.panel.rails[railIndex];
    std::vector<LabelCell> cells = deviceLabelCells(document, rail, topology, catalog, messages);
    if (cells.empty()) continue;
    DeviceTable table;
    table.railId = rail.id;
    // railIndex + 1 is the rail's position in the document, not in the visiting order. Default
    // rail numbers therefore follow document order.
    table.title = railTitle(document, rail, railIndex + 1, panels, messages);
    for (LabelCell& cell : cells) {
      const Device* device = nullptr;
      // The row's device is found by the cell's first id. A cell whose device is not on this rail
      // is skipped and uses no row number.
      for (const Device& d : rail.devices) {
        if (d.id == cell.deviceIds.front()) device = &d;
      }
      if (!device) continue;
      DeviceRow row;
      row.n = ++n;
      row.deviceId = device->id;
      row.group = cell.group;
      row.designation = upperCaseText(device->id);
      const CatalogEntry* entry = catalog.find(device->catalogRef);
      row.name = entry ? displayName(*entry, messages.locale()) : device->catalogRef;
      row.rating = deviceRatingText(device->spec, messages);
      row.tag = cell.look.tag;
      row.text = oneLine(cell.look.text);
      row.bottom = cell.look.bottom;
      std::vector<std::string> lineNames;
      std::vector<std::string> cables;
      // Line names follow the topology's order, which is document order. Cable sizes are
      // deduplicated by their formatted text, so two lines of the same cable give one entry.
      for (const std::string& id : topology.of(device->id).lines) {
        const Line* line = topology.line(document, id);
        if (!line) continue;
        lineNames.push_back(line->name);
        const std::string size =
            messages.t("labels.spec.cableSize",
                       Json{{"cores", formatNumber(line->cable.cores)},
                            {"mm2", i18n::formatDecimal(messages.locale(), line->cable.crossSectionMm2, 2)}});
        if (std::find(cables.begin(), cables.end(), size) == cables.end()) cables.push_back(size);
      }
      const auto join = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
        return out;
      };
      row.lines = join(lineNames);
      row.cable = join(cables);
      row.ratedA = device->spec.ratedA;
      for (const std::string& p : cell.phases) row.phases += (row.phases.empty() ? "" : " ") + p;
      row.edited = cell.edited;
      // The cell is not read again after this, so its automatic look can be moved instead of
      // copied.
      row.autoLook = std::move(cell.autoLook);
      table.rows.push_back(std::move(row));
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

std::optional<Sticker> stickerAfterTableEdit(const std::optional<Sticker>& current, const LabelLook& autoLook,
                                             std::string_view field, std::string_view value) {
  // The edit starts from the existing override, or an empty one, so fields the table cannot edit,
  // such as colours and icons, are kept.
  Sticker sticker = current.value_or(Sticker{});
  const std::string text(value);
  if (field == "tag") {
    if (text == autoLook.tag) sticker.tag.reset();
    else sticker.tag = text;
  } else if (field == "text") {
    // The text is compared in its one-line form because that is what the table cell shows.
    // Clearing the cell also removes the text override.
    if (text.empty() || text == oneLine(autoLook.text)) sticker.text.reset();
    else sticker.text = text;
  } else if (field == "bottom") {
    if (text == autoLook.bottom) sticker.bottom.reset();
    else sticker.bottom = text;
  } else {
    // An unknown field name leaves the override exactly as it was.
    return current;
  }
  // An override with no field left is returned as none, so an empty sticker is never stored.
  const bool empty = !sticker.tag && !sticker.text && !sticker.bottom && !sticker.color && !sticker.color2 &&
                     !sticker.bottomColor && !sticker.background && !sticker.icons;
  if (empty) return std::nullopt;
  return sticker;
}

std::optional<double> deviceCellNumber(const DeviceRow& row, std::string_view key) {
  // Only n and ratedA have numeric values, and ratedA may still be absent.
  if (key == "n") return row.n;
  if (key == "ratedA") return row.ratedA;
  return std::nullopt;
}

std::string deviceCellText(const DeviceRow& row, std::string_view key, const i18n::Messages& messages) {
  if (key == "n") return std::to_string(row.n);
  if (key == "ratedA") return row.ratedA ? i18n::formatDecimal(messages.locale(), *row.ratedA, 1) : std::string();
  if (key == "group") return row.group;
  if (key == "designation") return row.designation;
  if (key == "name") return row.name;
  if (key == "rating") return row.rating;
  if (key == "tag") return row.tag;
  if (key == "text") return row.text;
  if (key == "bottom") return row.bottom;
  if (key == "lines") return row.lines;
  if (key == "cable") return row.cable;
  if (key == "phases") return row.phases;
  return {};
}

}  // namespace tarvel::outputs
