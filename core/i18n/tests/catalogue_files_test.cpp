// The shipped catalogues in assets/locales: they load, agree with each other on what the other
// tests rely on, and carry the behaviours the interface depends on.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "i18n/default_names.h"
#include "i18n/locale.h"
#include "i18n/messages.h"
#include "i18n/units.h"

namespace tarvel::i18n {
namespace {

// The path comes from the TARVEL_SOURCE_ROOT build definition; an unreadable file yields an empty
// string, which load refuses, so a missing catalogue shows up as a failed expectation in shipped.
std::string readCatalogue(const std::string& locale) {
  std::ifstream in(std::string(TARVEL_SOURCE_ROOT) + "/assets/locales/" + locale + ".json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every locale's catalogue is loaded before the current locale is set; failures are EXPECTs, so
// the calling test still runs and reports what else breaks.
Messages shipped(const char* current) {
  Messages m;
  for (const auto& l : locales()) {
    const CatalogueLoad result = m.load(l.code, readCatalogue(std::string(l.code)));
    EXPECT_TRUE(result.ok) << l.code << ": " << result.error;
  }
  EXPECT_TRUE(m.setLocale(current));
  return m;
}

// Only the key counts are compared across locales, not the key names.
TEST(ShippedCatalogues, LoadWithTheSameKeys) {
  const Messages m = shipped("uk");
  const auto base = m.keys("uk");
  // The floor keeps the test from passing on near-empty catalogues.
  ASSERT_GT(base.size(), 1000u);
  for (const auto& l : locales()) EXPECT_EQ(m.keys(l.code).size(), base.size()) << l.code;
}

TEST(ShippedCatalogues, PluralsWithNonBreakingSpaces) {
  const Messages uk = shipped("uk");
  // 21, 22 and 25 exercise the Ukrainian one, few and many forms; the space between count and noun
  // comes from the catalogue text.
  EXPECT_EQ(uk.t("app.count.room", 21), "21\u00a0кімната");
  EXPECT_EQ(uk.t("app.count.room", 22), "22\u00a0кімнати");
  EXPECT_EQ(uk.t("app.count.room", 25), "25\u00a0кімнат");
  const Messages en = shipped("en");
  // English 0 takes the other form, index 1.
  EXPECT_EQ(en.t("app.count.room", 0), "0\u00a0rooms");
  EXPECT_EQ(en.t("app.count.room", 1), "1\u00a0room");
  const Messages pl = shipped("pl");
  EXPECT_EQ(pl.t("app.count.room", 22), "22\u00a0pokoje");
  EXPECT_EQ(pl.t("app.count.room", 25), "25\u00a0pokoi");
}

TEST(ShippedCatalogues, UnitsAndPower) {
  const Messages en = shipped("en");
  EXPECT_EQ(formatPower(en, 999), "999 W");
  EXPECT_EQ(formatPower(en, 1500), "1.5 kW");
  const Messages uk = shipped("uk");
  EXPECT_EQ(formatPower(uk, 1500), "1,5 кВт");
  // The space before the percent sign differs by language and comes from each catalogue's text.
  EXPECT_EQ(uk.t("simulation.units.percent", {{"v", 40}}), "40 %");
  EXPECT_EQ(en.t("simulation.units.percent", {{"v", 40}}), "40%");
}

TEST(ShippedCatalogues, ScopedCommandMessages) {
  const Messages en = shipped("en");
  const ScopedMessages editor(en, "editor");
  EXPECT_EQ(editor.t("commands.noRoomOnRail"), "No room: the device overlaps another or goes past the end of the rail");
  EXPECT_EQ(editor.t("commands.wire.terminalFull", {{"ref", "qf1:L.in"}, {"max", 2}}),
            "Terminal qf1:L.in is full (max. 2)");
}

TEST(ShippedCatalogues, EnglishRailNameInTheGermanInterface) {
  const Messages m = shipped("de");
  const DefaultNameRelabeller de(m, "de");
  const std::string german = m.t("editor.commands.rail.defaultName", {{"n", 3}});
  // An English default rail name in the German interface becomes the German default with the same
  // number, while a user's own name is left alone.
  EXPECT_EQ(de.railName("Rail 3"), german);
  EXPECT_EQ(de.railName("Verteiler links"), std::nullopt);
  EXPECT_EQ(de.projectName("New panel"), m.t("projects.names.project"));
  EXPECT_EQ(de.boardName("Щиток"), m.t("panel.canvas.panel"));
}

}  // namespace
}  // namespace tarvel::i18n
