// The energy lab's display: which cell of the comparison is best, where the charts put the outage
// shading and the time ticks, and the run's tables worded as the journal words events.
#include <gtest/gtest.h>

#include "../../editing/tests/editing_fixtures.h"
#include "../../engine/tests/board_builder.h"
#include "lab/lab_run.h"
#include "views/lab_view.h"

namespace tarvel::views {
namespace {

using editing::testing::englishMessages;

LabRunEntry summaryOnly(const std::string& label, Json summary) {
  LabRunEntry e;
  e.label = label;
  e.summary = std::move(summary);
  e.report = Json{{"fromS", 0}, {"toS", 3600}, {"ticks", 400}, {"samples", Json::array()}, {"events", Json::array()}};
  return e;
}

Json summary(double gridKwh, double peakW, bool critical, double unpoweredS) {
  return Json{{"kwh", 2.0},       {"gridKwh", gridKwh}, {"peakW", peakW},   {"minSoc", nullptr},
              {"hasCritical", critical}, {"unpoweredS", unpoweredS}, {"trips", 0}, {"fuelL", nullptr},
              {"pvKwh", nullptr}, {"exportKwh", nullptr}};
}

const Json* rowOf(const Json& model, const std::string& key) {
  for (const Json& row : model["rows"]) {
    if (row["key"] == key) return &row;
  }
  return nullptr;
}

TEST(LabComparison, MarksTheBestOnlyWhereARowHasADirectionAndTheRunsDiffer) {
  const auto& m = englishMessages();
  const Json model = labComparisonJson({summaryOnly("Current scheme", summary(3, 2000, true, 0)),
                                        summaryOnly("Variant 1", summary(2, 2000, true, 600))},
                                       m);
  struct Case {
    const char* key;
    Json best;  // column index, or null
  };
  for (const Case& c : {Case{"kwh", nullptr},        // consumed has no direction
                        Case{"gridKwh", 1},          // less from the grid is better
                        Case{"peakW", nullptr},      // equal in both runs
                        Case{"unpowered", 0},        // "never" beats 10 min
                        Case{"trips", nullptr}}) {
    const Json* row = rowOf(model, c.key);
    ASSERT_TRUE(row) << c.key;
    EXPECT_EQ((*row)["best"], c.best) << c.key;
  }
  EXPECT_EQ((*rowOf(model, "unpowered"))["cells"][0], "never");
  EXPECT_EQ((*rowOf(model, "unpowered"))["cells"][1], "10 min");
  // Rows no run has a figure for are left out; without critical loads there is no unpowered row.
  EXPECT_FALSE(rowOf(model, "pvKwh"));
  EXPECT_FALSE(rowOf(model, "cost"));
  const Json plain = labComparisonJson({summaryOnly("a", summary(3, 2000, false, 50))}, m);
  EXPECT_FALSE(rowOf(plain, "unpowered"));

  // The text form marks the best cell and reports a failed run by its message.
  LabRunEntry failed;
  failed.label = "Broken";
  failed.error = "Scenario \"sc9\" not found";
  const std::string text = labComparisonText(
      {summaryOnly("Current scheme", summary(3, 2000, true, 0)), summaryOnly("Variant 1", summary(2, 2000, true, 600)),
       failed},
      m);
  EXPECT_NE(text.find("2 kWh *"), std::string::npos) << text;
  EXPECT_NE(text.find("Broken: The run failed: Scenario \"sc9\" not found"), std::string::npos) << text;
  EXPECT_NE(text.find("Calculated 400 steps instead of 36000"), std::string::npos) << text;
}

TEST(LabCharts, ScaleRoundsUpToOneSignificantDigit) {
  struct Case {
    double largest, max;
  };
  for (const Case& c : {Case{0, 1}, Case{0.4, 1}, Case{1, 1}, Case{2340, 3000}, Case{3000, 3000}, Case{999, 1000},
                        Case{12.5, 20}}) {
    EXPECT_DOUBLE_EQ(labScaleMax(c.largest), c.max) << c.largest;
  }
}

TEST(LabCharts, ADayWithTheDefaultOutageShadesBothStretchesAndTicksEveryThreeHours) {
  using engine::testing::board;
  auto doc = board().grid().rail(12).breaker("C16").line(2.5, 15).appliance(500).document();
  LabRunEntry run;
  run.label = "Current scheme";
  run.config = lab::defaultLabConfig(*doc);  // a day, 08:00 off for 4 h, on for 4 h
  const lab::LabRunResult result = lab::runLab(*doc, run.config);
  ASSERT_TRUE(result.ok) << result.error;
  run.document = result.document;
  run.report = parseJson(lab::writeLabReport(result.report)).value;
  run.summary = lab::labSummaryToJson(result.summary);

  const auto& m = englishMessages();
  const Json charts = labChartsJson(run, m, 644);  // a plot 508 px wide: 1 px per 170 s
  ASSERT_EQ(charts.size(), 1u);                    // no solar, no station: source power only
  const Json& power = charts[0];
  const double left = 44, right = 644 - 92;
  auto x = [&](double t) { return left + t / 86400 * (right - left); };
  ASSERT_EQ(power["shading"].size(), 2u);
  EXPECT_NEAR(power["shading"][0]["x0"].get<double>(), x(28800), 1e-6);
  EXPECT_NEAR(power["shading"][0]["x1"].get<double>(), x(43200), 1e-6);
  EXPECT_NEAR(power["shading"][1]["x0"].get<double>(), x(57600), 1e-6);
  EXPECT_NEAR(power["shading"][1]["x1"].get<double>(), x(72000), 1e-6);
  EXPECT_EQ(power["shading"][0]["label"], "no grid");

  ASSERT_EQ(power["ticks"].size(), 9u);
  EXPECT_EQ(power["ticks"][1]["label"], "03:00");
  EXPECT_EQ(power["ticks"][8]["label"], "d2 00:00");
  // 500 W scales to 500: the grid lines read 0, 250 W and 500 W from the bottom up.
  EXPECT_EQ(power["grid"][2]["label"], "500 W");
  EXPECT_DOUBLE_EQ(power["grid"][2]["y"].get<double>(), 8);
  EXPECT_DOUBLE_EQ(power["grid"][0]["y"].get<double>(), 128);
  ASSERT_EQ(power["series"].size(), 1u);
  EXPECT_EQ(power["samples"].size(), result.report.run.samples.size());

  const Json tables = labTablesJson(run, m);
  ASSERT_TRUE(tables.contains("sources"));
  ASSERT_TRUE(tables.contains("appliances"));
  EXPECT_FALSE(tables.contains("meters"));
  ASSERT_EQ(tables["events"].size(), 4u);  // off, on, off, on
  EXPECT_EQ(tables["events"][0]["time"], "08:00");
  EXPECT_EQ(tables["events"][0]["level"], "warning");
  EXPECT_TRUE(tables["noEvents"].is_null());
  EXPECT_NE(tables["ticks"].get<std::string>().find("instead of 864000"), std::string::npos);
}

TEST(LabCharts, EndLabelsKeepTwelvePixelsApartInsideThePlot) {
  // Four series ending on the zero line: pushed up from the bottom, 12 px apart.
  LabRunEntry run = summaryOnly("x", summary(1, 1, false, 0));
  auto doc = std::make_shared<Document>();
  for (const char* id : {"g1", "g2", "g3", "g4"}) {
    Source s;
    s.id = id;
    s.type = "grid";
    doc->sources.push_back(s);
  }
  run.document = doc;
  Json sample{{"timeS", 0}, {"sources", Json{{"g1", 0}, {"g2", 0}, {"g3", 0}, {"g4", 0}}}, {"loadW", 0}};
  (*run.report)["samples"] = Json::array({sample});
  const Json charts = labChartsJson(run, englishMessages(), 100);  // narrower than the floor: 240 px
  ASSERT_EQ(charts[0]["width"], 240);
  std::vector<double> ends;
  for (const Json& s : charts[0]["series"]) ends.push_back(s["end"]["y"].get<double>());
  std::sort(ends.begin(), ends.end());
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_DOUBLE_EQ(ends.back(), 128);
  for (std::size_t i = 1; i < ends.size(); ++i) EXPECT_DOUBLE_EQ(ends[i] - ends[i - 1], 12);
}

}  // namespace
}  // namespace tarvel::views
