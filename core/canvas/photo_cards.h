// Photos of the real panels pinned beside the board drawing: where each panel's card hangs, how big
// it is, how it tilts, and how far it widens the drawing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/layout.h"
#include "document/document.h"

namespace tarvel::canvas {

// A panel's photo as the service keeps it.
struct PanelPhoto {
  std::string panel;
  std::string url;
  std::optional<double> width;   // pixels; unknown when absent
  std::optional<double> height;
  double dx = 0;  // the card's offset from its anchor, drawing units
  double dy = 0;
  std::optional<std::string> caption;
};

// Where a panel's card and its add button sit.
struct PhotoAnchor {
  std::string panel;
  double x = 0;
  double y = 0;
  double buttonX = 0;  // centre of the add button
  double buttonY = 0;
};

// One per frame (right of it, at its top) or, without frames, one per panel right of its rails.
std::vector<PhotoAnchor> photoAnchors(const Layout& layout);

struct PhotoCard {
  std::string panel;
  double x = 0;  // top left, untilted
  double y = 0;
  double width = 220;
  double height = 0;
  double imageWidth = 202;
  double imageHeight = 0;
  double tilt = 0;  // degrees
  std::string caption;
};

// The card of a photo at its anchor; the caption is the photo's or the panel's name, cut to 28
// characters.
PhotoCard photoCard(const PanelPhoto& photo, const PhotoAnchor& anchor, const std::string& panelName);

// A fixed tilt per panel id: (|hash| mod 5 − 2) × 1.1 degrees, −1.6 instead of 0, where hash is
// the 32-bit wrapping hash × 31 + code unit over the id (UTF-16, as the page counts characters).
double photoTilt(std::string_view panelId);

// The scene widened to hold the cards (right and bottom edges + 40), or the add buttons (+ 26) when
// photos can be added.
SceneSize withPhotos(SceneSize size, const std::vector<PhotoCard>& cards, const std::vector<PhotoAnchor>& anchors,
                     bool canAdd);

}  // namespace tarvel::canvas
