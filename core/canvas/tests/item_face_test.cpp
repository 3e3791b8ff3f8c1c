/*
 * Checks itemFace, which draws the catalog entries given to it as one face. A single rail device
 * is its faceplate. Several are placed side by side, each later child translated by the widths
 * before it. A source, a null entry or an empty list gives no face.
 */
#include "canvas/item_face.h"

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "editing/tests/editing_fixtures.h"

namespace tarvel::canvas {
namespace {

TEST(ItemFace, ADeviceIsItsFaceplateAndABlockItsPartsSideBySide) {
  const Catalog& catalog = builtinCatalog();
  FaceplateContext context;
  context.messages = &editing::testing::englishMessages();
  context.thumbnail = true;

  const auto one = itemFace({catalog.find("breaker.c16.1p")}, context);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->width, 18);
  EXPECT_NE(markup(one->node.children).find("C16"), std::string::npos);

  const auto run = itemFace({catalog.find("isolator.2p.63a"), catalog.find("breaker.c16.1p")}, context);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->width, 2 * 18 + 18);
  ASSERT_EQ(run->node.children.size(), 2u);
  // The isolator is two modules, 36 wide, so the breaker starts at 36.
  EXPECT_EQ(*run->node.children[1].attr("transform"), "translate(36 0)");

  EXPECT_FALSE(itemFace({catalog.find("grid.230v")}, context)) << "a source is no rail device";
  EXPECT_FALSE(itemFace({catalog.find("breaker.c16.1p"), nullptr}, context)) << "a part the catalog lacks";
  EXPECT_FALSE(itemFace({}, context));
}

}  // namespace
}  // namespace tarvel::canvas
