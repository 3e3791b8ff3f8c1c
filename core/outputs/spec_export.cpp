// The parts list's exports (see spec_export.h).
#include "outputs/spec_export.h"

#include <algorithm>
#include <cmath>

#include "document/mark_limits.h"
#include "i18n/money_format.h"
#include "i18n/number_format.h"
#include "outputs/single_line_export.h"

namespace tarvel::outputs {
namespace {

// Probes the locale by formatting one half to one decimal place. Any language whose formatter
// writes "0,5" counts as using a decimal comma, and that one answer drives both the CSV separator
// and the typed price field.
bool writesDecimalComma(std::string_view locale) { return i18n::formatDecimal(locale, 0.5, 1) == "0,5"; }

// A number without grouping, with the language's decimal mark.
std::string plainNumber(double value, int minDecimals, int maxDecimals, bool comma) {
  // Formats in "en" so the decimal mark is always '.' and grouping, if any, is ','. The loop then
  // drops every ',' and turns '.' into ',' when the language asks. Example: 1234.5 with comma set
  // gives "1,234.5", then "1234,5".
  std::string text = i18n::formatDecimal("en", value, maxDecimals, minDecimals);
  std::string out;
  for (char c : text) {
    if (c == ',') continue;
    out.push_back(c == '.' && comma ? ',' : c);
  }
  return out;
}

// The unpriced count is used twice: as the plural selector of the item message and, through
// specNumber, as its formatted {n}. The result is then placed inside the unpriced-count sentence.
std::string unpricedText(const SpecTotals& totals, const i18n::Messages& messages) {
  const std::string items = messages.t("labels.spec.counts.item", totals.unpriced,
                                       Json{{"n", specNumber(messages, totals.unpriced)}});
  return messages.t("labels.spec.unpricedCount", Json{{"items", items}});
}

// A text cell has no number, so sheetCsv always takes the text branch for it. A number cell has
// empty text and the value set.
SheetCell textCell(std::string text) { return SheetCell{std::move(text), std::nullopt, 0, 1}; }
SheetCell numberCell(double value, int minDecimals, int maxDecimals) {
  return SheetCell{{}, value, minDecimals, maxDecimals};
}

}  // namespace

// Pricing has to run before specTotals, because totals count a line as priced only when it has a
// total.
SpecView buildSpecView(const Document& document, const Catalog& catalog, const i18n::Messages& messages) {
  SpecView view;
  view.lines = specLines(document);
  priceSpecLines(view.lines, document, catalog);
  view.totals = specTotals(view.lines);
  view.groups = specGroups(view.lines, messages);
  view.devices = deviceTables(document, catalog, messages);
  bool anyDevice = false;
  // The view is empty only when no rail holds a device, there are no lines and there are no
  // busbars. Sources, wires or fixtures alone leave it empty.
  for (const Rail& rail : document.panel.rails) anyDevice = anyDevice || !rail.devices.empty();
  view.empty = !anyDevice && document.lines.empty() && document.panel.busbars.empty();
  return view;
}

// Rows point to lines by index into view.lines, so groups and lines must come from the same
// buildSpecView call.
std::string specText(const SpecView& view, const std::string& projectName, const i18n::Messages& messages) {
  const std::string locale = messages.locale();
  std::string out = messages.t("labels.spec.textTitle", Json{{"name", projectName}});
  for (const SpecGroup& group : view.groups) {
    out += "\n\n" + group.title;
    for (const SpecRow& row : group.rows) {
      const SpecLine& line = view.lines[row.line];
      out += "\n" + row.name + " \u2014 " + row.quantity;
      // Only lines with a total get the price part. priceSpecLines sets the unit price together
      // with the total in both of its branches.
      if (line.total) {
        out += " \u00d7 " + i18n::formatMoney(locale, line.unitPrice.value_or(0)) + " = " +
               i18n::formatMoney(locale, *line.total);
      }
      if (!row.remark.empty()) out += " (" + row.remark + ")";
    }
  }
  // The total line appears only when at least one line is priced, and the unpriced note is
  // appended only then.
  if (view.totals.priced > 0) {
    out += "\n\n" + messages.t("labels.spec.totalLine", Json{{"sum", i18n::formatMoney(locale, view.totals.amount)}});
    if (view.totals.unpriced > 0) out += " (" + unpricedText(view.totals, messages) + ")";
  }
  return out;
}

Sheet purchaseSheet(const SpecView& view, const i18n::Messages& messages) {
  // The price and sum columns exist only when some line is priced. The header, the widths, every
  // row and the total row each add their two cells under this same flag, which keeps the columns
  // aligned.
  const bool priced = view.totals.priced > 0;
  Sheet sheet;
  sheet.name = messages.t("labels.spec.purchase");
  const auto header = [&](const char* key) { return textCell(messages.t(std::string("labels.spec.purchaseColumns.") + key)); };
  std::vector<SheetCell> head = {header("section"), header("name"), header("quantity"), header("unit")};
  // Widths follow header order, and each column pushed later also pushes its width.
  sheet.widths = {22, 48, 11, 6};
  if (priced) {
    head.push_back(header("price"));
    head.push_back(header("sum"));
    sheet.widths.push_back(12);
    sheet.widths.push_back(14);
  }
  head.push_back(header("remark"));
  sheet.widths.push_back(30);
  sheet.rows.push_back(std::move(head));
  for (const SpecGroup& group : view.groups) {
    for (const SpecRow& row : group.rows) {
      const SpecLine& line = view.lines[row.line];
      std::vector<SheetCell> cells = {textCell(group.title), textCell(row.name), numberCell(line.quantity, 0, 1),
                                      textCell(messages.t("labels.spec.units." + line.unit))};
      if (priced) {
        // Within a priced sheet, an unpriced line gets empty text cells rather than zeros, so it
        // cannot be read as costing nothing.
        cells.push_back(line.total ? numberCell(line.unitPrice.value_or(0), 2, 2) : textCell(""));
        cells.push_back(line.total ? numberCell(*line.total, 2, 2) : textCell(""));
      }
      cells.push_back(textCell(row.remark));
      sheet.rows.push_back(std::move(cells));
    }
  }
  // The total row mirrors the header: four leading cells, then an empty price cell and the amount
  // when priced, and last the unpriced note in the remark column.
  std::vector<SheetCell> total = {textCell(""), textCell(messages.t("labels.spec.total")), textCell(""), textCell("")};
  if (priced) {
    total.push_back(textCell(""));
    total.push_back(numberCell(view.totals.amount, 2, 2));
  }
  total.push_back(textCell(view.totals.unpriced > 0 ? unpricedText(view.totals, messages) : ""));
  sheet.rows.push_back(std::move(total));
  return sheet;
}

// Unknown column keys are skipped the same way in the header and in every row, so cells stay under
// their titles. The first column always holds the rail table's title.
Sheet devicesSheet(const SpecView& view, const std::vector<std::string>& columns, const i18n::Messages& messages) {
  Sheet sheet;
  sheet.name = messages.t("labels.spec.devices");
  std::vector<SheetCell> head = {textCell(messages.t("labels.spec.columns.rail"))};
  sheet.widths = {kRailColumnWidth};
  for (const std::string& key : columns) {
    const DeviceColumn* column = findDeviceColumn(key);
    if (!column) continue;
    head.push_back(textCell(messages.t("labels.spec.columns." + key)));
    sheet.widths.push_back(column->width);
  }
  sheet.rows.push_back(std::move(head));
  for (const DeviceTable& table : view.devices) {
    for (const DeviceRow& row : table.rows) {
      std::vector<SheetCell> cells = {textCell(table.title)};
      for (const std::string& key : columns) {
        if (!findDeviceColumn(key)) continue;
        // A cell with a numeric value is written as a number with up to one decimal; any other
        // cell gets the localized text.
        if (const auto number = deviceCellNumber(row, key)) cells.push_back(numberCell(*number, 0, 1));
        else cells.push_back(textCell(deviceCellText(row, key, messages)));
      }
      sheet.rows.push_back(std::move(cells));
    }
  }
  return sheet;
}

std::string sheetCsv(const Sheet& sheet, const i18n::Messages& messages) {
  // Languages with a decimal comma get ';' between fields, so a number like "12,5" stays one
  // field.
  const bool comma = writesDecimalComma(messages.locale());
  const char separator = comma ? ';' : ',';
  // The UTF-8 byte-order mark comes first, once, before the first row.
  std::string out = "\xEF\xBB\xBF";
  for (const auto& row : sheet.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out.push_back(separator);
      const SheetCell& cell = row[i];
      std::string field;
      // A non-finite number falls back to the cell's text, which is empty for numberCell.
      if (cell.number && std::isfinite(*cell.number)) {
        field = plainNumber(*cell.number, cell.minDecimals, cell.maxDecimals, comma);
      } else {
        field = cell.text;
        // A spreadsheet opening the file would run text starting with these as a formula.
        if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@')) {
          // The apostrophe goes before any quoting, so "-5 A" is written as "'-5 A".
          field.insert(field.begin(), '\'');
        }
      }
      // A field holding the separator, a quote or a line break is wrapped in quotes with each
      // inner quote doubled. Example: say "x" becomes "say ""x""".
      if (field.find_first_of(std::string{separator, '"', '\n', '\r'}) != std::string::npos) {
        std::string quoted = "\"";
        for (char c : field) {
          if (c == '"') quoted += "\"\"";
          else quoted.push_back(c);
        }
        field = quoted + "\"";
      }
      out += field;
    }
    // Every row ends with CR LF, including the last one.
    out += "\r\n";
  }
  return out;
}

std::string specWorkbook(const SpecView& view, const std::vector<std::string>& columns, const i18n::Messages& messages) {
  // Each sheet's localized name goes to sheetName along with the app.xlsx.sheet message, numbered
  // from 1 in sheet order.
  std::vector<Sheet> sheets = {purchaseSheet(view, messages), devicesSheet(view, columns, messages)};
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    sheets[i].name = sheetName(sheets[i].name,
                               messages.t("app.xlsx.sheet", Json{{"n", static_cast<double>(i + 1)}}));
  }
  return writeXlsx(sheets);
}

std::string specFileName(std::string_view projectName, const i18n::Messages& messages) {
  return outputFileName(messages, "labels.spec.fileName", projectName);
}

std::string specPriceHint(const SpecLine& line, const i18n::Messages& messages) {
  // The catalog hint is used only when the price came from the catalog and an offer object is
  // attached. Shop and date are read from snake_case keys first, then from camelCase ones.
  if (line.priceSource == "catalog" && line.offer.is_object()) {
    std::string shop = textMember(line.offer, "shop");
    if (shop.empty()) shop = textMember(line.offer, "shop_name");
    std::string date = textMember(line.offer, "updated_at");
    if (date.empty()) date = textMember(line.offer, "updatedAt");
    return messages.t("labels.spec.catalogPriceHint",
                      Json{{"shop", shop}, {"date", i18n::formatShortDate(messages.locale(), date)}});
  }
  // Every other line, including own prices and unpriced lines, gets the general hint naming the
  // line's unit.
  return messages.t("labels.spec.priceHint", Json{{"unit", messages.t("labels.spec.units." + line.unit)}});
}

// Where the Buy link of a line goes: its first catalog offer's shop address with `from=spec` added
// to the query (before any fragment); empty without an http(s) address.
std::string specBuyUrl(const Json& offer) {
  std::string url = textMember(offer, "url");
  if (url.empty()) url = textMember(offer, "shop_url");
  // Only http and https addresses pass; anything else, including an empty one, yields an empty
  // result.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return {};
  const std::size_t hash = url.find('#');
  const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
  if (hash != std::string::npos) url.resize(hash);
  // The separator is '?' when there is no query, nothing when the address already ends in '?' or
  // '&', and '&' otherwise.
  url += url.find('?') == std::string::npos ? "?" : (url.back() == '?' || url.back() == '&' ? "" : "&");
  return url + "from=spec" + fragment;
}

// Lines are written in group order rather than view.lines order, so each group's "first" and
// "count" index into this array.
Json specViewJson(const SpecView& view, const i18n::Messages& messages) {
  Json lines = Json::array();
  for (const SpecGroup& group : view.groups) {
    for (const SpecRow& row : group.rows) {
      const SpecLine& line = view.lines[row.line];
      Json refs = Json::object();
      // The refs object maps each catalog reference to how many items on the line carry it.
      for (const auto& [ref, count] : line.refs) refs[ref] = count;
      Json l = Json::object();
      l["section"] = std::string(sectionKey(line.section));
      l["key"] = line.key;
      l["item"] = line.item;
      l["name"] = row.name;
      l["quantity"] = line.quantity;
      l["unit"] = line.unit;
      l["quantityText"] = row.quantity;
      l["refs"] = refs;
      if (line.unmeasured > 0) l["unmeasured"] = line.unmeasured;
      l["remark"] = row.remark;
      // A missing price becomes an explicit JSON null rather than an absent key.
      l["unitPrice"] = line.unitPrice ? Json(*line.unitPrice) : Json(nullptr);
      l["total"] = line.total ? Json(*line.total) : Json(nullptr);
      l["priceSource"] = line.priceSource.empty() ? Json(nullptr) : Json(line.priceSource);
      l["offer"] = line.offer;
      l["priceHint"] = specPriceHint(line, messages);
      // Money as the interface writes it, so the page formats nothing itself.
      if (line.unitPrice) l["unitPriceText"] = i18n::formatMoney(messages.locale(), *line.unitPrice);
      // The price field holds the bare number, with the language's decimal mark and no grouping.
      if (line.unitPrice) {
        // Rounds half up to cents before formatting. Example: 19.999 gives 1999.9 + 0.5, floored
        // to 2000, so 20.
        std::string typed = formatNumber(std::floor(*line.unitPrice * 100 + 0.5) / 100);
        // Every '.' becomes ',' for decimal-comma languages, matching what the user would type.
        if (writesDecimalComma(messages.locale())) std::replace(typed.begin(), typed.end(), '.', ',');
        l["unitPriceInput"] = typed;
      }
      if (line.total) l["totalText"] = i18n::formatMoney(messages.locale(), *line.total);
      if (const std::string buy = specBuyUrl(line.offer); !buy.empty()) l["buyUrl"] = buy;
      lines.push_back(std::move(l));
    }
  }
  Json groups = Json::array();
  // The running count of rows in all earlier groups, which is each group's offset into lines.
  std::size_t first = 0;
  for (const SpecGroup& group : view.groups) {
    groups.push_back(Json{{"section", std::string(sectionKey(group.section))},
                          {"title", group.title},
                          {"first", first},
                          {"count", group.rows.size()}});
    first += group.rows.size();
  }
  Json tables = Json::array();
  for (const DeviceTable& table : view.devices) {
    Json rows = Json::array();
    for (const DeviceRow& row : table.rows) {
      Json r = Json::object();
      r["deviceId"] = row.deviceId;
      // Each row carries every column of kDeviceColumns, not only the exported ones, with numbers
      // kept numeric.
      for (const DeviceColumn& c : kDeviceColumns) {
        if (const auto number = deviceCellNumber(row, c.key)) r[std::string(c.key)] = *number;
        else r[std::string(c.key)] = deviceCellText(row, c.key, messages);
      }
      r["edited"] = row.edited;
      r["autoTag"] = row.autoLook.tag;
      std::string autoText = row.autoLook.text;
      // Line breaks in the automatic text are flattened to spaces for single-line display.
      for (char& ch : autoText) {
        if (ch == '\n') ch = ' ';
      }
      r["autoText"] = autoText;
      r["autoBottom"] = row.autoLook.bottom;
      rows.push_back(std::move(r));
    }
    tables.push_back(Json{{"railId", table.railId}, {"title", table.title}, {"rows", rows}});
  }
  Json totals{{"amount", view.totals.amount}, {"priced", view.totals.priced}, {"unpriced", view.totals.unpriced}};
  // The formatted texts are added only when there is something to show.
  if (view.totals.priced > 0) totals["amountText"] = i18n::formatMoney(messages.locale(), view.totals.amount);
  if (view.totals.unpriced > 0) totals["unpricedText"] = unpricedText(view.totals, messages);
  // Every column of the table by device, in its order, with its title and, for the marks typed into
  // it, how long they may be.
  Json columnChoices = Json::array();
  for (const DeviceColumn& c : kDeviceColumns) {
    Json choice{{"key", c.key}, {"title", messages.t(std::string("labels.spec.columns.") + std::string(c.key))}};
    // Only the group, tag, bottom and text columns get a maxLength.
    if (c.key == "group") choice["maxLength"] = kGroupMax;
    else if (c.key == "tag" || c.key == "bottom") choice["maxLength"] = kStickerTagMax;
    else if (c.key == "text") choice["maxLength"] = kStickerTextMax;
    columnChoices.push_back(std::move(choice));
  }
  return Json{{"lines", lines},
              {"groups", groups},
              {"columnChoices", columnChoices},
              {"totals", totals},
              {"devices", tables},
              {"empty", view.empty},
              {"noDevices", view.devices.empty()}};
}

}  // namespace tarvel::outputs
