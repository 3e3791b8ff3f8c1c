// Copy and paste of devices and appliances, and removing a selection in one step.
#include <gtest/gtest.h>

#include <string>

#include "catalog/device_kinds.h"
#include "document/document_queries.h"
#include "document/record_json.h"
#include "editing/clipboard.h"
#include "editing/document_store.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::breakerSpec;
using testing::englishTexts;

// The boards' devices name made-up products "<kind>.test"; everything else is the built-in catalog.
CommandContext clipContext() {
  // The context every paste here builds with: English texts and a lookup that serves made-up
  // products as well as the built-in catalogue.
  CommandContext c;
  c.texts = englishTexts();
  // The built-in lookup is captured by value, so the returned lambda keeps its own copy after this
  // function returns.
  const ItemLookup builtin = builtinCatalogLookup();
  // A slug longer than five characters that ends in ".test" becomes an entry whose kind is the
  // slug without the suffix: "breaker.test" gives kind "breaker", "rcd.test" gives kind "rcd". A
  // bare ".test" and every other slug go to the built-in catalogue.
  c.findItem = [builtin](std::string_view slug) -> std::optional<CatalogEntry> {
    const std::string s(slug);
    if (s.size() > 5 && s.compare(s.size() - 5, 5, ".test") == 0) {
      // The entry gets an empty settings object. A device copied from "breaker.test" therefore
      // finds its product, while the same settings renamed to "rcd.test" meet a product of another
      // kind.
      return testing::itemOf(s, s.substr(0, s.size() - 5), Json::object());
    }
    return builtin(slug);
  };
  return c;
}

// EXPECT_TRUE records a missing entry but lets the test go on. The null Json it then returns makes
// the following checks fail with their own messages instead of aborting.
Json entryOf(const Document& d, const std::string& id, const std::string& kind) {
  // The kind in the SelectionItem must match the element's real kind: the id of a device asked for
  // as an appliance gives no entry.
  const auto entry = clipboardEntry(d, SelectionItem{id, kind});
  EXPECT_TRUE(entry.has_value()) << kind << " " << id;
  return entry.value_or(Json());
}

// Builds and executes the paste; the refusal, or "" with the document afterwards in `out` and
// the new element's id in `newId`.
std::string pasted(const Json& entry, std::optional<SelectionItem> target, const Document& d, Document* out = nullptr,
                   std::string* newId = nullptr) {
  // Building already settles the paste's place and product, so a full board or an unknown product
  // is refused here, before validate runs. The third argument is left empty for every call in this
  // helper.
  const BuiltCommand built = pasteCommand(entry, target, std::nullopt, d, clipContext());
  // An empty string stands for success, so every refusal the tests compare against must carry a
  // non-empty reason.
  if (!built.ok()) return built.error.reason;
  const CommandResult r = built.command->validate(d);
  if (!r.ok) return r.reason;
  // idFor is asked of the document before applying, because it reports the id the paste will give
  // the new element.
  if (newId) *newId = built.command->idFor(d).value_or("");
  if (out) *out = built.command->apply(d);
  return "";
}

// r1 of 6 modules: qf1 at 0, qf2 at 2. r2 of 4: qf5 at 0.
Document pasteBoard() {
  // A breaker spec fills one module here, so the free modules are r1's 1, 3, 4 and 5 and r2's 1 to
  // 3.
  return board()
      .rail("r1", 6)
      .device("qf1", breakerSpec(), 0)
      .device("qf2", breakerSpec(), 2)
      .rail("r2", 4)
      .device("qf5", breakerSpec(), 0)
      .doc();
}

// Only devices, appliances and plan points are copyable. A device entry keeps the rail it came
// from, and a fixture entry carries the appliances plugged into it.
TEST(Clipboard, EntriesOfCopyableElements) {
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(), 3)
                         .line("l1")
                         .fixture("out1", "outlet", "l1")
                         .appliance("kettle-1", "out1")
                         .appliance("kettle-2", "out1")
                         .doc();
  // The device record must read back equal to the one on the rail, so the entry holds the whole
  // record and not just an id.
  const Json device = entryOf(d, "qf1", "device");
  EXPECT_EQ(device["railId"], "r1");
  EXPECT_EQ(recordFromJson<Device>(device["device"]), d.panel.rails[0].devices[0]);
  const Json appliance = entryOf(d, "kettle-2", "appliance");
  EXPECT_EQ(recordFromJson<Appliance>(appliance["appliance"]), d.appliances[1]);
  const Json fixture = entryOf(d, "out1", "fixture");
  EXPECT_EQ(fixture["fixture"]["id"], "out1");
  // Both kettles on out1 travel with the fixture's entry.
  EXPECT_EQ(fixture["appliances"].size(), 2u);

  // Rails and lines are not copyable, ids that are not in the document give nothing, and the id of
  // a real device asked for under the kind "appliance" gives nothing too.
  const SelectionItem notCopied[] = {{"r1", "rail"}, {"l1", "line"}, {"qf9", "device"}, {"kettle-9", "appliance"},
                                     {"out9", "fixture"}, {"qf1", "appliance"}};
  for (const auto& item : notCopied) EXPECT_FALSE(clipboardEntry(d, item).has_value()) << item.kind << " " << item.id;
}

// The search starts one module past the copied device on its own rail, or on the target's rail.
// Copied qf1 at 0 lands on 1, and qf2 at 2 lands on 3. From module 5 the next module, 6, is past
// r1's end, so the search wraps to 0, which qf1 holds, and settles on 1.
TEST(Clipboard, DevicePlaceSearch) {
  const Document d = pasteBoard();
  Json fromEnd = entryOf(d, "qf2", "device");
  fromEnd["device"]["position"] = 5;  // copied from the rail's last module: the search wraps to 0
  Json fromGone = entryOf(d, "qf1", "device");
  fromGone["railId"] = "r9";
  struct Case {
    const char* name;
    Json entry;
    std::optional<SelectionItem> target;
    const char* rail;
    double position;
  } cases[] = {
      {"after the copied device", entryOf(d, "qf1", "device"), std::nullopt, "r1", 1},
      {"after the second one", entryOf(d, "qf2", "device"), std::nullopt, "r1", 3},
      {"wrapping to the start", fromEnd, std::nullopt, "r1", 1},
      {"on a target rail, from its start", entryOf(d, "qf1", "device"), SelectionItem{"r2", "rail"}, "r2", 1},
      {"on a target device's rail", entryOf(d, "qf2", "device"), SelectionItem{"qf5", "device"}, "r2", 1},
      {"duplicate: the copied device as target", entryOf(d, "qf2", "device"), SelectionItem{"qf2", "device"}, "r1", 3},
      {"copied from a rail that is gone", fromGone, std::nullopt, "r1", 1},
  };
  // Each case pastes into the same untouched document, so the cases do not see one another's
  // pastes.
  for (const auto& c : cases) {
    Document next;
    std::string id;
    // An empty reason means the paste built, validated and was applied, and `id` then names the
    // new device.
    ASSERT_EQ(pasted(c.entry, c.target, d, &next, &id), "") << c.name;
    const auto at = findDevice(next, id);
    ASSERT_TRUE(at.has_value()) << c.name << ": no device " << id;
    EXPECT_EQ(at->rail->id, c.rail) << c.name;
    EXPECT_EQ(at->device->position, c.position) << c.name;
  }

  // The preferred rail full: the next rail in document order.
  Document full = d;
  // r1 is cut to 3 modules and a copy of qf1 is put at module 1. Modules 0, 1 and 2 are then held
  // by qf1, qf3 and qf2, so r1 has no free module left.
  full.panel.rails[0].modules = 3;
  full.panel.rails[0].devices.push_back(full.panel.rails[0].devices[0]);
  full.panel.rails[0].devices.back().id = "qf3";
  full.panel.rails[0].devices.back().position = 1;
  Document next;
  std::string id;
  ASSERT_EQ(pasted(entryOf(full, "qf1", "device"), std::nullopt, full, &next, &id), "");
  // With the preferred rail full, the paste moves on to the next rail, r2.
  EXPECT_EQ(findDevice(next, id)->rail->id, "r2");
}

TEST(Clipboard, APastedDeviceKeepsItsProductButNoMarks) {
  // The three-pole breaker starts out tripped, so the copy's "off" state shows that state is not
  // carried over.
  Document d = board().rail("r1").device("qf1", breakerSpec(16, "3P"), 0, "tripped").doc();
  Device& original = d.panel.rails[0].devices[0];
  // The changed rating lives in the spec, and the spec travels whole with the copy.
  original.spec.ratedA = 25;  // changed in the inspector: the copy keeps it
  original.label = "Boiler";
  original.group = "2";
  original.feed = "bottom";
  original.phaseOrder = std::vector<std::string>{"L2", "L3", "L1"};
  original.sticker = Sticker{"B", {}, {}, {}, {}, {}, {}, {}, Json()};
  Document next;
  std::string id;
  ASSERT_EQ(pasted(entryOf(d, "qf1", "device"), std::nullopt, d, &next, &id), "");
  // qf1 is taken, so the copy gets the next id with the same prefix.
  EXPECT_EQ(id, "qf2");
  const Device& copy = *findDevice(next, id)->device;
  EXPECT_EQ(copy.catalogRef, "breaker.test");
  EXPECT_EQ(copy.spec, original.spec);
  // The original sits at module 0, so "right after it" means the position equal to the original's
  // own width.
  EXPECT_EQ(copy.position, moduleWidth(original.spec)) << "right after the original";
  EXPECT_EQ(copy.state, "off") << "a new breaker's state";
  // The label, group, feed, phase order and sticker are all dropped, so each optional must be
  // empty.
  EXPECT_FALSE(copy.label || copy.group || copy.feed || copy.phaseOrder || copy.sticker);
}

// A catalogue problem gives one text whether the product is gone or of another kind. A malformed
// record names the path of the argument that failed. A board with no free module anywhere gives
// the "no room" text.
TEST(Clipboard, DevicePasteRefusals) {
  const Document d = pasteBoard();
  Json gone = entryOf(d, "qf1", "device");
  gone["device"]["catalogRef"] = "breaker.gone";
  Json otherKind = entryOf(d, "qf1", "device");
  otherKind["device"]["catalogRef"] = "rcd.test";  // settings of a breaker under an RCD's name
  Json damaged = entryOf(d, "qf1", "device");
  // A negative rating reaches the spec check, so the reason names "entry.device.spec" and not the
  // whole entry.
  damaged["device"]["spec"]["ratedA"] = -5;
  Json noRecord = entryOf(d, "qf1", "device");
  // A string in place of the record fails one level higher, at "entry.device".
  noRecord["device"] = "qf1";
  // A single one-module rail that qf1 already fills: every rail is full.
  Document full = board().rail("r1", 1).device("qf1", breakerSpec(), 0).doc();
  struct Case {
    const char* name;
    Json entry;
    const Document& doc;
    const char* reason;
  } cases[] = {
      {"product gone from the catalogue", gone, d, "This device is not in the catalogue."},
      {"product of another kind", otherKind, d, "This device is not in the catalogue."},
      {"settings no project can hold", damaged, d, "Invalid argument “entry.device.spec” of Paste"},
      {"no device record", noRecord, d, "Invalid argument “entry.device” of Paste"},
      {"every rail full", entryOf(full, "qf1", "device"), full,
       "No room on the rails: add a rail or free up some modules."},
  };
  // Neither the document nor the new id is requested, so only the reason is compared.
  for (const auto& c : cases) EXPECT_EQ(pasted(c.entry, std::nullopt, c.doc), c.reason) << c.name;
}

// A socket device and a light fixture take an appliance. A switch or a breaker as target makes the
// paste fall back to the original's outlet, out1.
TEST(Clipboard, AppliancePasteTargets) {
  DeviceSpec socket;
  socket.kind = "socket";
  Document d = board()
                   .rail("r1")
                   .device("qf1", breakerSpec(), 0)
                   .device("xs1", socket, 2)
                   .line("l1")
                   .fixture("out1", "outlet", "l1")
                   .fixture("lt1", "light", "l1")
                   .fixture("sw1", "switch", "l1")
                   .appliance("kettle-1", "out1")
                   .doc();
  // The original is switched on, so the "off" expected for most cases shows that copies do not
  // take the original's state. Only a copy on a light starts on.
  d.appliances[0].state = "on";
  struct Case {
    const char* name;
    std::optional<SelectionItem> target;
    const char* fixture;
    const char* state;
  } cases[] = {
      {"no target: beside the original", std::nullopt, "out1", "off"},
      {"a socket device", SelectionItem{"xs1", "device"}, "xs1", "off"},
      {"a light burns at once", SelectionItem{"lt1", "fixture"}, "lt1", "on"},
      {"a switch takes none", SelectionItem{"sw1", "fixture"}, "out1", "off"},
      {"a breaker takes none", SelectionItem{"qf1", "device"}, "out1", "off"},
  };
  for (const auto& c : cases) {
    Document next;
    std::string id;
    ASSERT_EQ(pasted(entryOf(d, "kettle-1", "appliance"), c.target, d, &next, &id), "") << c.name;
    // The copy is appended after the original, so it is always the second appliance.
    ASSERT_EQ(next.appliances.size(), 2u) << c.name;
    const Appliance& copy = next.appliances[1];
    EXPECT_EQ(copy.id, id) << c.name;
    EXPECT_NE(copy.id, "kettle-1") << c.name;
    EXPECT_EQ(copy.fixtureId, c.fixture) << c.name;
    EXPECT_EQ(copy.state, c.state) << c.name;
    // The 2000 W is the power the kettle record holds, and the copy keeps it.
    EXPECT_EQ(copy.powerW, 2000) << c.name << ": the copy's power, not the catalogue's";
  }
}

// An appliance whose catalogRef is "custom" needs no catalogue entry: its name and power come from
// the record. Any other unknown ref is refused. A fixture entry pasted without a plan position is
// refused as well.
TEST(Clipboard, CustomAndMissingAppliances) {
  Document d = board().line("l1").fixture("out1", "outlet", "l1").appliance("heater-1", "out1").doc();
  d.appliances[0].catalogRef = "custom";
  d.appliances[0].name = "Oil heater";
  d.appliances[0].powerW = 1500;
  Document next;
  ASSERT_EQ(pasted(entryOf(d, "heater-1", "appliance"), std::nullopt, d, &next), "");
  ASSERT_EQ(next.appliances.size(), 2u);
  EXPECT_EQ(next.appliances[1].catalogRef, "custom");
  EXPECT_EQ(next.appliances[1].name, "Oil heater");
  EXPECT_EQ(next.appliances[1].powerW, 1500);

  Json gone = entryOf(d, "heater-1", "appliance");
  gone["appliance"]["catalogRef"] = "appliance.gone";
  EXPECT_EQ(pasted(gone, std::nullopt, d), "This appliance is not in the catalogue.");
  // The plan-point refusal already comes out of building, since this helper passes no plan
  // position.
  EXPECT_EQ(pasted(entryOf(d, "out1", "fixture"), std::nullopt, d),
            "Plan points are pasted on the floor plan (key 4).");
}

// r1 holds qf1 and qf2 with w1 between them; r2 is empty.
Document removalBoard() {
  // w1 joins qf1's output to qf2's input, so removing either device or r1 takes w1 with it.
  return board()
      .rail("r1")
      .device("qf1", breakerSpec(), 0)
      .device("qf2", breakerSpec(), 1)
      .wire("w1", "qf1:L.out", "qf2:L.in")
      .rail("r2")
      .doc();
}

// The label counts the items that are really removed, after duplicates and missing ids drop out. A
// selection that removes nothing gives no command at all.
TEST(RemoveSelection, KindOrderAndWhatIsKept) {
  const Document d = removalBoard();
  struct Case {
    const char* name;
    std::vector<SelectionItem> items;
    const char* label;  // "" when nothing is kept
    std::vector<std::string> railsLeft;
    std::size_t wiresLeft;
  } cases[] = {
      {"a wire before the device it hangs on", {{"qf1", "device"}, {"w1", "wire"}}, "Delete 2 items", {"r1", "r2"}, 0},
      {"a rail and a wire on it", {{"r1", "rail"}, {"w1", "wire"}}, "Delete 2 items", {"r2"}, 0},
      {"the same item twice drops out", {{"qf1", "device"}, {"qf1", "device"}}, "Delete qf1", {"r1", "r2"}, 0},
      {"missing items drop out", {{"qf9", "device"}, {"r2", "rail"}}, "Delete rail r2", {"r1"}, 1},
      {"a missing room drops out", {{"room1", "room"}}, "", {"r1", "r2"}, 1},
      {"nothing there", {{"qf9", "device"}, {"w9", "wire"}}, "", {"r1", "r2"}, 1},
  };
  for (const auto& c : cases) {
    const CommandPtr command = removeSelection(englishTexts(), d, c.items);
    // An empty label in the table marks the cases that expect no command.
    if (*c.label == '\0') {
      EXPECT_EQ(command, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(command, nullptr) << c.name;
    EXPECT_EQ(command->label(), c.label) << c.name;
    // Every non-null command is applied to the same starting board.
    const Document next = testing::applied(*command, d);
    std::vector<std::string> rails;
    for (const auto& r : next.panel.rails) rails.push_back(r.id);
    EXPECT_EQ(rails, c.railsLeft) << c.name;
    EXPECT_EQ(next.wires.size(), c.wiresLeft) << c.name;
  }
}

// A 4 × 3 m room with a door; in it a three-phase socket at 110 cm with a kettle plugged in, and a
// switch set off.
Document planBoard() {
  // The board is built from the same commands the editor runs. AddRoom is expected to give the
  // room the id "room1", which the next step names. A failed step is reported, and the board built
  // so far is still returned.
  Document d = board()
                   .line("l1")
                   .fixture("out1", "outlet", "l1")
                   .fixture("sw1", "switch", "l1")
                   .appliance("kettle-1", "out1")
                   .doc();
  // Plan positions are JSON objects with x and y.
  const auto xy = [](double x, double y) { return Json{{"x", x}, {"y", y}}; };
  // The room spans 0 to 400 by 0 to 300. The outlet at (2, 100) and the switch at (398, 50) both
  // fall inside it, and the door sits on its wall at y 0.
  const std::pair<const char*, Json> steps[] = {
      {"AddRoom", {{"a", xy(0, 0)}, {"b", xy(400, 300)}, {"name", "Kitchen"}}},
      {"AddOpening", {{"roomId", "room1"}, {"kind", "door"}, {"at", xy(200, 0)}}},
      {"UpdatePoint", {{"fixtureId", "out1"}, {"patch", {{"position", xy(2, 100)}, {"heightCm", 110}, {"phases", 3}}}}},
      {"UpdatePoint", {{"fixtureId", "sw1"}, {"patch", {{"position", xy(398, 50)}, {"state", "off"}}}}},
  };
  // Each step builds against the document the previous steps produced, so AddOpening can find the
  // room.
  for (const auto& [name, args] : steps) {
    const BuiltCommand b = buildCommand(name, args, d, clipContext());
    EXPECT_TRUE(b.ok()) << name << ": " << b.error.reason;
    if (b.ok()) d = testing::applied(*b.command, d);
  }
  return d;
}

// Searches only the document's fixtures, not socket devices on the rails. It gives nullptr when
// the id is absent.
const Fixture* planPoint(const Document& d, const std::string& id) {
  for (const auto& f : d.fixtures) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

TEST(Clipboard, APlanPointPastesOnThePlanWithWhatWasPluggedIn) {
  const Document d = planBoard();
  ASSERT_EQ(d.rooms.size(), 1u);
  const Json socket = entryOf(d, "out1", "fixture");
  // "planAt" is set only when given, so a null Json tests a paste made away from the plan.
  const auto paste = [&](const Json& entry, const Json& planAt) {
    Json args = {{"entry", entry}};
    if (!planAt.is_null()) args["planAt"] = planAt;
    return buildCommand("Paste", args, d, clipContext());
  };

  // Away from the plan a point has nowhere to go.
  const BuiltCommand nowhere = paste(socket, Json());
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error.reason, "Plan points are pasted on the floor plan (key 4).");

  // (398, 200) lies inside room1's rectangle, so the copy is expected to get room1 as its room.
  const BuiltCommand built = paste(socket, Json{{"x", 398}, {"y", 200}, {"floorId", "f1"}});
  ASSERT_TRUE(built.ok()) << built.error.reason;
  EXPECT_EQ(built.command->label(), "Paste point");
  ASSERT_TRUE(built.command->validate(d).ok);
  // The id is read before applying, as in the pasted helper, and is then looked up in the result.
  const auto id = built.command->idFor(d);
  ASSERT_TRUE(id.has_value());
  const Document next = testing::applied(*built.command, d);
  const Fixture* copy = planPoint(next, *id);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(*id, "out1");
  EXPECT_EQ(copy->kind, "outlet");
  EXPECT_EQ(copy->lineId, "l1");
  EXPECT_EQ(copy->heightCm, 110.0);
  // Height and phase count come from the copied fixture, not from defaults for its kind.
  EXPECT_EQ(copy->phases, 3.0) << "a three-phase socket stays three-phase";
  EXPECT_EQ(copy->roomId, std::optional<std::string>("room1"));
  ASSERT_EQ(next.appliances.size(), 2u);
  // The plugged-in kettle is copied too, gets a new id, and is plugged into the new point rather
  // than into out1.
  EXPECT_EQ(next.appliances[1].fixtureId, *id) << "the kettle comes along, plugged into the copy";
  EXPECT_NE(next.appliances[1].id, "kettle-1");

  // A switch keeps its position; a point on a circuit that is gone is refused with its reason.
  const BuiltCommand sw = paste(entryOf(d, "sw1", "fixture"), Json{{"x", 398}, {"y", 250}});
  ASSERT_TRUE(sw.ok()) << sw.error.reason;
  const Document withSwitch = testing::applied(*sw.command, d);
  // The new switch is the last fixture, and its state is carried from the copy.
  EXPECT_EQ(withSwitch.fixtures.back().state, std::optional<std::string>("off"));
  Json orphan = socket;
  // The copied point now refers to line l9, which the document does not have.
  orphan["fixture"]["lineId"] = "l9";
  const BuiltCommand refused = paste(orphan, Json{{"x", 398}, {"y", 200}});
  // The refusal may come while building or while validating, so whichever result failed is
  // checked.
  const CommandResult r = refused.ok() ? refused.command->validate(d) : refused.error;
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.reason.empty());
}

// Plan elements (points, rooms, openings) can be removed in the same selection as anything else.
// Three of them make one command with one label.
TEST(RemoveSelection, PlanElementsGoByThePlansOwnCommands) {
  const Document d = planBoard();
  ASSERT_EQ(d.rooms.size(), 1u);
  ASSERT_TRUE(d.rooms[0].openings && d.rooms[0].openings->size() == 1u);
  // The door's id is whatever AddOpening gave it, so it is read from the document rather than
  // written in.
  const std::string door = d.rooms[0].openings->front().id.value_or("");
  const CommandPtr point = removeSelection(englishTexts(), d, {{"out1", "fixture"}});
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(planPoint(testing::applied(*point, d), "out1"), nullptr);
  const CommandPtr all =
      removeSelection(englishTexts(), d, {{"room1", "room"}, {door, "opening"}, {"sw1", "fixture"}});
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->label(), "Delete 3 items");
  const Document next = testing::applied(*all, d);
  EXPECT_TRUE(next.rooms.empty());
  EXPECT_EQ(planPoint(next, "sw1"), nullptr);
}

TEST(RemoveSelection, OneUndoStep) {
  // A store starting from the removal board, so one undo should give back exactly that board.
  DocumentStore store(englishTexts(), removalBoard());
  const CommandPtr command =
      removeSelection(englishTexts(), store.document(), {{"r1", "rail"}, {"w1", "wire"}, {"r2", "rail"}});
  // Removing both rails and the wire in one execute must leave no rails.
  ASSERT_TRUE(store.execute(*command).ok);
  EXPECT_TRUE(store.document().panel.rails.empty());
  // The three removals form one undo step under one label.
  EXPECT_EQ(store.undoLabel(), "Delete 3 items");
  ASSERT_TRUE(store.undo());
  // The document after undo must equal a freshly built removal board by value.
  EXPECT_EQ(store.document(), removalBoard());
}

}  // namespace
}  // namespace tarvel::editing
