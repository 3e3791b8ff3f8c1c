/*
 * Checks the live panel's view-model functions: `liveClockText`, `livePanelModel` and
 * `livePanelReadings`. Each test builds a small `Document`, either by hand or with the editing
 * fixtures' board builder. The readings test also hand-fills an `engine::Snapshot`. Each result is
 * compared with the English messages, so the expected strings double as the English wording of the
 * panel.
 */
#include "views/live_panel.h"

#include <gtest/gtest.h>

#include "editing/tests/editing_fixtures.h"

namespace tarvel::views {
namespace {

using editing::testing::englishMessages;

// Builds a bare source; voltage and phase count are set only for type "grid", so other types keep
// whatever `Source` defaults to, and `phases` defaults to 1.
Source source(const std::string& id, const std::string& type, double phases = 1) {
  Source s;
  s.id = id;
  s.type = type;
  if (type == "grid") {
    s.voltageV = 230;
    s.phases = phases;
  }
  return s;
}

// Seconds are truncated, not rounded: 65.9 s is 1 min 5 s, so "01:05", and 3599.99 s stays
// "59:59". From 3600 s an hour field is added, e.g. 37230 s = 10×3600 + 20×60 + 30 gives
// "10:20:30". A negative time shows as "00:00".
TEST(LiveClock, MinutesBelowAnHourHoursAbove) {
  const struct {
    double timeS;
    const char* text;
  } cases[] = {{0, "00:00"}, {65.9, "01:05"}, {3599.99, "59:59"}, {3600, "1:00:00"}, {37230, "10:20:30"}, {-4, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(liveClockText(c.timeS), c.text) << c.timeS;
}

// With a single grid the title is the plain "Grid voltage". With two grids each is titled by its
// position ("Input 1", "Input 2"), and solar sources are listed separately by id.
TEST(LivePanelModel, GridsAreNumberedOnlyWhenThereAreSeveral) {
  Document one;
  one.sources = {source("grid", "grid", 3), source("gen", "generator")};
  Json model = livePanelModel(one, englishMessages());
  ASSERT_EQ(model["grids"].size(), 1u);
  EXPECT_EQ(model["grids"][0]["title"], "Grid voltage");
  EXPECT_EQ(model["grids"][0]["phases"], 3);
  // A surge strikes grids and generators only.
  ASSERT_EQ(model["surgeTargets"].size(), 2u);
  EXPECT_EQ(model["surgeTargets"][1]["name"], "Generator");
  // Each surge names its cause: switching up to 5 kA, lightning nearby up to 20 kA, else close.
  ASSERT_EQ(model["surges"].size(), 3u);
  EXPECT_EQ(model["surges"][0]["cause"], "switching in the grid");
  EXPECT_EQ(model["surges"][1]["cause"], "lightning nearby");
  EXPECT_EQ(model["surges"][2]["cause"], "a close lightning strike");

  Document two;
  two.sources = {source("grid", "grid"), source("grid2", "grid"), source("pv", "solar")};
  model = livePanelModel(two, englishMessages());
  EXPECT_EQ(model["grids"][0]["title"], "Input 1 voltage");
  EXPECT_EQ(model["grids"][1]["title"], "Input 2 voltage");
  EXPECT_EQ(model["solar"], Json::array({"pv"}));
}

TEST(LivePanelModel, LinesFeedingAPanelCannotBeFaulted) {
  // The board gets a second line, "feeder", built with an extra "sub" argument. Only "l1" comes
  // back, labelled as name followed by id in brackets.
  Document doc = editing::testing::board().line("l1").line("feeder", std::string("sub")).doc();
  doc.lines[0].name = "Kitchen";
  const Json model = livePanelModel(doc, englishMessages());
  ASSERT_EQ(model["lines"].size(), 1u);
  EXPECT_EQ(model["lines"][0]["name"], "Kitchen (l1)");
}

// Hand-built snapshot: the grid is down, two solar sources give 1200 W and 300 W, one appliance
// leaks 30 mA, and four lines cover short, arc, both, and clean.
TEST(LivePanelReadings, LeaksFaultsAndTheSun) {
  Document doc;
  doc.sources = {source("grid", "grid"), source("pv", "solar"), source("pv2", "solar")};
  engine::Snapshot snap;
  snap.timeS = 75;
  snap.sources = {{"grid", Json{{"available", false}}},
                  {"pv", Json{{"available", true}, {"availableW", 1200.0}, {"cloudPercent", 40.0}}},
                  {"pv2", Json{{"available", true}, {"availableW", 300.0}, {"cloudPercent", 10.0}}}};
  engine::ApplianceSnapshot leaking;
  leaking.leakageMa = 30;
  snap.appliances = {{"kettle", leaking}, {"lamp", engine::ApplianceSnapshot{}}};
  engine::LineSnapshot shorted, arcing, both;
  shorted.shorted = true;
  arcing.arc = true;
  both.shorted = both.arc = true;
  snap.lines = {{"l1", shorted}, {"l2", arcing}, {"l3", both}, {"l4", engine::LineSnapshot{}}};

  const Json r = livePanelReadings(doc, snap, englishMessages());
  // 75 s is 1 min 15 s.
  EXPECT_EQ(r["clock"], "01:15");
  EXPECT_EQ(r["available"]["grid"], false);
  // Only appliances with a leakage are listed, so the default lamp snapshot does not appear; the
  // current is reported as a double.
  EXPECT_EQ(r["leaking"], Json::array({Json{{"id", "kettle"}, {"ma", 30.0}}}));
  // A line both shorted and arcing is reported as "short", and the clean line l4 is absent.
  EXPECT_EQ(r["faults"], (Json{{"l1", "short"}, {"l2", "arc"}, {"l3", "short"}}));
  // 1200 W + 300 W = 1500 W is summed over both solar sources and shown as 1.5 kW. The cloud
  // figure is 40, pv's own value, not a sum or mean of 40 and 10.
  EXPECT_EQ(r["solarNow"], "The panels give 1.5 kW now");
  EXPECT_EQ(r["cloudPercent"], 40.0);
}

// Without any solar source both sun fields are JSON null, even with an empty snapshot.
TEST(LivePanelReadings, NoSolarNoSunText) {
  Document doc;
  doc.sources = {source("grid", "grid")};
  const Json r = livePanelReadings(doc, engine::Snapshot{}, englishMessages());
  EXPECT_TRUE(r["solarNow"].is_null());
  EXPECT_TRUE(r["cloudPercent"].is_null());
}

}  // namespace
}  // namespace tarvel::views
