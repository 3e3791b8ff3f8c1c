// The session the web client drives: commands by name, answers as JSON, undo and state.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/write_document.h"
#include "editing/session.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::englishMessages;

// Keeps only the parsed value; every text passed here is well-formed JSON.
Json args(const char* text) { return parseJson(text).value; }

// Every test builds a fresh session with English messages, so reasons and labels are compared as
// English text. As the tests show, a new session already has rail r1 and floor f1.
Session session() { return Session(englishMessages()); }

TEST(Session, AppliesByNameAndAnswersWithTheNewElementsId) {
  Session s = session();
  const Json placed = s.apply("PlaceDevice", args(R"({"slug": "breaker.c16.1p", "railId": "r1", "position": 0})"));
  // A success answer carries the new element's id, whether anything changed, and the version after
  // the change.
  EXPECT_EQ(placed, args(R"({"ok": true, "id": "qf1", "changed": true, "version": 1})"));
  const Json again = s.apply("PlaceDevice", args(R"({"slug": "breaker.c16.1p", "railId": "r1", "position": 0})"));
  EXPECT_EQ(again["ok"], false);
  EXPECT_EQ(again["key"], "commands.noRoomOnRail");
  EXPECT_EQ(again["reason"], "No room: the device overlaps another or goes past the end of the rail");
  EXPECT_EQ(again["changed"], false);
  // A refused command leaves the version at 1. Its reason becomes the state's lastError, while the
  // undo label still names the last applied command.
  EXPECT_EQ(again["version"], 1);
  const Json st = s.state();
  EXPECT_EQ(st["lastError"], again["reason"]);
  EXPECT_EQ(st["undoLabel"], "Place “MCB 1P C16”") << "catalog names in the interface language";
  EXPECT_EQ(st["redoLabel"], nullptr);
}

TEST(Session, WiresAndCircuitsThroughTheFacade) {
  Session s = session();
  // Without railId and position, PlaceDevice still succeeds and puts the breaker on the first rail
  // as qf1.
  ASSERT_EQ(s.apply("PlaceDevice", args(R"({"slug": "breaker.c16.1p"})"))["ok"], true);
  EXPECT_EQ(s.apply("AddLine", args(R"({"name": "Kitchen"})"))["id"], "l1");
  const Json wire = s.apply("ConnectWire", args(R"({"from": "qf1:L.out", "to": "l1:L.start"})"));
  EXPECT_EQ(wire["id"], "w1");
  // The wire gets a cross-section of 2.5 mm² without one being asked for.
  EXPECT_EQ(s.documentJson()["wires"][0]["crossSectionMm2"], 2.5);
  // A wire's label loses its id in the display label; terminal references keep their device.
  EXPECT_EQ(s.state()["undoLabel"], "Wire QF1:L.out → «Kitchen»:L.start");
  const Json full = s.apply("ConnectWire", args(R"({"from": "qf1:L.out", "to": "l1:L.start"})"));
  EXPECT_EQ(full["key"], "commands.wire.alreadyConnected");
  EXPECT_EQ(s.apply("PlugAppliance", args(R"({"slug": "appliance.kettle", "fixtureId": "out1"})"))["id"], "kettle-1");
  // Removing the line takes its wires and the appliance plugged through it, leaving both lists
  // empty.
  EXPECT_EQ(s.apply("RemoveLine", args(R"({"lineId": "l1"})"))["ok"], true);
  EXPECT_TRUE(s.documentJson()["wires"].empty());
  EXPECT_TRUE(s.documentJson()["appliances"].empty());
}

TEST(Session, FloorViewOfTheCurrentDocument) {
  Session s = session();
  // The room spans 300 by 200. The view reports 6.0 m², so the plan units are centimetres (60000
  // cm²).
  EXPECT_EQ(s.apply("AddRoom", args(R"({"a": {"x": 0, "y": 0}, "b": {"x": 300, "y": 200}, "name": "Hall"})"))["id"], "room1");
  EXPECT_EQ(s.apply("AddFloor", args(R"({})"))["id"], "f2");
  const Json view = s.floorView(args(R"({"floorId": "f1", "zoom": 1})"));
  ASSERT_EQ(view["rooms"].size(), 1u);
  EXPECT_EQ(view["rooms"][0]["area"], "6.0 m²");
  EXPECT_EQ(view["floors"][1]["name"], "Storey 2");
  EXPECT_EQ(view["legend"]["none"], "No circuits yet. The first socket or light on the plan creates one, or add one with “Circuit” above.");
  // Upstairs the hall below is the dashed guide, and what the view fits.
  const Json upstairs = s.floorView(args(R"({"floorId": "f2"})"));
  EXPECT_TRUE(upstairs["rooms"].empty());
  EXPECT_EQ(upstairs["guideRooms"].size(), 1u);
  EXPECT_EQ(upstairs["fit"]["maxX"], 300);
  // A drag's preview: the moved room, or why it cannot go there; the session keeps its document.
  const Json moved = s.floorPreview("UpdateRoom", args(R"({"roomId": "room1", "patch": {"move": {"x": 50, "y": 0}}})"),
                                    args(R"({})"));
  ASSERT_EQ(moved["ok"], true);
  EXPECT_EQ(moved["view"]["rooms"][0]["polygon"][0], args(R"({"x": 50, "y": 0})"));
  const Json refused = s.floorPreview("AddRoom", args(R"({"a": {"x": 100, "y": 0}, "b": {"x": 400, "y": 200}})"), args("{}"));
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["refusal"]["key"], "commands.room.overlap");
  // After both previews the stored room still starts at 0,0, so neither preview touched the
  // document.
  EXPECT_EQ(s.floorView(args("{}"))["rooms"][0]["polygon"][0], args(R"({"x": 0, "y": 0})"));
}

TEST(Session, BuiltInBlocksReadBackAndPlaceAsGivenAndACombIsSuggested) {
  Session s = session();
  const Json blocks = s.blocks();
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[3]["id"], "rcd-group-4");
  EXPECT_EQ(blocks[3]["name"], "RCD group of four");
  // What the list gives is what PlaceBlock takes back.
  const Json placed = s.apply("PlaceBlock", {{"block", blocks[3]}, {"railId", "r1"}, {"position", 0}});
  ASSERT_EQ(placed["ok"], true) << placed.dump();
  EXPECT_EQ(s.documentJson()["panel"]["busbars"].back()["terminals"].size(), 4u);
  EXPECT_EQ(s.suggestComb("qf1"), nullptr) << "its terminals are on a comb already";
  ASSERT_EQ(s.apply("PlaceDevice", args(R"({"slug": "breaker.b16.1p", "railId": "r1", "position": 10})"))["ok"], true);
  ASSERT_EQ(s.apply("PlaceDevice", args(R"({"slug": "breaker.b16.1p", "railId": "r1", "position": 11})"))["ok"], true);
  // Breakers at 10 and 11, each one module wide, give a comb from module 10 up to 12 with one
  // tooth per breaker.
  EXPECT_EQ(s.suggestComb("qf5"),
            args(R"({"slug": "comb.l.6", "railId": "r1", "position": 10, "untilModule": 12, "teeth": 2})"));
}

TEST(Session, UndoRedoAndLabelsWithNames) {
  Session s = session();
  ASSERT_EQ(s.apply("PlaceDevice", args(R"({"slug": "breaker.c16.1p"})"))["ok"], true);
  ASSERT_EQ(s.apply("RemoveDevice", args(R"({"deviceId": "qf1"})"))["ok"], true);
  EXPECT_EQ(s.state()["undoLabel"], "Delete QF1");
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.state()["redoLabel"], "Delete QF1");
  EXPECT_EQ(s.documentJson()["panel"]["rails"][0]["devices"].size(), 1u);
  ASSERT_TRUE(s.redo());
  EXPECT_TRUE(s.documentJson()["panel"]["rails"][0]["devices"].empty());
  // Each applied, undone or redone step raises the version by one. Place, remove, undo and redo
  // make 4.
  EXPECT_EQ(s.state()["version"], 4);
}

TEST(Session, CheckIsADryRun) {
  Session s = session();
  const Json ok = s.check("AddRail", args(R"({"modules": 24})"));
  EXPECT_EQ(ok, args(R"({"ok": true, "label": "Add rail"})"));
  const Json bad = s.check("AddRail", args(R"({"modules": 2})"));
  EXPECT_EQ(bad["reason"], "A rail is 4 to 72 modules long");
  EXPECT_EQ(bad["params"], args(R"({"min": 4, "max": 72})"));
  // check validates without applying: the version stays 0 and lastError stays unset. A refusal
  // also returns the limits as params.
  EXPECT_EQ(s.state()["version"], 0);
  EXPECT_EQ(s.state()["lastError"], nullptr);
}

TEST(Session, CopyPasteAndTheMenuThroughTheFacade) {
  Session s = session();
  ASSERT_EQ(s.apply("PlaceDevice", args(R"({"slug": "breaker.c16.1p", "railId": "r1", "position": 0})"))["ok"], true);
  const Json entry = s.copy(args(R"({"id": "qf1", "kind": "device"})"));
  ASSERT_EQ(entry["kind"], "device");
  // A rail cannot be copied, so the answer is a null Json.
  EXPECT_EQ(s.copy(args(R"({"id": "r1", "kind": "rail"})")), Json());
  const Json pasted = s.apply("Paste", Json{{"entry", entry}});
  EXPECT_EQ(pasted["id"], "qf2");

  // The menu's Undo names what the history holds; a locked session offers nothing that edits.
  const Json menu = s.contextMenu(Json(), args(R"({"mode": "edit"})"));
  std::vector<std::string> labels;
  for (const auto& item : menu["items"]) {
    // Separators and other entries without a label are skipped.
    if (item.contains("label")) labels.push_back(item["label"].get<std::string>());
  }
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Undo: Place “MCB 1P C16”"), labels.end())
      << writeJson(menu);
  const Json device = s.contextMenu(args(R"({"id": "qf2", "kind": "device"})"), Json{{"clipboard", entry}});
  // With a clipboard entry in the context, the fourth item on a device is duplicate.
  EXPECT_EQ(device["items"][3]["action"]["view"], "duplicate") << writeJson(device);
  s.setLocked(true);
  const Json locked = s.contextMenu(Json(), Json::object());
  // Once locked, the menu starts with fit, a view-only action.
  EXPECT_EQ(locked["items"][0]["action"]["view"], "fit");
}

TEST(Session, LockedRefusesEverythingWithTheViewOnlyMessage) {
  Session s = session();
  s.setLocked(true);
  // Even an unknown command name gets the view-only reason, so the lock is checked before the name
  // is looked up.
  const Json r = s.apply("Explode", Json::object());
  EXPECT_EQ(r["reason"], "View only: your role in this organisation does not allow changing the project");
  EXPECT_EQ(s.state()["locked"], true);
}

TEST(Session, AViewOnlyProjectKeepsStartPositionsWithoutAnUndoStep) {
  Session s = session();
  ASSERT_EQ(s.apply("PlaceDevice", args(R"({"slug": "breaker.c16.1p"})"))["ok"], true);
  s.setLocked(true);
  const auto version = s.state()["version"].get<int>();
  // What the browser kept before (a device removed since, a state no map knows) and what was
  // switched now are merged; only what the document can hold is set on it.
  const std::string placed = s.documentJson()["panel"]["rails"][0]["devices"][0].value("state", "on");
  // other is always the opposite of the device's current state, so the merge must change the
  // document.
  const std::string other = placed == "on" ? "off" : "on";
  // Devices and switches come from the new map first and the stored map after. That is why qf1
  // takes other instead of the stored tripped state. qf9 is kept although no such device exists,
  // lights are not kept, and appliances come out as an empty map.
  const Json merged = s.keepStartStates(args(R"({"devices": {"qf9": "off", "qf1": "tripped"}, "lights": {"x": 1}})"),
                                        Json{{"devices", {{"qf1", other}}}, {"switches", {{"sw1", "off"}}}});
  EXPECT_EQ(merged["devices"].size(), 2u) << writeJson(merged);
  EXPECT_EQ(merged["devices"]["qf1"], other);
  EXPECT_EQ(merged["devices"]["qf9"], "off") << "kept for a device the document no longer has";
  EXPECT_EQ(merged["switches"], args(R"({"sw1": "off"})"));
  EXPECT_EQ(merged["appliances"], Json::object());
  EXPECT_EQ(s.documentJson()["panel"]["rails"][0]["devices"][0].value("state", "on"), other);
  // The version rises, so views redraw. No undo step is added, and the session stays locked.
  EXPECT_GT(s.state()["version"].get<int>(), version) << "the board redraws";
  EXPECT_EQ(s.state()["undoLabel"], "Place “MCB 1P C16”") << "no undo step of its own";
  EXPECT_EQ(s.state()["locked"], true);
  // Stored maps that are not maps at all count as none.
  EXPECT_EQ(s.keepStartStates(Json("text"), Json::object()), args(R"({"devices": {}, "appliances": {}, "switches": {}})"));
}

TEST(Session, LoadKeepsTheCurrentProjectWhenTheTextIsRefused) {
  Session s = session();
  ASSERT_EQ(s.apply("AddRail", Json::object())["ok"], true);
  // Text with an unsupported schemaVersion is refused with issue code version. The document (r1
  // plus the added rail) and its undo history stay as they were.
  const Json refused = s.load("{\"schemaVersion\": 2}");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["issue"]["code"], "version");
  EXPECT_EQ(s.documentJson()["panel"]["rails"].size(), 2u);
  EXPECT_EQ(s.state()["undoLabel"], "Add rail");
  const std::string text = writeDocument(testing::board().rail("r7").doc());
  // A successful load replaces the document and clears the history. documentText then gives back
  // exactly the loaded text.
  EXPECT_EQ(s.load(text), args(R"({"ok": true})"));
  EXPECT_EQ(s.state()["undoLabel"], nullptr);
  EXPECT_EQ(s.documentText(), text);
}

TEST(Session, SlugsFindTheServicesEntriesOnceItsCatalogIsLaidOver) {
  Session s = session();
  const Json place = args(R"({"slug": "breaker.test.c13"})");
  // Before the overlay the slug is unknown and PlaceDevice is refused.
  EXPECT_EQ(s.apply("PlaceDevice", place)["reason"], "Not in the catalogue: breaker.test.c13");
  const Json answer = args(R"({"data": [{"kind": "breaker", "slug": "breaker.test.c13", "name": "Тест",
      "names": {"en": "Test breaker"},
      "spec": {"kind": "breaker", "poles": "1P", "curve": "C", "ratedA": 13, "widthModules": 1}}]})");
  // The overlay answer has one entry, so added is 1. The undo label then uses the entry's English
  // name from names rather than its name field.
  EXPECT_EQ(s.setCatalogOverlay(answer)["added"], 1);
  EXPECT_EQ(s.apply("PlaceDevice", place)["ok"], true);
  EXPECT_EQ(s.state()["undoLabel"], "Place “Test breaker”");
  EXPECT_EQ(s.apply("PlaceDevice", args(R"({"slug": "breaker.c16.1p"})"))["ok"], true) << "built-in entries stay";
}

}  // namespace
}  // namespace tarvel::editing
