/*
 * Tests number printing, escaping of document text, the split between page markup and SVG export,
 * scene diffs and the shape of the theme table. groupOf builds the groups that the export and diff
 * tests compare.
 */
#include "canvas/scene.h"

#include <gtest/gtest.h>

#include "canvas/theme.h"

namespace tarvel::canvas {
namespace {

// Moves the id and nodes into a Group placed at (x, y).
Group groupOf(std::string id, double x, double y, std::vector<Node> nodes) {
  Group g;
  g.id = std::move(id);
  g.x = x;
  g.y = y;
  g.nodes = std::move(nodes);
  return g;
}

TEST(SceneMarkup, NumbersAreRoundedToHundredthsWithoutTrailingZeros) {
  // Numbers round to two decimals and drop trailing zeros: 12.504 gives "12.5" and 100.995 gives
  // "101". Infinity from 1e308 * 10 and tiny negatives such as -0.004 print "0", and large values
  // print in full without an exponent.
  const std::pair<double, const char*> cases[] = {
      {12.5, "12.5"}, {12.504, "12.5"}, {-0.001, "0"}, {3, "3"}, {0.125, "0.13"}, {-7.25, "-7.25"}, {1e308 * 10, "0"},
      {0.05, "0.05"}, {-0.05, "-0.05"}, {0.1, "0.1"}, {-0.004, "0"}, {-0.005, "-0.01"}, {100.995, "101"},
      {1.2e6, "1200000"}, {1e13 + 0.5, "10000000000000.5"}, {-2e20, "-200000000000000000000"}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(number(value), expected) << value;
}

TEST(SceneMarkup, DocumentTextIsEscapedInTextAndAttributes) {
  // Markup characters in both the text and the title must come out as entities, with the
  // apostrophe as &#39;.
  Node t = text(1, 2, "</text><script>alert('x')</script>", 5);
  t.title("a \"quoted\" & <b>");
  std::string svg = markup({t});
  EXPECT_EQ(svg.find("<script>"), std::string::npos);
  EXPECT_NE(svg.find("&lt;/text&gt;&lt;script&gt;alert(&#39;x&#39;)"), std::string::npos);
  EXPECT_NE(svg.find("<title>a &quot;quoted&quot; &amp; &lt;b&gt;</title>"), std::string::npos);
}

TEST(SceneMarkup, ExportsLeaveOutInteractivePartsAndResolveTheTheme) {
  // The page keeps the data- attribute, the token fill and the ui() circle. writeSvg drops the
  // attribute and the circle, swaps the token for its light value and places the group by
  // translate(40 174).
  Node g = group();
  g.set("data-device-id", "qf1");
  g.add(rect(0, 0, 17, 90, 2)).fill(token("body"));
  g.add(circle(9, 9, 8)).fill("transparent").ui();
  Scene scene;
  scene.groups.push_back(groupOf("device:qf1", 40, 174, {g}));
  std::string page = markup(scene.groups[0].nodes);
  EXPECT_NE(page.find("data-device-id=\"qf1\""), std::string::npos);
  EXPECT_NE(page.find("var(--tv-body)"), std::string::npos);
  EXPECT_NE(page.find("<circle"), std::string::npos);

  std::string svg = writeSvg(scene);
  EXPECT_EQ(svg.find("data-"), std::string::npos);
  EXPECT_EQ(svg.find("var("), std::string::npos);
  EXPECT_EQ(svg.find("<circle"), std::string::npos);
  EXPECT_NE(svg.find(std::string("fill=\"") + std::string(lightValue("body")) + "\""), std::string::npos);
  EXPECT_NE(svg.find("translate(40 174)"), std::string::npos);
}

TEST(SceneDiff, OnlyAddedChangedAndRemovedGroupsTravel) {
  // a is unchanged, b moves to x = 18, c goes and d is new. So changed lists b then d in the later
  // scene's order, and the first JSON group is b with x 18.
  auto g = [](std::string id, double x, std::string fill) {
    Node r = rect(0, 0, 10, 10);
    r.fill(fill);
    return groupOf(std::move(id), x, 0, {r});
  };
  Scene before{.groups = {g("a", 0, "red"), g("b", 0, "red"), g("c", 0, "red")}};
  Scene after{.groups = {g("a", 0, "red"), g("b", 18, "red"), g("d", 0, "blue")}};
  SceneDelta delta = diffScenes(before, after);
  ASSERT_EQ(delta.changed.size(), 2u);
  EXPECT_EQ(delta.changed[0]->id, "b");
  EXPECT_EQ(delta.changed[1]->id, "d");
  EXPECT_EQ(delta.removed, std::vector<std::string>{"c"});

  EXPECT_TRUE(diffScenes(after, after).changed.empty());
  Json j = deltaJson(after, delta);
  EXPECT_EQ(j["groups"][0]["x"], 18);
  EXPECT_EQ(j["removed"][0], "c");
}

TEST(Theme, EveryTokenHasBothThemesAndAUniqueName) {
  std::set<std::string_view> names;
  for (const ThemeToken& t : themeTokens()) {
    EXPECT_TRUE(names.insert(t.name).second) << t.name;
    // #rrggbb, or rgba() for the page's translucent washes.
    for (std::string_view v : {t.light, t.dark}) {
      EXPECT_TRUE((v.size() == 7 && v[0] == '#') || (v.rfind("rgba(", 0) == 0 && v.back() == ')')) << t.name << ": " << v;
    }
  }
}

}  // namespace
}  // namespace tarvel::canvas
