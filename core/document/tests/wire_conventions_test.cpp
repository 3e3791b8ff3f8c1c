// Wire colours, phase names, cross-section sizing and heating circuit advice.
#include <gtest/gtest.h>

#include "document/record_json.h"
#include "document/wire_conventions.h"

namespace tarvel {
namespace {

TEST(WireColours, NamesAndCustomColours) {
  // Each of the 13 closed names passes isWireColour. The lines below show that a custom colour
  // must be '#' plus exactly six lower-case hexadecimal digits, and that unknown names and the
  // empty string are refused.
  for (auto name : kWireColourNames) EXPECT_TRUE(isWireColour(name)) << name;
  EXPECT_TRUE(isWireColour("#1a2b3c"));
  EXPECT_FALSE(isWireColour("#1A2B3C")) << "capital hexadecimal digits make a colour invalid";
  EXPECT_FALSE(isWireColour("#1a2b3"));
  EXPECT_FALSE(isWireColour("#1a2b3cd"));
  EXPECT_FALSE(isWireColour("1a2b3c"));
  EXPECT_FALSE(isWireColour("purple"));
  EXPECT_FALSE(isWireColour(""));
  // A name maps to its swatch from the colour table, while a custom colour is drawn as itself.
  EXPECT_EQ(wireSwatch("yellow-green"), "#7fb33a");
  EXPECT_EQ(wireSwatch("light-blue"), "#6cc4ea");
  EXPECT_EQ(wireSwatch("#123456"), "#123456");
  EXPECT_EQ(wireColourMessageKey("yellow-green"), "editor.wireColors.yellowGreen");
  // Custom colours have no message key, so the result is empty rather than a prefixed key.
  EXPECT_EQ(wireColourMessageKey("#123456"), "");
  EXPECT_EQ(wireColourEnglishName("red"), "Red (L3 in the old scheme, DC+)");
}

TEST(WireColours, PickerListsNamesThenTheProjectsOwnColoursSorted) {
  Document d;
  for (const char* c : {"#ff0000", "brown", "#00aa00", "#ff0000"}) {
    Wire w;
    w.color = c;
    d.wires.push_back(w);
  }
  // The wires hold brown, #ff0000 twice and #00aa00. Brown is a name and is not added again, and
  // the duplicate collapses, so 13 names plus 2 custom colours give 15, with the custom ones
  // sorted as text after light-blue.
  const auto choices = wireColourChoices(d);
  ASSERT_EQ(choices.size(), 15u);
  EXPECT_EQ(choices[0], "brown");
  EXPECT_EQ(choices[12], "light-blue");
  EXPECT_EQ(choices[13], "#00aa00");
  EXPECT_EQ(choices[14], "#ff0000");
}

TEST(WireColours, DefaultColourOfAConductor) {
  const std::tuple<const char*, const char*, const char*> rows[] = {
      {"L", "modern", "brown"},  {"L", "legacy", "brown"}, {"L1", "modern", "brown"}, {"L1", "legacy", "yellow"},
      {"L2", "modern", "black"}, {"L2", "legacy", "green"}, {"L3", "modern", "grey"},  {"L3", "legacy", "red"},
      {"N", "legacy", "blue"},   {"PE", "modern", "yellow-green"}, {"DC+", "modern", "red"}, {"DC-", "legacy", "black"},
  };
  // N, PE and DC conductors get the same colour in both schemes. L keeps brown under legacy
  // because only L1 to L3 are remapped there.
  for (const auto& [conductor, scheme, colour] : rows) {
    EXPECT_EQ(defaultWireColour(conductor, scheme), colour) << conductor << " " << scheme;
  }
  // Without a scheme argument the modern scheme applies, so L2 is black.
  EXPECT_EQ(defaultWireColour("L2"), "black");
}

TEST(PhaseNames, OnlyThePhasesAreRenamed) {
  // Only L1, L2 and L3 are renamed, and only under ABC or АБВ. Under "L", and for N, L or DC+, the
  // conductor text comes back unchanged.
  EXPECT_EQ(phaseLabel("L2", "АБВ"), "Б");
  EXPECT_EQ(phaseLabel("L1", "ABC"), "A");
  EXPECT_EQ(phaseLabel("L3", "L"), "L3");
  EXPECT_EQ(phaseLabel("N", "ABC"), "N");
  EXPECT_EQ(phaseLabel("L", "АБВ"), "L");
  EXPECT_EQ(phaseLabel("DC+", "ABC"), "DC+");
}

TEST(CrossSections, SizingByRating) {
  EXPECT_EQ(suggestCrossSection(), 2.5);
  EXPECT_EQ(suggestCrossSection(0), 2.5);
  // 6 A fits the 0.75 and 1 mm² rows, but both lie below 1.5, so the first allowed row is chosen:
  // 1.5 mm², rated 10 A.
  EXPECT_EQ(suggestCrossSection(6), 1.5) << "0.75 and 1 mm² are below the minimum";
  EXPECT_EQ(suggestCrossSection(10), 1.5);
  EXPECT_EQ(suggestCrossSection(16), 2.5);
  // 20 A is over the 16 A of 2.5 mm², so 4 mm² (25 A) follows. Above 125 A no row fits and 50 is
  // the fallback.
  EXPECT_EQ(suggestCrossSection(20), 4);
  EXPECT_EQ(suggestCrossSection(125), 50);
  EXPECT_EQ(suggestCrossSection(200), 50);
  // Unlike suggestCrossSection, a zero rating here is not "no rating": every row carries it, so
  // the smallest allowed row, 1.5, comes back.
  EXPECT_EQ(crossSectionForRating(0), 1.5);
  EXPECT_EQ(crossSectionForRating(63), 16);
  EXPECT_EQ(crossSectionForRating(1000), 50);
  EXPECT_EQ(maxRatingFor(0.75), 6);
  EXPECT_EQ(maxRatingFor(2.5), 16);
  EXPECT_EQ(maxRatingFor(50), 125);
  // 3 mm² is not a standard cross-section, so it has no rating.
  EXPECT_FALSE(maxRatingFor(3));
  EXPECT_EQ(crossSectionChoiceText(2.5), "2.5 — up to 16 A");
}

// Parses a JSON appliance record, recording a test failure with the JSON text when it does not
// parse.
Appliance appliance(const char* json) {
  auto a = recordFromJson<Appliance>(Json::parse(json));
  EXPECT_TRUE(a) << json;
  return *a;
}

TEST(HeatingAdvice, SinglePhaseHeater) {
  const auto advice = heatingCircuitAdvice(appliance(
      R"({"id":"h","catalogRef":"heating.convector","fixtureId":"out1","powerW":2000,"powerFactor":1,
          "inrush":{"multiplier":1,"ms":0},"state":"off","heating":"convector"})"));
  EXPECT_EQ(advice.phases, 1);
  // 2000 W / (1 × 230 V × 1) ≈ 8.70 A. A convector is not motor-like, so the design current 8.70 ×
  // 1.1 ≈ 9.57 A takes the 10 A breaker, curve B, and 1.5 mm² cable.
  EXPECT_NEAR(advice.currentA, 8.7, 0.01);
  EXPECT_EQ(advice.breaker.ratingA, 10);
  EXPECT_EQ(advice.breaker.curve, "B");
  EXPECT_EQ(advice.breaker.poles, "1P");
  EXPECT_EQ(advice.cable.cores, 3);
  EXPECT_EQ(advice.cable.crossSectionMm2, 1.5);
  EXPECT_EQ(advice.residualDevice.type, "A");
  EXPECT_FALSE(advice.residualDevice.required);
  EXPECT_FALSE(advice.ownCircuit);
  EXPECT_FALSE(advice.voltageRelay);
}

TEST(HeatingAdvice, ThreePhaseHeatPump) {
  const auto advice = heatingCircuitAdvice(appliance(
      R"({"id":"hp","catalogRef":"heating.heat-pump","fixtureId":"out1","powerW":9000,"powerFactor":0.9,
          "inrush":{"multiplier":3,"ms":500},"state":"off","phases":3,"heating":"heat_pump"})"));
  EXPECT_EQ(advice.phases, 3);
  // 9000 W / (3 × 230 × 0.9) ≈ 14.49 A per phase. A heat pump is motor-like, so 14.49 × 1.25 ≈
  // 18.1 A rounds up to 20 A, whose cable is 4 mm².
  EXPECT_NEAR(advice.currentA, 14.49, 0.01);
  EXPECT_EQ(advice.breaker.ratingA, 20);
  EXPECT_EQ(advice.breaker.curve, "C");
  EXPECT_EQ(advice.breaker.poles, "3P");
  EXPECT_EQ(advice.cable.cores, 5);
  EXPECT_EQ(advice.cable.crossSectionMm2, 4);
  EXPECT_EQ(advice.residualDevice.type, "B");
  EXPECT_EQ(advice.residualDevice.mA, 30);
  EXPECT_TRUE(advice.voltageRelay);
  EXPECT_TRUE(advice.phaseRelay);
  EXPECT_TRUE(advice.ownCircuit);
  EXPECT_FALSE(advice.backup);
}

TEST(HeatingAdvice, PeakPowerAndRoles) {
  const auto ramp = heatingCircuitAdvice(appliance(
      R"({"id":"a","catalogRef":"c","fixtureId":"f","powerW":1000,"powerFactor":5,"inrush":{"multiplier":1,"ms":0},
          "state":"off","profile":{"type":"ramp","peakW":4600,"peakS":3},"heating":"floor_heating"})"));
  // The ramp peak of 4600 W exceeds the nominal 1000 W, and 4600 / 230 = 20 A. With the 1.1
  // margin, 22 A takes the 25 A breaker.
  EXPECT_EQ(ramp.peakW, 4600);
  EXPECT_NEAR(ramp.currentA, 20, 1e-9) << "a power factor outside (0, 1] counts as 1";
  EXPECT_EQ(ramp.breaker.ratingA, 25);
  EXPECT_TRUE(ramp.residualDevice.required);
  EXPECT_TRUE(ramp.ownCircuit);

  const auto schedule = heatingCircuitAdvice(appliance(
      R"({"id":"a","catalogRef":"c","fixtureId":"f","powerW":500,"powerFactor":1,"inrush":{"multiplier":1,"ms":0},
          "state":"off","profile":{"type":"schedule","windows":[{"fromS":0,"toS":1,"powerW":3200},{"fromS":1,"toS":2}]},
          "heating":"gas_boiler"})"));
  // One window gives 3200 W. The other has no power and counts as the nominal 500 W, so the peak
  // is 3200.
  EXPECT_EQ(schedule.peakW, 3200);
  EXPECT_TRUE(schedule.backup);
  EXPECT_TRUE(schedule.polarity);
  EXPECT_TRUE(schedule.voltageRelay);
  EXPECT_FALSE(schedule.ownCircuit) << "a gas boiler of 500 W needs no circuit of its own";

  const auto small = heatingCircuitAdvice(appliance(
      R"({"id":"a","catalogRef":"c","fixtureId":"f","powerW":60,"powerFactor":1,"inrush":{"multiplier":1,"ms":0},
          "state":"off","heating":"circulation_pump"})"));
  // 60 W gives about 0.33 A after the 1.25 margin. The 6 A rating is skipped, so the first allowed
  // breaker is 10 A.
  EXPECT_EQ(small.breaker.ratingA, 10) << "never below 10 A";
  EXPECT_EQ(small.breaker.curve, "C");
  EXPECT_TRUE(small.backup);

  const auto big = heatingCircuitAdvice(appliance(
      R"({"id":"a","catalogRef":"c","fixtureId":"f","powerW":40000,"powerFactor":1,"inrush":{"multiplier":1,"ms":0},
          "state":"off"})"));
  // 40000 W / 230 V ≈ 174 A, and × 1.1 ≈ 191 A is above every rating, so the largest, 125 A, is
  // the fallback.
  EXPECT_EQ(big.breaker.ratingA, 125);
  EXPECT_FALSE(big.ownCircuit) << "own circuit is advised for heating roles only";
}

}  // namespace
}  // namespace tarvel
