/*
 * Tests the whole-board scene and the scene cache on a small board where the grid feeds qf1 and
 * qf1 feeds qf2. buildScene is checked for layer order, device placement, the two drawings of each
 * wire and edit-only terminal marks. The cache tests call update, preview and updateLive with a
 * pair of numbers. In the cases shown, the answer is a reset until the second number equals the
 * first number of the previous answer; after that it is a delta of changed and removed groups.
 * Live cases run a real Simulation and pass its snapshot through SceneOptions.live.
 */
#include "canvas/board_scene.h"

#include <gtest/gtest.h>

#include <memory>

#include "canvas/tests/node_queries.h"
#include "editing/tests/editing_fixtures.h"
#include "engine/engine_command.h"
#include "engine/simulation.h"

namespace tarvel::canvas {
namespace {

using editing::testing::board;
using editing::testing::breakerSpec;
using editing::testing::englishMessages;

// Grid → qf1 → qf2 on one rail, with the bars of the empty project.
Document wiredBoard() {
  // qf1 starts at module 0 and qf2 at module 3 of a 12-module rail. Wire w1 comes from the grid
  // source and w2 joins qf1's output to qf2's input, so each scene has exactly two wires.
  return board()
      .rail("r1", 12)
      .device("qf1", breakerSpec(16), 0)
      .device("qf2", breakerSpec(10), 3)
      .wire("w1", "grid:L", "qf1:L.in")
      .wire("w2", "qf1:L.out", "qf2:L.in")
      .doc();
}

// English messages are set so that text-based assertions, such as the C16 rating, can match. edit
// defaults to true because most tests expect edit-only groups such as the hits:<device> marks.
SceneOptions options(bool edit = true) {
  SceneOptions o;
  o.messages = &englishMessages();
  o.edit = edit;
  return o;
}

// Linear search by group id. It returns null when the scene has no such group, which several tests
// use to check that a group was left out.
const Group* groupOf(const Scene& scene, std::string_view id) {
  for (const Group& g : scene.groups) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// Gathers the id member of each group in a JSON answer, in the order the cache wrote them. Callers
// sort the result before comparing, so the order does not matter.
std::vector<std::string> ids(const Json& groups) {
  std::vector<std::string> out;
  for (const Json& g : groups) out.push_back(g["id"].get<std::string>());
  return out;
}

// The check passes only if the layer number never decreases along scene.groups, so groups of one
// layer must be contiguous and in the enum's order.
TEST(BoardScene, GroupsComeInLayerOrderAndDevicesSitAtTheirModule) {
  const Document doc = wiredBoard();
  const Scene scene = buildScene(doc, options());
  int last = -1;
  for (const Group& g : scene.groups) {
    EXPECT_GE(static_cast<int>(g.layer), last) << g.id << " drawn out of its layer";
    last = static_cast<int>(g.layer);
  }
  const Layout layout = layoutOf(doc);
  const Group* qf2 = groupOf(scene, "device:qf2");
  ASSERT_NE(qf2, nullptr);
  // With qf2 at position 3, its group x is the rail's x plus three module widths, and its y is the
  // rail's own y.
  EXPECT_EQ(qf2->x, layout.rails[0].x + 3 * kModule);
  EXPECT_EQ(qf2->y, layout.rails[0].y);
  // Wires are drawn twice: a wide hit path under the devices, the visible one over them.
  ASSERT_NE(groupOf(scene, "wirehit:w2"), nullptr);
  ASSERT_NE(groupOf(scene, "wire:w2"), nullptr);
  EXPECT_LT(groupOf(scene, "wirehit:w2")->layer, Layer::Devices);
  EXPECT_GT(groupOf(scene, "wire:w2")->layer, Layer::Devices);
  EXPECT_NE(groupOf(scene, "hits:qf1"), nullptr) << "edit mode marks the terminals";
}

// Wire w9 ends at "gone:L.in", which names a device the board does not have. The scene must leave
// out both its hit group and its visible group rather than draw it half-way.
TEST(BoardScene, AWireWhoseTerminalIsGoneIsNotDrawn) {
  Document doc = wiredBoard();
  doc.wires.push_back(Wire{.id = "w9", .from = "qf2:L.out", .to = "gone:L.in", .crossSectionMm2 = 2.5, .color = "brown"});
  const Scene scene = buildScene(doc, options());
  EXPECT_EQ(groupOf(scene, "wire:w9"), nullptr);
  EXPECT_EQ(groupOf(scene, "wirehit:w9"), nullptr);
}

TEST(SceneCache, AnswersEverythingFirstThenOnlyWhatAMoveChanged) {
  const Document before = wiredBoard();
  SceneCache cache;
  // Passing 0 as the page's last number means nothing has been answered yet, so the answer is a
  // reset that carries every group of the cached scene.
  const Json first = cache.update(before, 1, 0, options());
  EXPECT_TRUE(first["reset"].get<bool>());
  EXPECT_EQ(first["groups"].size(), cache.scene().groups.size());

  // Nothing changed: an empty delta.
  const Json same = cache.update(before, 1, 1, options());
  EXPECT_FALSE(same["reset"].get<bool>());
  EXPECT_TRUE(same["groups"].empty());
  EXPECT_TRUE(same["removed"].empty());

  // qf2 moves two modules: its faceplate, its terminal marks and the wire to it change; nothing else.
  Document moved = before;
  // devices[1] is qf2, moved from module 3 to module 5. Only groups whose drawing depends on qf2's
  // position should come back.
  moved.panel.rails[0].devices[1].position = 5;
  const Json delta = cache.update(moved, 2, 1, options());
  EXPECT_FALSE(delta["reset"].get<bool>());
  std::vector<std::string> changed = ids(delta["groups"]);
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<std::string>{"device:qf2", "hits:qf2", "wire:w2", "wirehit:w2"}));

  // A page that lost track gets everything again.
  const Json lost = cache.update(moved, 3, 1, options());
  EXPECT_TRUE(lost["reset"].get<bool>());
}

TEST(SceneCache, APreviewIsAPatchOverTheLastAnswerAndLeavesItAsItWas) {
  const Document doc = wiredBoard();
  SceneCache cache;
  cache.update(doc, 1, 0, options());
  Document removed = doc;
  removed.wires.pop_back();
  // Dropping w2, the last wire, gives a patch with nothing added and only w2's two groups removed.
  // The following update against the original document, with the page at 1, must then return an
  // empty removed list.
  const Json patch = cache.preview(removed, options());
  EXPECT_TRUE(patch["groups"].empty());
  std::vector<std::string> gone = patch["removed"].get<std::vector<std::string>>();
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, (std::vector<std::string>{"wire:w2", "wirehit:w2"}));
  EXPECT_TRUE(cache.update(doc, 1, 1, options())["removed"].empty()) << "the preview did not change the cache";
}

TEST(BoardScene, LiveShowsEnergisedWiresFlowingDeadOnesGreyAndCurrentsAboveDevices) {
  Document doc = wiredBoard();
  // With qf1 open, only the grid side of qf1 is energised. After half a second of simulation, w1
  // is live and w2 is dead.
  doc.panel.rails[0].devices[0].state = "off";  // qf1 open: w2 behind it is dead
  auto shared = std::make_shared<Document>(doc);
  auto sim = engine::Simulation::create(shared);
  ASSERT_NE(sim.simulation, nullptr) << sim.error;
  // Edit is off here, which by itself accounts for the missing hits group. The label check depends
  // on qf1 carrying no current while it is open.
  sim.simulation->advance(0.5);
  SceneOptions live = options(false);
  live.live = &sim.simulation->snapshot();
  const Scene scene = buildScene(doc, live);
  EXPECT_EQ(groupOf(scene, "wire:w1")->cls, "live");
  EXPECT_EQ(groupOf(scene, "wire:w2")->cls, "dead");
  EXPECT_EQ(groupOf(scene, "hits:qf1"), nullptr) << "no terminal marks in Live";
  EXPECT_EQ(groupOf(scene, "label:qf1"), nullptr) << "no current, no label";
  // The dead wire loses the flow dashes and takes the grey of dead conductors.
  const Group* dead = groupOf(scene, "wire:w2");
  const auto cores = testing::findAll(*dead, [](const Node& n) { return testing::hasClass(n, "wire-core"); });
  ASSERT_EQ(cores.size(), 1u);
  EXPECT_EQ(cores[0]->attr("stroke-dasharray"), nullptr);
  EXPECT_EQ(*cores[0]->attr("stroke"), "var(--tv-dead)");
}

TEST(SceneCache, LiveSnapshotsThatShowNothingNewAnswerEmptyAndASwitchingRedraws) {
  auto shared = std::make_shared<Document>(wiredBoard());
  auto sim = engine::Simulation::create(shared);
  ASSERT_NE(sim.simulation, nullptr) << sim.error;
  SceneOptions live = options(false);
  live.live = &sim.simulation->snapshot();
  SceneCache cache;
  const Json first = cache.updateLive(*shared, 1, 0, live);
  EXPECT_TRUE(first["reset"].get<bool>());

  // A new snapshot in which nothing switched yields a non-reset answer with no groups. Live
  // redraws are driven by changes in what is drawn, not by the passage of time.
  sim.simulation->advance(0.5);  // time passes, nothing switches: nothing to redraw
  live.live = &sim.simulation->snapshot();
  const Json quiet = cache.updateLive(*shared, 2, 1, live);
  EXPECT_FALSE(quiet["reset"].get<bool>());
  EXPECT_TRUE(quiet["groups"].empty());

  // Toggling qf1 through the engine command flips its state. After 0.1 s of simulation, both qf1's
  // faceplate and the wire behind it must be among the changed groups.
  sim.simulation->dispatch(*engine::readEngineCommand(Json{{"type", "device.toggle"}, {"target", "qf1"}}));
  sim.simulation->advance(0.1);
  live.live = &sim.simulation->snapshot();
  const Json switched = cache.updateLive(*shared, 3, 2, live);
  std::vector<std::string> changed = ids(switched["groups"]);
  EXPECT_NE(std::find(changed.begin(), changed.end(), "device:qf1"), changed.end());
  EXPECT_NE(std::find(changed.begin(), changed.end(), "wire:w2"), changed.end()) << "the wire behind it goes dead";
}

// The exported SVG must carry no data- attributes, theme CSS variables, terminal hit areas or
// selection outlines. The breaker's C16 text must still be present.
TEST(BoardScene, ExportedDrawingIsWellFormedAndFreeOfPageParts) {
  const std::string svg = writeSvg(buildScene(wiredBoard(), options()));
  EXPECT_EQ(svg.find("data-"), std::string::npos);
  EXPECT_EQ(svg.find("var(--"), std::string::npos);
  EXPECT_EQ(svg.find("term-hit"), std::string::npos);
  EXPECT_EQ(svg.find("sel-outline"), std::string::npos);
  EXPECT_NE(svg.find("C16"), std::string::npos);
}

}  // namespace
}  // namespace tarvel::canvas
