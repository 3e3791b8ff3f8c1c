/*
 * Checks the name-dispatched entry points the page calls (gestureCall, dropCall and fitCall), each
 * taking and returning JSON. The fixture loads a one-rail document with breaker qf1 into an
 * editing session and lays it out once. Every call then reads that session's document and layout.
 * Drop calls also get the session's context, so the command a drop names can be fed straight back
 * to Session::apply. The cases cover a successful drop, refused drops, malformed arguments and
 * unknown names, and each is expected to answer with an "error" key, a null or a false field
 * rather than throw.
 */
#include "canvas/gesture_calls.h"

#include <gtest/gtest.h>

#include "editing/session.h"
#include "editing/tests/editing_fixtures.h"

namespace tarvel::canvas {
namespace {

using editing::testing::board;
using editing::testing::breakerSpec;
using editing::testing::englishMessages;

// The calls the page makes by name, answered for a session's document as the facade answers them.
class GestureCalls : public ::testing::Test {
 protected:
  // The layout is computed only here, after loading, so a test that applies a command changes the
  // session's document but keeps this layout.
  GestureCalls() : session_(englishMessages()) {
    session_.load(board().rail("r1", 12).device("qf1", breakerSpec(16), 2).doc());
    layout_ = layoutOf(doc());
  }
  const Document& doc() const { return session_.store().document(); }
  Json call(std::string_view name, const Json& args) { return gestureCall(doc(), layout_, WireStyle::Orthogonal, name, args); }
  Json drop(std::string_view name, const Json& args) { return dropCall(doc(), layout_, session_.context(), name, args); }
  // A drawing point over module m of the first rail.
  Json at(double m) const { return {{"x", layout_.rails[0].x + m * kModule + 9}, {"y", layout_.rails[0].y + 45}}; }

  editing::Session session_;
  Layout layout_;
};

TEST_F(GestureCalls, ADroppedDeviceNamesTheCommandThatPlacesItWhereItsGhostShows) {
  // qf1 was placed at module 2, so module 6 is clear rail.
  Json args = at(6);
  args["item"] = "breaker.c16.1p";
  // dropStart is asked only for what the item is; the drop below is sent without its answer.
  const Json start = drop("dropStart", {{"item", "breaker.c16.1p"}});
  EXPECT_EQ(start["kind"], "breaker");
  const Json a = drop("drop", args);
  ASSERT_TRUE(a["ok"].get<bool>()) << a.dump();
  EXPECT_EQ(a["command"]["name"], "PlaceDevice");
  // The ghost snaps to the module edge, rail x plus 6 modules, dropping the +9 that at() adds
  // inside the module.
  EXPECT_EQ(a["ghosts"][0]["x"], layout_.rails[0].x + 6 * kModule);
  // The command runs as it is.
  const Json run = session_.apply(a["command"]["name"].get<std::string>(), a["command"]["args"]);
  EXPECT_TRUE(run["ok"].get<bool>()) << run.dump();
}

TEST_F(GestureCalls, DropsThatCannotLandSayNoAndRunNothing) {
  Json onQf1 = at(2);
  onQf1["item"] = "breaker.c16.1p";
  // Over qf1 the ghost is still shown but ok is false, so the page can draw a refused ghost with
  // nothing to run.
  const Json blocked = drop("drop", onQf1);
  EXPECT_TRUE(blocked["shown"].get<bool>());
  EXPECT_FALSE(blocked["ok"].get<bool>());

  Json unknown = at(6);
  unknown["item"] = "no.such.item";
  EXPECT_TRUE(drop("drop", unknown).contains("error"));
  // An array where an object is expected gets "error" in the same way an unknown catalog slug
  // does.
  EXPECT_TRUE(drop("drop", Json::array()).contains("error"));
}

TEST_F(GestureCalls, SourcesAndBarsLandCentredOnThePointer) {
  const Json start = drop("dropStart", {{"item", "battery.lfp.48v.100ah"}});
  // A battery's dropStart carries a size, and the drop passes it back so the ghost can be centred.
  ASSERT_TRUE(start.contains("size")) << start.dump();
  const double w = start["size"]["width"].get<double>();
  const Json a = drop("drop", {{"item", "battery.lfp.48v.100ah"}, {"x", 500}, {"y", 60}, {"size", start["size"]}});
  EXPECT_EQ(a["command"]["name"], "AddSource");
  // The ghost is centred on the pointer: 500 minus half the width from dropStart.
  EXPECT_DOUBLE_EQ(a["ghosts"][0]["x"].get<double>(), 500 - w / 2);
}

TEST_F(GestureCalls, UnknownNamesAndDevicesAnswerWithoutThrowing) {
  EXPECT_TRUE(call("teleport", Json::object()).contains("error"));
  // A known name given a non-object argument still answers with "error".
  EXPECT_TRUE(call("deviceDrag", "not an object").contains("error"));
  const Json drag = call("deviceDrag", {{"deviceId", "nope"}, {"grab", 0}, {"x", 0}, {"y", 0}});
  // An unknown device id is not an error; the answer simply has shown false.
  EXPECT_FALSE(drag["shown"].get<bool>());
  // wireEnds for an unknown wire answers JSON null.
  EXPECT_TRUE(call("wireEnds", {{"wireId", "nope"}}).is_null());
  // fitCall needs no document; 404 by 340 is the size the layout tests expect of an empty board.
  const Json fit = fitCall({{"scene", {{"width", 404}, {"height", 340}}}, {"area", {{"width", 800}, {"height", 600}}}});
  EXPECT_GT(fit["zoom"].get<double>(), 0);
}

TEST_F(GestureCalls, ADoubleClickFocusesTheFieldTheItemIsKnownBy) {
  const struct Case {
    Json args;
    Json field;
  } cases[] = {
      {{{"kind", "device"}, {"id", "qf1"}}, "spec.ratedA"},
      {{{"kind", "device"}, {"id", "qf1"}, {"marking", true}}, "spec.curve"},
      {{{"kind", "line"}, {"id", "l1"}}, "name"},
      {{{"kind", "line"}, {"id", "l1"}, {"cable", true}}, "cable.crossSectionMm2"},
      {{{"kind", "source"}, {"id", "grid"}}, nullptr},
      {{{"kind", "device"}, {"id", "gone"}}, nullptr},
  };
  // Each case expects the path of the field to focus. "marking" picks the curve over the rating,
  // and "cable" picks the cross-section over the name. A source and a missing device give JSON
  // null.
  for (const Case& c : cases) EXPECT_EQ(call("focusField", c.args), c.field) << c.args.dump();
}

}  // namespace
}  // namespace tarvel::canvas
