// A rail on the board drawing: its title, the bed with module ticks, the DIN rail itself and, in
// edit mode, the grips that change its length and the room under it.
#include <cmath>
#include <map>
#include <set>

#include "canvas/board_view_parts.h"
#include "canvas/board_view_texts.h"
#include "canvas/board_views.h"
#include "canvas/text_fit.h"
#include "canvas/theme.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"

namespace tarvel::canvas {
namespace {

constexpr double kRailTitleLift = 14;
constexpr double kDinHeight = 35;
constexpr double kDinOverhang = 6;

// Whether some three-phase comb group stands on top terminals of one of the rail's devices. A
// group's bars go above the devices unless every terminal of the group is a bottom one, and there
// their phase names would cover the rail's title.
bool railCarriesCombGroupOnTop(const Rail& rail, const Document& document) {
  std::map<std::string, const Device*, std::less<>> devices;
  for (const Device& d : rail.devices) devices.emplace(d.id, &d);
  if (devices.empty()) return false;

  std::map<std::string, std::vector<const Busbar*>, std::less<>> groups;
  for (const Busbar& b : document.panel.busbars) {
    if (b.kind == "comb" && b.group) groups[*b.group].push_back(&b);
  }
  for (const auto& [group, combs] : groups) {
    bool allBottom = true;
    bool onThisRail = false;
    for (const Busbar* comb : combs) {
      if (!comb->terminals) continue;
      for (const std::string& ref : *comb->terminals) {
        const TerminalRef parsed = parseTerminalRef(ref);
        auto it = devices.find(parsed.ownerId);
        if (it != devices.end()) onThisRail = true;
        std::string side;
        if (const std::optional<DeviceLocation> where = findDevice(document, parsed.ownerId)) {
          for (const TerminalDescriptor& t : deviceTerminals(*where->device)) {
            if (t.key == parsed.key) side = t.side;
          }
        }
        if (side != "bottom") allBottom = false;
      }
    }
    if (onThisRail && !allBottom) return true;
  }
  return false;
}

}  // namespace

Group railView(const RailBox& box, const Document& document, const ViewContext& context) {
  const Rail& rail = *box.rail;
  const BoardViewTexts texts(context.messages);
  Group g = sceneGroup("rail:" + rail.id, Layer::Rails, box.x, box.y);

  const double width = box.width;
  const double lift = railCarriesCombGroupOnTop(rail, document) ? kRailTitleLift : 0;

  // The bed: the device area with a tick at every inner module boundary.
  Node bed = group();
  bed.cls("rail-bed");
  bed.add(rect(0, 0, width, kDeviceHeight, 1)).fill(token("rail-bed"));
  const int modules = static_cast<int>(std::floor(width / kModule + 0.5));
  for (int m = 1; m < modules; ++m) {
    bed.add(line(m * kModule, 0, m * kModule, kDeviceHeight)).stroke(token("rail-tick"), 0.4);
  }
  g.nodes.push_back(std::move(bed));

  // The DIN rail: a top-hat profile seen from the front, flanges above and below the recessed web,
  // with the long mounting slots of a real rail.
  const double top = (kDeviceHeight - kDinHeight) / 2;
  Node din = group();
  din.cls("din");
  din.add(rect(-kDinOverhang, top, width + 2 * kDinOverhang, kDinHeight, 0.8))
      .fill(token("din"))
      .stroke(token("din-edge"), 0.5);
  din.add(rect(-kDinOverhang, top + 5, width + 2 * kDinOverhang, kDinHeight - 10)).fill(token("din-web"));
  for (double x = 12.5; x + 7.5 <= width + kDinOverhang - 2; x += 25) {
    din.add(rect(x - 7.5, top + kDinHeight / 2 - 2.6, 15, 5.2, 2.6)).fill(token("din-slot"));
  }
  g.nodes.push_back(std::move(din));

  g.nodes.push_back(selectionOutline(-kDinOverhang - 2, -2, width + 2 * kDinOverhang + 4, kDeviceHeight + 4, 3));

  // The title; in edit mode it is the rail's grab handle.
  const std::string name = rail.name && !rail.name->empty() ? *rail.name : rail.id;
  Json params = Json::object();
  params["name"] = name;
  params["n"] = rail.modules;
  const std::string title = texts.t("panel.rail.title", params);
  const double titleY = -8 - lift;
  const double titleWidth = std::max(width, 6 * kModule);
  Node head = group();
  head.cls("rail-title");
  if (context.edit) {
    head.set("data-rail-id", rail.id);
    head.add(rect(-2, titleY - 7.5, std::min(titleWidth, textWidthPerUnit(title, true) * 7) + 4, 10))
        .fill("transparent")
        .ui();
  }
  const std::string shown = fitLine(title, titleWidth, 7, true);
  head.add(text(0, titleY, shown, 7, "start", true)).fill(token("ink-soft"));
  if (context.edit) head.title(texts.t("panel.rail.select"));
  else if (shown != title) head.title(title);
  g.nodes.push_back(std::move(head));

  if (context.edit) {
    // Length grip at the right end, centred on the rail's middle.
    Node resize = group();
    resize.cls("rail-grip rail-resize").set("data-rail-resize", rail.id).ui();
    resize.title(texts.t("panel.rail.resize"));
    resize.add(rect(width + 4, 23, 12, 44)).fill("transparent");
    resize.add(rect(width + 7, 31, 6, 28, 3)).fill(token("grip")).stroke(token("grip-edge"), 0.5);
    for (double y : {41.0, 45.0, 49.0}) resize.add(line(width + 8.5, y, width + 11.5, y)).stroke(token("grip-edge"), 0.5);
    g.nodes.push_back(std::move(resize));

    // Gap grip under the middle of the rail.
    Node gap = group();
    gap.cls("rail-grip rail-gap").set("data-rail-gap", rail.id).ui();
    gap.title(texts.t("panel.rail.gap"));
    gap.add(rect(width / 2 - 26, 97, 52, 14)).fill("transparent");
    gap.add(rect(width / 2 - 16, 101, 32, 6, 3)).fill(token("grip")).stroke(token("grip-edge"), 0.5);
    for (double x : {-4.0, 0.0, 4.0}) gap.add(line(width / 2 + x, 102.5, width / 2 + x, 105.5)).stroke(token("grip-edge"), 0.5);
    g.nodes.push_back(std::move(gap));
  }
  return g;
}

}  // namespace tarvel::canvas
