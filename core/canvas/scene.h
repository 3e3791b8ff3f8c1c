// The board drawing as data: groups of SVG-like elements in millimetres, one group per element of
// the board, stacked in layers. The page puts each group's markup under a translate and never
// computes a look of its own; exported drawings are written from the same tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

namespace tarvel::canvas {

// Bottom to top: what is drawn later lies over what is drawn earlier.
enum class Layer : int {
  Frames = 0,     // panel frames
  Rails,          // rails with their titles and grips
  Stickers,       // the label strip under each rail (when shown)
  Sources,        // power source boxes
  WireHits,       // invisible wide strokes that take clicks on wires
  Devices,        // faceplates, the placed flash, live current labels
  Combs,          // comb busbars over device terminals
  Lines,          // cable lines with their fixture and appliance rows
  Bars,           // terminal bars
  Wires,          // the visible wires
  TerminalHits,   // edit mode: a hit circle on every terminal point
  Photos,         // photos of the real panels
};
inline constexpr int kLayerCount = 12;
std::string_view layerName(Layer layer);

// One element: an SVG element name, its attributes in order, its own text and its children.
// Attribute values and text are kept unescaped; the writer escapes them.
struct Node {
  std::string tag;  // g, rect, circle, ellipse, line, polyline, polygon, path, text, tspan, title
  std::vector<std::pair<std::string, std::string>> attrs;
  std::string text;
  std::vector<Node> children;
  // Hit areas, grips and handles: only the interactive canvas draws them, exported drawings do not.
  bool uiOnly = false;

  explicit Node(std::string tagName = "g") : tag(std::move(tagName)) {}

  // Numbers are written rounded to 0.01 without trailing zeros (12.50 → "12.5", −0 → "0").
  Node& set(std::string_view name, double value);
  Node& set(std::string_view name, std::string_view value);
  Node& set(std::string_view name, const char* value) { return set(name, std::string_view(value)); }
  Node& set(std::string_view name, const std::string& value) { return set(name, std::string_view(value)); }
  Node& cls(std::string_view classes) { return set("class", classes); }
  Node& fill(std::string_view colour) { return set("fill", colour); }
  Node& stroke(std::string_view colour, double width);
  Node& ui() { uiOnly = true; return *this; }
  // A tooltip: a <title> child (its text escaped by the writer).
  Node& title(std::string_view text);
  // Appends a child and returns it, so a part can be built where it hangs.
  Node& add(Node child);
  const std::string* attr(std::string_view name) const;
};

// Element builders (numbers in drawing units).
Node rect(double x, double y, double width, double height, double radius = 0);
Node circle(double cx, double cy, double r);
Node line(double x1, double y1, double x2, double y2);
Node path(std::string_view d);
// Text at (x, y): the baseline at y; anchor start | middle | end.
Node text(double x, double y, std::string_view content, double size, std::string_view anchor = "start",
          bool bold = false);
Node group();
Node translated(double x, double y);

// Formats a coordinate as the writer does.
std::string number(double value);

// One drawn element of the board, keyed by what it draws: "device:qf1", "wire:w3", "wirehit:w3",
// "rail:r1", "source:grid", "line:l1", "bus:b1", "comb:c1", "frame:main", "terminals:qf1",
// "label:qf1" (the live current label), "photo:main".
struct Group {
  std::string id;
  Layer layer = Layer::Devices;
  double x = 0;  // translate of the whole group: a move changes only this
  double y = 0;
  std::string cls;  // classes of the group root: theme-independent states such as "live" or "dead"
  // data-* attributes of the group root without the prefix, e.g. {"device-id", "qf1"}: the page
  // finds what a pointer hit through them.
  std::vector<std::pair<std::string, std::string>> data;
  std::vector<Node> nodes;

  bool operator==(const Group& other) const;
};

// An empty group of a layer at a translate.
Group sceneGroup(std::string id, Layer layer, double x, double y);

// The whole drawing: groups by layer, then in document order within a layer.
struct Scene {
  std::vector<Group> groups;
  double width = 404;
  double height = 340;
};

struct MarkupOptions {
  bool interactive = true;   // false: leave out ui-only nodes and data-* attributes
  bool resolveTheme = false; // true: var(--tv-…) tokens become the light theme's colours
};

// The markup of nodes, escaped; for a group, its nodes without the group's own root.
std::string markup(const std::vector<Node>& nodes, const MarkupOptions& options = {});
void appendMarkup(std::string& out, const Node& node, const MarkupOptions& options);
// Escapes &, <, >, " and ' for element text and attribute values.
std::string escapeXml(std::string_view text);

// A whole standalone SVG document of the scene in millimetres (exports: no ui-only parts, no data
// attributes, the light theme resolved), with a white background.
std::string writeSvg(const Scene& scene);

// What the page needs of a group: {id, layer, x, y, cls?, data?, svg}.
Json groupJson(const Group& group);

// The groups added or changed from `before` to `after`, and the ids removed. Groups are compared by
// content; the order of `after` is kept.
struct SceneDelta {
  std::vector<const Group*> changed;  // pointers into `after`
  std::vector<std::string> removed;
};
SceneDelta diffScenes(const Scene& before, const Scene& after);
// {width, height, groups: [...], removed: [...]} for the page.
Json deltaJson(const Scene& after, const SceneDelta& delta);

}  // namespace tarvel::canvas
