// Project name, parts-list prices, energy prices, variants and scenarios.
#include <gtest/gtest.h>

#include <string>

#include "document/read_document.h"
#include "document/write_document.h"
#include "editing/document_store.h"
#include "editing/project_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::breakerSpec;
using testing::englishTexts;

// Returns the refusal reason, or "" when the command is accepted. Only then is the applied
// document written to out, if one was given, so refused commands never reach apply.
std::string projectTried(const Command& c, const Document& d, Document* out = nullptr) {
  const CommandResult r = c.validate(d);
  if (!r.ok) return r.reason;
  if (out) *out = c.apply(d);
  return "";
}

// One breaker on one rail, the name Cottage and a single price override of 120 for breaker.c16. It
// is rebuilt for each case, so no case sees another's changes.
Document cottageProject() {
  Document d = board().rail("r1").device("qf1", breakerSpec(), 0).doc();
  d.meta.name = "Cottage";
  d.meta.specPrices = Keyed<double>{{"breaker.c16", 120}};
  return d;
}

// Names are trimmed before every check: 120 characters pass and 121 fail. " Cottage " trims to the
// current name, so it counts as no change.
TEST(RenameProject, Rules) {
  struct Case {
    std::string name;
    const char* reason;
  } cases[] = {
      {"  Dacha  ", ""},
      {"   ", "The name cannot be empty"},
      {std::string(121, 'n'), "The name is too long (up to 120 characters)"},
      {std::string(120, 'n'), ""},
      {" Cottage ", "The name has not changed"},
  };
  for (const auto& c : cases) EXPECT_EQ(projectTried(RenameProject(englishTexts(), c.name), cottageProject()), c.reason) << c.name;
  Document next;
  ASSERT_EQ(projectTried(RenameProject(englishTexts(), "  Dacha "), cottageProject(), &next), "");
  EXPECT_EQ(next.meta.name, "Dacha");
}

// The range is checked on the given value before rounding to cents. 10,000,000.004 would round to
// the top yet is refused, while 9,999.999 rounds up to 10,000. 120.001 rounds to the stored 120,
// and clearing a key with no price changes nothing.
TEST(SetSpecPrice, RangeRoundingAndRemoval) {
  struct Case {
    const char* name;
    std::string key;
    std::optional<double> price;
    const char* reason;
    std::optional<double> stored;  // the key's price afterwards
  } cases[] = {
      {"a little above the top", "rcd", 10'000'000.004, "Price from 0 to 10,000,000", {}},
      {"the top", "rcd", 10'000'000, "", 10'000'000},
      {"negative", "rcd", -0.01, "Price from 0 to 10,000,000", {}},
      {"rounded to cents", "rcd", 9'999.999, "", 10'000},
      {"equal after rounding", "breaker.c16", 120.001, "Nothing changed", {}},
      {"none for none", "rcd", std::nullopt, "Nothing changed", {}},
      {"a new price for a priced row", "breaker.c16", 99.5, "", 99.5},
  };
  for (const auto& c : cases) {
    Document next;
    EXPECT_EQ(projectTried(SetSpecPrice(englishTexts(), c.key, c.price), cottageProject(), &next), c.reason) << c.name;
    // Refused cases leave next default-built, so only accepted ones are searched for the stored
    // price.
    if (*c.reason != '\0') continue;
    bool found = false;
    for (const auto& [k, v] : next.meta.specPrices.value_or(Keyed<double>{})) {
      if (k == c.key) found = (v == *c.stored);
    }
    EXPECT_TRUE(found) << c.name;
  }
  Document none;
  // Clearing the only override drops the whole map, not just its key.
  ASSERT_EQ(projectTried(SetSpecPrice(englishTexts(), "breaker.c16", std::nullopt), cottageProject(), &none), "");
  EXPECT_FALSE(none.meta.specPrices.has_value()) << "the last override gone, the map goes too";
}

TEST(SetEnergyPrices, RangeAndOverlay) {
  Document d = cottageProject();
  // Only the grid price and net metering are set here; fuel and export prices are unset.
  d.meta.prices = EnergyPrices{4.32, std::nullopt, std::nullopt, false, Json()};
  auto prices = [](std::optional<double> grid, std::optional<double> fuel, std::optional<double> exported,
                   std::optional<bool> net) { return EnergyPrices{grid, fuel, exported, net, Json()}; };
  struct Case {
    const char* name;
    EnergyPrices given;
    const char* reason;
  } cases[] = {
      {"above 10,000", prices({}, 10'000.5, {}, {}), "Price from 0 to 10,000 UAH"},
      {"negative export", prices({}, {}, -1, {}), "Price from 0 to 10,000 UAH"},
      {"all as they are", prices(4.32, {}, {}, false), "Nothing changed"},
      {"nothing given", prices({}, {}, {}, {}), "Nothing changed"},
      {"net metering on", prices({}, {}, {}, true), ""},
  };
  // A field left unset in the given prices keeps its current value, and a set that matches every
  // current value counts as no change.
  for (const auto& c : cases) EXPECT_EQ(projectTried(SetEnergyPrices(englishTexts(), c.given), d), c.reason) << c.name;
  Document next;
  ASSERT_EQ(projectTried(SetEnergyPrices(englishTexts(), prices({}, 55, {}, {})), d, &next), "");
  EXPECT_EQ(next.meta.prices, prices(4.32, 55, {}, false)) << "the given price laid over the others";
}

TEST(Variants, SaveOpenRemoveAndUndo) {
  DocumentStore store(englishTexts(), cottageProject());
  // Twelve saves fill the limit; names are trimmed, and ids run from v1 to v12.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(store.execute(SaveVariant(englishTexts(), " V" + std::to_string(i) + " ", "2026-12-16T05:30:00Z")).ok);
  }
  const Document twelve = store.document();
  ASSERT_EQ(twelve.variants.size(), 12u);
  EXPECT_EQ(twelve.variants[0].id, "v1");
  EXPECT_EQ(twelve.variants[11].id, "v12");
  EXPECT_EQ(twelve.variants[0].name, "V0");
  // Each variant stores a snapshot of the project as it was, without the variants.
  EXPECT_TRUE(twelve.variants[11].document->variants.empty()) << "a variant holds no variants";
  EXPECT_EQ(*twelve.variants[0].document, cottageProject());
  EXPECT_EQ(store.execute(SaveVariant(englishTexts(), "One more", "2026-12-16T05:31:00Z")).reason,
            "No more than 12 variants");
  EXPECT_EQ(projectTried(SaveVariant(englishTexts(), "  ", "2026-12-16T05:31:00Z"), cottageProject()), "The name cannot be empty");

  // Change the project, then open the first variant: the board comes back, the variants stay.
  ASSERT_TRUE(store.execute(RenameProject(englishTexts(), "Changed")).ok);
  const Document changed = store.document();
  // Opening v1 brings back its board and name but keeps the current variant list, and undo returns
  // the renamed project.
  ASSERT_TRUE(store.execute(OpenVariant(englishTexts(), "v1")).ok);
  EXPECT_EQ(store.document().meta.name, "Cottage");
  EXPECT_EQ(store.document().variants, twelve.variants);
  ASSERT_TRUE(store.undo());
  EXPECT_EQ(store.document(), changed);

  EXPECT_EQ(store.execute(OpenVariant(englishTexts(), "v13")).reason, "Variant not found");
  ASSERT_TRUE(store.execute(RemoveVariant(englishTexts(), "v3")).ok);
  EXPECT_EQ(store.document().variants.size(), 11u);
  EXPECT_EQ(store.execute(RemoveVariant(englishTexts(), "v3")).reason, "Variant not found");
  // After v3 is removed, the next id offered is v3 again, not v13.
  EXPECT_EQ(SaveVariant(englishTexts(), "x", "2026-12-16T05:30:00Z").idFor(store.document()), "v3");

  // Everything reads back as written, the variants' own documents included.
  const ReadResult read = readDocument(writeDocument(store.document()));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.document, store.document());
}

// Builds a device.toggle event at the given second for the given target.
ScenarioEvent toggleAt(double at, std::string target) {
  ScenarioEvent e;
  e.atS = at;
  e.type = "device.toggle";
  e.target = std::move(target);
  return e;
}

TEST(SaveScenario, SortsStablyAndRefuses) {
  const Document d = cottageProject();
  Document next;
  // Times 30, 10, 30, 0 for a, b, c, d sort stably to d, b, a, c.
  const SaveScenario save(englishTexts(), " Outage ", {toggleAt(30, "a"), toggleAt(10, "b"), toggleAt(30, "c"), toggleAt(0, "d")});
  EXPECT_EQ(save.idFor(d), "sc1");
  ASSERT_EQ(projectTried(save, d, &next), "");
  ASSERT_EQ(next.scenarios.size(), 1u);
  std::string order;
  for (const auto& e : next.scenarios[0].events) order += e.target;
  EXPECT_EQ(order, "dbac") << "by time, equal times in the order recorded";
  EXPECT_EQ(next.scenarios[0].name, "Outage");
  // With sc1 in place, the next id is sc2.
  EXPECT_EQ(save.idFor(next), "sc2");

  // 5000 events are accepted and 5001 refused. An empty event list and a blank name are refused as
  // well.
  struct Case {
    const char* name;
    std::string scenarioName;
    std::vector<ScenarioEvent> events;
    const char* reason;
  } cases[] = {
      {"no name", " ", {toggleAt(0, "a")}, "The name cannot be empty"},
      {"no events", "A", {}, "The scenario has no events"},
      {"5001 events", "A", std::vector<ScenarioEvent>(5001, toggleAt(1, "a")), "A scenario holds at most 5000 events"},
      {"5000 events", "A", std::vector<ScenarioEvent>(5000, toggleAt(1, "a")), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projectTried(SaveScenario(englishTexts(), c.scenarioName, c.events), d), c.reason) << c.name;
  }

  EXPECT_EQ(projectTried(RemoveScenario(englishTexts(), "sc9"), next), "Scenario not found");
  Document removed;
  ASSERT_EQ(projectTried(RemoveScenario(englishTexts(), "sc1"), next, &removed), "");
  EXPECT_TRUE(removed.scenarios.empty());
}

}  // namespace
}  // namespace tarvel::editing
