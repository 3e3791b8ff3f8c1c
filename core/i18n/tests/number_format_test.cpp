// Numbers in the interface language's own format.
#include "i18n/number_format.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tarvel::i18n {
namespace {

TEST(FormatDecimal, SeparatorsRoundingAndGrouping) {
  struct Case {
    const char* locale;
    double value;
    int maxFraction;
    const char* expected;
  };
  const Case cases[] = {
      {"en", 1.5, 1, "1.5"},
      {"uk", 1.5, 1, "1,5"},
      {"de", 1.5, 1, "1,5"},
      {"pl", 1.5, 1, "1,5"},
      {"en", 1.25, 1, "1.3"},     // an exact tie rounds away from zero
      {"en", -1.25, 1, "-1.3"},
      {"en", 1.05, 1, "1.1"},     // 1.05 is a hair above the tie in binary
      {"en", 0.15, 1, "0.1"},     // and 0.15 a hair below
      {"en", 2.0, 1, "2"},        // no trailing zeros
      {"en", 999.96, 1, "1,000"},
      {"en", 1234.5, 1, "1,234.5"},
      {"de", 1234.5, 1, "1.234,5"},
      {"uk", 1234.5, 1, "1\u00a0234,5"},
      {"pl", 1234.5, 1, "1234,5"},        // Polish groups from five digits
      {"pl", 12345.5, 1, "12\u00a0345,5"},
      {"en", 1234567, 0, "1,234,567"},
      {"en", -0.04, 1, "0"},             // a value that rounds to zero has no sign
      {"en", 0.001234, 3, "0.001"},
      {"fr", 1.5, 1, "1.5"},             // an unknown locale writes as English
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDecimal(c.locale, c.value, c.maxFraction), c.expected) << c.locale << " " << c.value;
  }
  EXPECT_EQ(formatDecimal("en", 2, 2, 2), "2.00");
  EXPECT_EQ(formatDecimal("en", std::nan(""), 1), "NaN");
}

}  // namespace
}  // namespace tarvel::i18n
