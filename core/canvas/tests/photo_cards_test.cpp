/*
 * Tests the photo cards placed beside each panel. The checks cover the card's tilt, which is taken
 * from the panel id; the height of its image, which follows the photo's proportions within limits;
 * and its caption. The tests follow the path from `layoutOf` to `photoAnchors`, which places one
 * anchor to the right of each rail or frame, then to `photoCard`, and finally to `withPhotos`,
 * which widens the scene to fit the cards.
 */
#include "canvas/photo_cards.h"

#include <gtest/gtest.h>

#include "editing/tests/editing_fixtures.h"

namespace tarvel::canvas {
namespace {

using editing::testing::board;
using editing::testing::breakerSpec;

TEST(PhotoCards, TiltFollowsTheIdNotTheName) {
  // Hash × 31 + code over "main" = 3343801, mod 5 = 1: (1 − 2) × 1.1.
  EXPECT_DOUBLE_EQ(photoTilt("main"), -1.1);
  // Ids that differ only in their last character still get different tilts.
  EXPECT_NE(photoTilt("pn1"), photoTilt("pn2"));
  // A hash whose remainder is 2 would tilt by 0: the card takes −1.6 instead.
  for (std::string id : {"a", "b", "c", "d", "e", "f", "g"}) {
    // None of these single-letter ids may give a tilt of zero.
    EXPECT_NE(photoTilt(id), 0) << id;
  }
  // Long ids wrap in 32 bits and count UTF-16 units, as the page does.
  EXPECT_NO_THROW(photoTilt("щит-на-фасаді-будинку-номер-1234567890"));
}

// The clamped height is scaled by 202/220. A 4000 × 3000 photo gives 220 × 0.75 = 165. A 1000 ×
// 3000 photo would give 660, which is capped at 320, and a 3000 × 500 photo would give about 36.7,
// which is raised to 110. An unknown size uses 165.
TEST(PhotoCards, CardHeightFollowsThePhotoWithinLimits) {
  const PhotoAnchor anchor{"main", 400, 100, 0, 0};
  struct Case {
    std::optional<double> w, h;
    double image;
  } cases[] = {
      {std::nullopt, std::nullopt, 202.0 / 220 * 165},  // unknown size
      {4000, 3000, 202.0 / 220 * 165},                  // 220 × 0.75
      {1000, 3000, 202.0 / 220 * 320},                  // very tall: 320 at most
      {3000, 500, 202.0 / 220 * 110},                   // very wide: 110 at least
  };
  for (const Case& c : cases) {
    PanelPhoto p{.panel = "main", .width = c.w, .height = c.h, .dx = 10, .dy = -5};
    const PhotoCard card = photoCard(p, anchor, "Main panel");
    EXPECT_NEAR(card.imageHeight, c.image, 1e-9);
    // The total height is the image plus 9 above it and 30 below.
    EXPECT_NEAR(card.height, 9 + c.image + 30, 1e-9);
    // The photo's offset is added to the anchor: 400 + 10 = 410 and 100 − 5 = 95.
    EXPECT_EQ(card.x, 410);
    EXPECT_EQ(card.y, 95);
  }
}

TEST(PhotoCards, CaptionIsThePhotosOrThePanelsNameCut) {
  const PhotoAnchor anchor{"main", 0, 0, 0, 0};
  // The photo's own caption takes precedence over the panel name.
  EXPECT_EQ(photoCard({.panel = "main", .caption = "Hall"}, anchor, "Main").caption, "Hall");
  EXPECT_EQ(photoCard({.panel = "main"}, anchor, "Main").caption, "Main");
  // A long panel name is cut after "that" and ends with "…".
  EXPECT_EQ(photoCard({.panel = "main"}, anchor, "A very long panel name that runs on").caption,
            "A very long panel name that…");
}

TEST(PhotoCards, AnchorsSitRightOfEachPanelAndWidenTheScene) {
  const Document one = board().rail("r1", 12).device("qf1", breakerSpec(), 0).doc();
  const Layout layout = layoutOf(one);
  const std::vector<PhotoAnchor> anchors = photoAnchors(layout);
  ASSERT_EQ(anchors.size(), 1u);
  // The anchor sits 24 to the right of the rail's right edge, level with its top.
  EXPECT_EQ(anchors[0].x, layout.rails[0].x + layout.rails[0].width + 24);
  EXPECT_EQ(anchors[0].y, layout.rails[0].y);

  const PhotoCard card = photoCard({.panel = "main"}, anchors[0], "Main");
  const SceneSize wide = withPhotos(layout.size, {card}, anchors, false);
  // The widened scene reaches 40 beyond the card's right edge. Its height is only required to
  // leave at least 40 below the card.
  EXPECT_EQ(wide.width, card.x + card.width + 40);
  EXPECT_GE(wide.height, card.y + card.height + 40);

  const Document two = board().panel("pn1", "Shed").rail("r1", 12).rail("r2", 8, "pn1").doc();
  const Layout framed = layoutOf(two);
  ASSERT_EQ(framed.frames.size(), 2u);
  const std::vector<PhotoAnchor> byFrame = photoAnchors(framed);
  ASSERT_EQ(byFrame.size(), 2u);
  // With two panels, anchors follow the frames instead of the rails. The button sits 34 inside the
  // frame's right edge.
  EXPECT_EQ(byFrame[1].x, framed.frames[1].x + framed.frames[1].width + 24);
  EXPECT_EQ(byFrame[1].buttonX, framed.frames[1].x + framed.frames[1].width - 34);
}

}  // namespace
}  // namespace tarvel::canvas
