// Choosing the interface language and the language prefix of page paths.
#include "i18n/locale.h"

#include <gtest/gtest.h>

namespace tarvel::i18n {
namespace {

// Every locale code the cases treat as available. "uk" is both its first entry and the base
// locale, so the kAll fallback rows cannot tell those two rules apart; the {"de", "pl"} row does.
const std::vector<std::string> kAll = {"uk", "en", "de", "pl"};

TEST(Negotiate, PicksTheFirstAvailablePrimarySubtag) {
  struct Case {
    std::vector<std::string> tags;
    std::vector<std::string> available;
    const char* expected;
  };
  // The expected codes show how tags are matched. The region is ignored ("de-AT" gives "de"), case
  // and an underscore are tolerated ("EN_us"), and an empty tag is skipped. A tag that maps to
  // Ukrainian also wins over a later tag that matches directly.
  const Case cases[] = {
      {{"de-AT", "en"}, kAll, "de"},
      {{"EN_us"}, kAll, "en"},
      {{"fr-FR", "pl"}, kAll, "pl"},
      {{"ru-RU"}, kAll, "uk"},           // Russian readers get Ukrainian
      {{"be", "en"}, kAll, "uk"},        // Belarusian too, before a later match
      {{"fr"}, kAll, "uk"},              // nothing matches: the base locale
      {{}, kAll, "uk"},
      {{"ru"}, {"en", "de"}, "en"},      // no Ukrainian to fall back on: the first available
      {{"fr"}, {"de", "pl"}, "de"},
      {{"", "pl"}, kAll, "pl"},
  };
  for (const auto& c : cases) {
    // The first tag names the failing row. The empty list gets "(none)", because reading tags[0]
    // of an empty vector is undefined.
    EXPECT_EQ(negotiate(c.tags, c.available), c.expected) << (c.tags.empty() ? "(none)" : c.tags[0]);
  }
}

TEST(LocalizePath, PrefixesEveryLocaleButUkrainian) {
  struct Case {
    const char* path;
    const char* locale;
    const char* expected;
  };
  // Only a path that starts with a single '/' is prefixed. Protocol-relative and absolute URLs,
  // relative paths and the empty string come back unchanged. A query or fragment stays behind the
  // new prefix, and a bare "/" becomes just the prefix.
  const Case cases[] = {
      {"/", "de", "/de"},
      {"/", "uk", "/"},
      {"/app/x?y=1", "uk", "/app/x?y=1"},
      {"/app/x?y=1#top", "en", "/en/app/x?y=1#top"},
      {"/en/app", "pl", "/pl/app"},      // an existing prefix is replaced
      {"/en/app", "uk", "/app"},
      {"/en", "uk", "/"},
      {"/en?x=1", "de", "/de?x=1"},
      {"/eng/app", "de", "/de/eng/app"}, // /eng is not a locale prefix
      {"/uk/app", "en", "/en/uk/app"},   // Ukrainian has no prefix to strip
      {"//cdn.example/x", "de", "//cdn.example/x"},
      {"https://example.com/", "de", "https://example.com/"},
      {"relative/path", "en", "relative/path"},
      {"", "en", ""},
  };
  // Each row streams both the path and the locale, so a failure shows which pair went wrong.
  for (const auto& c : cases) EXPECT_EQ(localizePath(c.path, c.locale), c.expected) << c.path << " " << c.locale;
}

TEST(SplitLocalePath, FindsTheLocaleOfAPrefix) {
  struct Case {
    const char* path;
    const char* locale;
    const char* rest;
  };
  // The rest always keeps a leading '/', so "/en" and "/en/" both split into "en" and "/", and
  // "/pl?lang=x#a" keeps its query as "/?lang=x#a". A path with no recognised non-Ukrainian
  // prefix, including "/uk/app" and "/fr/app", reports "uk" and keeps the whole path.
  const Case cases[] = {
      {"/en", "en", "/"},
      {"/en/", "en", "/"},
      {"/de/app/17", "de", "/app/17"},
      {"/pl?lang=x#a", "pl", "/?lang=x#a"},
      {"/uk/app", "uk", "/uk/app"},
      {"/eng", "uk", "/eng"},
      {"/app", "uk", "/app"},
      {"/", "uk", "/"},
      {"/fr/app", "uk", "/fr/app"},
  };
  for (const auto& c : cases) {
    // A LocalePath carries the locale found and the path that is left.
    const LocalePath split = splitLocalePath(c.path);
    EXPECT_EQ(split.locale, c.locale) << c.path;
    EXPECT_EQ(split.path, c.rest) << c.path;
  }
}

TEST(StartLocale, QueryThenStoredThenBrowserWithTimeZone) {
  struct Case {
    const char* name;
    StartLocaleInput input;
    const char* locale;
    bool remember;
  };
  // The expected results rank an explicit query above a stored choice, and a stored choice above
  // the browser tags. Only a known query is marked to be remembered; an unknown one falls through
  // to the stored value. With browser tags, a Kyiv zone under either spelling turns English into
  // Ukrainian but keeps German. Warsaw turns English and unmatched French into Polish, and
  // elsewhere unmatched French falls to Ukrainian.
  const Case cases[] = {
      {"Russian browser", {std::nullopt, std::nullopt, {"ru-RU"}, "Europe/Moscow", {}}, "uk", false},
      {"English in Kyiv", {std::nullopt, std::nullopt, {"en-US"}, "Europe/Kyiv", {}}, "uk", false},
      {"English in old Kiev zone", {std::nullopt, std::nullopt, {"en-US"}, "Europe/Kiev", {}}, "uk", false},
      {"German in Kyiv stays German", {std::nullopt, std::nullopt, {"de-DE"}, "Europe/Kyiv", {}}, "de", false},
      {"French in Warsaw", {std::nullopt, std::nullopt, {"fr-FR"}, "Europe/Warsaw", {}}, "pl", false},
      {"English in Warsaw", {std::nullopt, std::nullopt, {"en-GB"}, "Europe/Warsaw", {}}, "pl", false},
      {"German in Warsaw", {std::nullopt, std::nullopt, {"de"}, "Europe/Warsaw", {}}, "de", false},
      {"French elsewhere", {std::nullopt, std::nullopt, {"fr-FR"}, "Europe/Paris", {}}, "uk", false},
      {"English elsewhere", {std::nullopt, std::nullopt, {"en-GB"}, "Europe/London", {}}, "en", false},
      {"stored wins over browser", {std::nullopt, std::string("pl"), {"en"}, "Europe/London", {}}, "pl", false},
      {"query wins and is remembered", {std::string("de"), std::string("pl"), {"en"}, "", {}}, "de", true},
      {"unknown query is not remembered", {std::string("fr"), std::string("en"), {"de"}, "", {}}, "en", false},
  };
  for (const auto& c : cases) {
    // A StartLocale carries both the chosen code and whether to remember it, and both are checked
    // for every row.
    const StartLocale chosen = chooseStartLocale(c.input);
    EXPECT_EQ(chosen.locale, c.locale) << c.name;
    EXPECT_EQ(chosen.remember, c.remember) << c.name;
  }
}

TEST(UkrainianTimeZone, UnknownCountsAsUkrainian) {
  // The current Kyiv name passes, and so does another Ukrainian zone.
  EXPECT_TRUE(isUkrainianTimeZone("Europe/Kyiv"));
  EXPECT_TRUE(isUkrainianTimeZone("Europe/Zaporozhye"));
  // An empty zone name counts as Ukrainian, while a zone outside Ukraine does not.
  EXPECT_TRUE(isUkrainianTimeZone(""));
  EXPECT_FALSE(isUkrainianTimeZone("Europe/Warsaw"));
}

TEST(Locales, RecordsInPickerOrder) {
  // ASSERT rather than EXPECT stops the test here, so the index below cannot run past a shorter
  // list.
  ASSERT_EQ(locales().size(), 4u);
  EXPECT_EQ(locales()[0].code, "uk");
  // findLocale returns nullptr for an unknown code, as the last line shows, so these dereferences
  // rely on the known codes being found.
  EXPECT_EQ(findLocale("de")->intl, "de-DE");
  EXPECT_EQ(findLocale("en")->og, "en_GB");
  EXPECT_EQ(findLocale("uk")->name, "Українська");
  EXPECT_EQ(findLocale("fr"), nullptr);
}

}  // namespace
}  // namespace tarvel::i18n
