// Building templates: defects named as the template's author needs them, texts in the current
// language, the finishing records, and the per-run cache.
#include <gtest/gtest.h>

#include "templates/template_builder.h"
#include "templates/tests/template_test_support.h"

namespace tarvel::templates {
namespace {

using testing::messagesIn;

// This dereferences without a null check, so every test using it relies on bench-grid being in the
// registry.
const TemplateRecord& benchGrid() { return *findTemplate("bench-grid"); }

TEST(TemplateBuilder, ARefusedCommandStopsTheBuildWithTheTemplateItsLabelAndTheReason) {
  // The script places the same breaker twice at position 0 of r1. The first placement goes through
  // and the second is refused.
  const std::string script =
      "{\"command\": \"PlaceDevice\", \"args\": {\"slug\": \"breaker.b16.1p\", \"railId\": \"r1\", \"position\": 0}}\n"
      "{\"command\": \"PlaceDevice\", \"args\": {\"slug\": \"breaker.b16.1p\", \"railId\": \"r1\", \"position\": 0}}\n";
  const TemplateBuild build = buildTemplateScript(benchGrid(), script, messagesIn("en"));
  // rfind(prefix, 0) == 0 is a starts-with test. The error must open with the template's name in
  // English, then carry the command's label and the refusal reason.
  ASSERT_FALSE(build.ok);
  // The second breaker finds its place taken.
  EXPECT_EQ(build.error.rfind("Template «Bench: grid»: ", 0), 0u) << build.error;
  EXPECT_NE(build.error.find("MCB 1P B16"), std::string::npos) << build.error;  // the command's label
  EXPECT_NE(build.error.find("No room"), std::string::npos) << build.error;     // and its reason
  // A failed build hands back a default-constructed document, not the project as it stood before
  // the refused command.
  EXPECT_EQ(build.document, Document{});                                 // nothing half-built comes out
}

TEST(TemplateBuilder, AnUnknownSlugIsNamed) {
  const std::string script = "{\"command\": \"PlaceDevice\", \"args\": {\"slug\": \"breaker.x99.1p\"}}\n";
  const TemplateBuild build = buildTemplateScript(benchGrid(), script, messagesIn("en"));
  ASSERT_FALSE(build.ok);
  // Unlike a refused command, the unknown-slug message has no template-name prefix.
  EXPECT_EQ(build.error, "Template uses unknown catalog item breaker.x99.1p");
}

TEST(TemplateBuilder, MalformedLinesAndRecordsOutsideTheFinishingAreDefects) {
  // There are five defects: a line that is not JSON, a non-string command, a record before any
  // finishing section, the finishing section opened twice, and an automatic record naming qf1 in a
  // script that places no device.
  for (const char* script : {"not json\n", "{\"command\": 3}\n",
                             "{\"record\": \"boardsFirst\", \"panels\": [\"main\"]}\n",
                             "{\"section\": \"finishing\"}\n{\"section\": \"finishing\"}\n",
                             "{\"section\": \"finishing\"}\n{\"record\": \"automatic\", \"deviceId\": \"qf1\"}\n"}) {
    const TemplateBuild build = buildTemplateScript(benchGrid(), script, messagesIn("en"));
    EXPECT_FALSE(build.ok) << script;
    EXPECT_EQ(build.error.rfind("Template «Bench: grid»: ", 0), 0u) << build.error;
  }
}

TEST(TemplateBuilder, AnUnknownIdIsRefused) {
  const TemplateBuild build = buildTemplate("no-such-template", messagesIn("en"));
  EXPECT_FALSE(build.ok);
  // The unknown id is quoted back exactly as given.
  EXPECT_EQ(build.error, "There is no template “no-such-template”.");
}

TEST(TemplateBuilder, TextsAreReadInTheCurrentLanguage) {
  const TemplateBuild uk = buildTemplate("apartment", messagesIn("uk"));
  const TemplateBuild de = buildTemplate("apartment", messagesIn("de"));
  ASSERT_TRUE(uk.ok && de.ok);
  // lines[1], rails[0] and rooms[0] are positions in the apartment's build, so this test depends
  // on the order of that script.
  EXPECT_EQ(uk.document.lines[1].name, messagesIn("uk").t("projects.names.lines.kitchen"));
  EXPECT_EQ(de.document.lines[1].name, messagesIn("de").t("projects.names.lines.kitchen"));
  // This inequality makes sure the two languages really give different texts, so the equalities
  // above cannot both pass by reading the same string.
  EXPECT_NE(uk.document.lines[1].name, de.document.lines[1].name);
  EXPECT_EQ(uk.document.panel.rails[0].name, messagesIn("uk").t("projects.names.rail"));
  EXPECT_EQ(uk.document.rooms[0].name, messagesIn("uk").t("projects.names.rooms.kitchen"));
}

TEST(TemplateBuilder, FinishingWritesWhatNoCommandDoes) {
  // Each value checked here is written by a finishing record rather than a command: the ATS's
  // automatic block with its 60 s stop delay, the single scenario, the appliances' on state and
  // rail 1's threshold.
  const Document& generator = testing::builtTemplate("generator-ats");
  const DeviceSpec& ats = generator.panel.rails[0].devices[2].spec;
  ASSERT_TRUE(ats.automatic);
  EXPECT_EQ(ats.automatic->startGenerator, "gen1");
  EXPECT_EQ(ats.automatic->stopDelayS, 60);
  ASSERT_EQ(generator.scenarios.size(), 1u);
  EXPECT_EQ(generator.scenarios[0].id, "outage");
  EXPECT_EQ(generator.scenarios[0].name, messagesIn("en").t("projects.names.scenarios.generatorStarts"));

  const Document& longLine = testing::builtTemplate("long-line");
  for (const Appliance& a : longLine.appliances) {
    EXPECT_EQ(a.state, "on") << a.id;
    if (a.id == "heater-1") EXPECT_FALSE(a.profile);  // it runs constantly
  }
  const Document& sources = testing::builtTemplate("three-sources");
  EXPECT_EQ(sources.panel.rails[1].devices[2].spec.thresholdA, 8);
  EXPECT_EQ(sources.panel.rails[0].name, messagesIn("en").t("projects.names.rails.suppliesBackup"));
}

TEST(TemplateCache, TheFirstBuildAndItsLanguageStayForTheRun) {
  TemplateCache cache;
  const auto first = cache.get("bench-grid", messagesIn("uk"));
  const auto second = cache.get("bench-grid", messagesIn("en"));
  ASSERT_TRUE(first->ok);
  // The second call returns the same pointer, not just an equal document. The request in English
  // gets the build made in Ukrainian.
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->document.meta.name, templateTexts("bench-grid", messagesIn("uk")).project);
  // A different id gets its own entry in the cache.
  EXPECT_NE(cache.get("apartment", messagesIn("en")), first);
}

}  // namespace
}  // namespace tarvel::templates
