// Moving several things at once and putting things back in their automatic place.
#include <gtest/gtest.h>

#include "document/document_queries.h"
#include "editing/group_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::deviceIds;
using testing::devicePositions;
using testing::englishTexts;
using testing::widthSpec;

// Rail r1 (6 modules) holds qf1 on modules 0–2, qf2 on 2–4 and qf3 on 5, so only module 4 is free;
// rail r2 (4 modules) is empty. The board also has one circuit, l1, and the grid source and nbus
// bar that every board gets.
Document twoDevices() {
  return board()
      .rail("r1", 6)
      .device("qf1", widthSpec(2), 0)
      .device("qf2", widthSpec(2), 2)
      .device("qf3", widthSpec(1), 5)
      .rail("r2", 4)
      .line("l1")
      .doc();
}

// Builds a group move that lists device targets only, so each case spells out just the devices it
// moves.
GroupMove devices(std::vector<std::pair<std::string, DeviceTarget>> d) {
  GroupMove m;
  m.devices = std::move(d);
  return m;
}

// Each target lies on the other device's current place. The move passes only because the places
// that moving devices leave count as free. The rail is then read back in position order: qf2 at 0,
// qf1 at 2, qf3 at 5.
TEST(MoveGroup, SwappingTwoDevicesUsesTheirFreedPlaces) {
  const MoveGroup cmd(englishTexts(), devices({{"qf1", {"r1", 2}}, {"qf2", {"r1", 0}}}));
  EXPECT_EQ(cmd.label(), "Move 2 items");
  ASSERT_TRUE(cmd.validate(twoDevices()).ok);
  const Document next = cmd.apply(twoDevices());
  EXPECT_EQ(deviceIds(next, "r1"), (std::vector<std::string>{"qf2", "qf1", "qf3"}));
  EXPECT_EQ(devicePositions(next, "r1"), (std::vector<double>{0, 2, 5}));
}

// Each case breaks one rule, and the expected reason shows which check refuses it first. With qf1
// two modules wide: at 3 on r2 it would end at 5, past module 4. At 4 on r1 it meets qf3 on module
// 5. Start 0.5 would end at 2.5, inside r2, yet it is refused with the end-of-rail reason. Moved
// devices are checked against each other too, and the refusal names the later entry, qf3. An empty
// reason means the move is accepted.
TEST(MoveGroup, RulesInOrder) {
  struct Case {
    const char* name;
    GroupMove move;
    const char* reason;
  } cases[] = {
      {"unknown device", devices({{"qf9", {"r1", 0}}}), "Device not found"},
      {"unknown rail", devices({{"qf1", {"r9", 0}}}), "Rail not found"},
      {"past the end", devices({{"qf1", {"r2", 3}}}), "qf1 goes past the end of the rail"},
      {"fractional start", devices({{"qf1", {"r2", 0.5}}}), "qf1 goes past the end of the rail"},
      {"onto a device that stays", devices({{"qf1", {"r1", 4}}}), "No room for qf1: the devices overlap"},
      {"moved devices overlap each other", devices({{"qf1", {"r2", 0}}, {"qf3", {"r2", 1}}}),
       "No room for qf3: the devices overlap"},
      {"to another rail", devices({{"qf1", {"r2", 0}}, {"qf3", {"r2", 2}}}), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MoveGroup(englishTexts(), c.move).validate(twoDevices()).reason, c.reason) << c.name;
  }
  // nbus is a real bar, but qf1 is a device id, so the list is refused. An entry that passes does
  // not hide a later bad one.
  GroupMove buses;
  buses.buses = {{"nbus", {10, 20, Json()}}, {"qf1", {0, 0, Json()}}};
  EXPECT_EQ(MoveGroup(englishTexts(), buses).validate(twoDevices()).reason, "Busbar not found");
  GroupMove lines;
  lines.lines = {{"l2", {0, 0, Json()}}};
  EXPECT_EQ(MoveGroup(englishTexts(), lines).validate(twoDevices()).reason, "Circuit not found");
  GroupMove sources;
  sources.sources = {{"gen1", {0, 0, Json()}}};
  EXPECT_EQ(MoveGroup(englishTexts(), sources).validate(twoDevices()).reason, "Source not found");
  GroupMove panels;
  panels.panels = {{"pn1", {0, 0, Json()}}};
  EXPECT_EQ(MoveGroup(englishTexts(), panels).validate(twoDevices()).reason, "Panel not found");
}

// The board has no panel records. Moving "main" writes one out with its English default name, and
// its x of -5 is clamped to 0 while y stays 70. The label counts entries of every kind together; a
// single entry is just "Move".
TEST(MoveGroup, PlacesBoxesAndWritesOutTheMainBoardClampedToTheDrawing) {
  GroupMove m;
  m.buses = {{"nbus", {10, 20, Json()}}};
  m.lines = {{"l1", {30, 40, Json()}}};
  m.sources = {{"grid", {50, 60, Json()}}};
  m.panels = {{"main", {-5, 70, Json()}}};
  const MoveGroup cmd(englishTexts(), m);
  EXPECT_EQ(cmd.label(), "Move 4 items");
  ASSERT_TRUE(cmd.validate(twoDevices()).ok);
  const Document next = cmd.apply(twoDevices());
  EXPECT_EQ(next.panel.busbars[0].position, (Point{10, 20, Json()}));
  EXPECT_EQ(next.lines[0].position, (Point{30, 40, Json()}));
  EXPECT_EQ(next.sources[0].position, (Point{50, 60, Json()}));
  ASSERT_EQ(next.panels.size(), 1u);
  EXPECT_EQ(next.panels[0].name, "Panel");
  EXPECT_EQ(next.panels[0].position, (Point{0, 70, Json()}));
  GroupMove one;
  one.lines = {{"l1", {1, 1, Json()}}};
  EXPECT_EQ(MoveGroup(englishTexts(), one).label(), "Move");
}

// Positions are set by hand. Each reset clears the optional, and validating the reset document
// again is refused with an "already in place" reason.
TEST(ResetPositions, RemoveThePositionOrSayItIsInPlace) {
  Document d = twoDevices();
  d.lines[0].position = Point{1, 2, Json()};
  d.sources[0].position = Point{3, 4, Json()};
  d.panels = {Panel{"main", "Panel", "main", Point{5, 6, Json()}, Json()}};

  const ResetLinePosition line(englishTexts(), "l1");
  EXPECT_EQ(line.label(), "Reset circuit position");
  EXPECT_FALSE(line.apply(d).lines[0].position);
  EXPECT_EQ(line.validate(line.apply(d)).reason, "The circuit is already in place");

  const ResetSourcePosition source(englishTexts(), "grid");
  EXPECT_FALSE(source.apply(d).sources[0].position);
  EXPECT_EQ(source.validate(source.apply(d)).reason, "The source is already in place");

  const ResetPanelPosition panel(englishTexts(), "main");
  EXPECT_EQ(panel.label(), "Put the panel back in the row");
  EXPECT_FALSE(panel.apply(d).panels[0].position);
  EXPECT_EQ(panel.validate(panel.apply(d)).reason, "The panel is already in the row");
  // An id with no panel record gets the same reason as a panel without a position.
  EXPECT_EQ(ResetPanelPosition(englishTexts(), "pn4").validate(d).reason, "The panel is already in the row");
}

}  // namespace
}  // namespace tarvel::editing
