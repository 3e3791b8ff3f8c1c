// The plan editor's placement rules (see placement.h).
#include "plan/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalog/catalog_search.h"
#include "document/document_queries.h"
#include "i18n/number_format.h"
#include "plan/plan_queries.h"
#include "plan/plane.h"

namespace tarvel::plan {
namespace {

// Pixel reaches are turned into centimetres through PlacementScale with the gesture's zoom.
// kOpeningSearchCm is already in centimetres.
constexpr double kCornerSnapPx = 12;
constexpr double kWallReachPx = 26;
constexpr double kLinkReachPx = 18;
constexpr double kOpeningSearchCm = 40;

std::string placementText(const i18n::Messages* messages, std::string_view key, const Json& params = Json::object()) {
  // Without catalogues the key itself is the text.
  return messages ? messages->t(key, params) : std::string(key);
}

double placementNumber(const Json& args, const char* key, double fallback = 0) {
  const auto it = args.find(key);
  // A missing key, a non-number, NaN or infinity all give the fallback.
  if (it == args.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return std::isfinite(v) ? v : fallback;
}

std::optional<std::string> placementText(const Json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Point placementPoint(const Json& args, const char* xKey = "x", const char* yKey = "y") {
  // Missing coordinates read as 0.
  return planPoint(placementNumber(args, xKey), placementNumber(args, yKey));
}

Json placementXY(Point p) { return {{"x", p.x}, {"y", p.y}}; }

Json placementPolygon(const Polygon& polygon) {
  Json out = Json::array();
  for (const auto& c : polygon) out.push_back(placementXY(c));
  return out;
}

const Line* placementLine(const Document& d, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& l : d.lines) {
    if (l.id == *id) return &l;
  }
  return nullptr;
}

// A circuit a point may join: it exists and feeds no sub-panel.
bool takesPoints(const Document& d, const std::optional<std::string>& id) {
  const Line* l = placementLine(d, id);
  return l && !l->feeds;
}

// Switches are grouped with lights, so they share lighting circuits.
bool lightGroup(std::string_view kind) { return kind == "light" || kind == "switch"; }

std::string trimmedLower(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\n\r");
  // A name made only of whitespace gives an empty string, which never matches a room name.
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(" \t\n\r");
  return lowerCaseText(s.substr(first, last - first + 1));
}

std::vector<OpeningSpan> spansOnFloor(const Document& d, std::string_view floorId) {
  std::vector<OpeningSpan> spans;
  for (const Room* room : roomsOnFloor(d, floorId)) {
    for (const auto& o : room->openings.value_or(std::vector<Opening>{})) {
      if (!o.at) continue;
      // Without a stored width, a window counts as 120 cm and anything else as 80 cm. Openings
      // without a position draw no span.
      const double width = o.widthCm.value_or(o.kind == std::string("window") ? 120 : 80);
      if (const auto span = openingSpan(*o.at, width, roomPolygon(*room))) spans.push_back(*span);
    }
  }
  return spans;
}

// The polygons a snapped corner may align with: the storey's other rooms and the guide storey's.
std::vector<Polygon> cornerPolygons(const Document& d, std::string_view floorId, std::string_view exceptRoomId) {
  std::vector<Polygon> out;
  for (const Room* r : roomsOnFloor(d, floorId)) {
    if (r->id != exceptRoomId) out.push_back(roomPolygon(*r));
  }
  const auto floors = floorsOf(d);
  for (std::size_t i = 0; i < floors.size(); ++i) {
    // The guide storey is the one before this one in floorsOf order, or the second when this is
    // the first. There is none with a single storey or an unknown id.
    if (floors[i].id != floorId || floors.size() < 2) continue;
    for (const Room* r : roomsOnFloor(d, floors[i == 0 ? 1 : i - 1].id)) out.push_back(roomPolygon(*r));
  }
  return out;
}

const Room* roomById(const Document& d, std::string_view id) {
  for (const auto& r : d.rooms) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

const Fixture* pointById(const Document& d, std::string_view id) {
  for (const auto& f : d.fixtures) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

std::string sizeText(const Polygon& polygon, const i18n::Messages* messages) {
  const auto size = rectangleSize(polygon);
  if (!size) return "";
  // Decimals follow the catalogue's locale, or "en" without catalogues.
  const std::string locale = messages ? std::string(messages->locale()) : "en";
  return placementText(messages, "floor.units.size",
                       {{"w", i18n::formatDecimal(locale, size->widthM, 2, 2)}, {"h", i18n::formatDecimal(locale, size->heightM, 2, 2)}});
}

// A refusal key of the editor's commands as the notice shows it: the text followed by ".".
std::string blockedNotice(const i18n::Messages* messages, std::string_view commandKey) {
  // Refusal keys from checkRoomPolygon are relative to "editor.", so the prefix is added here.
  return placementText(messages, std::string("editor.") + std::string(commandKey)) + ".";
}

// "the light in “Kitchen” (lt2)" or "the light lt2".
std::string lightWords(const Document& d, const Fixture& light, const i18n::Messages* messages) {
  const std::string what = placementText(messages, "floor.point.light");
  const Room* room = light.roomId ? roomById(d, *light.roomId) : nullptr;
  // A room with a non-empty name gives the inRoom wording; otherwise the bare form with only the
  // id is used.
  if (room && room->name && !room->name->empty()) {
    return placementText(messages, "floor.point.inRoom", {{"what", what}, {"room", *room->name}, {"id", light.id}});
  }
  return placementText(messages, "floor.point.bare", {{"what", what}, {"id", light.id}});
}

Json newRoomAnswer(const Document& d, const Json& args, const i18n::Messages* messages) {
  const std::string floor = floorOf(d, placementText(args, "floorId"));
  // Zoom is kept at 0.01 or more, so a zero or negative zoom never reaches the scale.
  const PlacementScale scale{std::max(placementNumber(args, "zoom", 1), 0.01)};
  const auto first = args.find("a");
  // The first corner is taken as given; only the moving corner b is snapped here, to the grid and
  // then to other rooms' corners.
  const Point a = placementPoint(first != args.end() && first->is_object() ? *first : Json::object());
  const Point b = snapToCorners(snapToGrid(placementPoint(args)), cornerPolygons(d, floor, ""), scale.px(kCornerSnapPx));
  const Polygon polygon = rectanglePolygon(a, b);
  const bool blocked = roomOverlaps(d, polygon, "", floor);
  // The polygon and size are returned even when blocked, so the preview can still show them.
  Json out = {{"b", placementXY(b)}, {"polygon", placementPolygon(polygon)}, {"blocked", blocked}, {"size", sizeText(polygon, messages)}};
  if (blocked) {
    out["notice"] = blockedNotice(messages, "commands.room.overlap");
    out["command"] = nullptr;
  } else {
    out["command"] = {{"name", "AddRoom"}, {"args", {{"a", placementXY(a)}, {"b", placementXY(b)}, {"floorId", floor}}}};
  }
  return out;
}

Json roomMoveAnswer(const Document& d, const Json& args, const i18n::Messages* messages) {
  const std::string roomId = placementText(args, "roomId").value_or("");
  const Room* room = roomById(d, roomId);
  if (!room || roomPolygon(*room).size() < 3) return nullptr;
  const std::string floor = floorOf(d, *room);
  const PlacementScale scale{std::max(placementNumber(args, "zoom", 1), 0.01)};
  // The drag is snapped to the 10 cm grid first; alignMove may then shift it off the grid to line
  // up with another room.
  const Point raw = snapToGrid(planPoint(placementNumber(args, "dx"), placementNumber(args, "dy")));
  const Point delta = alignMove(roomPolygon(*room), raw, cornerPolygons(d, floor, roomId), scale.px(kCornerSnapPx));
  Polygon moved = roomPolygon(*room);
  for (auto& c : moved) c = c + delta;
  const bool blocked = roomOverlaps(d, moved, roomId, floor);
  const bool still = delta.x == 0 && delta.y == 0;
  Json out = {{"delta", placementXY(delta)}, {"blocked", blocked}};
  out["notice"] = blocked ? Json(blockedNotice(messages, "commands.room.overlap")) : Json();
  // A delta of zero reports the delta but issues no command.
  out["command"] = blocked || still ? Json() : Json{{"name", "UpdateRoom"}, {"args", {{"roomId", roomId}, {"patch", {{"move", placementXY(delta)}}}}}};
  return out;
}

Json cornerAnswer(const Document& d, const Json& args, const i18n::Messages* messages) {
  const std::string roomId = placementText(args, "roomId").value_or("");
  const Room* room = roomById(d, roomId);
  const double index = placementNumber(args, "index", -1);
  // The index must fall within the corners; a fraction is truncated below, so 1.7 edits corner 1.
  if (!room || index < 0 || index >= static_cast<double>(roomPolygon(*room).size())) return nullptr;
  const std::string floor = floorOf(d, *room);
  const PlacementScale scale{std::max(placementNumber(args, "zoom", 1), 0.01)};
  Polygon polygon = roomPolygon(*room);
  const std::size_t i = static_cast<std::size_t>(index);
  const Point corner = snapToCorners(snapToGrid(placementPoint(args)), cornerPolygons(d, floor, roomId), scale.px(kCornerSnapPx));
  const bool moved = !samePlace(corner, polygon[i]);
  polygon[i] = corner;
  std::optional<std::string> reason = checkRoomPolygon(polygon);
  // Overlap is tested only when the shape passes, so a shape notice takes precedence over an
  // overlap notice.
  if (!reason && roomOverlaps(d, polygon, roomId, floor)) reason = "commands.room.overlap";
  Json out = {{"polygon", placementPolygon(polygon)}, {"blocked", reason.has_value()}};
  out["notice"] = reason ? Json(blockedNotice(messages, *reason)) : Json();
  // The moved polygon is returned even when refused, for the preview; a command is issued only for
  // a valid move of the corner.
  out["command"] = reason || !moved ? Json()
                                    : Json{{"name", "UpdateRoom"}, {"args", {{"roomId", roomId}, {"patch", {{"polygon", placementPolygon(polygon)}}}}}};
  return out;
}

// A double click on a room's outline adds a corner after the nearest edge's start; on a corner
// handle (`index`) it removes that corner while more than three remain.
Json cornerEditAnswer(const Document& d, const Json& args) {
  const std::string roomId = placementText(args, "roomId").value_or("");
  const Room* room = roomById(d, roomId);
  if (!room || roomPolygon(*room).size() < 3) return nullptr;
  Polygon polygon = roomPolygon(*room);
  const double index = placementNumber(args, "index", -1);
  if (index >= 0) {
    // A triangle keeps all its corners, and an out-of-range index does nothing.
    if (polygon.size() <= 3 || index >= static_cast<double>(polygon.size())) return nullptr;
    polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(index));
  } else {
    const Point s = snapToGrid(placementPoint(args));
    const auto wall = nearestWall(s, polygon);
    if (!wall) return nullptr;
    for (const auto& c : polygon) {
      // A click on an existing corner adds nothing, which prevents duplicate corners.
      if (samePlace(c, s)) return nullptr;
    }
    // The insertion goes after the edge's start corner; on the last edge that means the end of the
    // list, between the last corner and corner 0. Neither branch applies the shape or overlap
    // checks.
    polygon.insert(polygon.begin() + static_cast<std::ptrdiff_t>(wall->index) + 1, s);
  }
  return {{"name", "UpdateRoom"}, {"args", {{"roomId", roomId}, {"patch", {{"polygon", placementPolygon(polygon)}}}}}};
}

// The door or window tool's click: the room within 40 cm, its wall point near the pointer, moved
// off the storey's sockets and switches.
Json openingAddAnswer(const Document& d, const Json& args, const i18n::Messages* messages) {
  const std::string floor = floorOf(d, placementText(args, "floorId"));
  const PlacementScale scale{std::max(placementNumber(args, "zoom", 1), 0.01)};
  // Any kind other than "window" becomes a door.
  const std::string kind = placementText(args, "kind").value_or("door") == "window" ? "window" : "door";
  const Point s = snapToGrid(placementPoint(args));
  const auto rooms = roomsOnFloor(d, floor);
  const auto near = roomNear(s, rooms, kOpeningSearchCm);
  // Offset 0 puts the opening on the wall line itself, not inside the room.
  const auto wall = near ? snapToWall(s, roomPolygon(*rooms[*near]), 0) : std::nullopt;
  if (!wall || distance(*wall, s) > scale.px(kWallReachPx)) return {{"notice", placementText(messages, "floor.notes.clickWall")}};
  const Room& room = *rooms[*near];
  const double width = kind == "door" ? 80 : 120;
  std::vector<Point> points;
  for (const auto& f : d.fixtures) {
    // Every positioned fixture on the storey except lights can block an opening.
    if (f.position && f.kind != "light" && floorOf(d, f) == floor) points.push_back(*f.position);
  }
  const Point at = placeOpening(*wall, width, roomPolygon(room), points);
  return {{"command", {{"name", "AddOpening"}, {"args", {{"roomId", room.id}, {"kind", kind}, {"at", placementXY(at)}, {"widthCm", width}}}}}};
}

Json openingDragAnswer(const Document& d, const Json& args, const i18n::Messages* messages) {
  const std::string openingId = placementText(args, "openingId").value_or("");
  const Room* room = nullptr;
  const Opening* opening = nullptr;
  for (const auto& r : d.rooms) {
    if (!r.openings) continue;
    // Every room is searched, so if an id repeats, the last match wins.
    for (const auto& o : *r.openings) {
      if (o.id == openingId) {
        room = &r;
        opening = &o;
      }
    }
  }
  if (!room || !opening || roomPolygon(*room).size() < 3) return nullptr;
  const std::string floor = floorOf(d, *room);
  const PlacementScale scale{std::max(placementNumber(args, "zoom", 1), 0.01)};
  const Point s = snapToGrid(placementPoint(args));
  const Polygon& polygon = roomPolygon(*room);
  const double width = opening->widthCm.value_or(opening->kind == std::string("window") ? 120 : 80);
  const auto wall = snapToWall(s, polygon, 0);
  Json out = Json::object();
  if (!wall || distance(*wall, s) > scale.px(kWallReachPx)) {
    // A drag too far from any wall echoes the raw snapped point with reason "wall" and issues no
    // command.
    out["at"] = placementXY(s);
    out["reason"] = "wall";
    out["notice"] = placementText(messages, "floor.notes.banWallOpening");
    out["command"] = nullptr;
    return out;
  }
  std::vector<Point> points;
  for (const auto& f : d.fixtures) {
    if (f.position && f.kind != "light" && floorOf(d, f) == floor) points.push_back(*f.position);
  }
  // The drag is refused, not adjusted, when placeOpening would have to move the opening off a
  // point. The wall point is still reported so the preview follows the pointer.
  const bool pushed = !samePlace(placeOpening(*wall, width, polygon, points), *wall);
  out["at"] = placementXY(*wall);
  out["reason"] = pushed ? Json("points") : Json();
  out["notice"] = pushed ? Json(placementText(messages, "floor.notes.banPoints")) : Json();
  const bool moved = !opening->at || !samePlace(*opening->at, *wall);
  out["command"] = pushed || !moved ? Json()
                                    : Json{{"name", "UpdateOpening"}, {"args", {{"openingId", openingId}, {"patch", {{"at", placementXY(*wall)}}}}}};
  return out;
}

Json pointDragAnswer(const Document& d, const Json& args, const i18n::Messages* messages) {
  const Fixture* point = pointById(d, placementText(args, "fixtureId").value_or(""));
  if (!point) return nullptr;
  const std::string floor = floorOf(d, placementText(args, "floorId"));
  const PlacementScale scale{std::max(placementNumber(args, "zoom", 1), 0.01)};
  const Point p = placementPoint(args);
  const Point s = snapToGrid(p);
  // Every key starts as null so the answer has the same shape on every path.
  Json out = {{"command", nullptr}, {"reason", nullptr}, {"notice", nullptr}, {"linkTo", nullptr}, {"roomId", nullptr}};
  auto moveTo = [&](Point at) {
    out["at"] = placementXY(at);
    // A point without a position always gets a command; otherwise a command is issued only when
    // the position changes.
    if (!point->position || !samePlace(*point->position, at)) {
      out["command"] = {{"name", "UpdatePoint"}, {"args", {{"fixtureId", point->id}, {"patch", {{"position", placementXY(at)}}}}}};
    }
  };
  auto refuse = [&](Point at, const char* reason, const char* key) {
    out["at"] = placementXY(at);
    out["reason"] = reason;
    out["notice"] = placementText(messages, key);
  };
  const bool wallLight = point->kind == "light" && point->heightCm.has_value();
  // A ceiling light, meaning a light without a mounting height, needs only a room. The room is
  // tested at the raw pointer, while the light goes to the grid point.
  if (point->kind == "light" && !wallLight) {
    if (roomAt(d, p, floor)) moveTo(s);
    else refuse(s, "room", "floor.notes.banRoom");
    return out;
  }
  if (point->kind == "switch") {
    const Fixture* best = nullptr;
    double bestDistance = scale.px(kLinkReachPx);
    for (const auto& f : d.fixtures) {
      if (f.kind != "light" || !f.position || floorOf(d, f) != floor) continue;
      const double dist = distance(*f.position, p);
      // The <= lets a later light at the same distance take the link.
      if (dist <= bestDistance) {
        best = &f;
        bestDistance = dist;
      }
    }
    if (best) {
      std::vector<std::string> controls = point->controls.value_or(std::vector<std::string>{});
      const auto found = std::find(controls.begin(), controls.end(), best->id);
      const bool unlink = found != controls.end();
      // Dropping a switch on a light it already controls removes the link; otherwise the link is
      // added.
      if (unlink) controls.erase(found);
      else controls.push_back(best->id);
      out["at"] = placementXY(*best->position);
      out["linkTo"] = best->id;
      out["command"] = {{"name", "UpdatePoint"}, {"args", {{"fixtureId", point->id}, {"patch", {{"controls", controls}}}}}};
      out["done"] = placementText(messages, unlink ? "floor.notes.unlinked" : "floor.notes.linked", {{"point", lightWords(d, *best, messages)}});
      return out;
    }
  }
  // Wall lights, and switches not dropped on a light, go to the nearest wall, 2 cm inside the
  // room.
  const Room* room = roomForPosition(d, p, floor, placementText(args, "roomId"));
  const auto wall = room ? snapToWall(s, roomPolygon(*room), 2) : std::nullopt;
  if (!wall || distance(*wall, p) > scale.px(kWallReachPx)) {
    refuse(s, "wall", "floor.notes.banWall");
    return out;
  }
  out["roomId"] = room->id;
  // A wall point inside a door or window span is refused rather than pushed aside. roomId is still
  // reported.
  if (!samePlace(keepOffOpenings(*wall, spansOnFloor(d, floor)), *wall)) {
    refuse(*wall, "opening", "floor.notes.banOpening");
    return out;
  }
  moveTo(*wall);
  return out;
}

// The storey deletion's confirmation, worded from what the storey holds.
Json removeFloorAnswer(const Document& d, const Json& args, const i18n::Messages* messages) {
  const std::string floorId = placementText(args, "floorId").value_or("");
  const auto floors = floorsOf(d, planDefaultNames(messages));
  const auto floor = std::find_if(floors.begin(), floors.end(), [&](const auto& f) { return f.id == floorId; });
  if (floor == floors.end()) return nullptr;
  // A storey with no recorded contents counts as empty.
  const auto held = contents(d, floorId).value_or(PlanContents{});
  std::vector<std::string> parts;
  auto count = [&](const char* key, int n) {
    // With catalogues the key is pluralised for n; without them the key itself is used.
    if (n > 0 && messages) parts.push_back(messages->t(key, n, {{"n", n}}));
    else if (n > 0) parts.push_back(key);
  };
  count("floor.counts.room", held.rooms);
  count("floor.counts.outlet", held.outlets);
  count("floor.counts.light", held.lights);
  count("floor.counts.switch", held.switches);
  count("floor.counts.appliance", held.appliances);
  std::string message;
  if (parts.empty()) {
    message = placementText(messages, "floor.removeFloor.empty");
  } else {
    std::string head = parts.front();
    // All parts but the last are joined with commas, and the last is attached through
    // floor.listAnd: three parts give head "a, b" and last "c".
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) head += ", " + parts[i];
    const std::string all = parts.size() == 1 ? head : placementText(messages, "floor.listAnd", {{"head", head}, {"last", parts.back()}});
    message = placementText(messages, "floor.removeFloor.withAll", {{"all", all}});
  }
  // The extra sentence appears when the storey holds points or boards.
  if (held.points > 0 || held.boards > 0) message += " " + placementText(messages, "floor.removeFloor.stays");
  message += " " + placementText(messages, "floor.removeFloor.undo");
  return {{"title", placementText(messages, "floor.removeFloor.title", {{"name", floor->name}})},
          {"message", message},
          {"confirm", placementText(messages, "floor.removeFloor.confirm")},
          {"cancel", placementText(messages, "floor.removeFloor.cancel")},
          {"command", {{"name", "RemoveFloor"}, {"args", {{"floorId", floorId}}}}}};
}

Json pickerAnswer(const Document& d, const Json& args) {
  const std::string kind = placementText(args, "kind").value_or("outlet");
  Json lines = Json::array();
  for (std::size_t i = 0; i < d.lines.size(); ++i) {
    // Lines that feed a sub-panel cannot take points, so they are left out of the picker.
    if (d.lines[i].feeds) continue;
    lines.push_back({{"id", d.lines[i].id}, {"name", d.lines[i].name}});
  }
  const auto chosen = pickerDefault(d, kind, placementText(args, "sessionLine"));
  return {{"lines", lines}, {"lineId", chosen ? Json(*chosen) : Json()}};
}

Json lineChoiceAnswer(const Document& d, const Json& args, const i18n::Messages* messages) {
  LineChoiceInput input;
  input.kind = placementText(args, "kind").value_or("outlet");
  input.roomId = placementText(args, "roomId");
  input.pickedLine = placementText(args, "pickedLine");
  input.rememberedLine = placementText(args, "rememberedLine");
  input.pickerLine = placementText(args, "pickerLine");
  const LineChoice choice = lineForNewPoint(d, input, messages);
  if (choice.lineId) return {{"lineId", *choice.lineId}};
  // lineForNewPoint sets `create` whenever it leaves lineId empty, so this dereference follows the
  // earlier return.
  const NewLine& line = *choice.create;
  return {{"lineId", nullptr},
          {"command",
           {{"name", "AddLine"},
            {"args", {{"name", line.name}, {"cable", {{"cores", 3}, {"crossSectionMm2", line.crossSectionMm2}, {"lengthM", 15}}}, {"withOutlet", false}}}}},
          {"notice", placementText(messages, "floor.notes.lineCreated", {{"name", line.name}})}};
}

// The view transform that fits the storey's box: the candidate areas beside and below the legend
// (below it only on narrow views), each clear of the side panels and 90 px of the bottom; the area
// giving the larger zoom wins and the box is centred in it.
Json fitAnswer(const Json& args) {
  const auto found = args.find("box");
  const Json box = found != args.end() && found->is_object() ? *found : Json::object();
  const double minX = placementNumber(box, "minX"), minY = placementNumber(box, "minY");
  // Without a box, a 1000 × 700 cm plan is assumed.
  const double maxX = placementNumber(box, "maxX", 1000), maxY = placementNumber(box, "maxY", 700);
  const double width = placementNumber(args, "width", 800), height = placementNumber(args, "height", 600);
  const double right = width - 16 - placementNumber(args, "rightInset"), bottom = height - 90;
  const double legendLeft = placementNumber(args, "legendLeft", 16), legendTop = placementNumber(args, "legendTop", 70);
  const double legendWidth = placementNumber(args, "legendWidth"), legendHeight = placementNumber(args, "legendHeight");
  struct Area {
    double x, y, w, h;
  };
  std::vector<Area> areas;
  // The area beside the legend exists only for views wider than 720 px. It starts 24 px right of
  // the legend and 70 px from the top.
  if (width > 720) areas.push_back({legendLeft + legendWidth + 24, 70, right - (legendLeft + legendWidth + 24), bottom - 70});
  const double belowTop = legendTop + legendHeight + 16;
  const double left = placementNumber(args, "leftInset") + 16;  // clear of the palette
  areas.push_back({left, belowTop, right - left, bottom - belowTop});
  // 200 cm is added to each extent, 100 cm on each side, and an empty box counts as 1 cm, so the
  // divisions stay finite.
  const double bw = std::max(maxX - minX, 1.0) + 200, bh = std::max(maxY - minY, 1.0) + 200;
  double bestZoom = -1;
  Json best = {{"x", 340}, {"y", 80}, {"zoom", 0.6}};
  for (const Area& a : areas) {
    if (a.w < 120 || a.h < 120) continue;
    // With a 1200 × 800 view and a 200 × 300 legend at (16,70), the area beside it is 944 × 640. A
    // 1000 × 700 box then gives zoom min(944/1200, 640/900) ≈ 0.711, and x ≈ 240 + 472 − 500·0.711
    // ≈ 356.
    const double zoom = std::clamp(std::min(a.w / bw, a.h / bh), 0.15, 2.0);
    // Areas under 120 px either way are skipped, and only a strictly larger zoom replaces the
    // best, so ties keep the area beside the legend. When no area fits, the fixed default view is
    // returned.
    if (zoom <= bestZoom) continue;
    bestZoom = zoom;
    best = {{"x", a.x + a.w / 2 - (minX + maxX) / 2 * zoom}, {"y", a.y + a.h / 2 - (minY + maxY) / 2 * zoom}, {"zoom", zoom}};
  }
  return best;
}

}  // namespace

DefaultNames planDefaultNames(const i18n::Messages* messages) {
  DefaultNames names;
  if (messages) {
    // Only the storey name comes from the catalogue; the other names keep their defaults.
    if (const auto found = messages->find("editor.commands.floor.defaultName")) names.storey = std::string(found->text);
  }
  return names;
}

// Rounds to a 10 cm grid, with halves away from zero: 123.4 becomes 120, 15 becomes 20 and −15
// becomes −20.
Point snapToGrid(Point p) { return planPoint(std::round(p.x / 10) * 10, std::round(p.y / 10) * 10); }

std::vector<const Room*> roomsOnFloor(const Document& d, std::string_view floorId) {
  std::vector<const Room*> out;
  for (const auto& r : d.rooms) {
    // Rooms with fewer than three corners are left out, so callers can treat every listed polygon
    // as usable.
    if (roomPolygon(r).size() >= 3 && floorOf(d, r) == floorId) out.push_back(&r);
  }
  return out;
}

const Room* roomForPosition(const Document& d, Point p, std::string_view floorId, const std::optional<std::string>& rememberedRoom) {
  const auto rooms = roomsOnFloor(d, floorId);
  if (rememberedRoom) {
    for (const Room* r : rooms) {
      if (r->id != *rememberedRoom) continue;
      const auto wall = nearestWall(p, roomPolygon(*r));
      // The remembered room wins when the point is inside it or within 3 cm of its wall. A point
      // on a shared wall therefore stays with the room it belongs to.
      if (pointInPolygon(p, roomPolygon(*r)) || (wall && wall->distance <= 3)) return r;
    }
  }
  // Otherwise the first room containing the point is taken, else the nearest within 60 cm.
  const auto near = roomNear(p, rooms, 60);
  return near ? rooms[*near] : nullptr;
}

std::optional<PointPlace> placeForPoint(const Document& d, std::string_view kind, Point p, std::string_view floorId,
                                        PlacementScale scale, const std::optional<std::string>& rememberedRoom) {
  const Point s = snapToGrid(p);
  if (kind == "light") {
    // A light is tested at the raw point and goes to the grid point without a wall snap.
    const auto room = roomAt(d, p, floorId);
    if (!room) return std::nullopt;
    return PointPlace{s, room};
  }
  const Room* room = roomForPosition(d, p, floorId, rememberedRoom);
  if (!room) return std::nullopt;
  const Polygon& polygon = roomPolygon(*room);
  const auto w = snapToWall(s, polygon);
  if (!w) return std::nullopt;
  // The reach limit applies only to a pointer outside the room; inside, any distance snaps to the
  // nearest wall.
  if (!pointInPolygon(p, polygon) && distance(*w, p) > scale.px(kWallReachPx)) return std::nullopt;
  const Point k = keepOffOpenings(*w, spansOnFloor(d, floorId));
  if (samePlace(k, *w)) return PointPlace{*w, room->id};
  // Pushing along the span's wall line can pass the wall's end, so the pushed point is snapped
  // back onto the room's walls.
  return PointPlace{snapToWall(k, polygon).value_or(*w), room->id};
}

std::string_view placementNoticeKey(std::string_view kind) {
  return kind == "light" ? "floor.notes.placeLight" : "floor.notes.placeWall";
}

bool lightingName(std::string_view name) {
  const std::string lower = lowerCaseText(name);
  // A name that, once lowercased, contains any of these stems counts as a lighting circuit.
  for (const char* stem : {"світл", "освіт", "light"}) {
    if (lower.find(stem) != std::string::npos) return true;
  }
  return false;
}

NewLine newLineFor(const Document& d, std::string_view kind, const i18n::Messages* messages) {
  const bool lighting = lightGroup(kind);
  int n = 1;
  // n is one more than the number of lines already in the same group by name: with two lighting
  // lines, the new one is number 3.
  for (const auto& l : d.lines) n += lightingName(l.name) == lighting ? 1 : 0;
  NewLine line;
  line.name = placementText(messages, lighting ? "floor.names.lighting" : "floor.names.sockets", {{"n", n}});
  line.crossSectionMm2 = lighting ? 1.5 : 2.5;
  return line;
}

LineChoice lineForNewPoint(const Document& d, const LineChoiceInput& in, const i18n::Messages* messages) {
  // Priority runs: the line picked explicitly, then the last circuit in document order used by a
  // point of the same group in the room, then a circuit named like the room that carries no points
  // of the other group, then the remembered line, then the picker's line. Only after all of these
  // is a new line proposed.
  if (in.pickedLine && takesPoints(d, in.pickedLine)) return {in.pickedLine, std::nullopt};
  const bool lights = lightGroup(in.kind);
  if (in.roomId) {
    std::optional<std::string> last;
    for (const auto& f : d.fixtures) {
      if (f.roomId == in.roomId && lightGroup(f.kind) == lights && takesPoints(d, f.lineId)) last = f.lineId;
    }
    if (last) return {last, std::nullopt};
    const Room* room = roomById(d, *in.roomId);
    const std::string roomName = room && room->name ? trimmedLower(*room->name) : "";
    if (!roomName.empty()) {
      for (const auto& l : d.lines) {
        if (l.feeds || trimmedLower(l.name) != roomName) continue;
        const bool otherGroup = std::any_of(d.fixtures.begin(), d.fixtures.end(),
                                            [&](const Fixture& f) { return f.lineId == l.id && lightGroup(f.kind) != lights; });
        if (!otherGroup) return {l.id, std::nullopt};
      }
    }
  }
  if (takesPoints(d, in.rememberedLine)) return {in.rememberedLine, std::nullopt};
  if (takesPoints(d, in.pickerLine)) return {in.pickerLine, std::nullopt};
  return {std::nullopt, newLineFor(d, in.kind, messages)};
}

std::optional<std::string> pickerDefault(const Document& d, std::string_view kind, const std::optional<std::string>& sessionLine) {
  if (takesPoints(d, sessionLine)) return sessionLine;
  // A switch looks for the circuit of a light, since switches share lighting circuits.
  const std::string_view carried = kind == "switch" ? "light" : kind;
  // The first non-feeding line in document order that already carries a point of that kind wins;
  // next comes the first whose name matches the group.
  for (const auto& l : d.lines) {
    if (l.feeds) continue;
    for (const auto& f : d.fixtures) {
      if (f.lineId == l.id && f.kind == carried) return l.id;
    }
  }
  const bool lighting = lightGroup(kind);
  for (const auto& l : d.lines) {
    if (!l.feeds && lightingName(l.name) == lighting) return l.id;
  }
  return std::nullopt;
}

Json planGesture(const Document& d, std::string_view name, const Json& args, const i18n::Messages* messages) {
  // Non-object arguments and unknown gesture names answer null.
  if (!args.is_object()) return nullptr;
  if (name == "place") {
    const std::string kind = placementText(args, "kind").value_or("outlet");
    const std::string floor = floorOf(d, placementText(args, "floorId"));
    const PlacementScale scale{std::max(placementNumber(args, "zoom", 1), 0.01)};
    const auto place = placeForPoint(d, kind, placementPoint(args), floor, scale, placementText(args, "roomId"));
    if (!place) return {{"ok", false}, {"notice", placementText(messages, placementNoticeKey(kind))}};
    Point at = place->at;
    // A light with a mounting height hangs on a wall.
    if (kind == "light" && args.contains("heightCm") && args["heightCm"].is_number() && place->roomId) {
      if (const Room* room = roomById(d, *place->roomId)) at = snapToWall(at, roomPolygon(*room)).value_or(at);
    }
    return {{"ok", true}, {"x", at.x}, {"y", at.y}, {"roomId", place->roomId ? Json(*place->roomId) : Json()}, {"floorId", floor}};
  }
  if (name == "lineFor") return lineChoiceAnswer(d, args, messages);
  if (name == "picker") return pickerAnswer(d, args);
  if (name == "newRoomStart") {
    const std::string floor = floorOf(d, placementText(args, "floorId"));
    const PlacementScale scale{std::max(placementNumber(args, "zoom", 1), 0.01)};
    // The first corner of a new room is snapped the same way as the moving corner in newRoom.
    return placementXY(snapToCorners(snapToGrid(placementPoint(args)), cornerPolygons(d, floor, ""), scale.px(kCornerSnapPx)));
  }
  if (name == "newRoom") return newRoomAnswer(d, args, messages);
  if (name == "roomMove") return roomMoveAnswer(d, args, messages);
  if (name == "corner") return cornerAnswer(d, args, messages);
  if (name == "cornerEdit") return cornerEditAnswer(d, args);
  if (name == "openingAdd") return openingAddAnswer(d, args, messages);
  if (name == "openingDrag") return openingDragAnswer(d, args, messages);
  if (name == "pointDrag") return pointDragAnswer(d, args, messages);
  if (name == "removeFloor") return removeFloorAnswer(d, args, messages);
  if (name == "fit") return fitAnswer(args);
  if (name == "panels") {
    DefaultNames names = planDefaultNames(messages);
    names.panel = placementText(messages, "floor.panel");
    Json out = Json::array();
    // Panels without a name are shown with the catalogue's panel name.
    for (const auto& p : panelsOf(d, names)) out.push_back({{"id", p.id}, {"name", p.name.empty() ? names.panel : p.name}});
    return out;
  }
  if (name == "snap") return placementXY(snapToGrid(placementPoint(args)));
  return nullptr;
}

}  // namespace tarvel::plan
