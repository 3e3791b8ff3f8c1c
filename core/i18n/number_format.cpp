// Locale-aware decimal formatting (see number_format.h).
#include "i18n/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tarvel::i18n {
namespace {

struct Separators {
  std::string_view decimal;
  std::string_view group;
  int minGroupingDigits;  // integer digits needed before any grouping happens
};

Separators separatorsOf(std::string_view locale) {
  if (locale == "uk") return {",", "\u00a0", 1};
  if (locale == "pl") return {",", "\u00a0", 2};  // Polish leaves four-digit numbers ungrouped
  if (locale == "de") return {",", ".", 1};
  return {".", ",", 1};
}

// Adds one to a string of decimal digits, carrying to the left; may grow by one digit.
void incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return;
    }
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::string formatDecimal(std::string_view locale, double value, int maxFractionDigits, int minFractionDigits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-∞" : "∞";
  maxFractionDigits = std::clamp(maxFractionDigits, 0, 20);
  minFractionDigits = std::clamp(minFractionDigits, 0, maxFractionDigits);
  const bool negative = std::signbit(value);
  const double a = std::fabs(value);

  // Enough digits beyond the cut that a value a hair off an exact tie is never taken for one: the
  // distance of a double from a tie with at most 21 decimals is far above 1e-45 of the cut digit.
  const int precision = maxFractionDigits + 45;
  std::vector<char> buf(static_cast<std::size_t>(precision) + 330);
  std::snprintf(buf.data(), buf.size(), "%.*f", precision, a);
  std::string text(buf.data());
  const auto dot = text.find('.');
  std::string intDigits = text.substr(0, dot);
  std::string frac = text.substr(dot + 1);

  std::string kept = frac.substr(0, static_cast<std::size_t>(maxFractionDigits));
  const std::string rest = frac.substr(static_cast<std::size_t>(maxFractionDigits));
  if (!rest.empty() && rest[0] >= '5') {
    // Half away from zero: a rest starting with 5 rounds up whether or not it is an exact tie.
    std::string all = intDigits + kept;
    incrementDigits(all);
    intDigits = all.substr(0, all.size() - kept.size());
    kept = all.substr(all.size() - kept.size());
  }
  while (static_cast<int>(kept.size()) > minFractionDigits && !kept.empty() && kept.back() == '0') kept.pop_back();

  const Separators sep = separatorsOf(locale);
  std::string grouped;
  const int n = static_cast<int>(intDigits.size());
  if (n >= 4 && n >= 3 + sep.minGroupingDigits) {
    for (int i = 0; i < n; ++i) {
      if (i > 0 && (n - i) % 3 == 0) grouped += sep.group;
      grouped.push_back(intDigits[static_cast<std::size_t>(i)]);
    }
  } else {
    grouped = intDigits;
  }

  const bool zero = std::all_of(intDigits.begin(), intDigits.end(), [](char c) { return c == '0'; }) &&
                    std::all_of(kept.begin(), kept.end(), [](char c) { return c == '0'; });
  std::string out;
  if (negative && !zero) out.push_back('-');
  out += grouped;
  if (!kept.empty()) {
    out += sep.decimal;
    out += kept;
  }
  return out;
}

}  // namespace tarvel::i18n
