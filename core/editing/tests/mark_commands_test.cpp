// Device marks: captions, group marks, labels, supply side and phase order.
#include <gtest/gtest.h>

#include <string>

#include "document/document_queries.h"
#include "editing/mark_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::breakerSpec;
using testing::englishTexts;

// Dereferences the lookup without a check, so it is used only with ids the board has.
const Device& deviceIn(const Document& d, const std::string& id) { return *findDevice(d, id)->device; }

// Validates; the refusal's reason, or "" with the result in `out`.
std::string markTried(const Command& c, const Document& d, Document* out = nullptr) {
  // Apply runs only after validation passes. Callers that want only the reason pass no out
  // pointer.
  const CommandResult r = c.validate(d);
  if (!r.ok) return r.reason;
  if (out) *out = c.apply(d);
  return "";
}

// qf1 on module 0 and qf2 on module 1, both one-module breakers. Only qf1 has a caption and a
// group.
Document markedBoard() {
  Document d = board().rail("r1").device("qf1", breakerSpec(), 0).device("qf2", breakerSpec(), 1).doc();
  d.panel.rails[0].devices[0].label = "Kitchen";
  d.panel.rails[0].devices[0].group = "1";
  return d;
}

// A caption is trimmed, and each run of whitespace inside it becomes one space; the limit of 40 is
// counted after that. Spaces alone remove the caption. Text that trims to the current caption, or
// a blank caption on a device with none, is refused as no change.
TEST(SetDeviceLabel, CollapsesLimitsAndRemoves) {
  const Document d = markedBoard();
  struct Case {
    const char* name;
    std::string id;
    std::string text;
    const char* reason;
    std::optional<std::string> label;  // qf1's caption afterwards
  } cases[] = {
      {"collapsed and trimmed", "qf1", "  Hall \t lights ", "", "Hall lights"},
      {"40 characters", "qf1", std::string(40, 'x'), "", std::string(40, 'x')},
      {"41 characters", "qf1", std::string(41, 'x'), "Caption up to 40 characters", {}},
      {"spaces only remove it", "qf1", "   ", "", std::nullopt},
      {"the same text", "qf1", " Kitchen ", "Nothing changed", {}},
      {"nothing on a device without one", "qf2", "  ", "Nothing changed", {}},
      {"unknown device", "qf9", "A", "Device not found", {}},
  };
  for (const auto& c : cases) {
    Document next;
    const SetDeviceLabel command(englishTexts(), c.id, c.text);
    EXPECT_EQ(markTried(command, d, &next), c.reason) << c.name;
    // A failed case leaves next empty, so qf1's caption is checked only on success.
    if (*c.reason == '\0') EXPECT_EQ(deviceIn(next, "qf1").label, c.label) << c.name;
  }
  EXPECT_EQ(SetDeviceLabel(englishTexts(), "qf1", "x").label(), "Caption of qf1");
}

// Unlike a caption, a group loses every whitespace character, inner ones too. The 8-character
// limit and the no-change check apply to what is left, so " 1 " equals the stored "1".
TEST(SetDeviceGroup, RemovesAllWhitespace) {
  const Document d = markedBoard();
  struct Case {
    const char* name;
    const char* group;
    const char* reason;
    std::optional<std::string> stored;
  } cases[] = {
      {"inner spaces go", " 1 2\t3 ", "", "123"},
      {"8 characters", "12345678", "", "12345678"},
      {"9 characters", "123456789", "Group number up to 8 characters", {}},
      {"empty removes", " ", "", std::nullopt},
      {"unchanged", " 1 ", "Nothing changed", {}},
  };
  for (const auto& c : cases) {
    Document next;
    EXPECT_EQ(markTried(SetDeviceGroup(englishTexts(), "qf1", c.group), d, &next), c.reason) << c.name;
    if (*c.reason == '\0') EXPECT_EQ(deviceIn(next, "qf1").group, c.stored) << c.name;
  }
}

// qf1 is under a comb, qf2 is free, qf3 is fed from below already, fv1 (a surge protector) has
// no outputs and takes its supply on one side only.
Document feedBoard() {
  // A surge protector with poles 1P+N. The comment above the function says it takes its supply on
  // one side only.
  DeviceSpec spd;
  spd.kind = "spd";
  spd.poles = "1P+N";
  // Devices are added in the order qf1, qf4, qf2, qf3, fv1 on modules 0–4. The rail's device list
  // keeps that order, so index 3 below is qf3.
  Document d = board()
                   .rail("r1")
                   .device("qf1", breakerSpec(), 0)
                   .device("qf4", breakerSpec(), 1)
                   .device("qf2", breakerSpec(), 2)
                   .device("qf3", breakerSpec(), 3)
                   .device("fv1", spd, 4)
                   .comb("comb1", {"qf1:L.in", "qf4:L.in"})
                   .doc();
  d.panel.rails[0].devices[3].feed = "bottom";
  return d;
}

// The order of checks: device lookup; then one-sided devices; then the no-change check, which
// comes before the comb check. So asking a comb device for "top", which it already has, reports no
// change, while asking it for "bottom" gets the comb refusal.
TEST(SetDeviceFeed, RulesInOrder) {
  const Document d = feedBoard();
  struct Case {
    const char* name;
    const char* id;
    const char* feed;
    const char* reason;
  } cases[] = {
      {"unknown device", "qf9", "bottom", "Device not found"},
      {"one side only", "fv1", "bottom", "This device takes its supply on one side only"},
      {"on a comb, no change asked", "qf1", "top", "Nothing changed"},
      {"on a comb, a change asked", "qf1", "bottom",
       "The device is on a comb busbar: take the comb off first, then change the supply side"},
      {"already from below", "qf3", "bottom", "Nothing changed"},
  };
  for (const auto& c : cases) EXPECT_EQ(markTried(SetDeviceFeed(englishTexts(), c.id, c.feed), d), c.reason) << c.name;

  Document below;
  // qf2 is free, so it can switch to bottom.
  ASSERT_EQ(markTried(SetDeviceFeed(englishTexts(), "qf2", "bottom"), d, &below), "");
  EXPECT_EQ(deviceIn(below, "qf2").feed, "bottom");
  Document top;
  // qf3 switches back to top.
  ASSERT_EQ(markTried(SetDeviceFeed(englishTexts(), "qf3", "top"), d, &top), "");
  EXPECT_FALSE(deviceIn(top, "qf3").feed.has_value()) << "top is stored as no feed";
}

// The rail command skips devices under a comb (qf1, qf4) and one-sided ones (fv1) rather than
// refusing. After bottom, a second bottom finds nothing left to switch. Switching back to top
// clears qf2 and qf3, both of which were set.
TEST(SetRailFeed, SwitchesOnlyTheDevicesThatMayChange) {
  const Document d = feedBoard();
  Document next;
  ASSERT_EQ(markTried(SetRailFeed(englishTexts(), "r1", "bottom"), d, &next), "");
  EXPECT_EQ(deviceIn(next, "qf2").feed, "bottom");
  EXPECT_FALSE(deviceIn(next, "qf1").feed.has_value()) << "under a comb";
  EXPECT_FALSE(deviceIn(next, "fv1").feed.has_value()) << "one side only";
  EXPECT_EQ(markTried(SetRailFeed(englishTexts(), "r1", "bottom"), next), "Nothing changed");
  EXPECT_EQ(markTried(SetRailFeed(englishTexts(), "r9", "top"), d), "Rail not found");
  Document back;
  ASSERT_EQ(markTried(SetRailFeed(englishTexts(), "r1", "top"), next, &back), "");
  EXPECT_FALSE(deviceIn(back, "qf2").feed.has_value());
  EXPECT_FALSE(deviceIn(back, "qf3").feed.has_value());
}

using Order = std::optional<std::vector<std::string>>;

// Order {L2, L3, L1} means terminal positions 1, 2, 3 now carry L2, L3, L1. The wire from grid:L1
// therefore moves to position 3 (L3.in). The wire end on L2.out moves to position 1 (L1.out). Ends
// that are not on qf1 stay.
TEST(SetPhaseOrder, WireEndsFollowTheirPhase) {
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(16, "3P"), 0)
                         .wire("w1", "grid:L1", "qf1:L1.in")
                         .wire("w2", "qf1:L2.out", "nbus:N.1")
                         .doc();
  Document turned;
  ASSERT_EQ(markTried(SetPhaseOrder(englishTexts(), "qf1", Order({"L2", "L3", "L1"})), d, &turned), "");
  EXPECT_EQ(turned.wires[0].to, "qf1:L3.in") << "the terminal position that now carries L1";
  EXPECT_EQ(turned.wires[1].from, "qf1:L1.out") << "L2 is carried by the first position now";
  EXPECT_EQ(turned.wires[0].from, "grid:L1") << "the other end is not on the device";
  EXPECT_EQ(deviceIn(turned, "qf1").phaseOrder, Order({"L2", "L3", "L1"}));

  // A second order is relative to the first, and none goes back to the start.
  Document again;
  // Under {L3, L1, L2}, phase L1 is on the second position, so the grid wire lands on L2.in.
  // Giving no order then returns every wire to exactly its first ends.
  ASSERT_EQ(markTried(SetPhaseOrder(englishTexts(), "qf1", Order({"L3", "L1", "L2"})), turned, &again), "");
  EXPECT_EQ(again.wires[0].to, "qf1:L2.in");
  Document back;
  ASSERT_EQ(markTried(SetPhaseOrder(englishTexts(), "qf1", std::nullopt), again, &back), "");
  EXPECT_EQ(back.wires, d.wires);
  EXPECT_FALSE(deviceIn(back, "qf1").phaseOrder.has_value());
}

// comb1 is given a group and counts as three-phase, so it holds qf2 and qf3. comb2 has none and
// only touches qf1's output, so it does not hold qf1. qf4 is a single-pole breaker.
TEST(SetPhaseOrder, RulesInOrder) {
  Document d = board()
                   .rail("r1")
                   .device("qf1", breakerSpec(16, "3P"), 0)
                   .device("qf2", breakerSpec(16, "3P"), 3)
                   .device("qf3", breakerSpec(16, "3P"), 6)
                   .device("qf4", breakerSpec(), 9)
                   .comb("comb1", {"qf2:L1.in", "qf3:L1.in"}, std::string("comb1"))
                   .comb("comb2", {"qf1:L1.out"})
                   .doc();
  struct Case {
    const char* name;
    const char* id;
    Order order;
    const char* reason;
  } cases[] = {
      {"unknown device", "qf9", Order({"L2", "L1", "L3"}), "Device not found"},
      {"one pole", "qf4", Order({"L2", "L1", "L3"}), "This device has no L1, L2, L3 terminals"},
      {"a phase twice", "qf1", Order({"L1", "L1", "L3"}), "Each of L1, L2, L3 exactly once"},
      {"two phases", "qf1", Order({"L1", "L2"}), "Each of L1, L2, L3 exactly once"},
      {"the identity given", "qf1", Order({"L1", "L2", "L3"}), "Nothing changed"},
      {"none when none", "qf1", std::nullopt, "Nothing changed"},
      {"under a three-phase comb", "qf2", Order({"L2", "L1", "L3"}),
       "The device is on a three-phase comb: its teeth set the phases. Take the comb off first"},
      {"a single-phase comb does not hold it", "qf1", Order({"L2", "L1", "L3"}), ""},
  };
  // The order must use each of L1, L2, L3 exactly once. The identity order counts as no order, so
  // it is refused as no change when none is stored.
  for (const auto& c : cases) EXPECT_EQ(markTried(SetPhaseOrder(englishTexts(), c.id, c.order), d), c.reason) << c.name;
}

// Text fields are trimmed and collapsed. In a multi-line field, empty lines are dropped and only
// the first three non-empty lines are kept: "a", "b c", "d". Blank fields become none, and a
// repeated icon is dropped after its first use. A sticker with nothing left becomes none. A
// sticker with just one field set is kept as it is.
TEST(Stickers, Normalised) {
  struct Case {
    const char* name;
    Sticker given;
    std::optional<Sticker> expected;
  } cases[] = {
      {"texts collapsed, five lines keep the first three non-empty",
       Sticker{" Q  F ", "a\n\n  b   c \nd\ne\nf", "  ", "red", {}, {}, {}, std::vector<std::string>{"x", "y", "x"}, Json()},
       Sticker{"Q F", "a\nb c\nd", {}, "red", {}, {}, {}, std::vector<std::string>{"x", "y"}, Json()}},
      {"nothing left is none", Sticker{"  ", "\n \n", " ", {}, {}, {}, {}, std::vector<std::string>{}, Json()},
       std::nullopt},
      {"a colour alone stays", Sticker{{}, {}, {}, {}, {}, {}, "blue", {}, Json()},
       Sticker{{}, {}, {}, {}, {}, {}, "blue", {}, Json()}},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseSticker(c.given), c.expected) << c.name;
}

// qf2 already carries tag K. Limits are counted after trimming: tag and bottom tag 24 characters,
// text 80, at most 4 icons, and the colour must be known. An empty id list is refused as an
// unknown device. A change counts as no change only if the normalised sticker equals the stored
// one on every listed device, so one differing device is enough.
TEST(SetStickers, LimitsSameAndApply) {
  Document d = markedBoard();
  d.panel.rails[0].devices[1].sticker = Sticker{"K", {}, {}, {}, {}, {}, {}, {}, Json()};
  auto tagged = [](std::string tag) { return Sticker{std::move(tag), {}, {}, {}, {}, {}, {}, {}, Json()}; };
  Sticker longText{{}, std::string(81, 't'), {}, {}, {}, {}, {}, {}, Json()};
  Sticker longBottom{{}, {}, std::string(25, 'b'), {}, {}, {}, {}, {}, Json()};
  Sticker pink{{}, {}, {}, {}, {}, "magenta", {}, {}, Json()};
  Sticker icons{{}, {}, {}, {}, {}, {}, {}, std::vector<std::string>{"a", "b", "c", "d", "e"}, Json()};
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    std::optional<Sticker> sticker;
    const char* reason;
  } cases[] = {
      {"no devices", {}, tagged("A"), "Device not found"},
      {"an unknown device", {"qf1", "qf9"}, tagged("A"), "Device not found"},
      {"tag of 25", {"qf1"}, tagged(std::string(25, 'x')), "Tag up to 24 characters"},
      {"tag of 24 after trimming", {"qf1"}, tagged("  " + std::string(24, 'x') + " "), ""},
      {"text of 81", {"qf1"}, longText, "Text up to 80 characters"},
      {"bottom of 25", {"qf1"}, longBottom, "Bottom tag up to 24 characters"},
      {"unknown colour", {"qf1"}, pink, "Unknown colour"},
      {"five icons", {"qf1"}, icons, "Up to 4 icons on a label"},
      {"the same label once normalised", {"qf2"}, tagged(" K "), "Nothing changed"},
      {"none where there is none", {"qf1"}, std::nullopt, "Nothing changed"},
      {"one of two differs", {"qf1", "qf2"}, tagged("K"), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(markTried(SetStickers(englishTexts(), c.ids, c.sticker), d), c.reason) << c.name;
  }
  Document next;
  ASSERT_EQ(markTried(SetStickers(englishTexts(), {"qf1", "qf2"}, tagged(" L ")), d, &next), "");
  EXPECT_EQ(deviceIn(next, "qf1").sticker, tagged("L"));
  EXPECT_EQ(deviceIn(next, "qf2").sticker, tagged("L"));
  Document cleared;
  // A tag of spaces normalises to nothing, which removes the sticker.
  ASSERT_EQ(markTried(SetStickers(englishTexts(), {"qf2"}, tagged("  ")), next, &cleared), "");
  EXPECT_FALSE(deviceIn(cleared, "qf2").sticker.has_value()) << "an empty label is removed";
  EXPECT_EQ(SetStickers(englishTexts(), {"qf1", "qf2"}, std::nullopt).label(), "Label of qf1, qf2");
}

// A change carries an id, a flag for whether a sticker is given, the sticker, and an optional
// group. With the flag false the sticker is left alone. An empty group string removes the group.
// Limits and the no-change rule match those of the single-field commands.
TEST(SetStickersAndGroups, PerDeviceChanges) {
  const Document d = markedBoard();
  auto tagged = [](std::string tag) { return Sticker{std::move(tag), {}, {}, {}, {}, {}, {}, {}, Json()}; };
  auto change = [](std::string id, std::optional<Sticker> s, bool given, std::optional<std::string> group) {
    return StickerChange{std::move(id), given, std::move(s), std::move(group)};
  };
  struct Case {
    const char* name;
    std::vector<StickerChange> changes;
    const char* reason;
  } cases[] = {
      {"no changes", {}, "Nothing changed"},
      {"unknown device", {change("qf9", tagged("A"), true, {})}, "Device not found"},
      {"group of 9", {change("qf1", {}, false, "123456789")}, "Group number up to 8 characters"},
      {"label limits", {change("qf2", tagged(std::string(30, 'x')), true, {})}, "Tag up to 24 characters"},
      {"the group as it is", {change("qf1", {}, false, " 1 ")}, "Nothing changed"},
      {"removing no label", {change("qf1", {}, true, {})}, "Nothing changed"},
      {"a new group", {change("qf2", {}, false, "2")}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(markTried(SetStickersAndGroups(englishTexts(), c.changes, std::nullopt), d), c.reason) << c.name;
  }
  Document next;
  const SetStickersAndGroups both(
      englishTexts(), {change("qf1", tagged("A"), true, ""), change("qf2", {}, false, "7")}, std::nullopt);
  ASSERT_EQ(markTried(both, d, &next), "");
  EXPECT_EQ(deviceIn(next, "qf1").sticker, tagged("A"));
  EXPECT_FALSE(deviceIn(next, "qf1").group.has_value()) << "an empty group removes it";
  EXPECT_EQ(deviceIn(next, "qf2").group, "7");
  EXPECT_EQ(both.label(), "Label of qf1, qf2");
  // qf1 appears twice but is named once. After three distinct ids the label ends with an ellipsis.
  const SetStickersAndGroups many(englishTexts(),
                                  {change("qf1", {}, false, "1"), change("qf2", {}, false, "1"),
                                   change("qf1", {}, false, "1"), change("qf3", {}, false, "1"),
                                   change("qf4", {}, false, "1")},
                                  std::nullopt);
  EXPECT_EQ(many.label(), "Label of qf1, qf2, qf3…");
  // A label passed in replaces the one built from ids.
  EXPECT_EQ(SetStickersAndGroups(englishTexts(), {}, std::string("Kitchen labels")).label(), "Kitchen labels");
}

}  // namespace
}  // namespace tarvel::editing
