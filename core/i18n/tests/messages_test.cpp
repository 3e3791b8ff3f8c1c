// Message lookup: placeholders, plural forms, fallback, refused catalogues and scoped lookups.
#include "i18n/messages.h"

#include <gtest/gtest.h>

#include "i18n/message_format.h"
#include "i18n/units.h"

namespace tarvel::i18n {
namespace {

// Nested groups join into dotted keys. A plural message lists its forms separated by " | ", and
// {'@'} quotes a literal character. Only this catalogue holds app.onlyUk and editor.commands,
// which the fallback cases rely on.
const char* kUk = R"({
  "app": {
    "hello": "Привіт, {name}!",
    "count": { "room": "{n} кімната | {n} кімнати | {n} кімнат" },
    "onlyUk": "лише українською",
    "email": "ім'я{'@'}приклад"
  },
  "editor": { "commands": { "noRoomOnRail": "Немає місця на рейці" } },
  "panel": { "units": { "w": "{v} Вт", "kw": "{v} кВт" } }
})";

// An English catalogue with two plural forms. It also keeps the same unclosed and non-identifier
// placeholder strings that the formatting cases expect to pass through as text.
const char* kEn = R"({
  "app": {
    "hello": "Hello, {name}!",
    "count": { "room": "{n} room | {n} rooms" },
    "email": "name{'@'}example.com",
    "odd": "{not closed",
    "weird": "{a b} and {}"
  },
  "panel": { "units": { "w": "{v} W", "kw": "{v} kW" } }
})";

// The helper uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a function
// that returns a value.
Messages loaded(const char* locale = "en") {
  Messages m;
  EXPECT_TRUE(m.load("uk", kUk).ok);
  EXPECT_TRUE(m.load("en", kEn).ok);
  EXPECT_TRUE(m.setLocale(locale));
  return m;
}

TEST(MessageFormat, PlaceholdersAndLiterals) {
  struct Case {
    const char* message;
    const char* params;
    const char* expected;
  };
  // Parameters arrive as parsed JSON, so numbers, booleans and null are tested as values. Null and
  // missing keys print nothing, while unbalanced or non-identifier braces stay literal.
  const Case cases[] = {
      {"Hello, {name}!", R"({"name":"Olha"})", "Hello, Olha!"},
      {"Hello, {name}!", "{}", "Hello, !"},                 // a missing parameter is empty
      {"{a}{b}", R"({"a":1.5,"b":16})", "1.516"},         // numbers as JavaScript writes them
      {"{flag} {none}", R"({"flag":true,"none":null})", "true "},
      {"mail{'@'}host", "{}", "mail@host"},
      {"{'{n}'} is literal", R"({"n":3})", "{n} is literal"},
      {"{not closed", "{}", "{not closed"},
      {"{a b} and {}", "{}", "{a b} and {}"},
      {"Terminal {ref} is full (max. {max})", R"({"ref":"qf1:L.in","max":2})", "Terminal qf1:L.in is full (max. 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatMessage(c.message, Json::parse(c.params)), c.expected) << c.message;
  }
  // Quoted text in {'...'} is not a placeholder, and repeated names collapse into one entry of the
  // set.
  EXPECT_EQ(placeholderNames("{a} {'b'} {c} {a}"), (std::set<std::string>{"a", "c"}));
}

TEST(Messages, LooksUpFallsBackAndShowsTheKey) {
  Messages m = loaded("en");
  EXPECT_EQ(m.t("app.hello", {{"name", "Olha"}}), "Hello, Olha!");
  EXPECT_EQ(m.t("app.onlyUk"), "лише українською");            // missing in English: Ukrainian
  EXPECT_EQ(m.t("app.nothing.here"), "app.nothing.here");      // missing everywhere: the key
  EXPECT_EQ(m.t("app"), "app");                                // a group is not a message
  EXPECT_EQ(m.t(""), "");
  EXPECT_EQ(m.t("app.email"), "name@example.com");
  // setLocale accepts a known code even when its catalogue was never loaded, and lookups then fall
  // back to Ukrainian. An unknown code is refused and leaves the locale and its Intl tag as they
  // were.
  ASSERT_TRUE(m.setLocale("de"));                               // no German catalogue loaded
  EXPECT_EQ(m.t("app.hello", {{"name", "Jan"}}), "Привіт, Jan!");
  EXPECT_FALSE(m.setLocale("fr"));
  EXPECT_EQ(m.locale(), "de");
  EXPECT_EQ(m.intlLocale(), "de-DE");
}

TEST(Messages, PluralFormsByTheMessagesOwnLanguage) {
  Messages uk = loaded("uk");
  // 21 ends in 1 but not 11, so it takes the first Ukrainian form. 22 takes the second, and 25 and
  // the fraction 1.5 take the third.
  EXPECT_EQ(uk.t("app.count.room", 21), "21 кімната");
  EXPECT_EQ(uk.t("app.count.room", 22), "22 кімнати");
  EXPECT_EQ(uk.t("app.count.room", 25), "25 кімнат");
  EXPECT_EQ(uk.t("app.count.room", 1.5), "1.5 кімнат");
  Messages en = loaded("en");
  EXPECT_EQ(en.t("app.count.room", 0), "0 rooms");
  EXPECT_EQ(en.t("app.count.room", 1), "1 room");
  // A count passed as a parameter chooses the form too; without one the first form shows, never
  // the raw " | ".
  EXPECT_EQ(en.t("app.count.room", {{"n", 3}}), "3 rooms");
  EXPECT_EQ(en.t("app.count.room"), " room");
  // Polish falls back to the Ukrainian message and takes the Ukrainian forms with it.
  Messages pl = loaded("pl");
  EXPECT_EQ(pl.t("app.count.room", 2), "2 кімнати");
}

TEST(Messages, MalformedCataloguesAreRefusedAndTheOldOneStays) {
  struct Case {
    const char* locale;
    const char* text;
  };
  // Every row must fail with an error text. The failures are a top level that is not an object, a
  // non-string or array leaf, an empty group, a dotted or empty key, empty input, and a locale
  // with no record.
  const Case cases[] = {
      {"en", "{ not json"},
      {"en", "[\"a\"]"},
      {"en", "\"text\""},
      {"en", R"({"app": {"n": 3}})"},
      {"en", R"({"app": {"list": ["a"]}})"},
      {"en", R"({"app": {"empty": {}}})"},
      {"en", R"({"app": {"a.b": "dotted key"}})"},
      {"en", R"({"app": {"": "empty key"}})"},
      {"en", ""},
      {"fr", R"({"app": {"hello": "Bonjour"}})"},
  };
  for (const auto& c : cases) {
    // A fresh Messages for each row, so every refusal is checked against an untouched English
    // catalogue.
    Messages m = loaded("en");
    const CatalogueLoad result = m.load(c.locale, c.text);
    EXPECT_FALSE(result.ok) << c.text;
    EXPECT_FALSE(result.error.empty()) << c.text;
    EXPECT_EQ(m.t("app.hello", {{"name", "Olha"}}), "Hello, Olha!") << c.text;
  }
}

TEST(Messages, MergeAddsNamespacesAndReplacesOnlyThose) {
  Messages m = loaded("en");
  // merge replaces whole top-level namespaces. Adding editor leaves app intact, a new app drops
  // every old English app message, and a malformed merge is refused without touching what is
  // loaded.
  ASSERT_TRUE(m.merge("en", R"({"editor": {"commands": {"noRoomOnRail": "No room"}}})").ok);
  EXPECT_EQ(m.t("editor.commands.noRoomOnRail"), "No room");
  EXPECT_EQ(m.t("app.hello", {{"name", "A"}}), "Hello, A!");
  ASSERT_TRUE(m.merge("en", R"({"app": {"hello": "Hi {name}"}})").ok);
  EXPECT_EQ(m.t("app.email"), "ім'я@приклад");  // the old app namespace is gone: Ukrainian shows
  EXPECT_FALSE(m.merge("en", R"({"app": 5})").ok);
  EXPECT_EQ(m.t("app.hello", {{"name", "A"}}), "Hi A");
}

TEST(Messages, ScopedLookupsAddTheirNamespace) {
  Messages m = loaded("en");
  // The scope prefixes its namespace and a dot. A miss returns the key as the caller passed it,
  // not the full key.
  const ScopedMessages editor(m, "editor");
  EXPECT_EQ(editor.fullKey("commands.noRoomOnRail"), "editor.commands.noRoomOnRail");
  EXPECT_EQ(editor.t("commands.noRoomOnRail"), "Немає місця на рейці");  // English lacks it
  EXPECT_EQ(editor.t("commands.unknown"), "commands.unknown");
}

TEST(Units, FormatPowerSwitchesToKilowattsAt1000) {
  Messages en = loaded("en");
  // The switch follows the value rounded to one decimal. 999.96 rounds to 1000.0, so it already
  // counts as kilowatts and prints as 0.99996 rounded to "1".
  EXPECT_EQ(formatPower(en, 999), "999 W");
  EXPECT_EQ(formatPower(en, 1500), "1.5 kW");
  EXPECT_EQ(formatPower(en, 999.96), "1 kW");
  EXPECT_EQ(formatPower(en, -1500), "-1.5 kW");
  EXPECT_EQ(formatPower(en, 12.34), "12.3 W");
  Messages uk = loaded("uk");
  EXPECT_EQ(formatPower(uk, 1500), "1,5 кВт");
  // Ukrainian groups thousands with a no-break space and uses a decimal comma.
  EXPECT_EQ(formatPower(uk, 1234567), "1\u00a0234,6 кВт");
  // A missing unit template falls back to the number, a space and the unit name as passed.
  EXPECT_EQ(formatUnit(uk, "panel", "missing", 2), "2 missing");
}

}  // namespace
}  // namespace tarvel::i18n
