// The parts list of a project: one line per distinct article (panels, rail devices, busbars and
// combs, cable, wire, sockets and lights, power equipment) with its quantity, catalog references and
// price. A pure function of the document; the catalog only brings prices.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "document/document.h"
#include "json/json.h"

namespace tarvel::outputs {

enum class SpecSection { Enclosures, Devices, Busbars, Cables, Wires, Fixtures, Equipment };
inline constexpr std::array<std::string_view, 7> kSpecSectionKeys = {"enclosures", "devices", "busbars", "cables",
                                                                   "wires",      "fixtures", "equipment"};
inline std::string_view sectionKey(SpecSection s) { return kSpecSectionKeys[static_cast<std::size_t>(s)]; }

// Own prices are kept between 0 and this many hryvnias.
inline constexpr double kMaxSpecPrice = 10'000'000;

struct SpecLine {
  SpecSection section = SpecSection::Devices;
  Json item;        // the article; two things are one article exactly when their items are equal
  std::string key;  // the item as JSON text (a panel's name left out): what own prices are stored under
  double quantity = 0;
  std::string unit;  // pcs | m
  Keyed<int> refs;   // catalog reference → count, in order of first use
  int unmeasured = 0;  // cables: lines without a usable length
  std::optional<double> unitPrice;
  std::optional<double> total;
  std::string priceSource;  // manual | catalog | empty when the line has no price
  Json offer;  // the first catalog offer among the references (shop, link…), null when none
};

struct SpecTotals {
  double amount = 0;
  int priced = 0;
  int unpriced = 0;
};

// The descriptor of a rail device as the parts list names and merges it: the settings that make
// one article different from another, in a fixed order, defaults filled in.
Json deviceDescriptor(const DeviceSpec& spec);

// The lines in section order, equal articles merged, without prices.
std::vector<SpecLine> specLines(const Document& document);

// Prices every line: the document's own price for its key, else the catalog's when every reference
// has one and the references account for the whole quantity, else none.
void priceSpecLines(std::vector<SpecLine>& lines, const Document& document, const Catalog& catalog);

SpecTotals specTotals(const std::vector<SpecLine>& lines);

// What typing into a line's price field does: the text loses its spaces (no-break ones too) and
// its first comma becomes a decimal point; empty clears an own price; a number from 0 to
// 10,000,000 sets one unless it changes nothing; anything else is ignored.
struct SpecPriceEdit {
  enum class Action { None, Set, Clear } action = Action::None;
  double price = 0;
  bool invalid = false;  // typed text that is no price from 0 to 10,000,000
};
SpecPriceEdit specPriceEdit(std::string_view typed, bool hasOwnPrice, std::optional<double> shownPrice);

// Rounded to cents, half away from zero as the page rounds money.
double roundCents(double value);

}  // namespace tarvel::outputs
