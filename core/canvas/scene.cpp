/*
 * Builds the scene tree and turns it into markup. Node setters keep attributes in insertion order
 * with one entry per name, and the element builders format every number through number.
 * appendMarkup writes escaped markup, dropping ui-only nodes and data-* attributes unless
 * interactive. writeSvg wraps each non-empty group in a translate for a standalone export with
 * theme tokens resolved. diffScenes and deltaJson give the page only the groups that differ
 * between two scenes, plus the ids that disappeared.
 */
#include "canvas/scene.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "canvas/theme.h"

namespace tarvel::canvas {

std::string_view layerName(Layer layer) {
  static constexpr std::string_view names[kLayerCount] = {
      "frames", "rails", "stickers", "sources", "wireHits", "devices",
      "combs",  "lines", "bars",     "wires",   "terminalHits", "photos"};
  int i = static_cast<int>(layer);
  // An out-of-range layer value falls back to "devices".
  return i >= 0 && i < kLayerCount ? names[i] : std::string_view("devices");
}

std::string number(double value) {
  // NaN and infinities are written as "0".
  if (!std::isfinite(value)) return "0";
  const double hundredths = std::round(value * 100);
  // Anything rounding to zero, including −0 and −0.004, gives "0" and never "-0".
  if (hundredths == 0) return "0";
  // Every coordinate of every drawing goes through here: the whole number of hundredths is written
  // with integer digits rather than through printf, which costs a third of a board drawing. Beyond
  // 1e15 hundredths a double no longer holds every whole number, and printf writes those.
  if (std::fabs(hundredths) >= 1e15) {
    char buf[400];
    // %.2f always writes a point and two decimals, so the trimming below stops at the point and
    // never strips integer zeros.
    std::snprintf(buf, sizeof buf, "%.2f", hundredths / 100);
    std::string s(buf);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  // Digits are written backwards from the end of buf. Below 1e15 hundredths that is at most 13
  // integer digits, point, two decimals and a sign, well inside 24.
  auto whole = static_cast<long long>(std::fabs(hundredths));
  const int cents = static_cast<int>(whole % 100);
  whole /= 100;
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  // Trailing zero of the cents is dropped: 1250 → cents 50 → "12.5"; 307 → cents 7 → "3.07"; 1200
  // → no fraction → "12".
  if (cents != 0) {
    if (cents % 10 != 0) *--p = static_cast<char>('0' + cents % 10);
    *--p = static_cast<char>('0' + cents / 10);
    *--p = '.';
  }
  // do-while, so a zero integer part is still written: 25 hundredths → "0.25".
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  // Sign comes from hundredths, so −0.5 → "-0.5".
  if (hundredths < 0) *--p = '-';
  return std::string(p, end);
}

// Setting a name again replaces its value where it first stood, so attribute order is the order of
// first setting.
Node& Node::set(std::string_view name, double value) {
  std::string text = number(value);
  for (auto& [k, v] : attrs) {
    if (k == name) {
      v = std::move(text);
      return *this;
    }
  }
  attrs.emplace_back(std::string(name), std::move(text));
  return *this;
}

Node& Node::set(std::string_view name, std::string_view value) {
  for (auto& [k, v] : attrs) {
    if (k == name) {
      v = value;
      return *this;
    }
  }
  attrs.emplace_back(std::string(name), std::string(value));
  return *this;
}

Node& Node::stroke(std::string_view colour, double width) {
  set("stroke", colour);
  return set("stroke-width", width);
}

// Each call appends another <title> child; calling it twice gives two tooltips.
Node& Node::title(std::string_view content) {
  Node t("title");
  t.text = content;
  children.push_back(std::move(t));
  return *this;
}

Node& Node::add(Node child) {
  children.push_back(std::move(child));
  // Reference points into children and is invalidated by a later add on the same parent, since the
  // vector may reallocate.
  return children.back();
}

const std::string* Node::attr(std::string_view name) const {
  for (const auto& [k, v] : attrs) {
    if (k == name) return &v;
  }
  return nullptr;
}

Node rect(double x, double y, double width, double height, double radius) {
  Node n("rect");
  n.set("x", x).set("y", y).set("width", width).set("height", height);
  // rx is written only for a positive radius.
  if (radius > 0) n.set("rx", radius);
  return n;
}

Node circle(double cx, double cy, double r) {
  Node n("circle");
  n.set("cx", cx).set("cy", cy).set("r", r);
  return n;
}

Node line(double x1, double y1, double x2, double y2) {
  Node n("line");
  n.set("x1", x1).set("y1", y1).set("x2", x2).set("y2", y2);
  return n;
}

Node path(std::string_view d) {
  Node n("path");
  n.set("d", d);
  return n;
}

Node text(double x, double y, std::string_view content, double size, std::string_view anchor, bool bold) {
  Node n("text");
  n.set("x", x).set("y", y).set("font-size", size);
  // "start" is SVG's default anchor, so it is left out; bold is the only weight written.
  if (anchor != "start") n.set("text-anchor", anchor);
  if (bold) n.set("font-weight", "700");
  n.text = content;
  return n;
}

Node group() { return Node("g"); }

Node translated(double x, double y) {
  Node n("g");
  n.set("transform", "translate(" + number(x) + " " + number(y) + ")");
  return n;
}

// Works byte by byte, so UTF-8 multibyte text passes through unchanged.
std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// var(--tv-name) → the light colour, wherever it appears in a value.
std::string resolveTokens(std::string_view value) {
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    // Each var(--tv-name) is replaced by its light value, and an unknown name becomes #000000. An
    // unclosed var( stops the scan and the rest is copied as it stands.
    std::size_t at = value.find("var(--tv-", i);
    if (at == std::string_view::npos) break;
    std::size_t end = value.find(')', at);
    if (end == std::string_view::npos) break;
    out.append(value.substr(i, at - i));
    // 9 is the length of "var(--tv-".
    std::string_view name = value.substr(at + 9, end - at - 9);
    std::string_view light = lightValue(name);
    out.append(light.empty() ? std::string_view("#000000") : light);
    i = end + 1;
  }
  out.append(value.substr(i));
  return out;
}

bool isDataAttr(std::string_view name) { return name.rfind("data-", 0) == 0; }

}  // namespace

void appendMarkup(std::string& out, const Node& node, const MarkupOptions& options) {
  // Skipping a ui-only node also skips its whole subtree.
  if (node.uiOnly && !options.interactive) return;
  out += '<';
  out += node.tag;
  for (const auto& [k, v] : node.attrs) {
    if (!options.interactive && isDataAttr(k)) continue;
    out += ' ';
    out += k;
    out += "=\"";
    out += escapeXml(options.resolveTheme ? resolveTokens(v) : v);
    out += '"';
  }
  // Self-closing only when the node has neither text nor children.
  if (node.text.empty() && node.children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  out += escapeXml(node.text);
  for (const Node& c : node.children) appendMarkup(out, c, options);
  out += "</";
  out += node.tag;
  out += '>';
}

std::string markup(const std::vector<Node>& nodes, const MarkupOptions& options) {
  std::string out;
  for (const Node& n : nodes) appendMarkup(out, n, options);
  return out;
}

namespace {

bool nodesEqual(const Node& a, const Node& b) {
  // Attributes compare in order, so the same attributes set in another order make the nodes
  // differ.
  if (a.tag != b.tag || a.uiOnly != b.uiOnly || a.text != b.text || a.attrs != b.attrs) return false;
  if (a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!nodesEqual(a.children[i], b.children[i])) return false;
  }
  return true;
}

}  // namespace

bool Group::operator==(const Group& other) const {
  if (id != other.id || layer != other.layer || x != other.x || y != other.y || cls != other.cls ||
      data != other.data || nodes.size() != other.nodes.size()) {
    return false;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodesEqual(nodes[i], other.nodes[i])) return false;
  }
  return true;
}

Group sceneGroup(std::string id, Layer layer, double x, double y) {
  Group g;
  g.id = std::move(id);
  g.layer = layer;
  g.x = x;
  g.y = y;
  return g;
}

std::string writeSvg(const Scene& scene) {
  // Export options: no ui-only nodes, no data-* attributes, light theme colours written in place
  // of tokens.
  MarkupOptions options{.interactive = false, .resolveTheme = true};
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Size in millimetres with a viewBox in drawing units, so one unit is one millimetre.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(scene.width) + "mm\" height=\"" +
         number(scene.height) + "mm\" viewBox=\"0 0 " + number(scene.width) + " " + number(scene.height) +
         "\" font-family=\"Liberation Sans, Arial, sans-serif\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + number(scene.width) + "\" height=\"" + number(scene.height) +
         "\" fill=\"#ffffff\"/>\n";
  for (const Group& g : scene.groups) {
    std::string inner;
    for (const Node& n : g.nodes) appendMarkup(inner, n, options);
    // A group whose nodes write nothing, e.g. only ui-only parts, is left out entirely; group data
    // attributes are never written in exports.
    if (inner.empty()) continue;
    out += "<g transform=\"translate(" + number(g.x) + " " + number(g.y) + ")\"";
    if (!g.cls.empty()) out += " class=\"" + escapeXml(g.cls) + "\"";
    out += ">";
    out += inner;
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

Json groupJson(const Group& group) {
  Json j = Json::object();
  j["id"] = group.id;
  // Layer travels as its integer index in the enum.
  j["layer"] = static_cast<int>(group.layer);
  j["x"] = group.x;
  j["y"] = group.y;
  if (!group.cls.empty()) j["cls"] = group.cls;
  if (!group.data.empty()) {
    Json data = Json::object();
    for (const auto& [k, v] : group.data) data[k] = v;
    j["data"] = std::move(data);
  }
  // Default options: interactive markup with theme tokens kept as var() references.
  j["svg"] = markup(group.nodes);
  return j;
}

SceneDelta diffScenes(const Scene& before, const Scene& after) {
  // Keys are views of the ids in before, which must outlive this map; with duplicate ids emplace
  // keeps the first.
  std::unordered_map<std::string_view, const Group*> old;
  old.reserve(before.groups.size());
  for (const Group& g : before.groups) old.emplace(g.id, &g);
  SceneDelta delta;
  for (const Group& g : after.groups) {
    auto it = old.find(g.id);
    if (it == old.end()) {
      // An id absent from before counts as changed, so new groups go out whole.
      delta.changed.push_back(&g);
      continue;
    }
    if (!(*it->second == g)) delta.changed.push_back(&g);
    // Erasing matched ids leaves exactly the groups that vanished.
    old.erase(it);
  }
  // Removed ids are listed in before's order.
  for (const Group& g : before.groups) {
    if (old.count(g.id)) delta.removed.push_back(g.id);
  }
  return delta;
}

Json deltaJson(const Scene& after, const SceneDelta& delta) {
  Json j = Json::object();
  j["width"] = after.width;
  j["height"] = after.height;
  Json groups = Json::array();
  // Pointers in delta must still point into a live after.
  for (const Group* g : delta.changed) groups.push_back(groupJson(*g));
  j["groups"] = std::move(groups);
  Json removed = Json::array();
  for (const std::string& id : delta.removed) removed.push_back(id);
  j["removed"] = std::move(removed);
  return j;
}

}  // namespace tarvel::canvas
