// Group moves and position resets (see group_commands.h).
#include "editing/group_commands.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "catalog/device_kinds.h"
#include "document/document_queries.h"
#include "editing/board_edits.h"

namespace tarvel::editing {
namespace {

// A module range on a rail, treated as half-open: two spans clash only when each starts before the
// other ends, so a device ending at 4 and one starting at 4 sit side by side without overlap.
struct Span {
  double start;
  double end;
};

// Linear search returning the first record with the id, or null when none matches. This mutable
// overload is what apply uses to edit records in its copy of the document.
template <class T>
T* findById(std::vector<T>& records, std::string_view id) {
  for (auto& r : records) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// Read-only twin of the search above, used by validate on the unchanged document.
template <class T>
const T* findById(const std::vector<T>& records, std::string_view id) {
  for (const auto& r : records) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// Undo label: the single-item text when exactly one thing moves, otherwise the plural text with
// the total from GroupMove::size; for example, two devices plus one bus give n = 3.
std::string moveLabel(const CommandTexts& texts, const GroupMove& move) {
  const std::size_t n = move.size();
  if (n == 1) return texts.t("commands.group.moveOne");
  return texts.t("commands.group.moveMany", {{"n", n}});
}

}  // namespace

// ---- MoveGroup ----

MoveGroup::MoveGroup(const CommandTexts& texts, GroupMove move)
    : Command(moveLabel(texts, move)),
      texts_(texts),
      move_(std::move(move)),
      mainPanelName_(texts.t("commands.panel.name.main").text) {}

// Checks devices first (existence, rail bounds, overlap), then that every bus, line, source and
// board id exists. The first failure found is returned and later entries are not looked at.
CommandResult MoveGroup::validate(const Document& d) const {
  // Each moved id is mapped to its current record, because its module width is needed at the
  // target below.
  std::unordered_map<std::string, const Device*> moved;
  for (const auto& [id, target] : move_.devices) {
    const auto found = findDevice(d, id);
    if (!found) return refuse(texts_.t("commands.notFound.device"));
    moved[id] = found->device;
  }
  // Occupancy is built only from devices that stay put, so places the moved devices leave count as
  // free; this is what lets two devices trade places.
  std::unordered_map<std::string, std::vector<Span>> occupied;
  for (const auto& rail : d.panel.rails) {
    auto& spans = occupied[rail.id];
    for (const auto& dev : rail.devices) {
      if (moved.count(dev.id) == 0) spans.push_back({dev.position, dev.position + moduleWidth(dev.spec)});
    }
  }
  // Each accepted target is added to its rail's spans, so a later device in the list that lands on
  // an earlier moved one is the one refused.
  for (const auto& [id, target] : move_.devices) {
    const Rail* rail = findRail(d, target.railId);
    if (!rail) return refuse(texts_.t("commands.notFound.rail"));
    const double start = target.position;
    const double end = start + moduleWidth(moved[id]->spec);
    // The start must be a whole, non-negative module index and the device must end within the
    // rail's module count. On a 12-module rail, a 2-wide device may start at 10 (end 12) but not
    // at 11 (end 13). NaN and infinity fail isfinite.
    if (!std::isfinite(start) || start != std::floor(start) || start < 0 || end > rail->modules) {
      return refuse(texts_.t("commands.group.outOfRail", {{"id", id}}));
    }
    auto& spans = occupied[rail->id];
    for (const auto& s : spans) {
      if (start < s.end && s.start < end) return refuse(texts_.t("commands.group.overlap", {{"id", id}}));
    }
    spans.push_back({start, end});
  }
  for (const auto& [id, point] : move_.buses) {
    const Busbar* b = findById(d.panel.busbars, id);
    // Only busbars of kind "bus" move this way; any other busbar with that id is reported as not
    // found.
    if (!b || b->kind != "bus") return refuse(texts_.t("commands.notFound.bus"));
  }
  for (const auto& [id, point] : move_.lines) {
    if (!findById(d.lines, id)) return refuse(texts_.t("commands.notFound.line"));
  }
  for (const auto& [id, point] : move_.sources) {
    if (!findById(d.sources, id)) return refuse(texts_.t("commands.notFound.source"));
  }
  // The board list is built only when boards are moved.
  if (!move_.panels.empty()) {
    const auto boards = panelsOf(d);
    for (const auto& [id, point] : move_.panels) {
      if (!findById(boards, id)) return refuse(texts_.t("commands.notFound.panel"));
    }
  }
  return CommandResult::success();
}

// Works on a copy. Moved devices are first lifted off every rail in one pass and only then placed,
// so in a swap neither device finds the other still in its old place.
Document MoveGroup::apply(const Document& d) const {
  Document next = d;
  // A device whose target rail is missing would have nowhere to go: such a move (one validate
  // refuses) leaves every device where it is.
  const bool railsExist = std::all_of(move_.devices.begin(), move_.devices.end(),
                                      [&](const auto& m) { return findRail(d, m.second.railId) != nullptr; });
  if (!move_.devices.empty() && railsExist) {
    // The set gives a constant-time test per device while scanning the rails.
    std::unordered_set<std::string> ids;
    for (const auto& [id, target] : move_.devices) ids.insert(id);
    // Lifted devices are held here by id between removal and placement.
    std::unordered_map<std::string, Device> taken;
    for (auto& rail : next.panel.rails) {
      std::vector<Device> staying;
      staying.reserve(rail.devices.size());
      for (auto& dev : rail.devices) {
        // Devices that stay keep their previous relative order on their rail.
        if (ids.count(dev.id) != 0) taken.emplace(dev.id, std::move(dev));
        else staying.push_back(std::move(dev));
      }
      rail.devices = std::move(staying);
    }
    for (const auto& [id, target] : move_.devices) {
      auto it = taken.find(id);
      Rail* rail = findRailIn(next, target.railId);
      if (it == taken.end() || !rail) continue;
      // Only the position changes; the rail is whichever the target names. The device is erased
      // from taken once placed.
      it->second.position = target.position;
      rail->devices.push_back(std::move(it->second));
      taken.erase(it);
    }
    // Placed devices were appended at the end of their rails, so every rail is re-sorted with
    // sortRailDevices.
    for (auto& rail : next.panel.rails) sortRailDevices(rail);
  }
  for (const auto& [id, point] : move_.buses) {
    // The same kind test as in validate, so a busbar of another kind is left alone even if apply
    // runs unchecked.
    if (Busbar* b = findById(next.panel.busbars, id); b && b->kind == "bus") b->position = point;
  }
  for (const auto& [id, point] : move_.lines) {
    if (Line* l = findById(next.lines, id)) l->position = point;
  }
  for (const auto& [id, point] : move_.sources) {
    if (Source* s = findById(next.sources, id)) s->position = point;
  }
  if (!move_.panels.empty()) {
    // Boards are edited through the list writeOutPanels returns for the copy, which is given the
    // main board's name.
    auto& boards = writeOutPanels(next, mainPanelName_);
    for (const auto& [id, point] : move_.panels) {
      if (Panel* p = findById(boards, id)) {
        // Board coordinates are clamped at zero on each axis; for example, (-15, 40) is stored as
        // (0, 40). Buses, lines and sources take their points unchanged.
        Point at = point;
        at.x = std::max(0.0, at.x);
        at.y = std::max(0.0, at.y);
        p->position = at;
      }
    }
  }
  return next;
}

// ---- position resets ----

ResetPanelPosition::ResetPanelPosition(const CommandTexts& texts, std::string panelId)
    : Command(texts.t("commands.group.resetPanel")), texts_(texts), panelId_(std::move(panelId)) {}

// An unknown board and a board with no stored position get the same refusal, so a reset is only
// offered when there is a position to clear.
CommandResult ResetPanelPosition::validate(const Document& d) const {
  const Panel* p = findById(d.panels, panelId_);
  if (!p || !p->position) return refuse(texts_.t("commands.group.panelInPlace"));
  return CommandResult::success();
}

// Clearing the optional position is the whole edit; everything else about the board is kept.
Document ResetPanelPosition::apply(const Document& d) const {
  Document next = d;
  if (Panel* p = findById(next.panels, panelId_)) p->position.reset();
  return next;
}

ResetLinePosition::ResetLinePosition(const CommandTexts& texts, std::string lineId)
    : Command(texts.t("commands.group.resetLine")), texts_(texts), lineId_(std::move(lineId)) {}

// Same rule as the board reset: refused unless the line exists and has a stored position.
CommandResult ResetLinePosition::validate(const Document& d) const {
  const Line* l = findById(d.lines, lineId_);
  if (!l || !l->position) return refuse(texts_.t("commands.group.lineInPlace"));
  return CommandResult::success();
}

Document ResetLinePosition::apply(const Document& d) const {
  Document next = d;
  if (Line* l = findById(next.lines, lineId_)) l->position.reset();
  return next;
}

ResetSourcePosition::ResetSourcePosition(const CommandTexts& texts, std::string sourceId)
    : Command(texts.t("commands.group.resetSource")), texts_(texts), sourceId_(std::move(sourceId)) {}

// Same rule as the board reset: refused unless the source exists and has a stored position.
CommandResult ResetSourcePosition::validate(const Document& d) const {
  const Source* s = findById(d.sources, sourceId_);
  if (!s || !s->position) return refuse(texts_.t("commands.group.sourceInPlace"));
  return CommandResult::success();
}

Document ResetSourcePosition::apply(const Document& d) const {
  Document next = d;
  if (Source* s = findById(next.sources, sourceId_)) s->position.reset();
  return next;
}

}  // namespace tarvel::editing
