// The own-appliance dialog's rules: what a submitted form is clamped to, which names pass, what a
// new one may start from, and the form a placed appliance fills.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "catalog/catalog.h"
#include "editing/session.h"
#include "editing/tests/editing_fixtures.h"
#include "views/own_appliances.h"

namespace tarvel::views {
namespace {

using editing::testing::englishMessages;

// Builds a complete, valid form (Pump, 750 W, factor 0.8, 3× inrush for 200 ms) and overwrites it
// with each key of changes, so a case differs from the base only in the fields it names; a null in
// changes replaces the base value rather than being skipped.
Json ownForm(Json changes) {
  Json form = {{"name", "Pump"}, {"icon", "pump"}, {"powerW", 750}, {"powerFactor", 0.8}, {"inrushMultiplier", 3}, {"inrushMs", 200}};
  for (auto it = changes.begin(); it != changes.end(); ++it) form[it.key()] = it.value();
  return form;
}

// The table pins the bounds: power 1..50000 rounded to whole watts (1499.6 → 1500), power factor
// 0.3..1 left unrounded, inrush multiplier 1..15, inrush duration 0..10000 ms rounded. A null or
// text value falls to the lower bound ("900" → 1), and every case is still accepted.
TEST(OwnApplianceRecord, NumbersAreRoundedAndClampedNonNumbersTakeTheLowerBound) {
  struct Case {
    const char* what;
    Json changes;
    const char* path;  // in the record's spec
    double expected;
  } cases[] = {
      {"power kept", Json::object(), "/powerW", 750},
      {"power rounded", {{"powerW", 1499.6}}, "/powerW", 1500},
      {"power above the top", {{"powerW", 80000}}, "/powerW", 50000},
      {"power zero", {{"powerW", 0}}, "/powerW", 1},
      {"power negative", {{"powerW", -5}}, "/powerW", 1},
      {"power not a number", {{"powerW", nullptr}}, "/powerW", 1},
      {"power as text", {{"powerW", "900"}}, "/powerW", 1},
      {"power factor below", {{"powerFactor", 0.1}}, "/powerFactor", 0.3},
      {"power factor above", {{"powerFactor", 1.4}}, "/powerFactor", 1},
      {"power factor missing", {{"powerFactor", nullptr}}, "/powerFactor", 0.3},
      {"power factor kept unrounded", {{"powerFactor", 0.85}}, "/powerFactor", 0.85},
      {"inrush above", {{"inrushMultiplier", 40}}, "/inrush/multiplier", 15},
      {"inrush below", {{"inrushMultiplier", 0.5}}, "/inrush/multiplier", 1},
      {"inrush not a number", {{"inrushMultiplier", nullptr}}, "/inrush/multiplier", 1},
      {"inrush duration rounded", {{"inrushMs", 120.4}}, "/inrush/ms", 120},
      {"inrush duration above", {{"inrushMs", 99999}}, "/inrush/ms", 10000},
      {"inrush duration negative", {{"inrushMs", -1}}, "/inrush/ms", 0},
      {"inrush duration not a number", {{"inrushMs", nullptr}}, "/inrush/ms", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Json out = ownApplianceRecord(ownForm(c.changes), englishMessages());
    ASSERT_TRUE(out["ok"].get<bool>());
    // The path is a JSON pointer into record.spec, so the flat form fields inrushMultiplier and
    // inrushMs are read back nested under /inrush.
    EXPECT_DOUBLE_EQ(out["record"]["spec"].at(Json::json_pointer(c.path)).get<double>(), c.expected);
  }
}

TEST(OwnApplianceRecord, NameIsCollapsedAndHeldToSixtyCharacters) {
  struct Case {
    const char* what;
    std::string name;
    const char* saved;  // null: refused
  } cases[] = {
      {"spaces collapsed", "  Garden   pump ", "Garden pump"},
      {"only spaces", "   ", nullptr},
      {"empty", "", nullptr},
      {"sixty characters", std::string(60, 'a'), nullptr},
      {"sixty-one characters", std::string(61, 'a'), nullptr},
      {"sixty Cyrillic letters", "", nullptr},
  };
  // The aggregate initializer cannot point at strings built afterwards, so the accepted cases get
  // saved here. The sixty-'a' case is set to its own name, which means exactly sixty characters
  // are expected to pass.
  cases[3].saved = cases[3].name.c_str();
  std::string cyrillic;
  // Each "ж" takes two bytes in UTF-8, so sixty letters make 120 bytes. Expecting the name to be
  // saved shows the limit counts characters, not bytes.
  for (int i = 0; i < 60; ++i) cyrillic += "ж";
  cases[5].name = cyrillic;
  cases[5].saved = cyrillic.c_str();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Json out = ownApplianceRecord(ownForm({{"name", c.name}}), englishMessages());
    // ok must be true exactly when saved is non-null; on failure the whole answer is printed for
    // diagnosis.
    ASSERT_EQ(out["ok"].get<bool>(), c.saved != nullptr) << out.dump();
    if (c.saved) {
      EXPECT_EQ(out["record"]["name"], c.saved);
    } else {
      // A refusal names the offending field and carries a non-empty reason.
      EXPECT_EQ(out["field"], "name");
      EXPECT_FALSE(out["reason"].get<std::string>().empty());
    }
  }
}

TEST(OwnApplianceRecord, ProfileWhenGivenCriticalOnlyWhenTrueIconDefaultsToPlug) {
  // An empty icon becomes "plug", and critical set to false leaves no critical key at all. The
  // spec gains critical and profile only when they are true or given.
  const Json plain = ownApplianceRecord(ownForm({{"icon", ""}, {"critical", false}}), englishMessages());
  EXPECT_EQ(plain["record"]["icon"], "plug");
  EXPECT_FALSE(plain["record"]["spec"].contains("critical"));
  EXPECT_FALSE(plain["record"]["spec"].contains("profile"));
  const Json cycle = {{"type", "cycle"}, {"onS", 600}, {"offS", 1200}};
  const Json full = ownApplianceRecord(ownForm({{"critical", true}, {"profile", cycle}}), englishMessages());
  EXPECT_EQ(full["record"]["spec"]["critical"], true);
  EXPECT_EQ(full["record"]["spec"]["profile"], cycle);
  EXPECT_EQ(full["record"]["icon"], "pump");
  // What the service keeps reads back as a placeable own appliance.
  Json record = full["record"];
  // The id is attached as a kept record would carry it. ownApplianceEntries turns id 5 into the
  // slug "custom.5" and keeps the spec's power.
  record["id"] = 5;
  const auto entries = ownApplianceEntries(Json::array({record}));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].slug, "custom.5");
  EXPECT_EQ(entries[0].spec["powerW"], 750);
}

TEST(OwnApplianceStarters, EveryCatalogApplianceSortedByNameWithItsParameters) {
  const Json starters = ownApplianceStarters(builtinCatalog(), englishMessages());
  std::size_t appliances = 0;
  // The bool adds 1 for each entry of kind "appliance", so the starters must cover every catalog
  // appliance and nothing else.
  for (const auto& e : builtinCatalog().entries()) appliances += e.kind == "appliance";
  ASSERT_EQ(starters.size(), appliances);
  // Neighbouring names must be non-decreasing under std::string comparison, which orders by bytes.
  for (std::size_t i = 1; i < starters.size(); ++i) {
    EXPECT_LE(starters[i - 1]["name"].get<std::string>(), starters[i]["name"].get<std::string>());
  }
  for (const auto& s : starters) {
    // Only the boiler entry is checked in detail: its English name, power, cycle profile and a
    // non-empty icon.
    if (s["slug"] != "appliance.boiler") continue;
    EXPECT_EQ(s["name"], "Water heater");
    EXPECT_EQ(s["powerW"], 2000);
    EXPECT_EQ(s["profile"]["type"], "cycle");
    EXPECT_FALSE(s["icon"].get<std::string>().empty());
  }
}

TEST(OwnApplianceForm, APlacedApplianceFillsItWithItsNameOrItsCatalogName) {
  editing::Session session(englishMessages());
  ASSERT_TRUE(session.apply("AddLine", Json{{"name", "Kitchen"}})["ok"].get<bool>());
  // A line must exist before the kettle is plugged into fixture out1. The new appliance is the
  // document's first, and its id is read from there.
  ASSERT_TRUE(session.apply("PlugAppliance", Json{{"slug", "appliance.kettle"}, {"fixtureId", "out1"}})["ok"].get<bool>());
  const std::string id = session.store().document().appliances.at(0).id;
  // Before any look is set, the form takes the catalog entry's name and power.
  Json form = ownApplianceFormOf(session.store().document(), id, builtinCatalog(), englishMessages());
  EXPECT_EQ(form["name"], "Kettle");
  EXPECT_EQ(form["powerW"], 2000);
  // After SetApplianceLook, the appliance's own name and icon take the place of the catalog's.
  ASSERT_TRUE(session.apply("SetApplianceLook", Json{{"applianceId", id}, {"look", {{"name", "Tea"}, {"icon", "cooking"}}}})["ok"].get<bool>());
  form = ownApplianceFormOf(session.store().document(), id, builtinCatalog(), englishMessages());
  EXPECT_EQ(form["name"], "Tea");
  EXPECT_EQ(form["icon"], "cooking");
  // An unknown appliance id yields null, not an empty form.
  EXPECT_TRUE(ownApplianceFormOf(session.store().document(), "nope", builtinCatalog(), englishMessages()).is_null());
}

}  // namespace
}  // namespace tarvel::views
