// Start positions for Live: storing them in the document, and the maps a view-only project keeps
// in the browser.
#include <gtest/gtest.h>

#include <stdexcept>

#include "document/document_queries.h"
#include "editing/document_store.h"
#include "editing/start_state_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::breakerSpec;
using testing::englishTexts;

// qf1 on, ats1 (a changeover) in I, a kettle off in out1, a light switch sw1 that is on (no state).
Document liveBoard() {
  // Built by hand rather than taken from the catalog; the Refusals test relies on this device
  // taking "II" and refusing "on", the reverse of the breaker qf1.
  DeviceSpec changeover;
  changeover.kind = "changeover";
  changeover.ratedA = 40;
  changeover.poles = "2P";
  // Only kettle-1 is plugged in, so appliances[0] in the tests below is always that kettle.
  return board()
      .rail("r1")
      .device("qf1", breakerSpec(), 0)
      .device("ats1", changeover, 1, "I")
      .line("l1")
      .fixture("out1", "outlet", "l1")
      .fixture("lt1", "light", "l1")
      .fixture("sw1", "switch", "l1")
      .appliance("kettle-1", "out1")
      .doc();
}

// Throws instead of returning nothing, so a test that asks for a fixture that is gone fails with
// the id in its message.
const Fixture& fixtureIn(const Document& d, const std::string& id) {
  for (const auto& f : d.fixtures) {
    if (f.id == id) return f;
  }
  throw std::runtime_error("no fixture " + id);
}

// Takes the maps in StartStates member order (devices, then appliances, then switches), and the
// trailing ones default to empty, so each case spells out only the maps it uses.
StartStates states(Keyed<std::string> devices, Keyed<std::string> appliances = {}, Keyed<std::string> switches = {}) {
  return StartStates{std::move(devices), std::move(appliances), std::move(switches)};
}

TEST(SetStartStates, SetsDevicesAppliancesAndSwitchesWhereOnLeavesASwitchWithoutState) {
  const Document d = liveBoard();
  // One command sets all three kinds: qf1 off, the changeover to II, the kettle on, and sw1 off,
  // which as a switch that is not on gets a stored state.
  const SetStartStates off(englishTexts(), states({{"qf1", "off"}, {"ats1", "II"}}, {{"kettle-1", "on"}}, {{"sw1", "off"}}));
  EXPECT_EQ(off.label(), "Start positions in Live");
  const Document next = testing::applied(off, d);
  EXPECT_EQ(findDevice(next, "qf1")->device->state, "off");
  EXPECT_EQ(findDevice(next, "ats1")->device->state, "II");
  EXPECT_EQ(next.appliances[0].state, "on");
  EXPECT_EQ(fixtureIn(next, "sw1").state, "off");

  // The second command is applied to next, not to d, so qf1 still carries the first command's off.
  const Document back = testing::applied(SetStartStates(englishTexts(), states({}, {}, {{"sw1", "on"}})), next);
  EXPECT_FALSE(fixtureIn(back, "sw1").state.has_value()) << "a switch that is on stores no state";
  EXPECT_EQ(findDevice(back, "qf1")->device->state, "off") << "what the maps do not name stays";
}

TEST(SetStartStates, Refusals) {
  const Document d = liveBoard();
  struct Case {
    const char* name;
    StartStates states;
    const char* reason;
  } cases[] = {
      {"nothing to store", {}, "These are the positions Live already starts from"},
      {"a breaker has no position II", states({{"qf1", "II"}}), "This element cannot take the position “II”"},
      {"a changeover is not switched on", states({{"ats1", "on"}}), "This element cannot take the position “on”"},
      {"a bad state after a missing id", states({{"qf9", "off"}, {"qf1", "0"}}),
       "This element cannot take the position “0”"},
  };
  // Only validate runs, and each case must fail with the exact English reason. An empty
  // StartStates is refused as nothing to store, and in the last case the unknown qf9 is passed
  // over, so the reason comes from qf1's "0".
  for (const auto& c : cases) {
    const CommandResult r = SetStartStates(englishTexts(), c.states).validate(d);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.reason, c.reason) << c.name;
  }
}

TEST(SetStartStates, IdsNoLongerInTheProjectAreSkipped) {
  const Document d = liveBoard();
  // Each entry puts an id the board lacks (qf9, kettle-9, sw9) beside one it has, and validation
  // must pass for all three.
  const StartStates stale[] = {
      states({{"qf1", "off"}, {"qf9", "off"}}),
      states({}, {{"kettle-9", "on"}, {"kettle-1", "on"}}),
      states({}, {}, {{"sw9", "off"}, {"out1", "off"}, {"sw1", "off"}}),
  };
  for (const auto& s : stale) EXPECT_TRUE(SetStartStates(englishTexts(), s).validate(d).ok);
  // stale[2] also names out1, a socket: it is skipped like an unknown id, so sw1 is the only
  // fixture that changes.
  const Document next = testing::applied(SetStartStates(englishTexts(), stale[2]), d);
  EXPECT_EQ(fixtureIn(next, "sw1").state, "off");
  EXPECT_FALSE(fixtureIn(next, "out1").state.has_value()) << "a socket point takes no switch position";
}

TEST(SetStartStates, LaidOverAChangedProjectSetsWhatItFinds) {
  // Maps kept for a view-only project may name elements the project no longer has.
  const Document d = liveBoard();
  // apply is called without validate, the way kept maps are laid over a project; the unknown ids
  // in every map are passed over, and qf1 is the only change.
  const Document next =
      SetStartStates(englishTexts(), states({{"qf9", "off"}, {"qf1", "off"}}, {{"kettle-9", "on"}}, {{"sw9", "off"}}))
          .apply(d);
  EXPECT_EQ(findDevice(next, "qf1")->device->state, "off");
  EXPECT_EQ(next.appliances, d.appliances);
  EXPECT_EQ(next.fixtures, d.fixtures);
}

TEST(SetStartStates, StoresOfOneLiveSessionMakeOneUndoStep) {
  DocumentStore store(englishTexts(), liveBoard());
  // Begin/end pairs with the same key join one undo step, so two separate stores in one session
  // give an undoCount of 1.
  store.beginEdit("live-start:1");
  ASSERT_TRUE(store.execute(SetStartStates(englishTexts(), states({{"qf1", "off"}}))).ok);
  store.endEdit("live-start:1");
  store.beginEdit("live-start:1");
  ASSERT_TRUE(store.execute(SetStartStates(englishTexts(), states({}, {{"kettle-1", "on"}}))).ok);
  store.endEdit("live-start:1");
  EXPECT_EQ(store.history().undoCount(), 1u);
  EXPECT_EQ(store.undoLabel(), "Start positions in Live");

  store.beginEdit("live-start:2");  // Live switched on again
  ASSERT_TRUE(store.execute(SetStartStates(englishTexts(), states({{"qf1", "on"}}))).ok);
  store.endEdit("live-start:2");
  // A new key starts a second step even though the command label is the same.
  EXPECT_EQ(store.history().undoCount(), 2u);

  // Two undos, one per step, give back a document equal to a freshly built liveBoard.
  ASSERT_TRUE(store.undo());
  ASSERT_TRUE(store.undo());
  EXPECT_EQ(store.document(), liveBoard());
}

TEST(ReadStartStates, AcceptsMissingAndNullMapsAndNamesTheFirstMistake) {
  struct Case {
    const char* json;
    const char* mistake;
  } cases[] = {
      {R"({})", ""},
      {R"({"devices": null, "appliances": {"k": "off"}})", ""},
      {R"({"devices": {"qf1": "tripped", "ats1": "0"}})", ""},
      {R"([])", "states"},
      {R"({"devices": []})", "devices"},
      {R"({"relays": {}})", "relays"},
      {R"({"devices": {"qf1": 1}})", "devices.qf1"},
      {R"({"appliances": {"k": "standby"}})", "appliances.k"},
      {R"({"switches": {"sw1": ""}})", "switches.sw1"},
  };
  // An empty mistake means the JSON was read. Otherwise it is the path of the first problem:
  // "states" when the top is not an object, a map name when the map has the wrong type or is
  // unknown, and map.id for a bad value. Device values are not checked against devices here
  // ("tripped" and "0" are read), while appliance values are ("standby" is not).
  for (const auto& c : cases) EXPECT_EQ(readStartStates(parseJson(c.json).value).mistake, c.mistake) << c.json;
}

TEST(MergeStartStates, TheNewerValueWinsAndUnreadableKeptMapsCountAsEmpty) {
  struct Case {
    const char* name;
    const char* kept;
    const char* added;
    const char* merged;
  } cases[] = {
      {"nothing kept yet", "null", R"({"devices": {"qf1": "off"}})",
       R"({"devices":{"qf1":"off"},"appliances":{},"switches":{}})"},
      {"kept text that is not JSON maps", R"("garbage")", R"({"switches": {"sw1": "off"}})",
       R"({"devices":{},"appliances":{},"switches":{"sw1":"off"}})"},
      {"an id in both takes the new value in its old place",
       R"({"devices": {"qf1": "off", "qf2": "on"}, "appliances": {"k": "on"}})",
       R"({"devices": {"qf3": "on", "qf1": "on"}})",
       R"({"devices":{"qf1":"on","qf2":"on","qf3":"on"},"appliances":{"k":"on"},"switches":{}})"},
      {"damaged kept entries are dropped, the rest stays",
       R"({"devices": {"qf1": "", "qf2": "off"}, "appliances": {"k": 3}, "switches": []})",
       R"({"appliances": {"j": "on"}})",
       R"({"devices":{"qf2":"off"},"appliances":{"j":"on"},"switches":{}})"},
      {"invalid added entries are left out", R"({"devices": {"qf1": "off"}})",
       R"({"devices": {"qf1": ""}, "switches": {"sw1": "dim"}})",
       R"({"devices":{"qf1":"off"},"appliances":{},"switches":{}})"},
  };
  for (const auto& c : cases) {
    // kept is what is stored and added is the new store, and the merged text always has all three
    // maps in a fixed order. In the third case qf1 takes "on" but stays first, and qf3 goes after
    // qf2. Bad kept entries are dropped one by one, and bad added ones are left out so they never
    // overwrite. writeJson is compared as compact text, so key order matters.
    const Json merged = mergeStartStatesJson(parseJson(c.kept).value, parseJson(c.added).value);
    EXPECT_EQ(writeJson(merged), c.merged) << c.name;
  }
}

TEST(MergeStartStates, TheMergedMapsLaidOverTheProjectGiveTheLatestPositions) {
  // A view-only project: each store merges into the kept maps, and Live starts from the project
  // with them laid over it.
  const Document d = liveBoard();
  Json kept = nullptr;
  // qf1 goes off and then on, while sw1 is named only in the first store and survives the second
  // merge.
  kept = mergeStartStatesJson(kept, parseJson(R"({"devices": {"qf1": "off"}, "switches": {"sw1": "off"}})").value);
  kept = mergeStartStatesJson(kept, parseJson(R"({"devices": {"qf1": "on"}, "appliances": {"kettle-1": "on"}})").value);
  const StartStatesRead read = readStartStates(kept);
  ASSERT_EQ(read.mistake, "");
  // The merged maps are read back and laid over the unchanged project, giving qf1 on, the kettle
  // on and sw1 off.
  const Document shown = SetStartStates(englishTexts(), read.states).apply(d);
  EXPECT_EQ(findDevice(shown, "qf1")->device->state, "on");
  EXPECT_EQ(shown.appliances[0].state, "on");
  EXPECT_EQ(fixtureIn(shown, "sw1").state, "off");
}

}  // namespace
}  // namespace tarvel::editing
