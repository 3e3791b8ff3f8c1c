// The edit-mode context menu: entries per kind, dry-run refusals, view-only and multi-selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/context_menu.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::breakerSpec;
using testing::englishTexts;

// Builds the context every test here uses. English texts let the expected labels be written as
// plain strings, and the built-in catalogue lookup lets a device's catalogRef be resolved. qf1 has
// a catalogRef and a label, so its title carries «Kitchen»; qf2 has neither, so its title falls
// back to its id.
CommandContext menuContext() {
  CommandContext c;
  c.texts = englishTexts();
  c.findItem = builtinCatalogLookup();
  return c;
}

// Labels in order, "—" for a separator; disabled entries marked with "(off)".
std::string menuLabels(const std::vector<MenuItem>& items) {
  // Entries are joined with " | ", so Properties, a separator and Delete give "Properties | — |
  // Delete". An empty vector gives an empty string.
  std::string out;
  for (const auto& m : items) {
    if (!out.empty()) out += " | ";
    // A separator prints "—" whatever its label or disabled flag hold.
    out += m.separator ? "—" : m.label + (m.disabled ? " (off)" : "");
  }
  return out;
}

// Searches only the level it is given, so a submenu entry is found by passing its parent's
// children, as with Cross-section below. It returns the first exact label match, or nullptr, and
// the pointer stays valid only while the vector lives.
const MenuItem* entry(const std::vector<MenuItem>& items, const std::string& label) {
  for (const auto& m : items) {
    if (m.label == label) return &m;
  }
  return nullptr;
}

// r1 with qf1 (a kitchen breaker from the catalogue) and qf2, w1 between them with a bend; r2
// empty; a positioned line l1 with a socket point.
Document menuBoard() {
  Document d = board()
                   .rail("r1")
                   .device("qf1", breakerSpec(), 0)
                   .device("qf2", breakerSpec(), 1)
                   .wire("w1", "qf1:L.out", "qf2:L.in")
                   .rail("r2")
                   .line("l1")
                   .fixture("out1", "outlet", "l1")
                   .doc();
  // These fields are set after building because the builder calls above do not take them. Index 0
  // is qf1 because it was added first, at position 0.
  d.panel.rails[0].devices[0].catalogRef = "breaker.c16.1p";
  d.panel.rails[0].devices[0].label = "Kitchen";
  d.wires[0].crossSectionMm2 = 2.5;
  d.wires[0].color = "brown";
  // One waypoint is a bend, and that is what makes the wire menu offer Remove bends.
  d.wires[0].waypoints = std::vector<Point>{Point{10, 10, Json()}};
  // A stored position is what makes the line menu offer Reset position.
  d.lines[0].position = Point{5, 5, Json()};
  return d;
}

// Each case opens the menu on one target and compares the joined labels. The title is checked only
// when the case gives one.
TEST(ContextMenu, ElementEntriesPerKind) {
  const Document d = menuBoard();
  // Holding a device on the clipboard is what puts Paste into the device menu. The locked options
  // cut the menu down to entries that do not edit.
  MenuOptions copied;
  copied.clipboardKind = "device";
  MenuOptions locked;
  locked.locked = true;
  struct Case {
    const char* name;
    SelectionItem target;
    MenuOptions options;
    const char* title;
    const char* labels;
  } cases[] = {
      {"a device with a device held", {"qf1", "device"}, copied, "", 
       "Properties | — | Copy | Duplicate | Paste | — | Save as my block… | — | Delete"},
      {"a rail with devices", {"r1", "rail"}, {}, "DIN rail",
       "Properties | — | Clear the rail (2 devices) | Save as my block… | — | Delete"},
      {"an empty rail", {"r2", "rail"}, {}, "DIN rail", "Properties | — | Delete"},
      {"a wire with a bend", {"w1", "wire"}, {}, "Wire 2.5 mm²",
       "Properties | — | Cross-section | Colour | Remove bends | — | Delete"},
      {"a positioned line", {"l1", "line"}, {}, "", "Properties | — | Reset position | — | Delete"},
      {"a socket point: copied, and removed by the plan's command", {"out1", "fixture"}, {}, "Socket",
       "Properties | — | Copy | Duplicate | — | Delete"},
      {"view-only: nothing that edits", {"qf1", "device"}, locked, "", "Properties | — | Copy"},
      {"the main panel stays: its Delete is refused in the dry run", {"main", "panel"}, {}, "",
       "Properties | — | Add rail to this panel | — | Delete (off)"},
  };
  const CommandContext ctx = menuContext();
  for (const auto& c : cases) {
    const Menu menu = contextMenu(d, c.target, c.options, ctx);
    EXPECT_EQ(menuLabels(menu.items), c.labels) << c.name;
    // *c.title reads the first character, so an empty title skips the check.
    if (*c.title) EXPECT_EQ(menu.title, c.title) << c.name;
  }
  const Menu device = contextMenu(d, SelectionItem{"qf1", "device"}, {}, ctx);
  EXPECT_NE(device.title.find("«Kitchen»"), std::string::npos) << device.title;
  EXPECT_EQ(contextMenu(d, SelectionItem{"qf2", "device"}, {}, ctx).title, "qf2") << "not in the catalogue";
  EXPECT_EQ(contextMenu(d, SelectionItem{"grid", "source"}, {}, ctx).title, "Grid");
  // The main panel's Delete is still listed, but disabled. It keeps the same RemoveSelection
  // command, and the refusal text from the dry run becomes its tooltip.
  const Menu main = contextMenu(d, SelectionItem{"main", "panel"}, {}, ctx);
  const MenuItem* remove = entry(main.items, "Delete");
  ASSERT_NE(remove, nullptr);
  EXPECT_FALSE(remove->tooltip.empty()) << "the refusal is the tooltip";
  EXPECT_EQ(remove->command, "RemoveSelection");
}

// For each held kind and target, the loop keeps the last entry whose view is "paste". An empty
// expected label means no such entry exists. An appliance pastes onto a socket device or an outlet
// fixture, but not onto a switch fixture or a breaker. A fixture pastes only when planAt is set.
TEST(ContextMenu, PasteFitsTheTarget) {
  DeviceSpec socket;
  socket.kind = "socket";
  Document d = menuBoard();
  // A socket device placed at 0 on the empty rail r2, as an appliance target that is a rail
  // device.
  d.panel.rails[1].devices.push_back(Device{"xs1", "socket.test", socket, 0, "on", {}, {}, {}, {}, {}, Json()});
  // A switch on l1, so that a fixture which is not a socket can refuse an appliance.
  d.fixtures.push_back(Fixture{});
  d.fixtures.back().id = "sw1";
  d.fixtures.back().kind = "switch";
  d.fixtures.back().lineId = "l1";
  struct Case {
    const char* held;
    SelectionItem target;
    bool planAt;
    const char* paste;  // the paste entry's label, "" when none
  } cases[] = {
      {"device", {"r2", "rail"}, false, "Paste"},
      {"device", {"w1", "wire"}, false, ""},
      {"appliance", {"xs1", "device"}, false, "Paste appliance here"},
      {"appliance", {"out1", "fixture"}, false, "Paste appliance here"},
      {"appliance", {"sw1", "fixture"}, false, ""},
      {"appliance", {"qf1", "device"}, false, ""},
      {"fixture", {"out1", "fixture"}, false, ""},
      {"fixture", {"out1", "fixture"}, true, "Paste here"},
  };
  for (const auto& c : cases) {
    MenuOptions o;
    o.clipboardKind = c.held;
    o.planAt = c.planAt;
    const Menu menu = contextMenu(d, c.target, o, menuContext());
    const MenuItem* paste = nullptr;
    for (const auto& m : menu.items) {
      if (m.view == "paste") paste = &m;
    }
    EXPECT_EQ(paste ? paste->label : std::string(), c.paste) << c.held << " on " << c.target.id;
  }
}

// w2 copies w1, bend included, then gets other endpoints and a custom hex colour. With both wires
// selected, the menu covers the whole selection: the title counts the items, Delete shows "(2)",
// and Remove bends is not offered.
TEST(ContextMenu, WireSubmenusAreCheckedAndDryRun) {
  Document d = menuBoard();
  d.wires.push_back(d.wires[0]);
  d.wires[1].id = "w2";
  d.wires[1].from = "grid:N";
  d.wires[1].to = "nbus:N.1";
  d.wires[1].color = "#123abc";
  MenuOptions o;
  o.selection = {{"w1", "wire"}, {"w2", "wire"}};
  const Menu menu = contextMenu(d, SelectionItem{"w2", "wire"}, o, menuContext());
  EXPECT_EQ(menu.title, "Selected: 2");
  EXPECT_EQ(menuLabels(menu.items), "Properties | — | Cross-section | Colour | — | Delete (2)");
  const MenuItem* sections = entry(menu.items, "Cross-section");
  ASSERT_NE(sections, nullptr);
  const MenuItem* twoAndHalf = entry(sections->children, "2.5 mm²");
  ASSERT_NE(twoAndHalf, nullptr);
  // An entry is checked only when every selected wire shares the value. Here both wires share 2.5.
  EXPECT_EQ(twoAndHalf->checked, true) << "both wires have it";
  const MenuItem* four = entry(sections->children, "4 mm²");
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->checked, false);
  EXPECT_FALSE(four->disabled);
  // Entries that are not checked are still enabled and issue UpdateWires.
  EXPECT_EQ(four->command, "UpdateWires");

  const MenuItem* colours = entry(menu.items, "Colour");
  ASSERT_NE(colours, nullptr);
  // The 13 named colours come first. Index 13 is the custom colour in use, shown as a swatch, and
  // the picker is last.
  ASSERT_EQ(colours->children.size(), 13u + 1u + 1u) << "13 names, the custom colour in use, the picker";
  EXPECT_EQ(colours->children[0].checked, false) << "only one of the two is brown";
  EXPECT_EQ(colours->children[13].swatch, "#123abc");
  EXPECT_EQ(colours->children.back().view, "pickColour");

  const MenuItem* remove = entry(menu.items, "Delete (2)");
  ASSERT_NE(remove, nullptr);
  // The selection's Delete is flagged as dangerous.
  EXPECT_TRUE(remove->danger);
  EXPECT_EQ(remove->command, "RemoveSelection");
}

// A null target means the menu is opened on empty space.
TEST(ContextMenu, EmptySpace) {
  const Document d = menuBoard();
  MenuOptions withHistory;
  withHistory.undoLabel = "Delete QF3";
  // A held fixture adds no Paste entry here, because no plan point is given.
  withHistory.clipboardKind = "fixture";
  // The apple flag changes the shortcut text, shown below as ⌘Z.
  withHistory.apple = true;
  MenuOptions live;
  live.mode = "live";
  MenuOptions locked;
  locked.locked = true;
  struct Case {
    const char* name;
    MenuOptions options;
    const char* labels;
  } cases[] = {
      {"edit, nothing to undo", {},
       "Add rail | Add panel | Add circuit | — | Undo (off) | Redo (off) | — | Fit to screen | — | "
       "Show or hide the components panel | Show or hide the right panel"},
      {"a fixture held off the plan, something to undo", withHistory,
       "Add rail | Add panel | Add circuit | — | Undo: Delete QF3 | Redo (off) | — | Fit to screen | — | "
       "Show or hide the components panel | Show or hide the right panel"},
      {"Live", live, "Fit to screen | — | Show or hide the components panel | Show or hide the right panel"},
      {"view-only", locked, "Fit to screen | — | Show or hide the components panel | Show or hide the right panel"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(menuLabels(contextMenu(d, std::nullopt, c.options, menuContext()).items), c.labels) << c.name;
  }
  const Menu apple = contextMenu(d, std::nullopt, withHistory, menuContext());
  EXPECT_EQ(entry(apple.items, "Undo: Delete QF3")->shortcut, "⌘Z");
  // Items are indexed in order: 0 Add rail, 1 Add panel, 2 Add circuit, 3 the separator.
  const Json json = menuJson(apple);
  EXPECT_EQ(json["items"][0]["action"]["command"], "AddRail");
  EXPECT_EQ(json["items"][3]["separator"], true);
}

}  // namespace
}  // namespace tarvel::editing
