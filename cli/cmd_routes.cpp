// tarvel routes: per circuit, the cable length measured on the floor plan (or why there is none),
// the length the circuit holds, its breaker and points; --json adds the routes themselves.
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "document/document_queries.h"
#include "json/json.h"
#include "plan/routes.h"

namespace tarvel::cli {
namespace {

// Polyline points as an array of {x, y} objects, in route order.
Json pointsJson(const std::vector<Point>& points) {
  Json out = Json::array();
  for (const auto& p : points) out.push_back({{"x", p.x}, {"y", p.y}});
  return out;
}

// An absent value becomes JSON null instead of a missing key, so every line object has the same
// keys.
template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

// Each line gets a route from the shared planner. Without one, lengthM and runCm are null and
// runs, hops and risers stay empty arrays. The stored cable length and the name are always
// present.
Json lineJson(const Document& d, const Line& line, plan::RoutePlanner& planner) {
  const auto route = planner.route(line.id);
  const auto board = plan::lineBoard(d, line.id);
  Json out = {{"id", line.id},
              {"name", line.name},
              {"lengthM", route ? Json(plan::routeLength(d, *route)) : Json()},
              {"runCm", route ? Json(route->runCm) : Json()},
              {"cableLengthM", line.cable.lengthM},
              {"breakerA", orNull(plan::lineBreakerA(d, line.id))},
              {"board", board ? Json(board->panelId) : Json()}};
  Json runs = Json::array();
  Json hops = Json::array();
  Json risers = Json::array();
  if (route) {
    for (const auto& run : route->runs) runs.push_back({{"floor", run.floor}, {"points", pointsJson(run.points)}});
    for (const auto& hop : route->hops) hops.push_back({{"heightCm", orNull(hop.heightCm)}, {"roomId", orNull(hop.roomId)}});
    for (const auto& floor : floorsOf(d)) {
      // A riser is listed only for the floors where riserAt finds a point for this route.
      if (const auto at = plan::riserAt(d, *route, line.id, floor.id)) {
        risers.push_back({{"floor", floor.id}, {"x", at->x}, {"y", at->y}});
      }
    }
  }
  out["runs"] = std::move(runs);
  out["hops"] = std::move(hops);
  out["risers"] = std::move(risers);
  return out;
}

// Counts the fixtures attached to the line by lineId; a line with no fixtures counts 0.
int countPoints(const Document& d, const std::string& lineId) {
  int n = 0;
  for (const auto& f : d.fixtures) n += f.lineId == lineId ? 1 : 0;
  return n;
}

}  // namespace

// Exit codes: 2 for bad arguments, whatever openCommandProject sets when the project will not
// open, and 0 otherwise.
int runRoutes(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--json", false}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 1) {
    err << "Usage: tarvel routes FILE [--json] [--lang uk|en|de|pl] [--locales DIR]\n";
    return 2;
  }
  i18n::Messages messages;
  int code = 0;
  const auto document = openCommandProject(args, messages, err, code);
  if (!document) return code;
  const Document& d = *document;
  // One planner is built for the document and shared by every line's lookup.
  plan::RoutePlanner planner(d);
  Json lines = Json::array();
  for (const auto& line : d.lines) lines.push_back(lineJson(d, line, planner));
  if (args.has("--json")) {
    out << writeJson(Json{{"lines", std::move(lines)}}, 2) << '\n';
    return 0;
  }
  // The text output is read back from the same JSON, so both outputs show the same numbers.
  for (const Json& l : lines) {
    const std::string id = l["id"].get<std::string>();
    out << id << " «" << l["name"].get<std::string>() << "»: ";
    const Json stored = l["cableLengthM"];
    // With no measured length, the reason depends only on the board: a null board gives noBoard,
    // and otherwise noPoints. The stored length follows in both cases.
    if (!l["lengthM"].is_null()) {
      out << messages.t("floor.legend.cableTitle", {{"plan", l["lengthM"]}, {"line", stored}});
    } else {
      out << messages.t(l["board"].is_null() ? "floor.routes.noBoard" : "floor.routes.noPoints") << "; "
          << messages.t("floor.routes.stored", {{"m", stored}});
    }
    // A null breaker prints the no-breaker text; otherwise its rating is printed in amperes.
    out << "; "
        << (l["breakerA"].is_null() ? messages.t("floor.legend.noBreaker")
                                    : messages.t("floor.routes.breaker", {{"a", l["breakerA"]}}))
        << "; " << messages.t("floor.legend.points", countPoints(d, id)) << '\n';
  }
  return 0;
}

}  // namespace tarvel::cli
