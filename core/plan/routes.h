// Cable routes and lengths from the floor plan: how each circuit's cable runs from its board to its
// points, 8 cm inside the walls of each room, through doors (free) and shared walls (at a penalty),
// up and down between storeys at the board, and the cable length to buy.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace tarvel::plan {

// Where a circuit's board hangs on the plan.
struct BoardPlace {
  std::string panelId;  // the board whose placement it is (the line's own board, or main)
  Point position;
  std::string floor;
};

struct RouteRun {
  std::string floor;
  std::vector<Point> points;
};

struct RouteHop {
  std::optional<double> heightCm;  // none for a ceiling light
  std::optional<std::string> roomId;
};

struct Route {
  std::vector<RouteRun> runs;
  double runCm = 0;  // along the runs, the vertical runs between storeys included
  std::vector<RouteHop> hops;
};

// The board of a line: the board of the device its L start conductor is wired to (main when it is
// wired to nothing on a rail), placed on the plan; else the main board's placement; else none.
std::optional<BoardPlace> lineBoard(const Document& document, std::string_view lineId);
// The rated current of the device feeding the line, when it is on a rail and has one.
std::optional<double> lineBreakerA(const Document& document, std::string_view lineId);
std::optional<Route> lineRoute(const Document& document, std::string_view lineId);
// The cable to buy in whole metres: board up to the ceiling, the route, drops to the points,
// 1 m reserve and 10 % margin.
std::optional<double> lineLength(const Document& document, std::string_view lineId);
// The same from a route already worked out.
double routeLength(const Document& document, const Route& route);
// The polylines of the line's route on a storey (the first storey when none is given).
std::vector<std::vector<Point>> routeRuns(const Document& document, std::string_view lineId,
                                          const std::optional<std::string>& floorId = std::nullopt);
// Where the riser from a board on another storey comes up on this one; none when the route does
// not reach this storey or the board hangs on it.
std::optional<Point> riserAt(const Document& document, std::string_view lineId, std::string_view floorId);
std::optional<Point> riserAt(const Document& document, const Route& route, std::string_view lineId,
                             std::string_view floorId);

namespace routing {
struct StoreyGraph;
}

// Routes of many lines of one document: each storey's room graph is built once and shared by all
// of them. The document must outlive the planner and not change while it is used.
class RoutePlanner {
 public:
  explicit RoutePlanner(const Document& document);
  ~RoutePlanner();
  RoutePlanner(const RoutePlanner&) = delete;
  RoutePlanner& operator=(const RoutePlanner&) = delete;

  std::optional<Route> route(std::string_view lineId);

 private:
  const routing::StoreyGraph& graph(const std::string& floor);

  const Document& document_;
  std::map<std::string, std::unique_ptr<routing::StoreyGraph>> graphs_;
};

}  // namespace tarvel::plan
