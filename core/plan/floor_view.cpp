// The floor view's model (see floor_view.h).
#include "plan/floor_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "catalog/catalog.h"
#include "catalog/catalog_entry.h"
#include "document/document_queries.h"
#include "i18n/number_format.h"
#include "plan/geometry.h"
#include "plan/placement.h"
#include "plan/plan_queries.h"
#include "plan/plane.h"
#include "plan/routes.h"

namespace tarvel::plan {
namespace {

// There are eight colours, reused in turn by each line's position in the document (see
// lineColour).
constexpr std::array<std::string_view, 8> kLineColours = {"#2a78d6", "#eb6834", "#1baf7a", "#eda100",
                                                          "#e87ba4", "#008300", "#6250d6", "#e34948"};

// Texts of the view, as keys when there are no catalogues.
struct ViewTexts {
  // Null means there are no catalogues. Texts then fall back to their keys, and numbers are
  // formatted for "en".
  const i18n::Messages* messages;
  std::string t(std::string_view key, const Json& params = Json::object()) const {
    return messages ? messages->t(key, params) : std::string(key);
  }
  std::string plural(std::string_view key, double n, const Json& params = Json::object()) const {
    return messages ? messages->t(key, n, params) : std::string(key);
  }
  std::string number(double v, int decimals) const {
    return i18n::formatDecimal(messages ? std::string_view(messages->locale()) : "en", v, decimals, decimals);
  }
};

Json pointJson(Point p) { return {{"x", p.x}, {"y", p.y}}; }

Json polygonJson(const Polygon& polygon) {
  Json out = Json::array();
  for (const auto& c : polygon) out.push_back(pointJson(c));
  return out;
}

// Characters as the page counts them for a label's width.
std::size_t viewTextLength(std::string_view s) {
  std::size_t n = 0;
  // Counts every byte except UTF-8 continuation bytes, i.e. code points. "Küche" is 6 bytes and 5
  // characters.
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// An axis-parallel box in centimetres.
struct ViewBox {
  double x = 0, y = 0, w = 0, h = 0;
  // The inequalities are strict, so boxes that only share an edge do not overlap.
  bool overlaps(const ViewBox& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  bool touchesCircle(Point c, double r) const {
    // Clamping finds the box's point nearest the centre. A centre inside the box gives dx = dy =
    // 0, so it always touches.
    const double dx = c.x - std::clamp(c.x, x, x + w), dy = c.y - std::clamp(c.y, y, y + h);
    return dx * dx + dy * dy <= r * r;
  }
};

ViewBox squareAround(Point c, double side) { return {c.x - side / 2, c.y - side / 2, side, side}; }

struct Bounds {
  // Starts inverted, with min at +infinity and max at -infinity, so the first add sets all four.
  // empty() stays true until then.
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
  void add(Point p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  bool empty() const { return !(minX <= maxX); }
};

const char* const kCorners[] = {"top-left", "top-right", "bottom-left", "bottom-right"};

// The room's label goes into the first corner whose box holds none of the room's points and no
// board mark; the top-left one when all are taken.
Json roomLabel(const Polygon& polygon, const std::string& name, const std::vector<ViewBox>& taken, double px) {
  Bounds b;
  for (const auto& c : polygon) b.add(c);
  // Width is 7 px per character, at least 52, plus 12, converted to centimetres by px. A
  // 10-character name at zoom 2 gives (70+12)*0.5 = 41 cm.
  const double w = (std::max(7.0 * static_cast<double>(viewTextLength(name)), 52.0) + 12) * px;
  const double h = 30 * px, m = 4 * px;
  const ViewBox boxes[] = {{b.minX + m, b.minY + m, w, h},
                           {b.maxX - m - w, b.minY + m, w, h},
                           {b.minX + m, b.maxY - m - h, w, h},
                           {b.maxX - m - w, b.maxY - m - h, w, h}};
  // If all four corners are taken, chosen stays 0, which is the top-left corner.
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const bool free = std::none_of(taken.begin(), taken.end(), [&](const ViewBox& t) { return t.overlaps(boxes[i]); });
    if (free) {
      chosen = i;
      break;
    }
  }
  return {{"corner", kCorners[chosen]}, {"x", boxes[chosen].x}, {"y", boxes[chosen].y}, {"w", w}, {"h", h}};
}

struct PlacedBoard {
  std::string panelId;
  std::string name;
  Point at;
};

// Wall lengths of the selected room, each put where it covers least: points and boards count 3,
// samples of door and window spans 1, room labels 2.
Json wallLabelsJson(const Polygon& polygon, const std::vector<Point>& points, const std::vector<PlacedBoard>& boards,
                    const std::vector<OpeningSpan>& spans, const std::vector<ViewBox>& roomLabels, double px,
                    const ViewTexts& texts) {
  Json out = Json::array();
  // Edge i runs from polygon[i] to the next vertex, wrapping round to vertex 0, and labels[i]
  // belongs to that edge.
  const auto labels = wallLabels(polygon);
  // The fractions are ordered outward from the middle, so the search prefers spots near the wall's
  // centre.
  const double fractions[] = {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Walls shorter than 0.3 m get no label.
    if (labels[i].lengthM < 0.3) continue;
    const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    // The 1e-9 floor avoids dividing by zero when two neighbouring vertices coincide.
    const Point u = (b - a) * (1 / std::max(distance(a, b), 1e-9));
    Point inward = leftNormal(u);
    // The normal is flipped by probing 5 cm off the middle, so positive offsets point into the
    // room whatever the polygon's winding.
    if (!pointInPolygon(labels[i].middle + inward * 5, polygon)) inward = inward * -1;
    const double shift = (labels[i].vertical ? 30 : 16) * px;
    double bestCost = std::numeric_limits<double>::infinity();
    Point best = labels[i].middle;
    // Tries the wall line first, then the inward and the outward shift, each at every fraction.
    // The first zero-cost spot ends both loops; otherwise the lowest cost wins, with ties going to
    // the earlier spot.
    for (const double offset : {0.0, shift, -shift}) {
      for (const double f : fractions) {
        const Point c = a + (b - a) * f + inward * offset;
        const ViewBox box{c.x - 23 * px, c.y - 10 * px, 46 * px, 20 * px};
        double cost = 0;
        for (const auto& p : points) cost += box.touchesCircle(p, 14 * px) ? 3 : 0;
        for (const auto& board : boards) cost += box.touchesCircle(board.at, 18 * px) ? 3 : 0;
        for (const auto& s : spans) {
          // Each opening is sampled at five points, at quarters of its width, each tested against
          // a 1 cm circle.
          for (int k = 0; k <= 4; ++k) cost += box.touchesCircle(s.p0 + s.u * (s.width * k / 4), 1) ? 1 : 0;
        }
        for (const auto& l : roomLabels) cost += box.overlaps(l) ? 2 : 0;
        if (cost < bestCost) {
          bestCost = cost;
          best = c;
        }
        if (cost == 0) break;
      }
      if (bestCost == 0) break;
    }
    out.push_back({{"x", best.x},
                   {"y", best.y},
                   {"vertical", labels[i].vertical},
                   {"text", texts.t("floor.units.m", {{"v", texts.number(labels[i].lengthM, 2)}})}});
  }
  return out;
}

// An appliance's own name, else its product's name in the page's language, else its id.
std::string floorApplianceName(const Appliance& a, const i18n::Messages* messages) {
  // An empty name is treated the same as no name.
  if (a.name && !a.name->empty()) return *a.name;
  if (const CatalogEntry* entry = builtinCatalog().find(a.catalogRef)) {
    return displayName(*entry, messages ? std::string_view(messages->locale()) : std::string_view("en"));
  }
  return a.id;
}

}  // namespace

std::string_view lineColour(const Document& d, std::string_view lineId) {
  for (std::size_t i = 0; i < d.lines.size(); ++i) {
    // The colour follows the line's position in the document, so the 9th line (index 8) gets the
    // first colour again. An unknown id gets the last colour.
    if (d.lines[i].id == lineId) return kLineColours[i % kLineColours.size()];
  }
  return kLineColours.back();
}

FloorViewOptions floorViewOptions(const Json& o) {
  FloorViewOptions out;
  if (!o.is_object()) return out;
  // A value that is not a string is treated as absent.
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (o.contains(key) && o[key].is_string()) return o[key].get<std::string>();
    return std::nullopt;
  };
  out.floorId = text("floorId");
  out.highlightedLine = text("highlightedLine");
  out.selectedRoom = text("selectedRoom");
  if (o.contains("zoom") && o["zoom"].is_number()) {
    const double z = o["zoom"].get<double>();
    // Zoom is clamped to the range 0.1 to 3. A non-finite value is ignored, and the default zoom
    // is kept.
    if (std::isfinite(z)) out.zoom = std::clamp(z, 0.1, 3.0);
  }
  // Only "live" turns editing off; a missing mode or any other value keeps edit mode.
  out.edit = text("mode").value_or("edit") != "live";
  return out;
}

Json floorView(const Document& d, const FloorViewOptions& options, const i18n::Messages* messages) {
  const ViewTexts texts{messages};
  // At zoom 2, px is 0.5 cm, so the sizes given in pixels below keep the same size on screen at
  // any zoom.
  const double px = 1 / options.zoom;  // centimetres per screen pixel
  const auto floors = floorsOf(d, planDefaultNames(messages));
  std::size_t shown = 0;
  for (std::size_t i = 0; i < floors.size(); ++i) {
    // The last floor with a matching id wins. No floorId, or no match, shows the first floor.
    if (options.floorId && floors[i].id == *options.floorId) shown = i;
  }
  const std::string floor = floors[shown].id;
  Json out = Json::object();
  out["floorId"] = floor;
  Json floorList = Json::array();
  for (const auto& f : floors) floorList.push_back({{"id", f.id}, {"name", f.name}});
  out["floors"] = floorList;

  // Boards on this storey.
  std::vector<PlacedBoard> boards;
  const auto panels = panelsOf(d);
  if (d.plan && d.plan->boards) {
    for (const auto& [panelId, b] : *d.plan->boards) {
      if (floorOf(d, b.floor) != floor) continue;
      std::string name = texts.t("floor.panel");
      for (const auto& p : panels) {
        // A panel's non-empty name replaces the generic board label.
        if (p.id == panelId && !p.name.empty()) name = p.name;
      }
      boards.push_back({panelId, name, planPoint(b.x, b.y)});
    }
  }

  // Points of this storey.
  std::unordered_map<std::string, std::vector<const Appliance*>> plugged;
  // Appliances are grouped by fixture id once, then reused for the points and for the unplaced
  // list.
  for (const auto& a : d.appliances) plugged[a.fixtureId].push_back(&a);
  std::unordered_map<std::string, const Line*> lines;
  for (const auto& l : d.lines) lines.emplace(l.id, &l);
  // An unknown line id shows the id itself.
  auto lineName = [&](const std::string& id) { return lines.count(id) ? lines[id]->name : id; };
  Json points = Json::array();
  Json points3d = Json::array();
  // placed holds only the positioned fixtures of this storey; links, label boxes and wall labels
  // read from it.
  std::unordered_map<std::string, Point> placed;
  Bounds fit;
  for (const auto& f : d.fixtures) {
    if (!f.position || floorOf(d, f) != floor) continue;
    placed.emplace(f.id, *f.position);
    fit.add(*f.position);
    Json appliances = Json::array();
    for (const Appliance* a : plugged[f.id]) {
      appliances.push_back({{"id", a->id}, {"name", floorApplianceName(*a, messages)}, {"icon", a->icon ? Json(*a->icon) : Json()}});
    }
    const std::string colour(lineColour(d, f.lineId));
    // The 2D point carries the stored heightCm or null, while the 3D point carries pointHeight's
    // value.
    const auto height = pointHeight(f);
    Json p = {{"id", f.id},
              {"kind", f.kind},
              {"lineId", f.lineId},
              {"x", f.position->x},
              {"y", f.position->y},
              {"colour", colour},
              {"heightCm", f.heightCm ? Json(*f.heightCm) : Json()},
              {"roomId", f.roomId ? Json(*f.roomId) : Json()},
              {"threePhase", f.phases == 3.0},
              {"controls", f.controls ? Json(*f.controls) : Json::array()},
              {"on", f.state != std::string("off")},
              {"appliances", appliances},
              {"title", texts.t("floor.fixture.title", {{"id", f.id}, {"line", lineName(f.lineId)}})}};
    points.push_back(p);
    points3d.push_back({{"id", f.id},
                        {"kind", f.kind},
                        {"x", f.position->x},
                        {"y", f.position->y},
                        {"roomId", p["roomId"]},
                        {"colour", colour},
                        {"heightCm", height ? Json(*height) : Json()},
                        {"threePhase", p["threePhase"]},
                        {"controls", p["controls"]}});
  }
  out["points"] = points;

  // Switch links to the lights of this storey.
  Json links = Json::array();
  for (const auto& f : d.fixtures) {
    // A link is drawn only when both the switch and the light it controls are placed on this
    // storey.
    if (f.kind != "switch" || !f.controls || placed.count(f.id) == 0) continue;
    for (const auto& lightId : *f.controls) {
      const auto light = placed.find(lightId);
      if (light == placed.end()) continue;
      links.push_back({{"switchId", f.id}, {"lightId", lightId}, {"from", pointJson(placed[f.id])}, {"to", pointJson(light->second)},
                       {"on", f.state != std::string("off")}});
    }
  }
  out["links"] = links;

  // Rooms, their labels and openings.
  Json rooms = Json::array();
  Json openings = Json::array();
  std::vector<ViewBox> labelBoxes;
  std::vector<OpeningSpan> selectedSpans;
  const Room* selected = nullptr;
  for (const auto& room : d.rooms) {
    if (floorOf(d, room) != floor) continue;
    const Polygon& polygon = roomPolygon(room);
    // Rooms with fewer than 3 corners add nothing: no fit, no label and no openings.
    if (polygon.size() < 3) continue;  // nothing to draw
    for (const auto& c : polygon) fit.add(c);
    std::vector<ViewBox> taken;
    for (const auto& f : d.fixtures) {
      // The label avoids 26 px squares around this room's placed points and around every board of
      // the storey.
      if (f.roomId == room.id && placed.count(f.id)) taken.push_back(squareAround(placed[f.id], 26 * px));
    }
    for (const auto& b : boards) {
      // Each board takes three squares side by side, starting at its position.
      for (const double dx : {0.0, 26.0, 52.0}) taken.push_back(squareAround(b.at + planPoint(dx * px, 0), 26 * px));
    }
    const std::string name = room.name.value_or("");
    Json label = roomLabel(polygon, name, taken, px);
    // Every room's label box is kept, so the selected room's wall labels can keep clear of them
    // all.
    labelBoxes.push_back({label["x"].get<double>(), label["y"].get<double>(), label["w"].get<double>(), label["h"].get<double>()});
    const double area = polygonArea(polygon);
    rooms.push_back({{"id", room.id},
                     {"name", name},
                     {"kind", room.kind ? Json(*room.kind) : Json()},
                     {"polygon", polygonJson(polygon)},
                     {"areaM2", area},
                     {"area", texts.t("floor.units.m2", {{"v", texts.number(area, 1)}})},
                     {"label", label},
                     {"selected", options.selectedRoom == room.id}});
    // selected is set before the openings loop, so the selected room's own openings land in
    // selectedSpans.
    if (options.selectedRoom == room.id) selected = &room;
    for (const auto& o : room.openings.value_or(std::vector<Opening>{})) {
      if (!o.at) continue;
      const bool window = o.kind == std::string("window");
      // Any kind other than "window" is drawn as a door. Default widths are 120 cm for windows and
      // 80 cm for doors.
      const double width = o.widthCm.value_or(window ? 120 : 80);
      const auto span = openingSpan(*o.at, width, polygon);
      // An opening that openingSpan cannot place on the polygon is left out.
      if (!span) continue;
      if (selected == &room) selectedSpans.push_back(*span);
      openings.push_back({{"id", o.id ? Json(*o.id) : Json()},
                          {"roomId", room.id},
                          {"kind", window ? "window" : "door"},
                          {"p0", pointJson(span->p0)},
                          {"p1", pointJson(span->p1)},
                          {"normal", pointJson(span->n)},
                          {"widthCm", span->width},
                          {"title", texts.t("floor.plan.opening", {{"kind", texts.t(window ? "floor.plan.window" : "floor.plan.door")},
                                                                    {"w", texts.number(width, 0)}})}});
    }
  }
  out["rooms"] = rooms;
  out["openings"] = openings;

  // The neighbouring storey's rooms as a dashed guide.
  Json guides = Json::array();
  Bounds guideBounds;
  if (floors.size() > 1) {
    // The guide storey is the previous storey, or the second one when the first is shown.
    const std::string guide = floors[shown == 0 ? 1 : shown - 1].id;
    for (const auto& room : d.rooms) {
      if (floorOf(d, room) != guide || roomPolygon(room).size() < 3) continue;
      for (const auto& c : roomPolygon(room)) guideBounds.add(c);
      guides.push_back({{"id", room.id}, {"polygon", polygonJson(roomPolygon(room))}});
    }
  }
  out["guideRooms"] = guides;

  Json boardList = Json::array();
  for (const auto& b : boards) {
    boardList.push_back({{"panelId", b.panelId}, {"name", b.name}, {"x", b.at.x}, {"y", b.at.y},
                         {"title", texts.t("floor.plan.boardTitle", {{"name", b.name}})}});
  }
  out["boards"] = boardList;

  // Routes and lengths of every circuit, for the legend and the highlighted route.
  RoutePlanner planner(d);
  Json rows = Json::array();
  Json take = Json::array();
  Json takeLengths = Json::object();
  Json route = Json();
  for (const auto& line : d.lines) {
    // Lines without a route get a null length and the hover title.
    const auto r = planner.route(line.id);
    const std::optional<double> length = r ? std::optional<double>(routeLength(d, *r)) : std::nullopt;
    int count = 0;
    for (const auto& f : d.fixtures) count += f.lineId == line.id ? 1 : 0;
    const bool breaker = lineBreakerA(d, line.id).has_value();
    rows.push_back({{"lineId", line.id},
                    {"name", line.name},
                    {"colour", std::string(lineColour(d, line.id))},
                    {"lengthM", length ? Json(*length) : Json()},
                    {"length", length ? Json(texts.t("floor.units.m", {{"v", texts.number(*length, 0)}})) : Json()},
                    {"points", texts.plural("floor.legend.points", count)},
                    {"noBreaker", breaker ? Json() : Json(texts.t("floor.legend.noBreaker"))},
                    {"title", length ? texts.t("floor.legend.cableTitle", {{"plan", *length}, {"line", line.cable.lengthM}})
                                     : texts.t("floor.legend.hover")}});
    // The plan length is offered when it differs from the cable's length by at least 1 m and lies
    // between 1 and 500 m. A plan of 23.4 m against a 20 m cable is offered; 20.6 m is not.
    if (length && std::fabs(*length - line.cable.lengthM) >= 1 && *length >= 1 && *length <= 500) {
      take.push_back(line.id);
      takeLengths[line.id] = *length;
    }
    // Only the highlighted line gets its runs, limited to this storey and to runs with at least
    // two points.
    if (r && options.highlightedLine == line.id) {
      Json runs = Json::array();
      for (const auto& run : r->runs) {
        if (run.floor == floor && run.points.size() >= 2) runs.push_back(polygonJson(run.points));
      }
      const auto riser = riserAt(d, *r, line.id, floor);
      route = {{"lineId", line.id},
               {"colour", std::string(lineColour(d, line.id))},
               {"runs", runs},
               {"riser", riser ? pointJson(*riser) : Json()},
               {"riserTitle", texts.t("floor.plan.riserTitle")}};
    }
  }
  out["route"] = route;

  Json unplaced = Json::array();
  for (const auto& f : d.fixtures) {
    if (f.position) continue;
    unplaced.push_back({{"id", f.id},
                        {"kind", f.kind},
                        {"kindName", texts.t("floor.kinds." + f.kind)},
                        {"colour", std::string(lineColour(d, f.lineId))},
                        {"appliances", texts.t("floor.legend.appliances", {{"n", plugged[f.id].size()}})}});
  }
  // take and placeBoard stay null unless they are set below. The unplaced list is given only in
  // edit mode, but its heading is shown whenever the list is non-empty.
  Json legend = {{"head", texts.t("floor.legend.head")},
                 {"rows", rows},
                 {"none", d.lines.empty() ? Json(texts.t("floor.legend.none")) : Json()},
                 {"take", Json()},
                 {"placeBoard", Json()},
                 {"unplacedHead", unplaced.empty() ? Json() : Json(texts.t("floor.legend.unplaced"))},
                 {"unplaced", options.edit ? unplaced : Json::array()}};
  const bool anyBoard = d.plan && d.plan->boards && !d.plan->boards->empty();
  // The offer to take lengths comes before the hint to place a board. The hint appears only when
  // no board is placed on any storey.
  if (options.edit && !d.lines.empty()) {
    if (!take.empty()) {
      legend["take"] = {{"label", texts.t("floor.legend.take", {{"n", take.size()}})},
                        {"title", texts.t("floor.legend.takeTitle")},
                        {"command", "SetLineLengths"},
                        {"args", {{"lengths", takeLengths}}}};
    } else if (!anyBoard) {
      legend["placeBoard"] = texts.t("floor.legend.placeBoard");
    }
  }
  out["legend"] = legend;

  out["wallLabels"] = Json::array();
  if (selected) {
    std::vector<Point> roomPoints;
    // These are every placed point of the storey, not only those of the selected room.
    for (const auto& [id, p] : placed) roomPoints.push_back(p);
    out["wallLabels"] = wallLabelsJson(roomPolygon(*selected), roomPoints, boards, selectedSpans, labelBoxes, px, texts);
  }

  // What to fit: the storey, else its guide, else a default sheet.
  const Bounds box = !fit.empty() ? fit : !guideBounds.empty() ? guideBounds : Bounds{0, 0, 1000, 700};
  out["fit"] = {{"minX", box.minX}, {"minY", box.minY}, {"maxX", box.maxX}, {"maxY", box.maxY}};

  Json boards3d = Json::array();
  for (const auto& b : boards) boards3d.push_back({{"id", b.panelId}, {"x", b.at.x}, {"y", b.at.y}, {"name", b.name}});
  // litRooms is always empty here; floorLive's litRooms carries the rooms lit in the live view.
  out["plan3d"] = {{"floorId", floor}, {"points", points3d}, {"boards", boards3d}, {"route", route}, {"litRooms", Json::array()}};
  return out;
}

}  // namespace tarvel::plan
