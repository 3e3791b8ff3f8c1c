// The layout of the five telling boards: rows, columns, mirroring, the loose column, detours and
// routes, each pinned by a golden model and by the property that makes the case.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "outputs/single_line_export.h"
#include "outputs/single_line_layout.h"
#include "single_line_cases.h"

namespace tarvel::outputs::testing {

// Prefixing the TARVEL_SOURCE_ROOT macro finds the golden files under the source tree whatever
// directory the test runs from.
std::string goldenPath(const std::string& name) {
  return std::string(TARVEL_SOURCE_ROOT) + "/core/outputs/tests/golden/" + name;
}

// Only the exact value "1" switches to rewriting. An unset variable, "0" or "true" leaves the
// tests comparing.
bool updatingGolden() {
  const char* v = std::getenv("TARVEL_UPDATE_GOLDEN");
  return v && std::string(v) == "1";
}

// Reads the file in binary so line endings are compared byte for byte. A missing file reads as an
// empty string, which makes the comparison fail.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Overwrites the whole file, in binary so that a later readText returns exactly these bytes.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

namespace {

const LaidOutNode& nodeOf(const SingleLineLayout& layout, const std::string& id) {
  for (const LaidOutNode& n : layout.nodes) {
    if (n.node.id == id) return n;
  }
  throw std::runtime_error("no node " + id);
}

const LaidOutEdge& edgeOf(const SingleLineLayout& layout, const std::string& from, const std::string& to) {
  for (const LaidOutEdge& e : layout.edges) {
    if (e.edge.from == from && e.edge.to == to) return e;
  }
  throw std::runtime_error("no edge " + from + "→" + to);
}

// The layout always starts from the graph, so these tests cover both stages together.
SingleLineLayout layoutOf(const Document& d) { return singleLineLayout(singleLineGraph(d)); }

// The model is written at indent 2 with a trailing newline. When updating, the file is rewritten
// before the comparison, so that run passes and the diff shows up in the working tree.
TEST(SingleLineLayout, EveryCaseMatchesItsGoldenModel) {
  for (const SldCase& c : sldCases()) {
    SCOPED_TRACE(c.name);
    const std::string actual = writeJson(singleLineModelJson(c.build()), 2) + "\n";
    const std::string path = goldenPath(std::string(c.name) + ".json");
    if (updatingGolden()) writeText(path, actual);
    EXPECT_EQ(actual, readText(path));
  }
}

// The numbers are margin 28, column 116 (half 58), top 56, row pitch 124 and node half-height 28.
// qf1 in column 0 sits at 28+58=86, and qf2 in column 1 at 202, with fi1 and grid over it. fi1 at
// row 1 has y=180, so its edge leaves at 208. qf1 at row 2 has y=304, so its top is 276 and the
// bend falls at 258.
TEST(SingleLineLayout, RcdFeedingThreeBreakersStandsOverTheMiddleOne) {
  const SingleLineLayout l = layoutOf(rcdTreeCase());
  const std::pair<const char*, int> rows[] = {{"grid", 0}, {"fi1", 1}, {"qf1", 2}, {"qf2", 2}, {"qf3", 2},
                                              {"l1", 3},   {"l2", 3},  {"l3", 3}};
  for (const auto& [id, row] : rows) EXPECT_EQ(nodeOf(l, id).row, row) << id;
  EXPECT_EQ(nodeOf(l, "qf1").x, 28 + 58);
  EXPECT_EQ(nodeOf(l, "qf3").x, 28 + 2 * 116 + 58);
  EXPECT_EQ(nodeOf(l, "fi1").x, nodeOf(l, "qf2").x);
  EXPECT_EQ(nodeOf(l, "grid").x, nodeOf(l, "qf2").x);
  EXPECT_EQ(nodeOf(l, "l2").y, 56 + 3 * 124);
  EXPECT_TRUE(nodeOf(l, "l1").leaf);
  EXPECT_FALSE(nodeOf(l, "qf1").leaf);
  // A parent edge bends 18 above its target: down from the RCD, across, down into the breaker.
  const LaidOutEdge& e = edgeOf(l, "fi1", "qf1");
  ASSERT_EQ(e.points.size(), 4u);
  EXPECT_EQ(e.points[0], (SldPoint{202, 180 + 28}));
  EXPECT_EQ(e.points[1], (SldPoint{202, 304 - 28 - 18}));
  EXPECT_EQ(e.points[3], (SldPoint{86, 304 - 28}));
  EXPECT_EQ(l.width, 56 + 3 * 116);
  EXPECT_EQ(l.height, 112 + 3 * 124 + 64);
  EXPECT_FALSE(l.looseX);
}

TEST(SingleLineLayout, ChangeoverFedFromTheRightOnIIsMirrored) {
  const SingleLineLayout l = layoutOf(mirroredChangeoverCase());
  EXPECT_LT(nodeOf(l, "gen").x, nodeOf(l, "grid").x);
  const LaidOutNode& ats = nodeOf(l, "ats1");
  EXPECT_TRUE(ats.mirrored);
  // I enters on the right of a mirrored changeover, II on the left; the grid on I is its parent.
  EXPECT_EQ(edgeOf(l, "grid", "ats1").points.back().x, ats.x + 12);
  EXPECT_EQ(edgeOf(l, "gen", "ats1").points.back().x, ats.x - 12);
  EXPECT_TRUE(edgeOf(l, "grid", "ats1").parent);
  EXPECT_FALSE(edgeOf(l, "gen", "ats1").parent);
  EXPECT_EQ(edgeOf(l, "gen", "ats1").points[1].y, ats.y - 28 - 32);
}

TEST(SingleLineLayout, ChangeoverFedFromTheLeftOnIIsNotMirrored) {
  Document d = mirroredChangeoverCase();
  std::swap(d.sources[0], d.sources[1]);  // the grid first, on the left
  const SingleLineLayout l = layoutOf(d);
  EXPECT_FALSE(nodeOf(l, "ats1").mirrored);
  EXPECT_EQ(edgeOf(l, "grid", "ats1").points.back().x, nodeOf(l, "ats1").x - 12);
}

// One tree column, then a 0.6-column gap, then the loose column: looseX = 28+1.6×116 = 213.6, and
// qf2 stands at looseX+58 in row 0.
TEST(SingleLineLayout, DeviceWiredToNothingStandsAfterAGapUnderTheLooseHeading) {
  const SingleLineLayout l = layoutOf(looseDeviceCase());
  const LaidOutNode& qf2 = nodeOf(l, "qf2");
  EXPECT_TRUE(qf2.loose);
  EXPECT_EQ(qf2.row, 0);
  ASSERT_TRUE(l.looseX);
  EXPECT_DOUBLE_EQ(*l.looseX, 28 + 1.6 * 116);
  EXPECT_DOUBLE_EQ(qf2.x, 28 + 1.6 * 116 + 58);
  EXPECT_DOUBLE_EQ(l.width, 56 + 2.6 * 116);
  EXPECT_FALSE(nodeOf(l, "grid").loose);  // a source is never loose
}

// With no sources nothing is in a tree, so the loose column starts at the margin with no gap.
TEST(SingleLineLayout, OnlyLooseNodesStartAtColumnZero) {
  Board b = board();
  b.mutableDoc().sources.clear();
  b.rail("r1").device("qf1", breakerSpec(), 0);
  const SingleLineLayout l = layoutOf(b.doc());
  ASSERT_TRUE(l.looseX);
  EXPECT_EQ(*l.looseX, 28);
  EXPECT_EQ(nodeOf(l, "qf1").x, 28 + 58);
  EXPECT_EQ(l.width, 56 + 116);
}

// The back edge does not pull qf1 below qf2. It drops 10 under qf2 and runs to half a column right
// of the rightmost of the two. It then climbs to 10 above qf1 and enters its top.
TEST(SingleLineLayout, BackFeedKeepsTheRowsAndDetoursToTheRight) {
  const SingleLineLayout l = layoutOf(backFeedCase());
  EXPECT_EQ(nodeOf(l, "qf1").row, 1);
  EXPECT_EQ(nodeOf(l, "qf2").row, 2);
  EXPECT_EQ(nodeOf(l, "l1").row, 3);
  const LaidOutEdge& back = edgeOf(l, "qf2", "qf1");
  EXPECT_TRUE(back.back);
  ASSERT_EQ(back.points.size(), 6u);
  const double start = nodeOf(l, "qf2").y + 28;
  const double aside = std::max(nodeOf(l, "qf1").x, nodeOf(l, "qf2").x) + 58;
  EXPECT_EQ(back.points[1], (SldPoint{nodeOf(l, "qf2").x, start + 10}));
  EXPECT_EQ(back.points[2], (SldPoint{aside, start + 10}));
  EXPECT_EQ(back.points[3], (SldPoint{aside, nodeOf(l, "qf1").y - 28 - 10}));
  EXPECT_EQ(back.points[5], (SldPoint{nodeOf(l, "qf1").x, nodeOf(l, "qf1").y - 28}));
}

// Through the comb the grid becomes qf2's parent as well, so it is centred over both siblings.
TEST(SingleLineLayout, BreakerOnACombIsASiblingOfTheOneFedBeforeIt) {
  const SingleLineLayout l = layoutOf(combSiblingsCase());
  EXPECT_EQ(nodeOf(l, "qf1").row, 1);
  EXPECT_EQ(nodeOf(l, "qf2").row, 1);
  EXPECT_TRUE(edgeOf(l, "grid", "qf2").parent);
  EXPECT_EQ(nodeOf(l, "grid").x, (nodeOf(l, "qf1").x + nodeOf(l, "qf2").x) / 2);
}

// Leaves take columns 0, 1 and 2, and qf2 sits at 0.5. qf1 takes the middle of its whole span (0…2
// → 1), not the mean of its children (0.5 and 2 → 1.25).
TEST(SingleLineLayout, ParentIsTheSubtreeMiddleNotTheChildrenMiddle) {
  // grid → qf1 → {qf2 → {l1, l2}, l3}: qf1 stands over the middle of columns 0…2.
  Board b = board();
  b.rail("r1", 18)
      .device("qf1", breakerSpec(40, "1P"), 0)
      .device("qf2", breakerSpec(16, "1P"), 1)
      .line("l1").line("l2").line("l3")
      .wire("w1", "grid:L", "qf1:L.in")
      .wire("w2", "qf1:L.out", "qf2:L.in")
      .wire("w3", "qf2:L.out", "l1:L.start")
      .wire("w4", "qf2:L.out", "l2:L.start")
      .wire("w5", "qf1:L.out", "l3:L.start");
  const SingleLineLayout l = layoutOf(b.doc());
  EXPECT_EQ(nodeOf(l, "qf2").column, 0.5);
  EXPECT_EQ(nodeOf(l, "l3").column, 2);
  EXPECT_EQ(nodeOf(l, "qf1").column, 1);
}

// Even with nothing to draw there is one column (56+116) and the fixed top and bottom space
// (112+64).
TEST(SingleLineLayout, AnEmptyProjectIsOneColumnWide) {
  Document d = board().doc();
  d.sources.clear();
  const SingleLineLayout l = layoutOf(d);
  EXPECT_EQ(l.width, 56 + 116);
  EXPECT_EQ(l.height, 112 + 64);
  EXPECT_TRUE(singleLineIsEmpty(d));
  EXPECT_FALSE(singleLineIsEmpty(rcdTreeCase()));
}

}  // namespace
}  // namespace tarvel::outputs::testing
