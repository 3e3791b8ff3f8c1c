// Project settings, variants and scenarios (see project_commands.h).
#include "editing/project_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "document/document_ids.h"
#include "document/new_document.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "editing/text_rules.h"

namespace tarvel::editing {
namespace {

// Checked against textLength of the name after trimming, and the bound is inclusive.
constexpr std::size_t kProjectNameMax = 120;
constexpr double kSpecPriceMax = 10'000'000;
constexpr double kEnergyPriceMax = 10'000;

// Rounds half away from zero to two decimals; for example, 3.456 becomes 345.6, then 346, then
// 3.46.
double roundedToCents(double price) { return std::round(price * 100) / 100; }

// Scans the list in order and returns the first entry with the key, or nullptr when the list is
// absent or the key is missing. The pointer is only valid while d is alive and unchanged.
const double* specPriceOf(const Document& d, const std::string& key) {
  if (!d.meta.specPrices) return nullptr;
  for (const auto& [k, v] : *d.meta.specPrices) {
    if (k == key) return &v;
  }
  return nullptr;
}

// An absent price never counts as outside. A given one fails when it is NaN or infinite, negative,
// or above the inclusive maximum.
bool energyPriceOutside(const std::optional<double>& price) {
  return price && !(std::isfinite(*price) && *price >= 0 && *price <= kEnergyPriceMax);
}

// Each field set in given replaces the current one, and unset fields keep their value. A missing
// current block starts from a default EnergyPrices, so this overlay can set fields but never clear
// them.
EnergyPrices energyPricesOverlaid(const std::optional<EnergyPrices>& current, const EnergyPrices& given) {
  EnergyPrices out = current.value_or(EnergyPrices{});
  if (given.gridPerKwh) out.gridPerKwh = given.gridPerKwh;
  if (given.fuelPerL) out.fuelPerL = given.fuelPerL;
  if (given.exportPerKwh) out.exportPerKwh = given.exportPerKwh;
  if (given.netMetering) out.netMetering = given.netMetering;
  return out;
}

// Gathers the existing ids so nextId can pick one that is not taken.
std::vector<std::string> variantIds(const Document& d) {
  std::vector<std::string> ids;
  for (const auto& v : d.variants) ids.push_back(v.id);
  return ids;
}

std::vector<std::string> scenarioIds(const Document& d) {
  std::vector<std::string> ids;
  for (const auto& s : d.scenarios) ids.push_back(s.id);
  return ids;
}

}  // namespace

// ---- RenameProject ----

RenameProject::RenameProject(const CommandTexts& texts, std::string name)
    : Command(texts.t("commands.project.rename")), texts_(texts), name_(trimText(name)) {}

// The constructor already trimmed the name, so a name of only spaces is refused as empty. Keeping
// the stored name is refused as well.
CommandResult RenameProject::validate(const Document& d) const {
  if (name_.empty()) return refuse(texts_.t("commands.emptyName"));
  if (textLength(name_) > kProjectNameMax) return refuse(texts_.t("commands.project.nameTooLong"));
  if (name_ == d.meta.name) return refuse(texts_.t("commands.project.nameSame"));
  return CommandResult::success();
}

Document RenameProject::apply(const Document& d) const {
  Document next = d;
  next.meta.name = name_;
  return next;
}

// ---- SetSpecPrice ----

SetSpecPrice::SetSpecPrice(const CommandTexts& texts, std::string key, std::optional<double> price)
    : Command(texts.t("commands.project.specPrice")), texts_(texts), key_(std::move(key)), price_(price) {}

CommandResult SetSpecPrice::validate(const Document& d) const {
  if (price_ && !(std::isfinite(*price_) && *price_ >= 0 && *price_ <= kSpecPriceMax)) {
    return refuse(texts_.t("commands.project.specPriceRange"));
  }
  const double* current = specPriceOf(d, key_);
  const bool same = price_ ? (current && *current == roundedToCents(*price_)) : !current;
  if (same) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

// Creates the list only when needed. It overwrites the first match in place, which keeps the
// order, or appends a new entry. Removal erases every entry with the key and drops the list once
// it is empty.
Document SetSpecPrice::apply(const Document& d) const {
  Document next = d;
  auto& prices = next.meta.specPrices;
  if (price_) {
    if (!prices) prices.emplace();
    const double value = roundedToCents(*price_);
    auto at = std::find_if(prices->begin(), prices->end(), [&](const auto& e) { return e.first == key_; });
    if (at != prices->end()) at->second = value;
    else prices->emplace_back(key_, value);
  } else if (prices) {
    std::erase_if(*prices, [&](const auto& e) { return e.first == key_; });
    if (prices->empty()) prices.reset();
  }
  return next;
}

// ---- SetEnergyPrices ----

SetEnergyPrices::SetEnergyPrices(const CommandTexts& texts, EnergyPrices prices)
    : Command(texts.t("commands.variant.prices")), texts_(texts), prices_(std::move(prices)) {}

// Only the three numeric prices are range-checked, and netMetering is taken as given. The overlay
// is compared with the current prices (or defaults when none are stored), so setting values that
// are already there is refused.
CommandResult SetEnergyPrices::validate(const Document& d) const {
  if (energyPriceOutside(prices_.gridPerKwh) || energyPriceOutside(prices_.fuelPerL) ||
      energyPriceOutside(prices_.exportPerKwh)) {
    return refuse(texts_.t("commands.variant.priceRange"));
  }
  const EnergyPrices current = d.meta.prices.value_or(EnergyPrices{});
  if (energyPricesOverlaid(d.meta.prices, prices_) == current) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetEnergyPrices::apply(const Document& d) const {
  Document next = d;
  next.meta.prices = energyPricesOverlaid(d.meta.prices, prices_);
  return next;
}

// ---- SaveVariant ----

SaveVariant::SaveVariant(const CommandTexts& texts, std::string name, std::string savedAt)
    : Command(texts.t("commands.variant.save")),
      texts_(texts),
      name_(trimText(name)),
      savedAt_(std::move(savedAt)) {}

// Refuses once the count reaches kMaxVariants. Duplicate names are allowed.
CommandResult SaveVariant::validate(const Document& d) const {
  if (name_.empty()) return refuse(texts_.t("commands.emptyName"));
  if (d.variants.size() >= kMaxVariants) return refuse(texts_.t("commands.variant.max"));
  return CommandResult::success();
}

// The id is derived from d before the push, so it matches what idFor reports for this document.
Document SaveVariant::apply(const Document& d) const {
  Document next = d;
  // The copy shares every record with the current document; it never changes once saved.
  auto copy = std::make_shared<Document>(d);
  // Clearing the snapshot's own variants keeps saved copies from nesting inside one another.
  copy->variants.clear();
  next.variants.push_back(Variant{*idFor(d), name_, savedAt_, std::move(copy)});
  return next;
}

std::optional<std::string> SaveVariant::idFor(const Document& d) const { return nextId("v", variantIds(d)); }

// ---- RemoveVariant ----

RemoveVariant::RemoveVariant(const CommandTexts& texts, std::string variantId)
    : Command(texts.t("commands.variant.remove", {{"id", variantId}})), texts_(texts), variantId_(std::move(variantId)) {}

// Removal by id erases every variant that carries it.
CommandResult RemoveVariant::validate(const Document& d) const {
  const bool found = std::any_of(d.variants.begin(), d.variants.end(), [&](const Variant& v) { return v.id == variantId_; });
  if (!found) return refuse(texts_.t("commands.notFound.variant"));
  return CommandResult::success();
}

Document RemoveVariant::apply(const Document& d) const {
  Document next = d;
  std::erase_if(next.variants, [&](const Variant& v) { return v.id == variantId_; });
  return next;
}

// ---- OpenVariant ----

OpenVariant::OpenVariant(const CommandTexts& texts, std::string variantId)
    : Command(texts.t("commands.variant.open", {{"id", variantId}})), texts_(texts), variantId_(std::move(variantId)) {}

// A variant only counts as found when it also holds a snapshot.
CommandResult OpenVariant::validate(const Document& d) const {
  const bool found = std::any_of(d.variants.begin(), d.variants.end(),
                                 [&](const Variant& v) { return v.id == variantId_ && v.document; });
  if (!found) return refuse(texts_.t("commands.notFound.variant"));
  return CommandResult::success();
}

// The snapshot replaces the whole current document, and only the variant list is carried over from
// d. Current content that was not saved as a variant is therefore gone. When no match exists, d is
// returned unchanged.
Document OpenVariant::apply(const Document& d) const {
  for (const auto& v : d.variants) {
    if (v.id != variantId_ || !v.document) continue;
    Document next = *v.document;
    next.variants = d.variants;
    return next;
  }
  return d;
}

// ---- SaveScenario ----

namespace {

// The stable sort keeps the caller's order among equal times; for example, events at 5, 2 and 5
// become 2, 5, 5, with the two 5s in their given order.
std::vector<ScenarioEvent> eventsInTimeOrder(std::vector<ScenarioEvent> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.atS < b.atS; });
  return events;
}

}  // namespace

// Writes a fresh document holding only these events and reads it back, and the result is the
// reader's ok flag. Each call therefore does a full serialise and parse.
bool scenarioEventsReadable(const std::vector<ScenarioEvent>& events) {
  // The reader is the judge: a project holding only these events must open again.
  Document probe = newDocument("probe");
  probe.scenarios.push_back(Scenario{"sc1", "probe", std::nullopt, events, Json()});
  return readDocument(writeDocument(probe)).ok;
}

// Events are sorted once here, so events_ is always in time order for validate and apply.
SaveScenario::SaveScenario(const CommandTexts& texts, std::string name, std::vector<ScenarioEvent> events)
    : Command(texts.t("commands.scenario.save")),
      texts_(texts),
      name_(trimText(name)),
      events_(eventsInTimeOrder(std::move(events))) {}

// The document is not consulted. A count of exactly kMaxScenarioEvents is still accepted.
CommandResult SaveScenario::validate(const Document&) const {
  if (name_.empty()) return refuse(texts_.t("commands.emptyName"));
  if (events_.empty()) return refuse(texts_.t("commands.scenario.noEvents"));
  if (events_.size() > kMaxScenarioEvents) {
    return refuse(texts_.t("commands.scenario.tooMany", {{"max", kMaxScenarioEvents}}));
  }
  return CommandResult::success();
}

// The id comes from idFor on the same document, so it cannot clash with an existing scenario id.
Document SaveScenario::apply(const Document& d) const {
  Document next = d;
  next.scenarios.push_back(Scenario{*idFor(d), name_, std::nullopt, events_, Json()});
  return next;
}

std::optional<std::string> SaveScenario::idFor(const Document& d) const { return nextId("sc", scenarioIds(d)); }

// ---- RemoveScenario ----

RemoveScenario::RemoveScenario(const CommandTexts& texts, std::string scenarioId)
    : Command(texts.t("commands.scenario.remove", {{"id", scenarioId}})),
      texts_(texts),
      scenarioId_(std::move(scenarioId)) {}

// Validation fails only when no scenario carries the id.
CommandResult RemoveScenario::validate(const Document& d) const {
  const bool found =
      std::any_of(d.scenarios.begin(), d.scenarios.end(), [&](const Scenario& s) { return s.id == scenarioId_; });
  if (!found) return refuse(texts_.t("commands.notFound.scenario"));
  return CommandResult::success();
}

// Erases every scenario with this id, and the others keep their order.
Document RemoveScenario::apply(const Document& d) const {
  Document next = d;
  std::erase_if(next.scenarios, [&](const Scenario& s) { return s.id == scenarioId_; });
  return next;
}

}  // namespace tarvel::editing
