// Commands on wires (see wire_commands.h).
#include "editing/wire_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "catalog/terminals.h"
#include "document/document_ids.h"
#include "document/wire_conventions.h"

namespace tarvel::editing {
namespace {

// Mutable twin of `wireOf`; both return the first wire with that id, or null.
Wire* wireIn(Document& d, const std::string& id) {
  for (auto& w : d.wires) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

const Wire* wireOf(const Document& d, const std::string& id) {
  for (const auto& w : d.wires) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

bool isStandardSection(double cs) {
  // Exact equality on doubles, so a value must match a table entry exactly.
  return std::find(kStandardCrossSections.begin(), kStandardCrossSections.end(), cs) != kStandardCrossSections.end();
}

std::string colourScheme(const Document& d) {
  // Falls back to "modern" when the project has no phases record or no colour setting.
  return d.meta.phases && d.meta.phases->colors ? *d.meta.phases->colors : std::string("modern");
}

// A sides record is kept only while it says something about at least one end.
void tidySides(Wire& w) {
  if (w.sides && !w.sides->from && !w.sides->to) w.sides.reset();
}

}  // namespace

CommandResult connectCheck(const CommandTexts& texts, const Document& d, const std::string& a, const std::string& b) {
  // The check's message key and parameters become the translated refusal text.
  const WiringCheck check = checkConnect(d, a, b);
  if (check.ok) return CommandResult::success();
  return refuse(texts.t(check.key, check.params));
}

// ---- ConnectWire ----

ConnectWire::ConnectWire(const CommandTexts& texts, std::string from, std::string to, WireOptions options)
    : Command(texts.t("commands.wire.connect", {{"from", from}, {"to", to}})),
      texts_(texts),
      from_(std::move(from)),
      to_(std::move(to)),
      options_(std::move(options)) {}

CommandResult ConnectWire::validate(const Document& d) const {
  CommandResult r = connectCheck(texts_, d, from_, to_);
  if (!r.ok) return r;
  // The options are held to the rules of a wire changed later, or the wire would be one no later
  // command could have made (a cross-section of 0 is not a wire a saved project can hold).
  if (options_.crossSectionMm2 && !isStandardSection(*options_.crossSectionMm2)) {
    return refuse(texts_.t("commands.nonStandardSection"));
  }
  if (options_.color && !isWireColour(*options_.color)) return refuse(texts_.t("commands.badWireColor"));
  return r;
}

// Uses the same `nextId` call as `apply`, so on the same document the announced id is the one the
// new wire gets.
std::optional<std::string> ConnectWire::idFor(const Document& d) const { return nextId("w", idsOf(d.wires)); }

Document ConnectWire::apply(const Document& d) const {
  Document next = d;
  const TerminalRegistry registry = terminalRegistry(d);
  const RegisteredTerminal* a = registry.find(from_);
  const RegisteredTerminal* b = registry.find(to_);
  // If either terminal is no longer registered, an unchanged copy is returned.
  if (!a || !b) return next;
  Wire w;
  w.id = nextId("w", idsOf(d.wires));
  w.from = from_;
  w.to = to_;
  if (options_.crossSectionMm2) {
    w.crossSectionMm2 = *options_.crossSectionMm2;
  } else {
    // The conductor must carry what the stronger of the two devices lets through.
    std::optional<double> rating = a->ratedA;
    // Keeps the larger rating, or whichever end has one. For example, a at 16 A and b at 25 A
    // gives 25; a unrated and b at 25 A also gives 25.
    if (b->ratedA && (!rating || *b->ratedA > *rating)) rating = b->ratedA;
    w.crossSectionMm2 = suggestCrossSection(rating);
  }
  w.color = options_.color ? *options_.color : defaultWireColour(a->conductor, colourScheme(d));
  // A sides record with neither end set is not stored, matching `tidySides`.
  if (options_.sides && (options_.sides->from || options_.sides->to)) {
    w.sides = WireSides{options_.sides->from, options_.sides->to, Json()};
  }
  next.wires.push_back(std::move(w));
  return next;
}

// ---- UpdateWires ----

namespace {
// Keeps the first occurrence in order, so {w2, w1, w2} becomes {w2, w1}.
std::vector<std::string> uniqueIds(std::vector<std::string> ids) {
  std::vector<std::string> out;
  for (auto& id : ids) {
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

Message updateLabel(const CommandTexts& texts, const std::vector<std::string>& ids) {
  // One id names the wire; any other count, including zero, gives the count form.
  if (ids.size() == 1) return texts.t("commands.wire.update", {{"id", ids.front()}});
  return texts.t("commands.wire.updateMany", {{"n", ids.size()}});
}
}  // namespace

// The ids are deduplicated for the label before the vector is moved into the member.
UpdateWires::UpdateWires(const CommandTexts& texts, std::vector<std::string> wireIds, WirePatch patch)
    : Command(updateLabel(texts, uniqueIds(wireIds))),
      texts_(texts),
      wireIds_(uniqueIds(std::move(wireIds))),
      patch_(std::move(patch)) {}

CommandResult UpdateWires::validate(const Document& d) const {
  // An empty id list is refused with the same not-found message as an unknown id.
  if (wireIds_.empty()) return refuse(texts_.t("commands.notFound.wire"));
  for (const auto& id : wireIds_) {
    if (!wireOf(d, id)) return refuse(texts_.t("commands.notFound.wire"));
  }
  // A patch with neither field passes validation, and `apply` then changes nothing.
  if (patch_.crossSectionMm2 && !isStandardSection(*patch_.crossSectionMm2)) {
    return refuse(texts_.t("commands.nonStandardSection"));
  }
  if (patch_.color && !isWireColour(*patch_.color)) return refuse(texts_.t("commands.badWireColor"));
  return CommandResult::success();
}

Document UpdateWires::apply(const Document& d) const {
  Document next = d;
  for (const auto& id : wireIds_) {
    Wire* w = wireIn(next, id);
    // Ids that have disappeared since validation are skipped rather than failing.
    if (!w) continue;
    if (patch_.crossSectionMm2) w->crossSectionMm2 = *patch_.crossSectionMm2;
    if (patch_.color) w->color = *patch_.color;
  }
  return next;
}

// ---- RemoveWire ----

RemoveWire::RemoveWire(const CommandTexts& texts, std::string wireId)
    : Command(texts.t("commands.wire.remove", {{"id", wireId}})), texts_(texts), wireId_(std::move(wireId)) {}

CommandResult RemoveWire::validate(const Document& d) const {
  if (!wireOf(d, wireId_)) return refuse(texts_.t("commands.notFound.wire"));
  return CommandResult::success();
}

Document RemoveWire::apply(const Document& d) const {
  Document next = d;
  // Removes every wire carrying this id.
  std::erase_if(next.wires, [&](const Wire& w) { return w.id == wireId_; });
  return next;
}

// ---- RouteWire ----

RouteWire::RouteWire(const CommandTexts& texts, std::string wireId, std::vector<Point> waypoints)
    : Command(texts.t("commands.wire.route", {{"id", wireId}})),
      texts_(texts),
      wireId_(std::move(wireId)),
      waypoints_(std::move(waypoints)) {}

CommandResult RouteWire::validate(const Document& d) const {
  if (!wireOf(d, wireId_)) return refuse(texts_.t("commands.notFound.wire"));
  // More than `kMaxWireBends` (12) points is refused; exactly 12 is allowed.
  if (waypoints_.size() > kMaxWireBends) return refuse(texts_.t("commands.wire.maxBends", {{"max", kMaxWireBends}}));
  for (const auto& p : waypoints_) {
    // NaN or infinite coordinates are refused before they can reach the document.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return refuse(texts_.t("commands.wire.badPoint"));
  }
  return CommandResult::success();
}

Document RouteWire::apply(const Document& d) const {
  Document next = d;
  Wire* w = wireIn(next, wireId_);
  if (!w) return next;
  if (waypoints_.empty()) {
    w->waypoints.reset();
  } else {
    std::vector<Point> points;
    // Only x and y are copied; each point's extra data is replaced with an empty Json.
    for (const auto& p : waypoints_) points.push_back(Point{p.x, p.y, Json()});
    w->waypoints = std::move(points);
  }
  return next;
}

// ---- ReconnectWire ----

ReconnectWire::ReconnectWire(const CommandTexts& texts, std::string wireId, std::string end, std::string terminal,
                             std::optional<std::string> side)
    : Command(texts.t("commands.wire.reconnect", {{"id", wireId}})),
      texts_(texts),
      wireId_(std::move(wireId)),
      end_(std::move(end)),
      terminal_(std::move(terminal)),
      side_(std::move(side)) {}

CommandResult ReconnectWire::validate(const Document& d) const {
  const Wire* w = wireOf(d, wireId_);
  if (!w) return refuse(texts_.t("commands.notFound.wire"));
  // Any `end_` other than "from" is treated as the `to` end.
  const bool fromEnd = end_ == "from";
  const std::string& current = fromEnd ? w->from : w->to;
  if (current == terminal_) {
    std::optional<std::string> currentSide;
    if (w->sides) currentSide = fromEnd ? w->sides->from : w->sides->to;
    // Staying on the same terminal is allowed only to switch faces. A given side that differs from
    // the current one passes; no side, or the same side, is refused.
    if (side_ && side_ != currentSide) return CommandResult::success();
    return refuse(texts_.t("commands.wire.alreadyOnTerminal"));
  }
  // The wire itself must not count against the terminals it is leaving or already holds.
  Document without = d;
  std::erase_if(without.wires, [&](const Wire& x) { return x.id == wireId_; });
  // The unchanged end is checked together with the new terminal.
  const std::string& other = fromEnd ? w->to : w->from;
  // Argument order keeps the wire's direction: the moved end stays first when it is `from`.
  return fromEnd ? connectCheck(texts_, without, terminal_, other) : connectCheck(texts_, without, other, terminal_);
}

Document ReconnectWire::apply(const Document& d) const {
  Document next = d;
  Wire* w = wireIn(next, wireId_);
  if (!w) return next;
  const bool fromEnd = end_ == "from";
  (fromEnd ? w->from : w->to) = terminal_;
  // Waypoints belong to the old geometry and are dropped.
  w->waypoints.reset();
  // An empty sides record is created so the chosen end can be written. `tidySides` then removes it
  // if both ends end up unset.
  if (!w->sides) w->sides = WireSides{};
  (fromEnd ? w->sides->from : w->sides->to) = side_;
  tidySides(*w);
  return next;
}

}  // namespace tarvel::editing
