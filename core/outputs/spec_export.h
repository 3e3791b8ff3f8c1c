// The parts list as a whole and its exports: the lines, totals, groups and device tables computed
// once, then written as clipboard text, CSV of either tab, or an XLSX workbook with both tabs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "document/document.h"
#include "i18n/messages.h"
#include "outputs/device_table.h"
#include "outputs/spec_items.h"
#include "outputs/spec_names.h"
#include "outputs/xlsx_writer.h"

namespace tarvel::outputs {

struct SpecView {
  std::vector<SpecLine> lines;  // priced
  SpecTotals totals;
  std::vector<SpecGroup> groups;
  std::vector<DeviceTable> devices;
  // No device on a rail, no circuit and no busbar: the dialog shows its empty state and offers no
  // copy or export (a bare enclosure is not a parts list yet).
  bool empty = true;
};

SpecView buildSpecView(const Document& document, const Catalog& catalog, const i18n::Messages& messages);


// "Parts list: name", then each group with its rows, then the total.
std::string specText(const SpecView& view, const std::string& projectName, const i18n::Messages& messages);

// The shopping list and the by-device table as sheets (header first); `columns` are device column
// keys in table order.
Sheet purchaseSheet(const SpecView& view, const i18n::Messages& messages);
Sheet devicesSheet(const SpecView& view, const std::vector<std::string>& columns, const i18n::Messages& messages);

// A sheet as CSV: byte-order mark, CR LF after every row, `;` between fields where the language
// writes a decimal comma, else `,`. Text that a spreadsheet would run as a formula is defused.
std::string sheetCsv(const Sheet& sheet, const i18n::Messages& messages);

// Both sheets as an XLSX workbook.
std::string specWorkbook(const SpecView& view, const std::vector<std::string>& columns, const i18n::Messages& messages);

// "{name} — parts list" with the characters file systems refuse replaced by spaces ("tarvel" for an
// unnamed project), without extension.
std::string specFileName(std::string_view projectName, const i18n::Messages& messages);

// The price field's tooltip: the catalog's shop and date for a catalog price, else how own prices work.
std::string specPriceHint(const SpecLine& line, const i18n::Messages& messages);

// The whole view as JSON: lines (with names, keys and prices), groups, totals and device tables.
// Where a line's Buy link goes (the offer's address with from=spec), empty when it has none.
std::string specBuyUrl(const Json& offer);

Json specViewJson(const SpecView& view, const i18n::Messages& messages);

}  // namespace tarvel::outputs
