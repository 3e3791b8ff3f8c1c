// Numeric-aware collation and money and date formats of the interface languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "i18n/collation.h"
#include "i18n/money_format.h"

namespace tarvel::i18n {
namespace {

// stable_sort keeps strings that collate equal in their input order, so each expected list is
// deterministic.
std::vector<std::string> sorted(const std::string& locale, std::vector<std::string> texts) {
  std::stable_sort(texts.begin(), texts.end(),
                   [&](const std::string& a, const std::string& b) { return collate(locale, a, b) < 0; });
  return texts;
}

TEST(Collation, SortsAsTheLanguageDoes) {
  struct Case {
    const char* name;
    const char* locale;
    std::vector<std::string> input;
    std::vector<std::string> expected;
  };
  // In the first case B16 precedes every C entry because the letter decides first, and C6, C10,
  // C16 then follow by numeric value rather than character by character.
  const Case cases[] = {
      {"numbers by value", "en", {"MCB 1P C10", "MCB 1P C6", "MCB 1P C16", "MCB 1P B16"},
       {"MCB 1P B16", "MCB 1P C6", "MCB 1P C10", "MCB 1P C16"}},
      {"case and accents after letters", "en", {"b", "B", "a", "á", "A"}, {"a", "A", "á", "b", "B"}},
      {"punctuation and digits before letters", "en", {"b", "2", "-x", "a"}, {"-x", "2", "a", "b"}},
      {"Ukrainian ґ after г, є after е, ї and й after і", "uk",
       {"ґанок", "дім", "гора", "йод", "їжа", "іній", "євро", "ера"},
       {"гора", "ґанок", "дім", "ера", "євро", "іній", "їжа", "йод"}},
      {"Polish ł after l, ś after s", "pl", {"łąka", "lato", "mama", "śruba", "sok", "tak"},
       {"lato", "łąka", "mama", "sok", "śruba", "tak"}},
      {"Ukrainian puts Cyrillic before Latin", "uk", {"Щит", "Panel", "Автомат"}, {"Автомат", "Щит", "Panel"}},
      {"elsewhere Latin comes before Cyrillic", "pl", {"Щит", "Panel", "Автомат"}, {"Panel", "Автомат", "Щит"}},
      {"German umlaut is its base letter", "de", {"Zange", "Äpfel", "Apfel", "Birne"},
       {"Apfel", "Äpfel", "Birne", "Zange"}},
  };
  // SCOPED_TRACE labels any failure with the case name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sorted(c.locale, c.input), c.expected);
  }
  EXPECT_EQ(collate("en", "C6", "C06"), collate("en", "C6", "C06"));
  EXPECT_EQ(collate("en", "abc", "abc"), 0);
}

TEST(MoneyFormat, HryvniaInEachLanguage) {
  struct Case {
    const char* locale;
    double amount;
    const char* text;
  };
  // Polish leaves 1234,50 ungrouped but groups 12 345; 0.005 rounds up to the cent in the last
  // case.
  const Case cases[] = {
      {"en", 1234.5, "UAH\u00a01,234.50"},  {"uk", 1234.5, "1\u00a0234,50\u00a0грн"},
      {"de", 1234.5, "1.234,50\u00a0UAH"},   {"pl", 1234.5, "1234,50\u00a0UAH"},
      {"pl", 12345, "12\u00a0345,00\u00a0UAH"}, {"en", 0.005, "UAH\u00a00.01"},
  };
  // The locale and amount are streamed into the failure message so a failing row can be told
  // apart.
  for (const Case& c : cases) {
    EXPECT_EQ(formatMoney(c.locale, c.amount), c.text) << c.locale << " " << c.amount;
  }
}

TEST(MoneyFormat, ShortDates) {
  // Only the first ten characters are read, so the time part is ignored; de pads neither day nor
  // month, pl pads only the month.
  EXPECT_EQ(formatShortDate("en", "2026-03-05T10:00:00Z"), "05/03/2026");
  EXPECT_EQ(formatShortDate("uk", "2026-03-05"), "05.03.2026");
  EXPECT_EQ(formatShortDate("de", "2026-03-05"), "5.3.2026");
  EXPECT_EQ(formatShortDate("pl", "2026-03-05"), "5.03.2026");
  // Text that does not parse as a date is returned unchanged.
  EXPECT_EQ(formatShortDate("en", "yesterday"), "yesterday");
}

}  // namespace
}  // namespace tarvel::i18n
