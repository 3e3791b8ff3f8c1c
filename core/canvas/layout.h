// Where everything of the board sits on the drawing, in millimetres (one drawing unit is one
// millimetre of the real board; a module is 18 wide, a device 90 high). Every drawing of the board
// shares these functions: the canvas, the exported drawing, the 3D view and the thumbnails. They
// are pure functions of the document; the boxes point into the document they were made from.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace tarvel::canvas {

inline constexpr double kModule = 18;
inline constexpr double kDeviceHeight = 90;

// floor(x + 0.5): halves go up, also below zero (−1.5 gives −1); never std::round.
inline double roundHalfUp(double x);

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct LayoutOptions {
  bool placed = false;    // panels with a position sit where they were put (the canvas)
  bool cabinets = false;  // the 3D view: panel columns pushed apart, no scheme gaps
};

struct RailBox {
  const Rail* rail = nullptr;
  std::string panelId;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = kDeviceHeight;
  bool placed = false;
  double gap = 0;
};

// A terminal on the edge of a box, x relative to the box.
struct EdgeTerminal {
  std::string key;
  std::string conductor;
  double x = 0;
};

struct SourceBox {
  const Source* source = nullptr;
  bool free = false;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 56;
  std::vector<EdgeTerminal> terminals;
};

struct BusPin {
  int pin = 1;
  double x = 0;
};

struct BusBox {
  const Busbar* bus = nullptr;
  std::string panelId;
  bool free = false;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 18;
  std::vector<BusPin> pins;
};

struct ApplianceRow {
  const Appliance* appliance = nullptr;
  double y = 0;
};

struct OutletRow {
  const Fixture* fixture = nullptr;
  double y = 0;
  std::vector<ApplianceRow> appliances;
};

struct LineBox {
  const Line* line = nullptr;
  std::string panelId;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::vector<OutletRow> outlets;
  std::vector<EdgeTerminal> terminals;  // key = core + ".start"
};

struct FrameInput {
  std::string ref;
  std::string conductor;
  double x = 0;  // relative to the frame
  std::string lineId;
};

struct PanelFrame {
  std::string id;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::vector<FrameInput> inputs;
};

struct TerminalPoint {
  std::string ref;
  std::string conductor;
  double x = 0;
  double y = 0;
  std::string side;  // top | bottom: the side a wire leaves on
  bool twoSided = false;
};
using TerminalPoints = std::map<std::string, TerminalPoint, std::less<>>;

struct SceneSize {
  double width = 404;
  double height = 340;
};

std::vector<RailBox> railBoxes(const Document& document, const LayoutOptions& options = {});
std::vector<SourceBox> sourceBoxes(const Document& document);
std::vector<BusBox> busBoxes(const Document& document, const std::vector<RailBox>& rails);
std::vector<LineBox> lineBoxes(const Document& document, const std::vector<RailBox>& rails,
                               const std::vector<BusBox>& buses);
std::vector<PanelFrame> panelFrames(const Document& document, const std::vector<RailBox>& rails,
                                    const std::vector<LineBox>& lines);
TerminalPoints terminalPoints(const Document& document, const std::vector<RailBox>& rails,
                              const std::vector<SourceBox>& sources, const std::vector<LineBox>& lines,
                              const std::vector<BusBox>& buses, const std::vector<PanelFrame>& frames);
SceneSize sceneSize(const std::vector<RailBox>& rails, const std::vector<SourceBox>& sources,
                    const std::vector<LineBox>& lines, const std::vector<BusBox>& buses);

// Which panel a terminal bar or a line belongs to ("main" unless the project has several panels).
std::string feederOf(const Document& document, const Busbar& bus);
std::string feederOf(const Document& document, const Line& line);

// Moves x right past every rectangle of `fixed` that (x, y, w, h) comes within `margin` of.
double freeSpot(double x, double y, double w, double h, const std::vector<Rect>& fixed, double margin);

// Everything at once, for one document.
struct Layout {
  std::vector<RailBox> rails;
  std::vector<SourceBox> sources;
  std::vector<BusBox> buses;
  std::vector<LineBox> lines;
  std::vector<PanelFrame> frames;
  TerminalPoints terminals;
  SceneSize size;
};
Layout layoutOf(const Document& document, const LayoutOptions& options = {.placed = true});

// ---- hit tests ----

// The rail whose band (from 22 above to `band` below the device area) holds y, nearest in x.
const RailBox* nearestRail(const std::vector<RailBox>& rails, double x, double y, double band = 35);

struct RailHit {
  const RailBox* rail = nullptr;
  double position = 0;  // unclamped: callers clamp to [0, modules − width]
};
// The nearest rail and the position that centres an item `width` modules wide on x.
std::optional<RailHit> railHit(const std::vector<RailBox>& rails, double x, double y, double width);

// ---- the view ----

struct Viewport {
  double x = 0;  // screen offset of the drawing origin, pixels
  double y = 0;
  double zoom = 1;  // pixels per unit, within [0.25, 4]
};

struct FitArea {
  double width = 0;   // the host element, pixels
  double height = 0;
  double leftInset = 0;   // width of the palette lying over the canvas
  double rightInset = 0;  // width of the inspector lying over the canvas
};

double clampZoom(double zoom);
Viewport fitView(const SceneSize& scene, const FitArea& area);

inline double roundHalfUp(double x) { return std::floor(x + 0.5); }

}  // namespace tarvel::canvas
