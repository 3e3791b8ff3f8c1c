// The drawing: a golden diagram, the marks that depend on the layout (dots, the loose heading,
// mirroring, three-phase ticks), the export copy, the print page and the file name.
#include <gtest/gtest.h>

#include "outputs/single_line_export.h"
#include "outputs/single_line_svg.h"
#include "single_line_cases.h"

namespace tarvel::outputs::testing {
namespace {

using editing::testing::englishMessages;

// This is the on-screen variant, whose colours come from theme CSS variables, as checked below.
std::string themedSvg(const Document& d) { return singleLineDiagramSvg(d, englishMessages(), nullptr); }

// Counts non-overlapping matches by resuming after each one, so countOf("aaaa", "aa") is 2.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The same trailing newline as the JSON goldens keeps the files ending in a newline.
TEST(SingleLineSvg, RcdTreeMatchesItsGoldenDrawing) {
  const std::string actual = themedSvg(rcdTreeCase()) + "\n";
  const std::string path = goldenPath("rcd_tree.svg");
  if (updatingGolden()) writeText(path, actual);
  EXPECT_EQ(actual, readText(path));
}

TEST(SingleLineSvg, JunctionDotOnlyWhereABranchLeavesInsideTheBus) {
  // The RCD's bus runs from the first to the third breaker: only the middle feed leaves inside it.
  const std::string svg = themedSvg(rcdTreeCase());
  EXPECT_EQ(countOf(svg, "<circle cx=\"202\" cy=\"258\" r=\"2.2\" class=\"f\"/>"), 1u);
  EXPECT_EQ(countOf(svg, "r=\"2.2\""), 1u);
}

// The copy's view box starts 30 above the layout to make room for the title. Its height is the
// layout's 548 plus 30, giving 578, and a white rect fills exactly that box.
TEST(SingleLineSvg, ThemedColoursOnScreenBlackOnWhiteInTheCopy) {
  const Document d = rcdTreeCase();
  const std::string screen = themedSvg(d);
  EXPECT_NE(screen.find(".tv-sld{color:var(--tv-ink)}"), std::string::npos);
  EXPECT_NE(screen.find("fill:var(--tv-box)"), std::string::npos);
  EXPECT_EQ(screen.find("<?xml"), std::string::npos);

  const std::string copy = singleLineExportSvg(d, englishMessages(), nullptr);
  EXPECT_EQ(copy.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(copy.find("var(--tv-"), std::string::npos);
  EXPECT_NE(copy.find("class=\"tv-sld-paper\""), std::string::npos);
  EXPECT_NE(copy.find(".tv-sld-paper{color:#000000}"), std::string::npos);
  EXPECT_NE(copy.find("viewBox=\"0 -30 404 578\""), std::string::npos);
  EXPECT_NE(copy.find("<rect x=\"0\" y=\"-30\" width=\"404\" height=\"578\" fill=\"#ffffff\"/>"), std::string::npos);
  EXPECT_NE(copy.find(">Single-line diagram: Test board</text>"), std::string::npos);
}

// &, <, > and " become entities in the title, line names and labels, and the \x01 control byte is
// removed rather than escaped.
TEST(SingleLineSvg, ProjectTextIsEscapedAndControlCharactersDropped) {
  Document d = rcdTreeCase();
  d.meta.name = "A&B <panel>";
  d.lines[0].name = "Hall \"<lights>\"\x01";
  d.panel.rails[0].devices[1].label = "R&D";
  const std::string copy = singleLineExportSvg(d, englishMessages(), nullptr);
  EXPECT_NE(copy.find("Single-line diagram: A&amp;B &lt;panel&gt;"), std::string::npos);
  EXPECT_NE(copy.find("Hall &quot;&lt;lights&gt;&quot;"), std::string::npos);
  EXPECT_NE(copy.find(">R&amp;D</text>"), std::string::npos);
  EXPECT_EQ(copy.find('\x01'), std::string::npos);
  EXPECT_EQ(copy.find("<lights>"), std::string::npos);
}

TEST(SingleLineSvg, LooseHeadingMirroredLabelsAndPhaseTicks) {
  const std::string loose = themedSvg(looseDeviceCase());
  EXPECT_NE(loose.find("<text x=\"221.6\" y=\"16\" class=\"m i\">Not connected</text>"), std::string::npos);
  EXPECT_EQ(themedSvg(rcdTreeCase()).find("Not connected"), std::string::npos);

  const std::string ats = themedSvg(mirroredChangeoverCase());
  EXPECT_NE(ats.find("<g transform=\"scale(-1 1)\">"), std::string::npos);
  EXPECT_NE(ats.find("<text x=\"16\" y=\"-16\" class=\"g\">I</text>"), std::string::npos);
  EXPECT_NE(ats.find("<text x=\"-16\" y=\"-16\" text-anchor=\"end\" class=\"g\">II</text>"), std::string::npos);

  const std::string ticks = "M-3 -19 L3 -23";
  EXPECT_EQ(themedSvg(rcdTreeCase()).find(ticks), std::string::npos);
  Board b = board();
  b.mutableDoc().sources[0].phases = 3;
  b.rail("r1", 18).device("qf1", breakerSpec(25, "3P"), 0).wire("w1", "grid:L1", "qf1:L1.in");
  const std::string three = themedSvg(b.doc());
  // The tick path marks a three-phase device. The source shows "3~" as text, so it gets no tick.
  EXPECT_EQ(countOf(three, ticks), 1u);  // on the breaker, not on the grid, which says 3~
  EXPECT_NE(three.find(">3~</text>"), std::string::npos);
  EXPECT_NE(three.find(">3~ 230/400 V</text>"), std::string::npos);
}

// A leaf line draws an arrow from its top (−28) down to 22, with its name below at y=40. Device
// and source names sit to the right of the symbol.
TEST(SingleLineSvg, LeafLinesWriteTheirTextsBelowTheArrow) {
  const std::string svg = themedSvg(rcdTreeCase());
  EXPECT_NE(svg.find("M0 -28 V22 M-5 17 L0 22 L5 17"), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"0\" y=\"40\" text-anchor=\"middle\" class=\"n\">Circuit l1</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("<text x=\"14\" y=\"-6\" class=\"n\">QF1</text>"), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"18\" y=\"-6\" class=\"n\">Grid supply</text>"), std::string::npos);
}

// < > & in the title each become a space, so "Shed <1> & 2" reads "Shed  1    2". A4 landscape
// (297×210 mm) minus 10 mm margins leaves the 277×190 mm the SVG is set to.
TEST(SingleLineSvg, PrintPageFitsA4LandscapeBothWays) {
  Document d = rcdTreeCase();
  d.meta.name = "Shed <1> & 2";
  const std::string page = singleLinePrintPage(d, englishMessages(), nullptr);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<title>Shed  1    2 — single-line diagram</title>"), std::string::npos);
  EXPECT_NE(page.find("@page{size:A4 landscape;margin:10mm}"), std::string::npos);
  EXPECT_NE(page.find("svg{display:block;width:277mm;height:190mm}"), std::string::npos);
  EXPECT_NE(page.find("preserveAspectRatio=\"xMidYMin meet\""), std::string::npos);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
}

TEST(SingleLineSvg, FileNames) {
  struct Case {
    const char* project;
    const char* file;
  };
  const Case cases[] = {
      {"Flat 12", "Flat 12 — single-line diagram"},
      {"a\\b/c:d*e?f\"g<h>i|j", "a b c d e f g h i j — single-line diagram"},
      {"", "tarvel — single-line diagram"},
      {"  ", "tarvel — single-line diagram"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outputFileName(englishMessages(), "panel.singleLine.file", c.project), c.file) << c.project;
  }
}

}  // namespace
}  // namespace tarvel::outputs::testing
