// The new-project gallery: the type row, the listed cards and the search over them.
#include <gtest/gtest.h>

#include "templates/template_gallery.h"
#include "templates/tests/template_test_support.h"

namespace tarvel::templates {
namespace {

using testing::messagesIn;

std::vector<std::string> idsOf(const std::vector<GalleryCard>& cards) {
  std::vector<std::string> ids;
  for (const GalleryCard& c : cards) ids.push_back(c.id);
  return ids;
}

TEST(TemplateGallery, TypeRowCountsTheListedTemplatesEmptyFirst) {
  std::vector<std::tuple<std::string, std::string, int>> row;
  for (const GalleryTypeButton& b : galleryTypeRow(messagesIn("en"))) row.emplace_back(b.type, b.label, b.count);
  // The row runs All, then blank, then the other types in order of first appearance. The counts 1
  // + 3 + 13 + 2 + 2 add up to All's 21.
  const std::vector<std::tuple<std::string, std::string, int>> expected = {
      {"", "All", 21},       {"blank", "Empty", 1}, {"bench", "Test benches", 3},
      {"house", "House", 13}, {"apartment", "Flat", 2}, {"solar", "Solar panels", 2}};
  EXPECT_EQ(row, expected);
}

TEST(TemplateGallery, CardsAreTheListedTemplatesWithTheEmptyPanelFirst) {
  const std::vector<GalleryCard> cards = galleryCards(messagesIn("en"));
  // The 21 cards here match the All count in the row test.
  ASSERT_EQ(cards.size(), 21u);
  EXPECT_EQ(cards[0].id, "blank");
  EXPECT_EQ(cards[1].id, "bench-station");
  // None of the templates reachable only by id may appear as a card.
  for (const char* byIdOnly : {"station-runtime", "generator-ats", "voltage-relay", "rcd-rcbo", "long-line", "inverter-bypass"}) {
    for (const GalleryCard& c : cards) EXPECT_NE(c.id, byIdOnly);
  }
  // Index 5 depends on the registry's order. name comes from the template's texts and typeLabel
  // from projects.types, and here both read "Flat".
  EXPECT_EQ(cards[5].name, "Flat");
  EXPECT_EQ(cards[5].typeLabel, "Flat");
  EXPECT_EQ(cards[5].scheme, "grid → C40 → voltage relay → RCD → B10 / C16 / C16");
}

struct SearchCase {
  std::string name;
  std::string lang;
  std::string query;
  std::string type;
  std::vector<std::string> ids;
};

// This lets gtest show a failing case by its name instead of dumping its bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class GallerySearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(GallerySearch, Shows) {
  const SearchCase& c = GetParam();
  EXPECT_EQ(idsOf(galleryShown(c.query, c.type, messagesIn(c.lang))), c.ids);
}

// The last argument names each instantiation after SearchCase::name, so each name must use only
// letters, digits and underscores. SearchIgnoresTheChosenType expects a solar template even while
// bench is chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, GallerySearch,
    ::testing::Values(
        SearchCase{"TypeAlone", "en", "", "solar", {"balkonkraftwerk", "solar-hv-3p"}},
        SearchCase{"SearchIgnoresTheChosenType", "en", "balkon", "bench", {"balkonkraftwerk"}},
        SearchCase{"TrimmedAndCaseIgnored", "en", "  BALKONKRAFTWERK ", "", {"balkonkraftwerk"}},
        SearchCase{"SchemeTextIsSearched", "en", "4P ATS", "", {"two-grids-3f"}},
        SearchCase{"CyrillicCaseIgnored", "uk", "БАЛКОННА", "", {"balkonkraftwerk"}},
        SearchCase{"NothingMatches", "en", "zzz", "", {}}),
    [](const auto& info) { return info.param.name; });

TEST(TemplateGallery, ATypeIsActiveOnlyChosenWithoutSearchAndCommunity) {
  // This collects the type of every button whose active flag is exactly true.
  auto activeTypes = [](const Json& model) {
    std::vector<std::string> active;
    for (const Json& b : model["types"]) {
      if (b["active"] == true) active.push_back(b["type"].get<std::string>());
    }
    return active;
  };
  EXPECT_EQ(activeTypes(galleryJson("", "bench", false, messagesIn("en"))), std::vector<std::string>{"bench"});
  // With no type chosen, "All" is the single active button, because its type is empty too.
  EXPECT_EQ(activeTypes(galleryJson("", "", false, messagesIn("en"))), std::vector<std::string>{""});
  // A non-empty search clears every active flag, and an open community tab (next line) does the
  // same.
  EXPECT_TRUE(activeTypes(galleryJson("lamp", "bench", false, messagesIn("en"))).empty());
  EXPECT_TRUE(activeTypes(galleryJson("", "bench", true, messagesIn("en"))).empty());
}

TEST(TemplateGallery, NothingToShowSaysWhatWasSearched) {
  const Json model = galleryJson("zzz", "", false, messagesIn("en"));
  EXPECT_TRUE(model["cards"].empty());
  EXPECT_EQ(model["nothing"], "No templates match “zzz”.");
  // When there are cards to show, nothing is null, not an empty string.
  EXPECT_TRUE(galleryJson("", "", false, messagesIn("en"))["nothing"].is_null());
}

}  // namespace
}  // namespace tarvel::templates
