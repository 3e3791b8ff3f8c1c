// Default names of another interface language become the current language's.
#include "i18n/default_names.h"

#include <gtest/gtest.h>

namespace tarvel::i18n {
namespace {

// Four catalogues with the same keys, so each default name has a counterpart in every language;
// the rail, line, storey and room defaults carry an {n} number.
Messages catalogues() {
  Messages m;
  EXPECT_TRUE(m.load("uk", R"({
    "projects": { "names": { "project": "Новий щиток", "rail": "Рейка 1", "lines": { "lighting": "Освітлення",
      "kitchen": "Кухня" }, "rooms": { "kitchen": "Кухня" } },
      "templates": { "apartment": { "project": "Квартира", "name": "Квартира" } } },
    "editor": { "commands": { "rail": { "defaultName": "Рейка {n}" }, "line": { "defaultName": "Лінія {n}" },
      "floor": { "defaultName": "Поверх {n}" }, "room": { "defaultName": "Кімната {n}" } } },
    "panel": { "canvas": { "panel": "Щит" } }
  })").ok);
  EXPECT_TRUE(m.load("en", R"({
    "projects": { "names": { "project": "New panel", "rail": "Rail 1", "lines": { "lighting": "Lighting",
      "kitchen": "Kitchen" }, "rooms": { "kitchen": "Kitchen" } },
      "templates": { "apartment": { "project": "Flat", "name": "Flat" } } },
    "editor": { "commands": { "rail": { "defaultName": "Rail {n}" }, "line": { "defaultName": "Circuit {n}" },
      "floor": { "defaultName": "Storey {n}" }, "room": { "defaultName": "Room {n}" } } },
    "panel": { "canvas": { "panel": "Panel" } }
  })").ok);
  EXPECT_TRUE(m.load("de", R"({
    "projects": { "names": { "project": "Neuer Verteiler", "rail": "Hutschiene 1", "lines": { "lighting": "Beleuchtung",
      "kitchen": "Küche" }, "rooms": { "kitchen": "Küche" } },
      "templates": { "apartment": { "project": "Wohnung", "name": "Wohnung" } } },
    "editor": { "commands": { "rail": { "defaultName": "Hutschiene {n}" }, "line": { "defaultName": "Stromkreis {n}" },
      "floor": { "defaultName": "Geschoss {n}" }, "room": { "defaultName": "Raum {n}" } } },
    "panel": { "canvas": { "panel": "Verteiler" } }
  })").ok);
  EXPECT_TRUE(m.load("pl", R"({
    "projects": { "names": { "project": "Nowa rozdzielnica", "rail": "Szyna 1", "lines": { "lighting": "Oświetlenie",
      "kitchen": "Kuchnia" }, "rooms": { "kitchen": "Kuchnia" } },
      "templates": { "apartment": { "project": "Mieszkanie", "name": "Mieszkanie" } } },
    "editor": { "commands": { "rail": { "defaultName": "Szyna {n}" }, "line": { "defaultName": "Obwód {n}" },
      "floor": { "defaultName": "Kondygnacja {n}" }, "room": { "defaultName": "Pomieszczenie {n}" } } },
    "panel": { "canvas": { "panel": "Rozdzielnica" } }
  })").ok);
  return m;
}

// The German relabeller is expected to turn texts from the other catalogues, numbered patterns
// included, into the German ones, and to leave names matching no catalogue text unchanged.
TEST(DefaultNames, RelabelsOtherLanguagesDefaults) {
  const Messages m = catalogues();
  const DefaultNameRelabeller de(m, "de");
  EXPECT_EQ(de.railName("Rail 3"), "Hutschiene 3");        // the English default for rail 3
  // The number is carried over whatever its width: Рейка 12 becomes Hutschiene 12.
  EXPECT_EQ(de.railName("Рейка 12"), "Hutschiene 12");
  // Rail 1 is also the English projects.names.rail text; either way it becomes Hutschiene 1.
  EXPECT_EQ(de.railName("Rail 1"), "Hutschiene 1");
  EXPECT_EQ(de.railName("Hutschiene 3"), std::nullopt);     // already German
  EXPECT_EQ(de.railName("Rail three"), std::nullopt);       // the number must be digits
  // A pattern with nothing after the space has no number and is not relabelled.
  EXPECT_EQ(de.railName("Rail "), std::nullopt);
  EXPECT_EQ(de.railName("Schaltschrank links"), std::nullopt);  // typed by the user
  // New panel is the English project default.
  EXPECT_EQ(de.projectName("New panel"), "Neuer Verteiler");
  EXPECT_EQ(de.projectName("Квартира"), "Wohnung");         // a template's project name
  // Circuit is the English line pattern and Stromkreis its German counterpart, with the 4 kept.
  EXPECT_EQ(de.lineName("Circuit 4"), "Stromkreis 4");
  // A fixed name such as the lighting line maps by key, with no number.
  EXPECT_EQ(de.lineName("Lighting"), "Beleuchtung");
  // The Ukrainian storey pattern maps to the German one, keeping 2.
  EXPECT_EQ(de.storeyName("Поверх 2"), "Geschoss 2");
  // A Polish room pattern maps to the German room pattern, keeping 5.
  EXPECT_EQ(de.roomName("Pomieszczenie 5"), "Raum 5");
  EXPECT_EQ(de.roomName("Rail 5"), std::nullopt);            // a rail pattern is not a room's
  EXPECT_EQ(de.boardName("Panel"), "Verteiler");
  EXPECT_EQ(de.boardName("Щиток"), "Verteiler");             // the built-in default name
  // "Flat" is the English template name, so the board takes the German template name.
  EXPECT_EQ(de.boardName("Flat"), "Wohnung");
  EXPECT_FALSE(de.empty());
}

TEST(DefaultNames, AmbiguousAndCurrentTextsStay) {
  const Messages m = catalogues();
  // "Кухня" is the Ukrainian text of two keys that German spells alike, so it maps to one German
  // text; "Kitchen" too. In Ukrainian, "Kitchen" becomes "Кухня".
  const DefaultNameRelabeller de(m, "de");
  EXPECT_EQ(de.lineName("Кухня"), "Küche");
  const DefaultNameRelabeller uk(m, "uk");
  EXPECT_EQ(uk.lineName("Kitchen"), "Кухня");
  // "Щиток" is in none of these catalogues, yet it maps to the Ukrainian panel text "Щит".
  EXPECT_EQ(uk.boardName("Щиток"), "Щит");
  // A text that is already current in Ukrainian is left as it is.
  EXPECT_EQ(uk.projectName("Новий щиток"), std::nullopt);
  // A language's own catalogue alone relabels nothing.
  Messages only;
  ASSERT_TRUE(only.load("uk", R"({"panel": {"canvas": {"panel": "Щиток"}}})").ok);
  EXPECT_TRUE(DefaultNameRelabeller(only, "uk").empty());
}

// Alpha and Beta are Ukrainian, Beta and Gamma English, and German uses Delta for both keys.
TEST(DefaultNames, OtherTextThatIsACurrentValueIsDropped) {
  Messages m;
  ASSERT_TRUE(m.load("uk", R"({"projects": {"names": {"a": "Alpha", "b": "Beta"}}})").ok);
  ASSERT_TRUE(m.load("en", R"({"projects": {"names": {"a": "Beta", "b": "Gamma"}}})").ok);
  ASSERT_TRUE(m.load("de", R"({"projects": {"names": {"a": "Delta", "b": "Delta"}}})").ok);
  const DefaultNameRelabeller uk(m, "uk");
  EXPECT_EQ(uk.projectName("Beta"), std::nullopt);   // "Beta" is a Ukrainian value itself
  // "Gamma" is the English text of key b, whose Ukrainian text is Beta.
  EXPECT_EQ(uk.projectName("Gamma"), "Beta");
  EXPECT_EQ(uk.projectName("Delta"), std::nullopt);  // stands for both Alpha and Beta
}

}  // namespace
}  // namespace tarvel::i18n
