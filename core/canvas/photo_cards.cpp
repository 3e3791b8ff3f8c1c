/*
 * Places photo cards of real panels beside the drawing. photoAnchors gives one anchor per frame,
 * or per panel from its rails. photoCard sizes, offsets and tilts a card at its anchor, and
 * withPhotos grows the scene to hold cards and add buttons. The tilt hash runs over UTF-16 code
 * units decoded here from the UTF-8 id.
 */
#include "canvas/photo_cards.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "canvas/text_fit.h"

namespace tarvel::canvas {
namespace {

// The code points of UTF-8 text as UTF-16 code units (surrogate pairs above the BMP).
std::vector<std::uint16_t> utf16Units(std::string_view text) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Number of continuation bytes from the lead byte. A stray continuation byte or an invalid
    // lead counts as a one-byte code point of its own value.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : 0;
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    // A sequence cut off by the end of the text keeps only the bytes present; i then steps past
    // the end and the loop stops.
    for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += extra + 1;
    // Above the BMP the code point is split into a surrogate pair, e.g. U+1F600 → 0xD83D, 0xDE00.
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return out;
}

}  // namespace

double photoTilt(std::string_view panelId) {
  std::uint32_t hash = 0;
  for (std::uint16_t unit : utf16Units(panelId)) hash = hash * 31u + unit;
  // The wrapped hash is read as a signed 32-bit value and widened to 64 bits, so llabs of the most
  // negative value cannot overflow.
  const std::int64_t signedHash = static_cast<std::int32_t>(hash);
  // |hash| mod 5 is 0..4, so the tilt is one of −2.2, −1.1, 0, 1.1, 2.2 degrees.
  const double tilt = static_cast<double>(std::llabs(signedHash) % 5 - 2) * 1.1;
  return tilt == 0 ? -1.6 : tilt;
}

std::vector<PhotoAnchor> photoAnchors(const Layout& layout) {
  std::vector<PhotoAnchor> out;
  if (!layout.frames.empty()) {
    for (const PanelFrame& f : layout.frames) {
      // Card anchor 24 right of the frame at its top; the add button sits 34 inside the frame's
      // right edge, 5 below its top.
      out.push_back({f.id, f.x + f.width + 24, f.y, f.x + f.width - 34, f.y + 5});
    }
    return out;
  }
  for (const RailBox& r : layout.rails) {
    auto it = std::find_if(out.begin(), out.end(), [&](const PhotoAnchor& a) { return a.panel == r.panelId; });
    if (it == out.end()) {
      out.push_back({r.panelId, r.x + r.width + 24, r.y, 0, 0});
      continue;
    }
    // A panel with several rails keeps its first rail's y, while x moves to 24 past the rightmost
    // rail end.
    it->x = std::max(it->x, r.x + r.width + 24);
  }
  for (PhotoAnchor& a : out) {
    // Without frames the add button sits on the anchor point itself.
    a.buttonX = a.x;
    a.buttonY = a.y;
  }
  return out;
}

PhotoCard photoCard(const PanelPhoto& photo, const PhotoAnchor& anchor, const std::string& panelName) {
  PhotoCard card;
  card.panel = photo.panel;
  double h = 165;
  if (photo.width && photo.height && *photo.width > 0 && *photo.height > 0) {
    // Height follows the photo's aspect at card width 220, clamped to 110..320, e.g. 4000 × 3000 →
    // 165. An unknown or non-positive size keeps 165.
    h = std::clamp(220 * *photo.height / *photo.width, 110.0, 320.0);
  }
  // Image scaled to its 202 width, so h = 165 gives 151.5 and a card height of 9 + 151.5 + 30 =
  // 190.5.
  card.imageHeight = 202.0 / 220.0 * h;
  card.height = 9 + card.imageHeight + 30;
  card.x = anchor.x + photo.dx;
  card.y = anchor.y + photo.dy;
  card.tilt = photoTilt(photo.panel);
  const std::string caption = photo.caption && !photo.caption->empty() ? *photo.caption : panelName;
  card.caption = ellipsize(caption, 28);
  return card;
}

SceneSize withPhotos(SceneSize size, const std::vector<PhotoCard>& cards, const std::vector<PhotoAnchor>& anchors,
                     bool canAdd) {
  // Only ever grows the size: a scene already larger than every card and button is returned
  // unchanged.
  for (const PhotoCard& c : cards) {
    size.width = std::max(size.width, c.x + c.width + 40);
    size.height = std::max(size.height, c.y + c.height + 40);
  }
  if (canAdd) {
    for (const PhotoAnchor& a : anchors) {
      size.width = std::max(size.width, a.buttonX + 26);
      size.height = std::max(size.height, a.buttonY + 26);
    }
  }
  return size;
}

}  // namespace tarvel::canvas
