// Laying comb busbars (see comb_commands.h).
#include "editing/comb_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "editing/board_edits.h"

namespace tarvel::editing {
namespace {

// A free supply-side terminal inside a comb's window, with its conductor and its absolute module
// place on the rail.
struct Candidate {
  std::string ref;
  std::string conductor;
  double place = 0;
};

// Any feed other than "bottom", including none, counts as fed from the top.
std::string supplySideOf(const Device& dev) { return dev.feed == "bottom" ? "bottom" : "top"; }

// Collects every terminal ref already held by some comb on the panel, so one terminal never gets a
// second tooth.
std::unordered_set<std::string> combTerminals(const Document& d) {
  std::unordered_set<std::string> taken;
  for (const auto& b : d.panel.busbars) {
    if (b.kind != "comb" || !b.terminals) continue;
    for (const auto& t : *b.terminals) taken.insert(t);
  }
  return taken;
}

bool onAnyComb(const std::unordered_set<std::string>& taken, const Device& dev) {
  for (const auto& t : deviceTerminals(dev)) {
    if (taken.count(t.ref) > 0) return true;
  }
  return false;
}

// The window's end is exclusive. For example, position 3 with 12 pins and untilModule 8 gives 8;
// without untilModule it gives 15.
double windowEnd(double position, double pins, std::optional<double> untilModule) {
  return untilModule ? std::min(position + pins, *untilModule) : position + pins;
}

}  // namespace

bool isCombCapable(std::string_view kind) {
  static constexpr std::array<std::string_view, 7> kinds = {"breaker", "rcd", "rcbo", "afdd", "isolator", "fuse", "spd"};
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::optional<CombShape> combShape(const CatalogEntry& item) {
  if (item.kind != "comb" || !item.spec.is_object()) return std::nullopt;
  const auto conductor = item.spec.find("conductor");
  const auto pins = item.spec.find("pins");
  if (conductor == item.spec.end() || !conductor->is_string() || conductor->get<std::string>().empty()) return std::nullopt;
  // pins must be a finite number of at least 2; `!(x >= 2)` also rejects NaN. A fraction is
  // floored, so 4.7 gives 4.
  if (pins == item.spec.end() || !pins->is_number() || !(pins->get<double>() >= 2) || !std::isfinite(pins->get<double>())) {
    return std::nullopt;
  }
  CombShape shape{conductor->get<std::string>(), std::floor(pins->get<double>()), false};
  // A missing or null "phases" means single-phase and 3 means three-phase; any other value rejects
  // the entry.
  if (const auto phases = item.spec.find("phases"); phases != item.spec.end() && !phases->is_null()) {
    if (!phases->is_number()) return std::nullopt;
    const double n = phases->get<double>();
    if (n == 3) shape.threePhase = true;
    else if (n != 1) return std::nullopt;
  }
  return shape;
}

std::size_t toothCount(const std::vector<CombTeeth>& teeth) {
  std::size_t n = 0;
  for (const auto& t : teeth) n += t.terminals.size();
  return n;
}

std::vector<CombTeeth> selectCombTeeth(const Document& d, const Rail& rail, const CombShape& shape, double position,
                                       std::optional<double> untilModule) {
  const double end = windowEnd(position, shape.pins, untilModule);
  const auto taken = combTerminals(d);
  std::array<std::vector<Candidate>, 2> byFace;  // top, bottom
  for (const auto& dev : rail.devices) {
    if (!isCombCapable(dev.spec.kind)) continue;
    for (const auto& t : deviceTerminals(dev)) {
      // Only terminals for which isSupplySide gives true and that no comb yet holds are
      // candidates.
      if (isSupplySide(dev, t.key) != true || taken.count(t.ref) > 0) continue;
      const double place = dev.position + t.slot;
      // A terminal's place is its device's position plus its slot, and it must lie in [position,
      // end).
      if (place < position || place >= end) continue;
      // Side "bottom" goes to index 1; any other side counts as top.
      byFace[t.side == "bottom" ? 1 : 0].push_back({t.ref, t.conductor, place});
    }
  }
  std::array<std::vector<CombTeeth>, 2> teeth;
  for (std::size_t face = 0; face < 2; ++face) {
    auto& list = byFace[face];
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.place < b.place; });
    // A single-phase comb makes one tooth group of every candidate with the comb's conductor, in
    // place order. The group is pushed even when empty.
    if (!shape.threePhase) {
      CombTeeth one{shape.conductor, {}};
      for (const auto& c : list) {
        if (c.conductor == shape.conductor) one.terminals.push_back(c.ref);
      }
      teeth[face].push_back(std::move(one));
      continue;
    }
    // A three-phase comb's teeth run L1, L2, L3, L1… from its first module; one tooth per module.
    std::unordered_set<long long> used;
    for (const auto& c : list) {
      const long long m = std::llround(c.place);
      if (used.count(m) > 0) continue;
      // The phase comes from the module's offset from the comb's start, kept non-negative mod 3.
      // For example, start 2 and a terminal at module 6 give offset 4, so k = 1 and the tooth is
      // L2. A plain "L" terminal fits any phase, and the first fitting candidate per module takes
      // it.
      const long long k = ((m - std::llround(position)) % 3 + 3) % 3;
      const std::string phase = "L" + std::to_string(k + 1);
      if (c.conductor != "L" && c.conductor != phase) continue;
      used.insert(m);
      teeth[face].push_back(CombTeeth{phase, {c.ref}});
    }
  }
  // The face with more terminals wins; on a tie, the top face is used.
  return toothCount(teeth[1]) > toothCount(teeth[0]) ? teeth[1] : teeth[0];
}

// ---- suggestion ----

std::optional<CombSuggestion> suggestComb(const Document& d, const std::vector<CatalogEntry>& combs,
                                          std::string_view deviceId) {
  const auto found = findDevice(d, deviceId);
  if (!found) return std::nullopt;
  const Device& device = *found->device;
  const Rail& rail = *found->rail;
  bool l1 = false, l2 = false, l3 = false;
  for (const auto& t : deviceTerminals(device)) {
    l1 = l1 || t.conductor == "L1";
    l2 = l2 || t.conductor == "L2";
    l3 = l3 || t.conductor == "L3";
  }
  // The device counts as three-phase only when it has terminals on all of L1, L2 and L3.
  const bool threePhase = l1 && l2 && l3;
  std::vector<std::pair<const CatalogEntry*, CombShape>> fitting;
  for (const auto& c : combs) {
    const auto shape = combShape(c);
    if (shape && shape->threePhase == threePhase) fitting.emplace_back(&c, *shape);
  }
  if (fitting.empty()) return std::nullopt;
  // Ascending pin count; equal counts keep the catalog order.
  std::stable_sort(fitting.begin(), fitting.end(),
                   [](const auto& a, const auto& b) { return a.second.pins < b.second.pins; });

  // The run: devices that follow without a gap and are fed from the same edge.
  constexpr double kTouch = 1e-9;
  // The run grows over the following devices in rail order while each starts within 1e-9 of the
  // previous end and shares the device's supply side.
  double end = device.position + moduleWidth(device.spec);
  for (std::size_t i = found->deviceIndex + 1; i < rail.devices.size(); ++i) {
    const Device& next = rail.devices[i];
    if (std::abs(next.position - end) > kTouch || supplySideOf(next) != supplySideOf(device)) break;
    end = next.position + moduleWidth(next.spec);
  }
  const double length = end - device.position;
  // The shortest comb at least as long as the run is chosen, or the longest when none is. For
  // example, a run of 5 with combs of 4, 6 and 12 pins takes 6.
  auto chosen = fitting.back();
  for (const auto& f : fitting) {
    if (f.second.pins >= length) {
      chosen = f;
      break;
    }
  }
  // Teeth are sought only up to the run's end. The suggestion needs at least two teeth, one of
  // them on the device itself.
  const auto teeth = selectCombTeeth(d, rail, chosen.second, device.position, end);
  bool onDevice = false;
  for (const auto& t : teeth) {
    for (const auto& ref : t.terminals) onDevice = onDevice || parseTerminalRef(ref).ownerId == device.id;
  }
  if (toothCount(teeth) < 2 || !onDevice) return std::nullopt;
  return CombSuggestion{*chosen.first, rail.id, device.position, end, toothCount(teeth)};
}

// ---- PlaceComb ----

PlaceComb::PlaceComb(const CommandTexts& texts, CatalogEntry item, std::string railId, double position,
                     std::optional<double> untilModule, std::optional<std::string> side)
    : Command(texts.t("commands.place", {{"name", displayName(item, texts.language())}})),
      texts_(texts),
      item_(std::move(item)),
      shape_(combShape(item_)),
      railId_(std::move(railId)),
      position_(position),
      untilModule_(untilModule),
      side_(std::move(side)) {}

// With no side given, teeth are chosen on the document as it is. With a side, they are chosen on a
// trial copy where some devices are turned.
PlaceComb::Plan PlaceComb::plan(const Document& d, const Rail& rail) const {
  Plan result;
  if (!shape_) return result;
  if (!side_) {
    result.teeth = selectCombTeeth(d, rail, *shape_, position_, untilModule_);
    return result;
  }
  // Devices that may be fed from either edge and are not held by another comb turn to the comb's
  // edge first, so the comb finds their supply terminals there.
  const double end = windowEnd(position_, shape_->pins, untilModule_);
  const auto taken = combTerminals(d);
  Document trial = d;
  // The rail was found in `d` by its id, so the copy has a rail with the same id.
  Rail* trialRail = findRailIn(trial, rail.id);
  for (auto& dev : trialRail->devices) {
    // Devices are skipped if they are not comb-capable, cannot be fed from either edge, are
    // already on a comb, or already face the side.
    if (!isCombCapable(dev.spec.kind) || !mayBeFedFromEitherEdge(dev) || onAnyComb(taken, dev)) continue;
    if (supplySideOf(dev) == *side_) continue;
    bool inWindow = false;
    for (const auto& t : deviceTerminals(dev)) {
      const double place = dev.position + t.slot;
      // A device is in the window when any of its terminals lies in [position, end).
      inWindow = inWindow || (place >= position_ && place < end);
    }
    if (!inWindow) continue;
    // "bottom" sets the feed; any other side clears it, which counts as top.
    if (*side_ == "bottom") dev.feed = "bottom";
    else dev.feed.reset();
    result.switched.push_back(dev.id);
  }
  // `switched` lists every turned device, including those that end up with no tooth.
  result.teeth = selectCombTeeth(trial, *trialRail, *shape_, position_, untilModule_);
  return result;
}

CommandResult PlaceComb::validate(const Document& d) const {
  if (!shape_) return refuse(texts_.t("commands.comb.notComb"));
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  // Validation runs the same plan apply will run, so both see the same teeth on the same document.
  if (toothCount(plan(d, *rail).teeth) < 2) return refuse(texts_.t("commands.comb.needsTwo"));
  return CommandResult::success();
}

Document PlaceComb::apply(const Document& d) const {
  Document next = d;
  const Rail* rail = findRail(d, railId_);
  if (!shape_ || !rail) return next;
  const Plan p = plan(d, *rail);
  if (toothCount(p.teeth) < 2) return next;
  NewCombs combs = newCombsFromEntry(d, item_, p.teeth);
  // If the combs cannot be built from the entry, the document is returned unchanged.
  if (!combs.ok) return next;
  // Only the devices that got a tooth change their supply side.
  std::unordered_set<std::string> toothed;
  for (const auto& t : p.teeth) {
    for (const auto& ref : t.terminals) toothed.insert(parseTerminalRef(ref).ownerId);
  }
  Rail* target = findRailIn(next, railId_);
  for (auto& dev : target->devices) {
    // A device turns in the real document only if it was switched in the plan and also got a
    // tooth.
    if (toothed.count(dev.id) == 0 || std::find(p.switched.begin(), p.switched.end(), dev.id) == p.switched.end()) continue;
    if (*side_ == "bottom") dev.feed = "bottom";
    else dev.feed.reset();
  }
  // Every comb built from the teeth is added.
  for (auto& c : combs.combs) next.panel.busbars.push_back(std::move(c));
  return next;
}

// The plan is recomputed, and the id of the first comb built is the one reported.
std::optional<std::string> PlaceComb::idFor(const Document& d) const {
  const Rail* rail = findRail(d, railId_);
  if (!shape_ || !rail) return std::nullopt;
  NewCombs combs = newCombsFromEntry(d, item_, plan(d, *rail).teeth);
  if (!combs.ok || combs.combs.empty()) return std::nullopt;
  return combs.combs.front().id;
}

}  // namespace tarvel::editing
