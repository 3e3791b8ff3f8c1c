/*
 * Tests the text fitting helpers: ellipsis cuts counted in code points, widths from the font
 * tables, shrinking only when needed, and whitespace collapsing.
 */
#include "canvas/text_fit.h"

#include <gtest/gtest.h>

namespace tarvel::canvas {
namespace {

// "Bath room" at 6 keeps five characters, "Bath ", then drops the space. The Cyrillic case counts
// code points, not the bytes of its two-byte UTF-8 sequences.
TEST(TextFit, EllipsisKeepsOneCharacterLessAndTrimsSpaces) {
  struct Case {
    const char* text;
    std::size_t n;
    const char* expected;
  } cases[] = {
      {"Kitchen", 7, "Kitchen"},   {"Kitchen", 5, "Kitc…"},  {"Bath room", 6, "Bath…"},
      {"Kitchen", 1, "…"},         {"Kitchen", 0, "…"},      {"Кухня велика", 6, "Кухня…"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ellipsize(c.text, c.n), c.expected) << c.text << " " << c.n;
}

TEST(TextFit, WidthsFollowArialMetrics) {
  // C is 0.722 and each digit 0.556 in both weights, so bold changes nothing for this label.
  EXPECT_NEAR(textWidthPerUnit("C16", false), 0.722 + 0.556 * 2, 1e-9);
  EXPECT_NEAR(textWidthPerUnit("C16", true), 0.722 + 0.556 * 2, 1e-9);
  EXPECT_GT(textWidthPerUnit("WWW", false), textWidthPerUnit("iii", false) * 3);
  EXPECT_NEAR(textWidthPerUnit("\x80", false), 0.6, 1e-9);  // a stray byte counts as one character
}

TEST(TextFit, SizeShrinksOnlyWhenTheTextIsTooWide) {
  EXPECT_DOUBLE_EQ(fitSize("C16", 100, 8.5, true), 8.5);
  double s = fitSize("C16", 11, 8.5, true);
  EXPECT_LT(s, 8.5);
  EXPECT_NEAR(s * textWidthPerUnit("C16", true), 11, 1e-9);
}

TEST(TextFit, OneLineTextsAreCutByTheCharacterRule) {
  EXPECT_EQ(fitLine("Grid supply main-in", 60, 7, true), "Grid supply…");  // floor(60 / 4.48) = 13: 12 characters, the space trimmed
  EXPECT_EQ(collapseSpaces("  a \t b\n c  "), "a b c");
}

}  // namespace
}  // namespace tarvel::canvas
