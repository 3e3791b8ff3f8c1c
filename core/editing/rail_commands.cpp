// Commands on rails (see rail_commands.h).
#include "editing/rail_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "catalog/device_kinds.h"
#include "document/document_ids.h"
#include "document/document_queries.h"
#include "editing/board_edits.h"
#include "editing/text_rules.h"

namespace tarvel::editing {
namespace {

// Infinite and NaN values are not whole.
bool isWhole(double v) { return std::isfinite(v) && v == std::floor(v); }

bool inRange(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

// JavaScript's Math.round: halves go up.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

bool belongsTo(const Rail& rail, const std::string& panelId) { return panelOf(rail) == panelId; }

// Modules the devices of a rail need: up to the end of the outermost one, at least the shortest rail.
double modulesTaken(const Rail& rail) {
  // The result never falls below the shortest rail length, and it is rounded up: devices ending at
  // 12.5 give 13; an empty rail gives kMinRailModules.
  double end = kMinRailModules;
  for (const auto& d : rail.devices) end = std::max(end, d.position + moduleWidth(d.spec));
  return std::ceil(end);
}

bool isEmptyLook(const RailStickers& look) {
  // A null or empty `extra` together with all fields unset counts as no look.
  return !look.heightMm && !look.textScale && !look.iconScale && !look.font && (look.extra.is_null() || look.extra.empty());
}

// One label is picked by priority, gap over length over rename, so a patch that changes several
// fields carries the label of its highest-priority field.
std::string updateLabel(const CommandTexts& texts, const std::string& railId, const RailPatch& patch) {
  if (patch.schemeGap) return texts.t("commands.rail.gap", {{"id", railId}});
  if (patch.modules) return texts.t("commands.rail.length", {{"id", railId}});
  return texts.t("commands.rail.rename", {{"id", railId}});
}

}  // namespace

// ---- AddRail ----

AddRail::AddRail(const CommandTexts& texts, double modules, std::optional<std::string> panelId)
    : Command(texts.t("commands.rail.add")), texts_(texts), modules_(modules) {
  // An absent id and the main board's id are both stored as none, so later checks only look up
  // boards other than the main one.
  if (panelId && *panelId != kMainPanelId) panelId_ = std::move(panelId);
}

CommandResult AddRail::validate(const Document& d) const {
  // The length must be a whole number within kMinRailModules..kMaxRailModules inclusive; 18.5 and
  // 80 are both refused.
  if (!isWhole(modules_) || !inRange(modules_, kMinRailModules, kMaxRailModules)) {
    return refuse(texts_.t("commands.rail.modulesRange", {{"min", kMinRailModules}, {"max", kMaxRailModules}}));
  }
  // A rail of a board the project does not have would hang on nothing.
  if (panelId_) {
    const auto boards = panelsOf(d);
    if (std::none_of(boards.begin(), boards.end(), [&](const Panel& p) { return p.id == *panelId_; })) {
      return refuse(texts_.t("commands.notFound.panel"));
    }
  }
  return CommandResult::success();
}

// Uses the same nextId call as apply, so the id predicted here is the one the rail receives.
std::optional<std::string> AddRail::idFor(const Document& d) const { return nextId("r", railIds(d)); }

Document AddRail::apply(const Document& d) const {
  Document next = d;
  const std::string board = panelId_.value_or(std::string(kMainPanelId));
  std::size_t count = 0;
  // With no rail on the board yet, the new rail goes at the end; otherwise it goes right after
  // that board's last rail, and `count` numbers it: a board with two rails gets name number 3.
  std::size_t insertAt = next.panel.rails.size();
  for (std::size_t i = 0; i < next.panel.rails.size(); ++i) {
    if (belongsTo(next.panel.rails[i], board)) {
      ++count;
      insertAt = i + 1;
    }
  }
  Rail rail;
  // Reads the ids from `d`, which still equals `next` here because the insert comes later.
  rail.id = nextId("r", railIds(d));
  rail.name = texts_.t("commands.rail.defaultName", {{"n", count + 1}}).text;
  rail.modules = modules_;
  rail.panelId = panelId_;
  next.panel.rails.insert(next.panel.rails.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(rail));
  return next;
}

// ---- UpdateRail ----

UpdateRail::UpdateRail(const CommandTexts& texts, std::string railId, RailPatch patch)
    : Command(updateLabel(texts, railId, patch)), texts_(texts), railId_(std::move(railId)), patch_(std::move(patch)) {}

CommandResult UpdateRail::validate(const Document& d) const {
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  std::optional<std::string> name;
  if (patch_.name) {
    // The name is trimmed first, so a name of only spaces is refused as empty.
    name = trimText(*patch_.name);
    if (name->empty()) return refuse(texts_.t("commands.emptyName"));
  }
  if (patch_.modules) {
    const double m = *patch_.modules;
    if (!isWhole(m) || !inRange(m, kMinRailModules, kMaxRailModules)) {
      return refuse(texts_.t("commands.rail.modulesRange", {{"min", kMinRailModules}, {"max", kMaxRailModules}}));
    }
    // The rail cannot be shortened below what its devices take, and the refusal gives that
    // minimum.
    const double taken = modulesTaken(*rail);
    if (m < taken) return refuse(texts_.t("commands.rail.devicesTake", {{"min", taken}}));
  }
  if (patch_.schemeGap && !inRange(*patch_.schemeGap, 0, kMaxSchemeGap)) {
    return refuse(texts_.t("commands.rail.gapRange", {{"max", kMaxSchemeGap}}));
  }
  // Names are compared after trimming and gaps after rounding, with an absent gap counted as 0: a
  // requested gap of 0.4 rounds to 0, matches an absent gap, and is refused as nothing changed.
  const bool sameName = !name || *name == rail->name.value_or("");
  const bool sameModules = !patch_.modules || *patch_.modules == rail->modules;
  const bool sameGap = !patch_.schemeGap || roundHalfUp(*patch_.schemeGap) == rail->schemeGap.value_or(0);
  if (sameName && sameModules && sameGap) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document UpdateRail::apply(const Document& d) const {
  Document next = d;
  Rail* rail = findRailIn(next, railId_);
  // When the rail is missing, an unchanged copy is returned; validate normally refuses first.
  if (!rail) return next;
  if (patch_.name) rail->name = trimText(*patch_.name);
  if (patch_.modules) rail->modules = *patch_.modules;
  if (patch_.schemeGap) {
    const double gap = roundHalfUp(*patch_.schemeGap);
    // A gap that rounds to 0 clears the field, so 0 and an absent gap are a single state.
    if (gap > 0) rail->schemeGap = gap;
    else rail->schemeGap.reset();
  }
  return next;
}

// ---- ClearRail ----

ClearRail::ClearRail(const CommandTexts& texts, std::string railId)
    : Command(texts.t("commands.rail.clear", {{"id", railId}})), texts_(texts), railId_(std::move(railId)) {}

CommandResult ClearRail::validate(const Document& d) const {
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  if (rail->devices.empty()) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document ClearRail::apply(const Document& d) const {
  Document next = d;
  // The loop walks the rail in the unchanged `d` while the removals go into `next`, so removing
  // devices cannot disturb the loop.
  const Rail* rail = findRail(d, railId_);
  if (!rail) return next;
  for (const auto& dev : rail->devices) removeDeviceInPlace(next, dev.id);
  return next;
}

// ---- RemoveRail ----

RemoveRail::RemoveRail(const CommandTexts& texts, std::string railId)
    : Command(texts.t("commands.rail.remove", {{"id", railId}})), texts_(texts), railId_(std::move(railId)) {}

CommandResult RemoveRail::validate(const Document& d) const {
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  // The last-rail check applies only when the project has more than one board; with a single
  // board, its last rail can be removed.
  if (panelsOf(d).size() > 1) {
    const std::string board = panelOf(*rail);
    const bool another = std::any_of(d.panel.rails.begin(), d.panel.rails.end(),
                                     [&](const Rail& r) { return r.id != railId_ && belongsTo(r, board); });
    if (!another) return refuse(texts_.t("commands.rail.lastOfPanel"));
  }
  return CommandResult::success();
}

Document RemoveRail::apply(const Document& d) const {
  Document next = d;
  removeRailInPlace(next, railId_);
  return next;
}

// ---- SetRailStickers ----

SetRailStickers::SetRailStickers(const CommandTexts& texts, std::string railId, std::optional<RailStickers> look)
    : Command(texts.t("commands.rail.stickers", {{"id", railId}})), texts_(texts), railId_(std::move(railId)) {
  // An empty look is stored as none, so the comparison in validate treats an empty look and none
  // the same.
  if (look && !isEmptyLook(*look)) look_ = std::move(look);
}

CommandResult SetRailStickers::validate(const Document& d) const {
  const Rail* rail = findRail(d, railId_);
  if (!rail) return refuse(texts_.t("commands.notFound.rail"));
  if (look_) {
    // Bounds are inclusive and NaN fails: heights 5..75 mm, and text and icon scales 0.3..3.
    if (look_->heightMm && !inRange(*look_->heightMm, 5, 75)) {
      return refuse(texts_.t("commands.rail.stickerHeight", {{"min", 5}, {"max", 75}}));
    }
    if (look_->font) {
      const std::string& f = *look_->font;
      // Only these four font names are accepted, matched exactly.
      if (f != "sans" && f != "narrow" && f != "serif" && f != "mono") return refuse(texts_.t("commands.rail.unknownFont"));
    }
    if ((look_->textScale && !inRange(*look_->textScale, 0.3, 3)) || (look_->iconScale && !inRange(*look_->iconScale, 0.3, 3))) {
      return refuse(texts_.t("commands.rail.scale"));
    }
  }
  // Looks are records with their fields in one order, so comparing them field by field is
  // comparing them as written.
  if (look_ == rail->stickers) return refuse(texts_.t("commands.nothingChanged"));
  return CommandResult::success();
}

Document SetRailStickers::apply(const Document& d) const {
  Document next = d;
  // Assigning none removes the rail's own look.
  if (Rail* rail = findRailIn(next, railId_)) rail->stickers = look_;
  return next;
}

}  // namespace tarvel::editing
