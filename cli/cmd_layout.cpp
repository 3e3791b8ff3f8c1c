// tarvel layout: where everything of the board sits on the drawing (rails, sources, terminal bars,
// lines, panel frames, every terminal and every wire's path), as the canvas lays it out.
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "canvas/layout.h"
#include "canvas/wire_route.h"
#include "cli_io.h"
#include "cli_project.h"
#include "document/read_document.h"
#include "json/json.h"

namespace tarvel::cli {
namespace {

// One rectangle as JSON: its id, its top-left x and y, and its width and height in layout units.
Json boxJson(const std::string& id, double x, double y, double width, double height) {
  return {{"id", id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// Each box list keeps the layout's own order. Terminals are keyed by their ref, and each wire is
// routed with the orthogonal style against those terminal points.
Json layoutJson(const Document& document, const canvas::Layout& l) {
  Json rails = Json::array(), sources = Json::array(), buses = Json::array(), lines = Json::array(),
       frames = Json::array();
  for (const auto& r : l.rails) rails.push_back(boxJson(r.rail->id, r.x, r.y, r.width, r.height));
  for (const auto& s : l.sources) sources.push_back(boxJson(s.source->id, s.x, s.y, s.width, s.height));
  for (const auto& b : l.buses) buses.push_back(boxJson(b.bus->id, b.x, b.y, b.width, b.height));
  for (const auto& n : l.lines) lines.push_back(boxJson(n.line->id, n.x, n.y, n.width, n.height));
  for (const auto& f : l.frames) frames.push_back(boxJson(f.id, f.x, f.y, f.width, f.height));
  Json terminals = Json::object();
  // Each terminal gives its point, the side it faces and whether it can be reached from both
  // sides.
  for (const auto& [ref, p] : l.terminals) {
    terminals[ref] = {{"x", p.x}, {"y", p.y}, {"side", p.side}, {"twoSided", p.twoSided}};
  }
  // Wires whose terminals have no point (their owner is gone) are not drawn and not listed.
  Json wires = Json::array();
  for (const auto& w : document.wires) {
    // A wire with no path is skipped before its trace is taken. Because both calls use the same
    // style, the listed points and the "d" string describe the same route.
    const auto d = canvas::wirePath(w, l.terminals, canvas::WireStyle::Orthogonal);
    if (!d) continue;
    Json points = Json::array();
    for (const auto& p : canvas::wireTrace(w, l.terminals, canvas::WireStyle::Orthogonal)) {
      points.push_back({{"x", p.x}, {"y", p.y}});
    }
    wires.push_back({{"id", w.id}, {"points", std::move(points)}, {"d", *d}});
  }
  return {{"rails", std::move(rails)},         {"sources", std::move(sources)},
          {"buses", std::move(buses)},         {"lines", std::move(lines)},
          {"frames", std::move(frames)},       {"terminals", std::move(terminals)},
          {"wires", std::move(wires)},         {"sceneSize", {{"width", l.size.width}, {"height", l.size.height}}}};
}

}  // namespace

// This command takes no --lang, and the file is read with a default MessageSource. Exit 2 is for
// bad arguments, 1 for an unreadable file.
int runLayout(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const ArgsResult r = parseArgs(argv, {{"--cabinets", false}});
  if (!r.ok) {
    err << r.error << '\n';
    return 2;
  }
  if (r.args.positional.size() != 1) {
    err << "Usage: tarvel layout FILE [--cabinets]\n";
    return 2;
  }
  Document document;
  if (!readProjectFile(r.args.positional[0], MessageSource{}, document, err)) return 1;
  canvas::LayoutOptions options;
  // Lays out the board as placed; --cabinets switches on the cabinet option of the layout.
  options.placed = true;
  options.cabinets = r.args.has("--cabinets");
  const canvas::Layout layout = canvas::layoutOf(document, options);
  out << writeJson(layoutJson(document, layout), 2) << '\n';
  return 0;
}

}  // namespace tarvel::cli
