// Which plural form a count takes in each interface language.
#include "i18n/plural.h"

#include <gtest/gtest.h>

namespace tarvel::i18n {
namespace {

TEST(PluralForms, ThreeFormLanguagesAndTwoFormLanguages) {
  const double counts[] = {0, 1, 2, 5, 11, 21, 22, 25, 1.5, 12, 112, 101, -1, -22};
  struct Row {
    const char* locale;
    std::size_t forms;
    std::size_t expected[14];
  };
  const Row rows[] = {
      // uk: one = ends in 1 but not 11; few = ends in 2–4 but not 12–14; anything else the third.
      {"uk", 3, {2, 0, 1, 2, 2, 0, 1, 2, 2, 2, 2, 0, 0, 1}},
      // pl: one is exactly 1 (21 is "many"), few as in Ukrainian.
      {"pl", 3, {2, 0, 1, 2, 2, 2, 1, 2, 2, 2, 2, 2, 0, 1}},
      {"en", 2, {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}},
      {"de", 2, {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}},
      // A Ukrainian message with only two forms: first for exactly 1, second otherwise.
      {"uk", 2, {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}},
      {"pl", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < std::size(counts); ++i) {
      EXPECT_EQ(pluralFormIndex(row.locale, row.forms, counts[i]), row.expected[i])
          << row.locale << " with " << row.forms << " forms at n = " << counts[i];
    }
  }
}

TEST(PluralCategories, FractionsAreOther) {
  EXPECT_EQ(pluralCategory("uk", 1.5), PluralCategory::Other);
  EXPECT_EQ(pluralCategory("pl", 2.5), PluralCategory::Other);
  EXPECT_EQ(pluralCategory("uk", 1e20 + 1), PluralCategory::Many);  // 100000000000000000000 ends in 00
  EXPECT_EQ(pluralCategory("en", 1), PluralCategory::One);
  EXPECT_EQ(pluralCategory("de", 0), PluralCategory::Other);
}

}  // namespace
}  // namespace tarvel::i18n
