// Commands on terminal bars and busbars (see busbar_commands.h).
#include "editing/busbar_commands.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "catalog/catalog_records.h"
#include "catalog/terminals.h"

namespace tarvel::editing {
namespace {

// Linear search of the panel's busbars by id. It returns a pointer into `d`, usable only while `d`
// is unchanged, or null when no bar has the id; if ids repeat, the first one wins.
const Busbar* busbarOf(const Document& d, const std::string& id) {
  for (const auto& b : d.panel.busbars) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

}  // namespace

// ---- AddBusbar ----

AddBusbar::AddBusbar(const CommandTexts& texts, CatalogEntry item, std::optional<Point> at)
    : Command(texts.t("commands.add", {{"name", displayName(item, texts.language())}})),
      texts_(texts),
      item_(std::move(item)),
      at_(std::move(at)) {}

CommandResult AddBusbar::validate(const Document& d) const {
  if (item_.kind != "busbar") return refuse(texts_.t("commands.busbar.notBus"));
  // The bar is built here only to learn whether it can be made. Any failure of
  // newTerminalBarFromEntry gets the same "needsPins" message.
  if (!newTerminalBarFromEntry(d, item_, at_).ok) return refuse(texts_.t("commands.busbar.needsPins"));
  return CommandResult::success();
}

Document AddBusbar::apply(const Document& d) const {
  Document next = d;
  // The bar is built from `d`, not from `next`, so it is the same bar validate checked and idFor
  // reports. If building fails, the document comes back unchanged instead of as an error.
  NewBusbar made = newTerminalBarFromEntry(d, item_, at_);
  if (made.ok) next.panel.busbars.push_back(std::move(made.busbar));
  return next;
}

// Predicts the id apply would add by building the bar on the same document. apply and idFor agree
// only when both are given the same `d`.
std::optional<std::string> AddBusbar::idFor(const Document& d) const {
  NewBusbar made = newTerminalBarFromEntry(d, item_, at_);
  if (!made.ok) return std::nullopt;
  return made.busbar.id;
}

// ---- RemoveBusbar ----

RemoveBusbar::RemoveBusbar(const CommandTexts& texts, std::string busId)
    : Command(texts.t("commands.busbar.remove", {{"id", busId}})), texts_(texts), busId_(std::move(busId)) {}

CommandResult RemoveBusbar::validate(const Document& d) const {
  if (!busbarOf(d, busId_)) return refuse(texts_.t("commands.notFound.bus"));
  return CommandResult::success();
}

Document RemoveBusbar::apply(const Document& d) const {
  Document next = d;
  const Busbar* bar = busbarOf(d, busId_);
  if (!bar) return next;
  // `going` holds every id to delete. Being a set, it takes the bar itself only once when the comb
  // loop meets it again.
  std::unordered_set<std::string> going = {bar->id};
  // A comb with a group takes every comb of the same group with it. A comb without a group, or a
  // bar of any other kind, removes only itself.
  if (bar->kind == "comb" && bar->group) {
    for (const auto& b : d.panel.busbars) {
      if (b.kind == "comb" && b.group == bar->group) going.insert(b.id);
    }
  }
  std::erase_if(next.panel.busbars, [&](const Busbar& b) { return going.count(b.id) > 0; });
  // A wire goes when either of its ends is a terminal of a removed bar, so no wire is left on a
  // terminal that no longer exists.
  std::erase_if(next.wires, [&](const Wire& w) {
    return going.count(parseTerminalRef(w.from).ownerId) > 0 || going.count(parseTerminalRef(w.to).ownerId) > 0;
  });
  return next;
}

// ---- MoveBusbar ----

MoveBusbar::MoveBusbar(const CommandTexts& texts, std::string busId, std::optional<Point> position)
    : Command(texts.t("commands.busbar.move", {{"id", busId}})),
      texts_(texts),
      busId_(std::move(busId)),
      position_(std::move(position)) {}

CommandResult MoveBusbar::validate(const Document& d) const {
  const Busbar* bar = busbarOf(d, busId_);
  // Only bars of kind "bus" can be moved; any other kind gets the same not-found message as a
  // missing id.
  if (!bar || bar->kind != "bus") return refuse(texts_.t("commands.notFound.bus"));
  // No position is allowed and means reset. A given position must have finite x and y, so NaN or
  // infinity is refused.
  if (position_ && (!std::isfinite(position_->x) || !std::isfinite(position_->y))) {
    return refuse(texts_.t("commands.busbar.badPosition"));
  }
  return CommandResult::success();
}

Document MoveBusbar::apply(const Document& d) const {
  Document next = d;
  for (auto& b : next.panel.busbars) {
    if (b.id != busId_ || b.kind != "bus") continue;
    // Only x and y are taken; the third field is a fresh empty Json, so extra data on the given
    // point is dropped. The loop does not stop at a match, so every "bus" bar with this id is
    // moved.
    if (position_) b.position = Point{position_->x, position_->y, Json()};
    else b.position.reset();
  }
  return next;
}

}  // namespace tarvel::editing
