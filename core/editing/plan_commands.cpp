// Commands on the floor plan (see plan_commands.h).
#include "editing/plan_commands.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "document/document_ids.h"
#include "document/document_queries.h"
#include "editing/board_edits.h"
#include "editing/text_rules.h"
#include "plan/geometry.h"
#include "plan/plane.h"

namespace tarvel::editing {
namespace {

using plan::Polygon;

// floorsOf includes the implicit first storey, so "f1" exists even when no list is stored.
bool floorExists(const Document& d, const std::string& id) {
  for (const auto& f : floorsOf(d)) {
    if (f.id == id) return true;
  }
  return false;
}

// The storey list as stored: the implicit first storey written out under its localised name.
std::vector<Floor>& writeOutFloors(Document& d, const CommandTexts& texts) {
  // Creates the plan when absent. When there is no storey list, or an empty one, the implicit
  // storey is stored first as "f1" under its default name, so a new or renamed storey joins a list
  // that already holds it.
  if (!d.plan) d.plan.emplace();
  if (!d.plan->floors || d.plan->floors->empty()) {
    Floor first;
    first.id = "f1";
    first.name = texts.t("commands.floor.defaultName", {{"n", 1}}).text;
    d.plan->floors = std::vector<Floor>{first};
  }
  // The reference points into `d.plan` and holds only while that plan is not replaced or reset.
  return *d.plan->floors;
}

// Each part of the plan is left out when it holds nothing, and the plan when all three are.
void tidyPlan(Document& d) {
  if (!d.plan) return;
  // An empty list counts as absent. A set ceiling height alone keeps the plan.
  if (d.plan->boards && d.plan->boards->empty()) d.plan->boards.reset();
  if (d.plan->floors && d.plan->floors->empty()) d.plan->floors.reset();
  if (!d.plan->boards && !d.plan->floors && !d.plan->ceilingCm) d.plan.reset();
}

// The record of a list with that id, or null.
template <class T>
const T* planRecord(const std::vector<T>& records, const std::string& id) {
  // Linear search that returns the first record with the id, or null.
  for (const auto& r : records) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

const Room* roomOf(const Document& d, const std::string& id) { return planRecord(d.rooms, id); }
const Fixture* pointOf(const Document& d, const std::string& id) { return planRecord(d.fixtures, id); }
const Line* circuitOf(const Document& d, const std::string& id) { return planRecord(d.lines, id); }

// Rooms and points share the element id space, widened by the room ids.
IdSet planElementIds(const Document& d) {
  // Rooms and points share one id space, so a new room id never equals a point or element id.
  IdSet used = elementIdSet(d);
  for (const auto& r : d.rooms) used.insert(r.id);
  return used;
}

IdSet openingIds(const Document& d) {
  IdSet used;
  // Collects ids across the openings of every room, so a new opening id is unique in the whole
  // project. Openings without an id are skipped.
  for (const auto& r : d.rooms) {
    for (const auto& o : r.openings.value_or(std::vector<Opening>{})) {
      if (o.id) used.insert(*o.id);
    }
  }
  return used;
}

std::string pointPrefix(const std::string& kind) {
  // Every kind other than light and switch gets the outlet prefix.
  if (kind == "light") return "lt";
  if (kind == "switch") return "sw";
  return "out";
}

// A mounting height lies between 5 cm above the floor and 5 cm below the ceiling.
std::optional<CommandResult> heightProblem(const Document& d, const CommandTexts& texts, std::optional<double> height) {
  // With a 270 cm ceiling the limit is 265: a height of 4 is refused and 265 is accepted. No
  // height passes, and NaN fails both comparisons.
  const double max = ceilingOf(d) - 5;
  if (height && !(*height >= 5 && *height <= max)) return refuse(texts.t("commands.point.height", {{"max", max}}));
  return std::nullopt;
}

// A point hangs on a circuit that exists and feeds sockets and lights, not another board.
std::optional<CommandResult> circuitProblem(const Document& d, const CommandTexts& texts, const std::string& lineId) {
  const Line* line = circuitOf(d, lineId);
  // A circuit with `feeds` set supplies another board, so points cannot hang on it.
  if (!line) return refuse(texts.t("commands.notFound.line"));
  if (line->feeds) return refuse(texts.t("commands.point.feederLine"));
  return std::nullopt;
}

Polygon movedPolygon(const Polygon& polygon, Point delta) {
  Polygon out;
  out.reserve(polygon.size());
  // Each corner is shifted by the same delta and rebuilt through planPoint.
  for (const auto& c : polygon) out.push_back(plan::planPoint(c.x + delta.x, c.y + delta.y));
  return out;
}

// Removes a room with the points in it and the boards hanging inside it (the plan is tidied by the
// caller).
void removeRoomInPlace(Document& d, const std::string& roomId) {
  // The polygon and storey are copied before the room is erased, because erasing invalidates
  // `room`. Points are collected by room id first and removed only after the room is gone.
  const Room* room = roomOf(d, roomId);
  if (!room) return;
  const Polygon polygon = plan::roomPolygon(*room);
  const std::string floor = floorOf(d, *room);
  std::vector<std::string> points;
  for (const auto& f : d.fixtures) {
    if (f.roomId == roomId) points.push_back(f.id);
  }
  if (d.plan && d.plan->boards) {
    // Plan boards on the same storey whose position lies inside the room's polygon leave the plan.
    std::erase_if(*d.plan->boards, [&](const auto& entry) {
      const PlanBoard& b = entry.second;
      return floorOf(d, b.floor) == floor && plan::pointInPolygon(plan::planPoint(b.x, b.y), polygon);
    });
  }
  std::erase_if(d.rooms, [&](const Room& r) { return r.id == roomId; });
  removeFixturesInPlace(d, points);
}

// Every placed point of a storey gets the room it lies in (or none).
void assignRooms(Document& d, const std::string& floor) {
  for (auto& f : d.fixtures) {
    // Unplaced points and points on other storeys keep their room id.
    if (!f.position || floorOf(d, f) != floor) continue;
    f.roomId = plan::roomAt(d, *f.position, floor);
  }
}

// Where an opening is: its room's index and its own index in the room's openings.
std::optional<std::pair<std::size_t, std::size_t>> findOpening(const Document& d, const std::string& openingId) {
  // Scans rooms, then openings, in order. The returned indices hold only until rooms or openings
  // change.
  for (std::size_t r = 0; r < d.rooms.size(); ++r) {
    const auto& openings = d.rooms[r].openings;
    if (!openings) continue;
    for (std::size_t i = 0; i < openings->size(); ++i) {
      if ((*openings)[i].id == openingId) return std::make_pair(r, i);
    }
  }
  return std::nullopt;
}

}  // namespace

// ---- storeys ----

AddFloor::AddFloor(const CommandTexts& texts, std::optional<std::string> name)
    : Command(texts.t("commands.floor.add")), texts_(texts), name_(std::move(name)) {}

CommandResult AddFloor::validate(const Document&) const {
  // Omitting the name is allowed, but a name of blanks is refused.
  if (name_ && trimText(*name_).empty()) return refuse(texts_.t("commands.emptyName"));
  return CommandResult::success();
}

// floorsOf counts the implicit storey, just as apply's written-out list does, so the prediction
// matches.
std::optional<std::string> AddFloor::idFor(const Document& d) const { return nextId("f", idsOf(floorsOf(d))); }

Document AddFloor::apply(const Document& d) const {
  Document next = d;
  auto& floors = writeOutFloors(next, texts_);
  Floor floor;
  floor.id = nextId("f", idsOf(floors));
  const std::string given = name_ ? trimText(*name_) : std::string();
  // Without a name, the number is one past the current count. From the implicit storey alone the
  // list becomes [f1] and the new storey gets n = 2.
  floor.name = given.empty() ? texts_.t("commands.floor.defaultName", {{"n", floors.size() + 1}}).text : given;
  floors.push_back(std::move(floor));
  return next;
}

RenameFloor::RenameFloor(const CommandTexts& texts, std::string floorId, std::string name)
    : Command(texts.t("commands.floor.rename")), texts_(texts), floorId_(std::move(floorId)), name_(std::move(name)) {}

CommandResult RenameFloor::validate(const Document& d) const {
  // apply repeats these checks and returns the document unchanged if they fail.
  if (!floorExists(d, floorId_)) return refuse(texts_.t("commands.notFound.floor"));
  if (trimText(name_).empty()) return refuse(texts_.t("commands.emptyName"));
  return CommandResult::success();
}

Document RenameFloor::apply(const Document& d) const {
  Document next = d;
  if (!floorExists(d, floorId_) || trimText(name_).empty()) return next;
  // The list is written out so that a rename of the implicit storey is stored.
  for (auto& f : writeOutFloors(next, texts_)) {
    if (f.id == floorId_) f.name = trimText(name_);
  }
  return next;
}

RemoveFloor::RemoveFloor(const CommandTexts& texts, std::string floorId)
    : Command(texts.t("commands.floor.remove")), texts_(texts), floorId_(std::move(floorId)) {}

CommandResult RemoveFloor::validate(const Document& d) const {
  if (!floorExists(d, floorId_)) return refuse(texts_.t("commands.notFound.floor"));
  // The last storey stays, so deleting needs at least two.
  if (floorsOf(d).size() < 2) return refuse(texts_.t("commands.floor.lastStays"));
  return CommandResult::success();
}

Document RemoveFloor::apply(const Document& d) const {
  Document next = d;
  // Validation is repeated, so a refused change leaves the document unchanged.
  if (!validate(d).ok) return next;
  std::vector<std::string> roomIds;
  // Room ids are collected from `d` first, since removeRoomInPlace erases from `next.rooms`.
  for (const auto& r : d.rooms) {
    if (floorOf(d, r) == floorId_) roomIds.push_back(r.id);
  }
  for (const auto& id : roomIds) removeRoomInPlace(next, id);
  // Storeys are still those of `d` here: floorOf must see the storey being deleted.
  std::vector<std::string> placed;
  for (auto& f : next.fixtures) {
    // Placed points on the storey are deleted. Unplaced ones only lose their explicit storey and
    // are kept.
    if (floorOf(next, f) != floorId_) continue;
    if (f.position) placed.push_back(f.id);
    else if (f.floor) f.floor.reset();
  }
  removeFixturesInPlace(next, placed);
  // Board placements on that storey leave the plan.
  if (next.plan && next.plan->boards) {
    std::erase_if(*next.plan->boards, [&](const auto& entry) { return floorOf(next, entry.second.floor) == floorId_; });
  }
  // The storey itself goes last, then empty parts of the plan are dropped.
  std::erase_if(*next.plan->floors, [&](const Floor& f) { return f.id == floorId_; });
  tidyPlan(next);
  return next;
}

// ---- rooms ----

AddRoom::AddRoom(const CommandTexts& texts, Point a, Point b, std::optional<std::string> name,
                 std::optional<std::string> floorId)
    : Command(texts.t("commands.room.add")),
      texts_(texts),
      a_(std::move(a)),
      b_(std::move(b)),
      name_(std::move(name)),
      floorId_(std::move(floorId)) {}

CommandResult AddRoom::validate(const Document& d) const {
  // Each side must span at least 50, so corners (0,0) and (40,300) are refused. The overlap check
  // excludes no room, hence the empty id.
  if (std::fabs(a_.x - b_.x) < 50 || std::fabs(a_.y - b_.y) < 50) return refuse(texts_.t("commands.room.tooSmall"));
  if (floorId_ && !floorExists(d, *floorId_)) return refuse(texts_.t("commands.notFound.floor"));
  const std::string floor = floorOf(d, floorId_);
  // Overlap is tested only against rooms of the target storey.
  if (plan::roomOverlaps(d, plan::rectanglePolygon(a_, b_), "", floor)) return refuse(texts_.t("commands.room.overlap"));
  return CommandResult::success();
}

std::optional<std::string> AddRoom::idFor(const Document& d) const { return nextId("room", planElementIds(d)); }

Document AddRoom::apply(const Document& d) const {
  Document next = d;
  Room room;
  room.id = nextId("room", planElementIds(d));
  const std::string given = name_ ? trimText(*name_) : std::string();
  if (!given.empty()) {
    room.name = given;
  } else {
    // The default name counts up from the room count plus one until no room uses it. With two
    // rooms where the n = 3 name is taken, the room gets the n = 4 name.
    for (std::size_t n = d.rooms.size() + 1;; ++n) {
      std::string candidate = texts_.t("commands.room.defaultName", {{"n", n}}).text;
      const bool taken = std::any_of(d.rooms.begin(), d.rooms.end(), [&](const Room& r) { return r.name == candidate; });
      if (!taken) {
        room.name = std::move(candidate);
        break;
      }
    }
  }
  room.polygon = plan::rectanglePolygon(a_, b_);
  room.floor = floorId_;
  const std::string floor = floorOf(d, floorId_);
  // Placed points on the same storey that are not in a room yet join the new room when inside it.
  // Points already in a room keep that room.
  for (auto& f : next.fixtures) {
    if (f.position && !f.roomId && floorOf(next, f) == floor && plan::pointInPolygon(*f.position, *room.polygon)) {
      f.roomId = room.id;
    }
  }
  next.rooms.push_back(std::move(room));
  return next;
}

namespace {

std::string roomLabelKey(const RoomPatch& patch) {
  // The label follows the first field present, so a patch with a name and a move is labelled a
  // rename.
  if (patch.name) return "commands.room.rename";
  if (patch.kind) return "commands.room.kind";
  return "commands.room.move";
}

}  // namespace

UpdateRoom::UpdateRoom(const CommandTexts& texts, std::string roomId, RoomPatch patch)
    : Command(texts.t(roomLabelKey(patch), {{"id", roomId}})),
      texts_(texts),
      roomId_(std::move(roomId)),
      patch_(std::move(patch)) {}

CommandResult UpdateRoom::validate(const Document& d) const {
  const Room* room = roomOf(d, roomId_);
  if (!room) return refuse(texts_.t("commands.notFound.room"));
  // Checks run in order: the room exists, the name is not blank, the move is not zero, the new
  // polygon is valid, and the result does not overlap.
  if (patch_.name && trimText(*patch_.name).empty()) return refuse(texts_.t("commands.emptyName"));
  if (patch_.move && patch_.move->x == 0 && patch_.move->y == 0) return refuse(texts_.t("commands.nothingChanged"));
  if (patch_.polygon) {
    if (const auto problem = plan::checkRoomPolygon(*patch_.polygon)) return refuse(texts_.t(*problem));
  }
  if (patch_.polygon || patch_.move) {
    // The overlap test uses the shape apply will produce: the new polygon, or the current one,
    // shifted by the move when there is one.
    Polygon shape = patch_.polygon ? *patch_.polygon : plan::roomPolygon(*room);
    if (patch_.move) shape = movedPolygon(shape, *patch_.move);
    if (plan::roomOverlaps(d, shape, roomId_, floorOf(d, *room))) return refuse(texts_.t("commands.room.overlap"));
  }
  return CommandResult::success();
}

Document UpdateRoom::apply(const Document& d) const {
  Document next = d;
  // Validation is repeated, so `room` below is always found.
  if (!validate(d).ok) return next;
  Room* room = nullptr;
  for (auto& r : next.rooms) {
    if (r.id == roomId_) room = &r;
  }
  if (patch_.name) room->name = trimText(*patch_.name);
  if (patch_.kind) {
    // "other" clears the kind instead of storing it.
    if (*patch_.kind == "other") room->kind.reset();
    else room->kind = *patch_.kind;
  }
  // The storey is read before the geometry changes, for the reassignment below.
  const std::string floor = floorOf(next, *room);
  if (patch_.polygon) {
    const Polygon before = plan::roomPolygon(*room);
    const Polygon& after = *patch_.polygon;
    room->polygon = after;
    for (auto& f : next.fixtures) {
      if (!f.position || f.roomId != roomId_) continue;
      // Points that are not lights first try to keep their place relative to the walls through
      // reanchor.
      if (f.kind != "light") {
        if (const auto p = plan::reanchor(*f.position, before, after, 2)) {
          f.position = *p;
          continue;
        }
      }
      // A point that was not carried over and lies outside the new shape, or on its edge, is put
      // on the nearest wall. The last argument is 30 for lights and 2 for other points.
      if (!plan::strictlyInside(*f.position, after)) {
        const auto wall = plan::nearestWall(*f.position, after);
        f.position = plan::pointOnWall(after, wall->index, wall->along, f.kind == "light" ? 30 : 2);
      }
    }
    if (room->openings) {
      for (auto& o : *room->openings) {
        if (!o.at) continue;
        // Openings are reanchored to the new shape, or snapped to its nearest wall when that
        // fails.
        if (const auto p = plan::reanchor(*o.at, before, after, 0)) o.at = *p;
        else o.at = plan::snapToWall(*o.at, after, 0);
      }
    }
    // After a reshape, every placed point on the storey gets the room it now lies in, which may be
    // another room or none.
    assignRooms(next, floor);
  }
  if (patch_.move) {
    // A move shifts the polygon as it stands after any reshape, together with the room's points
    // and openings, by the same delta.
    const Point delta = *patch_.move;
    room->polygon = movedPolygon(plan::roomPolygon(*room), delta);
    for (auto& f : next.fixtures) {
      if (f.position && f.roomId == roomId_) f.position = plan::planPoint(f.position->x + delta.x, f.position->y + delta.y);
    }
    if (room->openings) {
      for (auto& o : *room->openings) {
        if (o.at) o.at = plan::planPoint(o.at->x + delta.x, o.at->y + delta.y);
      }
    }
  }
  return next;
}

RemoveRoom::RemoveRoom(const CommandTexts& texts, std::string roomId)
    : Command(texts.t("commands.room.remove", {{"id", roomId}})), texts_(texts), roomId_(std::move(roomId)) {}

CommandResult RemoveRoom::validate(const Document& d) const {
  if (!roomOf(d, roomId_)) return refuse(texts_.t("commands.notFound.room"));
  return CommandResult::success();
}

Document RemoveRoom::apply(const Document& d) const {
  Document next = d;
  // Boards and points inside the room go with it, and then the plan is tidied.
  removeRoomInPlace(next, roomId_);
  tidyPlan(next);
  return next;
}

// ---- points ----

namespace {

// Any kind other than light or switch is labelled as an outlet.
const char* addPointLabel(const std::string& kind) {
  if (kind == "light") return "commands.point.addLight";
  if (kind == "switch") return "commands.point.addSwitch";
  return "commands.point.addOutlet";
}

}  // namespace

AddPoint::AddPoint(const CommandTexts& texts, std::string lineId, std::string kind, Point position,
                   std::optional<std::string> floorId, std::optional<double> heightCm)
    : Command(texts.t(addPointLabel(kind))),
      texts_(texts),
      lineId_(std::move(lineId)),
      kind_(std::move(kind)),
      position_(std::move(position)),
      floorId_(std::move(floorId)),
      heightCm_(heightCm) {}

CommandResult AddPoint::validate(const Document& d) const {
  // Checks run in order: the circuit, the storey, then the height.
  if (const auto problem = circuitProblem(d, texts_, lineId_)) return *problem;
  if (floorId_ && !floorExists(d, *floorId_)) return refuse(texts_.t("commands.notFound.floor"));
  if (const auto problem = heightProblem(d, texts_, heightCm_)) return *problem;
  return CommandResult::success();
}

std::optional<std::string> AddPoint::idFor(const Document& d) const {
  // The prefix depends on the kind, within the shared id space of plan elements.
  return nextId(pointPrefix(kind_), planElementIds(d));
}

Document AddPoint::apply(const Document& d) const {
  Document next = d;
  Fixture f;
  f.id = nextId(pointPrefix(kind_), planElementIds(d));
  f.kind = kind_;
  f.lineId = lineId_;
  // A new outlet is rated 16 A by default.
  if (kind_ == "outlet") f.ratedA = 16;
  f.position = plan::planPoint(position_.x, position_.y);
  // The room is looked up at the given position on the target storey.
  f.roomId = plan::roomAt(d, position_, floorOf(d, floorId_));
  f.floor = floorId_;
  f.heightCm = heightCm_;
  next.fixtures.push_back(std::move(f));
  return next;
}

UpdatePoint::UpdatePoint(const CommandTexts& texts, std::string pointId, PointPatch patch)
    : Command(texts.t(patch.position ? "commands.point.move" : "commands.point.change", {{"id", pointId}})),
      texts_(texts),
      pointId_(std::move(pointId)),
      patch_(std::move(patch)) {}

CommandResult UpdatePoint::validate(const Document& d) const {
  const Fixture* point = pointOf(d, pointId_);
  if (!point) return refuse(texts_.t("commands.notFound.point"));
  if (patch_.lineId) {
    if (const auto problem = circuitProblem(d, texts_, *patch_.lineId)) return *problem;
  }
  // Giving a point its current position is refused as no change. A point without a position may be
  // placed.
  if (patch_.position && point->position && plan::samePlace(*patch_.position, *point->position)) {
    return refuse(texts_.t("commands.nothingChanged"));
  }
  if (const auto problem = heightProblem(d, texts_, patch_.heightCm)) return *problem;
  // Checks on controls use the kind after the patch.
  const std::string kind = patch_.kind.value_or(point->kind);
  if (patch_.controls) {
    if (kind != "switch") return refuse(texts_.t("commands.point.onlySwitch"));
    for (const auto& id : *patch_.controls) {
      const Fixture* target = pointOf(d, id);
      if (!target || target->kind != "light") return refuse(texts_.t("commands.point.onlyLights"));
    }
  }
  if (patch_.floor && !floorExists(d, *patch_.floor)) return refuse(texts_.t("commands.notFound.floor"));
  // A point with an appliance attached cannot become a switch.
  if (kind == "switch" && point->kind != "switch") {
    for (const auto& a : d.appliances) {
      if (a.fixtureId == pointId_) return refuse(texts_.t("commands.appliance.notIntoSwitch"));
    }
  }
  return CommandResult::success();
}

Document UpdatePoint::apply(const Document& d) const {
  Document next = d;
  // Validation is repeated, so the search below always finds the point.
  if (!validate(d).ok) return next;
  auto it = std::find_if(next.fixtures.begin(), next.fixtures.end(), [&](const Fixture& f) { return f.id == pointId_; });
  Fixture& f = *it;
  if (patch_.lineId) f.lineId = *patch_.lineId;
  // When a point becomes a light, the appliances on it are set to "on".
  if (patch_.kind == "light" && f.kind != "light") {
    for (auto& a : next.appliances) {
      if (a.fixtureId == pointId_) a.state = "on";
    }
  }
  if (patch_.kind) f.kind = *patch_.kind;
  if (patch_.controls) f.controls = patch_.controls;
  // `heightGiven` separates clearing the height (given with no value) from leaving it unchanged.
  if (patch_.heightGiven) f.heightCm = patch_.heightCm;
  if (patch_.state) {
    // Only "off" is stored; any other state clears it.
    if (*patch_.state == "off") f.state = "off";
    else f.state.reset();
  }
  if (patch_.phasesGiven) f.phases = patch_.phases;
  if (patch_.ratedA) f.ratedA = patch_.ratedA;
  // Fields that belong to another kind are cleared: phases for non-outlets, and controls and state
  // for non-switches.
  if (f.kind != "outlet") f.phases.reset();
  if (f.kind != "switch") {
    f.controls.reset();
    f.state.reset();
  }
  const bool light = f.kind == "light";
  // A point that is no longer a light is taken out of every switch's controls.
  if (!light) {
    for (auto& other : next.fixtures) {
      if (other.controls) std::erase(*other.controls, pointId_);
    }
  }
  Fixture& point = f;
  if (patch_.floor) point.floor = patch_.floor;
  if (patch_.position) point.position = plan::planPoint(patch_.position->x, patch_.position->y);
  // A point moved, or taken to another storey, lies in the room under it there: a room id of the
  // storey it left would tie it to a room it is not in (and delete it with that room).
  if (point.position && (patch_.position || patch_.floor)) {
    point.roomId = plan::roomAt(next, *point.position, floorOf(next, point));
  }
  return next;
}

RemovePoint::RemovePoint(const CommandTexts& texts, std::string pointId)
    : Command(texts.t("commands.point.remove", {{"id", pointId}})), texts_(texts), pointId_(std::move(pointId)) {}

CommandResult RemovePoint::validate(const Document& d) const {
  if (!pointOf(d, pointId_)) return refuse(texts_.t("commands.notFound.point"));
  return CommandResult::success();
}

Document RemovePoint::apply(const Document& d) const {
  Document next = d;
  // The removal itself is done by removeFixturesInPlace.
  removeFixturesInPlace(next, {pointId_});
  return next;
}

// ---- doors and windows ----

namespace {

// The width must lie between 40 and 400, limits included.
bool openingWidthAllowed(double width) { return width >= 40 && width <= 400; }

}  // namespace

// Without a width, a window gets 120 and any other kind 80.
AddOpening::AddOpening(const CommandTexts& texts, std::string roomId, std::string kind, Point at,
                       std::optional<double> widthCm)
    : Command(texts.t(kind == "window" ? "commands.point.addWindow" : "commands.point.addDoor")),
      texts_(texts),
      roomId_(std::move(roomId)),
      kind_(std::move(kind)),
      at_(std::move(at)),
      widthCm_(widthCm.value_or(kind_ == "window" ? 120 : 80)) {}

CommandResult AddOpening::validate(const Document& d) const {
  // The room must exist and the width must lie in range; the position is not checked.
  if (!roomOf(d, roomId_)) return refuse(texts_.t("commands.notFound.room"));
  if (!openingWidthAllowed(widthCm_)) return refuse(texts_.t("commands.point.openingWidth"));
  return CommandResult::success();
}

std::optional<std::string> AddOpening::idFor(const Document& d) const {
  // Windows and doors use their own prefixes, over the openings of all rooms.
  return nextId(kind_ == "window" ? "win" : "door", openingIds(d));
}

Document AddOpening::apply(const Document& d) const {
  Document next = d;
  for (auto& r : next.rooms) {
    if (r.id != roomId_) continue;
    Opening o;
    // The id comes from `d`, as idFor does, so it matches the prediction. The room's openings list
    // is created on first use.
    o.id = idFor(d);
    o.kind = kind_;
    o.at = plan::planPoint(at_.x, at_.y);
    o.widthCm = widthCm_;
    if (!r.openings) r.openings.emplace();
    r.openings->push_back(std::move(o));
    break;
  }
  return next;
}

UpdateOpening::UpdateOpening(const CommandTexts& texts, std::string openingId, std::optional<OpeningPatch> patch)
    : Command(texts.t(patch ? "commands.point.changeOpening" : "commands.point.removeOpening")),
      texts_(texts),
      openingId_(std::move(openingId)),
      patch_(std::move(patch)) {}

CommandResult UpdateOpening::validate(const Document& d) const {
  if (!findOpening(d, openingId_)) return refuse(texts_.t("commands.notFound.opening"));
  if (patch_ && patch_->widthCm && !openingWidthAllowed(*patch_->widthCm)) {
    return refuse(texts_.t("commands.point.openingWidth"));
  }
  return CommandResult::success();
}

Document UpdateOpening::apply(const Document& d) const {
  Document next = d;
  if (!validate(d).ok) return next;
  const auto [roomIndex, index] = *findOpening(d, openingId_);
  auto& openings = next.rooms[roomIndex].openings;
  // No patch means removal. A list left empty is reset rather than stored empty.
  if (!patch_) {
    openings->erase(openings->begin() + static_cast<std::ptrdiff_t>(index));
    if (openings->empty()) openings.reset();
    return next;
  }
  Opening& o = (*openings)[index];
  if (patch_->at) o.at = plan::planPoint(patch_->at->x, patch_->at->y);
  if (patch_->widthCm) o.widthCm = patch_->widthCm;
  return next;
}

// ---- boards on the plan ----

namespace {

// The plan's boards are pairs of a board id and its placement. The first matching pair wins.
const PlanBoard* boardEntry(const Document& d, const std::string& panelId) {
  if (!d.plan || !d.plan->boards) return nullptr;
  for (const auto& [id, b] : *d.plan->boards) {
    if (id == panelId) return &b;
  }
  return nullptr;
}

}  // namespace

PlaceBoardOnPlan::PlaceBoardOnPlan(const CommandTexts& texts, std::string panelId, std::optional<Point> position,
                                   std::optional<std::string> floorId)
    : Command(texts.t("commands.point.board")),
      texts_(texts),
      panelId_(std::move(panelId)),
      position_(std::move(position)),
      floorId_(std::move(floorId)) {}

CommandResult PlaceBoardOnPlan::validate(const Document& d) const {
  // A placement of a board that no longer exists may still be taken off the plan.
  const bool known = panelIds(d).count(panelId_) != 0 || (!position_ && boardEntry(d, panelId_));
  if (!known) return refuse(texts_.t("commands.notFound.panel"));
  if (floorId_ && !floorExists(d, *floorId_)) return refuse(texts_.t("commands.notFound.floor"));
  return CommandResult::success();
}

Document PlaceBoardOnPlan::apply(const Document& d) const {
  Document next = d;
  if (!validate(d).ok) return next;
  // Without a storey, a board already on the plan keeps its previous one.
  std::optional<std::string> floor = floorId_;
  if (const PlanBoard* before = boardEntry(d, panelId_); before && !floor) floor = before->floor;
  if (!next.plan) next.plan.emplace();
  if (!next.plan->boards) next.plan->boards.emplace();
  auto& boards = *next.plan->boards;
  auto it = std::find_if(boards.begin(), boards.end(), [&](const auto& e) { return e.first == panelId_; });
  // No position takes the board off the plan. Otherwise its entry is replaced, or appended when
  // new.
  if (!position_) {
    if (it != boards.end()) boards.erase(it);
  } else {
    PlanBoard b{position_->x, position_->y, floor};
    if (it != boards.end()) it->second = b;
    else boards.emplace_back(panelId_, b);
  }
  // Taking off the last board may leave the plan empty, so it is tidied.
  tidyPlan(next);
  return next;
}

// ---- lengths from the plan ----

SetLineLengths::SetLineLengths(const CommandTexts& texts, Keyed<double> lengths)
    : Command(texts.t("commands.point.lineLengths")), texts_(texts), lengths_(std::move(lengths)) {}

CommandResult SetLineLengths::validate(const Document& d) const {
  // An empty map is refused. Every circuit must exist and every length must lie between 1 and 500;
  // NaN fails.
  if (lengths_.empty()) return refuse(texts_.t("commands.nothingChanged"));
  for (const auto& [lineId, m] : lengths_) {
    if (!circuitOf(d, lineId)) return refuse(texts_.t("commands.notFound.line"));
    if (!(m >= 1 && m <= 500)) return refuse(texts_.t("commands.point.lengthRange"));
  }
  return CommandResult::success();
}

Document SetLineLengths::apply(const Document& d) const {
  Document next = d;
  for (const auto& [lineId, m] : lengths_) {
    // apply skips out-of-range lengths instead of refusing, so the valid ones are still set.
    if (!(m >= 1 && m <= 500)) continue;
    for (auto& l : next.lines) {
      if (l.id == lineId) l.cable.lengthM = m;
    }
  }
  return next;
}

}  // namespace tarvel::editing
