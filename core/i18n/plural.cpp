// Plural rules (see plural.h). The rules are CLDR's for uk and pl: for whole numbers the last
// digit decides, except that the teens 11–14 always take "many"; any fraction takes "other".
#include "i18n/plural.h"

#include <cmath>

namespace tarvel::i18n {

PluralCategory pluralCategory(std::string_view locale, double n) {
  if (!std::isfinite(n)) return PluralCategory::Other;
  const double a = std::fabs(n);
  const bool whole = std::floor(a) == a;
  if (locale == "uk" || locale == "pl") {
    if (!whole) return PluralCategory::Other;
    // Only the last two digits matter; fmod keeps this exact for counts beyond 64-bit integers.
    const auto i100 = static_cast<long>(std::fmod(a, 100.0));
    const long i10 = i100 % 10;
    const bool teen = i100 >= 11 && i100 <= 14;
    if (locale == "uk") {
      if (i10 == 1 && i100 != 11) return PluralCategory::One;
      if (i10 >= 2 && i10 <= 4 && !teen) return PluralCategory::Few;
      return PluralCategory::Many;
    }
    if (a == 1) return PluralCategory::One;
    if (i10 >= 2 && i10 <= 4 && !teen) return PluralCategory::Few;
    return PluralCategory::Many;
  }
  return a == 1 ? PluralCategory::One : PluralCategory::Other;
}

std::size_t pluralFormIndex(std::string_view locale, std::size_t formCount, double n) {
  if (formCount <= 1) return 0;
  const bool threeForms = locale == "uk" || locale == "pl";
  if (threeForms && formCount >= 3) {
    switch (pluralCategory(locale, n)) {
      case PluralCategory::One:
        return 0;
      case PluralCategory::Few:
        return 1;
      default:
        return 2;
    }
  }
  return std::fabs(n) == 1 ? 0 : 1;
}

}  // namespace tarvel::i18n
