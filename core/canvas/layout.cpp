// The board's geometry: where rails, sources, terminal bars, cable lines and panel frames sit, where
// every terminal is, how big the drawing is, which rail a pointer is over and the view that fits it.
#include "canvas/layout.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"

namespace tarvel::canvas {
namespace {

// Space a rail takes in its column: 90 of devices and 92 for wires and titles.
constexpr double kRailPitch = 182;

// Only a document with two or more panels needs feeder lookups; otherwise everything belongs to
// main.
bool layoutMulti(const Document& d) { return d.panels.size() > 1; }

// An unset, negative or non-finite gap counts as no gap.
double railGapOf(const Rail& rail) {
  const double gap = rail.schemeGap.value_or(0);
  return std::isfinite(gap) && gap > 0 ? gap : 0;
}

// Pins drawn for a terminal bar: its terminals, or 6 for a bar whose size is unknown.
int layoutPinCount(const Busbar& bar) {
  const auto n = static_cast<int>(busbarTerminals(bar).size());
  return n > 0 ? n : 6;
}

// Example: a bar of 6 pins is 20 + 6 × 13 + 4 = 102 units wide.
double busWidthOf(const Busbar& bar) { return 20 + layoutPinCount(bar) * 13 + 4; }
// Cables of five cores or more get the wider box, with room for their extra terminals.
double lineWidthOf(const Line& line) { return line.cable.cores >= 5 ? 162 : 126; }

// The comparisons are strict, so two boxes exactly `margin` apart do not overlap.
bool overlapsWithin(const Rect& a, const Rect& b, double margin) {
  return a.x < b.x + b.width + margin && b.x < a.x + a.width + margin && a.y < b.y + b.height + margin &&
         b.y < a.y + a.height + margin;
}

// Who feeds what: the panel of each device and the panel each line feeds, looked up once per layout
// instead of once per wire.
struct FeederIndex {
  bool multi = false;
  std::unordered_map<std::string, std::string> devicePanel;
  std::unordered_map<std::string, std::string> lineFeeds;
  std::unordered_map<std::string, const Busbar*> bars;

  // With a single panel the maps stay empty, because busFeeder and lineFeeder return main before
  // consulting them.
  explicit FeederIndex(const Document& d) : multi(layoutMulti(d)) {
    if (!multi) return;
    for (const auto& rail : d.panel.rails) {
      const std::string panel = panelOf(rail);
      for (const auto& dev : rail.devices) devicePanel.emplace(dev.id, panel);
    }
    for (const auto& l : d.lines) {
      if (l.feeds && !l.feeds->empty()) lineFeeds.emplace(l.id, *l.feeds);
    }
    for (const auto& b : d.panel.busbars) {
      // Only terminal bars are indexed, not combs. The pointers point into the document and stay
      // valid only while its bar list is unchanged.
      if (b.kind == "bus") bars.emplace(b.id, &b);
    }
  }
};

// The most frequent entry; the first reached wins a tie; "main" when there is none.
std::string mostCounted(const std::vector<std::string>& panels) {
  // A linear search keeps the counts in first-seen order. Together with the strict comparison
  // below, this makes {A, B, B, A} yield A.
  std::vector<std::pair<std::string, int>> counts;
  for (const auto& p : panels) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == p; });
    if (it == counts.end()) counts.emplace_back(p, 1);
    else ++it->second;
  }
  std::string best(kMainPanelId);
  int bestCount = 0;
  for (const auto& [p, n] : counts) {
    if (n > bestCount) {
      best = p;
      bestCount = n;
    }
  }
  return best;
}

// The other end of a wire when one end is owned by `ownerId` (and, when `keySuffix` is given, that
// end's key ends with it).
template <class F>
void forOtherEnds(const Document& d, std::string_view ownerId, std::string_view keySuffix, F&& visit) {
  auto matches = [&](const std::string& ref) {
    const TerminalRef r = parseTerminalRef(ref);
    if (r.ownerId != ownerId) return false;
    return keySuffix.empty() ||
           (r.key.size() >= keySuffix.size() && r.key.compare(r.key.size() - keySuffix.size(), keySuffix.size(), keySuffix) == 0);
  };
  for (const auto& w : d.wires) {
    // A wire with both ends on the owner visits only its `to` end, because of the else.
    if (matches(w.from)) visit(parseTerminalRef(w.to));
    else if (matches(w.to)) visit(parseTerminalRef(w.from));
  }
}

// A bar belongs to the panel that most of its wired neighbours belong to. A neighbour counts if it
// is a device on a rail, or a line reached at an end key ending in ".end", which stands for the
// panel that line feeds.
std::string busFeeder(const Document& d, const FeederIndex& index, const Busbar& bus) {
  if (!index.multi) return std::string(kMainPanelId);
  std::vector<std::string> seen;
  forOtherEnds(d, bus.id, {}, [&](const TerminalRef& other) {
    if (auto it = index.devicePanel.find(other.ownerId); it != index.devicePanel.end()) {
      seen.push_back(it->second);
    } else if (auto fed = index.lineFeeds.find(other.ownerId);
               fed != index.lineFeeds.end() && other.key.size() > 4 && other.key.substr(other.key.size() - 4) == ".end") {
      seen.push_back(fed->second);
    }
  });
  return mostCounted(seen);
}

// A line's panel is decided only by what its ".start" terminals are wired to. A device counts with
// its rail's panel. A terminal bar counts with its own feeder, which is recomputed for every such
// wire.
std::string lineFeeder(const Document& d, const FeederIndex& index, const Line& line) {
  if (!index.multi) return std::string(kMainPanelId);
  std::vector<std::string> seen;
  forOtherEnds(d, line.id, ".start", [&](const TerminalRef& other) {
    if (auto it = index.devicePanel.find(other.ownerId); it != index.devicePanel.end()) {
      seen.push_back(it->second);
    } else if (auto bar = index.bars.find(other.ownerId); bar != index.bars.end()) {
      seen.push_back(busFeeder(d, index, *bar->second));
    }
  });
  return mostCounted(seen);
}

// Width of a panel's row of unpositioned terminal bars and lines.
struct ExtraRow {
  double width = 0;
  bool any = false;
};

std::unordered_map<std::string, ExtraRow> extraRows(const Document& d) {
  const FeederIndex index(d);
  // Bars and lines go on separate rows, so their sums are kept apart and the row's width is the
  // wider of the two.
  std::unordered_map<std::string, std::pair<double, double>> sums;  // bars, lines (with spacing)
  std::unordered_map<std::string, ExtraRow> rows;
  for (const auto& b : d.panel.busbars) {
    // Positioned bars and lines sit where they were put and take no room in the row.
    if (b.kind != "bus" || b.position) continue;
    const std::string panel = busFeeder(d, index, b);
    sums[panel].first += busWidthOf(b) + 18;
    rows[panel].any = true;
  }
  for (const auto& l : d.lines) {
    if (l.position) continue;
    const std::string panel = lineFeeder(d, index, l);
    sums[panel].second += lineWidthOf(l) + 16;
    rows[panel].any = true;
  }
  for (auto& [panel, row] : rows) {
    const auto& [bars, lines] = sums[panel];
    // The last item of a row has no spacing after it.
    row.width = std::max({bars > 0 ? bars - 18 : 0.0, lines > 0 ? lines - 16 : 0.0, 0.0});
  }
  return rows;
}

double extraWidthOf(const std::unordered_map<std::string, ExtraRow>& rows, const std::string& panel) {
  auto it = rows.find(panel);
  return it == rows.end() ? 0 : it->second.width;
}

// The rails laid in one column from `top`: y = top + Σ(182 + gap of earlier rails) + 22.
void layoutStackColumn(std::vector<RailBox>& boxes, const std::vector<std::size_t>& members, double x, double top) {
  // Example: with top 192 and no gaps, the first rail sits at y 214 and the second at 396.
  double y = top;
  for (std::size_t i : members) {
    boxes[i].x = x;
    boxes[i].y = y + 22;
    y += kRailPitch + boxes[i].gap;
  }
}

double layoutWidestRail(const std::vector<RailBox>& boxes, const std::vector<std::size_t>& members) {
  double w = 0;
  for (std::size_t i : members) w = std::max(w, boxes[i].width);
  return w;
}

// Where a panel's unpositioned bars and lines start: its left edge and the bottom of its rails.
struct PanelBottom {
  double x = 40;
  double bottom = 152;
};

// Each placed panel gets its leftmost rail x and lowest rail bottom, gap included. Main's bottom
// is taken from the last unplaced rail in list order. When every rail is placed, main's bottom is
// the lowest of all rails instead.
std::unordered_map<std::string, PanelBottom> panelBottoms(const std::vector<RailBox>& rails) {
  std::unordered_map<std::string, PanelBottom> out;
  PanelBottom main;
  bool anyUnplaced = false;
  double lowest = -std::numeric_limits<double>::infinity();
  for (const auto& r : rails) {
    const double bottom = r.y + r.height + r.gap;
    lowest = std::max(lowest, bottom);
    if (!r.placed) {
      main.bottom = bottom;
      anyUnplaced = true;
      continue;
    }
    auto [it, fresh] = out.try_emplace(r.panelId, PanelBottom{r.x, bottom});
    if (!fresh) {
      it->second.x = std::min(it->second.x, r.x);
      it->second.bottom = std::max(it->second.bottom, bottom);
    }
  }
  if (!anyUnplaced && !rails.empty()) main.bottom = lowest;
  // Main always has an entry, so the fallback in bottomFor always finds one.
  out[std::string(kMainPanelId)] = main;
  return out;
}

const PanelBottom& bottomFor(const std::unordered_map<std::string, PanelBottom>& bottoms, const std::string& panel) {
  auto it = bottoms.find(panel);
  return it != bottoms.end() ? it->second : bottoms.at(std::string(kMainPanelId));
}

// The key under which a panel's running x is kept: a panel without an entry shares main's row.
std::string rowKey(const std::unordered_map<std::string, PanelBottom>& bottoms, const std::string& panel) {
  return bottoms.count(panel) ? panel : std::string(kMainPanelId);
}

// ---- sources ----

double sourceModules(const Source& s) {
  // Widths in modules by source type. Example: a three-phase inverter with PV and a generator
  // input is 14 + 4 + 3 + 3 = 24 modules.
  const bool three = sourcePhases(s).size() == 3;
  const SourceSpec* spec = s.spec ? &*s.spec : nullptr;
  if (s.type == "grid") return three ? 8 : 6;
  if (s.type == "battery" || s.type == "solar") return 6;
  if (s.type == "inverter") {
    const bool pv = spec && spec->pvMaxW && *spec->pvMaxW != 0;
    double m = pv ? 14 : 11;
    if (three) m += 4;
    if (spec && spec->generatorInput.value_or(false)) m += (three ? 3 : 1) + 3;
    return m;
  }
  if (s.type == "stabilizer" && three) return 13;
  return 8;
}

// The slot (module) of each source terminal, in the order of the terminal list.
std::vector<double> sourceSlots(const Source& s, std::size_t count) {
  const bool three = sourcePhases(s).size() == 3;
  std::vector<double> slots;
  if (s.type == "battery" || s.type == "solar") {
    slots = {4, 1};
  } else if (s.type == "pv_inverter") {
    slots = {1, 0, 5, 6, 7};
  } else if (s.type == "stabilizer" && three) {
    slots = {0, 1, 2, 3, 4, 8, 9, 10, 11, 12};
  } else if (s.type == "stabilizer" || s.type == "power_station") {
    slots = {0, 1, 2, 5, 6, 7};
  } else if (s.type == "inverter") {
    const SourceSpec* spec = s.spec ? &*s.spec : nullptr;
    if (three) slots = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 13, 12};
    else slots = {0, 1, 2, 4, 5, 6, 9, 8};
    if (spec && spec->pvMaxW && *spec->pvMaxW != 0) {
      slots.push_back(three ? 16 : 12);
      slots.push_back(three ? 15 : 11);
    }
    // The generator input follows after a gap of two modules.
    double next = *std::max_element(slots.begin(), slots.end()) + 3;
    while (slots.size() < count) slots.push_back(next++);
  }
  // Grids, generators and anything else: one terminal per module from the left.
  for (double next = slots.empty() ? 0 : slots.back() + 1; slots.size() < count;) slots.push_back(next++);
  // Cuts off preset slots when the source has fewer terminals than the list holds.
  slots.resize(count);
  return slots;
}

}  // namespace

// ---- rails ----

std::vector<RailBox> railBoxes(const Document& document, const LayoutOptions& options) {
  const auto& rails = document.panel.rails;
  const bool multi = layoutMulti(document);
  // Rail gaps take room only in the placed view without cabinets.
  const bool gaps = options.placed && !options.cabinets;
  std::vector<RailBox> boxes;
  boxes.reserve(rails.size());
  const std::vector<Panel> panels = multi ? document.panels : std::vector<Panel>{};
  auto namesPanel = [&](const std::string& id) {
    return std::any_of(panels.begin(), panels.end(), [&](const Panel& p) { return p.id == id; });
  };
  for (const auto& rail : rails) {
    RailBox box;
    box.rail = &rail;
    box.panelId = panelOf(rail);
    box.width = rail.modules * kModule;
    box.gap = gaps ? railGapOf(rail) : 0;
    // A rail whose panel id names no document panel falls back to main's column.
    box.placed = multi && box.panelId != kMainPanelId && namesPanel(box.panelId);
    boxes.push_back(std::move(box));
  }

  // One column for all rails, starting at y 152, with an extra 40 before each change of panel.
  // Example: in a multi-panel document the first rail lands at 152 + 40 + 22 = 214.
  if (!multi || (!options.placed && !options.cabinets)) {
    double y = 152;
    const std::string* previous = nullptr;
    for (auto& box : boxes) {
      if (multi && (!previous || *previous != box.panelId)) y += 40;
      previous = &box.panelId;
      box.x = 40;
      box.y = y + 22;
      y += kRailPitch + box.gap;
    }
    return boxes;
  }

  // One column per panel: main's at the left, positioned panels where they were put, the others
  // in a row to the right of everything.
  const auto rows = extraRows(document);
  std::vector<std::size_t> mainColumn;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (!boxes[i].placed) mainColumn.push_back(i);
  }
  layoutStackColumn(boxes, mainColumn, 40, 192);
  // Main's column is at least 324 wide, and wide enough for its rails and its row of unpositioned
  // items.
  const double mainWidth =
      std::max({324.0, layoutWidestRail(boxes, mainColumn), extraWidthOf(rows, std::string(kMainPanelId))});

  struct Column {
    const Panel* panel;
    std::vector<std::size_t> members;
    double width;
  };
  std::vector<Column> columns;
  for (const auto& p : panels) {
    if (p.id == kMainPanelId) continue;
    Column c{&p, {}, 0};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].placed && boxes[i].panelId == p.id) c.members.push_back(i);
    }
    // A panel without rails gets no column.
    if (c.members.empty()) continue;
    c.width = std::max(layoutWidestRail(boxes, c.members), extraWidthOf(rows, p.id));
    columns.push_back(std::move(c));
  }

  // Positioned panels first: the row of the others starts right of them.
  std::vector<Rect> taken;  // occupied areas for the 3D view's collision shift
  // In the cabinet view, main's column claims an area of unbounded height from x −20, which
  // positioned panels must avoid.
  if (options.cabinets) taken.push_back({-20, 92, 40 + mainWidth + 60 + 20, std::numeric_limits<double>::infinity()});
  double rightEdge = 40 + mainWidth;
  for (auto& c : columns) {
    if (!c.panel->position) continue;
    const Point& at = *c.panel->position;
    double shift = 0;
    if (options.cabinets) {
      const auto row = rows.find(c.panel->id);
      const bool extra = row != rows.end() && row->second.any;
      // The area a positioned panel's cabinet takes: its column plus margins, 182 per rail, and
      // 364 more when it has a row of unpositioned bars or lines.
      Rect area{at.x, at.y, 14 + c.width + 60, 40 + static_cast<double>(c.members.size()) * kRailPitch + (extra ? 364 : 0)};
      // Pushed right past whatever it overlaps until it overlaps nothing; each push clears one
      // earlier area, so as many rounds as areas suffice.
      for (std::size_t round = 0; round <= taken.size(); ++round) {
        const Rect* hit = nullptr;
        for (const auto& t : taken) {
          if (overlapsWithin(area, t, 0)) {
            hit = &t;
            break;
          }
        }
        if (!hit) break;
        // Moves the area to 140 right of the area it hit, and adds that move to the shift applied
        // to its rails.
        const double push = hit->x + hit->width + 140 - area.x;
        area.x += push;
        shift += push;
      }
      taken.push_back(area);
    }
    // A positioned panel's rails start 14 right of and 34 below its position, plus any shift from
    // collisions.
    layoutStackColumn(boxes, c.members, at.x + 14 + shift, at.y + 34);
    rightEdge = std::max(rightEdge, at.x + 14 + shift + c.width);
  }
  // Unpositioned panels line up 140 right of everything so far, 140 apart, each at the main
  // column's top.
  double u = rightEdge + 140;
  for (auto& c : columns) {
    if (c.panel->position) continue;
    layoutStackColumn(boxes, c.members, u, 192);
    u += c.width + 140;
  }
  return boxes;
}

// ---- which panel feeds what ----

std::string feederOf(const Document& document, const Busbar& bus) {
  // Builds a fresh index on each call; the layout itself reuses one index per pass instead.
  return busFeeder(document, FeederIndex(document), bus);
}

std::string feederOf(const Document& document, const Line& line) {
  return lineFeeder(document, FeederIndex(document), line);
}

// Only x moves. Each round jumps to `margin` right of the first fixed box overlapped, and stops
// when nothing overlaps or after one round per fixed box plus one.
double freeSpot(double x, double y, double w, double h, const std::vector<Rect>& fixed, double margin) {
  for (std::size_t round = 0; round <= fixed.size(); ++round) {
    const Rect here{x, y, w, h};
    bool moved = false;
    for (const auto& f : fixed) {
      if (overlapsWithin(here, f, margin)) {
        x = f.x + f.width + margin;
        moved = true;
        break;
      }
    }
    if (!moved) break;
  }
  return x;
}

// ---- sources ----

std::vector<SourceBox> sourceBoxes(const Document& document) {
  std::vector<SourceBox> boxes;
  boxes.reserve(document.sources.size());
  std::vector<Rect> positioned;
  for (const auto& s : document.sources) {
    SourceBox box;
    box.source = &s;
    // Terminal x is the slot's module plus 9 into it, measured from the source's left edge.
    box.width = sourceModules(s) * kModule;
    const auto terminals = sourceTerminals(s);
    const auto slots = sourceSlots(s, terminals.size());
    for (std::size_t i = 0; i < terminals.size(); ++i) {
      box.terminals.push_back({terminals[i].key, terminals[i].conductor, slots[i] * kModule + 9});
    }
    // Positioned sources keep their point and become obstacles for the row of the others.
    if (s.position) {
      box.free = true;
      box.x = s.position->x;
      box.y = s.position->y;
      positioned.push_back({box.x, box.y, box.width, box.height});
    }
    boxes.push_back(std::move(box));
  }
  double x = 40;
  for (auto& box : boxes) {
    if (box.free) continue;
    // Unpositioned sources run left to right at y 40 from x 40, 24 apart, stepping past positioned
    // ones.
    box.y = 40;
    box.x = freeSpot(x, box.y, box.width, box.height, positioned, 24);
    x = box.x + box.width + 24;
  }
  return boxes;
}

// ---- terminal bars ----

std::vector<BusBox> busBoxes(const Document& document, const std::vector<RailBox>& rails) {
  const FeederIndex index(document);
  const auto bottoms = panelBottoms(rails);
  std::vector<BusBox> boxes;
  std::vector<Rect> positioned;
  for (const auto& b : document.panel.busbars) {
    if (b.kind != "bus") continue;
    BusBox box;
    box.bus = &b;
    box.panelId = busFeeder(document, index, b);
    box.width = busWidthOf(b);
    const int pins = layoutPinCount(b);
    // Example: pin 1 sits at 26.5 and pin 6 at 26.5 + 5 × 13 = 91.5 from the bar's left edge.
    for (int p = 1; p <= pins; ++p) box.pins.push_back({p, 26.5 + (p - 1) * 13});
    if (b.position) {
      box.free = true;
      box.x = b.position->x;
      box.y = b.position->y;
      positioned.push_back({box.x, box.y, box.width, box.height});
    }
    boxes.push_back(std::move(box));
  }
  std::unordered_map<std::string, double> running;
  for (auto& box : boxes) {
    if (box.free) continue;
    const PanelBottom& panel = bottomFor(bottoms, box.panelId);
    // Bars of panels without rails share main's running x via rowKey, so they continue main's row
    // rather than overlap it.
    auto [it, fresh] = running.try_emplace(rowKey(bottoms, box.panelId), panel.x);
    // Unpositioned bars sit 34 below their panel's lowest rail and are placed 18 apart, avoiding
    // positioned bars.
    box.y = panel.bottom + 34;
    box.x = freeSpot(it->second, box.y, box.width, box.height, positioned, 18);
    it->second = box.x + box.width + 18;
  }
  return boxes;
}

// ---- cable lines ----

std::vector<LineBox> lineBoxes(const Document& document, const std::vector<RailBox>& rails,
                               const std::vector<BusBox>& buses) {
  const FeederIndex index(document);
  const auto bottoms = panelBottoms(rails);
  std::vector<LineBox> boxes;
  boxes.reserve(document.lines.size());
  std::vector<Rect> positioned;
  for (const auto& b : buses) {
    if (b.free) positioned.push_back({b.x, b.y, b.width, b.height});
  }
  for (const auto& l : document.lines) {
    LineBox box;
    box.line = &l;
    box.panelId = lineFeeder(document, index, l);
    box.width = lineWidthOf(l);
    // A row per fixture and under it a row per appliance plugged into it, 13 apart from y = 40.
    double rowY = 40;
    for (const auto& f : document.fixtures) {
      if (f.lineId != l.id) continue;
      OutletRow row{&f, rowY, {}};
      rowY += 13;
      for (const auto& a : document.appliances) {
        if (a.fixtureId != f.id) continue;
        row.appliances.push_back({&a, rowY});
        rowY += 13;
      }
      box.outlets.push_back(std::move(row));
    }
    box.height = std::max(rowY + 6, 53.0);
    const auto cores = lineConductors(l.cable.cores);
    for (std::size_t i = 0; i < cores.size(); ++i) {
      // Each conductor gets a "<core>.start" terminal, one module apart from 9 in.
      box.terminals.push_back({cores[i] + ".start", cores[i], static_cast<double>(i) * kModule + 9});
    }
    if (l.position) {
      box.x = l.position->x;
      box.y = l.position->y;
      // Positioned lines are collected in this first pass, so the placement pass below avoids all
      // of them, whatever their order.
      positioned.push_back({box.x, box.y, box.width, box.height});
    }
    boxes.push_back(std::move(box));
  }
  std::unordered_map<std::string, double> running;
  for (auto& box : boxes) {
    if (box.line->position) continue;
    const std::string key = rowKey(bottoms, box.panelId);
    const PanelBottom& panel = bottomFor(bottoms, box.panelId);
    double top = panel.bottom;
    for (const auto& b : buses) {
      // Unpositioned lines go below the lowest unpositioned bar in the same row, or below the
      // rails when there is none.
      if (!b.free && rowKey(bottoms, b.panelId) == key) top = std::max(top, b.y + b.height);
    }
    auto [it, fresh] = running.try_emplace(key, panel.x);
    // Lines sit 70 under that top, 16 apart, and step past positioned bars and lines.
    box.y = top + 70;
    box.x = freeSpot(it->second, box.y, box.width, box.height, positioned, 16);
    it->second = box.x + box.width + 16;
  }
  return boxes;
}

// ---- panel frames ----

std::vector<PanelFrame> panelFrames(const Document& document, const std::vector<RailBox>& rails,
                                    const std::vector<LineBox>& lines) {
  // Every id in `order` comes from some rail, so each frame below finds at least one rail and
  // `first` and `last` are set.
  std::vector<std::string> order;  // panels with rails, in panel order, then any other panel ids of rails
  for (const auto& p : panelsOf(document)) {
    if (std::any_of(rails.begin(), rails.end(), [&](const RailBox& r) { return r.panelId == p.id; })) order.push_back(p.id);
  }
  for (const auto& r : rails) {
    if (std::find(order.begin(), order.end(), r.panelId) == order.end()) order.push_back(r.panelId);
  }
  const bool fed = std::any_of(lines.begin(), lines.end(),
                               [](const LineBox& l) { return l.line->feeds && !l.line->feeds->empty(); });
  // Frames are drawn only with two or more panels in use, or when some line feeds a panel.
  if (order.size() < 2 && !fed) return {};

  std::vector<PanelFrame> frames;
  for (const auto& id : order) {
    PanelFrame frame;
    frame.id = id;
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    const RailBox* first = nullptr;
    const RailBox* last = nullptr;
    for (const auto& r : rails) {
      if (r.panelId != id) continue;
      if (!first) first = &r;
      last = &r;
      left = std::min(left, r.x);
      right = std::max(right, r.x + r.width);
    }
    frame.x = left - 14;
    frame.y = first->y - 56;
    // The feeding lines' core ends, one free slot between two lines.
    int slot = 0;
    for (const auto& l : lines) {
      if (!l.line->feeds || *l.line->feeds != id) continue;
      // Example: two three-core lines feeding one panel take slots 0–2 and 4–6, leaving slot 3
      // empty between them.
      if (!frame.inputs.empty()) ++slot;
      for (const auto& core : lineConductors(l.line->cable.cores)) {
        frame.inputs.push_back({terminalRef(l.line->id, core + ".end"), core, 190 + slot * kModule, l.line->id});
        ++slot;
      }
    }
    const double inputsRight = frame.x + 190 + static_cast<double>(frame.inputs.size()) * kModule + 40;
    // The frame reaches past both its rails and its input terminals, with 14 spare on the right.
    frame.width = std::max(right, inputsRight) - frame.x + 14;
    // The frame ends 22 below the last rail's bottom, gap included.
    frame.height = last->y + last->height + last->gap + 22 - frame.y;
    frames.push_back(std::move(frame));
  }
  return frames;
}

// ---- terminal points ----

TerminalPoints terminalPoints(const Document& document, const std::vector<RailBox>& rails,
                              const std::vector<SourceBox>& sources, const std::vector<LineBox>& lines,
                              const std::vector<BusBox>& buses, const std::vector<PanelFrame>& frames) {
  (void)document;
  TerminalPoints points;
  // Later kinds override earlier ones with the same reference.
  auto put = [&](std::string ref, std::string conductor, double x, double y, const char* side, bool twoSided) {
    TerminalPoint p{ref, std::move(conductor), x, y, side, twoSided};
    points.insert_or_assign(std::move(ref), std::move(p));
  };
  for (const auto& b : buses) {
    for (const auto& pin : b.pins) {
      // Bar pins are the only terminals marked two-sided; a wire may leave them at the top or the
      // bottom.
      put(terminalRef(b.bus->id, b.bus->conductor + "." + std::to_string(pin.pin)), b.bus->conductor, b.x + pin.x,
          b.y + 9, "top", true);
    }
  }
  for (const auto& f : frames) {
    for (const auto& in : f.inputs) put(in.ref, in.conductor, f.x + in.x, f.y + 24, "bottom", false);
  }
  for (const auto& l : lines) {
    for (const auto& t : l.terminals) put(terminalRef(l.line->id, t.key), t.conductor, l.x + t.x, l.y + 9, "top", false);
  }
  for (const auto& s : sources) {
    for (const auto& t : s.terminals) {
      // Source terminals sit 9 above the box's bottom edge and face down.
      put(terminalRef(s.source->id, t.key), t.conductor, s.x + t.x, s.y + s.height - 9, "bottom", false);
    }
  }
  for (const auto& r : rails) {
    for (const auto& dev : r.rail->devices) {
      for (auto& t : deviceTerminals(dev)) {
        const bool top = t.side == "top";
        // A device's top terminals sit 9 below the rail's top, and its bottom ones 81 below it; x
        // is the module of position plus slot, 9 in.
        put(std::move(t.ref), std::move(t.conductor), r.x + (dev.position + t.slot) * kModule + 9, r.y + (top ? 9 : 81),
            top ? "top" : "bottom", false);
      }
    }
  }
  return points;
}

// ---- scene size ----

SceneSize sceneSize(const std::vector<RailBox>& rails, const std::vector<SourceBox>& sources,
                    const std::vector<LineBox>& lines, const std::vector<BusBox>& buses) {
  // `reach` drops the 40 left margin and the result adds 80. Example: a rail at x 40 and 648 wide
  // gives right 648 and a scene width of 728; the minimum is 404 × 340.
  double right = 324;
  double bottom = 300;
  auto reach = [&](double x, double w) { right = std::max(right, x + w - 40); };
  for (const auto& r : rails) {
    reach(r.x, r.width);
    bottom = std::max(bottom, r.y + r.height + r.gap + 35);
  }
  for (const auto& s : sources) {
    reach(s.x, s.width);
    // A source moved below the rails must not fall outside the fitted view.
    bottom = std::max(bottom, s.y + s.height);
  }
  for (const auto& l : lines) {
    reach(l.x, l.width);
    bottom = std::max(bottom, l.y + l.height);
  }
  for (const auto& b : buses) {
    reach(b.x, b.width);
    bottom = std::max(bottom, b.y + b.height + 35);
  }
  return {right + 80, bottom + 40};
}

// The order matters: bars need rails, lines need rails and bars, frames need rails and lines, and
// terminal points need them all.
Layout layoutOf(const Document& document, const LayoutOptions& options) {
  Layout l;
  l.rails = railBoxes(document, options);
  l.sources = sourceBoxes(document);
  l.buses = busBoxes(document, l.rails);
  l.lines = lineBoxes(document, l.rails, l.buses);
  l.frames = panelFrames(document, l.rails, l.lines);
  l.terminals = terminalPoints(document, l.rails, l.sources, l.lines, l.buses, l.frames);
  l.size = sceneSize(l.rails, l.sources, l.lines, l.buses);
  return l;
}

// ---- hit tests ----

const RailBox* nearestRail(const std::vector<RailBox>& rails, double x, double y, double band) {
  const RailBox* best = nullptr;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const auto& r : rails) {
    // A rail counts from 22 above its top to `band` below its bottom. Horizontal distance is 0
    // inside its length; the first rail wins a tie.
    if (y < r.y - 22 || y > r.y + r.height + band) continue;
    const double distance = x < r.x ? r.x - x : (x > r.x + r.width ? x - (r.x + r.width) : 0);
    if (distance < bestDistance) {
      best = &r;
      bestDistance = distance;
    }
  }
  return best;
}

std::optional<RailHit> railHit(const std::vector<RailBox>& rails, double x, double y, double width) {
  const RailBox* rail = nearestRail(rails, x, y);
  if (!rail) return std::nullopt;
  // Position in modules with the item centred on the pointer. Example: 5 modules in with a
  // 2-module item gives position 4.
  return RailHit{rail, roundHalfUp((x - rail->x) / kModule - width / 2)};
}

// ---- the view ----

double clampZoom(double zoom) {
  // A non-finite zoom resets to 1.
  if (!std::isfinite(zoom)) return 1;
  return std::clamp(zoom, 0.25, 4.0);
}

// Example: a 1000 × 700 area with no insets gives w 968 and h 608. A 728 × 400 scene then gets
// zoom min(1.33, 1.52, 2.2) = 1.33 and x 16. The scene is never enlarged beyond 2.2 and never
// starts above y 16.
Viewport fitView(const SceneSize& scene, const FitArea& area) {
  double left = 16 + std::max(0.0, area.leftInset);
  double right = 16 + std::max(0.0, area.rightInset);
  // A narrow window gives up the inspector's room first, then the palette's.
  if (area.width - left - right < 280) right = 16;
  if (area.width - left - right < 200) left = 16;
  const double w = std::max(120.0, area.width - left - right);
  const double h = std::max(200.0, area.height - 92);
  const double sw = scene.width > 0 ? scene.width : 1;
  const double sh = scene.height > 0 ? scene.height : 1;
  Viewport v;
  v.zoom = clampZoom(std::min({w / sw, h / sh, 2.2}));
  v.x = left + (w - sw * v.zoom) / 2;
  v.y = 16 + std::max(0.0, (h - sh * v.zoom) / 2);
  return v;
}

}  // namespace tarvel::canvas
