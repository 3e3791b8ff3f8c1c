// Numbers written as the interface language writes them (decimal comma or point, digit grouping),
// the way a browser's number formatter does for the locale's `intl` tag.
#pragma once

#include <string>
#include <string_view>

namespace tarvel::i18n {

// `value` rounded to at most `maxFractionDigits` (and at least `minFractionDigits`) decimals, half
// away from zero on the exact binary value, with the locale's separators. A result that rounds to
// zero is written without a sign. Unknown locales write as English does.
std::string formatDecimal(std::string_view locale, double value, int maxFractionDigits, int minFractionDigits = 0);

}  // namespace tarvel::i18n
